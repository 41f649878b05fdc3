// GIF: the header, the logical screen and its colour table, every image (descriptor, local colour
// table, coded data), graphic control and plain text extensions, the looping extension
// (NETSCAPE2.0, ANIMEXTS1.0) and the colour profile extension (ICCRGBG1), and the trailer. Comment
// extensions and the other application extensions (XMP among them) are metadata. Anything after the
// trailer stays part of the picture.

#include <array>

#include "match/PictureParsers.h"

namespace tallowmere {

namespace {

constexpr uint8_t kImage = 0x2C;
constexpr uint8_t kExtension = 0x21;
constexpr uint8_t kTrailer = 0x3B;
constexpr uint8_t kComment = 0xFE;
constexpr uint8_t kApplication = 0xFF;
constexpr uint64_t kHeaderLength = 13;  // signature, version, logical screen descriptor

// The size in bytes of a colour table that packed fields announce, 0 when there is none.
uint64_t ColourTableLength(uint8_t packed) { return (packed & 0x80) ? 3ull << ((packed & 0x07) + 1) : 0; }

// The end of a chain of data sub-blocks starting at offset, after its zero terminator; 0 when the
// chain leaves the file.
uint64_t SubBlocksEnd(BoundedFile& file, uint64_t offset)
{
    uint8_t length = 0;
    while (file.Byte(offset, length)) {
        offset += 1 + uint64_t{length};
        if (length == 0) return offset;
    }
    return 0;
}

bool IsShownApplication(BoundedFile& file, uint64_t at)
{
    // The first sub-block names the application: 8 characters and a 3-character code.
    constexpr std::array<std::string_view, 3> kShown = {"NETSCAPE2.0", "ANIMEXTS1.0", "ICCRGBG1012"};
    uint8_t length = 0;
    std::string name;
    if (!file.Byte(at + 2, length) || length != 11 || !file.ReadText(at + 3, 11, name)) return true;
    for (const std::string_view shown : kShown) {
        if (name == shown) return true;
    }
    return false;
}

}  // namespace

std::optional<PictureData> GifPicture(BoundedFile& file)
{
    std::string signature;
    uint8_t packed = 0;
    if (!file.ReadText(0, 6, signature) || (signature != "GIF87a" && signature != "GIF89a") || !file.Byte(10, packed))
        return std::nullopt;

    PictureData data;
    data.format = PictureFormat::Gif;
    uint64_t at = kHeaderLength + ColourTableLength(packed);
    if (!file.Holds(0, at)) return std::nullopt;
    AppendExtent(data, 0, at);
    while (true) {
        uint8_t introducer = 0;
        if (!file.Byte(at, introducer)) return std::nullopt;
        if (introducer == kTrailer) break;
        uint64_t end = 0;
        bool isShown = true;
        if (introducer == kImage) {
            uint8_t imagePacked = 0;
            if (!file.Byte(at + 9, imagePacked)) return std::nullopt;
            // Descriptor, colour table, the LZW code size, then the coded data.
            end = SubBlocksEnd(file, at + 10 + ColourTableLength(imagePacked) + 1);
        } else if (introducer == kExtension) {
            uint8_t label = 0;
            if (!file.Byte(at + 1, label)) return std::nullopt;
            isShown = label == kApplication ? IsShownApplication(file, at) : label != kComment;
            end = SubBlocksEnd(file, at + 2);
        } else {
            return std::nullopt;
        }
        if (end == 0) return std::nullopt;
        if (isShown) AppendExtent(data, at, end - at);
        at = end;
    }
    AppendExtent(data, at, file.Size() - at);
    return data;
}

}  // namespace tallowmere
