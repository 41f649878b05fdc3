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

void FolderHandles::GiveBack()
{
    const std::lock_guard lock(mutex_);
    capacity_ = 0;
    open_.clear();
}

std::shared_ptr<const UniqueFd> FolderHandles::FolderFd(std::string_view folder, std::size_t rootLength)
{
    const std::lock_guard lock(mutex_);
    if (const auto found = open_.find(folder); found != open_.end()) return found->second;
    if (open_.size() >= capacity_) return nullptr;
    std::string key(folder);
    UniqueFd fd(OpenWithoutLinks(key, std::min(rootLength, key.size()), O_DIRECTORY | O_CLOEXEC | O_PATH));
    if (!fd.IsOpen()) return nullptr;
    return open_.emplace(std::move(key), std::make_shared<const UniqueFd>(std::move(fd))).first->second;
}

}  // namespace tallowmere
