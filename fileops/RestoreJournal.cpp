/*
 * Keeps a journal of the files last sent to the Trash and moves them back. RecordTrashBatch takes
 * the outcomes that succeeded, lstats each Trash path for device and inode, and replaces the
 * journal with them. RestoreLastTrashed reads the journal, calls Restore for each line, then
 * rewrites the journal with only the files whose path was taken. Restore reaches both the Trash
 * file and the original folder by LocateFile, checks the file's identity, moves it with
 * RenameNoReplace and then removes its .trashinfo.
 */
#include "fileops/RestoreJournal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <fstream>
#include <optional>
#include <string_view>

#include "fileops/AtomicWrite.h"
#include "fileops/CheckedFile.h"
#include "fileops/DataFolder.h"
#include "fileops/NoFollowPath.h"
#include "fileops/RenameNoReplace.h"
#include "fileops/TrashInfo.h"

namespace tallowmere {

namespace {

enum class RestoreStatus { Restored, PathTaken, Failed };

// One line: trash path, original path (both percent-encoded), root length, device, inode.
std::string JournalLine(const TrashedFile& file)
{
    // Fields are separated by tabs and entries by newlines, as ParseJournalLine and
    // ReadRestoreJournal expect.
    return PercentEncodePath(file.trashPath) + '\t' + PercentEncodePath(file.originalPath) + '\t' +
           std::to_string(file.rootLength) + '\t' + std::to_string(file.identity.device) + '\t' +
           std::to_string(file.identity.inode) + '\n';
}

template <typename Number>
bool ParseNumber(std::string_view text, Number& value)
{
    // The whole field must be consumed: "" and "12a" fail, and so does a number too large for the
    // type.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

std::optional<TrashedFile> ParseJournalLine(std::string_view line)
{
    std::vector<std::string_view> fields;
    // At most five splits; the fifth field keeps any further tab, so "a\tb\tc\td\te\tf" leaves
    // "e\tf", which ParseNumber refuses.
    while (fields.size() < 5) {
        const std::size_t tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos) break;
        line = line.substr(tab + 1);
    }
    if (fields.size() != 5) return std::nullopt;
    TrashedFile file;
    const std::optional<std::string> trashPath = PercentDecodePath(fields[0]);
    const std::optional<std::string> originalPath = PercentDecodePath(fields[1]);
    if (!trashPath || !originalPath || !ParseNumber(fields[2], file.rootLength) ||
        !ParseNumber(fields[3], file.identity.device) || !ParseNumber(fields[4], file.identity.inode)) {
        return std::nullopt;
    }
    file.trashPath = *trashPath;
    file.originalPath = *originalPath;
    // Marked known so Restore's identity comparison applies.
    file.identity.isKnown = true;
    return file;
}

// The .trashinfo beside a file in files/: ../info/NAME.trashinfo.
std::string TrashInfoPath(const std::string& trashPath)
{
    const std::size_t slash = trashPath.rfind('/');
    const std::string folder = trashPath.substr(0, slash);
    const std::size_t parent = folder.rfind('/');
    if (slash == std::string::npos || parent == std::string::npos || folder.substr(parent + 1) != "files") return {};
    // ".../Trash/files/a.jpg" gives ".../Trash/info/a.jpg.trashinfo"; a path whose folder is not
    // named files gives "".
    return folder.substr(0, parent) + "/info/" + trashPath.substr(slash + 1) + ".trashinfo";
}

void RemoveTrashInfo(const std::string& trashPath)
{
    const std::string infoPath = TrashInfoPath(trashPath);
    if (infoPath.empty()) return;
    const FileLocation info = LocateFile(infoPath);
    // A failed unlink is ignored; the file is already back.
    if (info.folder.IsOpen()) ::unlinkat(info.folder.Get(), info.name.c_str(), 0);
}

RestoreStatus Restore(const TrashedFile& file)
{
    const FileLocation trashed = LocateFile(file.trashPath);
    if (!trashed.folder.IsOpen()) return RestoreStatus::Failed;
    struct stat info {};
    // AT_SYMLINK_NOFOLLOW examines a link under that name itself, which S_ISREG then refuses.
    if (::fstatat(trashed.folder.Get(), trashed.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return RestoreStatus::Failed;
    const FileIdentity identity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino), true};
    // Another device or inode means another file lies there now, so it is not moved.
    if (!S_ISREG(info.st_mode) || !(identity == file.identity)) return RestoreStatus::Failed;
    const FileLocation original = LocateFile(file.originalPath, file.rootLength);
    if (!original.folder.IsOpen()) return RestoreStatus::Failed;
    // Across mounts this gives EXDEV and counts as Failed.
    const int error = RenameNoReplace(trashed.folder.Get(), trashed.name, original.folder.Get(), original.name);
    if (error == EEXIST) return RestoreStatus::PathTaken;
    if (error != 0) return RestoreStatus::Failed;
    // The .trashinfo goes only after the move succeeded.
    RemoveTrashInfo(file.trashPath);
    return RestoreStatus::Restored;
}

}  // namespace

std::string RestoreJournalPath()
{
    const std::string folder = DataFolderPath();
    return folder.empty() ? std::string() : folder + "last-trash";
}

int WriteRestoreJournal(const std::string& journalPath, const std::vector<TrashedFile>& files)
{
    std::string text;
    for (const TrashedFile& file : files) text += JournalLine(file);
    if (const int error = MakeFolderFor(journalPath); error != 0) return error;
    return WriteFileAtomically(journalPath, {text});
}

int RecordTrashBatch(const std::string& journalPath, const std::vector<ScannedFile>& files,
                     const std::vector<FileOutcome>& outcomes)
{
    std::vector<TrashedFile> trashed;
    // Files and outcomes pair by index; the longer list's extra entries are ignored.
    for (std::size_t index = 0; index < files.size() && index < outcomes.size(); ++index) {
        if (!outcomes[index].Succeeded()) continue;
        // The identity as the file now lies in the Trash, which the restore checks.
        struct stat info {};
        const std::string& trashPath = outcomes[index].target;
        // A Trash path that cannot be lstat'd leaves that file out of the journal.
        if (::lstat(trashPath.c_str(), &info) != 0) continue;
        const FileIdentity identity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino), true};
        trashed.push_back({trashPath, files[index].path, files[index].rootLength, identity});
    }
    // Nothing went, so the earlier journal stays.
    if (trashed.empty()) return 0;
    // Files went but there is no data folder to note them in.
    if (journalPath.empty()) return ENOENT;
    return WriteRestoreJournal(journalPath, trashed);
}

std::vector<TrashedFile> ReadRestoreJournal(const std::string& journalPath)
{
    std::vector<TrashedFile> files;
    std::ifstream in(journalPath, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (std::optional<TrashedFile> file = ParseJournalLine(line)) files.push_back(std::move(*file));
    }
    return files;
}

RestoreResult RestoreLastTrashed(const std::string& journalPath)
{
    RestoreResult result;
    std::vector<TrashedFile> left;
    for (const TrashedFile& file : ReadRestoreJournal(journalPath)) {
        switch (Restore(file)) {
        case RestoreStatus::Restored: result.restored.push_back(file.originalPath); break;
        case RestoreStatus::PathTaken:
            ++result.pathTaken;
            left.push_back(file);
            break;
        // Failed files are not kept, so they leave the journal.
        case RestoreStatus::Failed: ++result.failed; break;
        }
    }
    // The result of the rewrite is ignored; an empty list empties the journal.
    WriteRestoreJournal(journalPath, left);
    return result;
}

}  // namespace tallowmere
