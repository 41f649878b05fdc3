#pragma once
// The fixed table of the 42 photo formats and the texts built from it.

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

inline constexpr std::size_t kPhotoFormatCount = 42;
extern const std::array<PhotoFormat, kPhotoFormatCount> kPhotoFormats;

// The entry text of the formats dialog: pattern without ';', separator, "-  ", description.
std::string PhotoFormatEntryText(std::size_t index);

// Include and exclude texts for a set of checked entries (index order, each pattern with ';').
std::string IncludeText(const std::vector<bool>& checked);
std::string ExcludeText(const std::vector<bool>& checked);

// The 22 default formats, as an include text: "*.BMP;*.EXR;...;*.WBMP;".
std::string DefaultIncludeText();

}  // namespace tallowmere
