#pragma once
// The file of the groups marked as not duplicates, in the data folder (DataFolder.h): one line a
// group, each file as "device:inode:size:time". Written whole or not at all.

#include <string>
#include <vector>

#include "scan/NotDuplicates.h"

namespace tallowmere {

// DataFolderPath() + "not-duplicates"; "" when there is no data folder.
std::string NotDuplicatesPath();

// The marked groups; a missing file, or a damaged line, reads as none.
std::vector<MarkedGroup> ReadNotDuplicates(const std::string& path);
// Adds one group (of two files or more) to the file. Returns 0 or an errno.
int AddNotDuplicates(const std::string& path, MarkedGroup group);
// Forgets every marked group. Returns 0 or an errno.
int ForgetNotDuplicates(const std::string& path);

}  // namespace tallowmere
