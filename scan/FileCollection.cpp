#include "scan/FileCollection.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <memory>
#include <set>
#include <utility>

#include "scan/OpenPath.h"
#include "scan/SearchRoots.h"
#include "scan/StopPrompt.h"

namespace tallowmere {

namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerAscii(std::string text)
{
    for (char& c : text) c = LowerAscii(c);
    return text;
}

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

// What one folder contributes: candidate file names and sub-folder names, each sorted by bytes.
struct FolderListing {
    bool opened = false;
    bool listingFailed = false;
    bool alreadyWalked = false;
    std::vector<std::string> files;
    std::vector<std::string> folders;
    int fd = -1;  // owned by dir
    DirHandle dir;
};

bool IsHidden(const char* name) { return name[0] == '.'; }

class Walker {
public:
    Walker(const std::vector<FolderEntry>& excluded, const ScanParameters& parameters, ScanControl& control,
           ScanObserver& observer, ScanClock& clock, std::vector<FileEntry>& files)
        : excluded_(excluded), parameters_(parameters), control_(control), observer_(observer), clock_(clock),
          files_(files), matcher_(parameters.strFilePattern)
    {
    }

    void Walk(std::vector<std::string> queue)
    {
        for (std::size_t q = 0; q < queue.size(); ++q) {
            if (control_.isStopRequested && StopPrompt(control_, observer_, clock_)) return;
            const bool isRoot = q < rootCount_;
            if (!control_.isAborted) observer_.OnFolderEntered(queue[q]);
            FolderListing listing = List(queue[q], isRoot);
            if (!Collect(queue[q], listing)) return;  // the result limit is reached
            if (parameters_.isCheckSubFolders) Enqueue(queue[q], listing.folders, queue);
            if (parameters_.isCrashProtection) observer_.Yield();
        }
    }

    void SetRootCount(std::size_t count) { rootCount_ = count; }

private:
    // Opens a folder and reads its names. Roots may be links the user named; folders below are
    // opened without following links, so a folder swapped for a link is not entered.
    FolderListing List(const std::string& folder, bool isRoot)
    {
        FolderListing listing;
        const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (isRoot ? 0 : O_NOFOLLOW);
        const int fd = OpenPath(folder, flags);
        if (fd < 0) return listing;
        listing.dir.reset(fdopendir(fd));
        if (!listing.dir) {
            close(fd);
            return listing;
        }
        listing.fd = fd;
        listing.opened = true;

        // A folder reached twice (listed twice, or a bind mount) is walked once.
        struct stat folderStat {};
        if (fstat(fd, &folderStat) == 0 && !walked_.insert({folderStat.st_dev, folderStat.st_ino}).second) {
            listing.alreadyWalked = true;
            return listing;
        }

        errno = 0;
        while (const dirent* entry = readdir(listing.dir.get())) {
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
            if (IsHidden(name) && !parameters_.isSearchHidden) continue;
            unsigned char type = entry->d_type;
            if (type == DT_UNKNOWN) type = TypeOf(fd, name);
            if (type == DT_DIR) {
                listing.folders.emplace_back(name);
            } else if (type == DT_REG && matcher_.Matches(name)) {
                listing.files.emplace_back(name);
            }
            errno = 0;
        }
        if (errno != 0) listing.listingFailed = true;
        std::sort(listing.files.begin(), listing.files.end());
        std::sort(listing.folders.begin(), listing.folders.end());
        return listing;
    }

    static unsigned char TypeOf(int dirFd, const char* name)
    {
        struct stat st {};
        if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return DT_UNKNOWN;
        if (S_ISDIR(st.st_mode)) return DT_DIR;
        if (S_ISREG(st.st_mode)) return DT_REG;
        return DT_UNKNOWN;
    }

    // Adds the folder's files to FileList; false when the result limit ends the walk.
    bool Collect(const std::string& folder, const FolderListing& listing)
    {
        if (!listing.opened || listing.alreadyWalked) return true;
        if (listing.listingFailed) {
            observer_.OnListingFailed(folder);
            return true;
        }
        const std::string prefix = NormalizeFolderPath(folder);
        for (const std::string& name : listing.files) {
            struct stat st {};
            if (fstatat(listing.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // vanished
            if (!S_ISREG(st.st_mode)) continue;
            if (!parameters_.isSearchReadOnly && (st.st_mode & S_IWUSR) == 0) continue;
            files_.push_back(FileEntry{prefix + name, static_cast<uint64_t>(st.st_size)});
            observer_.OnFileCollected(static_cast<int64_t>(files_.size()), clock_.ElapsedSeconds());
            // A folder of many thousand files must not freeze the window; stops still wait for its end.
            if (parameters_.isCrashProtection) observer_.Yield();
            if (parameters_.intMaxResults > 0 && static_cast<int64_t>(files_.size()) >= parameters_.intMaxResults) {
                return false;
            }
        }
        return true;
    }

    void Enqueue(const std::string& folder, const std::vector<std::string>& subFolders, std::vector<std::string>& queue)
    {
        const std::string prefix = NormalizeFolderPath(folder);
        for (const std::string& name : subFolders) {
            std::string path = prefix + name + "/";
            if (!IsExcluded(path)) queue.push_back(std::move(path));
        }
    }

    bool IsExcluded(const std::string& folder) const
    {
        return std::any_of(excluded_.begin(), excluded_.end(), [&folder](const FolderEntry& e) {
            return e.isActive && folder.size() >= e.strPath.size() && folder.compare(0, e.strPath.size(), e.strPath) == 0;
        });
    }

    const std::vector<FolderEntry>& excluded_;
    const ScanParameters& parameters_;
    ScanControl& control_;
    ScanObserver& observer_;
    ScanClock& clock_;
    std::vector<FileEntry>& files_;
    FilePatternMatcher matcher_;
    std::set<FolderIdentity> walked_;
    std::size_t rootCount_ = 0;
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

void CollectFiles(const std::vector<FolderEntry>& SearchRoots, const std::vector<FolderEntry>& ExcludedFolders,
                  const ScanParameters& parameters, ScanControl& control, ScanObserver& observer, ScanClock& clock,
                  std::vector<FileEntry>& FileList)
{
    clock.Start();
    FileList.clear();
    std::vector<std::string> queue;
    for (const FolderEntry& root : SearchRoots) {
        if (root.isActive) queue.push_back(root.strPath);
    }
    Walker walker(ExcludedFolders, parameters, control, observer, clock, FileList);
    walker.SetRootCount(queue.size());
    walker.Walk(std::move(queue));
}

}  // namespace tallowmere
