// Picture data: a copy whose metadata was rewritten holds the same picture data as its original,
// in every format with a parser; a re-encoded copy, a changed pixel, another orientation or
// another photo of the same size do not. Thousands of damaged files give ranges inside the file
// or the whole file, never a read outside.

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "match/FindPictureData.h"
#include "scan/PictureReading.h"
#include "scan/FileReading.h"
#include "scan/ScanOptions.h"
#include "scan/UniqueFd.h"
#include "support/PhotoFixtures.h"
#include "support/PhotoMaker.h"
#include "support/RunProcess.h"
#include "support/TempTree.h"

namespace tallowmere {
namespace {

using testing::JpegSegment;
using testing::JpegWithMetadata;
using testing::kCatalogueA;
using testing::kCatalogueB;
using testing::Xmp;
using testing::MakeExifBlock;
using testing::PngChunk;
using testing::WithJpegSegments;
using testing::WithPngChunks;

// A file in memory only, read through its descriptor as the scan reads a photo.
UniqueFd MemoryFile(const std::string& bytes)
{
    // Memory-backed descriptor, so each case reads through a real fd without touching the disk;
    // close-on-exec keeps it out of child processes.
    UniqueFd fd(memfd_create("picture", MFD_CLOEXEC));
    if (!fd.IsOpen()) throw std::runtime_error("memfd_create failed");
    // An empty string skips the write and leaves a zero-length file; a short write throws, so a
    // test never runs on partial bytes.
    if (!bytes.empty() && pwrite(fd.Get(), bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
        throw std::runtime_error("pwrite failed");
    return fd;
}

PictureData DataOf(const std::string& bytes)
{
    const UniqueFd fd = MemoryFile(bytes);
    // The fd closes when this returns, so the PictureData is only useful for its format and
    // ranges, not for further reads.
    return FindPictureData(fd.Get(), bytes.size());
}

// All picture bytes of a file, prefix first.
std::string PictureBytes(const std::string& bytes)
{
    const UniqueFd fd = MemoryFile(bytes);
    const PictureData data = FindPictureData(fd.Get(), bytes.size());
    // Length covers the prefix and every extent, so a single read from offset 0 fills the whole
    // buffer.
    std::string out(data.Length(), '\0');
    // A failed read throws instead of returning a zero-filled string that might match another
    // picture by chance.
    if (!ReadPictureBytes(fd.Get(), data, 0, out.size(), reinterpret_cast<unsigned char*>(out.data())))
        throw std::runtime_error("picture bytes unreadable");
    return out;
}

// As the comparison will decide it: on the deciding bytes at an accuracy.
bool SamePicture(const std::string& first, const std::string& second, int accuracy)
{
    const UniqueFd a = MemoryFile(first);
    const UniqueFd b = MemoryFile(second);
    // Finds each file's picture data on its own descriptor, the way a scan does before it compares
    // two candidates.
    return PictureBytesEqual(a.Get(), FindPictureData(a.Get(), first.size()), b.Get(),
                             FindPictureData(b.Get(), second.size()), accuracy);
}

std::string BigEndian32(uint32_t v)
{
    // Most significant byte first; 0x01020304 becomes the bytes 01 02 03 04.
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

std::string LittleEndian32(uint32_t v)
{
    // Least significant byte first; 0x01020304 becomes the bytes 04 03 02 01.
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}

std::string GifExtension(uint8_t label, const std::string& first, const std::string& data)
{
    // 0x21 is the GIF extension introducer, followed by the label that picks the extension kind.
    std::string out{'\x21', static_cast<char>(label)};
    for (const std::string& block : {first, data}) {
        // An empty first block is left out entirely, which is how a comment extension with only
        // data is built.
        if (block.empty()) continue;
        out += static_cast<char>(block.size());
        out += block;
    }
    // The zero byte is the block terminator that ends the extension.
    return out + '\0';
}

// A GIF with the extensions put before its first block after the colour table.
std::string WithGifExtensions(const std::string& gif, const std::string& extensions)
{
    // Byte 10 is the packed field of the logical screen descriptor; its top bit says whether a
    // global colour table follows.
    const auto packed = static_cast<uint8_t>(gif[10]);
    // The 13 bytes of header and screen descriptor, plus the table's 3 × 2^(N+1) bytes; with
    // packed 0xF7, N is 7, so the table takes 768 bytes and the insertion point is 781.
    const std::size_t at = 13 + ((packed & 0x80) ? (3u << ((packed & 7) + 1)) : 0);
    return gif.substr(0, at) + extensions + gif.substr(at);
}

class PictureDataTest : public ::testing::Test, public testing::PhotoMaker {
protected:
    PictureDataTest() : PhotoMaker(tree_) {}

    testing::TempTree tree_;
};

TEST_F(PictureDataTest, JpegWithRewrittenMetadataHoldsThePictureOfItsOriginal)
{
    const std::string photo = Png("a.png", "red-blue");
    const std::string jpeg = Encoded("a.jpg", photo, "90");
    // The two copies differ in catalogue block and rating, so only their metadata segments differ.
    const std::string original = JpegWithMetadata(jpeg, kCatalogueA, "3");
    const std::string rewritten = JpegWithMetadata(jpeg, kCatalogueB, "5 stars, checked");
    // Different sizes show the metadata really changed, so equal picture bytes cannot come from
    // identical files.
    ASSERT_NE(original.size(), rewritten.size());
    EXPECT_EQ(DataOf(original).format, PictureFormat::Jpeg);
    EXPECT_EQ(PictureBytes(original), PictureBytes(rewritten));
    // The picture bytes of a metadata copy equal those of the bare encode, so every metadata
    // segment is left out.
    EXPECT_EQ(PictureBytes(original), PictureBytes(jpeg)) << "no metadata at all";
    EXPECT_TRUE(SamePicture(original, rewritten, kAccuracyHigh));
    // The comparison must agree at the lowest accuracy as well as the highest.
    EXPECT_TRUE(SamePicture(original, rewritten, kAccuracyLow));

    struct Negative {
        const char* what;
        std::string bytes;
    };
    const Negative negatives[] = {
        {"re-encoded", JpegWithMetadata(Encoded("b.jpg", photo, "80"), kCatalogueA, "3")},
        {"one pixel changed", JpegWithMetadata(Encoded("c.jpg", Png("c.png", "red-blue", true), "90"), kCatalogueA, "3")},
        {"turned by its tag", testing::WithExifOrientation(jpeg, 6)},
        {"another photo of the same size", JpegWithMetadata(Encoded("d.jpg", Png("d.png", "green-yellow"), "90"), kCatalogueA, "3")},
    };
    for (const Negative& n : negatives) {
        EXPECT_NE(PictureBytes(original), PictureBytes(n.bytes)) << n.what;
        EXPECT_FALSE(SamePicture(original, n.bytes, kAccuracyHigh)) << n.what;
    }
    // An upright tag shows what no tag shows.
    EXPECT_EQ(PictureBytes(testing::WithExifOrientation(jpeg, 1)), PictureBytes(jpeg));
}

TEST_F(PictureDataTest, JpegColourProfileCountsAsPicture)
{
    const std::string jpeg = Encoded("a.jpg", Png("a.png", "red-blue"), "90");
    // An APP2 ICC profile changes the colours shown, so adding one must change the picture bytes.
    const std::string profiled = WithJpegSegments(jpeg, JpegSegment(0xE2, std::string("ICC_PROFILE\0\x01\x01", 14) + "profile"));
    EXPECT_NE(PictureBytes(jpeg), PictureBytes(profiled));
}

TEST_F(PictureDataTest, PngWithAddedTextChunksHoldsThePictureOfItsOriginal)
{
    const std::string png = Png("a.png", "red-blue");
    // tEXt, tIME, iTXt, eXIf and zTXt chunks are all left out of PNG picture data.
    const std::string tagged = WithPngChunks(
        png, PngChunk("tEXt", std::string("Comment\0rated 5", 15)) + PngChunk("tIME", std::string(7, '\x01')) +
                 PngChunk("iTXt", std::string("XML:com.adobe.xmp\0\0\0\0\0", 22) + Xmp("5").substr(29)) +
                 PngChunk("eXIf", MakeExifBlock(kCatalogueA)) + PngChunk("zTXt", std::string("Title\0\0x", 8)));
    EXPECT_EQ(DataOf(png).format, PictureFormat::Png);
    EXPECT_EQ(PictureBytes(png), PictureBytes(tagged));
    EXPECT_TRUE(SamePicture(png, tagged, kAccuracyHigh));

    const std::string negatives[] = {
        Png("b.png", "red-blue", true),
        Png("c.png", "green-yellow"),
        WithPngChunks(png, PngChunk("gAMA", BigEndian32(45455))),
        testing::WithPngExif(png, MakeExifBlock({6, {}, {}, {}, {}, false})),
    };
    for (const std::string& negative : negatives) EXPECT_NE(PictureBytes(png), PictureBytes(negative));
}

TEST_F(PictureDataTest, WebpWithExifAndXmpHoldsThePictureOfItsOriginal)
{
    const std::string png = Saved("a.png", Png("a.png", "red-blue"));
    const std::string webp = Made("a.webp", {"/usr/bin/cwebp", "-quiet", "-q", "80", png, "-o", "OUT"});
    const std::string exifFile = Saved("exif.bin", std::string("Exif\0\0", 6) + MakeExifBlock(kCatalogueA));
    const std::string xmpFile = Saved("xmp.xml", Xmp("4").substr(29));
    const std::string withExif =
        Made("e.webp", {"/usr/bin/webpmux", "-set", "exif", exifFile, tree_.Path("a.webp"), "-o", "OUT"});
    const std::string withBoth =
        Made("x.webp", {"/usr/bin/webpmux", "-set", "xmp", xmpFile, tree_.Path("e.webp"), "-o", "OUT"});
    // Confirms webpmux really wrote an EXIF chunk, so the equality below is not comparing two
    // identical files.
    ASSERT_NE(withExif.find("EXIF"), std::string::npos);
    EXPECT_EQ(DataOf(withBoth).format, PictureFormat::WebP);
    EXPECT_EQ(PictureBytes(webp), PictureBytes(withExif));
    EXPECT_EQ(PictureBytes(webp), PictureBytes(withBoth));
    EXPECT_TRUE(SamePicture(webp, withBoth, kAccuracyHigh));

    const std::string reencoded = Made("b.webp", {"/usr/bin/cwebp", "-quiet", "-q", "70", png, "-o", "OUT"});
    const std::string other =
        Made("c.webp", {"/usr/bin/cwebp", "-quiet", "-q", "80", Saved("c.png", Png("c.png", "green-yellow")), "-o", "OUT"});
    const std::string turnedExif = Saved("t.bin", std::string("Exif\0\0", 6) + MakeExifBlock({6, {}, {}, {}, {}, false}));
    const std::string turned = Made("t.webp", {"/usr/bin/webpmux", "-set", "exif", turnedExif, tree_.Path("a.webp"), "-o", "OUT"});
    // A lower quality, another picture and an orientation in EXIF each change the WebP picture
    // bytes.
    for (const std::string& negative : {reencoded, other, turned}) EXPECT_NE(PictureBytes(webp), PictureBytes(negative));
}

TEST_F(PictureDataTest, GifWithCommentAndXmpHoldsThePictureOfItsOriginal)
{
    const std::string gif = Made("a.gif", {"/usr/bin/convert", Saved("a.png", Png("a.png", "red-blue")), "OUT"});
    const std::string tagged = WithGifExtensions(
        gif, GifExtension(0xFE, "", "rated 5") + GifExtension(0xFF, "XMP DataXMP", Xmp("5").substr(29)));
    EXPECT_EQ(DataOf(gif).format, PictureFormat::Gif);
    EXPECT_EQ(PictureBytes(gif), PictureBytes(tagged));
    // An application extension that sets looping changes playback, so unlike the comment and XMP
    // extensions it counts as picture data.
    const std::string looping = WithGifExtensions(gif, GifExtension(0xFF, "NETSCAPE2.0", std::string("\x01\x00\x00", 3)));
    const std::string other = Made("c.gif", {"/usr/bin/convert", Saved("c.png", Png("c.png", "green-yellow")), "OUT"});
    for (const std::string& negative : {looping, other}) EXPECT_NE(PictureBytes(gif), PictureBytes(negative));
}

TEST_F(PictureDataTest, HeicWithAChangedExifItemHoldsThePictureOfItsOriginal)
{
    const std::string jpeg = Encoded("a.jpg", Png("a.png", "red-blue"), "95");
    const auto heic = [&](const std::string& name, const std::string& source, const std::string& quality) {
        return Made(name, {"/usr/bin/heif-enc", "-q", quality, Saved(name + ".jpg", source), "-o", "OUT"});
    };
    const std::string original = heic("a.heic", JpegWithMetadata(jpeg, kCatalogueA, "3"), "50");
    const std::string changed = heic("b.heic", JpegWithMetadata(jpeg, kCatalogueB, "5"), "50");
    // The Exif item must be present in the HEIC, and the two files must differ, for the equality
    // below to prove anything.
    ASSERT_NE(original.find("Exif"), std::string::npos);
    ASSERT_NE(original, changed);
    EXPECT_EQ(DataOf(original).format, PictureFormat::Heif);
    EXPECT_EQ(PictureBytes(original), PictureBytes(changed));
    EXPECT_TRUE(SamePicture(original, changed, kAccuracyHigh));

    const std::string negatives[] = {
        heic("c.heic", JpegWithMetadata(jpeg, kCatalogueA, "3"), "60"),
        heic("d.heic", JpegWithMetadata(Encoded("d.jpg", Png("d.png", "green-yellow"), "95"), kCatalogueA, "3"), "50"),
        heic("e.heic", JpegWithMetadata(Encoded("e.jpg", Png("e.png", "red-blue", true), "95"), kCatalogueA, "3"), "50"),
    };
    // Another quality, another photo and a one-pixel change each give different HEIC picture
    // bytes.
    for (const std::string& negative : negatives) EXPECT_NE(PictureBytes(original), PictureBytes(negative));
}

TEST_F(PictureDataTest, OtherFilesAreTheirWholeBytes)
{
    const std::string tiff = testing::MakeTiffRaw(8, 4, {}, 0, 0, 1);
    // A TIFF, an empty file, plain text and a bare JPEG start marker all fall back to the whole
    // file.
    const std::string cases[] = {tiff, "", "not a photo at all", std::string("\xFF\xD8\xFF", 3)};
    for (const std::string& bytes : cases) {
        EXPECT_EQ(DataOf(bytes), WholeFilePicture(bytes.size()));
        EXPECT_EQ(PictureBytes(bytes), bytes);
    }
}

TEST(PictureReading, SamplesFollowThePictureNumbering)
{
    // Picture bytes laid over three ranges: a signature over them picks the same bytes as over
    // one file holding them side by side.
    const std::string file = testing::TempTree::Bytes(200000, 7);
    // Prefix "P1" plus extents of 50000, 70000 and 30000 bytes give a Length of 150002.
    PictureData data;
    data.prefix = "P1";
    AppendExtent(data, 10, 50000);
    AppendExtent(data, 90000, 70000);
    AppendExtent(data, 170000, 30000);
    // The last extent runs from 170000 to the end at 200000, so substr without a length takes
    // exactly its 30000 bytes.
    const std::string joined = data.prefix + file.substr(10, 50000) + file.substr(90000, 70000) + file.substr(170000);
    const UniqueFd fd = MemoryFile(file);
    const UniqueFd plain = MemoryFile(joined);
    for (const int accuracy : {kAccuracyLow, kAccuracyModerate, kAccuracyHigh}) {
        // The layout depends only on the total length and the accuracy, so both reads sample the
        // same positions.
        const SignatureLayout layout(data.Length(), accuracy);
        std::vector<unsigned char> viaData(layout.Length());
        std::vector<unsigned char> viaFile(layout.Length());
        std::vector<unsigned char> scratch;
        ASSERT_TRUE(ReadPictureSignature(fd.Get(), data, layout, 0, layout.Length(), viaData.data(), scratch));
        ASSERT_TRUE(ReadSignature(plain.Get(), layout, 0, layout.Length(), viaFile.data(), scratch));
        EXPECT_EQ(viaData, viaFile) << accuracy;
    }
    // A file cut short since its picture data was found reads as a failure, never as equal.
    ASSERT_EQ(ftruncate(fd.Get(), 180000), 0);
    std::string all(data.Length(), '\0');
    EXPECT_FALSE(ReadPictureBytes(fd.Get(), data, 0, all.size(), reinterpret_cast<unsigned char*>(all.data())));
    // A file compared with itself still comes out unequal once its bytes cannot be read.
    EXPECT_FALSE(PictureBytesEqual(fd.Get(), data, fd.Get(), data, kAccuracyHigh));
}

TEST_F(PictureDataTest, DamagedFilesGiveRangesInsideThemOrTheWholeFile)
{
    const std::string png = Png("a.png", "red-blue");
    const std::string jpeg = JpegWithMetadata(Encoded("a.jpg", png, "90"), kCatalogueA, "3");
    const std::string webp = Made("a.webp", {"/usr/bin/cwebp", "-quiet", "-q", "80", Saved("w.png", png), "-o", "OUT"});
    const std::string exifFile = Saved("exif.bin", std::string("Exif\0\0", 6) + MakeExifBlock(kCatalogueA));
    const std::string webpExif = Made("e.webp", {"/usr/bin/webpmux", "-set", "exif", exifFile, tree_.Path("a.webp"), "-o", "OUT"});
    const std::string gif = WithGifExtensions(Made("a.gif", {"/usr/bin/convert", Saved("g.png", png), "OUT"}),
                                              GifExtension(0xFE, "", "comment"));
    const std::string heic = Made("a.heic", {"/usr/bin/heif-enc", "-q", "50", Saved("h.jpg", jpeg), "-o", "OUT"});
    const std::string pngTagged = WithPngChunks(png, PngChunk("tEXt", std::string("A\0b", 3)) + PngChunk("eXIf", MakeExifBlock(kCatalogueA)));
    const std::string sources[] = {jpeg, pngTagged, webpExif, gif, heic};
    // Each source must parse as a real format, or the damage below would only test the whole-file
    // fallback.
    for (const std::string& source : sources) ASSERT_NE(DataOf(source).format, PictureFormat::Whole);

    // A fixed seed makes every run produce the same damaged variants, so a failure can be
    // reproduced by its number.
    std::mt19937 random(20261213);
    // Draws from 0 to n − 1, so n must be at least 1; every caller below passes a nonempty size.
    const auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    // Taking variant % 5 spreads the 7500 variants evenly, 1500 for each source.
    for (int variant = 0; variant < 7500; ++variant) {
        const std::string& source = sources[variant % 5];
        std::string damaged = source;
        switch (below(4)) {
        case 0:  // bytes changed at random, mostly in the headers
            // Positions come from the first 512 bytes, where the format headers and segment
            // lengths lie.
            for (std::size_t n = 1 + below(6); n > 0; --n) damaged[below(std::min<std::size_t>(damaged.size(), 512))] = static_cast<char>(below(256));
            break;
        case 1:  // cut short
            damaged.resize(below(damaged.size()));
            break;
        case 2: {  // a length or offset made huge or pointing near the end, in either byte order
            // The start is at most 600 and leaves room for the four bytes replaced.
            const std::size_t at = below(std::min<std::size_t>(damaged.size() - 4, 600));
            const uint32_t values[] = {0xFFFFFFFF, 0x7FFFFFFF, 0xFFFF, static_cast<uint32_t>(damaged.size()),
                                       static_cast<uint32_t>(damaged.size() - 1), 0, 1};
            const uint32_t value = values[below(7)];
            damaged.replace(at, 4, below(2) ? BigEndian32(value) : LittleEndian32(value));
            break;
        }
        default:  // changed, then cut
            damaged[below(damaged.size())] = static_cast<char>(below(256));
            // Keeps at least one byte, so the later draws and checks always have a nonempty file.
            damaged.resize(below(damaged.size()) + 1);
            break;
        }
        const UniqueFd fd = MemoryFile(damaged);
        const PictureData data = FindPictureData(fd.Get(), damaged.size());
        if (data.format == PictureFormat::Whole) {
            // A file that falls back to Whole must get exactly the whole-file picture, not partial
            // ranges.
            EXPECT_EQ(data, WholeFilePicture(damaged.size())) << variant;
        }
        for (const PictureExtent& extent : data.extents) {
            EXPECT_GT(extent.length, 0u) << variant;
            EXPECT_LE(extent.offset, damaged.size()) << variant;
            // Written as length ≤ size − offset so that a huge offset plus length cannot wrap
            // around and pass.
            EXPECT_LE(extent.length, damaged.size() - extent.offset) << variant;
        }
        std::string all(data.Length(), '\0');
        // Every range the parser returned must be readable in full from the damaged file itself.
        EXPECT_TRUE(ReadPictureBytes(fd.Get(), data, 0, all.size(), reinterpret_cast<unsigned char*>(all.data()))) << variant;
        // Stops at the first failing variant so that one parser fault does not flood the output
        // with thousands of messages.
        if (HasFailure()) return;
    }
}

}  // namespace
}  // namespace tallowmere
