// Step 3 in the window over real scans of folder trees: Fix and the Step 3 button, the order,
// ticks and bands of the list, the status line, Clear Resolved, the Manage menu's rules and the
// preview of the focused photo.

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "results/CompareView.h"
#include "results/DeleteMode.h"
#include "results/PhotoDetails.h"
#include "results/PhotoPreview.h"
#include "results/PhotoViewer.h"
#include "results/ResultTableModel.h"
#include "results/Step3Panel.h"
#include "scan/Formatting.h"
#include "shell/ShellTestWindow.h"
#include "support/DrawnPhoto.h"
#include "shell/WindowScanObserver.h"
#include "widgets/FittedLabel.h"
#include "widgets/PathText.h"
#include "widgets/PictureButton.h"

using namespace tallowmere;
using namespace tallowmere::testing;

namespace {

const char* const kManageItems[] = {"mnuOpenFolderFile", "mnuRenameFile", "mnuDeleteFile", "mnuSelectAll",
                                    "mnuSelectNone", "mnuSelectAllDuplicates", "mnuClearResolved",
                                    "mnuExportSelectedFile", "mnuExportClipboard", "mnuExportTxt",
                                    "mnuCopySelectedFiles", "mnuMoveSelectedFilesFolder", "mnuDeleteSelectedFiles"};

QString Size(int64_t bytes) { return QString::fromStdString(FormatSize(bytes, LocaleDecimalSeparator())); }

QString Summary(int files, int rows, int64_t unmanaged, int selected, int64_t selectedBytes)
{
    return QStringLiteral("Step 3. Manage Duplicates  -  Original Files: %1;     Duplicates: %2;     Disk Space Used: %3;     Selected: %4 / %2    ( %5 ) ")
        .arg(files).arg(rows).arg(Size(unmanaged)).arg(selected).arg(Size(selectedBytes));
}

// Group 0 (1000 bytes): two neighbours in one folder, out of name order. Group 1 (2000 bytes): a
// file in "d" and one in "c". Group 2 (3000 bytes): three files. One lone photo.
// Two photos, each saved twice with the same bytes, and one of its own: two groups of similar
// photos whose files are byte-identical.
std::string TwoPairsOfPhotos(const TempTree& tree)
{
    const std::string one = DrawnPhoto(1);
    const std::string two = DrawnPhoto(2);
    tree.File("p/a/one.jpg", one);
    tree.File("p/b/one copy.jpg", one);
    tree.File("p/c/two.jpg", two);
    tree.File("p/d/two copy.jpg", two);
    return tree.Folder("p");
}

std::string ThreeGroups(const TempTree& tree)
{
    const std::string one = TempTree::Bytes(1000, 1);
    const std::string two = TempTree::Bytes(2000, 2);
    const std::string three = TempTree::Bytes(3000, 3);
    tree.File("p/b/zeta.jpg", one);
    tree.File("p/b/alpha.jpg", one);
    tree.File("p/d/x.jpg", two);
    tree.File("p/c/y.jpg", two);
    tree.File("p/e/1.jpg", three);
    tree.File("p/f/2.jpg", three);
    tree.File("p/g/3.jpg", three);
    tree.File("p/lone.jpg", TempTree::Bytes(1500, 4));
    return tree.Folder("p");
}

struct Step3 {
    ShellTestWindow& window;

    Step3Panel& Panel() const { return *Child<Step3Panel>(*window, "picStep3"); }
    ResultTableModel& Model() const { return Panel().Model(); }
    QTableView& List() const { return *Child<QTableView>(*window, "rptDuplicate"); }
    QString Message() const { return Child<QLabel>(*window, "lblStep3Message")->text(); }
    QAction& Item(const char* name) const { return *Child<QAction>(*window, name); }
    const ResultRow& Row(int n) const { return Model().List().rows[static_cast<std::size_t>(n)]; }
    int Rows() const { return Model().rowCount(); }
    bool IsTicked(int n) const { return Model().index(n, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked; }
    QColor Band(int n, int column) const { return Model().index(n, column).data(Qt::BackgroundRole).value<QBrush>().color(); }
    QStringList Names() const
    {
        QStringList names;
        for (int n = 0; n < Rows(); ++n) names << Model().index(n, 1).data().toString();
        return names;
    }
    int RowOf(const std::string& path) const
    {
        for (int n = 0; n < Rows(); ++n) {
            if (Row(n).fullPath == path) return n;
        }
        qFatal("no row for %s", path.c_str());
    }
    void Focus(int n) const { List().setCurrentIndex(Model().index(n, 1)); }
    void Press(Qt::MouseButton button, int n) const
    {
        QTest::mouseClick(List().viewport(), button, {}, List().visualRect(Model().index(n, 1)).center());
        Child<QMenu>(*window, "mnuManage")->hide();
    }
    void ClickManage() const
    {
        Child<PictureButton>(*window, "imgManage")->click();
        Child<QMenu>(*window, "mnuManage")->hide();
    }
    QList<bool> Enabled() const
    {
        QList<bool> enabled;
        for (const char* name : kManageItems) enabled << Item(name).isEnabled();
        return enabled;
    }
};

QList<bool> AllItems(bool isEnabled) { return QList<bool>(13, isEnabled); }

// A scan of the tree, then the Fix button; returns when the list is built.
void ScanAndFix(ShellTestWindow& window, const std::string& folder, const QString& include = QStringLiteral("*.JPG;"))
{
    window.PrepareScan(folder, include);
    window.ClickScan();
    Child<PictureButton>(*window, "imgFix")->click();
    window.runner.WaitForEnd();
}

// Qt reads GIF but does not write it: a one-colour GIF, each pixel a literal LZW code of 8 bits,
// with a clear code before the code table would need 9.
QByteArray OneColourGif(QSize size)
{
    QByteArray gif("GIF89a");
    const auto word = [&gif](int value) { gif.append(char(value & 0xFF)).append(char(value >> 8)); };
    word(size.width());
    word(size.height());
    gif.append(char(0xF6)).append('\0').append('\0');  // global table of 128 colours
    for (int n = 0; n < 128; ++n) gif.append(char(n == 1 ? 30 : 0)).append(char(n == 1 ? 140 : 0)).append(char(n == 1 ? 200 : 0));
    gif.append(',');
    word(0);
    word(0);
    word(size.width());
    word(size.height());
    gif.append('\0').append(char(7));  // no local table; LZW minimum code size 7
    QByteArray codes;
    int bits = 0;
    int pending = 0;
    const auto put = [&](int code) {
        pending |= code << bits;
        for (bits += 8; bits >= 8; bits -= 8, pending >>= 8) codes.append(char(pending & 0xFF));
    };
    const int pixels = size.width() * size.height();
    for (int n = 0; n < pixels; ++n) {
        if (n % 126 == 0) put(128);
        put(1);
    }
    put(129);
    for (qsizetype at = 0; at < codes.size(); at += 255) {
        const QByteArray block = codes.mid(at, 255);
        gif.append(char(block.size())).append(block);
    }
    gif.append('\0').append(';');
    return gif;
}

void SavePicture(const std::string& path, QSize size, const char* format)
{
    if (qstrcmp(format, "GIF") == 0) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        QFile file(QString::fromStdString(path));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(OneColourGif(size));
        return;
    }
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(QColor(30, 140, 200));
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    QVERIFY(picture.save(QString::fromStdString(path), format));
}

// The same photo in two folders, so that the scan makes a group of them.
void SaveTwice(const TempTree& tree, const std::string& first, const std::string& second, QSize size, const char* format)
{
    SavePicture(tree.Path(first), size, format);
    std::filesystem::create_directories(std::filesystem::path(tree.Path(second)).parent_path());
    std::filesystem::copy_file(tree.Path(first), tree.Path(second));
}

}  // namespace

class Step3Test : public QObject {
    Q_OBJECT
private slots:
    void fixOrdersGroupsByFolderAndTicksAllButTheFirst()
    {
        ShellTestWindow window;
        TempTree tree;
        ScanAndFix(window, ThreeGroups(tree));
        const Step3 step3{window};

        QCOMPARE(window->CurrentStep(), 3);
        QVERIFY(!step3.List().isHidden());
        QVERIFY(Child<QProgressBar>(*window, "ProgressBarList")->isHidden());
        QVERIFY(Child<QLabel>(*window, "imgCreatingList")->isHidden());
        QCOMPARE(step3.Names(), (QStringList{"alpha.jpg", "zeta.jpg", "y.jpg", "x.jpg", "1.jpg", "2.jpg", "3.jpg"}));
        const QList<bool> ticks{false, true, false, true, false, true, true};
        for (int n = 0; n < step3.Rows(); ++n) QCOMPARE(step3.IsTicked(n), ticks[n]);
        // Bands: group 0 white, group 1 light blue, group 2 white; the group column shows the number.
        QCOMPARE(step3.Band(0, 1), QColor(255, 255, 255));
        QCOMPARE(step3.Band(2, 0), QColor(224, 237, 255));
        QCOMPARE(step3.Band(4, 4), QColor(255, 255, 255));
        QCOMPARE(step3.Model().index(3, 3).data().toString(), QStringLiteral("1"));
        QCOMPARE(step3.Model().index(3, 2).data().toString(), QString::fromStdString(tree.Folder("p/d")));
        QCOMPARE(step3.Message(), Summary(8, 7, 2000 + 4000 + 9000, 4, 1000 + 2000 + 6000));
        for (const char* name : {"mnuSettings", "mnuExit"}) QVERIFY(step3.Item(name).isEnabled());
        QVERIFY(Child<PictureButton>(*window, "imgStep1")->isEnabled());
    }

    // The file commands check each file against what the scan saw and compare a touched file
    // again at the scan's accuracy: Fix hands both on with the rows.
    void fixCarriesEachFilesIdentityAndTheScansAccuracy()
    {
        ShellTestWindow window;
        TempTree tree;
        ScanAndFix(window, ThreeGroups(tree));
        const Step3 step3{window};
        QCOMPARE(step3.Model().List().accuracy, 50);  // Low, the settings' default
        for (const ResultRow& row : step3.Model().List().rows) {
            struct stat info {};
            QCOMPARE(::stat(row.fullPath.c_str(), &info), 0);
            QCOMPARE(row.identity, (FileIdentity{info.st_dev, info.st_ino, true}));
        }
    }

    void theListNeverSortsAndShowsItsColumns()
    {
        ShellTestWindow window;
        TempTree tree;
        ScanAndFix(window, ThreeGroups(tree));
        const Step3 step3{window};
        QHeaderView& header = *step3.List().horizontalHeader();
        QTest::mouseClick(header.viewport(), Qt::LeftButton, {}, QPoint(header.sectionViewportPosition(1) + 10, header.height() / 2));
        QCOMPARE(step3.Names().first(), QStringLiteral("alpha.jpg"));
        const QStringList captions{" ", "File Name", "Path", "Group", "Size", "SizeByte", "Full Path", "Managed"};
        const QList<int> widths{20, 128, -1, 54, 54};
        for (int column = 0; column < 8; ++column) {
            QCOMPARE(step3.Model().headerData(column, Qt::Horizontal).toString(), captions[column]);
            QCOMPARE(step3.List().isColumnHidden(column), column >= 5);
            if (column < 4 && widths[column] > 0) QCOMPARE(header.sectionSize(column), widths[column]);
        }
        // The Size column is at least its design width; what its texts need beyond that comes out of Path.
        QVERIFY(header.sectionSize(4) >= 54);
        QCOMPARE(header.sectionSize(2), Child<QWidget>(*window, "picStep3")->width() - 549 - (header.sectionSize(4) - 54));
        QCOMPARE(step3.Model().index(0, 7).data().toString(), QStringLiteral("No"));
        QCOMPARE(step3.Model().index(0, 5).data().toString(), QStringLiteral("1000"));
    }

    void matchColumnShowsAfterAScanForTheSamePicture()
    {
        ShellTestWindow window;
        TempTree tree;
        const std::string folder = ThreeGroups(tree);
        ScanAndFix(window, folder);
        const Step3 step3{window};
        const int match = static_cast<int>(ResultColumn::Match);
        QHeaderView& header = *step3.List().horizontalHeader();
        const int pathAlone = header.sectionSize(2);
        QVERIFY(step3.List().isColumnHidden(match));  // a byte scan: every group is identical

        auto& settings = *Child<QDialog>(*window, "frmSettings");
        settings.show();
        Child<QRadioButton>(settings, "optSamePicture")->click();
        Child<QPushButton>(settings, "cmdOK")->click();
        ScanAndFix(window, folder);
        QCOMPARE(step3.Model().List().matchMode, MatchMode::Picture);
        QVERIFY(!step3.List().isColumnHidden(match));
        QCOMPARE(step3.Model().headerData(match, Qt::Horizontal).toString(), QStringLiteral("Match"));
        QCOMPARE(step3.Model().index(0, match).data().toString(), QStringLiteral("Identical"));
        QCOMPARE(step3.Band(2, match), step3.Band(2, 1));
        // The Path column gives up the Match column's width.
        QCOMPARE(header.sectionSize(2), pathAlone - header.sectionSize(match));
        QVERIFY(header.sectionViewportPosition(match) > header.sectionViewportPosition(4));
    }

    void similarityAndDimensionsShowAfterAScanForSimilarPhotos()
    {
        ShellTestWindow window;
        TempTree tree;
        const std::string folder = TwoPairsOfPhotos(tree);
        auto& settings = *Child<QDialog>(*window, "frmSettings");
        settings.show();
        Child<QRadioButton>(settings, "optSimilarPhotos")->click();
        Child<QPushButton>(settings, "cmdOK")->click();
        ScanAndFix(window, folder);
        const Step3 step3{window};
        QCOMPARE(step3.Model().List().matchMode, MatchMode::Similar);
        const int similarity = static_cast<int>(ResultColumn::Similarity);
        const int dimensions = static_cast<int>(ResultColumn::Dimensions);
        const int match = static_cast<int>(ResultColumn::Match);
        QHeaderView& header = *step3.List().horizontalHeader();
        for (const int column : {match, similarity, dimensions}) QVERIFY(!step3.List().isColumnHidden(column));
        QCOMPARE(step3.Model().headerData(similarity, Qt::Horizontal).toString(), QStringLiteral("Similarity"));
        QCOMPARE(step3.Model().headerData(dimensions, Qt::Horizontal).toString(), QStringLiteral("Dimensions"));
        // Byte-identical files are 100 % alike.
        QCOMPARE(step3.Model().index(0, similarity).data().toString(), QStringLiteral("100 %"));
        QCOMPARE(step3.Band(2, similarity), step3.Band(2, 1));
        QVERIFY(header.sectionViewportPosition(similarity) > header.sectionViewportPosition(match));
        QVERIFY(header.sectionViewportPosition(dimensions) > header.sectionViewportPosition(similarity));
        // The Path column gives up their width: the visible columns still end at the list's width.
        const int sizeExtra = header.sectionSize(4) - 54;
        QCOMPARE(header.sectionSize(2), Child<QWidget>(*window, "picStep3")->width() - 549 - sizeExtra -
                                            header.sectionSize(match) - header.sectionSize(similarity) -
                                            header.sectionSize(dimensions));

        // Back to identical files: the three columns go and Path takes their width back.
        settings.show();
        Child<QRadioButton>(settings, "optIdenticalFiles")->click();
        Child<QPushButton>(settings, "cmdOK")->click();
        ScanAndFix(window, folder);
        for (const int column : {match, similarity, dimensions}) QVERIFY(step3.List().isColumnHidden(column));
        QCOMPARE(header.sectionSize(2), Child<QWidget>(*window, "picStep3")->width() - 549 - sizeExtra);
    }

    void compareWithTheFirstFileOpensOnTheFocusedRowsGroup()
    {
        ShellTestWindow window;
        TempTree tree;
        ScanAndFix(window, ThreeGroups(tree));
        const Step3 step3{window};
        QAction& compare = step3.Item("mnuCompareWithFirst");
        QCOMPARE(compare.text(), QStringLiteral("Compare with the First File of the Group"));
        // The last item of the menu.
        QCOMPARE(Child<QMenu>(*window, "mnuManage")->actions().last(), &compare);

        // The focus on the third file of group 2: the view shows it beside the group's first.
        const int third = step3.RowOf(tree.Root() + "p/g/3.jpg");
        step3.Press(Qt::LeftButton, third);
        QVERIFY(compare.isEnabled());
        compare.trigger();
        auto* view = window->findChild<CompareView*>(QStringLiteral("frmCompare"));
        QVERIFY(view);
        QTRY_VERIFY(view->isVisible());
        QCOMPARE(view->findChild<QLabel*>(QStringLiteral("lblComparedPath"))->text(), PathText(step3.Row(third).fullPath));
        QCOMPARE(view->findChild<QLabel*>(QStringLiteral("lblFirstPath"))->text(), PathText(tree.Root() + "p/e/1.jpg"));
        QTest::keyClick(view, Qt::Key_Escape);
        QTRY_VERIFY(!window->findChild<CompareView*>(QStringLiteral("frmCompare")));  // closed and gone

        // A group whose other files are dealt with has nothing to compare with.
        const int single = step3.RowOf(tree.Root() + "p/c/y.jpg");
        step3.Model().MarkManaged(static_cast<std::size_t>(step3.RowOf(tree.Root() + "p/d/x.jpg")));
        step3.Press(Qt::LeftButton, single);
        QVERIFY(!compare.isEnabled());
        step3.ClickManage();
        QVERIFY(!compare.isEnabled());
        step3.Press(Qt::LeftButton, third);
        QVERIFY(compare.isEnabled());
        step3.ClickManage();
        QVERIFY(compare.isEnabled());
    }

    void step3ButtonLoadsOnceAndOnlyAfterACompletedScan()
    {
        ShellTestWindow window;
        TempTree tree;
        const Step3 step3{window};
        // Before any scan: an empty list and the status line of an empty list.
        Child<PictureButton>(*window, "imgStep3")->click();
        QCOMPARE(step3.Rows(), 0);
        QCOMPARE(step3.Message(), QStringLiteral("Step 3. Manage Duplicates"));

        window.PrepareScan(ThreeGroups(tree));
        window.ClickScan();
        Child<PictureButton>(*window, "imgStep3")->click();
        QCOMPARE(step3.Rows(), 7);
        step3.Model().setData(step3.Model().index(1, 0), Qt::Unchecked, Qt::CheckStateRole);
        Child<PictureButton>(*window, "imgStep2")->click();
        Child<PictureButton>(*window, "imgStep3")->click();
        QVERIFY(!step3.IsTicked(1));  // not loaded again

        // A new scan empties Step 3; an aborted one is not offered.
        window.prompter.answers = {true};
        window.ClickScanMeanwhile([&] { Child<PictureButton>(*window, "imgStop")->click(); });
        QCOMPARE(step3.Rows(), 0);
        Child<PictureButton>(*window, "imgStep3")->click();
        QCOMPARE(step3.Rows(), 0);
        QCOMPARE(window->CurrentStep(), 3);
    }

    void summaryLineFollowsTheTicks()
    {
        ShellTestWindow window;
        TempTree tree;
        const Step3 step3{window};
        // Empty list: the marking commands do nothing, the line shows zeros.
        window->ShowStep3();
        step3.Panel().SelectAll();
        step3.Panel().RefreshStep3Message();
        QCOMPARE(step3.Message(), Summary(0, 0, 0, 0, 0));

        ScanAndFix(window, ThreeGroups(tree));
        // A tick by hand in the real view updates the line at once.
        const QRect box = step3.List().visualRect(step3.Model().index(0, 0));
        QTest::mouseClick(step3.List().viewport(), Qt::LeftButton, {}, QPoint(box.left() + 10, box.center().y()));
        QVERIFY(step3.IsTicked(0));
        QCOMPARE(step3.Message(), Summary(8, 7, 15000, 5, 10000));

        // A managed row leaves U, S and Z; Select All ticks it but does not count it.
        step3.Model().MarkManaged(5);
        step3.Item("mnuSelectAll").trigger();
        QVERIFY(step3.Row(5).isChecked);
        QCOMPARE(step3.Message(), Summary(8, 7, 12000, 6, 12000));
        step3.Item("mnuSelectNone").trigger();
        QCOMPARE(step3.Message(), Summary(8, 7, 12000, 0, 0));

        // With the first file of a group dealt with, the second becomes the original.
        step3.Model().MarkManaged(4);
        step3.Item("mnuSelectAllDuplicates").trigger();
        QVERIFY(!step3.IsTicked(6));
        QVERIFY(step3.Row(4).isChecked);
        QCOMPARE(step3.Message(), Summary(8, 7, 9000, 2, 3000));
        QCOMPARE(step3.Panel().CountSelectedFiles(), 2);
    }

    void clearResolvedRemovesDealtWithRowsAndLoneFiles()
    {
        ShellTestWindow window;
        TempTree tree;
        const std::string folder = ThreeGroups(tree);
        tree.File("p/h/4a.jpg", TempTree::Bytes(4000, 5));
        tree.File("p/i/4b.jpg", TempTree::Bytes(4000, 5));
        tree.File("p/j/4c.jpg", TempTree::Bytes(4000, 5));
        ScanAndFix(window, folder);
        const Step3 step3{window};
        QCOMPARE(step3.Names(), (QStringList{"alpha.jpg", "zeta.jpg", "y.jpg", "x.jpg", "1.jpg", "2.jpg", "3.jpg", "4a.jpg", "4b.jpg", "4c.jpg"}));

        // Group 1: its second file dealt with, the first left alone. Group 2: second and third
        // dealt with. Group 3: only its third. Group 0 untouched.
        for (const int row : {3, 5, 6, 9}) step3.Model().MarkManaged(row);
        step3.Item("mnuClearResolved").trigger();

        QCOMPARE(step3.Names(), (QStringList{"alpha.jpg", "zeta.jpg", "4a.jpg", "4b.jpg"}));
        QCOMPARE(step3.Model().index(2, 3).data().toString(), QStringLiteral("3"));
        QVERIFY(!step3.IsTicked(2));
        QVERIFY(step3.IsTicked(3));
        // The bands are repainted from white at the first group shown.
        QCOMPARE(step3.Band(0, 0), QColor(255, 255, 255));
        QCOMPARE(step3.Band(2, 4), QColor(224, 237, 255));
        QCOMPARE(step3.Message(), Summary(11, 4, 2000 + 8000, 2, 1000 + 4000));

        step3.Item("mnuClearResolved").trigger();
        QCOMPARE(step3.Rows(), 4);
        QCOMPARE(step3.Band(2, 4), QColor(224, 237, 255));
    }

    void manageMenuRulesAAndB()
    {
        ShellTestWindow window;
        TempTree tree;
        const Step3 step3{window};
        window->ShowStep3();
        step3.ClickManage();
        QCOMPARE(step3.Enabled(), AllItems(false));
        QTest::mouseClick(step3.List().viewport(), Qt::RightButton, {}, QPoint(5, 5));
        Child<QMenu>(*window, "mnuManage")->hide();
        QCOMPARE(step3.Enabled(), AllItems(false));
        QCOMPARE(step3.Item("mnuDeleteFile").shortcut(), QKeySequence(Qt::Key_Delete));
        QCOMPARE(Child<PictureButton>(*window, "imgManage")->toolTip(), QStringLiteral("Manage Duplicates"));

        ScanAndFix(window, ThreeGroups(tree));
        step3.Model().MarkManaged(1);
        // Right click on a struck-through row: rename and delete this file are off.
        step3.Press(Qt::RightButton, 1);
        QCOMPARE(step3.List().currentIndex().row(), 1);
        QList<bool> ruleB = AllItems(true);
        ruleB[1] = ruleB[2] = false;
        QCOMPARE(step3.Enabled(), ruleB);
        // The Manage button offers them whatever the focused row.
        step3.ClickManage();
        QCOMPARE(step3.Enabled(), AllItems(true));
        // A left click applies rule B too, without opening the menu.
        step3.Press(Qt::LeftButton, 1);
        QVERIFY(!Child<QMenu>(*window, "mnuManage")->isVisible());
        QCOMPARE(step3.Enabled(), ruleB);
        step3.Press(Qt::LeftButton, 2);
        QCOMPARE(step3.Enabled(), AllItems(true));
    }

    // The Manage menu reaches the file commands: the ticked copies go, their originals stay, and
    // the rows they dealt with are struck through; the list exports to a file.
    void manageMenuRunsTheFileCommands()
    {
        ShellTestWindow window;
        TempTree tree;
        const Step3 step3{window};
        ScanAndFix(window, ThreeGroups(tree));
        std::vector<std::string> ticked;
        std::vector<std::string> kept;
        for (int n = 0; n < step3.Rows(); ++n) (step3.IsTicked(n) ? ticked : kept).push_back(step3.Row(n).fullPath);
        QVERIFY(!ticked.empty());

        window.fileDialogs.deleteModes.push_back(DeleteMode::Permanent);
        step3.Item("mnuDeleteSelectedFiles").trigger();
        for (const std::string& path : ticked) QVERIFY2(!std::filesystem::exists(path), path.c_str());
        for (const std::string& path : kept) QVERIFY2(std::filesystem::exists(path), path.c_str());
        for (int n = 0; n < step3.Rows(); ++n) {
            const bool wasTicked = std::find(ticked.begin(), ticked.end(), step3.Row(n).fullPath) != ticked.end();
            QCOMPARE(step3.Row(n).isManaged, wasTicked);
        }
        QVERIFY(!Child<PictureButton>(*window, "imgStep1")->isHidden());
        QVERIFY(Child<PictureButton>(*window, "imgStep1")->isEnabled());  // unlocked after the batch

        const std::string exported = tree.Path("list.txt");
        window.prompter.saveNames.push_back(QString::fromStdString(exported));
        step3.Item("mnuExportTxt").trigger();
        QVERIFY(std::filesystem::exists(exported));
        QVERIFY(std::filesystem::file_size(exported) > 0);
    }

    // Del on the list deletes the focused file as "Delete this file" would, and only where the
    // list's menu offers that item; the context-menu keys open the menu at the focused row.
    void keyboardReachesTheListCommands()
    {
        ShellTestWindow window;
        TempTree tree;
        ScanAndFix(window, ThreeGroups(tree));
        const Step3 step3{window};
        const int row = 2;
        const std::string path = step3.Row(row).fullPath;
        step3.Focus(row);

        window.fileDialogs.deleteModes.push_back(DeleteMode::Permanent);
        QTest::keyClick(&step3.List(), Qt::Key_Delete);
        QCOMPARE(window.fileDialogs.deleteDialogs, 1);
        QVERIFY(!std::filesystem::exists(path));
        QVERIFY(step3.Row(row).isManaged);
        // The row is dealt with: Del asks nothing more.
        QTest::keyClick(&step3.List(), Qt::Key_Delete);
        QCOMPARE(window.fileDialogs.deleteDialogs, 1);

        QMenu& menu = *Child<QMenu>(*window, "mnuManage");
        const QRect focused = step3.List().visualRect(step3.Model().index(row, 1));
        // The Menu key arrives from the desktop as a context-menu event; Shift+F10 as a key.
        for (const bool isMenuKey : {true, false}) {
            if (isMenuKey) {
                QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(), QPoint(), Qt::NoModifier);
                QApplication::sendEvent(&step3.List(), &menuKey);
            } else {
                QTest::keyClick(&step3.List(), Qt::Key_F10, Qt::ShiftModifier);
            }
            QVERIFY(menu.isVisible());
            QVERIFY(qAbs(menu.pos().y() - step3.List().viewport()->mapToGlobal(focused.bottomLeft()).y()) <= 1);
            QVERIFY(!step3.Item("mnuDeleteFile").isEnabled());  // the list's rule: a dealt-with row
            menu.hide();
        }

        // Space on the Manage button opens the menu with the button's rule.
        QTest::keyClick(Child<PictureButton>(*window, "imgManage"), Qt::Key_Space);
        QVERIFY(menu.isVisible());
        QVERIFY(step3.Item("mnuDeleteFile").isEnabled());
        menu.hide();
    }

    // Fix builds the list on the window's worker: meanwhile the list is hidden behind its busy
    // picture and the commands are locked; closing then lets the list finish and closes after it.
    void theListIsBuiltOffTheWindowsThread_data()
    {
        QTest::addColumn<bool>("isClosed");
        QTest::newRow("left open") << false;
        QTest::newRow("closed meanwhile") << true;
    }
    void theListIsBuiltOffTheWindowsThread()
    {
        QFETCH(bool, isClosed);
        ShellTestWindow window(RunnerKind::Thread);
        TempTree tree;
        window.PrepareScan(ThreeGroups(tree));
        window.ClickScan();
        QSignalSpy unloaded(window.window.get(), &frmMain::unloaded);
        const Step3 step3{window};

        window.runner.Hold();
        Child<PictureButton>(*window, "imgFix")->click();
        QVERIFY(window.runner.IsRunning());
        QVERIFY(step3.List().isHidden());
        QVERIFY(!Child<QLabel>(*window, "imgCreatingList")->isHidden());
        QVERIFY(!Child<QProgressBar>(*window, "ProgressBarList")->isHidden());
        QCOMPARE(step3.Message(), QStringLiteral("Creating list. Please wait..."));
        QCOMPARE(step3.Enabled(), AllItems(false));
        QVERIFY(!Child<PictureButton>(*window, "imgStep1")->isEnabled());
        if (isClosed) window->close();
        QVERIFY(window->isVisible());
        window.runner.Release();
        QVERIFY(window.runner.WaitForEnd());

        QCOMPARE(step3.Names(), (QStringList{"alpha.jpg", "zeta.jpg", "y.jpg", "x.jpg", "1.jpg", "2.jpg", "3.jpg"}));
        QCOMPARE(step3.Message(), Summary(8, 7, 2000 + 4000 + 9000, 4, 1000 + 2000 + 6000));
        QCOMPARE(window->isVisible(), !isClosed);
        QCOMPARE(unloaded.count(), isClosed ? 1 : 0);
        if (isClosed) return;
        QVERIFY(!step3.List().isHidden());
        QVERIFY(Child<QProgressBar>(*window, "ProgressBarList")->isHidden());
        QVERIFY(Child<PictureButton>(*window, "imgStep1")->isEnabled());
        QVERIFY(step3.Item("mnuExit").isEnabled());
    }

    // A batch works on the window's worker: the list hidden behind its busy picture and the
    // commands locked meanwhile, closing refused (its files would be left half done), and the
    // rows marked and the one message shown when it ends.
    void aBatchRunsOffTheWindowsThreadAndCannotBeClosedAway()
    {
        ShellTestWindow window(RunnerKind::Thread);
        TempTree tree;
        ScanAndFix(window, ThreeGroups(tree));
        const Step3 step3{window};
        QSignalSpy unloaded(window.window.get(), &frmMain::unloaded);
        std::vector<std::string> ticked;
        for (int n = 0; n < step3.Rows(); ++n) {
            if (step3.IsTicked(n)) ticked.push_back(step3.Row(n).fullPath);
        }

        window.runner.Hold();
        window.fileDialogs.deleteModes.push_back(DeleteMode::Permanent);
        step3.Item("mnuDeleteSelectedFiles").trigger();
        QVERIFY(window.runner.IsRunning());
        QVERIFY(step3.List().isHidden());
        QVERIFY(!Child<QLabel>(*window, "imgDeletingFiles")->isHidden());
        QCOMPARE(step3.Enabled(), AllItems(false));
        QVERIFY(!step3.Item("mnuExit").isEnabled());
        window->close();
        window.runner.Release();
        QVERIFY(window.runner.WaitForEnd());

        QVERIFY(window->isVisible());
        QCOMPARE(unloaded.count(), 0);
        for (const std::string& path : ticked) QVERIFY2(!std::filesystem::exists(path), path.c_str());
        for (int n = 0; n < step3.Rows(); ++n) {
            const bool wasTicked = std::find(ticked.begin(), ticked.end(), step3.Row(n).fullPath) != ticked.end();
            QCOMPARE(step3.Row(n).isManaged, wasTicked);
        }
        QCOMPARE(window.prompter.informations, QStringList{QStringLiteral("File successfully deleted!")});
        QVERIFY(!step3.List().isHidden());
        QVERIFY(Child<QLabel>(*window, "imgDeletingFiles")->isHidden());
        QCOMPARE(step3.Enabled(), AllItems(true));
        QCOMPARE(step3.Message(), Summary(8, 7, 3000 + 2000 + 1000, 0, 0));
    }

    // The export's text is built and its file written on the window's worker; the save dialog and
    // the messages stay on the window's thread, the commands locked until the end.
    void theExportIsWrittenOffTheWindowsThread()
    {
        ShellTestWindow window(RunnerKind::Thread);
        TempTree tree;
        ScanAndFix(window, ThreeGroups(tree));
        const Step3 step3{window};
        const QString summary = step3.Message();
        const std::string exported = tree.Path("list.txt");
        window.prompter.saveNames.push_back(QString::fromStdString(exported));

        step3.Item("mnuExportTxt").trigger();
        QVERIFY(window.runner.IsRunning());
        QVERIFY(!step3.Item("mnuExit").isEnabled());
        QVERIFY(window.runner.WaitForEnd());

        const QString saved = QStringLiteral("Duplicate files list saved succesfully to: ") + QString::fromStdString(exported);
        QCOMPARE(window.prompter.notices, QStringList{saved});
        QCOMPARE(window.prompter.pickerTitles.last(), QStringLiteral("Export Duplicate List"));
        std::ifstream file(exported, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        QVERIFY(text.rfind("\r\nDuplicate Group: 0;     File size: ", 0) == 0);
        QCOMPARE(std::count(text.begin(), text.end(), '\n'), 7 + 3 + 2 + 1);
        QCOMPARE(step3.Message(), summary);
        QVERIFY(step3.Item("mnuExit").isEnabled());
        QCOMPARE(step3.Enabled(), AllItems(true));
    }

    void longWorkLocksTheCommands()
    {
        ShellTestWindow window;
        TempTree tree;
        ScanAndFix(window, ThreeGroups(tree));
        const Step3 step3{window};
        window->DisableStep3Commands();
        // While locked, neither way of opening the menu switches the items on again.
        step3.ClickManage();
        step3.Press(Qt::RightButton, 2);
        QCOMPARE(step3.Enabled(), AllItems(false));
        for (const char* name : {"mnuSettings", "mnuExit"}) QVERIFY(!step3.Item(name).isEnabled());
        QVERIFY(!Child<PictureButton>(*window, "imgStep1")->isEnabled());
        QVERIFY(!Child<PictureButton>(*window, "imgStep2")->isEnabled());
        QVERIFY(Child<PictureButton>(*window, "imgStep3")->isEnabled());
        QVERIFY(Child<PictureButton>(*window, "imgManage")->isEnabled());
        window->EnableStep3Commands();
        QCOMPARE(step3.Enabled(), AllItems(true));
        QVERIFY(step3.Item("mnuExit").isEnabled());
        QVERIFY(Child<PictureButton>(*window, "imgStep1")->isEnabled());
    }

    // The focused row, on which "this file" commands act, is the row drawn selected: after a load
    // the list makes row 0 current when it takes the focus, and after Clear Resolved.
    void focusedRowIsDrawnSelected()
    {
        ShellTestWindow window;
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&*window));
        TempTree tree;
        ScanAndFix(window, ThreeGroups(tree));
        const Step3 step3{window};
        const auto drawnSelected = [&step3] {
            const QModelIndexList rows = step3.List().selectionModel()->selectedRows();
            return rows.size() == 1 ? rows.first().row() : -1;
        };
        step3.List().setFocus(Qt::TabFocusReason);
        QCOMPARE(step3.Model().List().focusedRow, int64_t{0});
        QCOMPARE(drawnSelected(), 0);

        step3.Focus(3);
        QCOMPARE(drawnSelected(), 3);
        const std::string focusedFile = step3.Row(3).fullPath;
        step3.Model().MarkManaged(1);
        step3.Panel().ClearResolved();
        QVERIFY(step3.Model().List().HasFocusedRow());
        QCOMPARE(step3.Row(static_cast<int>(step3.Model().List().focusedRow)).fullPath, focusedFile);
        QCOMPARE(drawnSelected(), static_cast<int>(step3.Model().List().focusedRow));
    }

    // Every size text and every item of the summary line show whole, from the minimum size to full
    // HD: the Size column takes the pixels its widest texts need, the summary takes a second line.
    void step3TextsShowWholeAtEverySize_data()
    {
        QTest::addColumn<QSize>("size");
        for (const QSize size : {QSize(865, 580), QSize(1100, 720), QSize(1920, 1080)}) {
            QTest::addRow("%dx%d", size.width(), size.height()) << size;
        }
    }

    void step3TextsShowWholeAtEverySize()
    {
        QFETCH(QSize, size);
        ShellTestWindow window;
        window->resize(size);
        TempTree tree;
        ScanAndFix(window, ThreeGroups(tree));
        const Step3 step3{window};

        const QTableView& list = step3.List();
        const int margins = 2 * (list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1) + 1;
        const int sizeColumn = list.columnWidth(static_cast<int>(ResultColumn::Size));
        for (const int64_t bytes : {int64_t{154}, int64_t{1023}, int64_t{102399}, int64_t{1023999}, int64_t{1650000},
                                    int64_t{10485759}, int64_t{1048575999}, int64_t{1099511627775} * 999}) {
            QVERIFY2(list.fontMetrics().horizontalAdvance(Size(bytes)) + margins <= sizeColumn, qPrintable(Size(bytes)));
        }
        QCOMPARE(list.horizontalScrollBar()->maximum(), 0);

        auto* label = Child<FittedLabel>(*window, "lblStep3Message");
        const int64_t gigabytes = int64_t{1650000000};
        for (const QString& summary : {Summary(2000, 2000, gigabytes, 1000, gigabytes), Summary(200000, 200000, gigabytes, 100000, gigabytes)}) {
            emit step3.Panel().messageChanged(summary);
            QCOMPARE(label->text(), summary);
            const FittedText shown = label->Shown();
            const QFontMetrics metrics(shown.font);
            QVERIFY(shown.font.pointSizeF() >= label->font().pointSizeF() * 0.75);
            QVERIFY(metrics.height() * shown.lines.size() <= label->contentsRect().height());
            for (const QString& line : shown.lines) {
                QVERIFY2(metrics.horizontalAdvance(line) <= label->contentsRect().width(), qPrintable(line));
            }
            // The lines are the whole line, cut only at a gap between its items.
            QVERIFY(summary.startsWith(shown.lines.first()) && summary.endsWith(shown.lines.last()));
            QVERIFY(summary.mid(shown.lines.first().size(), summary.size() - shown.lines.first().size() - (shown.lines.size() == 2 ? shown.lines.last().size() : 0))
                        .trimmed()
                        .isEmpty());
        }
    }

    void previewShowsTheFocusedPhoto()
    {
        ShellTestWindow window;
        TempTree tree;
        const struct {
            const char* name;
            const char* format;
        } photos[] = {{"a.jpg", "JPG"}, {"b.png", "PNG"}, {"c.tif", "TIFF"}, {"d.gif", "GIF"}, {"e.bmp", "BMP"}};
        for (const auto& photo : photos) {
            SaveTwice(tree, std::string("q/one/") + photo.name, std::string("q/two/") + photo.name, QSize(64, 48), photo.format);
        }
        ScanAndFix(window, tree.Folder("q"), QStringLiteral("*.JPG;*.PNG;*.TIF;*.GIF;*.BMP;"));
        const Step3 step3{window};
        QCOMPARE(step3.Rows(), 10);
        const auto& viewer = *Child<PhotoViewer>(*window, "GdViewer1");
        for (int n = 0; n < step3.Rows(); n += 2) {
            step3.Press(Qt::LeftButton, n);
            QCOMPARE(Child<QTextEdit>(*window, "lblFile")->toPlainText(), QString::fromStdString(step3.Row(n).fullPath));
            QTRY_VERIFY(viewer.HasPicture());
            QCOMPARE(Child<QLabel>(*window, "lblDimension")->text(), QStringLiteral("Dimensions: 64 x 48"));
            QVERIFY(Child<QLabel>(*window, "lblModified")->text().startsWith(QStringLiteral("Modified: ")));
            QVERIFY(Child<QLabel>(*window, "lblModified")->text().size() > 12);
        }
    }

    void managedRowClearsAndVanishedFileKeepsThePreview()
    {
        ShellTestWindow window;
        TempTree tree;
        SaveTwice(tree, "q/one/a.png", "q/two/a.png", QSize(40, 30), "PNG");
        SaveTwice(tree, "q/one/b.png", "q/two/b.png", QSize(20, 10), "PNG");
        ScanAndFix(window, tree.Folder("q"), QStringLiteral("*.PNG;"));
        const Step3 step3{window};
        const auto& viewer = *Child<PhotoViewer>(*window, "GdViewer1");
        auto* lblFile = Child<QTextEdit>(*window, "lblFile");
        auto* lblDimension = Child<QLabel>(*window, "lblDimension");

        step3.Focus(step3.RowOf(tree.Path("q/one/a.png")));
        QTRY_VERIFY(viewer.HasPicture());
        QCOMPARE(lblFile->toPlainText(), QString::fromStdString(tree.Path("q/one/a.png")));
        // A file that vanished: the preview stays as it was.
        std::filesystem::remove(tree.Path("q/two/b.png"));
        step3.Focus(step3.RowOf(tree.Path("q/two/b.png")));
        QTest::qWait(50);
        QVERIFY(viewer.HasPicture());
        QCOMPARE(lblFile->toPlainText(), QString::fromStdString(tree.Path("q/one/a.png")));
        QCOMPARE(lblDimension->text(), QStringLiteral("Dimensions: 40 x 30"));

        // A managed row empties the three texts and the viewer.
        const int managed = step3.RowOf(tree.Path("q/two/a.png"));
        step3.Model().MarkManaged(static_cast<std::size_t>(managed));
        step3.Focus(managed);
        QVERIFY(!viewer.HasPicture());
        QVERIFY(lblFile->toPlainText().isEmpty());
        QVERIFY(lblDimension->text().isEmpty());
        QVERIFY(Child<QLabel>(*window, "lblModified")->text().isEmpty());
        QTest::qWait(50);
        QVERIFY(!viewer.HasPicture());
    }

    void previewRefusesAFileThatIsNoLongerWhatTheScanSaw()
    {
        ShellTestWindow window;
        TempTree tree;
        SaveTwice(tree, "q/one/a.png", "q/two/a.png", QSize(40, 30), "PNG");
        SaveTwice(tree, "q/three/b.png", "q/four/b.png", QSize(20, 10), "PNG");
        ScanAndFix(window, tree.Folder("q"), QStringLiteral("*.PNG;"));
        const Step3 step3{window};
        const auto& viewer = *Child<PhotoViewer>(*window, "GdViewer1");

        // A file that grew since the scan, and a folder swapped for a link to a folder.
        SavePicture(tree.Path("q/two/a.png"), QSize(400, 300), "PNG");
        std::filesystem::rename(tree.Path("q/four"), tree.Path("q/elsewhere"));
        std::filesystem::create_directory_symlink(tree.Path("q/elsewhere"), tree.Path("q/four"));
        const std::pair<const char*, const char*> cases[] = {{"q/one/a.png", "q/two/a.png"}, {"q/three/b.png", "q/four/b.png"}};
        for (const auto& [good, changed] : cases) {
            step3.Focus(step3.RowOf(tree.Path(good)));
            QTRY_VERIFY(viewer.HasPicture());
            step3.Focus(step3.RowOf(tree.Path(changed)));
            QCOMPARE(Child<QTextEdit>(*window, "lblFile")->toPlainText(), QString::fromStdString(tree.Path(changed)));
            QTRY_VERIFY(Child<QLabel>(*window, "lblDimension")->text().isEmpty());
            QVERIFY(!viewer.HasPicture());
        }
    }

    void photoDetailTexts()
    {
        QCOMPARE(DimensionsText(QSize(4000, 3000)), QStringLiteral("Dimensions: 4000 x 3000"));
        const QLocale locale(QLocale::English, QLocale::UnitedStates);
        const QDateTime midnight(QDate(2021, 3, 4), QTime(0, 0, 0));
        QCOMPARE(ModifiedText(midnight, locale), QStringLiteral("Modified: ") + locale.toString(QDate(2021, 3, 4), QLocale::ShortFormat));
        const QString afternoon = ModifiedText(QDateTime(QDate(2021, 3, 4), QTime(14, 5, 9)), locale);
        QVERIFY2(afternoon.startsWith(QStringLiteral("Modified: 3/4/21 2:05:09")), qPrintable(afternoon));
        QVERIFY2(!afternoon.contains(QLatin1Char('t')) && afternoon.endsWith(QStringLiteral("PM")), qPrintable(afternoon));
    }

    void largePhotoIsDecodedAtTheViewersSize()
    {
        TempTree tree;
        QImage picture(QSize(4000, 3000), QImage::Format_Grayscale8);
        picture.fill(128);
        const std::string path = tree.Path("big.jpg");
        QVERIFY(picture.save(QString::fromStdString(path), "JPG"));
        const auto size = static_cast<uint64_t>(std::filesystem::file_size(path));
        PhotoPreview preview;
        QSignalSpy loaded(&preview, &PhotoPreview::loaded);
        QSignalSpy failed(&preview, &PhotoPreview::failed);
        preview.Load(PhotoRequest{path, size, QSize(217, 177)});
        QVERIFY(loaded.wait(10000));
        const auto shown = loaded.at(0).at(0).value<QImage>();
        QCOMPARE(loaded.at(0).at(1).toSize(), QSize(4000, 3000));
        QCOMPARE(shown.width(), 217);
        QVERIFY(std::abs(shown.height() - 163) <= 1);
        preview.Load(PhotoRequest{path, size + 1, QSize(217, 177)});  // not the size the scan saw
        QVERIFY(failed.wait(10000));
    }
};

QTEST_MAIN(Step3Test)
#include "Step3Test.moc"
