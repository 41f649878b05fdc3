#include "scan/FileCollection.h"

#include <dirent.h>
#include <fcntl.h>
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
#include <thread>
#include <utility>

#include "scan/AsciiText.h"
#include "scan/OpenPath.h"
#include "scan/SearchRoots.h"
#include "scan/StopPrompt.h"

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
};

// A queued folder: its name below its parent, or for a search root the root's path. Keeping
// only names bounds the queue's memory by the tree's names, not by depth times path length.
struct QueuedFolder {
    static constexpr std::size_t kNoParent = static_cast<std::size_t>(-1);
    std::size_t parent = kNoParent;
    std::string name;
};

// What one folder contributes: its files that pass the switches, with their sizes, and its
// sub-folders, each sorted by name so that the walk's order does not depend on the file system.
struct FolderListing {
    bool opened = false;
    bool listingFailed = false;
    FolderIdentity identity{};
    std::vector<ListedFile> files;
    std::vector<std::string> folders;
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

int64_t ModifiedNanoseconds(const struct stat& st)
{
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

// Opens a folder and reads it. Roots may be links the user named; below its root (the first
// rootLength bytes) a folder is opened without following a link in any part of its path, so a
// folder swapped for a link is not entered. Safe on any thread; a stop ends the reading between
// two entries.
FolderListing ListFolder(const std::string& folder, std::size_t rootLength, bool isRoot,
                         const ScanParameters& parameters, const FilePatternMatcher& matcher,
                         const FolderEntryReader& readEntry, const std::atomic<bool>& isStopping)
{
    FolderListing listing;
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    const int fd = isRoot ? OpenPath(folder, flags) : OpenWithoutLinks(folder, rootLength, flags);
    if (fd < 0) return listing;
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

    for (std::string& name : names) {
        if (isStopping.load(std::memory_order_relaxed)) return listing;
        struct stat st {};
        if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // vanished
        if (!S_ISREG(st.st_mode)) continue;
        if (!parameters.isSearchReadOnly && (st.st_mode & S_IWUSR) == 0) continue;
        const FileIdentity identity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), true};
        listing.files.push_back(
            ListedFile{std::move(name), static_cast<uint64_t>(st.st_size), ModifiedNanoseconds(st), identity});
    }
    return listing;
}

// Lists the folders of the queue on worker threads, ahead of the walk, which takes the listings
// in queue order. Only the walk adds to the queue, so the order is that of a plain breadth-first
// walk; the workers only save the walk's thread the waiting on the file system.
class FolderLister {
public:
    FolderLister(const ScanParameters& parameters, const FolderEntryReader& readEntry,
                 const std::vector<std::string>& roots)
        : parameters_(parameters), matcher_(parameters.strFilePattern), readEntry_(readEntry), rootCount_(roots.size())
    {
        for (const std::string& root : roots) queue_.push_back(QueuedFolder{QueuedFolder::kNoParent, root});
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
        for (std::thread& worker : workers_) worker.join();
    }
    FolderLister(const FolderLister&) = delete;
    FolderLister& operator=(const FolderLister&) = delete;

    std::size_t Size()
    {
        const std::lock_guard lock(mutex_);
        return queue_.size();
    }

    std::string FolderAt(std::size_t q)
    {
        const std::lock_guard lock(mutex_);
        return PathOf(q);
    }

    // Bytes of folder q's path that name its search root.
    std::size_t RootLengthOf(std::size_t q)
    {
        const std::lock_guard lock(mutex_);
        return RootLength(q);
    }

    // Queues the named sub-folders of folder q.
    void Append(std::size_t q, std::vector<std::string> names)
    {
        if (names.empty()) return;
        {
            const std::lock_guard lock(mutex_);
            for (std::string& name : names) queue_.push_back(QueuedFolder{q, std::move(name)});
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
        lock.unlock();
        queued_.notify_all();
        return listing;
    }

private:
    // Folders listed ahead of the walk, at most; bounds the memory the listings hold.
    static constexpr std::size_t kLookahead = 512;

    void Work()
    {
        std::unique_lock lock(mutex_);
        while (true) {
            queued_.wait(lock, [&] { return isStopping_ || (next_ < queue_.size() && next_ < taken_ + kLookahead); });
            if (isStopping_) return;
            const std::size_t q = next_++;
            const std::string folder = PathOf(q);
            const std::size_t rootLength = RootLength(q);
            lock.unlock();
            FolderListing listing =
                ListFolder(folder, rootLength, q < rootCount_, parameters_, matcher_, readEntry_, isStopping_);
            lock.lock();
            listings_.emplace(q, std::move(listing));
            listed_.notify_all();
        }
    }

    // Called with the mutex held.
    std::size_t RootLength(std::size_t q) const
    {
        while (queue_[q].parent != QueuedFolder::kNoParent) q = queue_[q].parent;
        return NormalizeFolderPath(queue_[q].name).size();
    }

    // The path of folder q, ending with '/'; called with the mutex held.
    std::string PathOf(std::size_t q) const
    {
        std::vector<const std::string*> names;
        for (; queue_[q].parent != QueuedFolder::kNoParent; q = queue_[q].parent) names.push_back(&queue_[q].name);
        std::string path = NormalizeFolderPath(queue_[q].name);
        for (auto name = names.rbegin(); name != names.rend(); ++name) path += **name + '/';
        return path;
    }

    const ScanParameters& parameters_;
    const FilePatternMatcher matcher_;
    const FolderEntryReader& readEntry_;
    const std::size_t rootCount_;
    std::mutex mutex_;
    std::condition_variable queued_;
    std::condition_variable listed_;
    std::deque<QueuedFolder> queue_;
    std::map<std::size_t, FolderListing> listings_;
    std::size_t next_ = 0;
    std::size_t taken_ = 0;
    std::atomic<bool> isStopping_{false};  // set under the mutex; read without it while listing
    std::vector<std::thread> workers_;
};

class Walker {
public:
    Walker(const std::vector<FolderEntry>& excluded, const ScanParameters& parameters, ScanControl& control,
           ScanObserver& observer, ScanClock& clock, const FolderEntryReader& readEntry, std::vector<FileEntry>& files)
        : excluded_(excluded), parameters_(parameters), control_(control), observer_(observer), clock_(clock),
          readEntry_(readEntry), files_(files)
    {
    }

    void Walk(const std::vector<std::string>& roots)
    {
        FolderLister lister(parameters_, readEntry_, roots);
        for (std::size_t q = 0; q < lister.Size(); ++q) {
            if (control_.isStopRequested && StopPrompt(control_, observer_, clock_)) return;
            const std::string folder = lister.FolderAt(q);
            if (!control_.isAborted) observer_.OnFolderEntered(folder);
            const std::optional<FolderListing> listing = Wait(lister, q);
            if (!listing) return;  // stopped while the folder was being listed
            // A folder reached twice (listed twice, or a bind mount) is walked once.
            if (!listing->opened || !walked_.insert(listing->identity).second) continue;
            if (!Collect(folder, lister.RootLengthOf(q), *listing)) return;  // the result limit or a stop ends the walk
            if (parameters_.isCheckSubFolders) lister.Append(q, SubFoldersToWalk(folder, listing->folders));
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
            if (control_.isStopRequested && StopPrompt(control_, observer_, clock_)) return std::nullopt;
        }
    }

    // Adds the folder's files to FileList; false when the result limit or a stop ends the walk.
    bool Collect(const std::string& folder, std::size_t rootLength, const FolderListing& listing)
    {
        if (listing.listingFailed) {
            observer_.OnListingFailed(folder);
            return true;
        }
        const std::string prefix = NormalizeFolderPath(folder);
        for (const ListedFile& file : listing.files) {
            // A folder of a million files is a long wait: a stop is heard between its files.
            if (control_.isStopRequested && StopPrompt(control_, observer_, clock_)) return false;
            files_.push_back(
                FileEntry{prefix + file.name, file.size, file.modified, static_cast<uint32_t>(rootLength), file.identity});
            observer_.OnFileCollected(static_cast<int64_t>(files_.size()), clock_.ElapsedSeconds());
            // A folder of many thousand files must not freeze the window.
            if (parameters_.isCrashProtection) observer_.Yield();
            if (parameters_.intMaxResults > 0 && static_cast<int64_t>(files_.size()) >= parameters_.intMaxResults) {
                return false;
            }
        }
        return true;
    }

    // The names of the sub-folders that no exclusion keeps out.
    std::vector<std::string> SubFoldersToWalk(const std::string& folder, const std::vector<std::string>& names) const
    {
        const std::string prefix = NormalizeFolderPath(folder);
        std::vector<std::string> kept;
        for (const std::string& name : names) {
            if (!IsExcludedFolder(prefix + name + "/", excluded_)) kept.push_back(name);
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
    std::set<FolderIdentity> walked_;
};

}  // namespace

FilePatternMatcher::FilePatternMatcher(const std::string& strFilePattern)
{
    std::size_t start = 0;
    while (start <= strFilePattern.size()) {
        const std::size_t end = std::min(strFilePattern.find(';', start), strFilePattern.size());
        std::string pattern = LowerAscii(strFilePattern.substr(start, end - start));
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

bool IsExcludedFolder(const std::string& folder, const std::vector<FolderEntry>& ExcludedFolders)
{
    return std::any_of(ExcludedFolders.begin(), ExcludedFolders.end(), [&folder](const FolderEntry& e) {
        return e.isActive && folder.size() >= e.strPath.size() && folder.compare(0, e.strPath.size(), e.strPath) == 0;
    });
}

const dirent* ReadFolderEntry(DIR* dir, const std::string& /*folder*/)
{
    return readdir(dir);
}

void CollectFiles(const std::vector<FolderEntry>& SearchRoots, const std::vector<FolderEntry>& ExcludedFolders,
                  const ScanParameters& parameters, ScanControl& control, ScanObserver& observer, ScanClock& clock,
                  std::vector<FileEntry>& FileList, const FolderEntryReader& readEntry)
{
    clock.Start();
    FileList.clear();
    std::vector<std::string> queue;
    for (const FolderEntry& root : SearchRoots) {
        // An excluded root, or one under an excluded folder, is not searched at all.
        if (root.isActive && !IsExcludedFolder(NormalizeFolderPath(root.strPath), ExcludedFolders)) {
            queue.push_back(root.strPath);
        }
    }
    Walker(ExcludedFolders, parameters, control, observer, clock, readEntry, FileList).Walk(queue);
}

}  // namespace tallowmere
