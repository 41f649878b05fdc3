// Times Step 3's real widgets offscreen at 200,000 rows: the load of the Fix command, the three
// marking commands, the status line, Clear Resolved and scrolling, and records the longest time
// the window went without processing its events during the load and the memory the process holds.
//   QT_QPA_PLATFORM=offscreen tallowmere-step3bench [ROWS]

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "results/ResultTableModel.h"
#include "results/Step3Panel.h"
#include "bench/EventLoopPauses.h"
#include "tests/support/FindChild.h"
#include "widgets/ThreadJobRunner.h"
#include "widgets/frmImage.h"

namespace {

using namespace tallowmere;
using tallowmere::testing::Child;

// Groups of two to four files over a few thousand album folders, as a large photo library gives.
std::vector<DuplicateEntry> MakeDuplicateList(std::size_t rows)
{
    std::vector<DuplicateEntry> list;
    list.reserve(rows);
    int64_t group = 0;
    while (list.size() < rows) {
        const std::size_t members = std::min<std::size_t>(2 + group % 3, rows - list.size());
        const uint64_t size = 1'000'000 + static_cast<uint64_t>(group) * 7;
        for (std::size_t m = 0; m < members && list.size() < rows; ++m) {
            const std::size_t n = list.size();
            const std::string folder = "/home/user/Pictures/" + std::to_string(2000 + n % 23) + "/album" + std::to_string((n * 7919) % 4000) + "/";
            list.push_back(DuplicateEntry{folder + "IMG_" + std::to_string(n) + ".jpg", size, group});
        }
        ++group;
    }
    return list;
}

long StatusKilobytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
    }
    return -1;
}

template <class Work>
double Seconds(Work&& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const std::size_t rows = argc > 1 ? static_cast<std::size_t>(std::max(2L, std::atol(argv[1]))) : 200'000;
    const frmImage images;
    Step3Panel panel(images, '.', nullptr);
    panel.SetupResultColumns();
    panel.resize(849, 441);  // the Step 3 panel at the window's design size
    panel.show();
    QApplication::processEvents();
    const std::vector<DuplicateEntry> duplicates = MakeDuplicateList(rows);
    const long before = StatusKilobytes("VmRSS:");

    // The load starts from the event loop, as a click on Fix does, and its list is built on the
    // window's job runner while the loop goes on.
    ThreadJobRunner runner;
    bench::EventLoopPauses pauses;
    QElapsedTimer loadTimer;
    double load = 0;
    QTimer::singleShot(0, [&] {
        loadTimer.start();
        panel.LoadResults(duplicates, ScanParameters{}, runner, [&] {
            load = static_cast<double>(loadTimer.nsecsElapsed()) / 1e9;
            QApplication::quit();
        });
    });
    pauses.Start();
    QApplication::exec();
    pauses.Stop();
    const double loadGap = pauses.LongestMs();

    ResultTableModel& model = panel.Model();
    const double selectAll = Seconds([&] { panel.SelectAll(); });
    const double selectNone = Seconds([&] { panel.SelectNone(); });
    const double selectDuplicates = Seconds([&] { panel.SelectAllDuplicates(); });
    const double refresh = Seconds([&] { panel.RefreshStep3Message(); });

    QTableView& list = *Child<QTableView>(panel, "rptDuplicate");
    QScrollBar& scroll = *list.verticalScrollBar();
    const int pages = 200;
    const double scrolling = Seconds([&] {
        for (int page = 0; page < pages; ++page) {
            scroll.setValue(scroll.maximum() / pages * page);
            list.viewport()->grab();  // renders the visible rows as a paint would
        }
    });

    // Every third file dealt with, then Clear Resolved.
    model.UpdateRows([](ResultList& all) {
        for (std::size_t n = 0; n < all.rows.size(); n += 3) all.rows[n].isManaged = true;
    });
    const double clear = Seconds([&] { panel.ClearResolved(); });
    const long after = StatusKilobytes("VmRSS:");

    std::printf("%zu rows: Fix %.3f s (longest pause of the event loop %.1f ms)\n", rows, load, loadGap);
    std::printf("Select All %.3f s, Select None %.3f s, Select All Duplicates %.3f s, RefreshStep3Message %.3f s\n",
                selectAll, selectNone, selectDuplicates, refresh);
    std::printf("Clear Resolved %.3f s (%d rows left); scrolling %.2f ms per page\n", clear, model.rowCount(),
                scrolling * 1000 / pages);
    std::printf("memory: %ld MB before the load, %ld MB after, peak %ld MB\n", before / 1024, after / 1024,
                StatusKilobytes("VmHWM:") / 1024);
    return 0;
}
