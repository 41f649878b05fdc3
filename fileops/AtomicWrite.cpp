#include "fileops/AtomicWrite.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>

#include "fileops/WriteAll.h"
#include "scan/OpenPath.h"
#include "scan/UniqueFd.h"

namespace tallowmere {

namespace {

constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
constexpr int kMaxLinks = 40;  // the kernel's own limit for one path

// The folder and name the data goes to, and the file there now when there is one.
struct Target {
    UniqueFd folder;
    std::string name;
    bool exists = false;
    struct stat info {};
    int error = 0;
};

// The text of the link name in folder; empty with errno set when it cannot be read.
std::string ReadLinkAt(int folder, const std::string& name)
{
    std::string text(PATH_MAX, '\0');
    const ssize_t length = ::readlinkat(folder, name.c_str(), text.data(), text.size());
    if (length <= 0 || static_cast<std::size_t>(length) == text.size()) {
        if (length >= 0) errno = ENAMETOOLONG;
        return {};
    }
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// Looks at the target without opening it; a link is followed to the name it points at.
Target FindTarget(std::string path)
{
    Target target;
    for (int link = 0; link <= kMaxLinks; ++link) {
        const std::size_t slash = path.rfind('/');
        const std::string folderPath =
            slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
        target.name = slash == std::string::npos ? path : path.substr(slash + 1);
        if (target.name.empty()) {
            target.error = EISDIR;
            return target;
        }
        target.folder = UniqueFd(OpenPath(folderPath, kFolderFlags));
        if (!target.folder.IsOpen()) {
            target.error = errno;
            return target;
        }
        if (::fstatat(target.folder.Get(), target.name.c_str(), &target.info, AT_SYMLINK_NOFOLLOW) != 0) {
            target.error = errno == ENOENT ? 0 : errno;
            return target;
        }
        const mode_t type = target.info.st_mode & S_IFMT;
        if (type != S_IFLNK) {
            target.exists = true;
            target.error = type == S_IFREG ? 0 : type == S_IFDIR ? EISDIR : EINVAL;
            return target;
        }
        const std::string linked = ReadLinkAt(target.folder.Get(), target.name);
        if (linked.empty()) {
            target.error = errno;
            return target;
        }
        path = linked.front() == '/' ? linked : folderPath + "/" + linked;
    }
    target.error = ELOOP;
    return target;
}

// A new file in folder that no other file can be: O_EXCL, and a name tried until one is free.
UniqueFd MakeTemporaryFile(int folder, std::string& name)
{
    // The time makes a taken name unlikely; O_EXCL makes one harmless.
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = ".tallowmere-" + std::to_string(::getpid()) + "-" + std::to_string(stamp) + "-" + std::to_string(attempt) + ".tmp";
        UniqueFd file(::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (file.IsOpen() || errno != EEXIST) return file;
    }
    return UniqueFd();
}

}  // namespace

int WriteFileAtomically(const std::string& path, std::initializer_list<std::string_view> parts)
{
    const Target target = FindTarget(path);
    if (target.error != 0) return target.error;
    const int folder = target.folder.Get();
    // A file the user may not write stays as it is, as it would for a write in place.
    if (target.exists && ::faccessat(folder, target.name.c_str(), W_OK, AT_EACCESS) != 0) return errno;

    std::string temporaryName;
    UniqueFd file = MakeTemporaryFile(folder, temporaryName);
    if (!file.IsOpen()) return errno;
    int error = target.exists && ::fchmod(file.Get(), target.info.st_mode & 0777) != 0 ? errno : 0;
    for (const std::string_view part : parts) {
        if (error == 0) error = WriteAll(file.Get(), part);
    }
    // A full disk may show only when the data reaches it.
    if (error == 0 && ::fsync(file.Get()) != 0) error = errno;
    const int closeError = file.Close();
    if (error == 0) error = closeError;
    if (error == 0 && ::renameat(folder, temporaryName.c_str(), folder, target.name.c_str()) != 0) error = errno;
    if (error != 0) ::unlinkat(folder, temporaryName.c_str(), 0);
    return error;
}

}  // namespace tallowmere
