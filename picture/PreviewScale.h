#pragma once
// The size a preview is decoded at: the photo fitted into the viewer's area, proportions kept,
// never larger than the photo itself.

#include <algorithm>
#include <cstdint>
#include <utility>

namespace tallowmere {

inline std::pair<uint32_t, uint32_t> FitWithin(uint32_t photoWidth, uint32_t photoHeight, uint32_t areaWidth,
                                               uint32_t areaHeight)
{
    if (photoWidth == 0 || photoHeight == 0 || areaWidth == 0 || areaHeight == 0) return {0, 0};
    if (photoWidth <= areaWidth && photoHeight <= areaHeight) return {photoWidth, photoHeight};
    // Compare areaWidth/photoWidth with areaHeight/photoHeight without rounding.
    const bool widthDecides = uint64_t{areaWidth} * photoHeight <= uint64_t{areaHeight} * photoWidth;
    if (widthDecides) {
        const uint64_t height = (uint64_t{photoHeight} * areaWidth + photoWidth / 2) / photoWidth;
        return {areaWidth, static_cast<uint32_t>(std::clamp<uint64_t>(height, 1, areaHeight))};
    }
    const uint64_t width = (uint64_t{photoWidth} * areaHeight + photoHeight / 2) / photoHeight;
    return {static_cast<uint32_t>(std::clamp<uint64_t>(width, 1, areaWidth)), areaHeight};
}

}  // namespace tallowmere
