#pragma once
// Small photo files built by hand for the preview tests and benchmarks: a TIFF-based camera RAW
// (DNG layout) with or without an embedded JPEG preview, a Canon CRW (CIFF) with one, a Dr. Halo
// CUT picture, an Amiga IFF picture, and EXIF blocks, JPEG segments and PNG chunks put into files.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace tallowmere::testing {

class LittleEndianWriter {
public:
    void U8(uint8_t v) { bytes_.push_back(static_cast<char>(v)); }
    void U16(uint16_t v) { U8(v & 0xFF), U8(v >> 8); }
    void U32(uint32_t v) { U16(v & 0xFFFF), U16(v >> 16); }
    void Raw(const std::string& data) { bytes_ += data; }
    void PatchU32(std::size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    std::size_t Size() const { return bytes_.size(); }
    const std::string& Bytes() const { return bytes_; }

private:
    std::string bytes_;
};

struct TiffEntry {
    uint16_t tag;
    uint16_t type;  // 1 byte, 2 ascii, 3 short, 4 long
    uint32_t count;
    uint32_t value;  // inline value, or the offset when the data does not fit in four bytes
};

inline void WriteIfd(LittleEndianWriter& out, const std::vector<TiffEntry>& entries, uint32_t next)
{
    out.U16(static_cast<uint16_t>(entries.size()));
    for (const TiffEntry& e : entries) {
        out.U16(e.tag), out.U16(e.type), out.U32(e.count);
        if (e.type == 3 && e.count == 1) {
            out.U16(static_cast<uint16_t>(e.value)), out.U16(0);
        } else {
            out.U32(e.value);
        }
    }
    out.U32(next);
}

inline uint32_t FourBytes(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    return uint32_t{a} | uint32_t{b} << 8 | uint32_t{c} << 16 | uint32_t{d} << 24;
}

// A DNG-style camera RAW of width x height 16-bit Bayer samples. With a JPEG thumbnail, IFD0 holds
// the thumbnail (NewSubfileType 1) and a SubIFD the raw data; without, IFD0 is the raw data.
// orientation is the TIFF orientation tag (1 upright, 6 turned clockwise, ...).
inline std::string MakeTiffRaw(uint32_t width, uint32_t height, const std::string& jpegThumb,
                               uint32_t thumbWidth, uint32_t thumbHeight, uint16_t orientation)
{
    LittleEndianWriter out;
    out.Raw(std::string("II*\0", 4));
    out.U32(8);
    // Fixed places for data that does not fit in an entry: strings, then the thumbnail and raw data.
    const bool hasThumb = !jpegThumb.empty();
    const uint32_t ifd0Entries = hasThumb ? 16 : 17;
    const uint32_t ifd0Size = 2 + ifd0Entries * 12 + 4;
    const uint32_t rawIfdSize = hasThumb ? 2 + 12 * 12 + 4 : 0;
    const uint32_t makeAt = 8 + ifd0Size + rawIfdSize;
    const std::string make("Tallowmere\0", 11);
    const std::string model("Fixture RAW\0", 12);
    const uint32_t modelAt = makeAt + static_cast<uint32_t>(make.size());
    const uint32_t thumbAt = modelAt + static_cast<uint32_t>(model.size());
    const uint32_t rawAt = (thumbAt + static_cast<uint32_t>(jpegThumb.size()) + 1) & ~1u;
    const uint32_t rawBytes = width * height * 2;
    const uint32_t rawIfdAt = 8 + ifd0Size;

    const std::vector<TiffEntry> rawEntries = {
        {0x00FE, 4, 1, 0},           {0x0100, 4, 1, width},       {0x0101, 4, 1, height},
        {0x0102, 3, 1, 16},          {0x0103, 3, 1, 1},           {0x0106, 3, 1, 32803},
        {0x0111, 4, 1, rawAt},       {0x0115, 3, 1, 1},           {0x0116, 4, 1, height},
        {0x0117, 4, 1, rawBytes},    {0x828D, 3, 2, FourBytes(2, 0, 2, 0)},
    };
    const std::vector<TiffEntry> cfa = {{0x828E, 1, 4, FourBytes(0, 1, 1, 2)}};
    const std::vector<TiffEntry> common = {
        {0x010F, 2, static_cast<uint32_t>(make.size()), makeAt},
        {0x0110, 2, static_cast<uint32_t>(model.size()), modelAt},
        {0x0112, 3, 1, orientation},
    };
    const std::vector<TiffEntry> dng = {{0xC612, 1, 4, FourBytes(1, 4, 0, 0)},
                                        {0xC614, 2, static_cast<uint32_t>(model.size()), modelAt}};

    std::vector<TiffEntry> ifd0;
    if (hasThumb) {
        ifd0 = {{0x00FE, 4, 1, 1},
                {0x0100, 4, 1, thumbWidth},
                {0x0101, 4, 1, thumbHeight},
                {0x0102, 3, 1, 8},
                {0x0103, 3, 1, 7},
                {0x0106, 3, 1, 6},
                common[0], common[1],
                {0x0111, 4, 1, thumbAt},
                common[2],
                {0x0115, 3, 1, 3},
                {0x0116, 4, 1, thumbHeight},
                {0x0117, 4, 1, static_cast<uint32_t>(jpegThumb.size())},
                {0x014A, 4, 1, rawIfdAt},
                dng[0], dng[1]};
    } else {
        ifd0 = {rawEntries[0], rawEntries[1], rawEntries[2], rawEntries[3], rawEntries[4], rawEntries[5],
                common[0],     common[1],     rawEntries[6], common[2],     rawEntries[7], rawEntries[8],
                rawEntries[9], rawEntries[10], cfa[0],       dng[0],        dng[1]};
    }
    if (ifd0.size() != ifd0Entries) throw std::logic_error("IFD0 entry count");
    WriteIfd(out, ifd0, 0);
    if (hasThumb) {
        std::vector<TiffEntry> raw = rawEntries;
        raw.push_back(cfa[0]);
        WriteIfd(out, raw, 0);
    }
    out.Raw(make);
    out.Raw(model);
    out.Raw(jpegThumb);
    while (out.Size() < rawAt) out.U8(0);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) out.U16(static_cast<uint16_t>(1024 + (x * 40000 / width) + (y % 2) * 8000));
    return out.Bytes();
}

// A Canon CRW: a CIFF heap after its header, holding the camera's make and model, the sensor's
// size, a JPEG thumbnail and raw data of 10 bits a sample; the record table ends the heap.
inline std::string MakeCrw(uint16_t width, uint16_t height, const std::string& jpegThumb)
{
    constexpr uint32_t kHeaderLength = 26;
    LittleEndianWriter out;
    out.Raw("II");
    out.U32(kHeaderLength);
    out.Raw("HEAPCCDR");
    out.U32(0x00010002);  // version
    while (out.Size() < kHeaderLength) out.U8(0);

    struct Record {
        uint16_t type;
        uint32_t length;
        uint32_t offset;  // from the start of the heap
    };
    std::vector<Record> records;
    const auto add = [&](uint16_t type, const std::string& data) {
        records.push_back({type, static_cast<uint32_t>(data.size()), static_cast<uint32_t>(out.Size() - kHeaderLength)});
        out.Raw(data);
        if (out.Size() % 2) out.U8(0);
    };
    add(0x080a, std::string("Canon\0Canon EOS D30\0", 20));
    LittleEndianWriter sensor;
    for (const uint16_t v : {uint16_t{16}, width, height, uint16_t{0}, uint16_t{0}, uint16_t(width - 1), uint16_t(height - 1), uint16_t{0}})
        sensor.U16(v);
    add(0x1031, sensor.Bytes());
    add(0x2007, jpegThumb);
    add(0x2005, std::string(std::size_t{width} * height * 10 / 8, '\0'));

    const auto tableOffset = static_cast<uint32_t>(out.Size() - kHeaderLength);
    out.U16(static_cast<uint16_t>(records.size()));
    for (const Record& r : records) out.U16(r.type), out.U32(r.length), out.U32(r.offset);
    out.U32(tableOffset);
    return out.Bytes();
}

// A Dr. Halo CUT picture, 8 bits a pixel, each line one run of a grey value; width at most 127.
inline std::string MakeCut(uint16_t width, uint16_t height)
{
    LittleEndianWriter out;
    out.U16(width), out.U16(height), out.U16(0);
    for (uint16_t y = 0; y < height; ++y) {
        out.U16(3);  // bytes of the encoded line: run count, value, end of line
        out.U8(static_cast<uint8_t>(0x80 | width));
        out.U8(static_cast<uint8_t>(y * 255 / height));
        out.U8(0);
    }
    return out.Bytes();
}

// ByteRun1 packing of one row: runs of three or more equal bytes repeat, the rest are literals.
inline std::string PackByteRun1(const std::string& row)
{
    std::string packed;
    std::size_t at = 0;
    while (at < row.size()) {
        std::size_t run = 1;
        while (at + run < row.size() && run < 128 && row[at + run] == row[at]) ++run;
        if (run >= 3) {
            packed += static_cast<char>(static_cast<int8_t>(1 - static_cast<int>(run)));
            packed += row[at];
            at += run;
            continue;
        }
        std::size_t literal = 0;
        while (at + literal < row.size() && literal < 128 &&
               !(at + literal + 2 < row.size() && row[at + literal] == row[at + literal + 1] &&
                 row[at + literal] == row[at + literal + 2]))
            ++literal;
        packed += static_cast<char>(literal - 1);
        packed += row.substr(at, literal);
        at += literal;
    }
    return packed;
}

struct IffPicture {
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t planes = 8;        // 1 to 8 with a colour map, or 24 for true colour
    bool isChunky = false;     // a "PBM " form: one byte a pixel instead of bitplanes
    bool isPacked = false;     // ByteRun1
    bool hasMask = false;      // a mask plane after the colour planes of each row
    uint32_t viewMode = 0;     // CAMG: 0x80 Extra Half-Brite, 0x800 hold and modify
    std::string colourMap;     // CMAP: RGB bytes; none when empty
    std::vector<uint32_t> values;  // width * height pixel values: indexes, or 0xBBGGRR with 24 planes
};

// An Amiga IFF picture in its ILBM (or PBM) form.
inline std::string MakeIff(const IffPicture& picture)
{
    const auto bigEndian = [](uint32_t value, int bytes) {
        std::string out;
        for (int n = bytes - 1; n >= 0; --n) out += static_cast<char>((value >> (8 * n)) & 0xFF);
        return out;
    };
    const auto chunk = [&](const char* id, const std::string& data) {
        return std::string(id, 4) + bigEndian(static_cast<uint32_t>(data.size()), 4) + data + (data.size() % 2 ? std::string(1, '\0') : "");
    };
    std::string header = bigEndian(picture.width, 2) + bigEndian(picture.height, 2) + bigEndian(0, 4);
    header += static_cast<char>(picture.planes);
    header += static_cast<char>(picture.hasMask ? 1 : 0);
    header += static_cast<char>(picture.isPacked ? 1 : 0);
    header += '\0';
    header += bigEndian(0, 2) + "\x0A\x0B" + bigEndian(picture.width, 2) + bigEndian(picture.height, 2);

    std::string body;
    for (uint16_t y = 0; y < picture.height; ++y) {
        const uint32_t* row = picture.values.data() + std::size_t{y} * picture.width;
        std::string bytes;
        if (picture.isChunky) {
            for (uint16_t x = 0; x < picture.width; ++x) bytes += static_cast<char>(row[x]);
            if (picture.width % 2) bytes += '\0';
        } else {
            const std::size_t planeBytes = (picture.width + 15) / 16 * 2;
            for (int plane = 0; plane < picture.planes + (picture.hasMask ? 1 : 0); ++plane) {
                std::string bits(planeBytes, '\0');
                for (uint16_t x = 0; x < picture.width; ++x) {
                    const bool isSet = plane == picture.planes ? true : ((row[x] >> plane) & 1) != 0;
                    if (isSet) bits[x / 8] = static_cast<char>(bits[x / 8] | (0x80 >> (x % 8)));
                }
                bytes += bits;
            }
        }
        body += picture.isPacked ? PackByteRun1(bytes) : bytes;
    }

    std::string form = std::string(picture.isChunky ? "PBM " : "ILBM") + chunk("BMHD", header);
    if (!picture.colourMap.empty()) form += chunk("CMAP", picture.colourMap);
    if (picture.viewMode != 0) form += chunk("CAMG", bigEndian(picture.viewMode, 4));
    form += chunk("BODY", body);
    return "FORM" + bigEndian(static_cast<uint32_t>(form.size()), 4) + form;
}

struct ExifSpec {
    uint16_t orientation = 0;  // 0: no orientation tag
    std::string make;          // empty: no tag
    std::string model;
    std::string dateTimeOriginal;
    std::string subSecTimeOriginal;
    bool bigEndian = false;
};

// An EXIF block (a TIFF structure): IFD0 with make, model, orientation and the EXIF IFD's offset,
// then the EXIF IFD with the date taken and its sub-seconds, then the texts.
inline std::string MakeExifBlock(const ExifSpec& spec)
{
    const auto number = [&](uint32_t value, int bytes) {
        std::string out;
        for (int n = 0; n < bytes; ++n) {
            const int shift = 8 * (spec.bigEndian ? bytes - 1 - n : n);
            out += static_cast<char>((value >> shift) & 0xFF);
        }
        return out;
    };
    struct Text {
        uint16_t tag;
        std::string value;
    };
    std::vector<Text> ifd0Texts, exifTexts;
    if (!spec.make.empty()) ifd0Texts.push_back({0x010F, spec.make});
    if (!spec.model.empty()) ifd0Texts.push_back({0x0110, spec.model});
    if (!spec.dateTimeOriginal.empty()) exifTexts.push_back({0x9003, spec.dateTimeOriginal});
    if (!spec.subSecTimeOriginal.empty()) exifTexts.push_back({0x9291, spec.subSecTimeOriginal});

    const uint32_t ifd0Count = static_cast<uint32_t>(ifd0Texts.size()) + (spec.orientation ? 1 : 0) + 1;
    const uint32_t exifAt = 8 + 2 + 12 * ifd0Count + 4;
    const uint32_t exifCount = static_cast<uint32_t>(exifTexts.size());
    uint32_t dataAt = exifAt + 2 + 12 * exifCount + 4;
    std::string data;
    const auto entries = [&](const std::vector<Text>& texts) {
        std::string out;
        for (const Text& text : texts) {
            const std::string value = text.value + '\0';
            out += number(text.tag, 2) + number(2, 2) + number(static_cast<uint32_t>(value.size()), 4);
            if (value.size() <= 4) {
                out += value + std::string(4 - value.size(), '\0');
                continue;
            }
            out += number(dataAt + static_cast<uint32_t>(data.size()), 4);
            data += value;
        }
        return out;
    };
    std::string tiff = spec.bigEndian ? std::string("MM\0*", 4) : std::string("II*\0", 4);
    tiff += number(8, 4) + number(ifd0Count, 2) + entries(ifd0Texts);
    if (spec.orientation) tiff += number(0x0112, 2) + number(3, 2) + number(1, 4) + number(spec.orientation, 2) + number(0, 2);
    tiff += number(0x8769, 2) + number(4, 2) + number(1, 4) + number(exifAt, 4) + number(0, 4);
    tiff += number(exifCount, 2) + entries(exifTexts) + number(0, 4);
    return tiff + data;
}

// Puts an EXIF block in an APP1 segment right after the JPEG's start marker.
inline std::string WithJpegExif(const std::string& jpeg, const std::string& block)
{
    const std::string exif = std::string("Exif\0\0", 6) + block;
    const auto length = static_cast<uint16_t>(exif.size() + 2);
    std::string segment = "\xFF\xE1";
    segment += static_cast<char>(length >> 8);
    segment += static_cast<char>(length & 0xFF);
    return jpeg.substr(0, 2) + segment + exif + jpeg.substr(2);
}

// Puts an EXIF block with the given orientation right after the JPEG's start marker.
inline std::string WithExifOrientation(const std::string& jpeg, uint16_t orientation)
{
    return WithJpegExif(jpeg, MakeExifBlock({orientation, {}, {}, {}, {}, false}));
}

// A JPEG segment with its marker and length.
inline std::string JpegSegment(uint8_t marker, const std::string& body)
{
    const auto length = static_cast<uint16_t>(body.size() + 2);
    return std::string{'\xFF', static_cast<char>(marker), static_cast<char>(length >> 8), static_cast<char>(length & 0xFF)} + body;
}

// A JPEG with the segments put after its JFIF header (or its start marker when it has none).
inline std::string WithJpegSegments(const std::string& jpeg, const std::string& segments)
{
    std::size_t at = 2;
    if (jpeg.compare(2, 2, "\xFF\xE0") == 0) at += 2 + (static_cast<unsigned char>(jpeg[4]) << 8 | static_cast<unsigned char>(jpeg[5]));
    return jpeg.substr(0, at) + segments + jpeg.substr(at);
}

// A whole PNG chunk: length, type, data and CRC.
inline std::string PngChunk(const std::string& type, const std::string& data)
{
    const auto bigEndian = [](uint32_t value) {
        return std::string{static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
                           static_cast<char>(value)};
    };
    const std::string typed = type + data;
    uint32_t crc = 0xFFFFFFFF;
    for (const char c : typed) {
        crc ^= static_cast<uint8_t>(c);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return bigEndian(static_cast<uint32_t>(data.size())) + typed + bigEndian(~crc);
}

// Puts chunks right after a PNG's header chunk.
inline std::string WithPngChunks(const std::string& png, const std::string& chunks)
{
    constexpr std::size_t kAfterHeader = 8 + 8 + 13 + 4;  // signature, IHDR chunk
    return png.substr(0, kAfterHeader) + chunks + png.substr(kAfterHeader);
}

// Puts an EXIF block in an eXIf chunk right after a PNG's header chunk.
inline std::string WithPngExif(const std::string& png, const std::string& block)
{
    return WithPngChunks(png, PngChunk("eXIf", block));
}

}  // namespace tallowmere::testing
