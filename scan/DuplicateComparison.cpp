// Comparison and grouping: which bytes are read, and when.
//
// After the ordering by size, files of one size stand together as a run. Only runs of two or more
// files are read, and empty files are never opened. Two files of size S are equal when their
// deciding bytes agree: the first D' bytes (all S bytes when S is below the accuracy value) and the
// D' sampled positions Int(S / D' * n) beyond them. scan/FileReading.h lays these bytes out, in
// rising file order, as one signature per file.
//
// Worker threads take the runs in list order, a batch of consecutive runs at a time (ClassifyRuns
// in scan/RunClassifier.cpp). For a run:
//   1. First chunk: the signature bytes within the first 4 KiB of every file. A file whose first
//      chunk no other file of the run shares leaves here, after one short read; most files do.
//      Bytes already in memory are taken at once; the others are asked of the disk for a window
//      of files before the first of them is waited for, so that a cold disk serves many at once.
//   2. The files that still agree read the next chunk, from where the last one ended: as much as
//      the memory budget allows for the group, from at most 16 MiB of each file, and split again.
//      Small files that the samples cover densely are read whole at this point instead.
//   3. The files still together after the last chunk form one class of equal files.
// Every chunk starts where the one before it ended, and a file leaves as soon as it differs, so no
// byte is read twice. This thread takes the classes run by run, in order, numbers the groups,
// reports, and hears a stop request before every run and while it waits for a worker; the workers
// stop between the files of a chunk.
//
// "Same picture" first finds every file's picture data on the workers (scan/PictureDataSearch.h),
// then puts files of equal picture format and length together as runs and compares their picture
// data exactly as above (scan/PictureComparison.h); each group then tells whether its files are
// also byte-identical.
//
// A worker that cannot open a file for want of a descriptor gives back what it keeps open and
// waits for one (scan/DescriptorShortage.h). When every worker has waited so, holding nothing,
// for kHardLimitMs, the limit is hard: the scan fails as the walk does, and reports no group.

#include "scan/DuplicateComparison.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <unordered_set>

#include "scan/DescriptorShortage.h"
#include "scan/FileReading.h"
#include "scan/FolderHandles.h"
#include "scan/PictureComparison.h"
#include "scan/PictureDataSearch.h"
#include "scan/PictureDataSource.h"
#include "scan/RunClassifier.h"
#include "scan/SizeOrdering.h"
#include "scan/StopPrompt.h"

namespace tallowmere {

namespace {

// How long every reader may wait for a descriptor, holding none, before the limit counts as hard.
// A shortage that others in the process or on the system cause passes within moments (the wait
// is tried again every millisecond); a user who runs into a real limit hears of it soon.
constexpr int64_t kHardLimitMs = 5000;

std::vector<SizeRun> RunsOfEqualSize(const std::vector<FileEntry>& files)
{
    std::vector<SizeRun> runs;
    for (std::size_t begin = 0; begin < files.size();) {
        std::size_t end = begin + 1;
        while (end < files.size() && files[end].size == files[begin].size) ++end;
        if (end - begin >= 2) runs.push_back(SizeRun{begin, end});
        begin = end;
    }
    return runs;
}

// Consecutive runs handed to a worker at once: enough files that handing them over costs little
// and a cold disk is asked for many reads together, few enough to keep them all open.
constexpr std::size_t kBatchFiles = 128;

struct Batch {
    std::size_t firstRun;
    std::size_t endRun;
};

std::vector<Batch> BatchesOf(const std::vector<SizeRun>& runs)
{
    std::vector<Batch> batches;
    std::size_t files = 0;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        if (batches.empty() || files >= kBatchFiles) {
            batches.push_back(Batch{r, r});
            files = 0;
        }
        batches.back().endRun = r + 1;
        files += runs[r].end - runs[r].begin;
    }
    return batches;
}

// Reading is mostly waiting on the kernel, so twice as many workers as cores keep them all busy.
unsigned WorkerCount()
{
    const unsigned cores = std::max(1U, std::thread::hardware_concurrency());
    return std::clamp(2 * cores, 2U, 16U);
}

// Folder handles the workers may keep together: half of the descriptors the process may open
// beyond the files that the workers keep open.
std::size_t FolderHandleCapacity()
{
    rlimit limit{};
    const uint64_t available = getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 1024;
    const uint64_t spare = available > 2048 ? (available - 2048) / 2 : 0;
    return static_cast<std::size_t>(std::min<uint64_t>(spare, 65536));
}

// The classes of one run, and how each class matches (all Identical in a byte scan).
struct ClassifiedRun {
    RunClasses classes;
    std::vector<GroupMatch> matches;
};

// Classifies batches of runs on worker threads, in order, while the caller's thread reports and
// yields. Each batch of runs is ready at once, so the caller wakes once per batch. With pictures,
// the runs are of equal picture data and the files' picture data is compared.
class ClassifierPool {
public:
    ClassifierPool(const std::vector<FileEntry>& files, const std::vector<SizeRun>& runs, int accuracy,
                   ContentMemory* memory, const PictureRuns* pictures)
        : files_(files), runs_(runs), batches_(BatchesOf(runs)), accuracy_(accuracy), memory_(memory),
          pictures_(pictures),
          results_(batches_.size()),
          done_(batches_.size(), false), folders_(FolderHandleCapacity())
    {
        const unsigned count = WorkerCount();
        for (unsigned k = 0; k < count && k < batches_.size(); ++k) workers_.emplace_back([this] { Work(); });
    }
    ~ClassifierPool()
    {
        cancel_ = true;
        for (std::thread& worker : workers_) worker.join();
    }
    ClassifierPool(const ClassifierPool&) = delete;
    ClassifierPool& operator=(const ClassifierPool&) = delete;

    // Waits up to the timeout for run r; true when its classes are ready to take.
    bool WaitFor(std::size_t r, std::chrono::milliseconds timeout)
    {
        MoveTo(r);
        if (isTaken_) return true;
        std::unique_lock lock(mutex_);
        return ready_.wait_for(lock, timeout, [&] { return static_cast<bool>(done_[batch_]); });
    }

    // The classes of run r, once WaitFor(r) said they are ready.
    ClassifiedRun Take(std::size_t r)
    {
        MoveTo(r);
        if (!isTaken_) {
            std::lock_guard lock(mutex_);
            taken_ = std::move(results_[batch_]);
            isTaken_ = true;
        }
        return std::move(taken_[r - batches_[batch_].firstRun]);
    }

    // The failure once every worker has waited for a descriptor for kHardLimitMs, holding none.
    std::optional<DescriptorShortage::Failure> HardLimit(int64_t now) { return shortage_.HardLimit(now, kHardLimitMs); }

private:
    // Runs are asked for in order: the batch moves on when r passes its end.
    void MoveTo(std::size_t r)
    {
        while (r >= batches_[batch_].endRun) {
            ++batch_;
            isTaken_ = false;
        }
    }

    void Work()
    {
        const DescriptorShortage::Reader reader(shortage_);
        for (std::size_t b = next_++; b < batches_.size() && !cancel_; b = next_++) {
            const std::span<const SizeRun> runs(runs_.data() + batches_[b].firstRun,
                                                batches_[b].endRun - batches_[b].firstRun);
            std::vector<ClassifiedRun> classes;
            for (RunClasses& found : ClassifyRuns(files_, runs, accuracy_, cancel_, folders_, shortage_, memory_,
                                                  pictures_ != nullptr ? &pictures_->pictures : nullptr)) {
                classes.push_back(ClassifiedRun{std::move(found), {}});
            }
            if (pictures_ != nullptr) MarkMatches(classes);
            {
                std::lock_guard lock(mutex_);
                results_[b] = std::move(classes);
                done_[b] = true;
            }
            ready_.notify_all();
        }
    }

    void MarkMatches(std::vector<ClassifiedRun>& classified)
    {
        for (ClassifiedRun& run : classified) {
            for (const std::vector<std::size_t>& members : run.classes) {
                run.matches.push_back(MatchOfClass(*pictures_, members, accuracy_, folders_, cancel_));
            }
        }
    }

    const std::vector<FileEntry>& files_;
    const std::vector<SizeRun>& runs_;
    const std::vector<Batch> batches_;
    const int accuracy_;
    ContentMemory* const memory_;
    const PictureRuns* const pictures_;
    std::vector<std::vector<ClassifiedRun>> results_;
    std::vector<bool> done_;
    std::size_t batch_ = 0;  // the batch of the run the caller is at
    bool isTaken_ = false;   // its results are in taken_
    std::vector<ClassifiedRun> taken_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::atomic<std::size_t> next_{0};
    std::atomic<bool> cancel_{false};
    FolderHandles folders_;
    DescriptorShortage shortage_;
    std::vector<std::thread> workers_;
};

// Keeps the figures of Step 2 and turns them into ComparisonStats.
class ComparisonProgress {
public:
    ComparisonProgress(const ScanClock& clock, int64_t totalFiles) : clock_(clock), startTick_(clock.Now())
    {
        stats_.totalFiles = totalFiles;
    }

    void AddGroupMember(uint64_t size)
    {
        ++stats_.duplicates;
        stats_.spaceUsed += size;
    }
    void AddGroup() { ++stats_.groups; }
    int64_t Total() const { return stats_.totalFiles; }

    // The figures at the start of the pass whose anchor is file i.
    const ComparisonStats& At(int64_t i)
    {
        const int64_t now = clock_.Now();
        if (now != startTick_ && i > 0) rate_ = static_cast<int64_t>(static_cast<double>(i) / ((now - startTick_) / 1000.0));
        stats_.filesScanned = i;
        stats_.elapsedSeconds = clock_.ElapsedSeconds();
        stats_.remainingSeconds = rate_ != 0 ? (stats_.totalFiles - i) / rate_ + 1 : 1;
        stats_.progress = stats_.totalFiles > 0 ? 100.0 / static_cast<double>(stats_.totalFiles) * static_cast<double>(i) : 0.0;
        return stats_;
    }

private:
    const ScanClock& clock_;
    const int64_t startTick_;
    int64_t rate_ = 0;
    ComparisonStats stats_;
};

// The members of a class, dropping any path already in it: a file is never its own duplicate.
std::vector<std::size_t> DistinctPaths(const std::vector<FileEntry>& files, const std::vector<std::size_t>& members)
{
    std::unordered_set<std::string_view> seen;
    std::vector<std::size_t> kept;
    for (const std::size_t k : members) {
        if (seen.insert(files[k].path).second) kept.push_back(k);
    }
    return kept;
}

class Grouping {
public:
    Grouping(const std::vector<FileEntry>& files, std::vector<DuplicateEntry>& duplicates, ComparisonProgress& progress)
        : files_(files), duplicates_(duplicates), progress_(progress)
    {
    }

    void Add(const std::vector<std::size_t>& members, GroupMatch match = GroupMatch::Identical)
    {
        const std::vector<std::size_t> kept = DistinctPaths(files_, members);
        if (kept.size() < 2) return;
        for (const std::size_t k : kept) {
            const FileEntry& file = files_[k];
            duplicates_.push_back(
                DuplicateEntry{file.path, file.size, group_, file.modifiedNs, file.rootLength, file.identity, match});
            progress_.AddGroupMember(files_[k].size);
        }
        progress_.AddGroup();
        ++group_;
    }

private:
    const std::vector<FileEntry>& files_;
    std::vector<DuplicateEntry>& duplicates_;
    ComparisonProgress& progress_;
    int64_t group_ = 0;
};

// The checkpoint at the start of a pass: an aborted scan, or a confirmed stop, ends the comparison.
ScanFlow PassCheckpoint(ScanControl& control, ScanObserver& observer, ScanClock& clock)
{
    if (control.isAborted) {
        observer.OnAborting();
        control.isStopRequested = false;
        return ScanFlow::Stop;
    }
    return CheckStopRequest(control, observer, clock);
}

// The comparison cannot go on: the files it found equal so far are not all there are, so the
// scan ends as aborted with no group, and says why.
void FailForDescriptors(const DescriptorShortage::Failure& failure, ScanControl& control, ScanObserver& observer,
                        std::vector<DuplicateEntry>& duplicates)
{
    duplicates.clear();
    control.isAborted = true;
    observer.OnScanFailed(failure.folder, failure.error);
    observer.OnAborting();
}

}  // namespace

std::vector<uint64_t> DecidingPositions(uint64_t S, int accuracy)
{
    const SignatureLayout layout(S, accuracy);
    std::vector<uint64_t> positions;
    if (!layout.IsSampled()) {
        for (uint64_t n = 1; n <= S; ++n) positions.push_back(n);
        return positions;
    }
    for (uint64_t n = 1; n <= layout.Depth(); ++n) positions.push_back(layout.SampledPosition(n));
    for (uint64_t n = 1; n <= layout.Depth(); ++n) positions.push_back(n);
    return positions;
}

bool FilesEqual(const FileEntry& a, const FileEntry& b, int accuracy, bool isSearchZeroByte)
{
    if (a.path == b.path) return false;
    if (a.size == 0 && b.size == 0) return isSearchZeroByte;
    if (a.size != b.size) return false;
    FileIdentity ia;
    FileIdentity ib;
    const UniqueFd fa = OpenCollectedFile(a, ia);
    const UniqueFd fb = OpenCollectedFile(b, ib);
    if (!fa.IsOpen() || !fb.IsOpen() || ia == ib) return false;
    for (const uint64_t position : DecidingPositions(a.size, accuracy)) {
        unsigned char ca = 0;
        unsigned char cb = 0;
        const auto offset = static_cast<off_t>(position - 1);
        if (pread(fa.Get(), &ca, 1, offset) != 1 || pread(fb.Get(), &cb, 1, offset) != 1) return false;
        if (ca != cb) return false;
    }
    return true;
}

namespace {

// The runs the comparison goes through, over the files it reads: each with where it starts among
// all the files, for the progress figures.
struct ComparedRuns {
    const std::vector<FileEntry>& files;
    const std::vector<SizeRun>& runs;
    const std::vector<std::size_t>* starts;  // null: a run starts at its first file
    const PictureRuns* pictures;             // null: whole files are compared
};

void CompareRuns(const ComparedRuns& compared, const ScanParameters& parameters, ScanControl& control,
                 ScanObserver& observer, ScanClock& clock, std::vector<DuplicateEntry>& duplicates,
                 ComparisonProgress& progress)
{
    const std::vector<FileEntry>& files = compared.files;
    Grouping grouping(files, duplicates, progress);
    std::vector<SizeRun> readRuns;
    for (const SizeRun& run : compared.runs) {
        if (files[run.begin].size > 0) readRuns.push_back(run);
    }
    ClassifierPool pool(files, readRuns, parameters.accuracy, parameters.memory.get(), compared.pictures);

    std::size_t nextRead = 0;
    for (std::size_t i = 0; i < compared.runs.size(); ++i) {
        const SizeRun& run = compared.runs[i];
        if (PassCheckpoint(control, observer, clock) == ScanFlow::Stop) return;
        const std::size_t start = compared.starts != nullptr ? (*compared.starts)[i] : run.begin;
        observer.OnComparisonProgress(progress.At(static_cast<int64_t>(start)));
        if (files[run.begin].size == 0) {
            if (parameters.isSearchZeroByte) grouping.Add(DistinctCheckedFiles(files, run.begin, run.end));
            continue;
        }
        const std::size_t r = nextRead++;
        while (!pool.WaitFor(r, std::chrono::milliseconds(10))) {
            if (parameters.isCrashProtection) observer.Yield();
            if (CheckStopRequest(control, observer, clock) == ScanFlow::Stop) return;
            if (const auto failure = pool.HardLimit(clock.Now())) {
                FailForDescriptors(*failure, control, observer, duplicates);
                return;
            }
        }
        const ClassifiedRun classified = pool.Take(r);
        for (std::size_t c = 0; c < classified.classes.size(); ++c) {
            const GroupMatch match = c < classified.matches.size() ? classified.matches[c] : GroupMatch::Identical;
            grouping.Add(classified.classes[c], match);
        }
        if (parameters.isCrashProtection) observer.Yield();
    }
    if (PassCheckpoint(control, observer, clock) == ScanFlow::Stop) return;
    observer.OnComparisonProgress(progress.At(static_cast<int64_t>(progress.Total())));
}

// The picture data of every file, found on the workers while this thread hears a stop; nothing
// after a confirmed stop or when descriptors run out (the scan then fails as a byte scan does).
std::optional<std::vector<PictureData>> FindPictures(const std::vector<FileEntry>& files,
                                                     const ScanParameters& parameters, ScanControl& control,
                                                     ScanObserver& observer, ScanClock& clock,
                                                     std::vector<DuplicateEntry>& duplicates)
{
    FolderHandles folders(FolderHandleCapacity());
    PictureDataSearch search(files, *parameters.pictures, folders, WorkerCount());
    while (!search.WaitDone(std::chrono::milliseconds(10))) {
        if (parameters.isCrashProtection) observer.Yield();
        if (CheckStopRequest(control, observer, clock) == ScanFlow::Stop) return std::nullopt;
        if (const auto failure = search.HardLimit(clock.Now(), kHardLimitMs)) {
            FailForDescriptors(*failure, control, observer, duplicates);
            return std::nullopt;
        }
    }
    return search.Take();
}

}  // namespace

void GroupEqualFiles(const std::vector<FileEntry>& files, const ScanParameters& parameters, ScanControl& control,
                     ScanObserver& observer, ScanClock& clock, std::vector<DuplicateEntry>& duplicates)
{
    duplicates.clear();
    ComparisonProgress progress(clock, static_cast<int64_t>(files.size()));
    if (!control.isAborted) observer.OnComparisonStarted();

    if (parameters.matchMode == MatchMode::Picture && parameters.pictures != nullptr && !control.isAborted) {
        std::optional<std::vector<PictureData>> found = FindPictures(files, parameters, control, observer, clock, duplicates);
        if (!found) return;
        const PictureRuns pictures = RunsOfEqualPicture(files, std::move(*found));
        ScanParameters withoutMemory = parameters;
        withoutMemory.memory.reset();  // it knows digests of file bytes, not of picture data
        CompareRuns(ComparedRuns{pictures.files, pictures.runs, &pictures.starts, &pictures}, withoutMemory, control,
                    observer, clock, duplicates, progress);
        return;
    }
    const std::vector<SizeRun> runs = control.isAborted ? std::vector<SizeRun>{} : RunsOfEqualSize(files);
    CompareRuns(ComparedRuns{files, runs, nullptr, nullptr}, parameters, control, observer, clock, duplicates, progress);
}

void FindDuplicates(std::vector<FileEntry>& files, const ScanParameters& parameters, ScanControl& control,
                    ScanObserver& observer, ScanClock& clock, std::vector<DuplicateEntry>& duplicates)
{
    OrderBySize(files, parameters, observer, clock);
    GroupEqualFiles(files, parameters, control, observer, clock, duplicates);
}

}  // namespace tallowmere
