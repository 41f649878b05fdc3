#pragma once
// A picture's perceptual fingerprint: two independent 64-bit hashes of its look that survive
// resizing, re-encoding and format changes. The first takes the signs of the 8x8 lowest
// frequencies (without DC) of the DCT of a 32x32 luminance grid; the second compares the mean
// brightness of 8x8 cells with their median. Comparing signs with zero (not with the median) makes
// every turned or mirrored form of both hashes an exact permutation of bits, so the 8 forms follow
// from one decode and one pair of hashes. Plain C++.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace tallowmere {

struct PerceptualHashes {
    uint64_t frequency = 0;  // DCT signs; bit v*8+u holds frequency (u across, v down)
    uint64_t layout = 0;     // cell brightness above the median; bit y*8+x holds cell (x, y)

    bool operator==(const PerceptualHashes&) const = default;
};

// The 8 ways a picture can lie: the EXIF orientation values 1..8 less one (0 is upright). Turned(h,
// t) is the hash of the picture shown with orientation t+1 applied to it.
inline constexpr int kPictureForms = 8;

// Bits that differ.
inline int HashDistance(uint64_t a, uint64_t b) { return std::popcount(a ^ b); }

// Hashes of a luminance picture, rows top to bottom, stride bytes apart. Empty hashes for an empty picture.
PerceptualHashes HashLuminance(const uint8_t* luma, uint32_t width, uint32_t height, std::size_t stride);
// The same for RGBA bytes (alpha ignored).
PerceptualHashes HashRgba(const uint8_t* rgba, uint32_t width, uint32_t height);

// The hashes of the picture turned or mirrored into form (0..7, as EXIF orientation form+1 shows
// an upright picture).
PerceptualHashes Turned(const PerceptualHashes& hashes, int form);

}  // namespace tallowmere
