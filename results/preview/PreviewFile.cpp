#include "results/preview/PreviewFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "scan/OpenPath.h"

namespace tallowmere {

namespace {

constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr int kFileFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// Steps from folder into the named child; a link there fails with ELOOP (or ENOTDIR).
UniqueFd OpenChild(int folder, const std::string& name, int flags)
{
    return UniqueFd(openat(folder, name.c_str(), flags));
}

}  // namespace

bool IsExpectedRegularFile(int fd, uint64_t expectedSize)
{
    struct stat st{};
    if (fstat(fd, &st) != 0) return false;
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return false;
    }
    if (static_cast<uint64_t>(st.st_size) != expectedSize) {
        errno = ESTALE;
        return false;
    }
    return true;
}

UniqueFd OpenPreviewFile(const std::string& path, uint64_t expectedSize, std::size_t rootLength)
{
    if (path.empty()) {
        errno = ENOENT;
        return {};
    }
    const bool hasRoot = rootLength > 0 && rootLength < path.size();
    const std::string start = hasRoot ? path.substr(0, rootLength) : std::string(path.front() == '/' ? "/" : ".");
    UniqueFd folder(OpenPath(start, kFolderFlags & ~O_NOFOLLOW));
    if (!folder.IsOpen()) return {};

    std::string_view rest(path);
    if (hasRoot) rest.remove_prefix(rootLength);
    while (true) {
        while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
        const std::size_t slash = rest.find('/');
        const std::string name(rest.substr(0, slash));
        if (name.empty()) {
            errno = EISDIR;  // the path names a folder
            return {};
        }
        if (slash == std::string_view::npos) {
            UniqueFd file = OpenChild(folder.Get(), name, kFileFlags);
            if (!file.IsOpen() || !IsExpectedRegularFile(file.Get(), expectedSize)) return {};
            return file;
        }
        folder = OpenChild(folder.Get(), name, kFolderFlags);
        if (!folder.IsOpen()) return {};
        rest.remove_prefix(slash + 1);
    }
}

}  // namespace tallowmere
