/*
 * Runs every batch operation through one loop, RunBatch, which turns a per-file job into a vector
 * of outcomes in input order while reporting to the JobObserver. Each public function only wraps
 * its single-file operation in a lambda. Copy and move also pass on the per-block progress
 * callback, so a long copy reports within its file and can be stopped mid-file.
 */
#include "fileops/FileBatch.h"

#include <functional>

#include "fileops/DeleteFile.h"
#include "fileops/FileTransfer.h"

namespace tallowmere {

namespace {

template <typename Item>
using FileJob = std::function<FileOutcome(const Item&, const CopyProgress&)>;

template <typename Item>
std::vector<FileOutcome> RunBatch(const std::vector<Item>& files, JobObserver& observer, const FileJob<Item>& job)
{
    // Outcomes start as Cancelled, so files left unreached after a stop keep that status.
    std::vector<FileOutcome> outcomes(files.size(), Failure(FileStatus::Cancelled));
    const double count = static_cast<double>(files.size());
    for (std::size_t index = 0; index < files.size(); ++index) {
        if (observer.IsStopRequested()) break;
        // Percent before file index: with 4 files, file 2 starts at 50.
        observer.OnProgress(100.0 * static_cast<double>(index) / count);
        const CopyProgress progress = [&](double fraction) {
            // Fraction is the share of the current file done: file 1 of 4, half copied, gives 100
            // * (1 + 0.5) / 4 = 37.5.
            observer.OnProgress(100.0 * (static_cast<double>(index) + fraction) / count);
            observer.Yield();
            // Returning false makes the copy cancel, so this file ends Cancelled.
            return !observer.IsStopRequested();
        };
        outcomes[index] = job(files[index], progress);
        observer.OnFileFinished(index, outcomes[index]);
        observer.Yield();
    }
    // Reported even after a stop or for an empty list, where the loop never runs and never divides
    // by a count of zero.
    observer.OnProgress(100.0);
    return outcomes;
}

}  // namespace

std::vector<FileOutcome> SendFilesToTrash(const std::vector<ScannedFile>& files, Trash& trash, JobObserver& observer)
{
    return RunBatch<ScannedFile>(files, observer, [&](const ScannedFile& file, const CopyProgress&) {
        return SendToRecycleBin(file, trash);
    });
}

std::vector<FileOutcome> DeleteFilesPermanently(const std::vector<ScannedFile>& files, JobObserver& observer)
{
    return RunBatch<ScannedFile>(files, observer, [](const ScannedFile& file, const CopyProgress&) {
        return DeleteFilePermanently(file);
    });
}

std::vector<FileOutcome> CopyFilesToFolder(const std::vector<ScannedFile>& files, const std::string& folder,
                                           JobObserver& observer)
{
    return RunBatch<ScannedFile>(files, observer, [&](const ScannedFile& file, const CopyProgress& progress) {
        return CopyFileToFolder(file, folder, progress);
    });
}

std::vector<FileOutcome> MoveFilesToFolder(const std::vector<ScannedFile>& files, const std::string& folder,
                                           JobObserver& observer)
{
    return RunBatch<ScannedFile>(files, observer, [&](const ScannedFile& file, const CopyProgress& progress) {
        return MoveFileToFolder(file, folder, progress);
    });
}

std::vector<FileOutcome> ReplaceWithHardLinks(const std::vector<LinkReplacement>& replacements, JobObserver& observer)
{
    return RunBatch<LinkReplacement>(replacements, observer, [](const LinkReplacement& replacement, const CopyProgress&) {
        return ReplaceWithHardLink(replacement);
    });
}

}  // namespace tallowmere
