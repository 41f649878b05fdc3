#pragma once
// Amiga IFF pictures (ILBM, PBM) for the preview, through the program's own reader. Runs only
// inside the helper process.

#include <cstdint>
#include <string_view>

#include "picture/DecodeMessages.h"

namespace tallowmere {

// Reads the picture and fits it into the area. Empty on any failure.
DecodedPicture DecodeIlbm(std::string_view bytes, uint32_t areaWidth, uint32_t areaHeight);

}  // namespace tallowmere
