#pragma once
// What counts as a duplicate: files of identical bytes, or photos that show the same picture
// whatever their metadata says. Room is left for a third answer, pictures that look alike.

#include <optional>
#include <string_view>

namespace tallowmere {

enum class MatchMode {
    Exact,    // "Identical files": the byte comparison
    Picture,  // "Same picture, metadata may differ": the comparison over the picture data
};

// The name in the settings file and on the command line: "exact" or "picture".
constexpr std::string_view MatchModeName(MatchMode mode) { return mode == MatchMode::Picture ? "picture" : "exact"; }

// The mode a name stands for; nothing for any other text.
constexpr std::optional<MatchMode> MatchModeFromName(std::string_view name)
{
    if (name == "exact") return MatchMode::Exact;
    if (name == "picture") return MatchMode::Picture;
    return std::nullopt;
}

}  // namespace tallowmere
