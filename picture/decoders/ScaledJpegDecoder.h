#pragma once
// libjpeg-turbo's scaled decoding for fingerprints: the luminance of a JPEG at 1/8 of its size
// (more for a small photo), read mostly from the DC coefficients. Runs only inside the helper.

#include <cstdint>
#include <string_view>
#include <vector>

namespace tallowmere {

struct ScaledLuminance {
    uint32_t photoWidth = 0;  // as stored, before any orientation
    uint32_t photoHeight = 0;
    uint32_t width = 0;       // the reduced picture
    uint32_t height = 0;
    std::vector<uint8_t> luma;  // width * height bytes, rows top to bottom

    bool IsEmpty() const { return width == 0 || height == 0; }
};

// Empty for a damaged JPEG or one whose colours are not YCbCr or grey (CMYK, say).
ScaledLuminance DecodeScaledJpeg(std::string_view bytes);

}  // namespace tallowmere
