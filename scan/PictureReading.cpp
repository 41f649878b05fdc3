/*
 * Maps picture-byte numbers to file offsets and reads them, so that signatures of picture data
 * come out exactly as FileReading's signatures of whole files. ReadPictureBytes does the mapping;
 * ReadPictureSignature takes the contiguous start and then the sampled bytes through it;
 * PictureBytesEqual feeds both files to SignaturesEqual.
 */
#include "scan/PictureReading.h"

#include <algorithm>
#include <cstring>

namespace tallowmere {

namespace {

// Picture bytes read at once around the sampled positions.
constexpr uint64_t kWindow = 64 * 1024;

}  // namespace

bool ReadPictureBytes(int fd, const PictureData& data, uint64_t begin, uint64_t end, unsigned char* out)
{
    // Since extents sum with the prefix to Length(), this check means the walk below can always
    // reach end.
    if (begin > end || end > data.Length()) return false;
    uint64_t start = 0;  // picture offset of the current piece
    const uint64_t prefixLength = data.prefix.size();
    if (begin < prefixLength) {
        const uint64_t stop = std::min(end, prefixLength);
        std::memcpy(out, data.prefix.data() + begin, stop - begin);
        out += stop - begin;
        begin = stop;
    }
    start = prefixLength;
    // start is the picture number of the extent's first byte. With a 4-byte prefix and extents
    // {100,10},{300,20}, picture byte 16 falls in the second extent, which starts at 14, so it is
    // read at file offset 302.
    for (const PictureExtent& extent : data.extents) {
        if (begin >= end) break;
        const uint64_t stop = start + extent.length;
        if (begin < stop) {
            const uint64_t length = std::min(end, stop) - begin;
            if (!ReadFully(fd, out, length, extent.offset + (begin - start))) return false;
            out += length;
            begin += length;
        }
        start = stop;
    }
    return begin == end;
}

bool ReadPictureSignature(int fd, const PictureData& data, const SignatureLayout& layout, uint64_t begin, uint64_t end,
                          unsigned char* out, std::vector<unsigned char>& scratch)
{
    if (begin >= end) return true;
    // The signature's contiguous start is read as one range, without sampling.
    const uint64_t contiguousEnd = std::min(end, layout.Contiguous());
    if (begin < contiguousEnd) {
        if (!ReadPictureBytes(fd, data, begin, contiguousEnd, out)) return false;
        out += contiguousEnd - begin;
        begin = contiguousEnd;
    }
    // Samples: through a window of picture bytes when they lie close, one byte each when far apart.
    const bool isSparse = layout.Depth() == 0 || layout.Size() / layout.Depth() > kWindow / 4;
    uint64_t windowStart = 0;
    uint64_t windowEnd = 0;
    for (uint64_t i = begin; i < end; ++i) {
        const uint64_t position = layout.FileOffset(i);
        if (position < windowStart || position >= windowEnd) {
            // The window is clamped to the picture's end so that ReadPictureBytes never passes
            // Length().
            const uint64_t length = isSparse ? 1 : std::min(kWindow, layout.Size() - position);
            // scratch grows straight to kWindow, so later windows need no reallocation.
            if (scratch.size() < length) scratch.resize(kWindow);
            if (!ReadPictureBytes(fd, data, position, position + length, scratch.data())) return false;
            windowStart = position;
            windowEnd = position + length;
        }
        *out++ = scratch[position - windowStart];
    }
    return true;
}

bool PictureBytesEqual(int first, const PictureData& firstData, int second, const PictureData& secondData, int accuracy)
{
    const uint64_t length = firstData.Length();
    // Different lengths give different layouts, so nothing could be compared position by position.
    if (secondData.Length() != length) return false;
    const SignatureLayout layout(length, accuracy);
    return SignaturesEqual(layout, [&](int which, uint64_t begin, uint64_t end, unsigned char* out,
                                       std::vector<unsigned char>& scratch) {
        // which 0 reads the first file, anything else the second.
        return which == 0 ? ReadPictureSignature(first, firstData, layout, begin, end, out, scratch)
                          : ReadPictureSignature(second, secondData, layout, begin, end, out, scratch);
    });
}

}  // namespace tallowmere
