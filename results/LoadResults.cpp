/*
 * Builds the results rows from the scan's duplicates and reports the load as percentages.
 * OrderDuplicateList gives the row order (reported as 50), and MakeRow copies each entry into a
 * row with its banding colour. The last step runs Select All Duplicates on the finished list.
 */
#include "results/LoadResults.h"

#include "results/Selection.h"
#include "scan/DuplicateOrder.h"
#include "scan/Formatting.h"

namespace tallowmere {

namespace {

ResultRow MakeRow(const DuplicateEntry& entry, char decimalSeparator)
{
    ResultRow row;
    row.fullPath = entry.path;
    const std::size_t slash = entry.path.rfind('/');
    // nameStart is the offset of the file name within fullPath. "/a/b.jpg" gives 3, and a path
    // with no slash gives 0.
    row.nameStart = slash == std::string::npos ? 0 : slash + 1;
    row.size = entry.size;
    row.sizeText = FormatSize(static_cast<int64_t>(entry.size), decimalSeparator);
    row.group = entry.group;
    row.modifiedNs = entry.modifiedNs;
    row.rootLength = entry.rootLength;
    row.identity = entry.identity;
    row.match = entry.match;
    row.similarity = entry.similarity;
    row.width = entry.width;
    row.height = entry.height;
    row.visibleBand = GroupRowColour(entry.group);
    // Both bands start as the group's colour.
    row.dataBand = row.visibleBand;
    return row;
}

// Calls the progress hook only when the whole percentage changes.
class PercentReporter {
public:
    explicit PercentReporter(const LoadProgress& progress) : progress_(progress) {}

    void Report(int percent)
    {
        if (!progress_ || percent == last_) return;
        last_ = percent;
        progress_(percent);
    }

private:
    const LoadProgress& progress_;
    // Starts at -1, so the first Report(0) gets through.
    int last_ = -1;
};

}  // namespace

ResultList BuildResultList(const std::vector<DuplicateEntry>& duplicates, char decimalSeparator,
                           const LoadProgress& progress)
{
    PercentReporter reporter(progress);
    reporter.Report(0);
    const std::vector<std::size_t> order = OrderDuplicateList(duplicates);
    reporter.Report(50);

    ResultList list;
    list.rows.reserve(order.size());
    for (const std::size_t index : order) {
        list.rows.push_back(MakeRow(duplicates[index], decimalSeparator));
        // Integer steps over the second half. For 3 rows this gives 66, 83 and 100. With no rows
        // the loop never runs, so nothing is divided by zero, and the call below still reports
        // 100.
        reporter.Report(static_cast<int>(50 + 50 * list.rows.size() / order.size()));
    }
    // Ignored when the last row already reported 100, because the reporter drops a repeated value.
    reporter.Report(100);
    SelectAllDuplicates(list);
    return list;
}

}  // namespace tallowmere
