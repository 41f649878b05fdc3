#include "match/SimilarComparison.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <optional>
#include <thread>

#include "match/RememberedFingerprints.h"
#include "match/SimilarPhotoSearch.h"
#include "picture/DecoderPool.h"
#include "scan/StopPrompt.h"

namespace tallowmere {

namespace {

// A fingerprint comes from a reduced decode; a photo that takes longer is not one to wait for.
constexpr std::chrono::seconds kFingerprintTimeLimit{15};

SimilarityOptions OptionsOf(const ScanParameters& parameters)
{
    SimilarityOptions options;
    options.threshold = parameters.similar.similarity;
    options.turnedForms = parameters.similar.isTurned;
    options.rawWithJpeg = parameters.similar.isRawAndJpeg;
    return options;
}

// The figures of Step 2 while the helpers read: files read so far, and at the end the groups.
ComparisonStats StatsAt(int64_t finished, int64_t total, const ScanClock& clock, int64_t startTick)
{
    ComparisonStats stats;
    stats.totalFiles = total;
    stats.filesScanned = finished;
    stats.elapsedSeconds = clock.ElapsedSeconds();
    const double seconds = static_cast<double>(clock.Now() - startTick) / 1000.0;
    const double rate = seconds > 0 && finished > 0 ? static_cast<double>(finished) / seconds : 0;
    stats.remainingSeconds = rate > 0 ? static_cast<int64_t>(static_cast<double>(total - finished) / rate) + 1 : 1;
    stats.progress = total > 0 ? 100.0 * static_cast<double>(finished) / static_cast<double>(total) : 0.0;
    return stats;
}

}  // namespace

SimilarComparison::SimilarComparison(std::vector<std::string> helperCommand) : helperCommand_(std::move(helperCommand)) {}

void SimilarComparison::Group(const std::vector<FileEntry>& files, const ScanParameters& parameters, ScanControl& control,
                              ScanObserver& observer, ScanClock& clock, std::vector<DuplicateEntry>& duplicates)
{
    duplicates.clear();
    if (control.isAborted) return;
    observer.OnComparisonStarted();
    const int64_t total = static_cast<int64_t>(files.size());
    const int64_t startTick = clock.Now();

    // The largest file of a group leads it: it is the one kept when the others are selected, and
    // the others are measured against it.
    std::vector<FileEntry> largestFirst(files.rbegin(), files.rend());

    // The helpers read on threads of the search; this thread reports and hears a stop meanwhile.
    DecoderPool pool(helperCommand_, 0, kFingerprintTimeLimit);
    std::atomic<bool> stop{false};
    std::atomic<int64_t> finished{0};
    std::atomic<bool> isDone{false};
    SimilarSearch search;
    // Fingerprints of unchanged photos come from the memory of earlier scans, when there is one.
    std::optional<RememberedFingerprints> remembered;
    if (parameters.memory) remembered.emplace(*parameters.memory);
    std::thread searching([&] {
        search = FindSimilarPhotos(largestFirst, pool, OptionsOf(parameters), stop, remembered ? &*remembered : nullptr,
                                   [&](std::size_t done, std::size_t) { finished = static_cast<int64_t>(done); });
        isDone = true;
    });
    while (!isDone) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        observer.OnComparisonProgress(StatsAt(finished, total, clock, startTick));
        if (parameters.isCrashProtection) observer.Yield();
        if (CheckStopRequest(control, observer, clock) == ScanFlow::Stop) {
            stop = true;
            pool.Cancel();
        }
    }
    searching.join();
    decoded_ = search.decoded;
    if (control.isAborted || search.stopped) return;  // the stop prompt has said so

    ComparisonStats stats = StatsAt(total, total, clock, startTick);
    int64_t group = 0;
    for (const SimilarGroup& members : search.groups) {
        if (members.size() < 2) continue;
        for (const SimilarMember& member : members) {
            const FileEntry& file = largestFirst[member.photo];
            const PictureFingerprint& fingerprint = search.fingerprints[member.photo];
            DuplicateEntry entry{file.path, file.size, group, file.modifiedNs, file.rootLength, file.identity};
            entry.match = GroupMatch::Similar;
            entry.similarity = member.similarity;
            entry.width = fingerprint.width;
            entry.height = fingerprint.height;
            duplicates.push_back(std::move(entry));
            ++stats.duplicates;
            stats.spaceUsed += file.size;
        }
        ++stats.groups;
        ++group;
    }
    observer.OnComparisonProgress(stats);
}

std::vector<std::string> HelperBesideProgram()
{
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return {};
    std::string folder(self, static_cast<std::size_t>(length));
    folder.erase(folder.rfind('/') + 1);
    return {folder + TALLOWMERE_HELPER_DIR "/tallowmere-decode"};
}

}  // namespace tallowmere
