/*
 * Encodes a path into the Path= value of a .trashinfo text and decodes it back. FormatTrashInfo
 * builds the whole three-line text from the encoded path and the deletion time.
 */
#include "fileops/TrashInfo.h"

#include <cstring>

namespace tallowmere {

namespace {

bool IsKeptAsIs(unsigned char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    // The NUL test is needed because strchr also finds the string's own terminator when asked for
    // '\0', so a zero byte would otherwise be kept unescaped.
    return c != '\0' && std::strchr("/-_.!~*'()", c) != nullptr;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::string PercentEncodePath(const std::string& path)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(path.size());
    for (const char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        if (IsKeptAsIs(c)) {
            encoded += ch;
            continue;
        }
        encoded += '%';
        // High nibble first: a space (0x20) becomes "%20", and a byte 0xE9 becomes "%E9".
        encoded += kHex[c >> 4];
        encoded += kHex[c & 0x0F];
    }
    return encoded;
}

std::optional<std::string> PercentDecodePath(std::string_view encoded)
{
    std::string path;
    path.reserve(encoded.size());
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] != '%') {
            path += encoded[i];
            continue;
        }
        // Both digits must lie before the end. A "%4" at the end, or "%G1", leaves high or low at
        // -1, and the whole decode fails.
        const int high = i + 2 < encoded.size() ? HexValue(encoded[i + 1]) : -1;
        const int low = high >= 0 ? HexValue(encoded[i + 2]) : -1;
        if (low < 0) return std::nullopt;
        // "%2F" gives 2*16+15 = 47, a '/'. The loop's ++i together with i += 2 then steps past the
        // '%' and both digits.
        path += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return path;
}

std::string FormatTrashInfo(const std::string& path, std::time_t deletionTime)
{
    std::tm local {};
    // The date is local time with no zone written.
    localtime_r(&deletionTime, &local);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    return "[Trash Info]\nPath=" + PercentEncodePath(path) + "\nDeletionDate=" + date + "\n";
}

}  // namespace tallowmere
