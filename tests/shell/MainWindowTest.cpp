// The main window's frame: start-up, step switching, keyboard, menu, layout, exit and the
// refusals of the Scan command.

#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QSignalSpy>
#include <QDesktopServices>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fstream>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

#include "setup/frmSettings.h"
#include "widgets/ClickArea.h"
#include "widgets/ElidedLabel.h"
#include "widgets/PictureButton.h"
#include "shell/StatusPanels.h"
#include "shell/Step2Panel.h"
#include "results/Step3Panel.h"
#include "shell/Toolbar.h"
#include "shell/frmAbout.h"
#include "widgets/frmImage.h"
#include "shell/frmSplash.h"
#include "shell/ShellTestWindow.h"

using namespace tallowmere;
using namespace tallowmere::testing;

namespace {

// Drives frmMain, mostly through ShellTestWindow, and checks step switching, keyboard and mouse
// handling, the menu's actions, web links, settings loading, layout, and the Scan command's
// refusals. CheckStepShown is the shared assertion: the active step must have the white step
// picture with its panel and status shown, and every other step the blue picture with both hidden.
// UrlRecorder captures https addresses in place of a browser, and window.prompter records the
// information messages and questions the window raises. BlockingAlarm guards the FIFO test: once
// its deadline passes, a watchdog thread keeps sending SIGALRM to the test thread, so a blocking
// call fails with an error instead of hanging.
void Interrupted(int) {}

// Watches the thread that makes it: when that thread is still inside the watched stretch after the
// given time, a signal interrupts whatever call blocks it (the handler has no SA_RESTART), again
// and again until the stretch ends. Rang() tells whether it had to: a test then fails instead of
// hanging.
class BlockingAlarm {
public:
    // target_ is the constructing thread, the one later signalled. The empty handler is installed
    // with zeroed flags, so SA_RESTART is not set, and the previous action is kept in old_.
    explicit BlockingAlarm(std::chrono::seconds after) : target_(pthread_self())
    {
        struct sigaction action {};
        action.sa_handler = Interrupted;
        sigaction(SIGALRM, &action, &old_);
        watchdog_ = std::thread([this, after] {
            std::unique_lock lock(mutex_);
            // The wait returns true as soon as the destructor sets isEnded_; with a 10-second
            // deadline and a stretch that ends after 2 seconds, the thread returns without ever
            // signalling.
            if (ended_.wait_for(lock, after, [this] { return isEnded_; })) return;
            isRung_ = true;
            // After the deadline the watchdog signals every 100 ms rather than once, so a blocking
            // call entered after an earlier signal is still interrupted; it stops as soon as
            // isEnded_ is set.
            while (!ended_.wait_for(lock, std::chrono::milliseconds(100), [this] { return isEnded_; })) {
                pthread_kill(target_, SIGALRM);
            }
        });
    }
    // The flag is set under the lock before the notify, so the watchdog cannot miss it. The join
    // comes before the old SIGALRM action is restored, so no further signal is sent once the
    // previous handler is back.
    ~BlockingAlarm()
    {
        {
            const std::lock_guard lock(mutex_);
            isEnded_ = true;
        }
        ended_.notify_all();
        watchdog_.join();
        sigaction(SIGALRM, &old_, nullptr);
    }
    bool Rang()
    {
        const std::lock_guard lock(mutex_);
        return isRung_;
    }

private:
    pthread_t target_;
    struct sigaction old_ {};
    // Guards isEnded_ and isRung_, which the watchdog thread and the test thread both touch.
    std::mutex mutex_;
    std::condition_variable ended_;
    bool isEnded_ = false;
    bool isRung_ = false;
    std::thread watchdog_;
};

}  // namespace

// Stands in for the desktop's browser: records the addresses the program asks it to open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // While this object exists, QDesktopServices::openUrl passes every https address to Open, so
    // no browser is launched; the destructor removes the handler.
    UrlRecorder() { QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "Open"); }
    ~UrlRecorder() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    QList<QUrl> opened;
public slots:
    void Open(const QUrl& url) { opened << url; }
};

class MainWindowTest : public QObject {
    Q_OBJECT
private:
    // Picture names join the colour with the step number; with step 2 active, imgStep2 must show
    // imgMainWhite2 and imgStep1 must show imgMainBlue1.
    static void CheckStepShown(const frmMain& window, int step)
    {
        const PictureButton* buttons[] = {Child<PictureButton>(window, "imgStep1"), Child<PictureButton>(window, "imgStep2"), Child<PictureButton>(window, "imgStep3")};
        const QWidget* panels[] = {Child<Step1Panel>(window, "picStep1"), Child<Step2Panel>(window, "picStep2"), Child<QWidget>(window, "picStep3")};
        const QWidget* statuses[] = {Child<QWidget>(window, "picStep1Status"), Child<QWidget>(window, "picStep2Status"), Child<QWidget>(window, "picStep3Status")};
        for (int n = 1; n <= 3; ++n) {
            const QString colour = n == step ? QStringLiteral("imgMainWhite") : QStringLiteral("imgMainBlue");
            QCOMPARE(buttons[n - 1]->NormalPicture(), colour + QString::number(n));
            QCOMPARE(panels[n - 1]->isHidden(), n != step);
            QCOMPARE(statuses[n - 1]->isHidden(), n != step);
        }
    }

private slots:
    void opensOnStep1WithItsCaptions()
    {
        ShellTestWindow window;
        QCOMPARE(window->windowTitle(), QStringLiteral("Tallowmere"));
        CheckStepShown(*window, 1);
        QCOMPARE(Child<QLabel>(*window, "lblSoftwareVersion")->text(), QStringLiteral("Tallowmere 1.1"));
        QCOMPARE(Child<QLabel>(*window, "lblStep1Message")->text(),
                 QStringLiteral("Step 1. Select the folders to search for duplicates and click on Scan button."));
        QCOMPARE(Child<QLabel>(*window, "lblStep2Message")->text(), QStringLiteral("Step 2. Scan Summary"));
        QCOMPARE(Child<QLabel>(*window, "lblStep3Message")->text(), QStringLiteral("Step 3. Manage Duplicates"));
        QVERIFY(Child<frmSettings>(*window, "frmSettings")->isHidden());
        // Every control answers to its own name.
        for (const char* name : {"picToolbar", "imgStep1", "imgStep2", "imgStep3", "imgMenu", "picStep1", "picStep2",
                                 "picStep3", "picbottom", "picbottomStatus", "picStep1Status", "picStep2Status",
                                 "picStep3Status", "lblElapsedTime", "lblTimeRemaining", "imgStop", "imgFix",
                                 "imgRescanBig", "imgRescan", "ProgressBar", "imgReturnStep1", "Step2Line1"}) {
            // Fails with the name of the first control that cannot be found.
            QVERIFY2(window->findChild<QWidget*>(QString::fromLatin1(name)), name);
        }
    }

    void stepButtonsSwitchSteps_data()
    {
        QTest::addColumn<QList<int>>("clicks");
        // Each row lists the step buttons to click in order, and the last click decides the
        // expected step; "same twice" checks that a repeated click on step 3 keeps step 3.
        QTest::newRow("step 2") << QList<int>{2};
        QTest::newRow("step 3") << QList<int>{3};
        QTest::newRow("2 then 1") << QList<int>{2, 1};
        QTest::newRow("3 then 2") << QList<int>{3, 2};
        QTest::newRow("same twice") << QList<int>{3, 3};
    }

    void stepButtonsSwitchSteps()
    {
        QFETCH(QList<int>, clicks);
        ShellTestWindow window;
        PictureButton* buttons[] = {Child<PictureButton>(*window, "imgStep1"), Child<PictureButton>(*window, "imgStep2"), Child<PictureButton>(*window, "imgStep3")};
        for (int step : clicks) QTest::mouseClick(buttons[step - 1], Qt::LeftButton);
        CheckStepShown(*window, clicks.back());
    }

    // Before any scan, only the return link imgReturnStep1 shows on Step 2; the scan figures, the
    // bar and the action buttons all stay hidden.
    void step2BeforeAnyScanShowsTheBanner()
    {
        ShellTestWindow window;
        QTest::mouseClick(Child<PictureButton>(*window, "imgStep2"), Qt::LeftButton);
        Step2Panel& step2 = *Child<Step2Panel>(*window, "picStep2");
        QVERIFY(!Child<PictureButton>(step2, "imgReturnStep1")->isHidden());
        // The casts give the initializer list a single element type, QWidget*.
        for (QWidget* hidden : {static_cast<QWidget*>(Child<QLabel>(step2, "lblFilesScannedLabel")), static_cast<QWidget*>(Child<QLabel>(step2, "lblFilesScanned")),
                                static_cast<QWidget*>(Child<QProgressBar>(step2, "ProgressBar")), static_cast<QWidget*>(Child<PictureButton>(step2, "imgStop")),
                                static_cast<QWidget*>(Child<PictureButton>(step2, "imgFix")), static_cast<QWidget*>(Child<PictureButton>(step2, "imgRescan")),
                                static_cast<QWidget*>(Child<PictureButton>(step2, "imgRescanBig")), Child<QWidget>(step2, "Step2Line1")}) {
            QVERIFY2(hidden->isHidden(), qPrintable(hidden->objectName()));
        }
    }

    void keyboardPressesStepButtons_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("space") << int(Qt::Key_Space);
        QTest::newRow("enter") << int(Qt::Key_Return);
    }

    void keyboardPressesStepButtons()
    {
        QFETCH(int, key);
        ShellTestWindow window;
        // imgStep3 must accept Tab focus and have an accessible name equal to its tool tip; Space
        // or Return on it must then switch to step 3, just as a click does.
        QVERIFY(Child<PictureButton>(*window, "imgStep3")->focusPolicy() & Qt::TabFocus);
        QCOMPARE(Child<PictureButton>(*window, "imgStep3")->accessibleName(), Child<PictureButton>(*window, "imgStep3")->toolTip());
        QCOMPARE(Child<PictureButton>(*window, "imgStep1")->toolTip(), QStringLiteral("Step 1: Select Folder (s)"));
        QTest::keyClick(Child<PictureButton>(*window, "imgStep3"), Qt::Key(key));
        CheckStepShown(*window, 3);
    }

    void menuHoldsItsItemsInOrder()
    {
        ShellTestWindow window;
        QStringList captions;
        // Separators are recorded as "-" so that their positions are compared along with the
        // captions.
        for (const QAction* action : Child<QMenu>(*window, "mnuMenu")->actions()) captions << (action->isSeparator() ? QStringLiteral("-") : action->text());
        QCOMPARE(captions, (QStringList{"&Settings...", "-", "&About", "Check for &New Version", "Online Tutorials", "-", "E&xit"}));
        QCOMPARE(Child<PictureButton>(*window, "imgMenu")->toolTip(), QStringLiteral("Menu"));
    }

    void menuButtonOpensTheMenuFromTheKeyboard()
    {
        ShellTestWindow window;
        QCOMPARE(Child<PictureButton>(*window, "imgMenu")->accessibleName(), QStringLiteral("Menu"));
        QTest::keyClick(Child<PictureButton>(*window, "imgMenu"), Qt::Key_Space);
        QVERIFY(Child<QMenu>(*window, "mnuMenu")->isVisible());
        Child<QMenu>(*window, "mnuMenu")->close();
    }

    // Closing the menu that a press opened must release the button, leaving it neither down nor
    // lit.
    void menuButtonIsNotLeftLitOrDownWhenItsMenuCloses()
    {
        ShellTestWindow window;
        PictureButton* menuButton = Child<PictureButton>(*window, "imgMenu");
        QTest::mousePress(menuButton, Qt::LeftButton);
        QMenu* menu = Child<QMenu>(*window, "mnuMenu");
        QVERIFY(menu->isVisible());
        menu->close();
        QVERIFY(!menuButton->isDown());
        QVERIFY(!menuButton->IsLit());
    }

    void aClickLeavesNoFocusBehindButTabShowsIt()
    {
        ShellTestWindow window;
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.window.get()));
        PictureButton* step3 = Child<PictureButton>(*window, "imgStep3");
        QTest::mouseClick(step3, Qt::LeftButton);
        // A mouse click must not leave focus on the step button or leave it lit.
        QVERIFY(!step3->hasFocus());
        QVERIFY(!step3->IsLit());
        Child<PictureButton>(*window, "imgStep2")->setFocus(Qt::TabFocusReason);
        QVERIFY(Child<PictureButton>(*window, "imgStep2")->hasFocus());
        QVERIFY(!Child<PictureButton>(*window, "imgStep2")->IsLit());  // focus is a ring, not the lit picture
    }

    void informationLabelsAreReadByTheirText()
    {
        ShellTestWindow window;
        window.PrepareScan(window.configHome.Root(), QStringLiteral("*.JPG;*.PNG;"));
        // The accessible name must track the label's current text: the formats are checked after
        // PrepareScan sets them, and the scan figures after ClickScan fills them in.
        const auto nameOf = [](QWidget* widget) { return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name); };
        QCOMPARE(nameOf(Child<QLabel>(*window, "lblIncludeFormats")), QStringLiteral("*.JPG;*.PNG;"));
        window.ClickScan();
        for (const char* figure : {"lblFilesScanned", "lblDuplicates", "lblSpaceUsed", "lblDuplicateGroup", "lblTotalFiles"}) {
            QLabel* label = Child<QLabel>(*window, figure);
            QCOMPARE(nameOf(label), label->text());
        }
        QCOMPARE(nameOf(Child<QLabel>(*window, "lblStep2Message")), Child<QLabel>(*window, "lblStep2Message")->text());
    }

    void aLongFolderMessageKeepsTheEndOfThePath()
    {
        ShellTestWindow window;
        // At the minimum size a 300-character folder name cannot fit, so the shown text must keep
        // the prefix and the final "/holiday-2019" with an ellipsis between, while text() still
        // returns the whole string.
        window->resize(window->minimumSize());
        auto* message = Child<ElidedLabel>(*window, "lblStep2Message");
        const QString path = QStringLiteral("/photos/") + QString(300, QLatin1Char('x')) + QStringLiteral("/holiday-2019");
        message->SetWholeText(QStringLiteral("Reading folder: ") + path);
        const QString shown = message->ShownText();
        QVERIFY(shown.contains(QChar(0x2026)));
        QVERIFY(shown.startsWith(QStringLiteral("Reading folder: ")));
        QVERIFY(shown.endsWith(QStringLiteral("/holiday-2019")));
        QCOMPARE(message->text(), QStringLiteral("Reading folder: ") + path);
    }

    void everyWebLinkOpensTheProductPage()
    {
        // Five routes to the web are triggered (two menu items, Step 2's return link, the splash
        // picture and the about picture), and each must open the same https address.
        UrlRecorder browser;
        ShellTestWindow window;
        const frmImage images;
        frmSplash splash(images);
        frmAbout about(images, nullptr);
        Child<QAction>(*window, "mnuNewVersion")->trigger();
        Child<QAction>(*window, "mnuTutorials")->trigger();
        Child<PictureButton>(*window, "imgReturnStep1")->click();
        splash.Image1->click();
        about.Image1->click();
        QCOMPARE(browser.opened.size(), 5);
        for (const QUrl& url : browser.opened) QCOMPARE(url, browser.opened.front());
        QCOMPARE(browser.opened.front().scheme(), QStringLiteral("https"));
    }

    void settingsItemReloadsTheFileBeforeShowing()
    {
        ShellTestWindow window;
        // The file is written after the window was built, so reading 7000 back shows that the menu
        // item reloads the file before showing the dialog.
        window.configHome.File("Tallowmere/settings.ini", "[Settings]\nsldMaxResults=7000\n");
        int shownMaxResults = 0;
        bool wasModal = false;
        // The settings dialog is modal, so the checks run from a zero-delay timer that fires
        // inside its event loop; rejecting the dialog lets trigger return.
        QTimer::singleShot(0, [&] {
            shownMaxResults = Child<frmSettings>(*window, "frmSettings")->Options().sldMaxResults;
            wasModal = Child<frmSettings>(*window, "frmSettings")->isModal() && Child<frmSettings>(*window, "frmSettings")->isVisible();
            Child<frmSettings>(*window, "frmSettings")->reject();
        });
        Child<QAction>(*window, "mnuSettings")->trigger();
        QCOMPARE(shownMaxResults, 7000);
        QVERIFY(wasModal);
        QVERIFY(Child<frmSettings>(*window, "frmSettings")->isHidden());
    }

    void aboutItemShowsTheAboutWindow()
    {
        ShellTestWindow window;
        QString caption;
        QTimer::singleShot(0, [&] {
            auto* about = qobject_cast<frmAbout*>(QApplication::activeModalWidget());
            // If the active modal widget is not an frmAbout, caption stays empty and the compare
            // below fails.
            if (!about) return;
            caption = about->windowTitle();
            about->close();
        });
        Child<QAction>(*window, "mnuAbout")->trigger();
        QCOMPARE(caption, QStringLiteral("About Tallowmere"));
    }

    void exitWithoutScanClosesTheWindow()
    {
        ShellTestWindow window;
        QSignalSpy unloaded(window.window.get(), &frmMain::unloaded);
        // With no scan run, Exit must hide the window, emit unloaded exactly once and ask no
        // question.
        Child<QAction>(*window, "mnuExit")->trigger();
        QVERIFY(!window->isVisible());
        QCOMPARE(unloaded.count(), 1);
        QVERIFY(window.prompter.questions.isEmpty());
    }

    void scanRefusesWithoutSearchFolder_data()
    {
        QTest::addColumn<QString>("includeText");
        // The search-folder refusal must come first whether or not include formats are chosen.
        QTest::newRow("no formats either") << QString();
        QTest::newRow("formats chosen") << QStringLiteral("*.JPG;");
    }

    void scanRefusesWithoutSearchFolder()
    {
        QFETCH(QString, includeText);
        ShellTestWindow window;
        Child<Step1Panel>(*window, "picStep1")->SetFormatTexts(includeText, QString());
        window.ClickScan();
        QCOMPARE(window.prompter.informations,
                 QStringList{QStringLiteral("Please Add Folder under the Search Folders before you proceed!")});
        CheckStepShown(*window, 1);
        // imgStop staying hidden shows that no scan was started.
        QVERIFY(Child<PictureButton>(*window, "imgStop")->isHidden());
    }

    void scanRefusesWithoutIncludeFormat()
    {
        ShellTestWindow window;
        TempTree photos;
        window.AddSearchFolder(photos.Root());
        // Here a search folder exists and only the second text is filled in, so the include-format
        // refusal is the one expected.
        Child<Step1Panel>(*window, "picStep1")->SetFormatTexts(QString(), QStringLiteral("*.JPG;"));
        window.ClickScan();
        QCOMPARE(window.prompter.informations,
                 QStringList{QStringLiteral("Please select the format to be included for search!")});
        CheckStepShown(*window, 1);
        QVERIFY(Child<QAction>(*window, "mnuSettings")->isEnabled());
    }

    void oddSettingsFileNeverStopsTheStart_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        static const char binary[] = "\x00\xff\xfe[\x01]\n=\x7f\r\r\n[Settings\n";
        // sizeof binary - 1 drops only the terminating NUL and keeps the embedded one, which a
        // constructor taking a C string would stop at.
        QTest::newRow("binary") << QByteArray(binary, sizeof binary - 1);
        QTest::newRow("not numbers") << QByteArray("[Settings]\nsldMaxResults=abc\noptLow=maybe\nchkCrashProtection=2\n");
        QTest::newRow("huge numbers") << QByteArray("[Settings]\nsldMaxResults=99999999999999999999999\n[SubFolder]\nisCheckSubFolders=True\n");
        QTest::newRow("negative") << QByteArray("[settings]\nSLDMAXRESULTS=-5\noptHigh=True\n");
        QTest::newRow("long lines") << QByteArray("[Include]\nlblIncludeFormats=") + QByteArray(100000, '*') + "\n";
        QTest::newRow("keys without sections") << QByteArray("sldMaxResults=1000\n=\n==\n[]\n[Include]\n");
    }

    // frmMain is built directly on this config root, not through ShellTestWindow, so the odd file
    // is already in place when the window starts; the window must still open on step 1 with
    // settings hidden.
    void oddSettingsFileNeverStopsTheStart()
    {
        QFETCH(QByteArray, content);
        TempTree configHome;
        const std::string folder = configHome.Folder("Tallowmere");
        configHome.File("Tallowmere/settings.ini", content.toStdString());
        ScriptedPrompter prompter;
        frmMain window(QString::fromStdString(configHome.Root()), prompter);
        window.show();
        CheckStepShown(window, 1);
        QVERIFY(Child<frmSettings>(window, "frmSettings")->isHidden());
    }

    // A settings.ini that is a FIFO neither stops the start nor is written over: the window opens
    // with the options of a first start, and confirming the settings dialog or clicking the
    // sub-folder switch leaves the FIFO in place.
    void aSettingsFileThatIsAFifoIsLeftAlone()
    {
        TempTree configHome;
        const std::string file = configHome.Folder("Tallowmere") + "settings.ini";
        // mkfifo returns 0 on success, so a failure to create the FIFO fails the test here.
        QCOMPARE(::mkfifo(file.c_str(), 0644), 0);
        ScriptedPrompter prompter;
        std::unique_ptr<frmMain> window;
        {
            // Opening a FIFO for reading can block until a writer appears; if construction takes
            // longer than 10 seconds the alarm interrupts it, and the test fails on Rang instead
            // of hanging.
            BlockingAlarm alarm(std::chrono::seconds(10));
            window = std::make_unique<frmMain>(QString::fromStdString(configHome.Root()), prompter);
            QVERIFY(!alarm.Rang());
        }
        window->show();
        CheckStepShown(*window, 1);
        // A second, ordinary window supplies the options of a first start for comparison.
        ShellTestWindow firstStart;
        const auto shown = [](const frmMain& w) {
            const ScanOptions o = Child<frmSettings>(w, "frmSettings")->Options();
            // The string gathers the max-results value, the three opt flags, the four chk flags
            // and the include text, so one compare covers them all.
            return QStringLiteral("%1 %2%3%4 %5%6%7%8 %9")
                .arg(o.sldMaxResults)
                .arg(int(o.optLow)).arg(int(o.optModerate)).arg(int(o.optHigh))
                .arg(int(o.chkCrashProtection)).arg(int(o.chkZeroByteFiles)).arg(int(o.chkHiddenFiles))
                .arg(int(o.chkReadOnlyFiles))
                .arg(Child<Step1Panel>(w, "picStep1")->IncludeText());
        };
        QCOMPARE(shown(*window), shown(*firstStart));

        // The second alarm covers both steps that could write the settings file: the sub-folder
        // toggle and the settings confirmation.
        BlockingAlarm alarm(std::chrono::seconds(10));
        Child<Step1Panel>(*window, "picStep1")->ToggleSubFolderSwitch();
        // Queued before trigger, this confirms the modal dialog from inside its event loop.
        QTimer::singleShot(0, [&] { Child<frmSettings>(*window, "frmSettings")->ConfirmSettings(); });
        Child<QAction>(*window, "mnuSettings")->trigger();
        QVERIFY(!alarm.Rang());
        struct stat st {};
        // lstat examines the directory entry itself, so S_ISFIFO shows that the FIFO was not
        // replaced by a regular file.
        QCOMPARE(::lstat(file.c_str(), &st), 0);
        QVERIFY(S_ISFIFO(st.st_mode));
    }

    void windowKeepsItsMinimumSizeAndFitsEveryStep()
    {
        ShellTestWindow window;
        // A 300 x 200 request must leave the window at or above the 865 x 580 minimum.
        window->resize(300, 200);
        QVERIFY(window->width() >= 865 && window->height() >= 580);
        window->resize(1100, 760);
        // qWait(0) processes pending events, so any deferred layout has run before the
        // measurements.
        QTest::qWait(0);
        QCOMPARE(Child<Step1Panel>(*window, "picStep1")->geometry(), Child<Step2Panel>(*window, "picStep2")->geometry());
        QCOMPARE(Child<QWidget>(*window, "picStep3")->geometry(), Child<Step2Panel>(*window, "picStep2")->geometry());
        // All three step panels share one rectangle: at 1100 x 760 that is x 8, y 64, width 1100 -
        // 16 = 1084 and height 760 - 139 = 621.
        QCOMPARE(Child<Step2Panel>(*window, "picStep2")->geometry(), QRect(8, 64, 1100 - 16, 760 - 139));
        // 759 is the last pixel row of a 760-pixel-high window.
        QCOMPARE(Child<QWidget>(*window, "picbottomStatus")->geometry().bottom(), 759);
        QCOMPARE(Child<QWidget>(*window, "picToolbar")->width(), 1100);
        // Step 2, hidden, is already fitted: the small Rescan sits at the right, the bar spans the panel.
        const Step2Panel& step2 = *Child<Step2Panel>(*window, "picStep2");
        // right() + 1 is the exclusive right edge, so imgRescan ends 10 pixels short of the
        // panel's right side, and the bar runs from x 8 to 16 pixels short of it.
        QCOMPARE(Child<PictureButton>(step2, "imgRescan")->geometry().right() + 1, step2.width() - 10);
        QCOMPARE(Child<QProgressBar>(step2, "ProgressBar")->geometry().left(), 8);
        QCOMPARE(Child<QProgressBar>(step2, "ProgressBar")->geometry().right() + 1, step2.width() - 16);
        QVERIFY(qAbs(Child<PictureButton>(step2, "imgStop")->geometry().center().x() - step2.width() / 2) <= 1);
    }

    void aboutAndSplashCarryTheirCaptions()
    {
        const frmImage images;
        frmAbout about(images, nullptr);
        QCOMPARE(about.windowTitle(), QStringLiteral("About Tallowmere"));
        QCOMPARE(about.lblVersion->text(), QStringLiteral("v1.1"));
        QCOMPARE(about.size(), QSize(399, 254));
        frmSplash splash(images);
        QCOMPARE(splash.windowTitle(), QStringLiteral("Tallowmere"));
        QCOMPARE(splash.size(), QSize(401, 257));
        QVERIFY(splash.windowFlags() & Qt::FramelessWindowHint);
    }

    void everyPictureOfTheStoreExists()
    {
        const frmImage images;
        const QStringList names{"imgMainWhite1", "imgMainWhite2", "imgMainWhite3", "imgMainBlue1", "imgMainBlue2",
                                "imgMainBlue3", "imgMenuNormal", "imgMenuOver", "imgAddSmallNormal", "imgAddSmallClick",
                                "imgRemoveSmallNormal", "imgRemoveSmallClick", "imgScan", "imgScanClick", "imgAddFolder",
                                "imgAddFolderClick", "imgRemoveFolder", "imgRemoveFolderClick", "imgClearList",
                                "imgClearListClick", "imgSelectFolder", "imgSelectFolderClick", "imgSelect",
                                "imgSelectClick", "imgStop", "imgStopClick", "imgFix", "imgFixClick", "imgRescan",
                                "imgRescanClick", "imgRescanBig", "imgRescanBigClick", "imgManage", "imgManageClick",
                                "imgOn", "imgOff", "imgImageFormats", "imgReturnStep1", "imgSplash", "imgAbout",
                                "imgCreatingList", "imgDeletingFiles", "imgMovingFiles", "imgCopying"};
        // Fails with the name of the first picture that frmImage does not hold.
        for (const QString& name : names) QVERIFY2(images.HasPicture(name), qPrintable(name));
    }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
