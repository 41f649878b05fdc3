#pragma once
// ASCII-only letter case for texts of bytes: file patterns, folder order, settings keys. Bytes
// outside A-Z are never changed, so names that are not UTF-8 stay as they are.

#include <cstddef>
#include <string>
#include <string_view>

namespace tallowmere {

inline char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string LowerAscii(std::string text)
{
    for (char& c : text) c = LowerAscii(c);
    return text;
}

inline bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

}  // namespace tallowmere
