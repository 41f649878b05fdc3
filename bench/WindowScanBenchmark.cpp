// Times a scan in the window against the same scan without a window, on one tree: the window's
// captions and event processing must cost little next to the scan itself. Also measures the
// longest pause of the window's event loop during the scan (a 5 ms timer's longest gap).
//   QT_QPA_PLATFORM=offscreen tallowmere-windowbench TREE [low|moderate|high] [RUNS]

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "scan/RunScan.h"
#include "setup/PhotoFormats.h"
#include "setup/Step1Panel.h"
#include "setup/frmSettings.h"
#include "widgets/Prompter.h"
#include "shell/frmMain.h"
#include "bench/EventLoopPauses.h"
#include "tests/support/FindChild.h"

namespace {

using namespace tallowmere;
using tallowmere::testing::Child;

// Answers nothing is asked in a benchmark; a question would mean Stop was pressed.
class SilentPrompter final : public Prompter {
public:
    void Information(QWidget*, const QString& text) override { std::fprintf(stderr, "message: %s\n", qPrintable(text)); }
    void Notice(QWidget*, const QString&) override {}
    bool Question(QWidget*, const QString&) override { return false; }
    QString BrowseForFolder(QWidget*, const QString&) override { return {}; }
    QString SaveFileName(QWidget*, const QString&, const QString&) override { return {}; }
};

ScanOptions OptionsFor(const std::string& accuracy, bool isCrashProtection)
{
    ScanOptions options;
    options.sldMaxResults = 900000;
    options.optLow = accuracy == "low";
    options.optModerate = accuracy == "moderate";
    options.optHigh = accuracy == "high";
    options.chkCrashProtection = isCrashProtection;
    return options;
}

struct WindowScan {
    double seconds = 0;
    double longestPauseMs = 0;
};

WindowScan ScanInWindow(const std::string& tree, const ScanOptions& options)
{
    QTemporaryDir config;
    SilentPrompter prompter;
    frmMain window(config.path(), prompter);
    window.show();
    Child<Step1Panel>(window, "picStep1")->SetFormatTexts(QString::fromStdString(DefaultIncludeText()), QString());
    Child<Step1Panel>(window, "picStep1")->findChild<QLineEdit*>(QStringLiteral("txtFolderPatch"))->setText(QString::fromStdString(tree));
    Child<Step1Panel>(window, "picStep1")->AddTypedFolder();
    if (!Child<Step1Panel>(window, "picStep1")->IsCheckSubFolders()) Child<Step1Panel>(window, "picStep1")->ToggleSubFolderSwitch();
    Child<frmSettings>(window, "frmSettings")->SetOptions(options);
    QApplication::processEvents();

    bench::EventLoopPauses pauses;
    QElapsedTimer timer;
    timer.start();
    pauses.Start();
    Child<Step1Panel>(window, "picStep1")->findChild<QAbstractButton*>(QStringLiteral("imgScan"))->click();
    // The scan runs on the window's worker; the window goes on processing its events meanwhile.
    while (window.IsScanRunning()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    pauses.Stop();
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    std::fprintf(stderr, "window: %s; %s files, %s duplicates\n", qPrintable(Child<QLabel>(window, "lblStep2Message")->text()),
                 qPrintable(window.findChild<QLabel*>(QStringLiteral("lblTotalFiles"))->text()),
                 qPrintable(window.findChild<QLabel*>(QStringLiteral("lblDuplicates"))->text()));
    std::fprintf(stderr, "window: longest event-loop pause %.1f ms (%ld ticks)\n", pauses.LongestMs(), pauses.Ticks());
    return {seconds, pauses.LongestMs()};
}

double EngineScanSeconds(const std::string& tree, const ScanOptions& options)
{
    ScanSetup setup{{tree}, {}, true, DefaultIncludeText(), options};
    setup.options.chkCrashProtection = false;
    ScanParameters variables;
    ScanState state;
    ScanControl control;
    ScanObserver observer;
    ScanClock clock;
    QElapsedTimer timer;
    timer.start();
    RunScan(setup, variables, state, control, observer, clock);
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: tallowmere-windowbench TREE [low|moderate|high] [RUNS]\n");
        return 2;
    }
    std::string tree = argv[1];
    if (tree.back() != '/') tree += '/';
    const std::string accuracy = argc > 2 ? argv[2] : "high";
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    const ScanOptions options = OptionsFor(accuracy, true);

    // Best of several runs of each, interleaved, on a warm cache.
    EngineScanSeconds(tree, options);
    double window = 1e9;
    double engine = 1e9;
    double longestPause = 0;
    for (int k = 0; k < runs; ++k) {
        engine = std::min(engine, EngineScanSeconds(tree, options));
        const WindowScan scan = ScanInWindow(tree, options);
        window = std::min(window, scan.seconds);
        longestPause = std::max(longestPause, scan.longestPauseMs);
    }
    std::printf("accuracy %s: engine %.3f s, window %.3f s, window/engine %.3f\n", accuracy.c_str(), engine, window,
                window / engine);
    std::printf("longest event-loop pause during a window scan: %.1f ms (target 50 ms)\n", longestPause);
    // The crash-protection option off: the same scan, once more.
    const WindowScan unprotected = ScanInWindow(tree, OptionsFor(accuracy, false));
    std::printf("the same without crash protection: window %.3f s, longest event-loop pause %.1f ms\n",
                unprotected.seconds, unprotected.longestPauseMs);
    return 0;
}
