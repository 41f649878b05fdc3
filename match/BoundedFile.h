#pragma once
// Reads a file for the picture parsers: through pread on an open descriptor, only inside the size
// the scan saw, through a small window so that walking a chain of short blocks costs few reads.
// Every read that would leave the file fails instead.

#include <cstdint>
#include <string>
#include <vector>

namespace tallowmere {

class BoundedFile {
public:
    BoundedFile(int fd, uint64_t size) : fd_(fd), size_(size) {}

    uint64_t Size() const { return size_; }
    // True when [offset, offset + length) lies inside the file, without overflow.
    bool Holds(uint64_t offset, uint64_t length) const { return offset <= size_ && length <= size_ - offset; }

    // Copies length bytes at offset; false when they are not all inside the file or cannot be read.
    bool Read(uint64_t offset, uint64_t length, unsigned char* out);
    // length bytes at offset as text; false as Read. length must be small (a header, a segment).
    bool ReadText(uint64_t offset, uint64_t length, std::string& out);
    bool Byte(uint64_t offset, uint8_t& out) { return Read(offset, 1, &out); }
    bool BigEndian16(uint64_t offset, uint32_t& out);
    bool BigEndian32(uint64_t offset, uint32_t& out);
    bool LittleEndian32(uint64_t offset, uint32_t& out);

private:
    bool Fill(uint64_t offset);

    int fd_;
    uint64_t size_;
    std::vector<unsigned char> window_;
    uint64_t windowStart_ = 0;
    uint64_t windowLength_ = 0;
};

}  // namespace tallowmere
