#pragma once
// libheif as the preview decoder of HEIC, HEIF and AVIF photos. Runs only inside the helper process.

#include <cstdint>
#include <string_view>

#include "picture/DecodeMessages.h"
#include "picture/PictureFacts.h"

namespace tallowmere {

// Once per process, before the first decode.
void SetUpHeif();

// Decodes the primary image (or a stored thumbnail of it that fills the area) with its rotation,
// mirroring and cropping applied and fits it into the area. The reported dimensions are those of
// the transformed primary image. Empty on any failure.
DecodedPicture DecodeHeif(std::string_view bytes, uint32_t areaWidth, uint32_t areaHeight);

// The primary image's size after its rotation and cropping, and the date taken and camera of its
// EXIF block (whose orientation HEIF leaves to its own rotation). Empty on any failure.
PictureFacts HeifFacts(std::string_view bytes);

}  // namespace tallowmere
