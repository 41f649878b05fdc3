#pragma once
// Which bytes of a photo are its picture, worked out from its structure.

#include <cstdint>

#include "scan/PictureData.h"

namespace tallowmere {

// The picture data of an open file that was checked to be the regular file of this size the scan
// saw (scan/FileReading CheckOpenedFile). Reads only through pread on fd, only inside size. JPEG,
// PNG, WebP, GIF and HEIC/HEIF/AVIF are parsed; any other file, and any file a parser does not
// fully understand or cannot read, is the whole file.
PictureData FindPictureData(int fd, uint64_t size);

}  // namespace tallowmere
