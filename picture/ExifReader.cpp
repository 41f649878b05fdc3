/*
 * Finds the EXIF block of a JPEG, PNG, WebP or bare TIFF file by walking that format's segments or
 * chunks, then reads the orientation, the camera make and model, and the original date with its
 * sub-seconds from IFD0 and the EXIF IFD. Every read goes through TiffView, which checks bounds
 * against the block and applies its byte order, so a bad offset gives an absent value instead of a
 * read outside. FindExifBlock returns the view that ReadExif takes, and DateTaken joins ReadExif's
 * two date fields.
 */
#include "picture/ExifReader.h"

#include <cstdint>
#include <optional>

namespace tallowmere {

namespace {

// Tags picked out of IFD0 (make, model, orientation, the EXIF IFD pointer) and of the EXIF IFD
// (date and sub-seconds); every other tag is skipped.
constexpr uint16_t kTagMake = 0x010F;
constexpr uint16_t kTagModel = 0x0110;
constexpr uint16_t kTagOrientation = 0x0112;
constexpr uint16_t kTagExifIfd = 0x8769;
constexpr uint16_t kTagDateTimeOriginal = 0x9003;
constexpr uint16_t kTagSubSecTimeOriginal = 0x9291;

constexpr uint16_t kTypeAscii = 2;
constexpr uint16_t kTypeShort = 3;
constexpr uint16_t kTypeLong = 4;
// An IFD entry is the tag (2 bytes), type (2), count (4), then a 4-byte value or offset at byte 8.
constexpr std::size_t kEntryBytes = 12;

// Bounds-checked reads of one byte order; every read outside the block gives nothing.
class TiffView {
public:
    TiffView(std::string_view bytes, bool bigEndian) : bytes_(bytes), bigEndian_(bigEndian) {}

    std::size_t Size() const { return bytes_.size(); }

    std::optional<uint32_t> Unsigned(uint64_t at, int width) const
    {
        // Compares what remains instead of adding at + width, so a huge offset cannot wrap: 10
        // bytes, at 8, width 4 leaves 2 and gives nothing.
        if (at > bytes_.size() || bytes_.size() - at < static_cast<uint64_t>(width)) return std::nullopt;
        uint32_t value = 0;
        for (int i = 0; i < width; ++i) {
            // Big-endian takes the bytes in order and little-endian from the last one back, so 01
            // 02 reads as 0x0102 or 0x0201.
            const auto byte = static_cast<uint8_t>(bytes_[at + (bigEndian_ ? i : width - 1 - i)]);
            value = value << 8 | byte;
        }
        return value;
    }
    std::optional<uint16_t> U16(uint64_t at) const
    {
        const auto value = Unsigned(at, 2);
        return value ? std::optional<uint16_t>(static_cast<uint16_t>(*value)) : std::nullopt;
    }
    std::optional<uint32_t> U32(uint64_t at) const { return Unsigned(at, 4); }

    std::string_view Span(uint64_t at, uint64_t length) const
    {
        if (at > bytes_.size() || bytes_.size() - at < length) return {};
        return bytes_.substr(at, length);
    }

private:
    std::string_view bytes_;
    bool bigEndian_;
};

struct Entry {
    uint16_t tag = 0;
    uint16_t type = 0;
    uint32_t count = 0;
    uint64_t at = 0;  // where the entry starts
};

// The text of an ASCII entry, up to its first NUL, trailing blanks cut, at most kExifMaxText bytes.
std::string AsciiValue(const TiffView& tiff, const Entry& entry)
{
    if (entry.type != kTypeAscii || entry.count == 0) return {};
    const uint64_t length = entry.count;
    std::string_view text;
    // Texts of up to four bytes sit in the value field itself; longer ones are at the stored
    // offset, counted from the block's start. A span out of range is empty, and so is the result.
    if (length <= 4) {
        text = tiff.Span(entry.at + 8, length);
    } else {
        const auto offset = tiff.U32(entry.at + 8);
        if (!offset) return {};
        text = tiff.Span(*offset, length);
    }
    text = text.substr(0, text.find('\0'));
    while (!text.empty() && (text.back() == ' ')) text.remove_suffix(1);
    std::string kept(text.substr(0, kExifMaxText));
    for (char& c : kept) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';  // a control byte is never passed on
    }
    return kept;
}

std::optional<uint32_t> NumberValue(const TiffView& tiff, const Entry& entry)
{
    // Only a single SHORT or LONG is accepted; a SHORT is the first two bytes of the value field
    // in either byte order.
    if (entry.count != 1) return std::nullopt;
    if (entry.type == kTypeShort) {
        const auto value = tiff.U16(entry.at + 8);
        return value ? std::optional<uint32_t>(*value) : std::nullopt;
    }
    if (entry.type == kTypeLong) return tiff.U32(entry.at + 8);
    return std::nullopt;
}

// Calls visit for each entry of the IFD at offset whose twelve bytes lie inside the block.
template <typename Visit>
void ForEachEntry(const TiffView& tiff, uint64_t offset, Visit visit)
{
    // Offsets are computed in 64 bits, so 65535 entries at any offset cannot overflow. The walk
    // stops at the first entry that runs past the block and keeps those before it; the link to a
    // next IFD is not read.
    const auto count = tiff.U16(offset);
    if (!count) return;
    for (uint32_t n = 0; n < *count; ++n) {
        const uint64_t at = offset + 2 + uint64_t{n} * kEntryBytes;
        const auto tag = tiff.U16(at);
        const auto type = tiff.U16(at + 2);
        const auto entryCount = tiff.U32(at + 4);
        // The three reads prove only eight bytes; the span check also puts the value field at at +
        // 8 inside the block.
        if (!tag || !type || !entryCount || tiff.Span(at, kEntryBytes).size() != kEntryBytes) return;
        visit(Entry{*tag, *type, *entryCount, at});
    }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "YYYY:MM:DD HH:MM:SS" with digits in every place, and not the all-zero date of a camera that
// never had its clock set.
bool IsExifDate(std::string_view text)
{
    static constexpr std::string_view kShape = "0000:00:00 00:00:00";
    if (text.size() != kShape.size()) return false;
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        // A '0' in kShape is a place that must hold a digit; the colons, the space and the length
        // must match exactly, so the all-zero string passes here and is refused below.
        if (kShape[i] == '0' ? !IsDigit(text[i]) : text[i] != kShape[i]) return false;
    }
    return text != kShape;
}

std::string SubSeconds(std::string text)
{
    // Any non-digit empties the result, and at most nine digits are kept: "1234567890" gives
    // "123456789".
    for (const char c : text) {
        if (!IsDigit(c)) return {};
    }
    return text.substr(0, 9);
}

// No bounds checks: PngExif and WebpExif call these only while at least 12 or 8 bytes remain from
// at.
uint32_t BigEndian32(std::string_view bytes, std::size_t at)
{
    uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

uint32_t LittleEndian32(std::string_view bytes, std::size_t at)
{
    uint32_t value = 0;
    for (std::size_t i = 4; i-- > 0;) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

bool IsTiff(std::string_view bytes)
{
    return bytes.starts_with(std::string_view("II*\0", 4)) || bytes.starts_with(std::string_view("MM\0*", 4));
}

std::string_view JpegExif(std::string_view jpeg)
{
    static constexpr std::string_view kExifHeader("Exif\0\0", 6);
    // After the two-byte start-of-image marker, each segment is 0xFF, a marker byte and a
    // big-endian length that counts itself: a length of 16 gives a 14-byte body and moves at on by
    // 18.
    std::size_t at = 2;
    while (at + 4 <= jpeg.size() && static_cast<uint8_t>(jpeg[at]) == 0xFF) {
        const auto marker = static_cast<uint8_t>(jpeg[at + 1]);
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) return {};  // the picture data starts: no EXIF before it
        const std::size_t length = static_cast<uint8_t>(jpeg[at + 2]) << 8 | static_cast<uint8_t>(jpeg[at + 3]);
        if (length < 2 || jpeg.size() - at - 2 < length) return {};
        const std::string_view body = jpeg.substr(at + 4, length - 2);
        if (marker == 0xE1 && body.starts_with(kExifHeader)) return body.substr(kExifHeader.size());
        at += 2 + length;
    }
    return {};
}

std::string_view PngExif(std::string_view png)
{
    // After the 8-byte signature each chunk is length, type, data and a 4-byte CRC, which is not
    // checked.
    std::size_t at = 8;
    while (at <= png.size() && png.size() - at >= 12) {
        const uint32_t length = BigEndian32(png, at);
        const std::string_view type = png.substr(at + 4, 4);
        if (png.size() - at - 12 < length) return {};
        if (type == "eXIf") return png.substr(at + 8, length);
        if (type == "IDAT" || type == "IEND") return {};
        at += 12 + std::size_t{length};
    }
    return {};
}

std::string_view WebpExif(std::string_view webp)
{
    // After the 12-byte RIFF header, each chunk is a type, a little-endian size and data padded to
    // even: size 5 moves at on by 14.
    std::size_t at = 12;
    while (at <= webp.size() && webp.size() - at >= 8) {
        const std::string_view type = webp.substr(at, 4);
        const uint32_t length = LittleEndian32(webp, at + 4);
        if (webp.size() - at - 8 < length) return {};
        if (type == "EXIF") {
            const std::string_view block = webp.substr(at + 8, length);
            // Some writers keep JPEG's "Exif\0\0" in front of the TIFF structure.
            return block.starts_with(std::string_view("Exif\0\0", 6)) ? block.substr(6) : block;
        }
        at += 8 + std::size_t{length} + (length & 1);
    }
    return {};
}

}  // namespace

ExifFields ReadExif(std::string_view block)
{
    ExifFields fields;
    if (!IsTiff(block)) return fields;
    // IsTiff makes block[0] safe to read; "MM" marks big-endian, and IFD0's offset is the number
    // at byte 4.
    const TiffView tiff(block, block[0] == 'M');
    const auto ifd0 = tiff.U32(4);
    if (!ifd0) return fields;

    std::optional<uint32_t> exifIfd;
    // When a tag repeats, its last entry wins.
    ForEachEntry(tiff, *ifd0, [&](const Entry& entry) {
        switch (entry.tag) {
        case kTagMake: fields.make = AsciiValue(tiff, entry); break;
        case kTagModel: fields.model = AsciiValue(tiff, entry); break;
        case kTagOrientation: {
            const auto value = NumberValue(tiff, entry);
            fields.orientation = value && *value >= 1 && *value <= 8 ? static_cast<int>(*value) : 0;
            break;
        }
        case kTagExifIfd: exifIfd = NumberValue(tiff, entry); break;
        default: break;
        }
    });
    // A pointer back to IFD0 would read IFD0 again, so it is treated like a missing pointer.
    if (!exifIfd || *exifIfd == *ifd0) return fields;

    ForEachEntry(tiff, *exifIfd, [&](const Entry& entry) {
        if (entry.tag == kTagDateTimeOriginal) {
            std::string date = AsciiValue(tiff, entry);
            fields.dateTimeOriginal = IsExifDate(date) ? std::move(date) : std::string();
        }
        if (entry.tag == kTagSubSecTimeOriginal) fields.subSecTimeOriginal = SubSeconds(AsciiValue(tiff, entry));
    });
    return fields;
}

std::string_view FindExifBlock(std::string_view file)
{
    // The RIFF branch's size check keeps substr(8, 4) in range; a bare TIFF file is its own block.
    if (file.starts_with("\xFF\xD8")) return JpegExif(file);
    if (file.starts_with("\x89PNG\r\n\x1A\n")) return PngExif(file);
    if (file.size() >= 12 && file.starts_with("RIFF") && file.substr(8, 4) == "WEBP") return WebpExif(file);
    if (IsTiff(file)) return file;
    return {};
}

std::string DateTaken(const ExifFields& fields)
{
    if (fields.dateTimeOriginal.empty()) return {};
    if (fields.subSecTimeOriginal.empty()) return fields.dateTimeOriginal;
    // Sub-seconds "25" append ".25" to the date; without a date they are dropped.
    return fields.dateTimeOriginal + "." + fields.subSecTimeOriginal;
}

}  // namespace tallowmere
