/*
 * Shrinks RGBA pixels by box averaging. The constructor maps each picture column and row to its
 * preview column and row. Add folds runs of a row into one sum per preview pixel, and Result
 * divides those sums once enough pixels have arrived. A same-size target skips the sums and fills
 * a full copy instead. PreviewOfRgba chains FitWithin, the downscaler and Result for a whole
 * packed picture; OrientRgba turns a finished buffer on its own.
 */
#include "picture/RgbaPreview.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "picture/PreviewLimits.h"
#include "picture/PreviewScale.h"

namespace tallowmere {

namespace {

// Which preview column or row each picture column or row falls in: equal blocks, as near as
// whole pixels allow.
std::vector<uint32_t> BlockOf(uint32_t from, uint32_t to)
{
    // For from 5 and to 2, k*2/5 gives 0,0,0,1,1. The blocks are contiguous and never decrease,
    // and when to is at most from, each preview index gets at least one pixel.
    std::vector<uint32_t> block(from);
    for (uint32_t k = 0; k < from; ++k) block[k] = static_cast<uint32_t>(uint64_t{k} * to / from);
    return block;
}

// Rounds to the nearest value; callers pass a nonzero count.
uint8_t Average(uint64_t sum, uint64_t count) { return static_cast<uint8_t>((sum + count / 2) / count); }

}  // namespace

RgbaDownscaler::RgbaDownscaler(uint32_t width, uint32_t height, uint32_t toWidth, uint32_t toHeight)
    : width_(width), height_(height), toWidth_(toWidth), toHeight_(toHeight)
{
    // A target larger than the picture is refused, because some preview columns would receive no
    // picture column.
    valid_ = width > 0 && height > 0 && toWidth > 0 && toHeight > 0 && toWidth <= width && toHeight <= height;
    if (!valid_) return;
    isCopy_ = toWidth == width && toHeight == height;
    if (isCopy_) {
        copy_.assign(std::size_t{width} * height * 4, 0);
        return;
    }
    column_ = BlockOf(width, toWidth);
    blockEnd_.assign(toWidth, 0);
    // column_ never decreases, so the last write for a column is one past its block; with the
    // 5-to-2 example this gives 3 and 5.
    for (uint32_t k = 0; k < width; ++k) blockEnd_[column_[k]] = k + 1;
    row_ = BlockOf(height, toHeight);
    sums_.assign(std::size_t{toWidth} * toHeight, Sum{});
}

void RgbaDownscaler::Add(uint32_t x, uint32_t y, const uint8_t* rgba, std::size_t count)
{
    if (!valid_ || y >= height_ || x >= width_) return;
    // Clips the run at the right edge so no byte past the row is read.
    count = std::min<std::size_t>(count, width_ - x);
    added_ += count;
    if (isCopy_) {
        std::memcpy(&copy_[(std::size_t{y} * width_ + x) * 4], rgba, count * 4);
        return;
    }
    Sum* sums = &sums_[std::size_t{row_[y]} * toWidth_];
    const uint32_t end = x + static_cast<uint32_t>(count);
    // Block by block: the pixels of one block are summed here, then added to its sum once.
    while (x < end) {
        const uint32_t column = column_[x];
        // The run is cut at the block's end, so the inner loop sums pixels of one preview column
        // only.
        const uint32_t blockEnd = std::min(blockEnd_[column], end);
        uint64_t red = 0, green = 0, blue = 0, alpha = 0;
        for (const uint8_t* pixel = rgba; pixel < rgba + std::size_t{blockEnd - x} * 4; pixel += 4) {
            const uint32_t a = pixel[3];
            red += pixel[0] * a;
            green += pixel[1] * a;
            blue += pixel[2] * a;
            alpha += a;
        }
        Sum& sum = sums[column];
        sum.red += red;
        sum.green += green;
        sum.blue += blue;
        sum.alpha += alpha;
        sum.count += blockEnd - x;
        rgba += std::size_t{blockEnd - x} * 4;
        x = blockEnd;
    }
}

void RgbaDownscaler::AddRows(const uint8_t* rgba, std::size_t stride)
{
    for (uint32_t y = 0; y < height_; ++y) Add(0, y, rgba + stride * y, width_);
}

std::vector<uint8_t> RgbaDownscaler::Result() const
{
    if (!valid_ || !IsComplete()) return {};
    if (isCopy_) return copy_;
    std::vector<uint8_t> rgba(sums_.size() * 4);
    uint8_t* out = rgba.data();
    for (const Sum& sum : sums_) {
        // A preview pixel that got no picture pixel makes the whole result empty.
        if (sum.count == 0) return {};
        // A fully transparent block leaves its colour at zero. Example: red 200 at alpha 255 plus
        // any pixel at alpha 0 gives red sum 51000 over alpha 255, so red 200, and alpha (255+1)/2
        // = 128.
        if (sum.alpha > 0) {
            out[0] = Average(sum.red, sum.alpha);
            out[1] = Average(sum.green, sum.alpha);
            out[2] = Average(sum.blue, sum.alpha);
        }
        out[3] = Average(sum.alpha, sum.count);
        out += 4;
    }
    return rgba;
}

std::vector<uint8_t> OrientRgba(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height, int orientation)
{
    // Codes 1 and any outside 2..8 return an unchanged copy.
    if (orientation < 2 || orientation > 8) return rgba;
    const bool swaps = SwapsSides(orientation);
    const uint32_t shownWidth = swaps ? height : width;
    const uint32_t shownHeight = swaps ? width : height;
    std::vector<uint8_t> shown(rgba.size());
    for (uint32_t y = 0; y < shownHeight; ++y) {
        for (uint32_t x = 0; x < shownWidth; ++x) {
            // The stored pixel that shows at (x, y).
            uint32_t fromX = x, fromY = y;
            switch (orientation) {
            case 2: fromX = width - 1 - x; break;
            case 3: fromX = width - 1 - x, fromY = height - 1 - y; break;
            case 4: fromY = height - 1 - y; break;
            case 5: fromX = y, fromY = x; break;
            // Orientation 6 shows stored (0, height-1) at (0, 0): the picture turns clockwise.
            case 6: fromX = y, fromY = height - 1 - x; break;
            case 7: fromX = width - 1 - y, fromY = height - 1 - x; break;
            case 8: fromX = width - 1 - y, fromY = x; break;
            default: break;
            }
            std::memcpy(&shown[(std::size_t{y} * shownWidth + x) * 4], &rgba[(std::size_t{fromY} * width + fromX) * 4], 4);
        }
    }
    return shown;
}

DecodedPicture PreviewOfRgba(const uint8_t* rgba, uint32_t width, uint32_t height, uint32_t areaWidth,
                             uint32_t areaHeight)
{
    // Checked before anything is allocated, since the downscaler sizes its buffers from these
    // dimensions.
    if (!IsWithinPixelLimit(width, height)) return {};
    const auto [fittedWidth, fittedHeight] = FitWithin(width, height, areaWidth, areaHeight);
    RgbaDownscaler scaler(width, height, fittedWidth, fittedHeight);
    scaler.AddRows(rgba, std::size_t{width} * 4);
    std::vector<uint8_t> preview = scaler.Result();
    if (preview.empty()) return {};
    // The photo's own size comes first, then the preview's fitted size.
    return {width, height, fittedWidth, fittedHeight, std::move(preview)};
}

}  // namespace tallowmere
