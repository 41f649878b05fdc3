/*
 * Turns a result list into the Step 3 status caption. One pass totals the rows, the space of the
 * unmanaged rows, and the checked unmanaged rows with their space. The text then joins those
 * figures to the scan's file count, with R written both after Duplicates and as the divisor of
 * Selected.
 */
#include "results/Step3Message.h"

#include <limits>

#include "scan/Formatting.h"

namespace tallowmere {

namespace {

std::string SizeText(uint64_t bytes, char decimalSeparator)
{
    // FormatSize takes a signed count, so an unsigned total above the largest int64 is shown as
    // that largest value; any smaller total passes unchanged.
    constexpr uint64_t kLargest = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    return FormatSize(static_cast<int64_t>(bytes < kLargest ? bytes : kLargest), decimalSeparator);
}

}  // namespace

Step3Summary SummariseResults(const ResultList& list)
{
    Step3Summary summary;
    summary.rowCount = static_cast<int64_t>(list.rows.size());
    for (const ResultRow& row : list.rows) {
        // A managed row counts toward R only: it adds no space and is never selected, even when
        // its tick is still set.
        if (row.isManaged) continue;
        summary.unmanagedBytes += row.size;
        if (!row.isChecked) continue;
        ++summary.selectedCount;
        summary.selectedBytes += row.size;
    }
    return summary;
}

std::string Step3MessageText(const std::string& totalFiles, const Step3Summary& summary, char decimalSeparator)
{
    const std::string rows = std::to_string(summary.rowCount);
    return "Step 3. Manage Duplicates  -  Original Files: " + totalFiles +  //
           ";     Duplicates: " + rows +                                   //
           ";     Disk Space Used: " + SizeText(summary.unmanagedBytes, decimalSeparator) +
           ";     Selected: " + std::to_string(summary.selectedCount) + " / " + rows +  //
           "   " + " ( " + SizeText(summary.selectedBytes, decimalSeparator) + " ) ";
}

std::string Step3MessageText(const std::string& totalFiles, const ResultList& list, char decimalSeparator)
{
    return Step3MessageText(totalFiles, SummariseResults(list), decimalSeparator);
}

}  // namespace tallowmere
