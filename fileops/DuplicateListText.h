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

// Writes text and one more CR LF to path, a new file or one that replaces a regular file there only
// when it is complete (WriteFileAtomically). Returns 0, or the errno of the step that failed: a
// full disk, a FIFO, a device or a folder at path is a failure, and the earlier file stays.
int WriteDuplicateListFile(const std::string& path, const std::string& text);

}  // namespace tallowmere
