#include "app/OutputText.h"

#include <cstdio>

namespace tallowmere {

namespace {

// The length of the valid UTF-8 sequence at s[k], or 0 when the byte there does not start one.
std::size_t Utf8SequenceAt(const unsigned char* s, std::size_t n, std::size_t k)
{
    const unsigned char c = s[k];
    // Lead bytes 0x80 to 0xC1 (continuation bytes and overlong two-byte starts) and 0xF5 and above
    // start no sequence.
    const std::size_t length = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (length == 0 || k + length > n) return 0;
    for (std::size_t j = 1; j < length; ++j) {
        if ((s[k + j] & 0xC0) != 0x80) return 0;
    }
    // The second byte decides overlong forms, surrogates and code points beyond U+10FFFF.
    const unsigned char second = s[k + 1];
    if (c == 0xE0 && second < 0xA0) return 0;
    if (c == 0xED && second > 0x9F) return 0;
    if (c == 0xF0 && second < 0x90) return 0;
    if (c == 0xF4 && second > 0x8F) return 0;
    return length;
}

}  // namespace

std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    char escape[16];
    for (std::size_t k = 0; k < n;) {
        const unsigned char c = s[k];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++k;
        } else if (c < 0x20) {
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
            ++k;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
            ++k;
        } else if (const std::size_t length = Utf8SequenceAt(s, n, k); length > 0) {
            out.append(text, k, length);
            k += length;
        } else {
            std::snprintf(escape, sizeof escape, "\\udc%02x", c);
            out += escape;
            ++k;
        }
    }
    return out + "\"";
}

std::string JsonGroupMatch(GroupMatch match)
{
    switch (match) {
    case GroupMatch::SamePicture: return JsonString("same picture");
    case GroupMatch::Similar: return JsonString("similar");
    // Identical falls out of the switch, so the return after it also covers any value outside the
    // listed enumerators.
    case GroupMatch::Identical: break;
    }
    return JsonString("identical");
}

std::string JsonGroupFiles(std::span<const DuplicateEntry* const> files, bool isSimilarScan)
{
    // list builds ", \"name\": [v1, v2]" from one value per file, in the order of files.
    const auto list = [&files](const char* name, const auto& valueOf) {
        std::string text = std::string(", \"") + name + "\": [";
        for (std::size_t k = 0; k < files.size(); ++k) {
            if (k > 0) text += ", ";
            text += valueOf(*files[k]);
        }
        return text + "]";
    };
    // substr(2) drops the leading ", " so the text starts at "files"; the caller puts its own
    // separator before it.
    std::string text = list("files", [](const DuplicateEntry& e) { return JsonString(e.path); }).substr(2);
    if (!isSimilarScan) return text;
    text += list("sizes", [](const DuplicateEntry& e) { return std::to_string(e.size); });
    text += list("similarity", [](const DuplicateEntry& e) { return std::to_string(e.similarity); });
    text += list("dimensions", [](const DuplicateEntry& e) {
        std::string pair = "[";
        pair += std::to_string(e.width);
        pair += ", ";
        pair += std::to_string(e.height);
        pair += "]";
        return pair;
    });
    return text;
}

}  // namespace tallowmere
