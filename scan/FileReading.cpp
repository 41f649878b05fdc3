#include "scan/FileReading.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace tallowmere {

namespace {

// Samples further apart than this are read one byte each; closer ones through a window.
constexpr uint64_t kSparseStep = 16 * 1024;
constexpr uint64_t kWindow = 256 * 1024;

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

}  // namespace

SignatureLayout::SignatureLayout(uint64_t size, int accuracy)
    : size_(size),
      depth_(static_cast<uint64_t>(accuracy) > size ? size : static_cast<uint64_t>(accuracy)),
      isSampled_(static_cast<uint64_t>(accuracy) <= size),
      step_(depth_ > 0 ? static_cast<double>(size) / static_cast<double>(depth_) : 0.0)
{
}

uint64_t SignatureLayout::SampledPosition(uint64_t n) const
{
    const auto position = static_cast<uint64_t>(std::floor(step_ * static_cast<double>(n)));
    return std::clamp<uint64_t>(position, 1, size_);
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

UniqueFd OpenForComparison(const char* path)
{
    return UniqueFd(open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK));
}

bool ReadSignature(int fd, const SignatureLayout& layout, uint64_t offset, uint64_t length, unsigned char* out,
                   std::vector<unsigned char>& scratch)
{
    const uint64_t end = offset + length;
    // The first D' bytes (or the whole file) lie side by side: one read.
    const uint64_t contiguousEnd = layout.IsSampled() ? std::min(end, layout.Depth()) : end;
    if (offset < contiguousEnd) {
        if (!ReadFully(fd, out, contiguousEnd - offset, offset)) return false;
        out += contiguousEnd - offset;
        offset = contiguousEnd;
    }
    if (offset >= end) return true;

    // Sampled bytes, in rising file order.
    const bool isSparse = layout.Size() / layout.Depth() > kSparseStep;
    uint64_t windowStart = 0;
    uint64_t windowEnd = 0;
    for (uint64_t i = offset; i < end; ++i) {
        const uint64_t fileOffset = layout.FileOffset(i);
        if (isSparse) {
            if (!ReadFully(fd, out++, 1, fileOffset)) return false;
            continue;
        }
        if (fileOffset < windowStart || fileOffset >= windowEnd) {
            const uint64_t windowLength = std::min(kWindow, layout.Size() - fileOffset);
            scratch.resize(kWindow);
            if (!ReadFully(fd, scratch.data(), windowLength, fileOffset)) return false;
            windowStart = fileOffset;
            windowEnd = fileOffset + windowLength;
        }
        *out++ = scratch[fileOffset - windowStart];
    }
    return true;
}

}  // namespace tallowmere
