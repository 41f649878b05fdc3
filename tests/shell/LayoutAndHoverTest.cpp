// The main window on resize (its rules at the minimum size and on a large screen, the hidden
// panels, minimising), the hover key of the picture buttons, and the Tab order of Step 1.

#include <QAbstractItemView>
#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QTableView>
#include <QTest>

#include "results/ResultRow.h"
#include "results/Step3Panel.h"
#include "shell/ShellTestWindow.h"
#include "shell/Step2Panel.h"
#include "widgets/HoverKey.h"
#include "widgets/PictureButton.h"

using namespace tallowmere;
using namespace tallowmere::testing;

namespace {

// Drives a ShellTestWindow through resizes, step switches, simulated pointer moves and Tab
// presses, then checks window geometry, the PictureButton lit state and the HoverKey text. Layout
// rules are written in twips, at 15 twips per pixel. OuterWidth and OuterHeight turn the inside
// pixel size into an outer twips size, and each rule must match the measured pixels within one
// pixel. The hover tests depend on two helpers: Hover moves the pointer twice, so a button gets
// its own enter event, and HoverBare finds a point on a surface that no child covers. Every slot
// builds its own window, so no state carries from one test to the next.
constexpr double kTwips = 15.0;

// The window's outer width and height in twips: the inside plus the frame and the caption bar.
double OuterWidth(const QWidget& window) { return window.width() * kTwips + 105; }
// For the minimum inside size of 865 x 580 pixels this gives 865*15+105 = 13080 and 580*15+525 =
// 9225 twips, the figures quoted in the data rows below.
double OuterHeight(const QWidget& window) { return window.height() * kTwips + 525; }

// A place inside the control that no child covers: the control's own surface.
QPoint BareSpot(const QWidget& control)
{
    // Scans a grid in 3-pixel steps from (1,1), row by row, so the first uncovered grid point
    // found is returned; a control whose grid points are all covered by children ends the whole
    // run through qFatal.
    for (int y = 1; y < control.height(); y += 3) {
        for (int x = 1; x < control.width(); x += 3) {
            if (!control.childAt(x, y)) return {x, y};
        }
    }
    qFatal("%s has no bare spot", qPrintable(control.objectName()));
}

// Two moves: the first one into a window that the pointer has not entered yet enters only the window.
void Hover(QWidget& control)
{
    QTest::mouseMove(&control, control.rect().center());
    // The second position is one pixel to the right, so it differs from the first and arrives as a
    // move inside the control.
    QTest::mouseMove(&control, control.rect().center() + QPoint(1, 0));
}
// A single move is enough here, because every caller hovers a button first, so the pointer is
// already inside the window.
void HoverBare(QWidget& control) { QTest::mouseMove(&control, BareSpot(control)); }

}  // namespace

// Each _data slot supplies rows to the slot of the same name without the suffix, and QTest runs
// that slot once per row.
class LayoutAndHoverTest : public QObject {
    Q_OBJECT
private slots:
    void rulesHoldAtTheMinimumAndOnAFullHdScreen_data()
    {
        // asked is the size passed to resize, expected the size the window must end up with, so
        // the first row shows a request below the minimum being raised.
        QTest::addColumn<QSize>("asked");
        QTest::addColumn<QSize>("expected");
        // 13080 x 9225 twips outside is 865 x 580 pixels inside.
        QTest::newRow("below the minimum") << QSize(400, 300) << QSize(865, 580);
        QTest::newRow("full HD") << QSize(1920, 1080) << QSize(1920, 1080);
    }

    // W and H are the outer size in twips, S is the step panels' width rule (W less 345) and H1
    // their height rule (H less 2610); at the minimum, W = 13080 gives S = 12735 twips (849 px)
    // and H = 9225 gives H1 = 6615 twips (441 px).
    void rulesHoldAtTheMinimumAndOnAFullHdScreen()
    {
        QFETCH(QSize, asked);
        QFETCH(QSize, expected);
        ShellTestWindow window;
        window->resize(asked);
        QCOMPARE(window->size(), expected);

        const double W = OuterWidth(*window);
        const double H = OuterHeight(*window);
        const double S = W - 345;
        const double H1 = H - 2610;
        // Dividing by 15 converts twips to pixels, and one pixel of slack absorbs rounding; for S
        // = 12735 twips, that is 849 px, any width from 848 to 850 passes.
        const auto near = [](int pixels, double twips) { return qAbs(pixels - twips / kTwips) <= 1.0; };
        // geometry() is relative to each control's parent, so every left and top rule is in the
        // parent's coordinates, not the window's.
        const auto at = [&](const char* name) { return Child<QWidget>(*window, name)->geometry(); };

        // Rules for nested controls build on their parent's rule; for example lstFoldersEx's width
        // is fraSearchFolders' width rule less another 480 twips.
        const struct {
            const char* rule;
            int actual;
            double twips;
        } rules[] = {
            {"imgMenu left", at("imgMenu").left(), W - 880},
            {"picbottomStatus top", at("picbottomStatus").top(), H - 1305},
            {"picbottom top", at("picbottom").top(), H - 1515},
            {"picStep1 width", at("picStep1").width(), S},
            {"picStep3 height", at("picStep3").height(), H1},
            {"txtFolderPatch width", at("txtFolderPatch").width(), S - 4480},
            {"picAddFolderSmall left", at("picAddFolderSmall").left(), S - 1935},
            {"picRemoveFolderSmall left", at("picRemoveFolderSmall").left(), S - 1650},
            {"fraExcludeFolders left", at("fraExcludeFolders").left(), S / 2 + 112},
            {"fraSearchFolders width", at("fraSearchFolders").width(), S / 2 - 353},
            {"fraSearchFolders height", at("fraSearchFolders").height(), H1 - 4680},
            {"lstFoldersEx width", at("lstFoldersEx").width(), S / 2 - 353 - 480},
            {"lstFolders height", at("lstFolders").height(), H1 - 4680 - 735},
            {"imgScan top", at("imgScan").top(), H1 - 1415},
            {"picIncludeFormat top", at("picIncludeFormat").top(), H1 - 1415 - 1240},
            {"imgFormatExclude left", at("imgFormatExclude").left(), S - 3465},
            {"picExcludeFormat width", at("picExcludeFormat").width(), S - 6945},
            {"ProgressBar top", at("ProgressBar").top(), H - 1515 - 1740},
            {"imgRescan left", at("imgRescan").left(), S - 2415},
            {"imgFix top", at("imgFix").top(), H - 1515 - 1740 - 1570},
            {"ProgressBarList width", at("ProgressBarList").width(), S - 3955},
            {"rptDuplicate width", at("rptDuplicate").width(), S - 4080},
            {"rptDuplicate height", at("rptDuplicate").height(), H1 - 210},
            {"imgManage left", at("imgManage").left(), S - 3555},
            {"GdViewer1 left", at("GdViewer1").left(), S - 3535},
        };
        for (const auto& rule : rules) {
            // On failure the message gives the rule's name, the measured pixels and the rule
            // converted to pixels.
            QVERIFY2(near(rule.actual, rule.twips),
                     qPrintable(QStringLiteral("%1: %2 px, rule %3 px").arg(rule.rule).arg(rule.actual).arg(rule.twips / kTwips)));
        }
        const QWidget& step1 = *Child<QWidget>(*window, "picStep1");
        // imgScan and imgImageFormats must both be centred horizontally in picStep1, within one
        // pixel.
        QVERIFY(qAbs(at("imgScan").center().x() - step1.width() / 2) <= 1);
        QVERIFY(qAbs(at("imgImageFormats").center().x() - step1.width() / 2) <= 1);
        // The Path column takes what the fixed columns leave, less what the Size column's texts need.
        const auto* list = Child<QTableView>(*window, "rptDuplicate");
        // If the Size column measures 60 pixels, sizeExtra is 6 and the Path column must equal
        // picStep3's width less 555.
        const int sizeExtra = list->columnWidth(static_cast<int>(ResultColumn::Size)) - 54;
        QCOMPARE(list->columnWidth(static_cast<int>(ResultColumn::Path)),
                 Child<QWidget>(*window, "picStep3")->width() - 549 - sizeExtra);
    }

    // Each step shown at both sizes: every visible control lies inside its parent, nothing cut off.
    void everyStepFitsItsControls_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("step");
        // Two sizes times three steps give six rows, named like "865x580 step 2".
        for (const QSize size : {QSize(865, 580), QSize(1920, 1080)}) {
            for (int step = 1; step <= 3; ++step) {
                QTest::addRow("%dx%d step %d", size.width(), size.height(), step) << size << step;
            }
        }
    }

    void everyStepFitsItsControls()
    {
        QFETCH(QSize, size);
        QFETCH(int, step);
        ShellTestWindow window;
        window->resize(size);
        // ShowFinished(false) brings up the Step 2 controls that imgFix and imgRescan belong to,
        // so they are among the controls checked.
        if (step == 2) {
            window->ShowStep2();
            Child<Step2Panel>(*window, "picStep2")->ShowFinished(false);
        }
        if (step == 3) window->ShowStep3();
        for (const QWidget* control : window->findChildren<QWidget*>()) {
            // Top-level windows, hidden controls and unnamed controls are skipped, so only named,
            // visible children are measured.
            if (control->isWindow() || !control->isVisible() || control->objectName().isEmpty()) continue;
            if (control->objectName().startsWith(QLatin1String("qt_"))) continue;  // the toolkit's own parts
            const QWidget* parent = control->parentWidget();
            // The parent's rectangle is widened by one pixel on each side; a child that extends
            // one pixel past its parent's edge still passes, and one that extends two pixels
            // fails.
            QVERIFY2(parent->rect().adjusted(-1, -1, 1, 1).contains(control->geometry()),
                     qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 leaves %6 of %7x%8")
                                    .arg(control->objectName()).arg(control->x()).arg(control->y())
                                    .arg(control->width()).arg(control->height()).arg(parent->objectName())
                                    .arg(parent->width()).arg(parent->height())));
        }
    }

    // picStep3 is still hidden here, yet rptDuplicate and imgRescan must already follow the 1500 x
    // 900 size under the same twips rules as in the layout test.
    void hiddenPanelsAreFittedBeforeTheyShow()
    {
        ShellTestWindow window;
        window->resize(1500, 900);
        const double S = OuterWidth(*window) - 345;
        QVERIFY(Child<QWidget>(*window, "picStep3")->isHidden());
        QVERIFY(qAbs(Child<QWidget>(*window, "rptDuplicate")->width() - (S - 4080) / kTwips) <= 1);
        QVERIFY(qAbs(Child<QWidget>(*window, "imgRescan")->x() - (S - 2415) / kTwips) <= 1);
    }

    // While the window is minimised, a resize must leave fraExcludeFolders where it was; after
    // showNormal its left edge must follow the S/2 + 112 twips rule for the restored size.
    void minimisedWindowKeepsItsControlsUntilRestored()
    {
        ShellTestWindow window;
        window->resize(1000, 700);
        const QRect before = Child<QWidget>(*window, "fraExcludeFolders")->geometry();
        window->showMinimized();
        window->resize(1400, 900);
        QCOMPARE(Child<QWidget>(*window, "fraExcludeFolders")->geometry(), before);
        window->showNormal();
        const double S = OuterWidth(*window) - 345;
        QVERIFY(qAbs(Child<QWidget>(*window, "fraExcludeFolders")->x() - (S / 2 + 112) / kTwips) <= 1);
    }

    void everyListedButtonLightsWithItsKey_data()
    {
        // button is the object name, key is the text HoverKey must show over it, and step is the
        // step whose panel holds the button.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("step");
        QTest::newRow("imgMenu") << "imgMenu" << "menu" << 1;
        QTest::newRow("picAddFolderSmall") << "picAddFolderSmall" << "add icon" << 1;
        QTest::newRow("picRemoveFolderSmall") << "picRemoveFolderSmall" << "remove icon" << 1;
        QTest::newRow("imgScan") << "imgScan" << "scan" << 1;
        QTest::newRow("cmdAddFolder") << "cmdAddFolder" << "add folder" << 1;
        QTest::newRow("cmdAddFolderEx") << "cmdAddFolderEx" << "add folderex" << 1;
        QTest::newRow("cmdRemoveFolder") << "cmdRemoveFolder" << "remove folder" << 1;
        QTest::newRow("cmdRemoveFolderEx") << "cmdRemoveFolderEx" << "remove folderex" << 1;
        QTest::newRow("cmdClearFolder") << "cmdClearFolder" << "clear folder" << 1;
        QTest::newRow("cmdClearFolderEx") << "cmdClearFolderEx" << "clear folderex" << 1;
        QTest::newRow("imgSelectFolder") << "imgSelectFolder" << "select folder label" << 1;
        QTest::newRow("imgFormatInclude") << "imgFormatInclude" << "select format label" << 1;
        QTest::newRow("imgFormatExclude") << "imgFormatExclude" << "select formatex label" << 1;
        QTest::newRow("imgStop") << "imgStop" << "stop" << 2;
        QTest::newRow("imgFix") << "imgFix" << "fix" << 2;
        QTest::newRow("imgRescan") << "imgRescan" << "rescan" << 2;
        QTest::newRow("imgRescanBig") << "imgRescanBig" << "rescanbig" << 2;
        QTest::newRow("imgManage") << "imgManage" << "manage" << 3;
    }

    // Over a listed button its lit picture shows and the key names it; over the step panel's
    // own surface the key's button gets its normal picture back.
    void everyListedButtonLightsWithItsKey()
    {
        QFETCH(QString, button);
        QFETCH(QString, key);
        QFETCH(int, step);
        ShellTestWindow window;
        // The Step 2 buttons are visible only in certain states: imgStop while running,
        // imgRescanBig after ShowFinished(true), and imgFix and imgRescan after
        // ShowFinished(false).
        if (step == 2) {
            window->ShowStep2();
            Step2Panel& step2 = *Child<Step2Panel>(*window, "picStep2");
            if (button == QLatin1String("imgStop")) step2.ShowRunning();
            if (button == QLatin1String("imgRescanBig")) step2.ShowFinished(true);
            if (button == QLatin1String("imgFix") || button == QLatin1String("imgRescan")) step2.ShowFinished(false);
        }
        if (step == 3) window->ShowStep3();
        // findChild returns null when no button has that name, so a missing button fails the
        // QVERIFY below instead of being dereferenced.
        auto* lit = window->findChild<PictureButton*>(button);
        QVERIFY(lit && lit->isVisible());
        const HoverKey& hover = *Child<HoverKey>(*window, "hoverKey");

        Hover(*lit);
        QVERIFY(lit->IsLit());
        QCOMPARE(hover.Key(), key);
        Hover(*lit);  // again: harmless
        QCOMPARE(hover.Key(), key);
        const char* panels[] = {"picStep1", "picStep2", "picStep3"};
        // panels is indexed by step - 1, so a step 2 row hovers the bare surface of picStep2.
        HoverBare(*Child<QWidget>(*window, panels[step - 1]));
        QVERIFY(!lit->IsLit());
        QVERIFY(hover.Key().isEmpty());
    }

    // Checks that a background resets only the button the hover key names; another button left lit
    // stays lit.
    void resetRestoresOnlyTheButtonItsKeyNames()
    {
        ShellTestWindow window;
        const HoverKey& hover = *Child<HoverKey>(*window, "hoverKey");
        PictureButton& add = *Child<PictureButton>(*window, "cmdAddFolder");
        PictureButton& remove = *Child<PictureButton>(*window, "cmdRemoveFolder");

        // From one button straight onto another: the first stays lit, the key names the second.
        Hover(add);
        Hover(remove);
        QVERIFY(add.IsLit());
        QVERIFY(remove.IsLit());
        QCOMPARE(hover.Key(), QStringLiteral("remove folder"));

        // Neither the exclude list nor the search frame is background.
        Hover(*Child<QListWidget>(*window, "lstFoldersEx")->viewport());
        // The exclude list's viewport and the bare surface of the search frame are both hovered,
        // and neither may clear the key.
        HoverBare(*Child<QGroupBox>(*window, "fraSearchFolders"));
        QVERIFY(remove.IsLit());
        QCOMPARE(hover.Key(), QStringLiteral("remove folder"));

        // The search list is: only the button the key names goes back.
        Hover(*Child<QListWidget>(*window, "lstFolders")->viewport());
        QVERIFY(!remove.IsLit());
        QVERIFY(add.IsLit());
        QVERIFY(hover.Key().isEmpty());
        // With an empty key the reset changes nothing.
        Hover(*Child<QLineEdit>(*window, "txtFolderPatch"));
        QVERIFY(add.IsLit());
    }

    void otherBackgroundsResetToo_data()
    {
        QTest::addColumn<QString>("background");
        // Seven more surfaces, each of which must clear the lit scan button and the key; frmMain
        // is the top-level window itself.
        for (const char* name : {"picToolbar", "picbottom", "picbottomStatus", "imgStep2", "txtFolderPatch",
                                 "fraExcludeFolders", "frmMain"}) {
            QTest::newRow(name) << QString::fromLatin1(name);
        }
    }

    void otherBackgroundsResetToo()
    {
        QFETCH(QString, background);
        ShellTestWindow window;
        PictureButton& scan = *Child<PictureButton>(*window, "imgScan");
        Hover(scan);
        QVERIFY(scan.IsLit());
        // frmMain is the window object rather than a named child, so it is taken from
        // window.window instead of being looked up by name.
        QWidget* surface = background == QLatin1String("frmMain") ? window.window.get() : window->findChild<QWidget*>(background);
        HoverBare(*surface);
        QVERIFY(!scan.IsLit());
        QVERIFY(Child<HoverKey>(*window, "hoverKey")->Key().isEmpty());
    }

    // Leaving the window altogether also puts the lit button back.
    void leavingTheWindowResets()
    {
        ShellTestWindow window;
        PictureButton& scan = *Child<PictureButton>(*window, "imgScan");
        Hover(scan);
        // A Leave event sent directly to the top-level window stands in for the pointer moving off
        // it.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(window.window.get(), &leave);
        QVERIFY(!scan.IsLit());
    }

    void menuButtonShowsItsLitPictureWhilePressed()
    {
        ShellTestWindow window;
        PictureButton& menuButton = *Child<PictureButton>(*window, "imgMenu");
        // A press alone must open mnuMenu and leave imgMenu down; the menu is closed afterwards so
        // no popup outlives the test.
        QTest::mousePress(&menuButton, Qt::LeftButton);
        QVERIFY(menuButton.isDown());
        QVERIFY(Child<QWidget>(*window, "mnuMenu")->isVisible());
        Child<QWidget>(*window, "mnuMenu")->close();
    }

    // Starts on imgSelectFolder and presses Tab 15 times, so 16 names are recorded and compared,
    // in order, against the expected sequence.
    void tabVisitsStep1InReadingOrder()
    {
        ShellTestWindow window;
        window->activateWindow();
        // The test waits until the window is active before setting focus and sending key clicks.
        QVERIFY(QTest::qWaitForWindowActive(window.window.get()));
        Child<QWidget>(*window, "imgSelectFolder")->setFocus(Qt::TabFocusReason);
        QStringList visited{QApplication::focusWidget()->objectName()};
        for (int n = 0; n < 15; ++n) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(visited, (QStringList{"imgSelectFolder", "txtFolderPatch", "picAddFolderSmall", "picRemoveFolderSmall",
                                       "cmdAddFolder", "cmdRemoveFolder", "cmdClearFolder", "lstFolders",
                                       "cmdAddFolderEx", "cmdRemoveFolderEx", "cmdClearFolderEx", "lstFoldersEx",
                                       "imgCheckSubFolders", "imgFormatInclude", "imgFormatExclude", "imgScan"}));
    }
};

QTEST_MAIN(LayoutAndHoverTest)
#include "LayoutAndHoverTest.moc"
