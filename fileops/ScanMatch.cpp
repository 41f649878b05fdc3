#include "fileops/ScanMatch.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <optional>

#include "fileops/CheckedFile.h"
#include "fileops/NoFollowPath.h"
#include "scan/FileReading.h"

namespace tallowmere {

namespace {

FileEntry EntryOf(const ScannedFile& file)
{
    return FileEntry{file.path, file.size, file.modifiedNs.value_or(0), static_cast<uint32_t>(file.rootLength), 0,
                     file.identity};
}

FileIdentity IdentityOf(const struct stat& info)
{
    return {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino), true};
}

// The scanned file itself, only with other times: its bytes may still be those the scan compared.
bool IsTouchedOnly(const struct stat& info, const ScannedFile& file)
{
    if (!S_ISREG(info.st_mode) || static_cast<uint64_t>(info.st_size) != file.size) return false;
    return !file.identity.isKnown || file.identity == IdentityOf(info);
}

bool IsSameState(const struct stat& before, const struct stat& after)
{
    return before.st_size == after.st_size && ModifiedNs(before) == ModifiedNs(after) &&
           ChangedNs(before) == ChangedNs(after);
}

// Compares the open file with another member; nothing when that member cannot serve: gone,
// another file than the scan saw, changed since, the very same file, or written to while read.
std::optional<bool> CompareWithMember(int fd, const FileIdentity& identity, const ScannedFile& member, int accuracy)
{
    if (!member.modifiedNs) return std::nullopt;
    FileIdentity memberIdentity = member.identity;
    const UniqueFd other = OpenCollectedFile(EntryOf(member), memberIdentity);
    struct stat before {};
    if (!other.IsOpen() || ::fstat(other.Get(), &before) != 0) return std::nullopt;
    if (ModifiedNs(before) != *member.modifiedNs || memberIdentity == identity) return std::nullopt;
    const bool isEqual = DecidingBytesEqual(fd, other.Get(), member.size, accuracy);
    struct stat after {};
    if (::fstat(other.Get(), &after) != 0 || !IsSameState(before, after)) return std::nullopt;
    return isEqual;
}

// Reads the touched file as the scan would and compares it with the first member that serves.
bool CompareAgain(ScannedFile& file, const std::vector<ScannedFile>& others, int accuracy)
{
    FileIdentity identity = file.identity;
    const UniqueFd fd = OpenCollectedFile(EntryOf(file), identity);
    struct stat before {};
    if (!fd.IsOpen() || ::fstat(fd.Get(), &before) != 0) return false;
    for (const ScannedFile& member : others) {
        if (member.size != file.size) continue;
        const std::optional<bool> isEqual = CompareWithMember(fd.Get(), identity, member, accuracy);
        if (!isEqual) continue;
        struct stat after {};
        if (!*isEqual || ::fstat(fd.Get(), &after) != 0 || !IsSameState(before, after)) return false;
        file.identity = identity;
        file.modifiedNs = ModifiedNs(before);
        file.changedNs = ChangedNs(before);
        return true;
    }
    return false;
}

}  // namespace

ScanMatch MatchScan(ScannedFile& file, const GroupMembers& others, int accuracy)
{
    const FileLocation location = LocateFile(file.path, file.rootLength);
    if (!location.folder.IsOpen()) return ScanMatch::Unreached;
    const CheckedFile opened = OpenCheckedFile(location.folder.Get(), location.name, file, O_PATH);
    if (opened.status == FileStatus::Done) return ScanMatch::Same;
    if (opened.status != FileStatus::Changed) return ScanMatch::Unreached;
    if (!IsTouchedOnly(opened.info, file) || accuracy <= 0) return ScanMatch::Changed;
    return CompareAgain(file, others(), accuracy) ? ScanMatch::Same : ScanMatch::Changed;
}

}  // namespace tallowmere
