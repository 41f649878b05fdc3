#include "scan/FileReading.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "scan/OpenPath.h"

namespace tallowmere {

namespace {

// Bytes within one span this wide are read with one call and picked out in memory; samples
// further apart than kSparseStep are read one byte each.
constexpr uint64_t kWindow = 256 * 1024;
constexpr uint64_t kSparseStep = 16 * 1024;

}  // namespace

bool ReadFully(int fd, unsigned char* out, uint64_t length, uint64_t offset)
{
    while (length > 0) {
        const ssize_t got = pread(fd, out, length, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        out += got;
        offset += static_cast<uint64_t>(got);
        length -= static_cast<uint64_t>(got);
    }
    return true;
}

SignatureLayout::SignatureLayout(uint64_t size, int accuracy)
    : size_(size),
      depth_(static_cast<uint64_t>(accuracy) > size ? size : static_cast<uint64_t>(accuracy)),
      isSampled_(static_cast<uint64_t>(accuracy) <= size)
{
}

uint64_t SignatureLayout::SampledPosition(uint64_t n) const
{
    const auto position = static_cast<uint64_t>(static_cast<unsigned __int128>(size_) * n / depth_);
    return std::clamp<uint64_t>(position, 1, size_);
}

const std::vector<uint64_t>& SignatureLayout::Extra() const
{
    if (hasExtra_ || !isSampled_) return extra_;
    hasExtra_ = true;
    for (uint64_t n = 1; n <= depth_; ++n) {
        const uint64_t offset = SampledPosition(n) - 1;
        if (offset >= depth_ && (extra_.empty() || offset > extra_.back())) extra_.push_back(offset);
    }
    return extra_;
}

uint64_t SignatureLayout::CountBelow(uint64_t fileOffsetLimit) const
{
    if (fileOffsetLimit <= depth_) return fileOffsetLimit;
    const std::vector<uint64_t>& extra = Extra();
    return depth_ + static_cast<uint64_t>(std::lower_bound(extra.begin(), extra.end(), fileOffsetLimit) - extra.begin());
}

void SignatureLayout::Gather(const unsigned char* content, uint64_t base, uint64_t begin, uint64_t end,
                             unsigned char* out) const
{
    for (; begin < end && begin < depth_; ++begin) *out++ = content[begin - base];
    if (begin >= end) return;
    const uint64_t* offsets = Extra().data();
    for (; begin < end; ++begin) *out++ = content[offsets[begin - depth_] - base];
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept
{
    if (this != &other) {
        Reset();
        fd_ = other.Release();
    }
    return *this;
}

int UniqueFd::Release()
{
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void UniqueFd::Reset()
{
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

UniqueFd OpenForComparison(const std::string& path)
{
    return UniqueFd(OpenPath(path, kComparisonOpenFlags));
}

bool ReadSignature(int fd, const SignatureLayout& layout, uint64_t begin, uint64_t end, unsigned char* out,
                   std::vector<unsigned char>& scratch)
{
    if (begin >= end) return true;
    // Bytes of the contiguous start alone: straight into place.
    if (end <= layout.Contiguous()) return ReadFully(fd, out, end - begin, begin);

    // A short span: one read, then pick the bytes out.
    const uint64_t first = layout.FileOffset(begin);
    const uint64_t last = layout.FileOffset(end - 1);
    if (last - first < kWindow) {
        if (scratch.size() < kWindow) scratch.resize(kWindow);
        if (!ReadFully(fd, scratch.data(), last - first + 1, first)) return false;
        layout.Gather(scratch.data(), first, begin, end, out);
        return true;
    }

    // The first D' bytes lie side by side: straight into place.
    const uint64_t contiguousEnd = std::min(end, layout.Contiguous());
    if (begin < contiguousEnd) {
        if (!ReadFully(fd, out, contiguousEnd - begin, begin)) return false;
        out += contiguousEnd - begin;
        begin = contiguousEnd;
    }

    // Samples: one byte each when far apart, else through a window.
    const bool isSparse = layout.Size() / layout.Depth() > kSparseStep;
    uint64_t windowStart = 0;
    uint64_t windowEnd = 0;
    for (uint64_t i = begin; i < end; ++i) {
        const uint64_t offset = layout.FileOffset(i);
        if (isSparse) {
            if (!ReadFully(fd, out++, 1, offset)) return false;
            continue;
        }
        if (offset >= windowEnd) {
            const uint64_t length = std::min(kWindow, last + 1 - offset);
            if (scratch.size() < kWindow) scratch.resize(kWindow);
            if (!ReadFully(fd, scratch.data(), length, offset)) return false;
            windowStart = offset;
            windowEnd = offset + length;
        }
        *out++ = scratch[offset - windowStart];
    }
    return true;
}

}  // namespace tallowmere
