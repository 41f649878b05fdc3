// PNG: the signature and every chunk, whole (length, type, data, CRC), except the chunks that only
// describe the picture: tEXt, zTXt, iTXt (texts and XMP), eXIf (EXIF; its orientation goes into
// the prefix), tIME (when it was last changed) and pHYs (its print resolution). Every other chunk
// (the critical ones, the colour chunks, transparency, animation, and any chunk not known here)
// stays part of the picture, and so does anything after IEND.

#include <algorithm>
#include <array>

#include "match/PictureParsers.h"

namespace tallowmere {

namespace {

constexpr std::string_view kSignature("\x89PNG\r\n\x1A\n", 8);
constexpr std::array<std::string_view, 6> kMetadataChunks = {"tEXt", "zTXt", "iTXt", "eXIf", "tIME", "pHYs"};

}  // namespace

std::optional<PictureData> PngPicture(BoundedFile& file)
{
    std::string signature;
    if (!file.ReadText(0, kSignature.size(), signature) || signature != kSignature) return std::nullopt;

    PictureData data;
    data.format = PictureFormat::Png;
    AppendExtent(data, 0, kSignature.size());
    std::string exif;
    uint64_t at = kSignature.size();
    bool isEnded = false;
    while (!isEnded) {
        uint32_t length = 0;
        std::string type;
        if (!file.BigEndian32(at, length) || !file.ReadText(at + 4, 4, type)) return std::nullopt;
        // The format caps a chunk at 2^31 - 1 bytes.
        if (length > 0x7FFFFFFF || !file.Holds(at, uint64_t{length} + 12)) return std::nullopt;
        const uint64_t end = at + length + 12;
        if (at == kSignature.size() && type != "IHDR") return std::nullopt;
        if (type == "eXIf" && exif.empty()) {
            if (length > kMaxExifBlock || !file.ReadText(at + 8, length, exif)) return std::nullopt;
        }
        const bool isMetadata = std::find(kMetadataChunks.begin(), kMetadataChunks.end(), type) != kMetadataChunks.end();
        if (!isMetadata) AppendExtent(data, at, end - at);
        isEnded = type == "IEND";
        at = end;
    }
    AppendExtent(data, at, file.Size() - at);
    AddExifOrientation(data, exif);
    return data;
}

}  // namespace tallowmere
