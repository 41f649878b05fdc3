#pragma once
// A photo's picture data: the bytes that decide how it shows, without the metadata that catalogues
// and editors rewrite (EXIF, XMP, comments, text chunks). Two files hold the same picture when their
// picture data are equal byte for byte, so it is compared exactly as whole files are, over this
// data instead of the file. It is a few synthetic bytes (values the picture depends on that sit
// inside metadata, such as the EXIF orientation) followed by byte ranges of the file.

#include <cstdint>
#include <string>
#include <vector>

namespace tallowmere {

// The parsers that can tell the picture from its metadata; Whole is every other file, and every
// file a parser did not fully understand.
enum class PictureFormat { Whole, Jpeg, Png, WebP, Gif, Heif };

struct PictureExtent {
    uint64_t offset = 0;
    uint64_t length = 0;
    bool operator==(const PictureExtent&) const = default;
};

struct PictureData {
    PictureFormat format = PictureFormat::Whole;
    std::string prefix;                   // compared before the extents
    std::vector<PictureExtent> extents;   // in picture order (file order for all but HEIF items)

    // Bytes of picture data: the prefix and every extent.
    uint64_t Length() const;
    bool operator==(const PictureData&) const = default;
};

// The whole file as one extent: the comparison of picture data is then the byte comparison.
PictureData WholeFilePicture(uint64_t size);

// Adds a range after the last one, joining it to the last when they touch; empty ranges are dropped.
void AppendExtent(PictureData& data, uint64_t offset, uint64_t length);

}  // namespace tallowmere
