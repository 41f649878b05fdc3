/*
 * Builds picture data as a prefix plus merged file ranges and measures its length.
 */
#include "scan/PictureData.h"

namespace tallowmere {

uint64_t PictureData::Length() const
{
    uint64_t length = prefix.size();
    for (const PictureExtent& extent : extents) length += extent.length;
    return length;
}

PictureData WholeFilePicture(uint64_t size)
{
    PictureData data;
    AppendExtent(data, 0, size);
    return data;
}

void AppendExtent(PictureData& data, uint64_t offset, uint64_t length)
{
    // A zero length would otherwise add an empty extent.
    if (length == 0) return;
    if (!data.extents.empty()) {
        PictureExtent& last = data.extents.back();
        // Touching ranges merge: {0,10} then (10,5) becomes {0,15}.
        if (last.offset + last.length == offset) {
            last.length += length;
            return;
        }
    }
    data.extents.push_back({offset, length});
}

}  // namespace tallowmere
