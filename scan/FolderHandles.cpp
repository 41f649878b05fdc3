#include "scan/FolderHandles.h"

#include <fcntl.h>

#include <algorithm>

#include "scan/OpenPath.h"

namespace tallowmere {

UniqueFd FolderHandles::Open(const FileEntry& entry, FileIdentity& identity)
{
    const std::string& path = entry.path;
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash + 1 == path.size()) return OpenCollectedFile(entry, identity);
    const std::shared_ptr<const UniqueFd> folder = FolderFd(std::string_view(path).substr(0, slash + 1), entry.rootLength);
    if (!folder) return OpenCollectedFile(entry, identity);
    UniqueFd fd(openat(folder->Get(), path.c_str() + slash + 1, kComparisonOpenFlags));
    return CheckOpenedFile(std::move(fd), entry, identity);
}

FolderHandles::FolderHandles(std::size_t capacity)
{
    for (Shard& shard : shards_) shard.capacity = capacity / kShards;
}

void FolderHandles::GiveBack()
{
    for (Shard& shard : shards_) {
        const std::lock_guard lock(shard.mutex);
        shard.capacity = 0;
        shard.open.clear();
    }
}

std::shared_ptr<const UniqueFd> FolderHandles::FolderFd(std::string_view folder, std::size_t rootLength)
{
    const std::size_t hash = ViewHash{}(folder);
    Shard& shard = shards_[hash % kShards];
    const std::lock_guard lock(shard.mutex);
    if (const auto found = shard.open.find(folder); found != shard.open.end()) return found->second;
    if (shard.open.size() >= shard.capacity) return nullptr;
    std::string key(folder);
    UniqueFd fd(OpenWithoutLinks(key, std::min(rootLength, key.size()), O_DIRECTORY | O_CLOEXEC | O_PATH));
    if (!fd.IsOpen()) return nullptr;
    return shard.open.emplace(std::move(key), std::make_shared<const UniqueFd>(std::move(fd))).first->second;
}

}  // namespace tallowmere
