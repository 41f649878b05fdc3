/*
 * Computes two 64-bit perceptual hashes of a picture's luminance: either input becomes a float
 * plane, is shrunk to a 32x32 grid of means, then hashed by the signs of its lowest 8x8 DCT
 * frequencies and by which of 8x8 cells lie above their median. Both hashes are 8x8 bit matrices,
 * bit row*8+column. Turned gives the hashes of any of the eight EXIF orientations by bit moves
 * alone, without decoding again.
 */
#include "picture/PerceptualHash.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace tallowmere {

namespace {

constexpr int kGrid = 32;   // the luminance grid the hashes read
constexpr int kBlock = 8;   // frequencies kept, cells of the layout
using Grid = std::array<float, kGrid * kGrid>;

// Each grid point is the mean of the pixels whose centres fall into its part of the picture; a
// picture smaller than the grid repeats its pixels.
Grid ShrinkToGrid(const float* luma, uint32_t width, uint32_t height)
{
    Grid grid{};
    for (int gy = 0; gy < kGrid; ++gy) {
        // The 64-bit products keep height * 32 from overflowing; for height 10, gy 3 covers row 0
        // alone (30/32 = 0, 40/32 = 1), which is how small pictures repeat pixels.
        const uint32_t y0 = static_cast<uint32_t>(uint64_t{height} * gy / kGrid);
        const uint32_t y1 = std::max(y0 + 1, static_cast<uint32_t>(uint64_t{height} * (gy + 1) / kGrid));
        for (int gx = 0; gx < kGrid; ++gx) {
            const uint32_t x0 = static_cast<uint32_t>(uint64_t{width} * gx / kGrid);
            const uint32_t x1 = std::max(x0 + 1, static_cast<uint32_t>(uint64_t{width} * (gx + 1) / kGrid));
            double sum = 0;
            for (uint32_t y = y0; y < y1; ++y) {
                for (uint32_t x = x0; x < x1; ++x) sum += luma[std::size_t{y} * width + x];
            }
            grid[gy * kGrid + gx] = static_cast<float>(sum / (double(y1 - y0) * (x1 - x0)));
        }
    }
    return grid;
}

const std::array<float, kBlock * kGrid>& CosineTable()
{
    // Built once on first use: entry u*32+x is the DCT-II basis cos(pi*(2x+1)u/64) for the eight
    // lowest frequencies.
    static const std::array<float, kBlock * kGrid> table = [] {
        std::array<float, kBlock * kGrid> t{};
        for (int u = 0; u < kBlock; ++u) {
            for (int x = 0; x < kGrid; ++x)
                t[u * kGrid + x] = static_cast<float>(std::cos(std::numbers::pi * (2 * x + 1) * u / (2.0 * kGrid)));
        }
        return t;
    }();
    return table;
}

// Signs of the lowest 8x8 DCT frequencies; the DC bit stays 0.
uint64_t FrequencyHash(const Grid& grid)
{
    const auto& cosine = CosineTable();
    // The 2-D transform is separable: along each row for u 0..7, then down the columns for v 0..7.
    // Only signs are kept, so no scaling is applied.
    std::array<double, kGrid * kBlock> rows{};  // each row's transform, frequencies 0..7
    for (int y = 0; y < kGrid; ++y) {
        for (int u = 0; u < kBlock; ++u) {
            double sum = 0;
            for (int x = 0; x < kGrid; ++x) sum += grid[y * kGrid + x] * cosine[u * kGrid + x];
            rows[y * kBlock + u] = sum;
        }
    }
    uint64_t hash = 0;
    for (int v = 0; v < kBlock; ++v) {
        for (int u = 0; u < kBlock; ++u) {
            if (u == 0 && v == 0) continue;
            double sum = 0;
            for (int y = 0; y < kGrid; ++y) sum += rows[y * kBlock + u] * cosine[v * kGrid + y];
            // Bit v*8+u puts the vertical frequency in the row and the horizontal one in the
            // column, the layout Turned relies on.
            if (sum > 0) hash |= uint64_t{1} << (v * kBlock + u);
        }
    }
    return hash;
}

// Cells brighter than the median cell.
uint64_t LayoutHash(const Grid& grid)
{
    constexpr int side = kGrid / kBlock;
    std::array<float, kBlock * kBlock> cells{};
    for (int y = 0; y < kGrid; ++y) {
        // Each of the 64 cells sums a 4x4 block of grid points; sums order the cells as means
        // would.
        for (int x = 0; x < kGrid; ++x) cells[(y / side) * kBlock + x / side] += grid[y * kGrid + x];
    }
    std::array<float, kBlock * kBlock> sorted = cells;
    std::sort(sorted.begin(), sorted.end());
    // The median of 64 values is the mean of the 32nd and 33rd smallest; a cell equal to it gets
    // 0, so a flat picture hashes to 0.
    const float median = (sorted[31] + sorted[32]) / 2;
    uint64_t hash = 0;
    for (int n = 0; n < kBlock * kBlock; ++n) {
        if (cells[n] > median) hash |= uint64_t{1} << n;
    }
    return hash;
}

PerceptualHashes HashGrid(const Grid& grid) { return {FrequencyHash(grid), LayoutHash(grid)}; }

// 8x8 bit matrices, bit row*8+column.
uint64_t TransposeBits(uint64_t x)
{
    // Three exchange steps swap 1x1, then 2x2, then 4x4 blocks across the diagonal.
    uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAULL;
    x = x ^ t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCULL;
    x = x ^ t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ULL;
    return x ^ t ^ (t << 28);
}

uint64_t MirrorColumns(uint64_t x)
{
    // Reverses the bits within each byte, that is, the columns of every row.
    x = ((x >> 1) & 0x5555555555555555ULL) | ((x & 0x5555555555555555ULL) << 1);
    x = ((x >> 2) & 0x3333333333333333ULL) | ((x & 0x3333333333333333ULL) << 2);
    return ((x >> 4) & 0x0F0F0F0F0F0F0F0FULL) | ((x & 0x0F0F0F0F0F0F0F0FULL) << 4);
}

// Reversing the byte order reverses the rows.
uint64_t MirrorRows(uint64_t x) { return __builtin_bswap64(x); }

constexpr uint64_t kOddColumns = 0xAAAAAAAAAAAAAAAAULL;
constexpr uint64_t kOddRows = 0xFF00FF00FF00FF00ULL;

// A form as: transpose first, then mirror the columns, then the rows.
struct FormSteps {
    bool transpose;
    bool mirrorColumns;
    bool mirrorRows;
};

// EXIF orientations 1..8: upright, mirrored, turned half, flipped, transposed, turned clockwise,
// transversed, turned anticlockwise.
constexpr std::array<FormSteps, kPictureForms> kForms = {{
    {false, false, false}, {false, true, false}, {false, true, true}, {false, false, true},
    {true, false, false},  {true, true, false},  {true, true, true},  {true, false, true},
}};

}  // namespace

PerceptualHashes HashLuminance(const uint8_t* luma, uint32_t width, uint32_t height, std::size_t stride)
{
    // A picture with no pixels gives the default hashes.
    if (width == 0 || height == 0) return {};
    std::vector<float> plane(std::size_t{width} * height);
    for (uint32_t y = 0; y < height; ++y) {
        // stride is the distance between rows in bytes and may exceed width.
        for (uint32_t x = 0; x < width; ++x) plane[std::size_t{y} * width + x] = luma[y * stride + x];
    }
    return HashGrid(ShrinkToGrid(plane.data(), width, height));
}

PerceptualHashes HashRgba(const uint8_t* rgba, uint32_t width, uint32_t height)
{
    if (width == 0 || height == 0) return {};
    std::vector<float> plane(std::size_t{width} * height);
    for (std::size_t n = 0; n < plane.size(); ++n) {
        const uint8_t* p = rgba + n * 4;
        // The Rec. 601 luma weights; alpha is ignored.
        plane[n] = 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
    }
    return HashGrid(ShrinkToGrid(plane.data(), width, height));
}

PerceptualHashes Turned(const PerceptualHashes& hashes, int form)
{
    // Form 0 is orientation 1, upright; the modulo maps 8 back to 0.
    const FormSteps steps = kForms[static_cast<std::size_t>(form) % kPictureForms];
    uint64_t frequency = hashes.frequency, layout = hashes.layout;
    // Swapping x and y swaps u with v and the cell rows with columns, so both matrices are
    // transposed.
    if (steps.transpose) frequency = TransposeBits(frequency), layout = TransposeBits(layout);
    // Mirroring moves no frequency; it turns the sign of the odd ones along that axis.
    if (steps.mirrorColumns) frequency ^= kOddColumns, layout = MirrorColumns(layout);
    if (steps.mirrorRows) frequency ^= kOddRows, layout = MirrorRows(layout);
    return {frequency, layout};
}

}  // namespace tallowmere
