#include "picture/PhotoKind.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

namespace tallowmere {

namespace {

bool StartsWith(std::string_view head, std::string_view magic, std::size_t at = 0)
{
    return head.size() >= at + magic.size() && head.substr(at, magic.size()) == magic;
}

uint8_t Byte(std::string_view head, std::size_t at)
{
    return at < head.size() ? static_cast<uint8_t>(head[at]) : 0;
}

bool IsOneOf(const std::string& value, std::initializer_list<std::string_view> list)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

bool IsRawExtension(const std::string& ext)
{
    return IsOneOf(ext, {"cr2", "crw", "nef", "nrw", "dcr", "dc2", "dcs", "dsc", "kdc", "k25", "arw", "srf",
                         "sr2", "orf", "rw2", "raf", "dng", "pef", "srw", "mrw", "3fr", "erf", "mos", "mef",
                         "iiq", "rwl", "x3f", "raw"});
}

PhotoKind Qt(std::string format, std::string fallback) { return {PreviewDecoder::Qt, std::move(format), std::move(fallback)}; }
PhotoKind Magick(std::string coder) { return {PreviewDecoder::Magick, std::move(coder), {}}; }
PhotoKind Raw() { return {PreviewDecoder::Raw, "RAW", {}}; }
PhotoKind Heif() { return {PreviewDecoder::Heif, "HEIF", {}}; }
PhotoKind Jxl() { return {PreviewDecoder::Jxl, "JXL", {}}; }
PhotoKind Ilbm() { return {PreviewDecoder::Ilbm, "ILBM", {}}; }

uint32_t BigEndian32(std::string_view head, std::size_t at)
{
    return uint32_t{Byte(head, at)} << 24 | uint32_t{Byte(head, at + 1)} << 16 | uint32_t{Byte(head, at + 2)} << 8 |
           uint32_t{Byte(head, at + 3)};
}

bool IsHeifBrand(std::string_view brand)
{
    // Still images of HEVC (heic, heix, heim, heis), AV1 (avif) and the brand-neutral HEIF (mif1, mif2);
    // the image sequences (hevc, hevx, msf1, avis) hold a primary still image as well.
    constexpr std::array<std::string_view, 11> kBrands = {"heic", "heix", "heim", "heis", "hevc", "hevx",
                                                          "mif1", "mif2", "msf1", "avif", "avis"};
    return std::find(kBrands.begin(), kBrands.end(), brand) != kBrands.end();
}

// An ISO base media file ("ftyp" box first): a HEIF image by its major or a compatible brand, a
// Canon CR3 by its major brand "crx ". Other such files (videos) are no photos.
std::optional<PhotoKind> ByFileTypeBox(std::string_view head)
{
    if (!StartsWith(head, "ftyp", 4)) return std::nullopt;
    const std::string_view major = head.substr(8, 4);
    if (major == "crx ") return Raw();
    if (IsHeifBrand(major)) return Heif();
    const std::size_t boxEnd = std::min<std::size_t>(BigEndian32(head, 0), head.size());
    for (std::size_t at = 16; at + 4 <= boxEnd; at += 4) {
        if (IsHeifBrand(head.substr(at, 4))) return Heif();
    }
    return PhotoKind{};
}

// Reads the entries of the first IFD of a TIFF file that fit in head.
class TiffHead {
public:
    explicit TiffHead(std::string_view head) : head_(head), little_(Byte(head, 0) == 'I') {}

    // The value of a short or long tag of IFD0 (its first value), or nothing when absent.
    std::optional<uint32_t> Tag(uint16_t wanted) const
    {
        const uint32_t ifd = U32(4);
        const uint16_t count = U16(ifd);
        for (uint32_t i = 0; i < count; ++i) {
            const std::size_t entry = std::size_t{ifd} + 2 + std::size_t{i} * 12;
            if (entry + 12 > head_.size()) return std::nullopt;
            if (U16(entry) != wanted) continue;
            const uint16_t type = U16(entry + 2);
            return type == 3 ? uint32_t{U16(entry + 8)} : U32(entry + 8);
        }
        return std::nullopt;
    }

private:
    uint16_t U16(std::size_t at) const
    {
        const uint16_t a = Byte(head_, at), b = Byte(head_, at + 1);
        return static_cast<uint16_t>(little_ ? a | b << 8 : a << 8 | b);
    }
    uint32_t U32(std::size_t at) const
    {
        const uint32_t a = U16(at), b = U16(at + 2);
        return little_ ? a | b << 16 : a << 16 | b;
    }

    std::string_view head_;
    bool little_;
};

// A TIFF whose first picture is a camera's thumbnail, or that says it is a DNG or a Canon CR2,
// holds a camera RAW: a plain TIFF reader would show the thumbnail as the photo.
bool IsTiffRaw(std::string_view head, const std::string& ext)
{
    if (IsRawExtension(ext) || StartsWith(head, "CR", 8)) return true;
    const TiffHead tiff(head);
    constexpr uint16_t kNewSubfileType = 0x00FE, kMake = 0x010F, kSubIfds = 0x014A, kDngVersion = 0xC612;
    if (tiff.Tag(kDngVersion)) return true;
    if (tiff.Tag(kNewSubfileType).value_or(0) == 1) return true;
    return tiff.Tag(kSubIfds) && tiff.Tag(kMake);
}

std::optional<PhotoKind> BySignature(std::string_view head, const std::string& ext)
{
    using namespace std::string_view_literals;
    // First: the length that starts an "ftyp" box could pass for other formats' magic numbers.
    if (auto kind = ByFileTypeBox(head)) return kind;
    if (StartsWith(head, "\xFF\xD8\xFF"sv)) return Qt("jpeg", "JPEG");
    if (StartsWith(head, "\x89PNG\r\n\x1A\n"sv)) return Qt("png", "PNG");
    if (StartsWith(head, "\x8AMNG\r\n\x1A\n"sv)) return Qt("mng", "MNG");
    if (StartsWith(head, "\x8BJNG\r\n\x1A\n"sv)) return Magick("JNG");
    if (StartsWith(head, "GIF87a") || StartsWith(head, "GIF89a")) return Qt("gif", "GIF");
    if (StartsWith(head, "BM")) return Qt("bmp", "BMP");
    if (StartsWith(head, "II*\0"sv) || StartsWith(head, "MM\0*"sv))
        return IsTiffRaw(head, ext) ? Raw() : Qt("tiff", "TIFF");
    if (StartsWith(head, "II\x1A\0\0\0HEAPCCDR"sv) || StartsWith(head, "FUJIFILM") || StartsWith(head, "IIRO") ||
        StartsWith(head, "MMOR") || StartsWith(head, "IIRS") || StartsWith(head, "IIU\0"sv) ||
        StartsWith(head, "\0MRM"sv) || StartsWith(head, "FOVb"))
        return Raw();
    if (Byte(head, 0) == 'P' && Byte(head, 1) >= '1' && Byte(head, 1) <= '6' &&
        (Byte(head, 2) == ' ' || Byte(head, 2) == '\n' || Byte(head, 2) == '\r' || Byte(head, 2) == '\t'))
        return Qt("ppm", "PNM");
    // Icons and cursors hold at least one picture; an uncompressed Targa starts much the same.
    const bool hasPictures = Byte(head, 4) != 0 || Byte(head, 5) != 0;
    if ((StartsWith(head, "\0\0\1\0"sv) || StartsWith(head, "\0\0\2\0"sv)) && hasPictures) return Qt("ico", "ICO");
    if (StartsWith(head, "RIFF") && StartsWith(head, "WEBP", 8)) return Qt("webp", "");
    if (StartsWith(head, "\xFF\x0A"sv) || StartsWith(head, "\0\0\0\x0CJXL \r\n\x87\n"sv)) return Jxl();
    if (StartsWith(head, "8BPS")) return Magick("PSD");
    if (StartsWith(head, "FORM") && (StartsWith(head, "ILBM", 8) || StartsWith(head, "PBM ", 8))) return Ilbm();
    if (StartsWith(head, "\x76\x2F\x31\x01"sv)) return Magick("EXR");
    if (StartsWith(head, "#?RADIANCE") || StartsWith(head, "#?RGBE")) return Magick("HDR");
    if (StartsWith(head, "DDS ")) return Magick("DDS");
    if (StartsWith(head, "\0\0\0\x0CjP  \r\n\x87\n"sv)) return Magick("JP2");
    if (StartsWith(head, "\xFF\x4F\xFF\x51"sv)) return Magick("J2K");
    if (StartsWith(head, "\x59\xA6\x6A\x95"sv)) return Magick("SUN");
    if (StartsWith(head, "\x01\xDA"sv)) return Magick("SGI");
    if (Byte(head, 0) == 0x0A && Byte(head, 1) <= 5 && Byte(head, 2) == 1) return Magick("PCX");
    if (StartsWith(head, "PCD_IPI", 2048)) return Magick("PCD");
    return std::nullopt;
}

// Formats without a signature of their own, known by their extension only.
PhotoKind ByExtension(const std::string& ext)
{
    if (IsOneOf(ext, {"tga", "icb", "vda", "vst"})) return Qt("tga", "TGA");
    if (ext == "wbmp") return Qt("wbmp", "WBMP");
    if (ext == "cut") return Magick("CUT");
    if (IsOneOf(ext, {"pict", "pct", "pic"})) return Magick("PICT");
    if (IsRawExtension(ext)) return Raw();
    return {};
}

}  // namespace

std::string LowerExtension(std::string_view fileName)
{
    const std::size_t slash = fileName.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return {};
    std::string ext(name.substr(dot + 1));
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return ext;
}

PhotoKind DetectPhotoKind(std::string_view head, std::string_view fileName)
{
    const std::string ext = LowerExtension(fileName);
    if (auto kind = BySignature(head, ext)) return *kind;
    return ByExtension(ext);
}

bool IsRawFileName(std::string_view fileName) { return IsRawExtension(LowerExtension(fileName)); }

}  // namespace tallowmere
