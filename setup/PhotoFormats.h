#pragma once
// The fixed table of the photo formats and the texts built from it. The first 42 entries are the
// original list, unchanged, so settings files written before keep their meaning; today's formats
// (HEIF family, WebP, JPEG XL, current camera RAW) follow after them.

#include <array>
#include <string>
#include <vector>

namespace tallowmere {

struct PhotoFormat {
    const char* pattern;      // "*.BMP;"
    const char* separator;    // between the pattern (without ';') and "-  "
    const char* description;  // text after "-  ", with any trailing tab
    bool isDefault;
};

// Entries 0 to 41: the original list.
inline constexpr std::size_t kClassicPhotoFormatCount = 42;
inline constexpr std::size_t kPhotoFormatCount = 57;
extern const std::array<PhotoFormat, kPhotoFormatCount> kPhotoFormats;

// The entry text of the formats dialog: pattern without ';', separator, "-  ", description.
std::string PhotoFormatEntryText(std::size_t index);

// Include and exclude texts for a set of checked entries (index order, each pattern with ';').
std::string IncludeText(const std::vector<bool>& checked);
std::string ExcludeText(const std::vector<bool>& checked);

// The default formats (Restore Defaults, the command-line scanner), as an include text:
// "*.BMP;*.EXR;...;*.WBMP;*.HEIC;*.HEIF;*.AVIF;*.WEBP;".
std::string DefaultIncludeText();

}  // namespace tallowmere
