#pragma once
// What the helper answers to a fingerprint request: the picture's perceptual hashes (upright, after
// its orientation) and its dimensions after orientation.

#include <cstdint>

#include "picture/PerceptualHash.h"

namespace tallowmere {

struct PictureFingerprint {
    PerceptualHashes hashes;
    uint32_t width = 0;  // 0 when the picture could not be read
    uint32_t height = 0;

    bool IsEmpty() const { return width == 0 || height == 0; }
    bool operator==(const PictureFingerprint&) const = default;
};

}  // namespace tallowmere
