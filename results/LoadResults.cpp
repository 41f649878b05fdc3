#include "results/LoadResults.h"

#include "results/Selection.h"
#include "scan/DuplicateOrder.h"
#include "scan/Formatting.h"

namespace tallowmere {

namespace {

ResultRow MakeRow(const DuplicateEntry& entry, char decimalSeparator)
{
    ResultRow row;
    row.strFullPath = entry.strPath;
    const std::size_t slash = entry.strPath.rfind('/');
    row.nameStart = slash == std::string::npos ? 0 : slash + 1;
    row.sngSize = entry.sngSize;
    row.strSize = FormatSize(static_cast<int64_t>(entry.sngSize), decimalSeparator);
    row.lngGroup = entry.lngGroup;
    row.lngModified = entry.lngModified;
    row.intRootLength = entry.intRootLength;
    row.identity = entry.identity;
    row.visibleBand = GroupRowColour(entry.lngGroup);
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
    int last_ = -1;
};

}  // namespace

ResultList BuildResultList(const std::vector<DuplicateEntry>& DuplicateList, char decimalSeparator,
                           const LoadProgress& progress)
{
    PercentReporter reporter(progress);
    reporter.Report(0);
    const std::vector<std::size_t> order = OrderDuplicateList(DuplicateList);
    reporter.Report(50);

    ResultList list;
    list.rows.reserve(order.size());
    for (const std::size_t index : order) {
        list.rows.push_back(MakeRow(DuplicateList[index], decimalSeparator));
        reporter.Report(static_cast<int>(50 + 50 * list.rows.size() / order.size()));
    }
    reporter.Report(100);
    SelectAllDuplicates(list);
    return list;
}

}  // namespace tallowmere
