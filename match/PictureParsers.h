#pragma once
// The picture data of each format that has a parser; nothing when the file is not of that format
// or holds anything the parser does not understand, and then the whole file is the picture.

#include <optional>
#include <string_view>

#include "match/BoundedFile.h"
#include "scan/PictureData.h"

namespace tallowmere {

std::optional<PictureData> JpegPicture(BoundedFile& file);
std::optional<PictureData> PngPicture(BoundedFile& file);
std::optional<PictureData> WebpPicture(BoundedFile& file);
std::optional<PictureData> GifPicture(BoundedFile& file);
std::optional<PictureData> HeifPicture(BoundedFile& file);

// The longest EXIF block read for its orientation; a larger one leaves the file to the byte comparison.
inline constexpr uint64_t kMaxExifBlock = 1024 * 1024;

// Adds the EXIF orientation of the block (a TIFF structure, "Exif\0\0" before it allowed) to the
// prefix: a copy turned by its tag shows another picture. A missing tag counts as upright.
void AddExifOrientation(PictureData& data, std::string_view exifBlock);

}  // namespace tallowmere
