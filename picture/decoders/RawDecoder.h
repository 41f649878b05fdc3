#pragma once
// LibRaw as the preview decoder of camera RAW files. Runs only inside the helper process.

#include <cstdint>
#include <string>
#include <string_view>

#include "picture/DecodeMessages.h"
#include "picture/PictureFacts.h"

namespace tallowmere {

// Shows the camera's embedded preview when the file has one and develops the raw data (at half
// size) only when it has none. The reported dimensions are those of the developed photo after
// orientation. Empty on any failure.
DecodedPicture DecodeRaw(std::string_view bytes, uint32_t areaWidth, uint32_t areaHeight);

// The developed photo's size after orientation, the camera and the time it was taken, as LibRaw
// reads them (to the second). Empty on any failure.
PictureFacts RawFacts(std::string_view bytes);

}  // namespace tallowmere
