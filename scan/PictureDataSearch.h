#pragma once
// Finding the picture data of every collected file before "Same picture" compares them: on worker
// threads, each file opened as the comparison opens it (no link below its root, the regular file
// of the size the walk saw). A file that cannot be opened or parsed counts as its whole file.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "scan/DescriptorShortage.h"
#include "scan/PictureData.h"
#include "scan/ScanTypes.h"
#include "scan/UniqueFd.h"

namespace tallowmere {

class FolderHandles;
class PictureDataSource;

class PictureDataSearch {
public:
    PictureDataSearch(const std::vector<FileEntry>& files, const PictureDataSource& source, FolderHandles& folders,
                      unsigned workers);
    // Stops the workers between two files and waits for them.
    ~PictureDataSearch();
    PictureDataSearch(const PictureDataSearch&) = delete;
    PictureDataSearch& operator=(const PictureDataSearch&) = delete;

    // Waits up to the timeout; true once every file is done.
    bool WaitDone(std::chrono::milliseconds timeout);
    // The failure once every worker has waited for a descriptor for limitMs, holding none.
    std::optional<DescriptorShortage::Failure> HardLimit(int64_t now, int64_t limitMs);
    // The picture data of each file, in the order of the files, once WaitDone said so.
    std::vector<PictureData> Take() { return std::move(pictures_); }

private:
    void Work();
    PictureData Find(const FileEntry& file);
    UniqueFd Open(const FileEntry& file);

    const std::vector<FileEntry>& files_;
    const PictureDataSource& source_;
    FolderHandles& folders_;
    std::vector<PictureData> pictures_;
    std::atomic<std::size_t> next_{0};
    std::atomic<bool> cancel_{false};
    std::mutex mutex_;
    std::condition_variable done_;
    unsigned running_ = 0;
    DescriptorShortage shortage_;
    std::vector<std::thread> workers_;
};

}  // namespace tallowmere
