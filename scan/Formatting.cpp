#include "scan/Formatting.h"

namespace tallowmere {

namespace {

constexpr int64_t kKilo = 1024;
constexpr int64_t kMega = kKilo * 1024;
constexpr int64_t kGiga = kMega * 1024;
constexpr int64_t kTera = kGiga * 1024;

// A positive size / unit with the given number of decimals, halves rounded away from zero.
// Integer arithmetic only, so the text never depends on binary floating-point rounding.
std::string Decimal(int64_t size, int64_t unit, int decimals, char decimalSeparator)
{
    __int128 scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    const __int128 scaled = static_cast<__int128>(size) * scale;
    const __int128 rounded = (2 * scaled + unit) / (2 * static_cast<__int128>(unit));

    std::string text = std::to_string(static_cast<int64_t>(rounded / scale));
    if (decimals > 0) {
        std::string fraction = std::to_string(static_cast<int64_t>(rounded % scale));
        fraction.insert(0, static_cast<std::size_t>(decimals) - fraction.size(), '0');
        text += decimalSeparator;
        text += fraction;
    }
    return text;
}

std::string TwoDigits(int64_t value)
{
    std::string text = std::to_string(value);
    if (value < 10) text.insert(text.begin(), '0');
    return text;
}

}  // namespace

std::string FormatSize(int64_t size, char decimalSeparator)
{
    // Every negative size takes the first row; a whole byte count is its own Int().
    if (size < kKilo) return std::to_string(size) + " bytes";
    if (size < 10 * kKilo) return Decimal(size, kKilo, 2, decimalSeparator) + " KB";
    if (size < 100 * kKilo) return Decimal(size, kKilo, 1, decimalSeparator) + " KB";
    if (size < 1000 * kKilo) return std::to_string(size / kKilo) + " KB";
    if (size < 10 * kMega) return Decimal(size, kMega, 2, decimalSeparator) + " MB";
    if (size < 100 * kMega) return Decimal(size, kMega, 1, decimalSeparator) + " MB";
    if (size < 1000 * kMega) return std::to_string(size / kMega) + " MB";
    if (size < 10 * kGiga) return Decimal(size, kGiga, 2, decimalSeparator) + " GB";
    if (size < 100 * kGiga) return Decimal(size, kGiga, 1, decimalSeparator) + " GB";
    if (size < 1000 * kGiga) return std::to_string(size / kGiga) + " GB";
    return Decimal(size, kTera, 2, decimalSeparator) + " TB";
}

std::string FormatDuration(int64_t seconds)
{
    // A negative duration can only come from a meaningless first estimate; it shows as zero.
    if (seconds < 0) seconds = 0;
    const int64_t hours = seconds / 3600;
    const int64_t withinHour = seconds % 3600;
    const std::string hoursText = hours > 99 ? "99" : TwoDigits(hours);
    return hoursText + ":" + TwoDigits(withinHour / 60) + ":" + TwoDigits(withinHour % 60);
}

}  // namespace tallowmere
