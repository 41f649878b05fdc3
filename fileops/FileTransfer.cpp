// Copy and move of one file.
//
// Before a byte moves: the source is reached by a walk from "/" that refuses links, opened with
// O_NOFOLLOW inside its folder and checked (regular file, the scanned size and time). The target
// folder is opened once; every candidate name is tried with O_CREAT | O_EXCL (copy) or
// RENAME_NOREPLACE (move), so a taken name only moves on to the next number.
// While copying: blocks of 1 MiB through copy_file_range (pread/pwrite where the kernel cannot),
// progress after each; a source that ends early or grows is a changed file. The copy gets the
// source's mode and times only once its content is complete.
// After: a failed or cancelled copy is unlinked, provided the name still holds our copy. A move
// across mounts syncs the copy and unlinks the source only then, re-checking that the name still
// holds the file that was copied and that nothing was written to it meanwhile (device, inode,
// size, modification and status-change time as when the copy started); else the copy goes and
// the source stays. A source whose folder refuses its removal is not copied at all.

#include "fileops/FileTransfer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "fileops/CheckedFile.h"
#include "fileops/NoFollowPath.h"
#include "fileops/RenameNoReplace.h"
#include "fileops/UniqueFileName.h"

namespace tallowmere {

namespace {

constexpr uint64_t kBlock = 1 << 20;

struct Target {
    UniqueFd fd;
    std::string name;
    FileStatus status = FileStatus::Failed;
    int error = 0;
};

std::string CandidateName(const std::string& name, int number)
{
    return number == 0 ? name : NumberedFileName(name, number);
}

std::string WithSlash(const std::string& folder)
{
    return !folder.empty() && folder.back() == '/' ? folder : folder + "/";
}

// Creates the first free name of name, name(1), ... in folder, never opening an existing entry.
Target CreateUniqueTarget(int folder, const std::string& name)
{
    Target target;
    for (int number = 0; number <= kMaxFileNumber; ++number) {
        target.name = CandidateName(name, number);
        target.fd = UniqueFd(
            ::openat(folder, target.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (target.fd.IsOpen()) {
            target.status = FileStatus::Done;
            return target;
        }
        if (errno != EEXIST) {
            target.error = errno;
            return target;
        }
    }
    target.status = FileStatus::NameTaken;
    return target;
}

// Unlinks a copy of ours, but only while its name still holds it.
void RemoveCopy(int folder, const std::string& name, int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) == 0 && IsSameEntry(folder, name, info)) ::unlinkat(folder, name.c_str(), 0);
}

bool IsRangeUnsupported(int error)
{
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EBADF;
}

int CopyBlockByReading(int from, int to, uint64_t offset, uint64_t length, std::vector<char>& buffer, ssize_t& copied)
{
    buffer.resize(kBlock);
    do {
        copied = ::pread(from, buffer.data(), length, static_cast<off_t>(offset));
    } while (copied < 0 && errno == EINTR);
    if (copied < 0) return errno;
    for (ssize_t written = 0; written < copied;) {
        const ssize_t n = ::pwrite(to, buffer.data() + written, static_cast<std::size_t>(copied - written),
                                   static_cast<off_t>(offset) + written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : EIO;
        written += n;
    }
    return 0;
}

// Copies exactly size bytes; the source must end there.
FileOutcome CopyContents(int from, int to, uint64_t size, const CopyProgress& progress)
{
    bool byRange = true;
    std::vector<char> buffer;
    for (uint64_t done = 0; done < size;) {
        const uint64_t length = std::min(kBlock, size - done);
        ssize_t copied = 0;
        int error = 0;
        if (byRange) {
            loff_t in = static_cast<loff_t>(done);
            loff_t out = static_cast<loff_t>(done);
            copied = ::copy_file_range(from, &in, to, &out, length, 0);
            if (copied < 0) error = errno;
            if (copied < 0 && IsRangeUnsupported(error)) {
                byRange = false;
                continue;
            }
            if (error == EINTR) continue;
        } else {
            error = CopyBlockByReading(from, to, done, length, buffer, copied);
        }
        if (error != 0) return Failure(FileStatus::Failed, error);
        if (copied == 0) return Failure(FileStatus::Changed);  // the source ended early
        done += static_cast<uint64_t>(copied);
        if (progress && !progress(static_cast<double>(done) / static_cast<double>(size))) {
            return Failure(FileStatus::Cancelled);
        }
    }
    char extra = 0;
    const ssize_t more = ::pread(from, &extra, 1, static_cast<off_t>(size));
    if (more < 0) return Failure(FileStatus::Failed, errno);
    if (more > 0) return Failure(FileStatus::Changed);  // the source grew
    return {FileStatus::Done, 0, {}};
}

// The copy takes the source's permission bits and times once its content is complete.
int FinishCopy(int to, const struct stat& source, bool sync)
{
    if (::fchmod(to, source.st_mode & 07777 & ~(S_ISUID | S_ISGID)) != 0) return errno;
    const struct timespec times[2] = {source.st_atim, source.st_mtim};
    if (::futimens(to, times) != 0) return errno;
    if (sync && ::fsync(to) != 0) return errno;
    return 0;
}

struct MadeCopy {
    FileOutcome outcome;
    Target target;
};

// Copies an opened, checked source into folder; a copy that fails is removed again.
MadeCopy CopyInto(const CheckedFile& source, const std::string& name, int folder, const CopyProgress& progress,
                  bool sync)
{
    MadeCopy made;
    made.target = CreateUniqueTarget(folder, name);
    if (made.target.status != FileStatus::Done) {
        made.outcome = Failure(made.target.status, made.target.error);
        return made;
    }
    const int to = made.target.fd.Get();
    made.outcome = CopyContents(source.fd.Get(), to, static_cast<uint64_t>(source.info.st_size), progress);
    if (made.outcome.Succeeded()) {
        const int error = FinishCopy(to, source.info, sync);
        if (error != 0) made.outcome = Failure(FileStatus::Failed, error);
    }
    if (!made.outcome.Succeeded()) RemoveCopy(folder, made.target.name, to);
    return made;
}

struct Source {
    FileLocation location;
    CheckedFile file;
    FileOutcome failure;
    bool ok = false;
};

Source OpenSource(const ScannedFile& file, int flags)
{
    Source source;
    source.location = LocateFile(file.path, file.rootLength);
    if (!source.location.folder.IsOpen()) {
        source.failure = Failure(StatusFromError(source.location.error), source.location.error);
        return source;
    }
    source.file = OpenCheckedFile(source.location.folder.Get(), source.location.name, file, flags);
    source.ok = source.file.status == FileStatus::Done;
    if (!source.ok) source.failure = Failure(source.file.status, source.file.error);
    return source;
}

// 0 when the process may add and remove names in the folder, else the errno that says why not
// (EACCES, EROFS). The file's own flags and a sticky folder show only when the removal is tried.
int FolderRefusesChanges(int folder)
{
    return ::faccessat(folder, ".", W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
}

// The rename of a move within one mount; EXDEV in error when the mounts differ after all. A rename
// refused while the target folder takes new names is the source's folder refusing its removal.
FileOutcome RenameInto(const Source& source, int folder, const std::string& folderPath, int& error)
{
    const int from = source.location.folder.Get();
    const std::string& name = source.location.name;
    for (int number = 0; number <= kMaxFileNumber; ++number) {
        if (!IsSameEntry(from, name, source.file.info)) return Failure(FileStatus::Changed);
        const std::string candidate = CandidateName(name, number);
        error = RenameNoReplace(from, name, folder, candidate);
        if (error == 0) return {FileStatus::Done, 0, folderPath + candidate};
        if (error == EEXIST) continue;
        const bool isRefused = error == EACCES || error == EPERM || error == EROFS;
        if (isRefused && FolderRefusesChanges(folder) == 0) return Failure(FileStatus::Unremovable, error);
        return Failure(StatusFromError(error), error);
    }
    return Failure(FileStatus::NameTaken);
}

// The copy of a move across mounts; the source goes only when its copy is complete and synced and
// the source is still the file, unwritten, that the copy started from.
FileOutcome CopyThenUnlink(const ScannedFile& file, int folder, const std::string& folderPath,
                           const struct stat& checked, const CopyProgress& progress)
{
    const Source source = OpenSource(file, O_RDONLY);
    if (!source.ok) return source.failure;
    if (source.file.info.st_ino != checked.st_ino || source.file.info.st_dev != checked.st_dev) {
        return Failure(FileStatus::Changed);
    }
    const int from = source.location.folder.Get();
    const std::string& name = source.location.name;
    if (const int refused = FolderRefusesChanges(from); refused != 0) {
        return Failure(FileStatus::Unremovable, refused);
    }
    MadeCopy made = CopyInto(source.file, name, folder, progress, true);
    if (!made.outcome.Succeeded()) return made.outcome;

    int error = 0;
    FileStatus status = FileStatus::Changed;
    if (IsUntouchedEntry(from, name, source.file.info)) {
        if (::unlinkat(from, name.c_str(), 0) == 0) return {FileStatus::Done, 0, folderPath + made.target.name};
        error = errno;
        if (error != ENOENT) status = FileStatus::Unremovable;
    }
    RemoveCopy(folder, made.target.name, made.target.fd.Get());
    return Failure(status, error);
}

}  // namespace

FileOutcome CopyFileToFolder(const ScannedFile& file, const std::string& folder, const CopyProgress& progress)
{
    const Source source = OpenSource(file, O_RDONLY);
    if (!source.ok) return source.failure;
    const UniqueFd target = OpenTargetFolder(folder);
    if (!target.IsOpen()) return Failure(FileStatus::Failed, errno);
    MadeCopy made = CopyInto(source.file, source.location.name, target.Get(), progress, false);
    if (!made.outcome.Succeeded()) return made.outcome;
    // A write error the file system reports only at close still means the copy did not arrive.
    struct stat copy {};
    ::fstat(made.target.fd.Get(), &copy);
    const int error = made.target.fd.Close();
    if (error != 0) {
        if (IsSameEntry(target.Get(), made.target.name, copy)) ::unlinkat(target.Get(), made.target.name.c_str(), 0);
        return Failure(FileStatus::Failed, error);
    }
    return {FileStatus::Done, 0, WithSlash(folder) + made.target.name};
}

FileOutcome MoveFileToFolder(const ScannedFile& file, const std::string& folder, const CopyProgress& progress)
{
    const Source source = OpenSource(file, O_PATH);
    if (!source.ok) return source.failure;
    if (IsReadOnly(source.file.info)) return Failure(FileStatus::ReadOnly);
    const UniqueFd target = OpenTargetFolder(folder);
    if (!target.IsOpen()) return Failure(FileStatus::Failed, errno);
    const std::string folderPath = WithSlash(folder);
    if (VolumeOf(source.location.folder.Get()) == VolumeOf(target.Get())) {
        int error = 0;
        FileOutcome outcome = RenameInto(source, target.Get(), folderPath, error);
        if (error != EXDEV) return outcome;
    }
    return CopyThenUnlink(file, target.Get(), folderPath, source.file.info, progress);
}

}  // namespace tallowmere
