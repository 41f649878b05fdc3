#include "scan/PictureDataSearch.h"

#include <cerrno>

#include "scan/FolderHandles.h"
#include "scan/PictureDataSource.h"

namespace tallowmere {

namespace {

constexpr std::size_t kBlock = 64;  // files a worker takes at a time

}  // namespace

PictureDataSearch::PictureDataSearch(const std::vector<FileEntry>& files, const PictureDataSource& source,
                                     FolderHandles& folders, unsigned workers)
    : files_(files), source_(source), folders_(folders), pictures_(files.size())
{
    const std::size_t wanted = (files.size() + kBlock - 1) / kBlock;
    // Counted before any starts: a worker that ends at once counts itself off.
    const auto count = static_cast<unsigned>(std::min<std::size_t>(workers, wanted));
    running_ = count;
    for (unsigned k = 0; k < count; ++k) workers_.emplace_back([this] { Work(); });
}

PictureDataSearch::~PictureDataSearch()
{
    cancel_ = true;
    for (std::thread& worker : workers_) worker.join();
}

bool PictureDataSearch::WaitDone(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    return done_.wait_for(lock, timeout, [&] { return running_ == 0; });
}

std::optional<DescriptorShortage::Failure> PictureDataSearch::HardLimit(int64_t now, int64_t limitMs)
{
    return shortage_.HardLimit(now, limitMs);
}

void PictureDataSearch::Work()
{
    {
        const DescriptorShortage::Reader reader(shortage_);
        for (std::size_t begin = next_.fetch_add(kBlock); begin < files_.size(); begin = next_.fetch_add(kBlock)) {
            const std::size_t end = std::min(files_.size(), begin + kBlock);
            for (std::size_t k = begin; k < end; ++k) {
                if (cancel_.load(std::memory_order_relaxed)) break;
                pictures_[k] = Find(files_[k]);
            }
        }
    }
    {
        std::lock_guard lock(mutex_);
        --running_;
    }
    done_.notify_all();
}

PictureData PictureDataSearch::Find(const FileEntry& file)
{
    if (file.size == 0) return PictureData{};
    const UniqueFd fd = Open(file);
    if (!fd.IsOpen()) return WholeFilePicture(file.size);  // the comparison finds it unreadable too
    PictureData data = source_.Find(fd.Get(), file.size);
    // Picture data of no bytes would compare as an empty file: such a file is compared whole.
    if (data.Length() == 0) return WholeFilePicture(file.size);
    return data;
}

// A file that cannot be opened for want of a descriptor is waited for, holding none, as the
// comparison's readers wait; a stop ends the wait.
UniqueFd PictureDataSearch::Open(const FileEntry& file)
{
    std::optional<DescriptorShortage::Wait> wait;
    bool hasGivenBack = false;
    while (true) {
        FileIdentity identity = file.identity;
        UniqueFd fd = folders_.Open(file, identity);
        const int error = errno;
        if (fd.IsOpen() || (error != EMFILE && error != ENFILE)) return fd;
        if (cancel_.load(std::memory_order_relaxed)) return fd;
        if (!hasGivenBack) {
            hasGivenBack = true;
            folders_.GiveBack();
            continue;
        }
        if (!wait) wait.emplace(shortage_, file.path, error);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace tallowmere
