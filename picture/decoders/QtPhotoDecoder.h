#pragma once
// Qt's image plugins as a decoder of the helper process: JPEG, PNG, GIF, BMP, TIFF, WebP and the
// other formats Qt reads well. Runs only inside the helper, never in the window.

#include <cstdint>
#include <string>
#include <string_view>

#include "picture/DecodeMessages.h"

namespace tallowmere {

// Decodes bytes with Qt's plugin for format (Qt's name: "jpeg", "png", ...) at the size that fits
// the area (proportions kept, never enlarged), turned as its orientation tag says. Empty on any
// failure.
DecodedPicture DecodeWithQt(std::string_view bytes, const std::string& format, uint32_t areaWidth,
                            uint32_t areaHeight);

}  // namespace tallowmere
