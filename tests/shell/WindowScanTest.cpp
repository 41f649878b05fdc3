// The scan in the window: from the Scan button to the end state of Step 2, with Stop, Exit and
// closing the window while the scan runs. Most tests run the scan on the window's worker thread,
// as in the program; what a test does "while the scan runs" happens after the scan started and
// before its first checkpoint.

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QRadioButton>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include "cache/CacheFolder.h"
#include "cache/ContentStore.h"
#include "scan/Formatting.h"
#include "widgets/PictureButton.h"
#include "shell/Step2Panel.h"
#include "results/Step3Panel.h"
#include "shell/Toolbar.h"
#include "shell/WindowScanObserver.h"
#include "shell/ShellTestWindow.h"
#include "support/CacheHome.h"
#include "support/DrawnPhoto.h"
#include "support/FileKeys.h"
#include "support/FreeDescriptors.h"

using namespace tallowmere;
using namespace tallowmere::testing;

namespace {

// Two groups (2000 and 3000 bytes, two files each), one lone photo and a file of another format.
std::string PhotoTree(const TempTree& tree)
{
    const std::string a = TempTree::Bytes(2000, 1);
    const std::string b = TempTree::Bytes(3000, 2);
    tree.File("photos/a/one.jpg", a);
    tree.File("photos/b/two.JPG", a);
    tree.File("photos/c/three.jpg", b);
    tree.File("photos/c/d/four.jpg", b);
    tree.File("photos/e/lone.jpg", TempTree::Bytes(2500, 3));
    tree.File("photos/e/notes.txt", a);
    return tree.Folder("photos");
}

// Many small folders, so that a stop request meets a checkpoint before the walk ends.
std::string ManyFolders(const TempTree& tree)
{
    for (int n = 0; n < 30; ++n) tree.File("many/f" + std::to_string(n) + "/p.jpg", TempTree::Bytes(100 + n, n));
    tree.File("many/f0/copy.jpg", TempTree::Bytes(100, 0));
    return tree.Folder("many");
}

void CheckEndState(const frmMain& window, bool isAborted)
{
    const Step2Panel& step2 = *Child<Step2Panel>(window, "picStep2");
    QCOMPARE(Child<QLabel>(window, "lblStep2Message")->text(), isAborted ? QStringLiteral("Search aborted. Click on Rescan to start a new scan.")
                                                       : QStringLiteral("Scan completed. Click on Step 3 to fix the duplicates."));
    QCOMPARE(Child<PictureButton>(step2, "imgRescanBig")->isHidden(), !isAborted);
    QCOMPARE(Child<PictureButton>(step2, "imgFix")->isHidden(), isAborted);
    QCOMPARE(Child<PictureButton>(step2, "imgRescan")->isHidden(), isAborted);
    QVERIFY(Child<PictureButton>(step2, "imgStop")->isHidden());
    QCOMPARE(step2.Progress(), 100.0);
    QCOMPARE(Child<QProgressBar>(step2, "ProgressBar")->value(), 100);
    QCOMPARE(Child<QLabel>(window, "lblTimeRemaining")->text(), QStringLiteral("Time Remaining: 00:00:00"));
    QVERIFY(Child<QAction>(window, "mnuSettings")->isEnabled());
    for (const PictureButton* button : {Child<PictureButton>(window, "imgStep1"), Child<PictureButton>(window, "imgStep2"), Child<PictureButton>(window, "imgStep3")}) QVERIFY(button->isEnabled());
    QVERIFY(!window.IsScanRunning());
}

}  // namespace

class WindowScanTest : public QObject {
    Q_OBJECT
private slots:
    void completedScanShowsItsFigures()
    {
        ShellTestWindow window(RunnerKind::Thread);
        TempTree tree;
        window.PrepareScan(PhotoTree(tree));
        window.ClickScan();

        QVERIFY(window.prompter.informations.isEmpty());
        CheckEndState(*window, false);
        const Step2Panel& step2 = *Child<Step2Panel>(*window, "picStep2");
        QCOMPARE(Child<QLabel>(step2, "lblTotalFiles")->text(), QStringLiteral("5"));
        QCOMPARE(Child<QLabel>(step2, "lblFilesScanned")->text(), QStringLiteral("5"));
        QCOMPARE(Child<QLabel>(step2, "lblDuplicates")->text(), QStringLiteral("4"));
        QCOMPARE(Child<QLabel>(step2, "lblDuplicateGroup")->text(), QStringLiteral("2"));
        QCOMPARE(Child<QLabel>(step2, "lblSpaceUsed")->text(), QString::fromStdString(FormatSize(10000, LocaleDecimalSeparator())));
        QVERIFY(Child<PictureButton>(step2, "imgReturnStep1")->isHidden());
        QVERIFY(!Child<QLabel>(step2, "lblFilesScannedLabel")->isHidden());
        QVERIFY(Child<QLabel>(*window, "lblElapsedTime")->text().startsWith(QStringLiteral("Elapsed Time: 00:00:")));
        QVERIFY(!Child<Step2Panel>(*window, "picStep2")->isHidden());
        QCOMPARE(window->LastScan().duplicates.size(), std::size_t{4});
    }

    void secondScanStartsFromZero()
    {
        ShellTestWindow window(RunnerKind::Thread);
        TempTree tree;
        window.PrepareScan(PhotoTree(tree));
        window.ClickScan();
        QTest::mouseClick(Child<PictureButton>(*window, "imgRescan"), Qt::LeftButton);
        QVERIFY(!Child<Step1Panel>(*window, "picStep1")->isHidden());

        // Seen from inside the second scan, at its stop question: the previous end state is gone.
        window.prompter.onQuestion = [&](const QString&) {
            const Step2Panel& step2 = *Child<Step2Panel>(*window, "picStep2");
            QVERIFY(Child<PictureButton>(step2, "imgFix")->isHidden());
            QVERIFY(Child<PictureButton>(step2, "imgRescan")->isHidden());
            QVERIFY(!Child<PictureButton>(step2, "imgStop")->isHidden());
            QVERIFY(!Child<PictureButton>(*window, "imgStep1")->isEnabled());
            QCOMPARE(Child<QLabel>(*window, "lblTimeRemaining")->text(), QStringLiteral("Time Remaining: Calculating..."));
            QCOMPARE(Child<QLabel>(step2, "lblDuplicates")->text(), QStringLiteral("0"));
            QCOMPARE(Child<QLabel>(step2, "lblSpaceUsed")->text(), QStringLiteral("0 MB"));
            QCOMPARE(Child<QLabel>(step2, "lblDuplicateGroup")->text(), QStringLiteral("0"));
            QCOMPARE(step2.Progress(), 0.0);
        };
        window.ClickScanMeanwhile([&] { Child<PictureButton>(*window, "imgStop")->click(); });
        QCOMPARE(window.prompter.questions.size(), 1);
        CheckEndState(*window, false);
        QCOMPARE(Child<QLabel>(*window, "lblDuplicates")->text(), QStringLiteral("4"));
    }

    void stopThenNoLetsTheScanGoOn()
    {
        ShellTestWindow window(RunnerKind::Thread);
        TempTree tree;
        window.PrepareScan(ManyFolders(tree));
        bool isSettingsEnabledBeforeStop = true;
        bool isSettingsEnabledAtQuestion = false;
        window.prompter.answers = {false};
        window.prompter.onQuestion = [&](const QString&) { isSettingsEnabledAtQuestion = Child<QAction>(*window, "mnuSettings")->isEnabled(); };
        // Pressed twice before the next checkpoint: one question.
        window.ClickScanMeanwhile([&] {
            isSettingsEnabledBeforeStop = Child<QAction>(*window, "mnuSettings")->isEnabled();
            Child<PictureButton>(*window, "imgStop")->click();
            Child<PictureButton>(*window, "imgStop")->click();
        });

        QCOMPARE(window.prompter.questions, QStringList{QStringLiteral("Do you want to stop the search?")});
        QVERIFY(!isSettingsEnabledBeforeStop);
        QVERIFY(isSettingsEnabledAtQuestion);
        CheckEndState(*window, false);
        QCOMPARE(Child<QLabel>(*window, "lblTotalFiles")->text(), QStringLiteral("31"));
        QCOMPARE(Child<QLabel>(*window, "lblDuplicateGroup")->text(), QStringLiteral("1"));
    }

    // A folder that cannot be opened for want of file descriptors: the window says so, and the scan
    // ends as aborted, offering Rescan instead of the Fix of an incomplete result.
    void runningOutOfDescriptorsEndsTheScanAsAborted()
    {
        ShellTestWindow window;
        TempTree tree;
        window.PrepareScan(PhotoTree(tree));
        // A first scan loads what the window needs to draw it, which also takes descriptors.
        window.ClickScan();
        QTest::mouseClick(Child<PictureButton>(*window, "imgRescan"), Qt::LeftButton);
        {
            // One descriptor lists the search folder; its sub-folders need two.
            const FreeDescriptors free(1);
            window.ClickScan();
        }
        QCOMPARE(window.prompter.informations, QStringList{QStringLiteral("The search was stopped: too many files are open.")});
        QVERIFY(window.prompter.questions.isEmpty());
        CheckEndState(*window, true);
        QCOMPARE(Child<QLabel>(*window, "lblDuplicates")->text(), QStringLiteral("0"));
    }

    void stopThenYesAbortsTheScan()
    {
        ShellTestWindow window(RunnerKind::Thread);
        TempTree tree;
        window.PrepareScan(ManyFolders(tree));
        window.prompter.answers = {true};
        window.ClickScanMeanwhile([&] { QTest::keyClick(Child<PictureButton>(*window, "imgStop"), Qt::Key_Space); });

        QCOMPARE(window.prompter.questions.size(), 1);
        CheckEndState(*window, true);
        QVERIFY(Child<QLabel>(*window, "lblTotalFiles")->text().toInt() < 31);
        // Rescan leads back to Step 1 and nothing else.
        QTest::mouseClick(Child<PictureButton>(*window, "imgRescanBig"), Qt::LeftButton);
        QVERIFY(!Child<Step1Panel>(*window, "picStep1")->isHidden());
        QVERIFY(Child<Step2Panel>(*window, "picStep2")->isHidden());
    }

    void runningScanIgnoresStepsAndASecondScan()
    {
        ShellTestWindow window(RunnerKind::Thread);
        TempTree tree;
        window.PrepareScan(ManyFolders(tree));
        bool isStep2StillShown = false;
        window.ClickScanMeanwhile([&] {
            Child<PictureButton>(*window, "imgStep1")->click();
            window->ShowStep3();
            emit Child<Step1Panel>(*window, "picStep1")->scanClicked();
            isStep2StillShown = !Child<Step2Panel>(*window, "picStep2")->isHidden() && Child<Step1Panel>(*window, "picStep1")->isHidden() && Child<QWidget>(*window, "picStep3")->isHidden();
        });

        QVERIFY(isStep2StillShown);
        QVERIFY(window.prompter.informations.isEmpty());
        CheckEndState(*window, false);
        QCOMPARE(Child<QLabel>(*window, "lblTotalFiles")->text(), QStringLiteral("31"));
    }

    void exitDuringScanAsksInsteadOfClosing_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("no") << false;
        QTest::newRow("yes") << true;
    }

    void exitDuringScanAsksInsteadOfClosing()
    {
        QFETCH(bool, answer);
        ShellTestWindow window(RunnerKind::Thread);
        TempTree tree;
        window.PrepareScan(ManyFolders(tree));
        window.prompter.answers = {answer};
        QSignalSpy unloaded(window.window.get(), &frmMain::unloaded);
        window.ClickScanMeanwhile([&] { Child<QAction>(*window, "mnuExit")->trigger(); });

        QCOMPARE(window.prompter.questions, QStringList{QStringLiteral("Do you want to stop the search?")});
        QVERIFY(window->isVisible());
        QCOMPARE(unloaded.count(), 0);
        CheckEndState(*window, answer);
    }

    void closingDuringScanEndsItWithoutAsking()
    {
        ShellTestWindow window(RunnerKind::Thread);
        TempTree tree;
        window.PrepareScan(ManyFolders(tree));
        QSignalSpy unloaded(window.window.get(), &frmMain::unloaded);
        bool isStillVisibleAfterClose = false;
        window.ClickScanMeanwhile([&] {
            window->close();
            isStillVisibleAfterClose = window->isVisible();
        });

        QVERIFY(window.prompter.questions.isEmpty());
        QVERIFY(isStillVisibleAfterClose);  // it waits for the scan to unwind
        QVERIFY(!window->isVisible());
        QCOMPARE(unloaded.count(), 1);
        QVERIFY(window->LastScan().duplicates.empty());
    }

    void destroyingTheWindowDuringScanTouchesNothing()
    {
        ShellTestWindow window(RunnerKind::Thread);
        TempTree tree;
        window.PrepareScan(ManyFolders(tree));
        window.ClickScanMeanwhile([&] { window.window.reset(); });
        QVERIFY(!window.window);
        QVERIFY(window.prompter.questions.isEmpty());
    }

    // The Scan button is back at once: the scan works on its own thread while the window takes
    // the next click (Stop) and the scan still ends as it would.
    void theWindowAnswersWhileTheScanWorks()
    {
        ShellTestWindow window(RunnerKind::Thread);
        TempTree tree;
        window.PrepareScan(ManyFolders(tree));
        window.prompter.answers = {false};
        window.Button("imgScan")->click();
        QVERIFY(window->IsScanRunning());
        QVERIFY(!Child<PictureButton>(*window, "imgStop")->isHidden());
        Child<PictureButton>(*window, "imgStop")->click();
        QVERIFY(Child<QAction>(*window, "mnuSettings")->isEnabled());
        QVERIFY(window.runner.WaitForEnd());
        QVERIFY(window.prompter.questions.size() <= 1);  // the scan may have passed its last checkpoint
        CheckEndState(*window, false);
        QCOMPARE(Child<QLabel>(*window, "lblTotalFiles")->text(), QStringLiteral("31"));
    }

    // The scan waits on its thread while the window's thread asks; the window shows the scan's
    // captions up to the question.
    void theStopQuestionIsAskedOnTheWindowsThread()
    {
        ShellTestWindow window(RunnerKind::Thread);
        TempTree tree;
        window.PrepareScan(ManyFolders(tree));
        window.prompter.answers = {true};
        bool isOnTheWindowsThread = false;
        bool isScanRunning = false;
        window.prompter.onQuestion = [&](const QString&) {
            isOnTheWindowsThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            isScanRunning = window->IsScanRunning();
        };
        window.ClickScanMeanwhile([&] { Child<PictureButton>(*window, "imgStop")->click(); });
        QVERIFY(isOnTheWindowsThread);
        QVERIFY(isScanRunning);
        CheckEndState(*window, true);
    }

    // Closed while the scan works on its thread, wherever it is: no question, and the window
    // closes when the scan's end has come back.
    void closingWhileTheScanWorksClosesAtItsEnd()
    {
        ShellTestWindow window(RunnerKind::Thread);
        TempTree tree;
        window.PrepareScan(ManyFolders(tree));
        QSignalSpy unloaded(window.window.get(), &frmMain::unloaded);
        window.Button("imgScan")->click();
        window->close();
        QVERIFY(window->isVisible());
        QCOMPARE(unloaded.count(), 0);
        QVERIFY(window.runner.WaitForEnd());
        QVERIFY(window.prompter.questions.isEmpty());
        QVERIFY(!window->isVisible());
        QCOMPARE(unloaded.count(), 1);
    }

    // The window goes away while its scan waits for the stop question (or is on its way to it):
    // the question is never asked and the scan ends without touching the window.
    void destroyingTheWindowWhileItsScanWaitsForAnAnswer()
    {
        ShellTestWindow window(RunnerKind::Thread);
        TempTree tree;
        window.PrepareScan(ManyFolders(tree));
        window.runner.Hold();
        window.Button("imgScan")->click();
        Child<PictureButton>(*window, "imgStop")->click();
        window.runner.Release();
        QThread::msleep(50);  // the scan reaches its first checkpoint and waits for the window's thread
        window.window.reset();
        QVERIFY(!window.runner.IsRunning());
        QTest::qWait(20);
        QVERIFY(window.prompter.questions.isEmpty());
    }

    void scanWithoutMatchingFileCompletes()
    {
        ShellTestWindow window(RunnerKind::Thread);
        TempTree tree;
        tree.File("empty/readme.txt", "text");
        window.PrepareScan(tree.Folder("empty"));
        window.ClickScan();
        CheckEndState(*window, false);
        QCOMPARE(Child<QLabel>(*window, "lblTotalFiles")->text(), QStringLiteral("0"));
        QCOMPARE(Child<QLabel>(*window, "lblDuplicates")->text(), QStringLiteral("0"));
    }

    // The window's scan for similar photos keeps each photo's fingerprint in the cache folder for the
    // next scan, unless "Remember what was read between scans" is off; Forget empties it.
    void similarScansRememberFingerprintsUntilForgottenOrTurnedOff()
    {
        const TempTree cacheHome;
        const CacheHome home(cacheHome.Root());
        ShellTestWindow window;
        TempTree tree;
        const std::string photo = tree.File("photos/one.jpg", DrawnPhoto(1));
        tree.File("photos/two.jpg", DrawnPhoto(2));
        const auto isRemembered = [&] {
            return ContentStore(DefaultCacheFolder()).RecallFingerprint(KeyOfPath(photo)).has_value();
        };
        auto& settings = *Child<QDialog>(*window, "frmSettings");
        const auto set = [&](bool isRemember) {
            settings.show();
            Child<QRadioButton>(settings, "optSimilarPhotos")->click();
            Child<QCheckBox>(settings, "chkRemember")->setChecked(isRemember);
            Child<QPushButton>(settings, "cmdOK")->click();
        };
        set(true);
        window.PrepareScan(tree.Folder("photos"));
        window.ClickScan();
        CheckEndState(*window, false);
        QVERIFY(isRemembered());

        settings.show();
        Child<QPushButton>(settings, "cmdForget")->click();
        Child<QPushButton>(settings, "cmdOK")->click();
        QVERIFY(!isRemembered());

        set(false);
        QTest::mouseClick(Child<PictureButton>(*window, "imgRescan"), Qt::LeftButton);
        window.ClickScan();
        CheckEndState(*window, false);
        QVERIFY(!isRemembered());
    }

    void spaceUsedReadsZeroMegabytesUntilAGroupForms()
    {
        ShellTestWindow window(RunnerKind::Thread);
        TempTree tree;
        tree.File("photos/a.jpg", std::string(3000, 'a'));
        tree.File("photos/b.jpg", std::string(3000, 'b'));
        tree.File("photos/c.jpg", std::string(5000, 'c'));
        window.PrepareScan(tree.Folder("photos"));
        window.ClickScan();
        CheckEndState(*window, false);
        QCOMPARE(Child<QLabel>(*window, "lblFilesScanned")->text(), QStringLiteral("3"));
        QCOMPARE(Child<QLabel>(*window, "lblSpaceUsed")->text(), QStringLiteral("0 MB"));
    }
};

QTEST_MAIN(WindowScanTest)
#include "WindowScanTest.moc"
