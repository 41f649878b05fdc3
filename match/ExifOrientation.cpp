/*
 * Drops an "Exif\0\0" header when present, reads the orientation, and appends 'O' and its value as
 * one byte to the picture's prefix.
 */
#include "picture/ExifReader.h"
#include "match/PictureParsers.h"

namespace tallowmere {

void AddExifOrientation(PictureData& data, std::string_view exifBlock)
{
    constexpr std::string_view kExifHeader("Exif\0\0", 6);
    if (exifBlock.substr(0, kExifHeader.size()) == kExifHeader) exifBlock.remove_prefix(kExifHeader.size());
    const int orientation = ReadExif(exifBlock).orientation;
    data.prefix += 'O';
    // A block with no orientation reads as 0 and is stored as 1, so it gives the same prefix as an
    // explicit 1.
    data.prefix += static_cast<char>(orientation == 0 ? 1 : orientation);
}

}  // namespace tallowmere
