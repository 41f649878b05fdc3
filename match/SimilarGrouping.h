#pragma once
// Groups of similar photos from their fingerprints. The similarity threshold in percent maps to a
// Hamming radius of the 64-bit frequency hash: radius = floor(64 * (100 - threshold) / 100), 6 bits
// at the default 90 %, and a pair's similarity is 100 - 100 * distance / 64 rounded down, so that a
// pair is similar exactly when its similarity reaches the threshold. The layout hash must lie within
// twice that radius too, which rejects chance matches of the frequency hash.
//
// Groups follow the anchor rule of the byte comparison: in input order, each photo not yet in a
// group leads one, and every photo not yet in a group that is similar to the leader joins it. Every
// member is thus within the radius of its group's first photo; a chain of small steps (A like B, B
// like C) never joins A and C when they are far apart. Plain C++.

#include <atomic>
#include <cstdint>
#include <vector>

#include "picture/PerceptualHash.h"

namespace tallowmere {

inline constexpr int kDefaultSimilarity = 90;

// Whether a photo is one half of a shot kept as RAW and JPEG.
enum class ShotFormat : uint8_t { Other, Raw, Jpeg };

struct SimilarPhoto {
    PerceptualHashes hashes;  // of the upright picture
    uint32_t shot = 0;        // photos of one folder and one name stem share a number; 0: none
    ShotFormat format = ShotFormat::Other;
};

struct SimilarityOptions {
    int threshold = kDefaultSimilarity;  // 50..100
    bool turnedForms = true;             // a turned or mirrored copy is similar too
    bool rawWithJpeg = false;            // the RAW and JPEG of one shot may share a group
};

struct SimilarMember {
    uint32_t photo = 0;      // the number in the input
    uint8_t similarity = 0;  // to the group's first, 0..100; 100 for the first
    uint8_t form = 0;        // the turn (0..7) that shows the first photo closest to this one; the first of equals
    bool operator==(const SimilarMember&) const = default;
};

using SimilarGroup = std::vector<SimilarMember>;  // the leader first, the others in input order

int RadiusForSimilarity(int threshold);
int SimilarityForDistance(int distance);

// The groups of two or more photos, in the order of their leaders. Empty when stop is set meanwhile.
// The search for similar pairs runs on every core; the groups do not depend on their number.
std::vector<SimilarGroup> GroupSimilarPhotos(const std::vector<SimilarPhoto>& photos, const SimilarityOptions& options,
                                             const std::atomic<bool>* stop = nullptr);

}  // namespace tallowmere
