#pragma once
// Making a preview out of decoded RGBA pixels without ImageMagick: a large photo is shrunk by
// averaging the block of photo pixels behind each preview pixel, and the small result is turned
// as the photo's orientation says. Plain C++; the helper's decoders use it.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "picture/DecodeMessages.h"

namespace tallowmere {

// Shrinks a width x height RGBA picture to toWidth x toHeight (neither larger than the picture).
// Pixels may arrive in any order and in pieces, as a streaming decoder hands them out; only the
// preview's sums are kept, never the whole picture. Colours are weighted by alpha, so transparent
// pixels lend the preview no colour. Not thread-safe: callers from several threads take turns.
class RgbaDownscaler {
public:
    RgbaDownscaler(uint32_t width, uint32_t height, uint32_t toWidth, uint32_t toHeight);

    // False when the sizes are zero or the preview would be larger than the picture.
    bool IsValid() const { return valid_; }

    // count pixels of row y, starting at column x; pixels outside the picture are ignored.
    void Add(uint32_t x, uint32_t y, const uint8_t* rgba, std::size_t count);
    // The whole picture, stride bytes from the start of one row to the next.
    void AddRows(const uint8_t* rgba, std::size_t stride);

    // True once as many pixels as the picture has have been added.
    bool IsComplete() const { return added_ >= uint64_t{width_} * height_; }

    // The preview, toWidth * toHeight * 4 bytes; empty when not valid, not complete or when a
    // preview pixel got no picture pixel at all.
    std::vector<uint8_t> Result() const;

private:
    struct Sum {
        uint64_t red = 0;  // colour times alpha
        uint64_t green = 0;
        uint64_t blue = 0;
        uint64_t alpha = 0;
        uint64_t count = 0;
    };

    uint32_t width_;
    uint32_t height_;
    uint32_t toWidth_;
    uint32_t toHeight_;
    bool valid_ = false;
    bool isCopy_ = false;             // same size: the pixels are kept as they come
    uint64_t added_ = 0;
    std::vector<uint32_t> column_;    // picture column -> preview column
    std::vector<uint32_t> blockEnd_;  // preview column -> the picture column after its block
    std::vector<uint32_t> row_;       // picture row -> preview row
    std::vector<Sum> sums_;           // one a preview pixel
    std::vector<uint8_t> copy_;
};

// The EXIF and JPEG XL orientation codes: 1 upright, 2 mirrored, 3 turned by 180 degrees, 4
// flipped, 5 transposed, 6 turned clockwise, 7 transposed the other way, 8 turned anticlockwise.
inline bool SwapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }

// rgba (width x height as stored) shown as orientation says; codes outside 1 to 8 count as 1.
std::vector<uint8_t> OrientRgba(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height, int orientation);

// The preview of a whole RGBA picture (tightly packed rows) fitted into the area, reporting the
// picture's own size. Empty on any failure.
DecodedPicture PreviewOfRgba(const uint8_t* rgba, uint32_t width, uint32_t height, uint32_t areaWidth,
                             uint32_t areaHeight);

}  // namespace tallowmere
