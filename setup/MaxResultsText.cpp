/*
 * Parses the stored sldMaxResults text into a slider value. std::from_chars reads it as a double,
 * so fractions and exponents parse; the result is then floored and clamped. An out-of-range
 * magnitude still clamps to an end of the range.
 */
#include "setup/MaxResultsText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

namespace tallowmere {

std::optional<int> MaxResultsFromText(const std::string& text)
{
    const char* first = text.data();
    const char* const last = text.data() + text.size();
    // std::from_chars accepts no leading '+', so it is skipped here; "+" alone is then empty and
    // gives no value.
    if (first != last && *first == '+') ++first;
    if (first == last) return std::nullopt;

    double number = 0.0;
    const auto [end, error] = std::from_chars(first, last, number, std::chars_format::general);
    // Out of range ("1e999") is a number all the same: it is clamped like any other large value.
    if (error == std::errc::result_out_of_range && end == last) {
        const std::string_view digits(first, static_cast<std::size_t>(last - first));
        const auto exponent = digits.find_first_of("eE");
        // An out-of-range exponent after 'e-', as in "1e-999", is too small rather than too large,
        // so it ends at the minimum, as does "-1e999".
        const bool isTiny = exponent != std::string_view::npos && exponent + 1 < digits.size() &&
                            digits[exponent + 1] == '-';
        return isTiny || *first == '-' ? kMaxResultsMinimum : kMaxResultsMaximum;
    }
    if (error != std::errc() || end != last || !std::isfinite(number)) return std::nullopt;

    // Worked: "1234.9" floors to 1234 and clamps to 1234; "5" gives 1000; "2e6" gives 900000;
    // "-3.5" floors to -4 and gives 1000.
    const double whole = std::floor(number);
    return static_cast<int>(std::clamp(whole, double(kMaxResultsMinimum), double(kMaxResultsMaximum)));
}

}  // namespace tallowmere
