/*
 * Caches O_PATH folder descriptors so that a compared file is opened by openat on its last name
 * and then checked like any collected file. Open splits the path at its last slash, and FolderFd
 * finds or opens the handle under the lock of one of 16 shards. A full shard or a failed folder
 * open falls back to the full path.
 */
#include "scan/FolderHandles.h"

#include <fcntl.h>

#include <algorithm>

#include "scan/OpenPath.h"

namespace tallowmere {

UniqueFd FolderHandles::Open(const FileEntry& entry, FileIdentity& identity)
{
    const std::string& path = entry.path;
    const std::size_t slash = path.rfind('/');
    // A path with no slash, or ending in one, has no folder and name to split.
    if (slash == std::string::npos || slash + 1 == path.size()) return OpenCollectedFile(entry, identity);
    const std::shared_ptr<const UniqueFd> folder = FolderFd(entry, std::string_view(path).substr(0, slash + 1));
    if (!folder) return OpenCollectedFile(entry, identity);
    UniqueFd fd(openat(folder->Get(), path.c_str() + slash + 1, kComparisonOpenFlags));
    return CheckOpenedFile(std::move(fd), entry, identity);
}

FolderHandles::FolderHandles(std::size_t capacity)
{
    // Each shard gets an equal part, rounded down: 100 gives 6 per shard, and a capacity below 16
    // caches nothing.
    for (Shard& shard : shards_) shard.capacity = capacity / kShards;
}

void FolderHandles::GiveBack()
{
    for (Shard& shard : shards_) {
        const std::lock_guard lock(shard.mutex);
        shard.capacity = 0;
        shard.numbered.clear();
        shard.named.clear();
    }
}

std::shared_ptr<const UniqueFd> FolderHandles::FolderFd(const FileEntry& entry, std::string_view folder)
{
    const bool isNumbered = entry.folder != 0;
    Shard& shard = shards_[(isNumbered ? entry.folder : ViewHash{}(folder)) % kShards];
    const std::lock_guard lock(shard.mutex);
    if (isNumbered) {
        if (const auto found = shard.numbered.find(entry.folder); found != shard.numbered.end()) return found->second;
    } else if (const auto found = shard.named.find(folder); found != shard.named.end()) {
        return found->second;
    }
    // The lock is held while the folder opens, so one folder is never opened twice into a shard.
    if (shard.numbered.size() + shard.named.size() >= shard.capacity) return nullptr;
    std::string path(folder);
    UniqueFd fd(OpenWithoutLinks(path, std::min<std::size_t>(entry.rootLength, path.size()), O_DIRECTORY | O_CLOEXEC | O_PATH));
    if (!fd.IsOpen()) return nullptr;
    auto handle = std::make_shared<const UniqueFd>(std::move(fd));
    if (isNumbered) return shard.numbered.emplace(entry.folder, std::move(handle)).first->second;
    return shard.named.emplace(std::move(path), std::move(handle)).first->second;
}

}  // namespace tallowmere
