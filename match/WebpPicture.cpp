// WebP: the chunks of the RIFF form, whole and padded, except EXIF (its orientation goes into the
// prefix) and "XMP ". The form's length changes with the metadata, so of the file header only
// "WEBP" counts; the VP8X header's flags for EXIF and XMP are cleared in a copy that goes into the
// prefix (a header left with no flags counts as none). Image data (VP8, VP8L), alpha, animation,
// colour profile and unknown chunks stay, and so does anything after the form.

#include "match/PictureParsers.h"

namespace tallowmere {

namespace {

constexpr uint8_t kExifFlag = 0x08;
constexpr uint8_t kXmpFlag = 0x04;
constexpr uint32_t kVp8xLength = 10;

}  // namespace

std::optional<PictureData> WebpPicture(BoundedFile& file)
{
    std::string riff;
    std::string webp;
    uint32_t formLength = 0;
    if (!file.ReadText(0, 4, riff) || riff != "RIFF" || !file.LittleEndian32(4, formLength) ||
        !file.ReadText(8, 4, webp) || webp != "WEBP")
        return std::nullopt;
    const uint64_t formEnd = uint64_t{formLength} + 8;
    if (formEnd < 12 || !file.Holds(0, formEnd)) return std::nullopt;

    PictureData data;
    data.format = PictureFormat::WebP;
    std::string vp8x;
    std::string exif;
    AppendExtent(data, 8, 4);
    uint64_t at = 12;
    while (at < formEnd) {
        std::string type;
        uint32_t length = 0;
        if (!file.ReadText(at, 4, type) || !file.LittleEndian32(at + 4, length)) return std::nullopt;
        const uint64_t end = at + 8 + length + (length % 2);
        if (end > formEnd) return std::nullopt;
        if (type == "VP8X") {
            if (length != kVp8xLength || !vp8x.empty() || !file.ReadText(at + 8, length, vp8x)) return std::nullopt;
            vp8x[0] = static_cast<char>(vp8x[0] & ~(kExifFlag | kXmpFlag));
        } else if (type == "EXIF") {
            if (exif.empty() && (length > kMaxExifBlock || !file.ReadText(at + 8, length, exif))) return std::nullopt;
        } else if (type != "XMP ") {
            AppendExtent(data, at, end - at);
        }
        at = end;
    }
    AppendExtent(data, formEnd, file.Size() - formEnd);
    AddExifOrientation(data, exif);
    // With no flag left, the extended header only announced metadata: the image shows as a simple file's.
    const bool isPlain = vp8x.empty() || vp8x[0] == 0;
    data.prefix += isPlain ? std::string("-") : "X" + vp8x;
    return data;
}

}  // namespace tallowmere
