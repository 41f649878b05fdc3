#pragma once
// What a photo says about itself, without its pixels: its size as shown, when it was taken and by
// which camera. The helper reads these; the scan compares photos by them.

#include <cstdint>
#include <string>

namespace tallowmere {

struct PictureFacts {
    uint32_t width = 0;  // after orientation; 0 when the photo could not be read
    uint32_t height = 0;
    std::string dateTaken;  // EXIF "YYYY:MM:DD HH:MM:SS", then ".sss" when the camera gives sub-seconds
    std::string cameraMake;
    std::string cameraModel;

    bool IsEmpty() const { return width == 0 || height == 0; }
    bool operator==(const PictureFacts&) const = default;
};

}  // namespace tallowmere
