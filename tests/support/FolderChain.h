#pragma once
// A chain of folders for tests of deep trees, built and removed through folder descriptors.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "scan/UniqueFd.h"

namespace tallowmere::testing {

// A chain of folders, one inside the other, with the files given in its deepest folder. Paths
// longer than PATH_MAX (4096 bytes) can only be reached relative to their parent, so the chain is
// built and removed through folder descriptors.
class FolderChain {
public:
    FolderChain(const std::string& root, int depth, std::size_t nameLength, const std::vector<std::string>& files,
                const std::string& content)
        : name_(nameLength, 'd'), bottom_(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), files_(files)
    {
        for (int level = 0; level < depth && bottom_.IsOpen(); ++level) {
            if (::mkdirat(bottom_.Get(), name_.c_str(), 0755) != 0) return;
            bottom_ = UniqueFd(::openat(bottom_.Get(), name_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            ++depth_;
        }
        for (const std::string& file : files) {
            const UniqueFd out(::openat(bottom_.Get(), file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
            if (!out.IsOpen() || ::write(out.Get(), content.data(), content.size()) != static_cast<ssize_t>(content.size())) return;
        }
        isMade_ = depth_ == depth;
    }
    ~FolderChain()
    {
        // From the bottom up, each folder removed from inside its parent.
        for (const std::string& file : files_) ::unlinkat(bottom_.Get(), file.c_str(), 0);
        UniqueFd folder = std::move(bottom_);
        for (int level = depth_; level > 0 && folder.IsOpen(); --level) {
            folder = UniqueFd(::openat(folder.Get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            ::unlinkat(folder.Get(), name_.c_str(), AT_REMOVEDIR);
        }
    }
    FolderChain(const FolderChain&) = delete;
    FolderChain& operator=(const FolderChain&) = delete;

    bool IsMade() const { return isMade_; }

private:
    std::string name_;
    UniqueFd bottom_;  // the deepest folder made so far
    std::vector<std::string> files_;
    int depth_ = 0;
    bool isMade_ = false;
};

}  // namespace tallowmere::testing
