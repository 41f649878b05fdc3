/*
 * Compares a file opened through its folder with what the scan recorded, and later re-checks a
 * name's directory entry. OpenCheckedFile opens the file and passes its fstat to MatchesScan.
 * IsSameEntry and IsUntouchedEntry stat the name again without following links, so a caller can
 * confirm just before acting that the name still refers to the file it opened.
 */
#include "fileops/CheckedFile.h"

#include <fcntl.h>

#include <cerrno>

#include "fileops/NoFollowPath.h"

namespace tallowmere {

namespace {

int64_t Nanoseconds(const struct timespec& time)
{
    // Whole seconds and nanoseconds become one count: 2 s and 5 ns give 2000000005.
    return static_cast<int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

bool MatchesScan(const struct stat& info, const ScannedFile& expected)
{
    // The file must be regular and have the scanned size. Identity and each time are compared only
    // when the scan recorded them.
    if (!S_ISREG(info.st_mode)) return false;
    if (static_cast<uint64_t>(info.st_size) != expected.size) return false;
    const FileIdentity identity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino), true};
    if (expected.identity.isKnown && !(expected.identity == identity)) return false;
    if (expected.changedNs && *expected.changedNs != ChangedNs(info)) return false;
    return !expected.modifiedNs || *expected.modifiedNs == ModifiedNs(info);
}

}  // namespace

int64_t ModifiedNs(const struct stat& info)
{
    return Nanoseconds(info.st_mtim);
}

int64_t ChangedNs(const struct stat& info)
{
    return Nanoseconds(info.st_ctim);
}

CheckedFile OpenCheckedFile(int folder, const std::string& name, const ScannedFile& expected, int flags)
{
    CheckedFile file;
    // O_NONBLOCK: a FIFO put in the file's place must not hang the open.
    file.fd = UniqueFd(::openat(folder, name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.fd.IsOpen()) {
        file.error = errno;
        file.status = StatusFromError(file.error);
        return file;
    }
    if (::fstat(file.fd.Get(), &file.info) != 0) {
        // An fstat failure keeps the default Failed status along with its errno.
        file.error = errno;
        return file;
    }
    // With O_PATH a link opens as itself and shows here as not regular.
    file.status = MatchesScan(file.info, expected) ? FileStatus::Done : FileStatus::Changed;
    return file;
}

bool IsSameEntry(int folder, const std::string& name, const struct stat& opened)
{
    struct stat now {};
    // A name that is gone or cannot be stat'ed counts as a different entry.
    if (::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) return false;
    return now.st_dev == opened.st_dev && now.st_ino == opened.st_ino;
}

bool IsUntouchedEntry(int folder, const std::string& name, const struct stat& before)
{
    struct stat now {};
    if (::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) return false;
    return now.st_dev == before.st_dev && now.st_ino == before.st_ino && now.st_size == before.st_size &&
           ModifiedNs(now) == ModifiedNs(before) && ChangedNs(now) == ChangedNs(before);
}

}  // namespace tallowmere
