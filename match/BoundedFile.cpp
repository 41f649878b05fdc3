/*
 * Read first checks the range with Holds. It sends reads over 4 KiB straight to ReadFully, and
 * copies smaller ones from a 4 KiB window that Fill reloads at the asked offset whenever the bytes
 * are not all in it. The integer helpers build their values from Read.
 */
#include "match/BoundedFile.h"

#include <algorithm>
#include <cstring>

#include "scan/FileReading.h"

namespace tallowmere {

namespace {

constexpr uint64_t kWindow = 4 * 1024;

}  // namespace

bool BoundedFile::Fill(uint64_t offset)
{
    window_.resize(kWindow);
    windowStart_ = offset;
    // Near the end the window is shorter: with size 10000, offset 8000 gives 2000 bytes. Since
    // Holds already passed, a read starting there still fits.
    windowLength_ = std::min(kWindow, size_ - offset);
    if (ReadFully(fd_, window_.data(), windowLength_, offset)) return true;
    // A failed fill leaves an empty window, so the next read refills it instead of using stale
    // bytes.
    windowLength_ = 0;
    return false;
}

bool BoundedFile::Read(uint64_t offset, uint64_t length, unsigned char* out)
{
    if (!Holds(offset, length)) return false;
    if (length == 0) return true;
    // Larger than the window: straight from the file.
    if (length > kWindow) return ReadFully(fd_, out, length, offset);
    // offset >= windowStart_ is tested first, so the subtraction cannot wrap around.
    const bool isInWindow = offset >= windowStart_ && offset - windowStart_ + length <= windowLength_;
    if (!isInWindow && !Fill(offset)) return false;
    std::memcpy(out, window_.data() + (offset - windowStart_), length);
    return true;
}

bool BoundedFile::ReadText(uint64_t offset, uint64_t length, std::string& out)
{
    if (!Holds(offset, length)) return false;
    out.resize(length);
    return Read(offset, length, reinterpret_cast<unsigned char*>(out.data()));
}

bool BoundedFile::BigEndian16(uint64_t offset, uint32_t& out)
{
    unsigned char b[2];
    if (!Read(offset, 2, b)) return false;
    // Bytes 0x01 0x02 give 0x0102, which is 258.
    out = uint32_t{b[0]} << 8 | b[1];
    return true;
}

bool BoundedFile::BigEndian32(uint64_t offset, uint32_t& out)
{
    unsigned char b[4];
    if (!Read(offset, 4, b)) return false;
    out = uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
    return true;
}

bool BoundedFile::LittleEndian32(uint64_t offset, uint32_t& out)
{
    unsigned char b[4];
    if (!Read(offset, 4, b)) return false;
    // Bytes 0x01 0x02 0x03 0x04 give 0x04030201.
    out = uint32_t{b[3]} << 24 | uint32_t{b[2]} << 16 | uint32_t{b[1]} << 8 | b[0];
    return true;
}

}  // namespace tallowmere
