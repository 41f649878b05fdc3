#pragma once
// LibRaw as the preview decoder of camera RAW files. Runs only inside the helper process.

#include <cstdint>
#include <string>
#include <string_view>

#include "picture/DecodeMessages.h"

namespace tallowmere {

// Shows the camera's embedded preview when the file has one and develops the raw data (at half
// size) only when it has none. The reported dimensions are those of the developed photo after
// orientation. Empty on any failure.
DecodedPicture DecodeRaw(std::string_view bytes, uint32_t areaWidth, uint32_t areaHeight);

}  // namespace tallowmere
