#pragma once
// Which decoder previews a photo, decided from its first bytes; the extension only speaks where
// the content carries no signature (Targa, WBMP, Dr. Halo, PICT, headerless camera RAW) or where
// a TIFF file may be a camera RAW.

#include <cstddef>
#include <string>
#include <string_view>

namespace tallowmere {

enum class PreviewDecoder {
    None,    // nothing known reads it; the preview stays empty
    Qt,      // Qt's image plugins, in the helper process
    Raw,     // LibRaw, in the helper process
    Magick,  // Magick++, in the helper process
    Heif,    // libheif (HEIC, HEIF, AVIF), in the helper process
    Jxl,     // libjxl (JPEG XL), in the helper process
    Ilbm,    // the program's own Amiga IFF reader, in the helper process
};

struct PhotoKind {
    PreviewDecoder decoder = PreviewDecoder::None;
    // Qt's format name for PreviewDecoder::Qt; the ImageMagick coder for Magick; "RAW", "HEIF",
    // "JXL" or "ILBM" for the others.
    std::string format;
    // For Qt: the ImageMagick coder to try in the helper when Qt's plugin fails; may be empty.
    std::string fallback;

    bool operator==(const PhotoKind&) const = default;
};

// How many leading bytes DetectPhotoKind looks at (Photo CD keeps its signature at 2048).
inline constexpr std::size_t kPhotoKindHeadBytes = 4096;

// head: the file's first bytes (up to kPhotoKindHeadBytes); fileName: its name or path.
PhotoKind DetectPhotoKind(std::string_view head, std::string_view fileName);

// The lower-case extension of a file name without its dot ("nef" for "a/B.NEF"); empty when none.
std::string LowerExtension(std::string_view fileName);

// True for the extension of a camera RAW format ("a/B.NEF", say).
bool IsRawFileName(std::string_view fileName);

}  // namespace tallowmere
