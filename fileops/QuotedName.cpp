/*
 * Decides whether a path holds characters that could disturb a line on screen and, if so, writes
 * it as $'...'. UnsafeLengthAt recognises each such character by its bytes and gives its length,
 * which NeedsQuotes uses to decide and QuotedPath uses to step over it.
 */
#include "fileops/QuotedName.h"

#include <cstdio>

namespace tallowmere {

namespace {

// The length of the character at text[k] that must not reach a screen raw, or 0.
std::size_t UnsafeLengthAt(const std::string& text, std::size_t k)
{
    // Past the end byte() gives 0, which matches no continuation range, so a cut sequence at the
    // end reads no further.
    const auto byte = [&](std::size_t j) { return j < text.size() ? static_cast<unsigned char>(text[j]) : 0; };
    const unsigned char c = byte(k);
    if (c < 0x20 || c == 0x7F) return 1;
    // U+0080-U+009F: C2 80-9F.
    if (c == 0xC2 && byte(k + 1) >= 0x80 && byte(k + 1) <= 0x9F) return 2;
    if (c != 0xE2) return 0;
    // U+2028-U+202E: E2 80 A8-AE; U+2066-U+2069: E2 81 A6-A9.
    const unsigned char second = byte(k + 1);
    const unsigned char third = byte(k + 2);
    if (second == 0x80 && third >= 0xA8 && third <= 0xAE) return 3;
    if (second == 0x81 && third >= 0xA6 && third <= 0xA9) return 3;
    return 0;
}

bool NeedsQuotes(const std::string& path)
{
    for (std::size_t k = 0; k < path.size(); ++k) {
        if (UnsafeLengthAt(path, k) > 0) return true;
    }
    return false;
}

}  // namespace

std::string QuotedPath(const std::string& path)
{
    // A path needing no quotes comes back unchanged, backslashes and quotes included.
    if (!NeedsQuotes(path)) return path;
    std::string out = "$'";
    char escape[8];
    for (std::size_t k = 0; k < path.size();) {
        const char ch = path[k];
        const std::size_t unsafe = UnsafeLengthAt(path, k);
        // These control bytes get short escapes, tested before the general \xHH branch.
        if (ch == '\n' || ch == '\t' || ch == '\r') {
            out += ch == '\n' ? "\\n" : ch == '\t' ? "\\t" : "\\r";
        } else if (ch == '\\' || ch == '\'') {
            out += '\\';
            out += ch;
        } else if (unsafe > 0) {
            // U+202E (E2 80 AE) becomes "\xe2\x80\xae".
            for (std::size_t j = k; j < k + unsafe; ++j) {
                std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned char>(path[j]));
                out += escape;
            }
            k += unsafe;
            continue;
        } else {
            // Any other byte, non-UTF-8 ones included, is copied raw.
            out += ch;
        }
        ++k;
    }
    return out + "'";
}

}  // namespace tallowmere
