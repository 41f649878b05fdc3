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

struct QtPhotoSize {
    uint32_t width = 0;  // as stored; 0 when the plugin cannot read the photo
    uint32_t height = 0;
    bool isTurned = false;  // Qt's reader turns it by 90 degrees (its EXIF orientation says so)
};

// The photo's stored size and Qt's idea of its orientation, read from its header where the plugin
// can, else from the whole picture.
QtPhotoSize ReadSizeWithQt(std::string_view bytes, const std::string& format);

}  // namespace tallowmere
