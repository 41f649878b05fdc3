// JPEG: the segments before the first scan one by one, then everything from the first scan to the
// end of the file as one range. APP0 to APP15 and COM segments before the scan are metadata, except
// the two that change how the picture shows: APP2 "ICC_PROFILE" (its colours) and APP14 "Adobe"
// (its colour transform). The EXIF orientation goes into the prefix. Reading the coded data to find
// segments between or after scans would cost a read of the whole file; keeping them is the safe
// side (a copy may be missed, a different picture never joins).

#include "match/PictureParsers.h"

namespace tallowmere {

namespace {

constexpr uint8_t kSoi = 0xD8;
constexpr uint8_t kEoi = 0xD9;
constexpr uint8_t kSos = 0xDA;
constexpr uint8_t kCom = 0xFE;

bool IsApp(uint8_t marker) { return marker >= 0xE0 && marker <= 0xEF; }
bool IsStandalone(uint8_t marker) { return (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01; }

bool StartsWith(BoundedFile& file, uint64_t offset, uint64_t available, std::string_view tag)
{
    std::string text;
    return available >= tag.size() && file.ReadText(offset, tag.size(), text) && text == tag;
}

}  // namespace

std::optional<PictureData> JpegPicture(BoundedFile& file)
{
    unsigned char head[3];
    if (!file.Read(0, 3, head) || head[0] != 0xFF || head[1] != kSoi || head[2] != 0xFF) return std::nullopt;

    PictureData data;
    data.format = PictureFormat::Jpeg;
    AppendExtent(data, 0, 2);
    std::string exif;
    uint64_t at = 2;
    while (true) {
        uint8_t byte = 0;
        if (!file.Byte(at, byte) || byte != 0xFF) return std::nullopt;
        // Fill bytes before a marker go with the segment that follows.
        uint64_t markerAt = at + 1;
        uint8_t marker = 0;
        while (file.Byte(markerAt, marker) && marker == 0xFF) ++markerAt;
        if (!file.Holds(markerAt, 1) || marker == 0 || marker == kSoi || marker == kEoi) return std::nullopt;
        if (IsStandalone(marker)) {
            AppendExtent(data, at, markerAt + 1 - at);
            at = markerAt + 1;
            continue;
        }
        if (marker == kSos) {
            AppendExtent(data, at, file.Size() - at);
            break;
        }
        uint32_t length = 0;
        if (!file.BigEndian16(markerAt + 1, length) || length < 2 || !file.Holds(markerAt + 1, length)) return std::nullopt;
        const uint64_t body = markerAt + 3;
        const uint64_t bodyLength = length - 2;
        const uint64_t end = markerAt + 1 + length;
        if (marker == 0xE1 && exif.empty() && StartsWith(file, body, bodyLength, std::string_view("Exif\0\0", 6))) {
            if (!file.ReadText(body, bodyLength, exif)) return std::nullopt;
        }
        const bool isShown = (marker == 0xE2 && StartsWith(file, body, bodyLength, std::string_view("ICC_PROFILE\0", 12))) ||
                             (marker == 0xEE && StartsWith(file, body, bodyLength, "Adobe"));
        if ((!IsApp(marker) && marker != kCom) || isShown) AppendExtent(data, at, end - at);
        at = end;
    }
    AddExifOrientation(data, exif);
    return data;
}

}  // namespace tallowmere
