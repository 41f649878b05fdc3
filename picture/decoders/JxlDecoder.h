#pragma once
// libjxl as the preview decoder of JPEG XL photos. Runs only inside the helper process.

#include <cstdint>
#include <string_view>

#include "picture/DecodeMessages.h"

namespace tallowmere {

// Decodes the first frame, turned as the photo's orientation says, and fits it into the area. The
// reported dimensions are those after orientation. Empty on any failure.
DecodedPicture DecodeJxl(std::string_view bytes, uint32_t areaWidth, uint32_t areaHeight);

}  // namespace tallowmere
