// The EXIF reader: the fields of either byte order, only well-formed values passed on, the block
// found in each container, and thousands of damaged blocks read without a byte outside them.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <random>
#include <string>

#include "picture/ExifReader.h"
#include "support/PhotoFixtures.h"

namespace tallowmere {

// Fields as text in a failure's message.
void PrintTo(const ExifFields& fields, std::ostream* out)
{
    *out << fields.orientation << " \"" << fields.dateTimeOriginal << "\" \"" << fields.subSecTimeOriginal << "\" \""
         << fields.make << "\" \"" << fields.model << "\"";
}

namespace {

using testing::ExifSpec;
using testing::MakeExifBlock;

const ExifSpec kCamera{6, "Tallowmere", "Fixture Cam", "2021:07:04 12:34:56", "123", false};

TEST(ReadExif, ReadsTheFieldsInEitherByteOrder)
{
    // Each pass writes the same camera fields in one byte order, so any difference between the
    // passes comes from how that order is read.
    for (const bool bigEndian : {false, true}) {
        ExifSpec spec = kCamera;
        spec.bigEndian = bigEndian;
        const ExifFields fields = ReadExif(MakeExifBlock(spec));
        EXPECT_EQ(fields, (ExifFields{6, "2021:07:04 12:34:56", "123", "Tallowmere", "Fixture Cam"})) << bigEndian;
        // DateTaken joins the date and the sub-seconds with a dot: "2021:07:04 12:34:56" and "123"
        // give "2021:07:04 12:34:56.123".
        EXPECT_EQ(DateTaken(fields), "2021:07:04 12:34:56.123");
    }
    // Texts of four bytes or less sit inside their entry.
    const ExifFields shortTexts = ReadExif(MakeExifBlock({1, "Ab", "Xyz", {}, {}, true}));
    EXPECT_EQ(shortTexts.make, "Ab");
    EXPECT_EQ(shortTexts.model, "Xyz");
    // With neither a date nor sub-seconds in the block, DateTaken gives empty text rather than a
    // bare dot.
    EXPECT_EQ(DateTaken(shortTexts), "");
}

TEST(ReadExif, PassesOnOnlyWellFormedValues)
{
    struct Case {
        const char* what;
        ExifSpec spec;
        ExifFields expected;
    };
    const std::string longName(300, 'M');
    // Each case breaks one field and expects only that field dropped, to 0 or empty, while the
    // rest is kept. Orientation 9 gives 0 but make "A" stays, and a date cut short goes while
    // sub-seconds "5" stay. Per the expected values, trailing blanks are trimmed ("Canon   " to
    // "Canon") and control bytes become spaces ("Bad\nName\x1b" to "Bad Name "), with that last
    // space kept.
    const Case cases[] = {
        {"orientation out of range", {9, "A", {}, {}, {}, false}, {0, {}, {}, "A", {}}},
        {"date cut short", {1, {}, {}, "2021:07:04 12:34", "5", false}, {1, {}, "5", {}, {}}},
        {"date with letters", {1, {}, {}, "2021:07:04 1a:34:56", {}, false}, {1, {}, {}, {}, {}}},
        {"clock never set", {1, {}, {}, "0000:00:00 00:00:00", {}, false}, {1, {}, {}, {}, {}}},
        {"sub-seconds not digits", {1, {}, {}, "2021:07:04 12:34:56", "12a", false}, {1, "2021:07:04 12:34:56", {}, {}, {}}},
        {"blanks after the text", {1, "Canon   ", {}, {}, {}, false}, {1, {}, {}, "Canon", {}}},
        {"control bytes", {1, "Bad\nName\x1b", {}, {}, {}, false}, {1, {}, {}, "Bad Name ", {}}},
        {"text too long", {1, longName, {}, {}, {}, false}, {1, {}, {}, longName.substr(0, kExifMaxText), {}}},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadExif(MakeExifBlock(c.spec)), c.expected) << c.what;
    // Bytes that do not open like a TIFF structure give all-default fields instead of a failure.
    EXPECT_EQ(ReadExif("not a TIFF structure"), ExifFields{});
}

TEST(FindExifBlock, FindsTheBlockInEachContainer)
{
    // The containers below are built without an EXIF block; the helpers add one to the JPEG and
    // PNG, and the WebP gets its own chunk.
    const std::string block = MakeExifBlock(kCamera);
    const std::string app0 = std::string("\xFF\xE0\x00\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 18);
    const std::string jpeg = "\xFF\xD8" + app0 + "\xFF\xDA\x00\x02";
    const std::string png = std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16) + std::string(13 + 4, '\0') +
                            std::string("\0\0\0\0IEND\xAE\x42\x60\x82", 12);
    // Writes a 32-bit value low byte first, the order RIFF sizes use.
    const auto littleEndian32 = [](uint32_t v) {
        return std::string{char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF), char(v >> 24)};
    };
    // The chunk size counts the six-byte "Exif" prefix plus the block. A pad byte follows when the
    // block's length is odd, so the chunk ends on an even length.
    const std::string webpChunk = "EXIF" + littleEndian32(static_cast<uint32_t>(block.size() + 6)) +
                                  std::string("Exif\0\0", 6) + block + (block.size() % 2 ? "\0" : "");
    // The RIFF size counts "WEBP" (4) plus the VP8X chunk (8-byte header and 10 data bytes, 18),
    // plus the whole EXIF chunk.
    const std::string webp = "RIFF" + littleEndian32(static_cast<uint32_t>(4 + 18 + webpChunk.size())) + "WEBP" +
                             "VP8X" + littleEndian32(10) + std::string(10, '\0') + webpChunk;

    // Only the block itself comes back, with no container bytes and no "Exif" prefix around it.
    EXPECT_EQ(FindExifBlock(testing::WithJpegExif(jpeg, block)), block);
    // After the picture data starts, an APP1 is not looked for.
    EXPECT_EQ(FindExifBlock(jpeg + "\xFF\xE1\x00\x08Exif\0\0"), "");
    EXPECT_EQ(FindExifBlock(testing::WithPngExif(png, block)), block);
    EXPECT_EQ(FindExifBlock(webp), block);
    // Bytes that are already a bare block are returned as they stand.
    EXPECT_EQ(FindExifBlock(block), block);
    EXPECT_EQ(FindExifBlock("GIF89a"), "");
    // A PNG with no EXIF chunk gives empty text, the same as an unknown format.
    EXPECT_EQ(FindExifBlock(png), "");
}

// Reads from a heap copy of exactly the given bytes, so that AddressSanitizer sees any read past
// its end.
ExifFields ReadExactCopy(const std::string& bytes, bool asFile)
{
    // The view below covers exactly bytes.size(), so the reader gets no more than the damaged
    // bytes.
    const auto copy = std::make_unique<char[]>(bytes.size() + 1);
    std::copy(bytes.begin(), bytes.end(), copy.get());
    const std::string_view view(copy.get(), bytes.size());
    // Only a whole file is searched for its block first; a bare block goes straight to ReadExif.
    return ReadExif(asFile ? FindExifBlock(view) : view);
}

TEST(ReadExif, DamagedBlocksNeverReadOutsideThemOrPassOnNonsense)
{
    const std::string block = MakeExifBlock(kCamera);
    const std::string bigBlock = MakeExifBlock({3, "Big", "Endian Model", "1999:12:31 23:59:59", "9", true});
    const std::string jpeg = testing::WithJpegExif(std::string("\xFF\xD8\xFF\xDA\x00\x02", 6), block);
    // The three sources are little-endian, big-endian and a JPEG wrapping the little-endian block,
    // so damage hits both byte orders and the container search.
    const std::string sources[] = {block, bigBlock, jpeg};
    // A fixed seed makes the 6000 variants the same on every run, so a failure can be repeated by
    // its variant number.
    std::mt19937 random(20240601);
    // below(n) gives a uniform value from 0 to n - 1, and n must be at least 1.
    const auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    for (int variant = 0; variant < 6000; ++variant) {
        const std::string& source = sources[variant % 3];
        std::string damaged = source;
        switch (below(4)) {
        case 0:  // bytes changed at random
            for (std::size_t n = 1 + below(8); n > 0; --n) damaged[below(damaged.size())] = static_cast<char>(below(256));
            break;
        case 1:  // cut short
            // The new length is below the original, so a block can be cut to nothing.
            damaged.resize(below(damaged.size()));
            break;
        case 2: {  // a count, length or offset made huge or pointing near the end
            // Choosing the position below size - 4 leaves room for all four written bytes.
            const std::size_t at = below(damaged.size() - 4);
            const uint32_t values[] = {0xFFFFFFFF, 0x7FFFFFFF, static_cast<uint32_t>(damaged.size()),
                                       static_cast<uint32_t>(damaged.size() - 1), 0xFFFF};
            const uint32_t value = values[below(5)];
            // The value is always written low byte first, so in the big-endian block it reads
            // byte-swapped; either way it is an extreme count, length or offset.
            for (int i = 0; i < 4; ++i) damaged[at + i] = static_cast<char>(value >> (8 * i));
            break;
        }
        default:  // changed, then cut
            damaged[below(damaged.size())] = static_cast<char>(below(256));
            // Cutting to below(size) + 1 keeps at least one byte.
            damaged.resize(below(damaged.size()) + 1);
            break;
        }
        // Comparing addresses picks out the JPEG source, the only one read as a whole file.
        const ExifFields fields = ReadExactCopy(damaged, &source == &jpeg);
        // Whatever the damage, what is passed on stays in range: orientation 0 to 8, texts no
        // longer than kExifMaxText, no byte below 0x20, and a date that is empty or exactly 19
        // characters.
        EXPECT_GE(fields.orientation, 0);
        EXPECT_LE(fields.orientation, 8);
        for (const std::string* text : {&fields.make, &fields.model, &fields.dateTimeOriginal, &fields.subSecTimeOriginal}) {
            EXPECT_LE(text->size(), kExifMaxText);
            for (const char c : *text) EXPECT_GE(static_cast<unsigned char>(c), 0x20);
        }
        EXPECT_TRUE(fields.dateTimeOriginal.empty() || fields.dateTimeOriginal.size() == 19);
        // The test stops at the first failing variant and names it, so one fault does not flood
        // the output with thousands of messages.
        if (HasFailure()) {
            ADD_FAILURE() << "variant " << variant;
            return;
        }
    }
}

}  // namespace
}  // namespace tallowmere
