#include "fileops/DuplicateListText.h"

namespace tallowmere {

namespace {

std::string GroupHeader(const DuplicateListRow& row)
{
    return "Duplicate Group: " + row.group + ";     File size: " + row.size;
}

std::string FileLine(const DuplicateListRow& row)
{
    return "    " + row.fullPath;
}

}  // namespace

std::string BuildDuplicateListText(const std::vector<DuplicateListRow>& rows, const std::string& lineBreak)
{
    std::string text;
    std::string previousGroup;
    for (const auto& row : rows) {
        if (row.group == previousGroup) {
            text += lineBreak + FileLine(row);
            continue;
        }
        previousGroup = row.group;
        // Group "0" follows the opening line break directly; every other group an empty line.
        if (row.group != "0") text += lineBreak;
        text += lineBreak + GroupHeader(row) + lineBreak + FileLine(row);
    }
    return text;
}

}  // namespace tallowmere
