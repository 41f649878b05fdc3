/*
 * Reads an Amiga IFF picture with the program's own reader and hands its RGBA pixels to the shared
 * preview scaler; an unreadable file gives an empty picture.
 */
#include "picture/decoders/IlbmDecoder.h"

#include <optional>

#include "picture/IlbmReader.h"
#include "picture/RgbaPreview.h"

namespace tallowmere {

DecodedPicture DecodeIlbm(std::string_view bytes, uint32_t areaWidth, uint32_t areaHeight)
{
    const std::optional<RgbaPicture> picture = ReadIlbm(bytes);
    if (!picture) return {};
    return PreviewOfRgba(picture->rgba.data(), picture->width, picture->height, areaWidth, areaHeight);
}

}  // namespace tallowmere
