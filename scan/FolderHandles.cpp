#include "scan/FolderHandles.h"

#include <fcntl.h>

#include "scan/OpenPath.h"

namespace tallowmere {

UniqueFd FolderHandles::Open(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash + 1 == path.size()) return OpenForComparison(path);
    const int folder = FolderFd(std::string_view(path).substr(0, slash + 1));
    if (folder < 0) return OpenForComparison(path);
    return UniqueFd(openat(folder, path.c_str() + slash + 1, kComparisonOpenFlags));
}

void FolderHandles::Clear()
{
    open_.clear();
    order_.clear();
}

int FolderHandles::FolderFd(std::string_view folder)
{
    const std::string key(folder);
    if (const auto found = open_.find(key); found != open_.end()) return found->second.Get();
    UniqueFd fd(OpenPath(key, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_PATH));
    if (!fd.IsOpen()) return -1;
    if (order_.size() >= capacity_) {
        open_.erase(order_.front());
        order_.pop_front();
    }
    order_.push_back(key);
    return open_.emplace(key, std::move(fd)).first->second.Get();
}

}  // namespace tallowmere
