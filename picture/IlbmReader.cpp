#include "picture/IlbmReader.h"

#include <algorithm>
#include <array>

#include "picture/PreviewLimits.h"

namespace tallowmere {

namespace {

constexpr uint32_t kCamgExtraHalfBrite = 0x80;
constexpr uint32_t kCamgHam = 0x800;
constexpr uint8_t kMaskHasMask = 1;  // a mask plane follows the colour planes of each row

uint32_t BigEndian(std::string_view data, std::size_t at, std::size_t bytes)
{
    uint32_t value = 0;
    for (std::size_t n = 0; n < bytes; ++n) value = value << 8 | static_cast<uint8_t>(data[at + n]);
    return value;
}

struct Header {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t planes = 0;
    uint8_t masking = 0;
    uint8_t compression = 0;
};

struct Chunks {
    bool isChunky = false;  // "PBM ": one byte a pixel instead of bitplanes
    std::optional<Header> header;
    std::string_view colourMap;
    uint32_t viewMode = 0;
    std::optional<std::string_view> body;
};

std::optional<Chunks> FindChunks(std::string_view bytes)
{
    if (bytes.size() < 12 || bytes.substr(0, 4) != "FORM") return std::nullopt;
    const std::string_view type = bytes.substr(8, 4);
    if (type != "ILBM" && type != "PBM ") return std::nullopt;
    Chunks chunks;
    chunks.isChunky = type == "PBM ";
    const std::size_t end = std::min<std::size_t>(bytes.size(), std::size_t{BigEndian(bytes, 4, 4)} + 8);
    for (std::size_t at = 12; at + 8 <= end;) {
        const std::string_view id = bytes.substr(at, 4);
        const std::size_t size = BigEndian(bytes, at + 4, 4);
        if (size > end - at - 8) {
            // Only a picture's data may be cut short; then the rows it lacks decide.
            if (id == "BODY") chunks.body = bytes.substr(at + 8, end - at - 8);
            break;
        }
        const std::string_view data = bytes.substr(at + 8, size);
        if (id == "BMHD" && size >= 20) {
            chunks.header = Header{BigEndian(data, 0, 2), BigEndian(data, 2, 2), static_cast<uint8_t>(data[8]),
                                   static_cast<uint8_t>(data[9]), static_cast<uint8_t>(data[10])};
        } else if (id == "CMAP") {
            chunks.colourMap = data;
        } else if (id == "CAMG" && size >= 4) {
            chunks.viewMode = BigEndian(data, 0, 4);
        } else if (id == "BODY") {
            chunks.body = data;
            break;
        }
        at += 8 + size + (size & 1);
    }
    return chunks;
}

// The BODY as a stream of row bytes, unpacking ByteRun1 runs as they are read.
class BodyStream {
public:
    BodyStream(std::string_view data, bool isPacked) : data_(data), isPacked_(isPacked) {}

    bool Read(uint8_t* out, std::size_t count)
    {
        while (count > 0) {
            if (!isPacked_ || literal_ > 0) {
                if (at_ >= data_.size()) return false;
                *out++ = static_cast<uint8_t>(data_[at_++]);
                if (isPacked_) --literal_;
                --count;
            } else if (repeat_ > 0) {
                *out++ = repeated_;
                --repeat_;
                --count;
            } else if (!StartRun()) {
                return false;
            }
        }
        return true;
    }

private:
    bool StartRun()
    {
        if (at_ >= data_.size()) return false;
        const auto control = static_cast<int8_t>(data_[at_++]);
        if (control >= 0) {
            literal_ = control + 1;
        } else if (control != -128) {
            if (at_ >= data_.size()) return false;
            repeated_ = static_cast<uint8_t>(data_[at_++]);
            repeat_ = 1 - control;
        }
        return true;
    }

    std::string_view data_;
    bool isPacked_;
    std::size_t at_ = 0;
    int literal_ = 0;
    int repeat_ = 0;
    uint8_t repeated_ = 0;
};

using Rgb = std::array<uint8_t, 3>;

// The colour map as RGB entries. Old writers kept 4 bits a component in the high nibble: those
// are widened, so that white stays white.
std::vector<Rgb> Palette(const Chunks& chunks, uint32_t planes)
{
    std::vector<Rgb> palette;
    const std::string_view map = chunks.colourMap;
    for (std::size_t at = 0; at + 3 <= map.size(); at += 3) {
        palette.push_back({static_cast<uint8_t>(map[at]), static_cast<uint8_t>(map[at + 1]), static_cast<uint8_t>(map[at + 2])});
    }
    const bool isNibbles = !palette.empty() && std::all_of(map.begin(), map.end(), [](char c) { return (c & 0x0F) == 0; });
    if (isNibbles) {
        for (Rgb& colour : palette) {
            for (uint8_t& component : colour) component = static_cast<uint8_t>(component | component >> 4);
        }
    }
    if (palette.empty()) {
        // Without a colour map the indexes are shades of grey.
        const uint32_t top = (1U << std::min<uint32_t>(planes, 8)) - 1;
        for (uint32_t index = 0; index <= top; ++index) {
            const auto grey = static_cast<uint8_t>(index * 255 / std::max<uint32_t>(top, 1));
            palette.push_back({grey, grey, grey});
        }
    }
    if ((chunks.viewMode & kCamgExtraHalfBrite) && planes == 6) {
        palette.resize(32, Rgb{0, 0, 0});
        for (std::size_t index = 0; index < 32; ++index) {
            const Rgb& bright = palette[index];
            palette.push_back({static_cast<uint8_t>(bright[0] / 2), static_cast<uint8_t>(bright[1] / 2), static_cast<uint8_t>(bright[2] / 2)});
        }
    }
    return palette;
}

// Turns one row of pixel values into RGBA: palette indexes, hold-and-modify codes or true colour.
class RowPainter {
public:
    RowPainter(const Chunks& chunks, uint32_t planes)
        : planes_(planes), isHam_((chunks.viewMode & kCamgHam) && (planes == 6 || planes == 8)),
          palette_(planes <= 8 ? Palette(chunks, planes) : std::vector<Rgb>{})
    {
    }

    void Paint(const std::vector<uint32_t>& values, uint8_t* out) const
    {
        Rgb held = Lookup(0);
        for (const uint32_t value : values) {
            const Rgb colour = planes_ > 8 ? Rgb{static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16)}
                               : isHam_    ? Modify(held, value)
                                           : Lookup(value);
            held = colour;
            *out++ = colour[0], *out++ = colour[1], *out++ = colour[2], *out++ = 255;
        }
    }

private:
    Rgb Lookup(uint32_t index) const { return index < palette_.size() ? palette_[index] : Rgb{0, 0, 0}; }

    // Hold and modify: the two top bits choose between a palette entry and a change of one
    // component of the pixel to the left.
    Rgb Modify(Rgb held, uint32_t value) const
    {
        const uint32_t dataBits = planes_ - 2;
        const uint32_t data = value & ((1U << dataBits) - 1);
        const uint32_t control = value >> dataBits;
        if (control == 0) return Lookup(data);
        const auto widened = static_cast<uint8_t>(dataBits == 4 ? data * 17 : (data << (8 - dataBits)) | (data >> (2 * dataBits - 8)));
        const int component = control == 1 ? 2 : control == 2 ? 0 : 1;
        held[static_cast<std::size_t>(component)] = widened;
        return held;
    }

    uint32_t planes_;
    bool isHam_;
    std::vector<Rgb> palette_;
};

bool IsReadable(const Header& header, bool isChunky)
{
    if (!IsWithinPixelLimit(header.width, header.height) || header.compression > 1) return false;
    if (isChunky) return header.planes == 8;
    return (header.planes >= 1 && header.planes <= 8) || header.planes == 24 || header.planes == 32;
}

// Bytes of one plane of a row: rows of bitplanes are padded to 16 pixels.
std::size_t PlaneBytes(const Header& header) { return (std::size_t{header.width} + 15) / 16 * 2; }

// Bytes of one unpacked row: chunky bytes padded to an even count, or every stored plane.
std::size_t RowBytes(const Header& header, bool isChunky)
{
    if (isChunky) return header.width + (header.width & 1);
    return PlaneBytes(header) * (header.planes + (header.masking == kMaskHasMask ? 1 : 0));
}

// The pixel values of one row: bitplane bits gathered into numbers, or the chunky bytes.
bool ReadRow(BodyStream& body, const Header& header, bool isChunky, std::vector<uint8_t>& rowBytes,
             std::vector<uint32_t>& values)
{
    rowBytes.resize(RowBytes(header, isChunky));
    if (!body.Read(rowBytes.data(), rowBytes.size())) return false;
    if (isChunky) {
        std::copy_n(rowBytes.begin(), header.width, values.begin());
        return true;
    }
    const std::size_t planeBytes = PlaneBytes(header);
    std::fill(values.begin(), values.end(), 0);
    for (uint32_t plane = 0; plane < header.planes; ++plane) {
        const uint8_t* bits = rowBytes.data() + plane * planeBytes;
        for (uint32_t x = 0; x < header.width; ++x) {
            values[x] |= ((bits[x >> 3] >> (7 - (x & 7))) & 1U) << plane;
        }
    }
    return true;
}

}  // namespace

std::optional<RgbaPicture> ReadIlbm(std::string_view bytes)
{
    const std::optional<Chunks> chunks = FindChunks(bytes);
    if (!chunks || !chunks->header || !chunks->body) return std::nullopt;
    const Header& header = *chunks->header;
    if (!IsReadable(header, chunks->isChunky)) return std::nullopt;

    // A run of ByteRun1 unpacks two bytes into at most 128: a header that promises more rows than
    // the data can hold is damaged, and nothing is allocated for it.
    const uint64_t available = uint64_t{chunks->body->size()} * (header.compression == 1 ? 64 : 1);
    if (uint64_t{RowBytes(header, chunks->isChunky)} * header.height > available) return std::nullopt;

    RgbaPicture picture{header.width, header.height, {}};
    picture.rgba.resize(std::size_t{header.width} * header.height * 4);
    BodyStream body(*chunks->body, header.compression == 1);
    const RowPainter painter(*chunks, header.planes);
    std::vector<uint8_t> row;
    std::vector<uint32_t> values(header.width);
    for (uint32_t y = 0; y < header.height; ++y) {
        if (!ReadRow(body, header, chunks->isChunky, row, values)) return std::nullopt;
        painter.Paint(values, picture.rgba.data() + std::size_t{y} * header.width * 4);
    }
    return picture;
}

}  // namespace tallowmere
