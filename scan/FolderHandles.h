#pragma once
// Open handles of the folders that compared files lie in, so that a file is opened by its name
// inside its folder instead of by walking its whole path again. A folder is opened without
// following a link below its search root, so a handle is the folder the walk could list. Shared by the worker threads;
// handles are only added, never closed before the whole set goes away, so a handle handed out
// stays valid. Once the set is full, files of other folders are opened by their full path.

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "scan/FileReading.h"

namespace tallowmere {

class FolderHandles {
public:
    explicit FolderHandles(std::size_t capacity) : capacity_(capacity) {}

    // Opens a collected file for reading and checks it, as OpenCollectedFile does.
    UniqueFd Open(const FileEntry& entry, FileIdentity& identity);
    // Adds no more handles, for example when the process runs short of descriptors.
    void StopGrowing();

private:
    int FolderFd(std::string_view folder, std::size_t rootLength);

    // Looks folders up by view, so a lookup builds no string.
    struct ViewHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };

    std::mutex mutex_;
    std::size_t capacity_;
    std::unordered_map<std::string, UniqueFd, ViewHash, std::equal_to<>> open_;
};

}  // namespace tallowmere
