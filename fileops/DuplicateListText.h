#pragma once
// The text of the duplicates list: a group header per group and a line per file.

#include <string>
#include <vector>

#include "fileops/JobObserver.h"

namespace tallowmere {

struct DuplicateListRow {
    std::string group;     // the "Group" cell
    std::string size;      // the "Size" cell (FormatSize)
    std::string fullPath;  // the "Full Path" cell, exact bytes; the text quotes it (QuotedPath)
};

// The line break of the exported list: CR LF.
inline constexpr const char* kListLineBreak = "\r\n";

// Starts with a line break; groups other than "0" follow an empty line; no final line break. A
// name that could fake or reorder a line is quoted (QuotedPath), so every line is what it seems.
std::string BuildDuplicateListText(const std::vector<DuplicateListRow>& rows, const std::string& lineBreak);

// The same text, reporting 100 / n * p before row p and yielding before and after each row.
std::string BuildDuplicateListText(const std::vector<DuplicateListRow>& rows, const std::string& lineBreak,
                                   JobObserver& observer);

// Writes text and one more CR LF to path, creating the file or emptying an existing one. Returns
// 0, or the errno of the first step that failed (open, write, sync, close): a full disk is a failure.
int WriteDuplicateListFile(const std::string& path, const std::string& text);

}  // namespace tallowmere
