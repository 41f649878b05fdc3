#pragma once
// Reading the deciding bytes of a file: the bytes at the positions that decide equality, laid out
// as one "signature" (the first D' bytes, then the sampled bytes; or the whole file when it is
// smaller than the accuracy value). Two files of one size are equal exactly when their signatures are.

#include <cstdint>
#include <vector>

namespace tallowmere {

class SignatureLayout {
public:
    SignatureLayout(uint64_t size, int accuracy);

    uint64_t Length() const { return isSampled_ ? 2 * depth_ : size_; }
    bool IsSampled() const { return isSampled_; }
    uint64_t Depth() const { return depth_; }
    uint64_t Size() const { return size_; }
    // 1-based position of the n-th sample (n from 1 to D').
    uint64_t SampledPosition(uint64_t n) const;
    // 0-based file offset of signature byte i.
    uint64_t FileOffset(uint64_t i) const { return (!isSampled_ || i < depth_) ? i : SampledPosition(i - depth_ + 1) - 1; }

private:
    uint64_t size_;
    uint64_t depth_;
    bool isSampled_;
    double step_;
};

// An open file descriptor, closed when it goes out of scope.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { Reset(); }

    int Get() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }
    int Release();
    void Reset();

private:
    int fd_ = -1;
};

// Opens a collected file for reading; a link put in its place is not followed.
UniqueFd OpenForComparison(const char* path);

// Reads signature bytes [offset, offset + length) of an open file into out. False when the file
// cannot be read there (for example it is shorter now than when it was collected).
bool ReadSignature(int fd, const SignatureLayout& layout, uint64_t offset, uint64_t length, unsigned char* out,
                   std::vector<unsigned char>& scratch);

}  // namespace tallowmere
