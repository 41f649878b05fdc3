/*
 * Reads the deciding bytes of files so that two files of one size can be compared without reading
 * them whole. SignatureLayout maps each signature index to a file offset from the size and the
 * accuracy. ReadSignature turns a range of indices into as few preads as the spacing of those
 * offsets allows, and SignaturesEqual pulls both signatures through a SignatureReader chunk by
 * chunk. Files reach the readers through OpenCollectedFile and CheckOpenedFile, which record the
 * device and inode that later opens of the same entry must match.
 */
#include "scan/FileReading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

#include "scan/OpenPath.h"

namespace tallowmere {

namespace {

// Bytes within one span this wide are read with one call and picked out in memory; samples
// further apart than kSparseStep are read one byte each.
constexpr uint64_t kWindow = 256 * 1024;
constexpr uint64_t kSparseStep = 16 * 1024;
// Signature bytes compared per step by DecidingBytesEqual.
constexpr uint64_t kCompareStep = 64 * 1024;

}  // namespace

// Loops because pread may return fewer bytes than asked. A read cut by a signal is retried, while
// 0 (end of file) or an error returns false, so a file that shrank is reported rather than read
// short.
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

// D' is the accuracy capped at the size: with S = 100 and accuracy 10, D' = 10 and the file is
// sampled; with accuracy 200, D' = 100 and the signature is the whole file.
SignatureLayout::SignatureLayout(uint64_t size, int accuracy)
    : size_(size),
      depth_(static_cast<uint64_t>(accuracy) > size ? size : static_cast<uint64_t>(accuracy)),
      isSampled_(static_cast<uint64_t>(accuracy) <= size)
{
    // With S = 100 and D' = 10 the first extra sample is 2, so extraCount_ = 11 - 2 = 9 (offsets
    // 19, 29, ..., 99) and Length() is 19. When the accuracy equals the size, the first is D' + 1
    // and the min makes the count 0.
    if (isSampled_ && depth_ > 0) extraCount_ = depth_ + 1 - std::min(depth_ + 1, FirstExtraSample());
}

uint64_t SignatureLayout::FirstExtraSample() const
{
    // Int(S n / D') - 1 >= D' exactly when S n >= (D' + 1) D'.
    const unsigned __int128 reach = static_cast<unsigned __int128>(depth_ + 1) * depth_;
    return std::max<uint64_t>(1, static_cast<uint64_t>((reach + size_ - 1) / size_));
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
    // Int(S / D' * n) stepped from n - 1 to n without a division: S = q D' + r.
    const uint64_t q = size_ / depth_;
    const uint64_t r = size_ % depth_;
    uint64_t whole = 0;
    uint64_t carried = 0;
    // Each pass keeps whole = Int(S n / D') and carried = S n mod D'; for S = 100, D' = 10, whole
    // runs 10, 20, ..., 100.
    for (uint64_t n = 1; n <= depth_; ++n) {
        whole += q;
        carried += r;
        if (carried >= depth_) {
            carried -= depth_;
            ++whole;
        }
        const uint64_t offset = std::clamp<uint64_t>(whole, 1, size_) - 1;
        // Offsets below D' are already in the signature, and a repeat of the previous offset is
        // dropped, so the list rises strictly.
        if (offset >= depth_ && (extra_.empty() || offset > extra_.back())) extra_.push_back(offset);
    }
    return extra_;
}

bool SignatureLayout::IsDeciding(uint64_t offset) const
{
    if (offset < depth_ || !isSampled_) return offset < size_;
    // The first sample at or beyond the byte: the byte decides when it is that sample.
    const unsigned __int128 reach = static_cast<unsigned __int128>(offset + 1) * depth_;
    // n is the smallest sample with S n >= (offset + 1) D'. For S = 100, D' = 10, offset 19 gives
    // n = 2 at position 20 and is deciding; offset 18 also gives n = 2 and is not.
    const auto n = static_cast<uint64_t>((reach + size_ - 1) / size_);
    return n >= 1 && n <= depth_ && SampledPosition(n) == offset + 1;
}

uint64_t SignatureLayout::CountBelow(uint64_t fileOffsetLimit) const
{
    if (fileOffsetLimit <= depth_) return fileOffsetLimit;
    if (extraCount_ == 0) return depth_;
    // Sample n lies below the limit exactly when Int(S n / D') <= limit, that is S n < (limit + 1) D'.
    const unsigned __int128 reach = static_cast<unsigned __int128>(fileOffsetLimit) * depth_ + depth_ - 1;
    const auto last = static_cast<uint64_t>(std::min<unsigned __int128>(depth_, reach / size_));
    const uint64_t first = FirstExtraSample();
    // For S = 100, D' = 10 and limit 30: reach = 309, last = 3, first = 2, so 10 + 2 = 12, the
    // extras at 19 and 29 lying below 30.
    return depth_ + (last >= first ? last - first + 1 : 0);
}

void SignatureLayout::Gather(const unsigned char* content, uint64_t base, uint64_t begin, uint64_t end,
                             unsigned char* out) const
{
    // content[0] is file offset base, so the caller must have read every offset the range maps to.
    for (; begin < end && begin < depth_; ++begin) *out++ = content[begin - base];
    if (begin >= end) return;
    const uint64_t* offsets = Extra().data();
    for (; begin < end; ++begin) *out++ = content[offsets[begin - depth_] - base];
}

void SignatureLayout::GatherWhole(const unsigned char* content, unsigned char* out) const
{
    std::memcpy(out, content, depth_);
    if (extraCount_ == 0) return;
    out += depth_;
    // Int(S n / D') stepped from n to n + 1 without a division: S = q D' + r.
    const uint64_t q = size_ / depth_;
    const uint64_t r = size_ % depth_;
    uint64_t n = FirstExtraSample();
    const unsigned __int128 start = static_cast<unsigned __int128>(size_) * n;
    uint64_t whole = static_cast<uint64_t>(start / depth_);
    uint64_t carried = static_cast<uint64_t>(start % depth_);
    // The sample is written before n is tested, so sample D', the file's last byte, is always
    // included; content must hold all S bytes.
    for (;; ++n) {
        *out++ = content[whole - 1];
        if (n == depth_) return;
        whole += q;
        carried += r;
        if (carried >= depth_) {
            carried -= depth_;
            ++whole;
        }
    }
}

UniqueFd CheckOpenedFile(UniqueFd fd, const FileEntry& entry, FileIdentity& identity)
{
    if (!fd.IsOpen()) return fd;
    struct stat st {};
    const bool isStat = fstat(fd.Get(), &st) == 0;
    const FileIdentity opened{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), true};
    const bool isExpected = isStat && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) == entry.size &&
                            (!identity.isKnown || identity == opened);
    // Another device or inode means the path now names another file, and another size means the
    // layout no longer fits.
    if (!isExpected) {
        errno = ESTALE;
        return UniqueFd();
    }
    // The first successful check records the identity, so later opens must reach this very file.
    identity = opened;
    return fd;
}

UniqueFd OpenCollectedFile(const FileEntry& entry, FileIdentity& identity)
{
    UniqueFd fd(OpenWithoutLinks(entry.path, entry.rootLength, kComparisonOpenFlags));
    return CheckOpenedFile(std::move(fd), entry, identity);
}

std::vector<std::size_t> DistinctCheckedFiles(const std::vector<FileEntry>& files, std::size_t begin, std::size_t end)
{
    std::vector<std::size_t> kept;
    std::set<std::pair<uint64_t, uint64_t>> seen;
    for (std::size_t k = begin; k < end; ++k) {
        FileIdentity identity;
        if (!OpenCollectedFile(files[k], identity).IsOpen()) continue;
        // Only the first index of each device and inode is kept, so hard links to one file count
        // once, in rising index order.
        if (seen.emplace(identity.device, identity.inode).second) kept.push_back(k);
    }
    return kept;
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
        // Offsets rise, so a window starting at the first sample it lacks serves the following
        // ones; it never reaches past last.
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

bool DecidingBytesEqual(int first, int second, uint64_t size, int accuracy)
{
    return DecidingBytesEqual(first, second, SignatureLayout(size, accuracy));
}

bool SignaturesEqual(const SignatureLayout& layout, const SignatureReader& read)
{
    std::vector<unsigned char> a;
    std::vector<unsigned char> b;
    std::vector<unsigned char> scratch;
    // A difference in an early chunk ends the comparison before later bytes are read; a
    // zero-length signature compares equal without reading.
    for (uint64_t begin = 0; begin < layout.Length(); begin += kCompareStep) {
        const uint64_t end = std::min(layout.Length(), begin + kCompareStep);
        a.resize(end - begin);
        b.resize(end - begin);
        if (!read(0, begin, end, a.data(), scratch) || !read(1, begin, end, b.data(), scratch)) return false;
        if (a != b) return false;
    }
    return true;
}

bool DecidingBytesEqual(int first, int second, const SignatureLayout& layout)
{
    return SignaturesEqual(layout, [&](int which, uint64_t begin, uint64_t end, unsigned char* out,
                                       std::vector<unsigned char>& scratch) {
        return ReadSignature(which == 0 ? first : second, layout, begin, end, out, scratch);
    });
}

}  // namespace tallowmere
