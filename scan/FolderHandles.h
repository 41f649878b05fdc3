#pragma once
// Open handles of recently used folders, so that a file is opened by its name inside its folder
// instead of by walking its whole path again. One per worker thread.

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

#include "scan/FileReading.h"

namespace tallowmere {

class FolderHandles {
public:
    explicit FolderHandles(std::size_t capacity = 128) : capacity_(capacity) {}

    // Opens a collected file for reading, as OpenForComparison does.
    UniqueFd Open(const std::string& path);
    // Closes every handle, for example when the process runs short of descriptors.
    void Clear();

private:
    int FolderFd(std::string_view folder);

    std::size_t capacity_;
    std::unordered_map<std::string, UniqueFd> open_;
    std::deque<std::string> order_;  // oldest first, for eviction
};

}  // namespace tallowmere
