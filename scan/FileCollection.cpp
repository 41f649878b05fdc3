#include "scan/FileCollection.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <thread>
#include <utility>

#include "scan/AsciiText.h"
#include "scan/OpenPath.h"
#include "scan/SearchRoots.h"
#include "scan/StopPrompt.h"
#include "scan/UniqueFd.h"

namespace tallowmere {

namespace {

// Windows-style match of a lower-cased pattern against a name: '*' any run, '?' one character.
bool WildcardMatch(const std::string& pattern, const std::string& name)
{
    std::size_t p = 0, n = 0, starP = std::string::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == LowerAscii(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool EndsWithLower(const std::string& name, const std::string& lowerSuffix)
{
    if (name.size() < lowerSuffix.size()) return false;
    const std::size_t start = name.size() - lowerSuffix.size();
    for (std::size_t k = 0; k < lowerSuffix.size(); ++k) {
        if (LowerAscii(name[start + k]) != lowerSuffix[k]) return false;
    }
    return true;
}

// Closes a directory stream when it goes out of scope.
struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

struct FolderIdentity {
    dev_t device;
    ino_t inode;
    auto operator<=>(const FolderIdentity&) const = default;
};

struct ListedFile {
    std::string name;
    uint64_t size;
    int64_t modified;  // nanoseconds since the epoch, from the same stat as the size
    FileIdentity identity;
    int64_t changed;   // status-change time, as modified
};

bool IsShortOfDescriptors(int error) { return error == EMFILE || error == ENFILE; }

// IsExcludedFolder(folder + name + "/") without putting that path together: the cost of a
// sub-folder does not grow with the depth of its folder.
bool IsExcludedSubFolder(std::string_view folder, std::string_view name, const std::vector<FolderEntry>& excludedFolders)
{
    return std::any_of(excludedFolders.begin(), excludedFolders.end(), [&](const FolderEntry& e) {
        std::string_view excluded = e.path;
        if (!e.isActive || excluded.size() > folder.size() + name.size() + 1) return false;
        const std::size_t inFolder = std::min(excluded.size(), folder.size());
        if (excluded.substr(0, inFolder) != folder.substr(0, inFolder)) return false;
        excluded.remove_prefix(inFolder);
        const std::size_t inName = std::min(excluded.size(), name.size());
        if (excluded.substr(0, inName) != name.substr(0, inName)) return false;
        excluded.remove_prefix(inName);
        return excluded.empty() || excluded == "/";
    });
}

// A queued folder: its name below its parent, or for a search root the root's path. Keeping
// only names bounds the queue's memory by the tree's names, not by depth times path length; a
// folder's whole path exists only from the first time it is needed until the walk has taken it.
struct QueuedFolder {
    static constexpr std::size_t kNoParent = static_cast<std::size_t>(-1);
    std::size_t parent = kNoParent;
    std::string name;
    std::size_t rootLength = 0;               // leading bytes of the path that name its search root
    std::shared_ptr<const std::string> path;  // ends with '/'
};

// What a worker needs to open and read one folder.
struct FolderJob {
    std::shared_ptr<const std::string> path;
    std::string name;
    std::size_t rootLength = 0;
    bool isRoot = false;
    std::shared_ptr<const UniqueFd> parent;  // the parent folder, still open, or nothing
    bool keepsHandle = false;                // keep this folder open when it has sub-folders
};

// What one folder contributes: its files that pass the switches, with their sizes, and its
// sub-folders, each sorted by name so that the walk's order does not depend on the file system.
struct FolderListing {
    bool opened = false;
    bool listingFailed = false;
    int openError = 0;  // errno of a folder that could not be opened
    FolderIdentity identity{};
    std::vector<ListedFile> files;
    std::vector<std::string> folders;
    UniqueFd handle;    // the folder itself, for opening its sub-folders inside it
};

bool IsHidden(const char* name) { return name[0] == '.'; }

unsigned char TypeOf(int dirFd, const char* name)
{
    struct stat st {};
    if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return DT_UNKNOWN;
    if (S_ISDIR(st.st_mode)) return DT_DIR;
    if (S_ISREG(st.st_mode)) return DT_REG;
    return DT_UNKNOWN;
}

int64_t Nanoseconds(const struct timespec& time) { return static_cast<int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec; }

// Opens the folder of a job. A sub-folder of a folder still open is opened inside it by its name;
// any other folder by its path. Roots may be links the user named; below its root a folder is
// opened without following a link in any part of its path, so a folder swapped for a link is not
// entered. Returns the descriptor or -1 with errno set.
int OpenFolder(const FolderJob& job)
{
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    if (job.parent) return openat(job.parent->Get(), job.name.c_str(), flags | O_NOFOLLOW);
    if (job.isRoot) return OpenPath(*job.path, flags);
    return OpenWithoutLinks(*job.path, job.rootLength, flags);
}

// Opens a folder and reads it. Safe on any thread; a stop ends the reading between two entries.
FolderListing ListFolder(const FolderJob& job, const ScanParameters& parameters, const FilePatternMatcher& matcher,
                         const FolderEntryReader& readEntry, const std::atomic<bool>& isStopping)
{
    FolderListing listing;
    const std::string& folder = *job.path;
    const int fd = OpenFolder(job);
    if (fd < 0) {
        listing.openError = errno;
        return listing;
    }
    const DirHandle dir(fdopendir(fd));
    if (!dir) {
        close(fd);
        return listing;
    }
    struct stat folderStat {};
    if (fstat(fd, &folderStat) != 0) return listing;
    listing.opened = true;
    listing.identity = {folderStat.st_dev, folderStat.st_ino};

    std::vector<std::string> names;
    errno = 0;
    while (const dirent* entry = readEntry(dir.get(), folder)) {
        if (isStopping.load(std::memory_order_relaxed)) return listing;
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        if (IsHidden(name) && !parameters.isSearchHidden) continue;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) type = TypeOf(fd, name);
        if (type == DT_DIR) {
            listing.folders.emplace_back(name);
        } else if (type == DT_REG && matcher.Matches(name)) {
            names.emplace_back(name);
        }
        errno = 0;
    }
    if (errno != 0) {
        listing.listingFailed = true;
        names.clear();
    }
    std::sort(names.begin(), names.end());
    std::sort(listing.folders.begin(), listing.folders.end());
    // Kept open, its sub-folders are opened inside it; if no descriptor is free, by their paths.
    if (job.keepsHandle && parameters.isCheckSubFolders && !listing.folders.empty()) {
        listing.handle = UniqueFd(fcntl(fd, F_DUPFD_CLOEXEC, 0));
    }

    for (std::string& name : names) {
        if (isStopping.load(std::memory_order_relaxed)) return listing;
        struct stat st {};
        if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // vanished
        if (!S_ISREG(st.st_mode)) continue;
        if (!parameters.isSearchReadOnly && (st.st_mode & S_IWUSR) == 0) continue;
        const FileIdentity identity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), true};
        listing.files.push_back(
            ListedFile{std::move(name), static_cast<uint64_t>(st.st_size), Nanoseconds(st.st_mtim), identity,
                       Nanoseconds(st.st_ctim)});
    }
    return listing;
}

// Folders whose sub-folders are still to be listed, kept with their paths and, descriptors
// allowing, open: a sub-folder is then opened inside its parent by its name and its path is the
// parent's and its name, so a folder costs the same however deep it lies. Bounded in number: a
// folder whose parent is not kept is opened by its path and its path put together from the names.
std::size_t KeptFolderCapacity()
{
    rlimit limit{};
    const uint64_t descriptors = getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 1024;
    return static_cast<std::size_t>(std::min<uint64_t>(descriptors / 8, 256));
}

// Lists the folders of the queue on worker threads, ahead of the walk, which takes the listings
// in queue order. Only the walk adds to the queue, so the order is that of a plain breadth-first
// walk; the workers only save the walk's thread the waiting on the file system.
class FolderLister {
public:
    FolderLister(const ScanParameters& parameters, const FolderEntryReader& readEntry,
                 const std::vector<std::string>& roots)
        : parameters_(parameters), matcher_(parameters.filePattern), readEntry_(readEntry),
          keptCapacity_(KeptFolderCapacity())
    {
        for (const std::string& root : roots) {
            queue_.push_back(QueuedFolder{QueuedFolder::kNoParent, root, NormalizeFolderPath(root).size(), nullptr});
        }
        const unsigned count = std::clamp(std::thread::hardware_concurrency(), 2U, 4U);
        for (unsigned k = 0; k < count; ++k) workers_.emplace_back([this] { Work(); });
    }
    ~FolderLister()
    {
        {
            const std::lock_guard lock(mutex_);
            isStopping_ = true;
        }
        queued_.notify_all();
        ended_.notify_all();
        for (std::thread& worker : workers_) worker.join();
    }
    FolderLister(const FolderLister&) = delete;
    FolderLister& operator=(const FolderLister&) = delete;

    std::size_t Size()
    {
        const std::lock_guard lock(mutex_);
        return queue_.size();
    }

    // The path of folder q, ending with '/'.
    std::shared_ptr<const std::string> FolderAt(std::size_t q)
    {
        const std::lock_guard lock(mutex_);
        return PathOf(q);
    }

    // Bytes of folder q's path that name its search root.
    std::size_t RootLengthOf(std::size_t q)
    {
        const std::lock_guard lock(mutex_);
        return queue_[q].rootLength;
    }

    // Queues the named sub-folders of folder q; called for every folder the walk has taken, with
    // no names when nothing below it is to be walked.
    void Append(std::size_t q, std::vector<std::string> names)
    {
        {
            const std::lock_guard lock(mutex_);
            const auto kept = kept_.find(q);
            if (names.empty()) {
                if (kept != kept_.end()) kept_.erase(kept);
                return;
            }
            const std::size_t rootLength = queue_[q].rootLength;
            for (std::string& name : names) queue_.push_back(QueuedFolder{q, std::move(name), rootLength, nullptr});
            if (kept != kept_.end()) kept->second.lastChild = queue_.size() - 1;
        }
        queued_.notify_all();
    }

    // Waits up to the timeout for the listing of folder q; takes it when it is there.
    std::optional<FolderListing> Take(std::size_t q, std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(mutex_);
        if (!listed_.wait_for(lock, timeout, [&] { return listings_.count(q) > 0; })) return std::nullopt;
        FolderListing listing = std::move(listings_[q]);
        listings_.erase(q);
        taken_ = q + 1;
        queue_[q].path.reset();
        // Parents whose sub-folders have all been taken are needed no more.
        while (!kept_.empty() && kept_.begin()->second.lastChild < taken_) kept_.erase(kept_.begin());
        lock.unlock();
        queued_.notify_all();
        return listing;
    }

private:
    // Folders listed ahead of the walk, at most; bounds the memory the listings hold.
    static constexpr std::size_t kLookahead = 512;
    static constexpr std::size_t kUnknown = static_cast<std::size_t>(-1);

    struct KeptFolder {
        std::shared_ptr<const UniqueFd> handle;  // nothing once descriptors ran short
        std::shared_ptr<const std::string> path;
        std::size_t lastChild = kUnknown;        // queue position of its last sub-folder, once queued
    };

    void Work()
    {
        std::unique_lock lock(mutex_);
        while (true) {
            queued_.wait(lock, [&] { return isStopping_ || (next_ < queue_.size() && next_ < taken_ + kLookahead); });
            if (isStopping_) return;
            const std::size_t q = next_++;
            FolderListing listing = List(q, lock);
            listings_.emplace(q, std::move(listing));
            listed_.notify_all();
        }
    }

    // Lists folder q; called with the mutex held, which it lets go while the folder is read. A
    // folder that cannot be opened for want of descriptors is tried again once the walk has given
    // back the folders it keeps open, and again each time another worker gives back what it held;
    // it has failed only when nothing of the walk's holds a descriptor any more.
    FolderListing List(std::size_t q, std::unique_lock<std::mutex>& lock)
    {
        while (true) {
            FolderListing listing;
            uint64_t endedBefore = 0;
            {
                const FolderJob job = JobOf(q);
                endedBefore = listingsEnded_;
                ++listingsRunning_;
                lock.unlock();
                listing = ListFolder(job, parameters_, matcher_, readEntry_, isStopping_);
                lock.lock();
                --listingsRunning_;
                if (!IsShortOfDescriptors(listing.openError) || isStopping_) {
                    ++listingsEnded_;
                    ended_.notify_all();
                    Keep(q, job.path, std::move(listing.handle));
                    return listing;
                }
            }  // the job's hold on its parent folder ends here, before any waiting
            const uint64_t endedNow = ++listingsEnded_;
            ended_.notify_all();
            if (isKeepingHandles_) {
                isKeepingHandles_ = false;
                for (auto& [position, kept] : kept_) kept.handle.reset();
                continue;
            }
            if (endedNow - endedBefore > 1) continue;  // another worker gave its descriptors back meanwhile
            if (listingsRunning_ == 0) return listing;  // nothing of the walk's holds one: the limit is hard
            ended_.wait(lock, [&] { return listingsEnded_ != endedNow || isStopping_; });
        }
    }

    // Called with the mutex held.
    FolderJob JobOf(std::size_t q)
    {
        const QueuedFolder& folder = queue_[q];
        FolderJob job{PathOf(q), folder.name, folder.rootLength, folder.parent == QueuedFolder::kNoParent, nullptr,
                      isKeepingHandles_ && kept_.size() < keptCapacity_};
        if (const auto kept = kept_.find(folder.parent); kept != kept_.end()) job.parent = kept->second.handle;
        return job;
    }

    // Keeps a listed folder that has sub-folders for them, while there is room; called with the mutex held.
    void Keep(std::size_t q, std::shared_ptr<const std::string> path, UniqueFd handle)
    {
        if (!handle.IsOpen() || kept_.size() >= keptCapacity_) return;
        kept_.emplace(q, KeptFolder{std::make_shared<const UniqueFd>(std::move(handle)), std::move(path)});
    }

    // The path of folder q, ending with '/', put together once; called with the mutex held.
    std::shared_ptr<const std::string> PathOf(std::size_t q)
    {
        QueuedFolder& folder = queue_[q];
        if (!folder.path) folder.path = std::make_shared<const std::string>(BuildPath(q));
        return folder.path;
    }

    std::string BuildPath(std::size_t q) const
    {
        const QueuedFolder& folder = queue_[q];
        if (folder.parent == QueuedFolder::kNoParent) return NormalizeFolderPath(folder.name);
        if (const auto kept = kept_.find(folder.parent); kept != kept_.end()) {
            const std::string& parentPath = *kept->second.path;
            std::string path;
            path.reserve(parentPath.size() + folder.name.size() + 1);
            path.append(parentPath).append(folder.name).push_back('/');
            return path;
        }
        std::vector<const std::string*> names;
        for (; queue_[q].parent != QueuedFolder::kNoParent; q = queue_[q].parent) names.push_back(&queue_[q].name);
        std::string path = NormalizeFolderPath(queue_[q].name);
        for (auto name = names.rbegin(); name != names.rend(); ++name) path.append(**name).push_back('/');
        return path;
    }

    const ScanParameters& parameters_;
    const FilePatternMatcher matcher_;
    const FolderEntryReader& readEntry_;
    const std::size_t keptCapacity_;
    std::mutex mutex_;
    std::condition_variable queued_;
    std::condition_variable listed_;
    std::condition_variable ended_;
    std::deque<QueuedFolder> queue_;
    std::map<std::size_t, FolderListing> listings_;
    std::map<std::size_t, KeptFolder> kept_;
    bool isKeepingHandles_ = true;
    std::size_t listingsRunning_ = 0;
    uint64_t listingsEnded_ = 0;
    std::size_t next_ = 0;
    std::size_t taken_ = 0;
    std::atomic<bool> isStopping_{false};  // set under the mutex; read without it while listing
    std::vector<std::thread> workers_;
};

class Walker {
public:
    Walker(const std::vector<FolderEntry>& excluded, const ScanParameters& parameters, ScanControl& control,
           ScanObserver& observer, ScanClock& clock, const FolderEntryReader& readEntry, std::vector<FileEntry>& files,
           std::vector<std::string>* walkedFolders)
        : excluded_(excluded), parameters_(parameters), control_(control), observer_(observer), clock_(clock),
          readEntry_(readEntry), files_(files), walkedFolders_(walkedFolders)
    {
    }

    void Walk(const std::vector<std::string>& roots)
    {
        FolderLister lister(parameters_, readEntry_, roots);
        for (std::size_t q = 0; q < lister.Size(); ++q) {
            if (CheckStopRequest(control_, observer_, clock_) == ScanFlow::Stop) return;
            const std::shared_ptr<const std::string> folder = lister.FolderAt(q);
            if (!control_.isAborted) observer_.OnFolderEntered(*folder);
            const std::optional<FolderListing> listing = Wait(lister, q);
            if (!listing) return;  // stopped while the folder was being listed
            if (IsShortOfDescriptors(listing->openError)) {
                Fail(*folder, listing->openError);
                return;
            }
            // A folder reached twice (listed twice, or a bind mount) is walked once.
            if (!listing->opened || !walked_.insert(listing->identity).second) {
                lister.Append(q, {});
                continue;
            }
            const uint32_t folderNumber = q < UINT32_MAX ? static_cast<uint32_t>(q + 1) : 0;
            if (Collect(*folder, lister.RootLengthOf(q), folderNumber, *listing) == ScanFlow::Stop) return;  // the result limit or a stop
            lister.Append(q, parameters_.isCheckSubFolders ? SubFoldersToWalk(*folder, listing->folders)
                                                           : std::vector<std::string>());
            if (parameters_.isCrashProtection) observer_.Yield();
        }
    }

private:
    // The listing of folder q, once a worker has it; nothing when the user stops the scan meanwhile.
    std::optional<FolderListing> Wait(FolderLister& lister, std::size_t q)
    {
        while (true) {
            if (auto listing = lister.Take(q, std::chrono::milliseconds(10))) return listing;
            if (parameters_.isCrashProtection) observer_.Yield();
            if (CheckStopRequest(control_, observer_, clock_) == ScanFlow::Stop) return std::nullopt;
        }
    }

    // A folder could not be opened for want of descriptors and nothing of the walk's held any: the
    // files collected are not all there are, so the scan ends as aborted, and says why.
    void Fail(const std::string& folder, int error)
    {
        control_.isAborted = true;
        observer_.OnScanFailed(folder, error);
    }

    // Adds the folder's files to the collected list; Stop when the result limit or a stop ends the walk.
    ScanFlow Collect(const std::string& folder, std::size_t rootLength, uint32_t folderNumber, const FolderListing& listing)
    {
        if (listing.listingFailed) {
            observer_.OnListingFailed(folder);
            return ScanFlow::Go;
        }
        const std::string& prefix = folder;  // ends with '/'
        for (const ListedFile& file : listing.files) {
            // A folder of a million files is a long wait: a stop is heard between its files.
            if (CheckStopRequest(control_, observer_, clock_) == ScanFlow::Stop) return ScanFlow::Stop;
            files_.push_back(
                FileEntry{prefix + file.name, file.size, file.modified, static_cast<uint32_t>(rootLength), folderNumber,
                          file.identity, file.changed});
            observer_.OnFileCollected(static_cast<int64_t>(files_.size()), clock_.ElapsedSeconds());
            // A folder of many thousand files must not freeze the window.
            if (parameters_.isCrashProtection) observer_.Yield();
            if (parameters_.maxResults > 0 && static_cast<int64_t>(files_.size()) >= parameters_.maxResults) {
                return ScanFlow::Stop;
            }
        }
        if (walkedFolders_ != nullptr) walkedFolders_->push_back(folder);
        return ScanFlow::Go;
    }

    // The names of the sub-folders that no exclusion keeps out.
    std::vector<std::string> SubFoldersToWalk(const std::string& folder, const std::vector<std::string>& names) const
    {
        std::vector<std::string> kept;
        for (const std::string& name : names) {
            if (!IsExcludedSubFolder(folder, name, excluded_)) kept.push_back(name);
        }
        return kept;
    }

    const std::vector<FolderEntry>& excluded_;
    const ScanParameters& parameters_;
    ScanControl& control_;
    ScanObserver& observer_;
    ScanClock& clock_;
    const FolderEntryReader& readEntry_;
    std::vector<FileEntry>& files_;
    std::vector<std::string>* walkedFolders_;  // every folder listed whole, when asked for
    std::set<FolderIdentity> walked_;
};

}  // namespace

FilePatternMatcher::FilePatternMatcher(const std::string& filePattern)
{
    std::size_t start = 0;
    while (start <= filePattern.size()) {
        const std::size_t end = std::min(filePattern.find(';', start), filePattern.size());
        std::string pattern = LowerAscii(filePattern.substr(start, end - start));
        start = end + 1;
        if (pattern.empty()) continue;
        // "*.ext" is by far the common form: a suffix test, no backtracking.
        const bool isPlainExtension = pattern.size() > 2 && pattern[0] == '*' && pattern[1] == '.' &&
                                      pattern.find_first_of("*?", 1) == std::string::npos;
        if (isPlainExtension) {
            extensions_.push_back(pattern.substr(1));
        } else {
            patterns_.push_back(std::move(pattern));
        }
    }
}

bool FilePatternMatcher::Matches(const std::string& name) const
{
    for (const std::string& extension : extensions_) {
        if (EndsWithLower(name, extension)) return true;
    }
    return std::any_of(patterns_.begin(), patterns_.end(),
                       [&name](const std::string& pattern) { return WildcardMatch(pattern, name); });
}

bool IsExcludedFolder(const std::string& folder, const std::vector<FolderEntry>& excludedFolders)
{
    return std::any_of(excludedFolders.begin(), excludedFolders.end(), [&folder](const FolderEntry& e) {
        return e.isActive && folder.size() >= e.path.size() && folder.compare(0, e.path.size(), e.path) == 0;
    });
}

const dirent* ReadFolderEntry(DIR* dir, const std::string& /*folder*/)
{
    return readdir(dir);
}

void CollectFiles(const std::vector<FolderEntry>& searchRoots, const std::vector<FolderEntry>& excludedFolders,
                  const ScanParameters& parameters, ScanControl& control, ScanObserver& observer, ScanClock& clock,
                  std::vector<FileEntry>& files, const FolderEntryReader& readEntry,
                  std::vector<std::string>* walkedFolders)
{
    clock.Start();
    files.clear();
    std::vector<std::string> queue;
    for (const FolderEntry& root : searchRoots) {
        // An excluded root, or one under an excluded folder, is not searched at all.
        if (root.isActive && !IsExcludedFolder(NormalizeFolderPath(root.path), excludedFolders)) {
            queue.push_back(root.path);
        }
    }
    if (walkedFolders != nullptr) walkedFolders->clear();
    Walker(excludedFolders, parameters, control, observer, clock, readEntry, files, walkedFolders).Walk(queue);
}

}  // namespace tallowmere
