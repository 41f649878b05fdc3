#pragma once
// What counts as a duplicate: files of identical bytes, photos that show the same picture
// whatever their metadata says, or photos that look alike (resized, re-encoded, converted, turned).

#include <optional>
#include <string_view>

namespace tallowmere {

enum class MatchMode {
    Exact,    // "Identical files": the byte comparison
    Picture,  // "Same picture, metadata may differ": the comparison over the picture data
    Similar,  // "Similar photos": pictures that look alike, at a similarity threshold
};

// The name in the settings file and on the command line: "exact", "picture" or "similar".
constexpr std::string_view MatchModeName(MatchMode mode)
{
    switch (mode) {
    case MatchMode::Picture: return "picture";
    case MatchMode::Similar: return "similar";
    case MatchMode::Exact: break;
    }
    return "exact";
}

// The mode a name stands for; nothing for any other text.
constexpr std::optional<MatchMode> MatchModeFromName(std::string_view name)
{
    if (name == "exact") return MatchMode::Exact;
    if (name == "picture") return MatchMode::Picture;
    if (name == "similar") return MatchMode::Similar;
    return std::nullopt;
}

// The similarity threshold of "Similar photos", in percent: the slider's range and default.
inline constexpr int kSimilarityMinimum = 50;
inline constexpr int kSimilarityMaximum = 100;
inline constexpr int kSimilarityDefault = 90;

constexpr bool IsSimilarityInRange(int percent) { return percent >= kSimilarityMinimum && percent <= kSimilarityMaximum; }

// How "Similar photos" matches; the other modes ignore it.
struct SimilarOptions {
    int similarity = kSimilarityDefault;  // percent, kSimilarityMinimum..kSimilarityMaximum
    bool isTurned = true;                 // also finds turned and mirrored copies
    bool isRawAndJpeg = false;            // a RAW and a JPEG of one shot count as duplicates
    bool operator==(const SimilarOptions&) const = default;
};

}  // namespace tallowmere
