#pragma once
#include <optional>
#include <string>

namespace tallowmere {

inline constexpr int kMaxResultsMinimum = 1000;
inline constexpr int kMaxResultsMaximum = 900000;
inline constexpr int kMaxResultsDefault = 50000;

// The slider value stored as sldMaxResults: a decimal number (a fraction is rounded down, an
// exponent is allowed) brought into 1000..900000. No value when the text is not a number.
std::optional<int> MaxResultsFromText(const std::string& text);

}  // namespace tallowmere
