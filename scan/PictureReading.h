#pragma once
// Reading picture data as the comparison reads a file: its bytes are numbered 0 to Length() - 1
// (the prefix, then each extent in turn), and the deciding bytes at the accuracy are taken from
// that numbering exactly as scan/FileReading takes them from a file (SignatureLayout over Length()).

#include <algorithm>
#include <cstdint>
#include <vector>

#include "scan/PictureData.h"
#include "scan/FileReading.h"

namespace tallowmere {

// Picture bytes [begin, end) of an open file into out; false when the file cannot be read there
// (it changed since) or the range passes Length().
bool ReadPictureBytes(int fd, const PictureData& data, uint64_t begin, uint64_t end, unsigned char* out);

// Signature bytes [begin, end) of the layout SignatureLayout(data.Length(), accuracy) into out.
bool ReadPictureSignature(int fd, const PictureData& data, const SignatureLayout& layout, uint64_t begin, uint64_t end,
                          unsigned char* out, std::vector<unsigned char>& scratch);

// Two open files compared on their picture data at the accuracy, as DecidingBytesEqual compares
// whole files: false when the lengths differ, a deciding byte differs or either cannot be read.
bool PictureBytesEqual(int first, const PictureData& firstData, int second, const PictureData& secondData, int accuracy);

// Calls visit(offset, length) for each range of the file that holds picture bytes [begin, end), in
// picture order; the prefix lies in no range of the file.
template <typename Visit>
void ForEachFileRange(const PictureData& data, uint64_t begin, uint64_t end, Visit&& visit)
{
    uint64_t start = data.prefix.size();
    for (const PictureExtent& extent : data.extents) {
        if (start >= end) return;
        const uint64_t stop = start + extent.length;
        const uint64_t from = std::max(begin, start);
        const uint64_t to = std::min(end, stop);
        if (from < to) visit(extent.offset + (from - start), to - from);
        start = stop;
    }
}

}  // namespace tallowmere
