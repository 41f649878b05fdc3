#pragma once
// Open handles of the folders that compared files lie in, so that a file is opened by its name
// inside its folder instead of by walking its whole path again. A folder is opened without
// following a link below its search root, so a handle is the folder the walk could list. Shared by the worker threads;
// a handle stays open while a file is opened in it, even when the set gives its handles back.
// Once the set is full, files of other folders are opened by their full path.

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "scan/FileReading.h"

namespace tallowmere {

class FolderHandles {
public:
    explicit FolderHandles(std::size_t capacity);

    // Opens a collected file for reading and checks it, as OpenCollectedFile does.
    UniqueFd Open(const FileEntry& entry, FileIdentity& identity);
    // Closes the handles no file is being opened in and adds no more: the process runs short of
    // descriptors.
    void GiveBack();

private:
    std::shared_ptr<const UniqueFd> FolderFd(const FileEntry& entry, std::string_view folder);

    // Looks folders up by view, so a lookup builds no string.
    struct ViewHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };

    // The handles are spread over shards by the folder's number (or its name's hash where the walk
    // gave no number), so that workers opening files of different folders seldom wait for one another.
    struct Shard {
        std::mutex mutex;
        std::size_t capacity = 0;
        std::unordered_map<uint32_t, std::shared_ptr<const UniqueFd>> numbered;
        std::unordered_map<std::string, std::shared_ptr<const UniqueFd>, ViewHash, std::equal_to<>> named;
    };
    static constexpr std::size_t kShards = 16;
    std::array<Shard, kShards> shards_;
};

}  // namespace tallowmere
