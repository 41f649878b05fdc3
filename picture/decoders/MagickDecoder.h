#pragma once
// Magick++ (ImageMagick 6) as a preview decoder. Runs only inside the helper process.

#include <cstdint>
#include <string>
#include <string_view>

#include "picture/DecodeMessages.h"

namespace Magick {
class Image;
}

namespace tallowmere {

// Once per process: starts ImageMagick, bounds its memory, pixels, threads and disk, and forbids
// delegates (outside programs) and indirect file reads.
void SetUpMagick();

// True for the coders the helper lets ImageMagick use.
bool IsAllowedMagickCoder(const std::string& coder);

// Decodes the first picture of bytes with the named coder, turns it as its orientation tag says
// and fits it into the area. Empty on any failure.
DecodedPicture DecodeWithMagick(std::string_view bytes, const std::string& coder, uint32_t areaWidth,
                                uint32_t areaHeight);

// Scales a decoded picture to FitWithin(photo, area) and hands back its RGBA bytes.
DecodedPicture PreviewOfImage(Magick::Image& image, uint32_t photoWidth, uint32_t photoHeight, uint32_t areaWidth,
                              uint32_t areaHeight);

}  // namespace tallowmere
