#pragma once
// Reading the deciding bytes of a file: the bytes at the positions that decide equality. They
// are laid out as one "signature" in rising file order: the first D' bytes (or the whole file when
// it is smaller than the accuracy value), then the sampled bytes beyond them. Two files of one size
// are equal exactly when their signatures are.

#include <fcntl.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "scan/ScanTypes.h"
#include "scan/UniqueFd.h"

namespace tallowmere {

class SignatureLayout {
public:
    SignatureLayout(uint64_t size, int accuracy);

    uint64_t Size() const { return size_; }
    bool IsSampled() const { return isSampled_; }
    uint64_t Depth() const { return depth_; }
    // 1-based position of the n-th sample (n from 1 to D'): Int(S / D' * n), worked out exactly,
    // so that the last sample is always the last byte.
    uint64_t SampledPosition(uint64_t n) const;

    // Signature bytes [0, Contiguous()) are file bytes [0, Contiguous()).
    uint64_t Contiguous() const { return depth_; }
    uint64_t Length() const { return depth_ + extraCount_; }
    // Signature bytes whose file offsets lie below the limit.
    uint64_t CountBelow(uint64_t fileOffsetLimit) const;
    uint64_t FileOffset(uint64_t i) const { return i < depth_ ? i : Extra()[i - depth_]; }
    // Whether the file byte at this offset is a deciding byte.
    bool IsDeciding(uint64_t offset) const;
    // Signature bytes [begin, end) picked from file bytes in memory that start at file offset base.
    void Gather(const unsigned char* content, uint64_t base, uint64_t begin, uint64_t end, unsigned char* out) const;
    // The whole signature (Length() bytes) picked from the whole file in memory, stepping from
    // sample to sample rather than listing their offsets first.
    void GatherWhole(const unsigned char* content, unsigned char* out) const;

private:
    // File offsets of the samples beyond the first D' bytes, rising, each once; worked out on first use.
    const std::vector<uint64_t>& Extra() const;

    // The first sample beyond the first D' bytes: sample n lies at Int(S / D' * n) - 1, at least a
    // byte past sample n - 1, so the samples from this one on are the signature's extra bytes.
    uint64_t FirstExtraSample() const;

    uint64_t size_;
    uint64_t depth_;
    bool isSampled_;
    uint64_t extraCount_ = 0;  // known without listing the samples, so most runs never list them
    mutable bool hasExtra_ = false;
    mutable std::vector<uint64_t> extra_;
};

// Reads length bytes at offset; false on an error or when the file ends first.
bool ReadFully(int fd, unsigned char* out, uint64_t length, uint64_t offset);

// A collected file is opened read-only; a link or a pipe put in its place is neither followed
// nor waited on.
inline constexpr int kComparisonOpenFlags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK;

// Checks a descriptor just opened for a collected file: a regular file of the size the walk saw
// and, when identity is known, the same file as before; an unknown identity is filled in. On any
// surprise the descriptor is closed and errno is ESTALE.
UniqueFd CheckOpenedFile(UniqueFd fd, const FileEntry& entry, FileIdentity& identity);

// Opens a collected file without following a link below its search root, then checks it as
// CheckOpenedFile does.
UniqueFd OpenCollectedFile(const FileEntry& entry, FileIdentity& identity);

// Files [begin, end) that still open and check, one path per file: empty files are grouped
// without reading, but never a path that no longer reaches the file the walk saw.
std::vector<std::size_t> DistinctCheckedFiles(const std::vector<FileEntry>& files, std::size_t begin, std::size_t end);

// Reads signature bytes [begin, end) of an open file into out. False when the file cannot be read
// there (for example it is shorter now than when it was collected).
bool ReadSignature(int fd, const SignatureLayout& layout, uint64_t begin, uint64_t end, unsigned char* out,
                   std::vector<unsigned char>& scratch);

// Two open files of this size compared as the scan compares them: true when their deciding bytes at
// the accuracy agree, false when a byte differs or either cannot be read there.
// Reads signature bytes [begin, end) of one of two files (0: the first, 1: the second) into out;
// false when that file cannot be read there.
using SignatureReader = std::function<bool(int which, uint64_t begin, uint64_t end, unsigned char* out,
                                           std::vector<unsigned char>& scratch)>;
// Two signatures of the layout compared a step at a time: true when every byte agrees and both read.
bool SignaturesEqual(const SignatureLayout& layout, const SignatureReader& read);

bool DecidingBytesEqual(int first, int second, uint64_t size, int accuracy);
// The same with the layout of their size at the accuracy, worked out once for many files.
bool DecidingBytesEqual(int first, int second, const SignatureLayout& layout);

}  // namespace tallowmere
