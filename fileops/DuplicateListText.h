#pragma once
// The text of the duplicates list: a group header per group and a line per file.

#include <string>
#include <vector>

namespace tallowmere {

struct DuplicateListRow {
    std::string group;     // the "Group" cell
    std::string size;      // the "Size" cell (FormatSize)
    std::string fullPath;  // the "Full Path" cell
};

// Starts with a line break; groups other than "0" follow an empty line; no final line break.
std::string BuildDuplicateListText(const std::vector<DuplicateListRow>& rows, const std::string& lineBreak);

}  // namespace tallowmere
