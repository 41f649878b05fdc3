// The plain parts of the preview: opening a photo safely, choosing a decoder by content, the
// preview size, and the messages to and from the decoder helper.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "results/preview/DecodeMessages.h"
#include "results/preview/MappedPhoto.h"
#include "results/preview/PhotoKind.h"
#include "results/preview/PreviewFile.h"
#include "results/preview/PreviewScale.h"
#include "support/TempTree.h"

namespace tallowmere {
namespace {

using testing::TempTree;
using namespace std::string_literals;

TEST(OpenPreviewFile, OpensOnlyARegularFileOfTheExpectedSizeWithoutLinks)
{
    TempTree tree;
    const std::string photo = tree.File("real/photo.jpg", "12345");
    std::filesystem::create_directory_symlink(tree.Path("real"), tree.Path("linked"));
    std::filesystem::create_symlink(photo, tree.Path("real/link.jpg"));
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
    EXPECT_EQ(MappedPhoto(fd.Get(), 6, 100).Bytes(), "abcdef");
    EXPECT_FALSE(MappedPhoto(fd.Get(), 6, 5).IsMapped());
    tree.File("photo.png", "abc");  // shrinks under the open descriptor
    EXPECT_FALSE(MappedPhoto(fd.Get(), 6, 100).IsMapped());
}

TEST(DetectPhotoKind, ContentDecidesAndTheExtensionSpeaksOnlyWithoutASignature)
{
    std::string tiffRawHead = "II*\0\x08\0\0\0"s;
    // IFD0 with one entry: NewSubfileType 1 (the first picture is a thumbnail).
    tiffRawHead += "\x01\0\xFE\0\x04\0\x01\0\0\0\x01\0\0\0\0\0\0\0"s;
    std::string pcd(2048, '\xFF');
    pcd += "PCD_IPI";
    // ISO base media files: the "ftyp" box, its length first, then major brand, version, compatible brands.
    const auto ftyp = [](const std::string& brands) {
        const std::string box = "ftyp" + brands.substr(0, 4) + "\0\0\0\0"s + brands.substr(4);
        return std::string{'\0', '\0', '\0', static_cast<char>(box.size() + 4)} + box;
    };
    std::string bigFtyp = ftyp("mif1mif1heic");
    bigFtyp[2] = 1, bigFtyp[3] = 0;  // a box length of 256 starts like an icon
    struct Case {
        std::string head;
        std::string name;
        PreviewDecoder decoder;
        std::string format;
    };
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

TEST(FitWithin, KeepsProportionsAndNeverEnlarges)
{
    struct Case {
        uint32_t pw, ph, aw, ah, w, h;
    };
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

class DecodeMessagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        int ends[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        window_ = UniqueFd(ends[0]);
        helper_ = UniqueFd(ends[1]);
    }
    static auto Soon() { return std::chrono::steady_clock::now() + std::chrono::seconds(2); }

    UniqueFd window_;
    UniqueFd helper_;
};

TEST_F(DecodeMessagesTest, RequestCarriesTheOpenFileAndTheReplyThePicture)
{
    TempTree tree;
    const std::string photo = tree.File("p.NEF", "rawbytes");
    const UniqueFd fd = OpenPreviewFile(photo, 8);
    const DecodeRequest request{64, 48, 8, photo};
    ASSERT_TRUE(SendDecodeRequest(window_.Get(), fd.Get(), request));

    std::optional<ReceivedRequest> received = ReceiveDecodeRequest(helper_.Get());
    ASSERT_TRUE(received.has_value());
    EXPECT_TRUE(ReceiveRequestTaken(window_.Get(), Soon()));
    EXPECT_EQ(received->request.targetWidth, 64u);
    EXPECT_EQ(received->request.targetHeight, 48u);
    EXPECT_EQ(received->request.fileSize, 8u);
    EXPECT_EQ(LowerExtension(received->request.fileName), "nef");
    EXPECT_EQ(MappedPhoto(received->photo.Get(), 8, 100).Bytes(), "rawbytes");

    DecodedPicture picture{600, 400, 64, 43, std::vector<uint8_t>(64 * 43 * 4, 7)};
    ASSERT_TRUE(SendDecodedPicture(helper_.Get(), picture));
    std::optional<DecodedPicture> reply = ReceiveDecodedPicture(window_.Get(), request, Soon());
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->photoWidth, 600u);
    EXPECT_EQ(reply->height, 43u);
    EXPECT_EQ(reply->rgba, picture.rgba);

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
        std::thread sender([&] { SendDecodedPicture(helper_.Get(), picture); });
        EXPECT_FALSE(ReceiveDecodedPicture(window_.Get(), request, Soon()).has_value());
        window_.Reset();  // the window gives up on such a helper, which ends the sender's write
        sender.join();
        SetUp();
    }
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(ReceiveDecodedPicture(window_.Get(), request, start + std::chrono::milliseconds(200)).has_value());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    helper_.Reset();
    EXPECT_FALSE(ReceiveDecodedPicture(window_.Get(), request, Soon()).has_value());
}

}  // namespace
}  // namespace tallowmere
