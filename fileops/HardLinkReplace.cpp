#include "fileops/HardLinkReplace.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>

#include "fileops/CheckedFile.h"
#include "fileops/NoFollowPath.h"
#include "scan/FileReading.h"

namespace tallowmere {

namespace {

constexpr uint64_t kCompareBlock = 1 << 20;
constexpr int kTemporaryAttempts = 100;

struct OpenedFile {
    FileLocation location;
    CheckedFile checked;
};

OpenedFile OpenForCompare(const ScannedFile& file)
{
    OpenedFile opened{LocateFile(file.path, file.rootLength), {}};
    if (!opened.location.folder.IsOpen()) {
        opened.checked.error = opened.location.error;
        opened.checked.status = StatusFromError(opened.location.error);
        return opened;
    }
    opened.checked = OpenCheckedFile(opened.location.folder.Get(), opened.location.name, file, O_RDONLY);
    return opened;
}

// Every byte of the two open files, which have the same size.
bool HaveSameBytes(int one, int other, uint64_t size)
{
    std::vector<unsigned char> a(static_cast<std::size_t>(std::min(size, kCompareBlock)));
    std::vector<unsigned char> b(a.size());
    for (uint64_t offset = 0; offset < size; offset += a.size()) {
        const uint64_t length = std::min<uint64_t>(a.size(), size - offset);
        if (!ReadFully(one, a.data(), length, offset) || !ReadFully(other, b.data(), length, offset)) return false;
        if (std::memcmp(a.data(), b.data(), static_cast<std::size_t>(length)) != 0) return false;
    }
    return true;
}

// Nothing was written to the open file since before: size, modification and status-change time.
bool IsUnchangedSince(int fd, const struct stat& before)
{
    struct stat now {};
    return ::fstat(fd, &now) == 0 && now.st_size == before.st_size && ModifiedNs(now) == ModifiedNs(before) &&
           ChangedNs(now) == ChangedNs(before);
}

bool IsFile(int folder, const std::string& name, const struct stat& expected)
{
    struct stat now {};
    return ::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == expected.st_dev &&
           now.st_ino == expected.st_ino;
}

// A second name for the original in the duplicate's folder; empty with errno set when none could be made.
std::string LinkUnderTemporaryName(const OpenedFile& original, int folder)
{
    const std::string stem = ".tallowmere-link-" + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        const std::string name = stem + std::to_string(attempt);
        if (::linkat(original.location.folder.Get(), original.location.name.c_str(), folder, name.c_str(), 0) == 0) {
            return name;
        }
        if (errno != EEXIST) return {};
    }
    errno = EEXIST;
    return {};
}

// Puts the linked name in the duplicate's place, as long as the duplicate's name still holds the
// duplicate as compared; the duplicate's old entry is then dropped. False leaves both as they were.
int PutInPlace(int folder, const std::string& temporary, const std::string& name, const struct stat& duplicate)
{
    if (::renameat2(folder, temporary.c_str(), folder, name.c_str(), RENAME_EXCHANGE) == 0) {
        // The name now leads to the link; what was there sits under the temporary name.
        if (IsFile(folder, temporary, duplicate)) return ::unlinkat(folder, temporary.c_str(), 0) == 0 ? 0 : errno;
        ::renameat2(folder, temporary.c_str(), folder, name.c_str(), RENAME_EXCHANGE);
        return ESTALE;
    }
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without the exchange: the entry is checked just before it is replaced.
    if (!IsUntouchedEntry(folder, name, duplicate)) return ESTALE;
    return ::renameat(folder, temporary.c_str(), folder, name.c_str()) == 0 ? 0 : errno;
}

}  // namespace

FileOutcome ReplaceWithHardLink(const LinkReplacement& replacement)
{
    const OpenedFile duplicate = OpenForCompare(replacement.duplicate);
    if (duplicate.checked.status != FileStatus::Done) return Failure(duplicate.checked.status, duplicate.checked.error);
    const OpenedFile original = OpenForCompare(replacement.original);
    if (original.checked.status != FileStatus::Done) return Failure(original.checked.status, original.checked.error);
    const struct stat& duplicateInfo = duplicate.checked.info;
    const struct stat& originalInfo = original.checked.info;
    if (IsReadOnly(duplicateInfo)) return Failure(FileStatus::ReadOnly);
    // Two names of one file already: nothing to win, and unlinking one would lose the bytes' last name.
    if (duplicateInfo.st_dev == originalInfo.st_dev && duplicateInfo.st_ino == originalInfo.st_ino) {
        return Failure(FileStatus::Changed);
    }
    const int folder = duplicate.location.folder.Get();
    if (!(VolumeOf(folder) == VolumeOf(original.location.folder.Get())) || duplicateInfo.st_dev != originalInfo.st_dev) {
        return Failure(FileStatus::Failed, EXDEV);
    }
    if (duplicateInfo.st_size != originalInfo.st_size ||
        !HaveSameBytes(duplicate.checked.fd.Get(), original.checked.fd.Get(), static_cast<uint64_t>(duplicateInfo.st_size))) {
        return Failure(FileStatus::Changed);
    }
    // A write during the comparison, or another file put in a name's place, ends it here.
    if (!IsUnchangedSince(duplicate.checked.fd.Get(), duplicateInfo) ||
        !IsUnchangedSince(original.checked.fd.Get(), originalInfo) ||
        !IsSameEntry(original.location.folder.Get(), original.location.name, originalInfo)) {
        return Failure(FileStatus::Changed);
    }
    const std::string temporary = LinkUnderTemporaryName(original, folder);
    if (temporary.empty()) return Failure(errno == EXDEV ? FileStatus::Failed : StatusFromError(errno), errno);
    // The link must lead to the file compared, not to one put under the original's name meanwhile.
    if (!IsFile(folder, temporary, originalInfo)) {
        ::unlinkat(folder, temporary.c_str(), 0);
        return Failure(FileStatus::Changed);
    }
    const int error = PutInPlace(folder, temporary, duplicate.location.name, duplicateInfo);
    if (error == 0) return {FileStatus::Done, 0, replacement.original.path};
    // Only a name that still leads to the original's file is taken back.
    if (IsFile(folder, temporary, originalInfo)) ::unlinkat(folder, temporary.c_str(), 0);
    if (error == ESTALE) return Failure(FileStatus::Changed);
    return Failure(StatusFromError(error), error);
}

}  // namespace tallowmere
