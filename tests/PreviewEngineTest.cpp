// The plain parts of the preview: opening a photo safely, choosing a decoder by content, the
// preview size, shrinking and turning decoded pixels, and the messages to and from the decoder
// helper.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <tuple>
#include <algorithm>
#include <random>
#include <optional>
#include <functional>
#include <array>
#include <thread>

#include "picture/DecodeMessages.h"
#include "picture/IlbmReader.h"
#include "picture/MappedPhoto.h"
#include "picture/PhotoKind.h"
#include "picture/PreviewFile.h"
#include "picture/PreviewScale.h"
#include "picture/RgbaPreview.h"
#include "support/PhotoFixtures.h"
#include "support/TempTree.h"

namespace tallowmere {
namespace {

using testing::TempTree;
using namespace std::string_literals;

// OpenPreviewFile takes the path and the size the scan saw, and opens only when both still hold.
TEST(OpenPreviewFile, OpensOnlyARegularFileOfTheExpectedSizeWithoutLinks)
{
    TempTree tree;
    const std::string photo = tree.File("real/photo.jpg", "12345");
    std::filesystem::create_directory_symlink(tree.Path("real"), tree.Path("linked"));
    std::filesystem::create_symlink(photo, tree.Path("real/link.jpg"));
    // The FIFO is made so the refused case below shows an open that neither succeeds nor blocks.
    ASSERT_EQ(mkfifo(tree.Path("real/pipe.jpg").c_str(), 0600), 0);

    EXPECT_TRUE(OpenPreviewFile(photo, 5).IsOpen());
    struct Case {
        std::string path;
        uint64_t size;
    };
    const Case refused[] = {
        {photo, 4},                            // changed since the scan
        {tree.Path("linked/photo.jpg"), 5},    // a linked folder on the way
        {tree.Path("real/link.jpg"), 5},       // the file itself is a link
        {tree.Path("real/pipe.jpg"), 0},       // not a regular file (and never waited on)
        {tree.Path("real"), 0},                // a folder
        {tree.Path("real/missing.jpg"), 5},
        {tree.Path("real/photo.jpg/"), 5},
        {"", 0},
    };
    for (const Case& c : refused) EXPECT_FALSE(OpenPreviewFile(c.path, c.size).IsOpen()) << c.path;
}

TEST(MappedPhoto, MapsOnlyWhileTheFileHasTheSizeTheScanSawAndFitsTheLimit)
{
    TempTree tree;
    const std::string photo = tree.File("photo.png", "abcdef");
    const UniqueFd fd = OpenPreviewFile(photo, 6);
    ASSERT_TRUE(fd.IsOpen());
    // MappedPhoto takes the descriptor, the size the scan saw and a size limit; 6 bytes fit the
    // limit of 100.
    EXPECT_EQ(MappedPhoto(fd.Get(), 6, 100).Bytes(), "abcdef");
    // 6 bytes exceed the limit of 5, so nothing is mapped.
    EXPECT_FALSE(MappedPhoto(fd.Get(), 6, 5).IsMapped());
    tree.File("photo.png", "abc");  // shrinks under the open descriptor
    // The descriptor stays the same, but the file now has 3 bytes, not the 6 the scan saw, so
    // mapping is refused.
    EXPECT_FALSE(MappedPhoto(fd.Get(), 6, 100).IsMapped());
}

TEST(DetectPhotoKind, ContentDecidesAndTheExtensionSpeaksOnlyWithoutASignature)
{
    // A little-endian TIFF header whose first IFD starts at offset 8.
    std::string tiffRawHead = "II*\0\x08\0\0\0"s;
    // IFD0 with one entry: NewSubfileType 1 (the first picture is a thumbnail).
    tiffRawHead += "\x01\0\xFE\0\x04\0\x01\0\0\0\x01\0\0\0\0\0\0\0"s;
    // 2048 bytes of 0xFF and then the signature, so detection must look deep into the head, not
    // only at its start.
    std::string pcd(2048, '\xFF');
    pcd += "PCD_IPI";
    // ISO base media files: the "ftyp" box, its length first, then major brand, version, compatible brands.
    const auto ftyp = [](const std::string& brands) {
        const std::string box = "ftyp" + brands.substr(0, 4) + "\0\0\0\0"s + brands.substr(4);
        return std::string{'\0', '\0', '\0', static_cast<char>(box.size() + 4)} + box;
    };
    std::string bigFtyp = ftyp("mif1mif1heic");
    // Bytes 2 and 3 set to 1 and 0 make the head begin like the icon case below, and the box must
    // still be read as HEIF.
    bigFtyp[2] = 1, bigFtyp[3] = 0;  // a box length of 256 starts like an icon
    struct Case {
        std::string head;
        std::string name;
        PreviewDecoder decoder;
        std::string format;
    };
    // Where a signature exists, the content decides whatever the extension says; the cases with no
    // signature, such as tga, wbmp, CUT, PICT and dc2, are decided by their extension alone.
    const Case cases[] = {
        {"\xFF\xD8\xFF\xE0"s, "a.png", PreviewDecoder::Qt, "jpeg"},  // wrong extension
        {"\x89PNG\r\n\x1A\n"s, "a.JPG", PreviewDecoder::Qt, "png"},
        {"GIF89a", "a.gif", PreviewDecoder::Qt, "gif"},
        {"II*\0\x08\0\0\0\0\0"s, "a.tif", PreviewDecoder::Qt, "tiff"},
        {"II*\0\x08\0\0\0\0\0"s, "a.NEF", PreviewDecoder::Raw, "RAW"},  // TIFF-based RAW
        {"II*\0\x10\0\0\0CR\x02\0"s, "a.tif", PreviewDecoder::Raw, "RAW"},
        {tiffRawHead, "a.tif", PreviewDecoder::Raw, "RAW"},
        {"II\x1A\0\0\0HEAPCCDR"s, "a.jpg", PreviewDecoder::Raw, "RAW"},  // CRW
        {"8BPS\0\x01"s, "a.pdd", PreviewDecoder::Magick, "PSD"},
        {"FORM\0\0\0\x40ILBMBMHD"s, "a.iff", PreviewDecoder::Ilbm, "ILBM"},
        {"FORM\0\0\0\x40PBM BMHD"s, "a.lbm", PreviewDecoder::Ilbm, "ILBM"},
        {"\x76\x2F\x31\x01"s, "a.exr", PreviewDecoder::Magick, "EXR"},
        {"#?RADIANCE\n", "a.hdr", PreviewDecoder::Magick, "HDR"},
        {"DDS \x7C\0"s, "a.dds", PreviewDecoder::Magick, "DDS"},
        {"\0\0\0\x0CjP  \r\n\x87\n"s, "a.jp2", PreviewDecoder::Magick, "JP2"},
        {"\xFF\x4F\xFF\x51"s, "a.j2c", PreviewDecoder::Magick, "J2K"},
        {"\x59\xA6\x6A\x95"s, "a.ras", PreviewDecoder::Magick, "SUN"},
        {"\x01\xDA\x01\x01"s, "a.sgi", PreviewDecoder::Magick, "SGI"},
        {"\x0A\x05\x01\x08"s, "a.pcx", PreviewDecoder::Magick, "PCX"},
        {"\x8BJNG\r\n\x1A\n"s, "a.jng", PreviewDecoder::Magick, "JNG"},
        {pcd, "a.pcd", PreviewDecoder::Magick, "PCD"},
        {"P6\n2 2\n255\n", "a.ppm", PreviewDecoder::Qt, "ppm"},
        {"\0\0\1\0\1\0"s, "a.icon", PreviewDecoder::Qt, "ico"},
        {"\0\0\x02\0\0\0"s, "a.tga", PreviewDecoder::Qt, "tga"},  // no signature: by extension
        {"\0\0"s, "a.wbmp", PreviewDecoder::Qt, "wbmp"},
        {"\x40\0\x28\0\0\0"s, "a.CUT", PreviewDecoder::Magick, "CUT"},
        {std::string(600, '\0'), "a.pict", PreviewDecoder::Magick, "PICT"},
        {std::string(600, '\0'), "a.pic", PreviewDecoder::Magick, "PICT"},
        {"\x12\x34"s, "a.dc2", PreviewDecoder::Raw, "RAW"},
        {ftyp("heicmif1heic"), "IMG_0001.HEIC", PreviewDecoder::Heif, "HEIF"},
        {ftyp("mif1mif1heic"), "a.heif", PreviewDecoder::Heif, "HEIF"},
        {ftyp("avifavifmif1miafMA1A"), "a.jpg", PreviewDecoder::Heif, "HEIF"},  // wrong extension
        {ftyp("isommif1avif"), "a.avif", PreviewDecoder::Heif, "HEIF"},       // by a compatible brand
        {bigFtyp, "a.heic", PreviewDecoder::Heif, "HEIF"},
        {ftyp("crx isomcrx "), "a.CR3", PreviewDecoder::Raw, "RAW"},
        {ftyp("crx isomcrx "), "a.heic", PreviewDecoder::Raw, "RAW"},
        {ftyp("qt  qt  "), "clip.heic", PreviewDecoder::None, ""},  // a video is no photo
        {ftyp("mp42isom"), "a.cr3", PreviewDecoder::None, ""},
        {"RIFF\x24\0\0\0WEBPVP8 "s, "a.webp", PreviewDecoder::Qt, "webp"},
        {"\xFF\x0A\xFA\x7F"s, "a.JXL", PreviewDecoder::Jxl, "JXL"},
        {"\0\0\0\x0CJXL \r\n\x87\n"s, "a.jpg", PreviewDecoder::Jxl, "JXL"},
        {"MMOR\0\0\0\x08"s, "a.orf", PreviewDecoder::Raw, "RAW"},
        {"II*\0\x08\0\0\0\0\0"s, "a.ARW", PreviewDecoder::Raw, "RAW"},
        {"II*\0\x08\0\0\0\0\0"s, "a.pef", PreviewDecoder::Raw, "RAW"},
        {"IIU\0\x08\0\0\0"s, "a.rw2", PreviewDecoder::Raw, "RAW"},
        {"FUJIFILMCCD-RAW "s, "a.raf", PreviewDecoder::Raw, "RAW"},
        {"FOVb\0\0\0\0"s, "a.x3f", PreviewDecoder::Raw, "RAW"},
        {"plain text", "a.txt", PreviewDecoder::None, ""},
        {"", "a.jpg", PreviewDecoder::None, ""},
    };
    for (const Case& c : cases) {
        const PhotoKind kind = DetectPhotoKind(c.head, c.name);
        EXPECT_EQ(kind.decoder, c.decoder) << c.name;
        EXPECT_EQ(kind.format, c.format) << c.name;
    }
}

using Rgb = std::array<int, 3>;

// Pixels are stored row by row, 4 bytes each; widening y to std::size_t keeps the index from
// wrapping in 32 bits. Every pixel read this way must be opaque.
Rgb PixelAt(const RgbaPicture& picture, uint32_t x, uint32_t y)
{
    const uint8_t* p = picture.rgba.data() + (std::size_t{y} * picture.width + x) * 4;
    EXPECT_EQ(p[3], 255);
    return {p[0], p[1], p[2]};
}

// Packs 3 bytes per entry; each component is cut to a char, so colour must give 0 to 255.
std::string Palette(int entries, const std::function<Rgb(int)>& colour)
{
    std::string map;
    for (int n = 0; n < entries; ++n) {
        for (const int component : colour(n)) map += static_cast<char>(component);
    }
    return map;
}

// Every pixel of each picture reads back as the colour its value stands for.
TEST(ReadIlbm, ReadsEveryKindOfPicture)
{
    // For n from 0 to 255 every component stays within 0 to 255.
    const auto rainbow = [](int n) { return Rgb{n, 255 - n, n / 2}; };
    struct Case {
        const char* name;
        testing::IffPicture picture;
        std::function<Rgb(uint32_t value)> colour;
    };
    std::vector<Case> cases = {
        {"8 planes, packed, colour map", {20, 3, 8, false, true, false, 0, Palette(256, rainbow), {}},
         [&](uint32_t v) { return rainbow(static_cast<int>(v)); }},
        {"1 plane, no colour map, odd width, mask plane", {17, 2, 1, false, false, true, 0, "", {}},
         [](uint32_t v) { return v ? Rgb{255, 255, 255} : Rgb{0, 0, 0}; }},
        {"chunky PBM, odd width, packed", {5, 2, 8, true, true, false, 0, Palette(256, rainbow), {}},
         [&](uint32_t v) { return rainbow(static_cast<int>(v)); }},
        {"24 planes of true colour", {9, 4, 24, false, true, false, 0, "", {}},
         [](uint32_t v) { return Rgb{static_cast<int>(v & 0xFF), static_cast<int>(v >> 8 & 0xFF), static_cast<int>(v >> 16)}; }},
        {"Extra Half-Brite", {7, 2, 6, false, false, false, 0x80, Palette(32, rainbow), {}},
         [&](uint32_t v) {
             const Rgb bright = rainbow(static_cast<int>(v % 32));
             return v < 32 ? bright : Rgb{bright[0] / 2, bright[1] / 2, bright[2] / 2};
         }},
        {"colour map of 4-bit components", {4, 1, 2, false, false, false, 0, Palette(4, [](int n) { return Rgb{n * 0x50, 0xF0, 0}; }), {}},
         [](uint32_t v) { return Rgb{static_cast<int>(v) * 0x55, 0xFF, 0}; }},
    };
    for (Case& c : cases) {
        auto& p = c.picture;
        for (uint32_t i = 0; i < uint32_t{p.width} * p.height; ++i) {
            // Multiplying by 2654435761 spreads neighbouring indices over the range; 24 planes
            // keep the top 24 bits, fewer planes keep the value modulo 2 to the power of the
            // planes.
            const uint32_t spread = i * 2654435761U;
            p.values.push_back(p.planes == 24 ? spread >> 8 : spread % (1U << p.planes));
        }
        // Long runs, so that packing repeats as well as copies.
        for (uint16_t x = 0; x < p.width / 2; ++x) p.values[x] = p.values[0];
        const std::optional<RgbaPicture> read = ReadIlbm(testing::MakeIff(p));
        ASSERT_TRUE(read) << c.name;
        ASSERT_EQ(read->width, p.width) << c.name;
        ASSERT_EQ(read->height, p.height) << c.name;
        // Every pixel is checked against the colour its value stands for, in row-major order.
        for (uint32_t i = 0; i < p.values.size(); ++i) {
            ASSERT_EQ(PixelAt(*read, i % p.width, i / p.width), c.colour(p.values[i])) << c.name << ", pixel " << i;
        }
    }
}

// Hold and modify: each pixel takes a palette colour or changes one component of its left neighbour.
TEST(ReadIlbm, HoldAndModify)
{
    // Palette entry n has red n × 16 + 1; the top two bits of a value pick palette, blue, red or
    // green, and the low 4 bits scale by 17 (15 gives 255, 10 gives 170, 5 gives 85).
    testing::IffPicture ham6{5, 1, 6, false, false, false, 0x800, Palette(16, [](int n) { return Rgb{n * 16 + 1, 0, 0}; }), {}};
    ham6.values = {0x01, 0x2F, 0x1A, 0x35, 0x03};  // palette 1, red 15, blue 10, green 5, palette 3
    const std::optional<RgbaPicture> six = ReadIlbm(testing::MakeIff(ham6));
    ASSERT_TRUE(six);
    // Each modify keeps the other two components of the left neighbour: pixel 1 takes red 255 over
    // the black and blue of palette 1, and pixel 4 takes palette 3 whole, red 49.
    const Rgb expected6[] = {{17, 0, 0}, {255, 0, 0}, {255, 0, 170}, {255, 85, 170}, {49, 0, 0}};
    for (uint32_t x = 0; x < 5; ++x) EXPECT_EQ(PixelAt(*six, x, 0), expected6[x]) << x;

    // HAM8 modifies with 6 bits: 0x80 picks red and 63 scales to 255, while palette 2 gives green
    // 8.
    testing::IffPicture ham8{2, 1, 8, false, true, false, 0x800, Palette(64, [](int n) { return Rgb{0, n * 4, 0}; }), {}};
    ham8.values = {0x02, 0x80 | 0x3F};  // palette 2, then red 63
    const std::optional<RgbaPicture> eight = ReadIlbm(testing::MakeIff(ham8));
    ASSERT_TRUE(eight);
    EXPECT_EQ(PixelAt(*eight, 0, 0), (Rgb{0, 8, 0}));
    EXPECT_EQ(PixelAt(*eight, 1, 0), (Rgb{255, 8, 0}));
}

TEST(ReadIlbm, RefusesWhatItCannotReadWhole)
{
    testing::IffPicture picture{16, 8, 4, false, true, false, 0, Palette(16, [](int n) { return Rgb{n, n, n}; }), {}};
    picture.values.assign(16 * 8, 5);
    const std::string good = testing::MakeIff(picture);
    // The unchanged file must read, so each refusal below comes from its one change only.
    ASSERT_TRUE(ReadIlbm(good));

    testing::IffPicture ninePlanes = picture;
    ninePlanes.planes = 9;
    testing::IffPicture noWidth = picture;
    noWidth.width = 0;
    noWidth.values.clear();
    std::string unknownPacking = good;
    // 8 bytes of FORM header, 4 of form type and 8 of BMHD chunk header reach the BMHD data, where
    // the compression byte sits at offset 10.
    unknownPacking[8 + 4 + 8 + 10] = 2;  // BMHD compression
    const struct {
        const char* name;
        std::string bytes;
    } refused[] = {
        {"cut short in the rows", good.substr(0, good.size() - 6)},
        {"no picture data", good.substr(0, good.find("BODY"))},
        {"nine planes", testing::MakeIff(ninePlanes)},
        {"no width", testing::MakeIff(noWidth)},
        {"unknown packing", unknownPacking},
        {"another IFF form", "FORM\0\0\0\x04" "8SVX"s},
        {"empty", ""},
    };
    for (const auto& r : refused) EXPECT_FALSE(ReadIlbm(r.bytes)) << r.name;
}

// The reader is the program's own, so it gets its own share of damaged files: cut anywhere, bits
// flipped in the header and in the rows. Under the sanitizers any read out of bounds fails.
TEST(ReadIlbm, DamagedFilesNeverOverrun)
{
    std::vector<std::string> originals;
    // Four forms of 33 × 9: 8 planes with a mask plane, HAM6, 24 planes, and chunky 8 bits.
    for (const auto& [planes, chunky, mode] : {std::tuple{8, false, 0U}, std::tuple{6, false, 0x800U}, std::tuple{24, false, 0U},
                                               std::tuple{8, true, 0U}}) {
        testing::IffPicture picture{33, 9, static_cast<uint8_t>(planes), chunky, true, planes == 8 && !chunky, mode,
                                    planes <= 8 ? Palette(1 << std::min(planes, 8), [](int n) { return Rgb{n, n, n}; }) : "", {}};
        // Runs of 7 equal values give the packer both repeats and copies to write.
        for (uint32_t i = 0; i < 33U * 9; ++i) picture.values.push_back((i / 7) % (planes == 24 ? 0xFFFFFF : 1U << planes));
        originals.push_back(testing::MakeIff(picture));
    }
    // A fixed seed makes every damaged file the same on each run.
    std::mt19937 random(1985);
    int read = 0;
    for (const std::string& original : originals) {
        for (int n = 0; n < 2000; ++n) {
            std::string bytes = original;
            const int flips = 1 + static_cast<int>(random() % 8);
            for (int k = 0; k < flips; ++k) {
                // Half of the flips land in the first 64 bytes, where the header and chunk sizes are.
                const std::size_t at = random() % 2 ? random() % 64 : random() % bytes.size();
                bytes[at] = static_cast<char>(bytes[at] ^ (1 << (random() % 8)));
            }
            // A third of the files are also cut to a random length, possibly to nothing.
            if (random() % 3 == 0) bytes.resize(random() % bytes.size());
            if (const std::optional<RgbaPicture> picture = ReadIlbm(bytes)) {
                ++read;
                // Any file the reader accepts must give exactly 4 bytes for every pixel.
                ASSERT_EQ(picture->rgba.size(), std::size_t{picture->width} * picture->height * 4);
            }
        }
    }
    EXPECT_GT(read, 0);  // many damaged files still read (a flipped colour), so the rows were walked
}

TEST(FitWithin, KeepsProportionsAndNeverEnlarges)
{
    struct Case {
        uint32_t pw, ph, aw, ah, w, h;
    };
    // 6000 × 4000 into 600 × 600 scales by 0.1 to 600 × 400; 10000 × 1 into 100 × 100 gives 100 ×
    // 1, so a side never shrinks to zero, while a zero-sized picture or box gives 0 × 0.
    const Case cases[] = {
        {6000, 4000, 600, 600, 600, 400}, {4000, 6000, 600, 600, 400, 600}, {100, 50, 600, 600, 100, 50},
        {10000, 1, 100, 100, 100, 1},     {1, 10000, 100, 100, 1, 100},     {300, 200, 150, 100, 150, 100},
        {0, 10, 100, 100, 0, 0},          {10, 10, 0, 100, 0, 0},
    };
    for (const Case& c : cases) {
        const auto [w, h] = FitWithin(c.pw, c.ph, c.aw, c.ah);
        EXPECT_EQ(w, c.w) << c.pw << "x" << c.ph;
        EXPECT_EQ(h, c.h) << c.pw << "x" << c.ph;
    }
}

// A picture whose every pixel tells where it is: red the column, green the row, blue a tag.
std::vector<uint8_t> Numbered(uint32_t width, uint32_t height, uint8_t alpha = 255)
{
    // Coordinates are stored as single bytes, so positions only tell apart while both sides stay
    // below 256.
    std::vector<uint8_t> rgba;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            rgba.insert(rgba.end(), {static_cast<uint8_t>(x), static_cast<uint8_t>(y), 7, alpha});
    return rgba;
}

TEST(RgbaDownscaler, EachPreviewPixelIsTheAverageOfItsBlock)
{
    // 6x4 into 3x2: blocks of 2x2. Column pairs (0,1) (2,3) (4,5) average 0.5, 2.5, 4.5 -> 1, 3, 5
    // (rounded half up); row pairs average 0.5 and 2.5 -> 1 and 3.
    RgbaDownscaler scaler(6, 4, 3, 2);
    const std::vector<uint8_t> picture = Numbered(6, 4);
    scaler.AddRows(picture.data(), 6 * 4);
    const std::vector<uint8_t> expected = {1, 1, 7, 255, 3, 1, 7, 255, 5, 1, 7, 255,
                                           1, 3, 7, 255, 3, 3, 7, 255, 5, 3, 7, 255};
    EXPECT_EQ(scaler.Result(), expected);

    // Uneven blocks: 5 columns into 2 take columns 0-2 and 3-4.
    RgbaDownscaler uneven(5, 1, 2, 1);
    const std::vector<uint8_t> row = Numbered(5, 1);
    uneven.AddRows(row.data(), 5 * 4);
    EXPECT_EQ(uneven.Result(), (std::vector<uint8_t>{1, 0, 7, 255, 4, 0, 7, 255}));
}

TEST(RgbaDownscaler, PiecesInAnyOrderGiveTheSamePreview)
{
    const uint32_t width = 37, height = 23;
    const std::vector<uint8_t> picture = Numbered(width, height);
    // 37 × 23 into 5 × 4 leaves uneven blocks in both directions.
    RgbaDownscaler whole(width, height, 5, 4);
    whole.AddRows(picture.data(), width * 4);

    // Stripes of up to 8 pixels, shuffled, as a decoder's worker threads hand them out.
    std::vector<std::pair<uint32_t, uint32_t>> pieces;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; x += 8) pieces.emplace_back(x, y);
    std::shuffle(pieces.begin(), pieces.end(), std::mt19937(3));
    RgbaDownscaler streamed(width, height, 5, 4);
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        const auto [x, y] = pieces[k];
        // Until the last piece arrives, some pixel is still missing.
        EXPECT_EQ(streamed.IsComplete(), false);
        // Add takes a start column and row, the pixels and their count; the count is clipped to
        // the row's end.
        streamed.Add(x, y, &picture[(std::size_t{y} * width + x) * 4], std::min<uint32_t>(8, width - x));
    }
    EXPECT_TRUE(streamed.IsComplete());
    EXPECT_EQ(streamed.Result(), whole.Result());
    EXPECT_EQ(whole.Result().size(), std::size_t{5 * 4 * 4});
}

TEST(RgbaDownscaler, TransparentPixelsLendNoColour)
{
    // Opaque white beside transparent black: the colour stays white, the alpha halves.
    const std::vector<uint8_t> picture = {255, 255, 255, 255, 0, 0, 0, 0};
    RgbaDownscaler scaler(2, 1, 1, 1);
    scaler.AddRows(picture.data(), 8);
    // The colour is averaged weighted by alpha, so the transparent black adds nothing; the alpha
    // is the plain mean, 127.5, rounded up to 128.
    EXPECT_EQ(scaler.Result(), (std::vector<uint8_t>{255, 255, 255, 128}));
}

TEST(RgbaDownscaler, RefusesWhatItCannotShrinkAndWhatNeverCame)
{
    EXPECT_FALSE(RgbaDownscaler(10, 10, 11, 10).IsValid());  // never enlarges
    // Zero target or source sides are refused as well.
    EXPECT_FALSE(RgbaDownscaler(10, 10, 0, 5).IsValid());
    EXPECT_FALSE(RgbaDownscaler(0, 10, 0, 5).IsValid());

    const std::vector<uint8_t> picture = Numbered(4, 4);
    RgbaDownscaler half(4, 4, 2, 2);
    half.Add(0, 0, picture.data(), 4);
    half.Add(0, 1, picture.data() + 16, 4);
    EXPECT_TRUE(half.Result().empty());  // the lower rows never came
    // From column 2 of row 3, only 2 of the 100 pixels fall inside the picture; row 2 is still
    // missing, so there is still no result.
    half.Add(2, 3, picture.data(), 100);   // clipped at the picture's edge
    half.Add(0, 9, picture.data(), 4);     // outside: ignored
    EXPECT_TRUE(half.Result().empty());

    RgbaDownscaler same(4, 4, 4, 4);  // same size: the pixels as they came
    same.AddRows(picture.data(), 16);
    // Equal sizes give the source pixels back unchanged.
    EXPECT_EQ(same.Result(), picture);
}

TEST(OrientRgba, EveryOrientationPutsTheStoredCornersWhereItSays)
{
    // A 3x2 stored picture; where its top-left (0,0) and top-right (2,0) pixels show, in the
    // shown picture's columns and rows, for each orientation code.
    struct Case {
        int orientation;
        uint32_t shownWidth;
        std::pair<uint32_t, uint32_t> topLeft, topRight;
    };
    // Codes 5 to 8 swap the axes, so the shown picture is 2 wide; code 6 puts the stored top-left
    // at shown (1, 0), a quarter turn clockwise. Codes 0 and 9, outside 1 to 8, leave the picture
    // as stored.
    const Case cases[] = {
        {1, 3, {0, 0}, {2, 0}}, {2, 3, {2, 0}, {0, 0}}, {3, 3, {2, 1}, {0, 1}}, {4, 3, {0, 1}, {2, 1}},
        {5, 2, {0, 0}, {0, 2}}, {6, 2, {1, 0}, {1, 2}}, {7, 2, {1, 2}, {1, 0}}, {8, 2, {0, 2}, {0, 0}},
        {0, 3, {0, 0}, {2, 0}}, {9, 3, {0, 0}, {2, 0}},
    };
    const std::vector<uint8_t> stored = Numbered(3, 2);
    for (const Case& c : cases) {
        const std::vector<uint8_t> shown = OrientRgba(stored, 3, 2, c.orientation);
        ASSERT_EQ(shown.size(), stored.size());
        // Reads red and green at a shown place, which are the stored column and row of the pixel
        // found there.
        const auto at = [&](std::pair<uint32_t, uint32_t> place) {
            const std::size_t index = (std::size_t{place.second} * c.shownWidth + place.first) * 4;
            return std::pair<int, int>{shown[index], shown[index + 1]};
        };
        EXPECT_EQ(at(c.topLeft), (std::pair<int, int>{0, 0})) << c.orientation;
        EXPECT_EQ(at(c.topRight), (std::pair<int, int>{2, 0})) << c.orientation;
    }
}

TEST(PreviewOfRgba, FitsThePictureAndReportsItsOwnSize)
{
    const std::vector<uint8_t> picture = Numbered(120, 80);
    // 120 × 80 into 48 × 48 scales by 0.4 to 48 × 32, while the reply also keeps the photo's own
    // size.
    const DecodedPicture preview = PreviewOfRgba(picture.data(), 120, 80, 48, 48);
    EXPECT_EQ(preview.photoWidth, 120u);
    EXPECT_EQ(preview.photoHeight, 80u);
    EXPECT_EQ(preview.width, 48u);
    EXPECT_EQ(preview.height, 32u);
    EXPECT_EQ(preview.rgba.size(), std::size_t{48 * 32 * 4});
    // A zero-wide target gives an empty preview instead of a picture.
    EXPECT_TRUE(PreviewOfRgba(picture.data(), 120, 80, 0, 48).IsEmpty());
}

class DecodeMessagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        int ends[2];
        // Two connected local stream sockets: window_ plays the window's end and helper_ the
        // decoder helper's.
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        window_ = UniqueFd(ends[0]);
        helper_ = UniqueFd(ends[1]);
    }
    // A 2-second deadline from now for every receive that should succeed.
    static auto Soon() { return std::chrono::steady_clock::now() + std::chrono::seconds(2); }

    UniqueFd window_;
    UniqueFd helper_;
};

TEST_F(DecodeMessagesTest, RequestCarriesTheOpenFileAndTheReplyThePicture)
{
    TempTree tree;
    const std::string photo = tree.File("p.NEF", "rawbytes");
    const UniqueFd fd = OpenPreviewFile(photo, 8);
    // Target 64 × 48, file size 8 and the file name; the open descriptor travels beside the
    // request.
    const DecodeRequest request{64, 48, 8, photo};
    ASSERT_TRUE(SendDecodeRequest(window_.Get(), fd.Get(), request));

    // The received request carries its own descriptor, which still maps to the file's 8 bytes.
    std::optional<ReceivedRequest> received = ReceiveDecodeRequest(helper_.Get());
    ASSERT_TRUE(received.has_value());
    // After the helper has taken the request, the window is told so before the deadline.
    EXPECT_TRUE(ReceiveRequestTaken(window_.Get(), Soon()));
    EXPECT_EQ(received->request.targetWidth, 64u);
    EXPECT_EQ(received->request.targetHeight, 48u);
    EXPECT_EQ(received->request.fileSize, 8u);
    EXPECT_EQ(LowerExtension(received->request.fileName), "nef");
    EXPECT_EQ(MappedPhoto(received->photo.Get(), 8, 100).Bytes(), "rawbytes");

    // 600 × 400 fitted into 64 × 48 is 64 × 42.67, sent as 64 × 43, which has the photo's
    // proportions and passes.
    DecodedPicture picture{600, 400, 64, 43, std::vector<uint8_t>(64 * 43 * 4, 7)};
    ASSERT_TRUE(SendDecodedPicture(helper_.Get(), picture));
    std::optional<DecodedPicture> reply = ReceiveDecodedPicture(window_.Get(), request, Soon());
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->photoWidth, 600u);
    EXPECT_EQ(reply->height, 43u);
    EXPECT_EQ(reply->rgba, picture.rgba);

    // An empty picture is still a valid reply, read as "nothing to show".
    ASSERT_TRUE(SendDecodedPicture(helper_.Get(), DecodedPicture{}));
    reply = ReceiveDecodedPicture(window_.Get(), request, Soon());
    ASSERT_TRUE(reply.has_value());
    EXPECT_TRUE(reply->IsEmpty());
}

TEST_F(DecodeMessagesTest, AReplyThatDoesNotFitTheRequestOrComesTooLateIsRefused)
{
    const DecodeRequest request{64, 48, 8, "p.psd"};
    // A preview larger than asked for, or with proportions other than the reported photo's.
    const DecodedPicture wrong[] = {
        {600, 400, 600, 400, std::vector<uint8_t>(600 * 400 * 4)},
        {600, 400, 64, 64, std::vector<uint8_t>(64 * 64 * 4)},
        {0, 400, 64, 43, std::vector<uint8_t>(64 * 43 * 4)},
    };
    for (const DecodedPicture& picture : wrong) {
        // The large reply is written from its own thread because its write can fill the socket and
        // block until the reader gives up.
        std::thread sender([&] { SendDecodedPicture(helper_.Get(), picture); });
        EXPECT_FALSE(ReceiveDecodedPicture(window_.Get(), request, Soon()).has_value());
        window_.Reset();  // the window gives up on such a helper, which ends the sender's write
        sender.join();
        // A fresh socket pair for the next case, since the window's end was closed.
        SetUp();
    }
    const auto start = std::chrono::steady_clock::now();
    // With nothing sent, the receive gives up at the 200 ms deadline, far within 2 seconds.
    EXPECT_FALSE(ReceiveDecodedPicture(window_.Get(), request, start + std::chrono::milliseconds(200)).has_value());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    helper_.Reset();
    // A closed helper end gives no reply before the deadline.
    EXPECT_FALSE(ReceiveDecodedPicture(window_.Get(), request, Soon()).has_value());
}

TEST_F(DecodeMessagesTest, AFactsRequestIsAnsweredWithFactsAndNeverWithAPicture)
{
    TempTree tree;
    const std::string photo = tree.File("p.jpg", "jpegbytes");
    const UniqueFd fd = OpenPreviewFile(photo, 9);
    // A facts request asks for no picture, so its target size is 0 × 0.
    const DecodeRequest request{0, 0, 9, photo, PictureRequestKind::Facts};
    ASSERT_TRUE(SendDecodeRequest(window_.Get(), fd.Get(), request));
    std::optional<ReceivedRequest> received = ReceiveDecodeRequest(helper_.Get());
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(received->request.kind, PictureRequestKind::Facts);
    EXPECT_TRUE(ReceiveRequestTaken(window_.Get(), Soon()));

    const PictureFacts facts{4000, 3000, "2021:07:04 12:34:56.123", "Tallowmere", "Fixture Cam"};
    ASSERT_TRUE(SendDecodeReply(helper_.Get(), DecodeReply{PictureRequestKind::Facts, {}, facts, {}}));
    std::optional<DecodeReply> reply = ReceiveDecodeReply(window_.Get(), request, Soon());
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->kind, PictureRequestKind::Facts);
    EXPECT_EQ(reply->facts, facts);

    // A helper that answers another kind than it was asked for is not believed.
    const DecodedPicture picture{600, 400, 600, 400, std::vector<uint8_t>(600 * 400 * 4)};
    // A picture answered to a facts request is refused; as above, the write runs on its own thread
    // and ends once the window's end is closed.
    std::thread sender([&] { SendDecodedPicture(helper_.Get(), picture); });
    EXPECT_FALSE(ReceiveDecodeReply(window_.Get(), request, Soon()).has_value());
    window_.Reset();
    sender.join();
}

}  // namespace
}  // namespace tallowmere
