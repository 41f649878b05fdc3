// The preview loader end to end: every photo format with a fixture previews with the photo's own
// dimensions, large modern photos included; every photo is decoded in the helper, never in this
// process, so picture bombs leave it small; damaged files never crash, hang or lie; the latest
// request wins; a helper that crashes, hangs or answers nonsense is replaced and leaves the
// preview empty.

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>

#include "picture/PreviewLimits.h"
#include "results/preview/PreviewLoader.h"
#include "picture/PreviewScale.h"
#include "scan/RunScan.h"
#include "setup/PhotoFormats.h"
#include "support/PhotoFixtures.h"
#include "support/RecordingObserver.h"
#include "support/RunProcess.h"
#include "support/TempTree.h"

using namespace tallowmere;
using tallowmere::testing::TempTree;

namespace {

const QSize kArea(48, 48);

struct Fixture {
    std::string name;
    std::string path;
    QSize photo;
};

struct Outcome {
    bool arrived = false;
    QImage image;
    QSize photo;
    qint64 elapsedMs = 0;
};

// An Amiga IFF picture of diagonal bands: 8 packed planes with a colour map, or 24 planes.
std::string AmigaPicture(uint16_t width, uint16_t height, uint8_t planes)
{
    testing::IffPicture picture{width, height, planes, false, true, false, 0, {}, {}};
    if (planes <= 8) {
        for (int n = 0; n < 256; ++n) picture.colourMap += std::string{char(n), char(255 - n), char(n / 2)};
    }
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) picture.values.push_back(planes <= 8 ? (x + y) % 256 : (x * 3) | (y * 5) << 8 | 0x400000);
    }
    return testing::MakeIff(picture);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

qint64 SizeOf(const std::string& path) { return static_cast<qint64>(std::filesystem::file_size(path)); }

std::string BigEndian32(uint32_t value)
{
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

uint32_t Crc32(const std::string& bytes)
{
    uint32_t crc = 0xFFFFFFFF;
    for (const char c : bytes) {
        crc ^= static_cast<uint8_t>(c);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// A zlib stream of the bytes, as PNG and TIFF (Deflate) keep their pixels.
std::string Deflated(const QByteArray& bytes)
{
    return qCompress(bytes, 9).mid(4).toStdString();  // without Qt's length prefix
}

std::string PngChunk(const std::string& type, const std::string& data)
{
    return BigEndian32(static_cast<uint32_t>(data.size())) + type + data + BigEndian32(Crc32(type + data));
}

// A PNG whose pixel rows (each after its filter byte) are given whole: colourType 0 is grey, 3 a
// palette of RGB entries.
std::string MakePng(uint32_t width, uint32_t height, uint8_t bitDepth, uint8_t colourType, const std::string& palette,
                    const QByteArray& rows)
{
    const std::string header = BigEndian32(width) + BigEndian32(height) + std::string{static_cast<char>(bitDepth),
                               static_cast<char>(colourType), '\0', '\0', '\0'};
    std::string png = "\x89PNG\r\n\x1A\n" + PngChunk("IHDR", header);
    if (!palette.empty()) png += PngChunk("PLTE", palette);
    return png + PngChunk("IDAT", Deflated(rows)) + PngChunk("IEND", "");
}

// A photo of two flat halves, red above and blue below, in a small PNG with a colour map (heif-enc
// 1.15 misreads one of one bit a pixel).
std::string RedOverBluePng(uint32_t width, uint32_t height)
{
    QByteArray rows;
    rows.reserve(qsizetype{width + 1} * height);
    for (uint32_t y = 0; y < height; ++y) {
        rows.append('\0');
        rows.append(width, y < height / 2 ? '\0' : '\1');
    }
    return MakePng(width, height, 8, 3, std::string("\xDC\x1E\x1E\x1E\x1E\xDC"), rows);
}

// Picture bombs: tiny files that declare side x side pixels (within the pixel limit), all zero.
std::string PngBomb(uint32_t side)
{
    return MakePng(side, side, 8, 0, "", QByteArray(qsizetype{side} * (side + 1), '\0'));
}

std::string GifBomb(uint16_t side)
{
    const std::string size{static_cast<char>(side & 0xFF), static_cast<char>(side >> 8), static_cast<char>(side & 0xFF),
                           static_cast<char>(side >> 8)};
    const std::string screen = "GIF89a" + size + std::string("\x80\0\0", 3) + std::string("\0\0\0\xFF\xFF\xFF", 6);
    const std::string image = "\x2C" + std::string(4, '\0') + size + std::string(1, '\0');
    // LZW with 2-bit codes: a clear code and the end code, then the end of the blocks and the file.
    return screen + image + std::string("\x02\x01\x2C\x00\x3B", 5);
}

std::string TiffBomb(uint32_t side)
{
    const std::string strip = Deflated(QByteArray(qsizetype{side} * side, '\0'));
    testing::LittleEndianWriter out;
    out.Raw(std::string("II*\0", 4));
    out.U32(8);
    const uint32_t stripAt = 8 + 2 + 9 * 12 + 4;
    testing::WriteIfd(out,
                      {{0x0100, 4, 1, side},
                       {0x0101, 4, 1, side},
                       {0x0102, 3, 1, 8},
                       {0x0103, 3, 1, 8},  // Deflate
                       {0x0106, 3, 1, 1},  // black is zero
                       {0x0111, 4, 1, stripAt},
                       {0x0115, 3, 1, 1},
                       {0x0116, 4, 1, side},
                       {0x0117, 4, 1, static_cast<uint32_t>(strip.size())}},
                      0);
    out.Raw(strip);
    return out.Bytes();
}

// This process's peak resident memory in KiB since the last reset.
qint64 PeakResidentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6));
    return -1;
}

// Makes the peak resident memory the current one.
bool ResetPeakResident()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return clear.good();
}

QSize Fitted(QSize photo, QSize area)
{
    const auto [w, h] = FitWithin(photo.width(), photo.height(), area.width(), area.height());
    return QSize(static_cast<int>(w), static_cast<int>(h));
}

// Asks for one preview and waits for its signal; checks that exactly one arrives, for this id.
Outcome RequestAndWait(PreviewLoader& loader, const std::string& path, qint64 size, QSize area = kArea,
                       int waitMs = 10000)
{
    QSignalSpy spy(&loader, &PreviewLoader::PreviewReady);
    QElapsedTimer timer;
    timer.start();
    const quint64 id = loader.Request(path, size, area);
    Outcome outcome;
    if (!spy.wait(waitMs) || spy.count() != 1 || spy.at(0).at(0).toULongLong() != id) return outcome;
    outcome.arrived = true;
    outcome.elapsedMs = timer.elapsed();
    outcome.image = spy.at(0).at(1).value<QImage>();
    outcome.photo = spy.at(0).at(2).value<QSize>();
    return outcome;
}

// A helper that never answers is ended after this long in the tests of misbehaving helpers.
constexpr std::chrono::milliseconds kHangLimit{2000};

QStringList FakeHelper(const QStringList& arguments) { return QStringList{TALLOWMERE_FAKE_HELPER} + arguments; }

}  // namespace

class PreviewLoaderTest : public QObject {
    Q_OBJECT

private:
    TempTree tree_;
    std::vector<Fixture> fixtures_;
    QStringList helper_{TALLOWMERE_DECODE_HELPER};

    void Convert(const std::string& name, const std::string& coder, QSize photo = QSize(96, 64))
    {
        const std::string path = tree_.Folder("photos") + name;
        const auto result = tallowmere::testing::RunProcess(
            "/usr/bin/convert", {"-size", "96x64", "gradient:red-blue", coder + ":" + path});
        QVERIFY2(result.exitCode == 0, result.err.c_str());
        fixtures_.push_back({name, path, photo});
    }
    // A fixture written by a Debian tool: program arguments, with "OUT" standing for its path.
    void Encode(const std::string& name, const std::string& program, std::vector<std::string> arguments,
                QSize photo = QSize(96, 64))
    {
        const std::string path = tree_.Folder("photos") + name;
        for (std::string& argument : arguments)
            if (argument == "OUT") argument = path;
        const auto result = tallowmere::testing::RunProcess(program, arguments);
        QVERIFY2(result.exitCode == 0 && std::filesystem::exists(path), (program + ": " + result.err).c_str());
        fixtures_.push_back({name, path, photo});
    }
    void Handmade(const std::string& name, const std::string& bytes, QSize photo)
    {
        const std::string path = tree_.File("photos/" + name, bytes);
        fixtures_.push_back({name, path, photo});
    }
    const Fixture& Find(const std::string& name) const
    {
        for (const Fixture& f : fixtures_)
            if (f.name == name) return f;
        throw std::runtime_error("no fixture " + name);
    }

private slots:
    void initTestCase()
    {
        const std::pair<const char*, const char*> written[] = {
            {"a.bmp", "BMP"},   {"a.gif", "GIF"},   {"a.png", "PNG"},   {"a.jpg", "JPEG"},  {"a.jpe", "JPEG"},
            {"a.jpeg", "JPEG"}, {"a.jif", "JPEG"},  {"a.tif", "TIFF"},  {"a.tiff", "TIFF"}, {"a.tga", "TGA"},
            {"a.ico", "ICO"},   {"a.icon", "ICO"},  {"a.pbm", "PBM"},   {"a.ppm", "PPM"},   {"a.wbmp", "WBMP"},
            {"a.pcx", "PCX"},   {"a.sgi", "SGI"},   {"a.ras", "SUN"},   {"a.psd", "PSD"},   {"a.pdd", "PSD"},
            {"a.exr", "EXR"},   {"a.hdr", "HDR"},   {"a.dds", "DDS"},   {"a.jp2", "JP2"},   {"a.j2k", "J2K"},
            {"a.j2c", "J2K"},   {"a.mng", "MNG"},   {"a.jng", "JNG"},   {"a.pict", "PICT"}, {"a.pct", "PICT"},
            {"a.pic", "PICT"},  {"png-named.jpg", "PNG"},
        };
        for (const auto& [name, coder] : written) Convert(name, coder);
        Convert("a.pcd", "PCD", QSize(768, 512));  // Photo CD keeps its fixed base size

        Handmade("turned.jpg", testing::WithExifOrientation(ReadFile(Find("a.jpg").path), 6), QSize(64, 96));
        Handmade("a.cut", testing::MakeCut(64, 40), QSize(64, 40));
        Convert("thumb.jpg", "JPEG");
        const std::string thumb = ReadFile(Find("thumb.jpg").path);
        Handmade("a.nef", testing::MakeTiffRaw(192, 128, thumb, 96, 64, 1), QSize(192, 128));
        Handmade("a.cr2", testing::MakeTiffRaw(192, 128, thumb, 96, 64, 1), QSize(192, 128));
        Handmade("turned.dcr", testing::MakeTiffRaw(192, 128, thumb, 96, 64, 6), QSize(128, 192));
        Handmade("raw-named.tif", testing::MakeTiffRaw(192, 128, thumb, 96, 64, 1), QSize(192, 128));
        Handmade("a.crw", testing::MakeCrw(192, 128, thumb), QSize(192, 128));
        Handmade("a.iff", AmigaPicture(96, 64, 8), QSize(96, 64));
        Handmade("true-colour.IFF", AmigaPicture(80, 48, 24), QSize(80, 48));
        Handmade("undeveloped.nrw", testing::MakeTiffRaw(192, 128, "", 0, 0, 1), QSize(192, 128));
        std::erase_if(fixtures_, [](const Fixture& f) { return f.name == "thumb.jpg"; });

        // Today's formats. HEIC through heif-enc's HEVC path; AVIF through avifenc, which also
        // writes the rotation (irot, anticlockwise) and mirroring (imir) that libheif applies.
        const std::string png = Find("a.png").path;
        Encode("a.heic", "/usr/bin/heif-enc", {"-q", "60", png, "-o", "OUT"});
        Handmade("IMG_0001.HEIF", ReadFile(Find("a.heic").path), QSize(96, 64));
        // With a stored thumbnail that fills the small preview: still the primary image's size.
        const std::string large = tree_.Path("large.png");
        QCOMPARE(tallowmere::testing::RunProcess("/usr/bin/convert", {"-size", "192x128", "gradient:red-blue", large})
                     .exitCode,
                 0);
        Encode("thumbed.heic", "/usr/bin/heif-enc", {"-q", "60", "-t", "96", large, "-o", "OUT"}, QSize(192, 128));
        Encode("a.avif", "/usr/bin/avifenc", {"-s", "10", png, "OUT"});
        Encode("turned.avif", "/usr/bin/avifenc", {"-s", "10", "--irot", "1", png, "OUT"}, QSize(64, 96));
        // libheif 1.15 mirrors 8-bit pictures only; a deeper mirrored one stays without a preview.
        Encode("mirrored.AVIF", "/usr/bin/avifenc", {"-s", "10", "-d", "8", "--imir", "1", png, "OUT"});
        Encode("a.webp", "/usr/bin/cwebp", {"-quiet", "-q", "80", png, "-o", "OUT"});
        Encode("a.jxl", "/usr/bin/cjxl", {png, "OUT", "--quiet"});
        // cjxl keeps the JPEG's EXIF orientation as the JPEG XL orientation.
        Encode("turned.jxl", "/usr/bin/cjxl", {Find("turned.jpg").path, "OUT", "--quiet"}, QSize(64, 96));
        for (const char* name : {"a.dng", "a.ARW", "a.sr2", "a.orf", "a.pef", "a.srw", "a.dcs", "a.dc2", "a.dsc"})
            Handmade(name, testing::MakeTiffRaw(192, 128, thumb, 96, 64, 1), QSize(192, 128));
    }

    void everyFormatPreviewsWithItsOwnDimensions_data()
    {
        QTest::addColumn<int>("index");
        for (std::size_t i = 0; i < fixtures_.size(); ++i)
            QTest::newRow(fixtures_[i].name.c_str()) << static_cast<int>(i);
    }
    void everyFormatPreviewsWithItsOwnDimensions()
    {
        QFETCH(int, index);
        const Fixture& fixture = fixtures_[static_cast<std::size_t>(index)];
        PreviewLoader loader(helper_);
        const Outcome outcome = RequestAndWait(loader, fixture.path, SizeOf(fixture.path));
        QVERIFY(outcome.arrived);
        QVERIFY(!outcome.image.isNull());
        QCOMPARE(outcome.photo, fixture.photo);
        QCOMPARE(outcome.image.size(), Fitted(fixture.photo, kArea));
    }

    // A phone's HEIC photos with copies in a backup: the default formats find the copies, and every
    // file of every group previews with its photo's size.
    void phoneLibraryWithCopiesIsFoundAndPreviewed()
    {
        const std::string phone = tree_.Folder("library/DCIM");
        const std::string backup = tree_.Folder("library/Backup");
        const QSize sizes[] = {QSize(120, 80), QSize(80, 120), QSize(64, 64)};
        std::map<std::string, QSize> expected;
        for (int k = 0; k < 3; ++k) {
            const std::string source = tree_.Path("source" + std::to_string(k) + ".png");
            const std::string size = std::to_string(sizes[k].width()) + "x" + std::to_string(sizes[k].height());
            const std::string colours = k == 0 ? "gradient:red-blue" : k == 1 ? "gradient:green-yellow" : "plasma:";
            const auto made = tallowmere::testing::RunProcess("/usr/bin/convert", {"-size", size, colours, source});
            QVERIFY2(made.exitCode == 0, made.err.c_str());
            const std::string photo = phone + "IMG_000" + std::to_string(k + 1) + ".HEIC";
            const auto encoded = tallowmere::testing::RunProcess("/usr/bin/heif-enc", {"-q", "50", source, "-o", photo});
            QVERIFY2(encoded.exitCode == 0, encoded.err.c_str());
            expected[photo] = sizes[k];
        }
        const std::string copies[] = {backup + "IMG_0001.heic", backup + "IMG_0002 (1).HEIC"};
        for (int k = 0; k < 2; ++k) {
            std::filesystem::copy_file(phone + "IMG_000" + std::to_string(k + 1) + ".HEIC", copies[k]);
            expected[copies[k]] = sizes[k];
        }

        ScanSetup setup;
        setup.lstFolders = {tree_.Folder("library")};
        setup.isCheckSubFolders = true;
        setup.includeText = DefaultIncludeText();
        ScanParameters optionVariables;
        ScanState state;
        ScanControl control;
        testing::RecordingObserver observer;
        ScanClock clock;
        RunScan(setup, optionVariables, state, control, observer, clock);
        QVERIFY(!control.isAborted);
        QCOMPARE(state.files.size(), std::size_t{5});
        std::map<int64_t, std::set<std::string>> groups;
        for (const DuplicateEntry& entry : state.duplicates) groups[entry.group].insert(entry.path);
        std::set<std::set<std::string>> found;
        for (const auto& [group, paths] : groups) found.insert(paths);
        const std::set<std::set<std::string>> wanted = {{phone + "IMG_0001.HEIC", copies[0]},
                                                        {phone + "IMG_0002.HEIC", copies[1]}};
        QVERIFY(found == wanted);

        PreviewLoader loader(helper_);
        for (const DuplicateEntry& entry : state.duplicates) {
            const Outcome outcome = RequestAndWait(loader, entry.path, SizeOf(entry.path), QSize(400, 300));
            QVERIFY2(!outcome.image.isNull(), entry.path.c_str());
            QCOMPARE(outcome.photo, expected.at(entry.path));
        }
    }

    // The gradient runs from red at the top to blue at the bottom: turned anticlockwise (the AVIF's
    // rotation) red is left, turned clockwise (the orientation the JPEG XL took from EXIF) it is right.
    void turnedPhotosShowTurned_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("isRedLeft");
        QTest::newRow("heif rotation") << "turned.avif" << true;
        QTest::newRow("jpeg xl orientation") << "turned.jxl" << false;
    }
    void turnedPhotosShowTurned()
    {
        QFETCH(QString, name);
        QFETCH(bool, isRedLeft);
        PreviewLoader loader(helper_);
        const Fixture& turned = Find(name.toStdString());
        const Outcome outcome = RequestAndWait(loader, turned.path, SizeOf(turned.path), QSize(64, 96));
        QCOMPARE(outcome.image.size(), QSize(64, 96));
        const QColor left = outcome.image.pixelColor(2, 48);
        const QColor right = outcome.image.pixelColor(61, 48);
        const QColor red = isRedLeft ? left : right, blue = isRedLeft ? right : left;
        QVERIFY(red.red() > 200 && red.blue() < 60);
        QVERIFY(blue.blue() > 200 && blue.red() < 60);
    }

    // Today's phones and cameras: 36, 48 and 64 megapixels in HEIC and JPEG XL preview, fitted
    // into the viewer, with the photo's own size, red above and blue below as in the photo. Their
    // speed is the preview benchmark's business: here the time limit leaves room for a slow build.
    void largeModernPhotosPreview_data()
    {
        QTest::addColumn<QSize>("photo");
        QTest::addColumn<QStringList>("encoder");  // IN and OUT stand for the paths
        const QStringList heifEnc = {"/usr/bin/heif-enc", "-q", "50", "-p", "preset=ultrafast", "IN", "-o", "OUT"};
        const QStringList cjxl = {"/usr/bin/cjxl", "IN", "OUT", "-e", "1", "--quiet"};
        QTest::newRow("large.heic") << QSize(8000, 6000) << heifEnc;
        QTest::newRow("large.jxl") << QSize(6000, 6000) << cjxl;
        QTest::newRow("larger.jxl") << QSize(8000, 8000) << cjxl;
    }
    void largeModernPhotosPreview()
    {
        QFETCH(QSize, photo);
        QFETCH(QStringList, encoder);
        const std::string name = QTest::currentDataTag();
        const std::string source = tree_.File("large/" + name + ".png", RedOverBluePng(photo.width(), photo.height()));
        const std::string path = tree_.Path("large/" + name);
        std::vector<std::string> arguments;
        for (const QString& argument : encoder.mid(1))
            arguments.push_back(argument == "IN" ? source : argument == "OUT" ? path : argument.toStdString());
        const auto made = tallowmere::testing::RunProcess(encoder.front().toStdString(), arguments);
        QVERIFY2(made.exitCode == 0, made.err.c_str());

        const QSize viewer(217, 177);
        PreviewLoader loader(helper_, std::chrono::seconds(20));
        const Outcome outcome = RequestAndWait(loader, path, SizeOf(path), viewer, 25000);
        qInfo("%s: %lld ms", name.c_str(), static_cast<long long>(outcome.elapsedMs));
        QVERIFY(!outcome.image.isNull());
        QCOMPARE(outcome.photo, photo);
        QCOMPARE(outcome.image.size(), Fitted(photo, viewer));
        const QColor top = outcome.image.pixelColor(outcome.image.width() / 2, 2);
        const QColor bottom = outcome.image.pixelColor(outcome.image.width() / 2, outcome.image.height() - 3);
        QVERIFY(top.red() > 180 && top.blue() < 80);
        QVERIFY(bottom.blue() > 180 && bottom.red() < 80);
    }

    // Every photo goes to the helper as an open file, whatever its format; this process decodes
    // none (the recording helper answers "no picture" to each).
    void everyPhotoIsDecodedInTheHelper()
    {
        const std::string log = tree_.Path("requests.log");
        PreviewLoader loader(FakeHelper({"record", QString::fromStdString(log)}));
        std::string expected;
        for (const Fixture& fixture : fixtures_) {
            const Outcome outcome = RequestAndWait(loader, fixture.path, SizeOf(fixture.path));
            QVERIFY2(outcome.arrived, fixture.name.c_str());
            QVERIFY2(outcome.image.isNull(), fixture.name.c_str());
            const std::string extension = fixture.name.substr(fixture.name.rfind('.') + 1);
            expected += "photo." + QString::fromStdString(extension).toLower().toStdString() + " " +
                        std::to_string(SizeOf(fixture.path)) + "\n";
        }
        QCOMPARE(ReadFile(log), expected);
    }

    // Tiny files that declare huge pictures (within the pixel limit): whatever the helper makes of
    // them, this process never holds their pixels.
    void pictureBombsLeaveTheWindowSmall_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("bomb.gif") << QByteArray::fromStdString(GifBomb(10950));
        QTest::newRow("bomb.png") << QByteArray::fromStdString(PngBomb(10950));
        QTest::newRow("bomb.tif") << QByteArray::fromStdString(TiffBomb(10950));
    }
    void pictureBombsLeaveTheWindowSmall()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(bytes.size() < 200 * 1024);
        const std::string path = tree_.File(std::string("bombs/") + QTest::currentDataTag(), bytes.toStdString());
        PreviewLoader loader(helper_);
        QVERIFY(ResetPeakResident());
        const qint64 before = PeakResidentKb();
        const Outcome outcome = RequestAndWait(loader, path, SizeOf(path));
        const qint64 grown = PeakResidentKb() - before;
        qInfo("%lld bytes, this process grew by %lld KiB", static_cast<long long>(bytes.size()), static_cast<long long>(grown));
        QVERIFY(outcome.arrived);
        QVERIFY(grown < 64 * 1024);
        if (!outcome.image.isNull()) QCOMPARE(outcome.image.size(), Fitted(outcome.photo, kArea));
    }

    void previewIsNeverLargerThanThePhoto()
    {
        PreviewLoader loader(helper_);
        for (const char* name : {"a.png", "a.psd", "a.nef", "thumbed.heic"}) {
            const Fixture& fixture = Find(name);
            const Outcome outcome = RequestAndWait(loader, fixture.path, SizeOf(fixture.path), QSize(1000, 1000));
            QVERIFY(outcome.arrived);
            QCOMPARE(outcome.image.size(), fixture.photo);
        }
    }

    // Truncated and bit-flipped copies of every fixture: no crash, no hang past the limit, and a
    // picture only with dimensions that fit what it reports (a truncated file keeps its own).
    void damagedFilesNeverCrashHangOrLie()
    {
        PreviewLoader loader(helper_);
        std::mt19937 random(20240601);
        const std::string folder = tree_.Folder("damaged");
        int count = 0;
        int shown = 0;
        for (const Fixture& fixture : fixtures_) {
            const std::string original = ReadFile(fixture.path);
            const std::size_t cuts[] = {original.size() / 5, original.size() * 3 / 4};
            std::vector<std::pair<std::string, bool>> variants;  // bytes, keeps its header
            for (std::size_t cut : cuts) variants.emplace_back(original.substr(0, cut), true);
            for (int flips : {1, 16}) {
                std::string bytes = original;
                for (int k = 0; k < flips; ++k) bytes[random() % bytes.size()] ^= static_cast<char>(1u << (random() % 8));
                variants.emplace_back(bytes, false);
            }
            for (const auto& [bytes, truncated] : variants) {
                const std::string path = folder + std::to_string(count++) + "-" + fixture.name;
                WriteFile(path, bytes);
                const Outcome outcome = RequestAndWait(loader, path, static_cast<qint64>(bytes.size()));
                QVERIFY2(outcome.arrived, path.c_str());
                QVERIFY2(outcome.elapsedMs < kPreviewTimeLimit.count() + 1500, path.c_str());
                if (outcome.image.isNull()) continue;
                ++shown;
                QVERIFY2(IsWithinPixelLimit(outcome.photo.width(), outcome.photo.height()), path.c_str());
                QVERIFY2(outcome.image.size() == Fitted(outcome.photo, kArea), path.c_str());
                if (truncated && outcome.photo != fixture.photo) {
                    // A decoder may read a smaller picture stored earlier in the file; never a bigger one.
                    QVERIFY2(outcome.photo.width() <= fixture.photo.width() &&
                                 outcome.photo.height() <= fixture.photo.height(),
                             path.c_str());
                }
            }
        }
        qInfo("%d damaged files, %d still showed a picture", count, shown);
        QVERIFY(count >= 100);
    }

    void latestRequestWins()
    {
        PreviewLoader loader(helper_);
        QSignalSpy spy(&loader, &PreviewLoader::PreviewReady);
        quint64 last = 0;
        for (const Fixture& fixture : fixtures_) last = loader.Request(fixture.path, SizeOf(fixture.path), kArea);
        QVERIFY(spy.wait(10000));
        QTest::qWait(500);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toULongLong(), last);
        QCOMPARE(spy.at(0).at(2).value<QSize>(), fixtures_.back().photo);

        loader.Request(Find("a.png").path, SizeOf(Find("a.png").path), kArea);
        loader.Cancel();
        QTest::qWait(500);
        QCOMPARE(spy.count(), 1);
    }

    void refusedFilesGiveAnEmptyPreview()
    {
        const Fixture& png = Find("a.png");
        std::filesystem::create_directory_symlink(tree_.Path("photos"), tree_.Path("linked"));
        std::filesystem::create_symlink(png.path, tree_.Path("photos/link.png"));
        const std::string huge = tree_.File("photos/huge.ppm", "P5 60000 60000 255\n" + std::string(64, '\x7F'));
        const std::string text = tree_.File("photos/notes.jpg", "not a photo at all");
        struct Case {
            std::string path;
            qint64 size;
        };
        const Case cases[] = {
            {tree_.Path("linked/a.png"), SizeOf(png.path)},
            {tree_.Path("photos/link.png"), SizeOf(png.path)},
            {png.path, SizeOf(png.path) + 1},
            {tree_.Path("photos/gone.png"), 10},
            {huge, SizeOf(huge)},
            {text, SizeOf(text)},
        };
        PreviewLoader loader(helper_);
        for (const Case& c : cases) {
            const Outcome outcome = RequestAndWait(loader, c.path, c.size);
            QVERIFY2(outcome.arrived, c.path.c_str());
            QVERIFY2(outcome.image.isNull(), c.path.c_str());
            QVERIFY2(!outcome.photo.isValid(), c.path.c_str());
        }
        const Outcome zeroArea = RequestAndWait(loader, png.path, SizeOf(png.path), QSize(0, 10));
        QVERIFY(zeroArea.arrived && zeroArea.image.isNull());
    }

    void helperKilledMidDecodeIsReplacedForTheNextRequest()
    {
        const std::string marker = tree_.Path("died-once");
        PreviewLoader loader(FakeHelper({"die-once", QString::fromStdString(marker), helper_.front()}));
        const Fixture& psd = Find("a.psd");
        const Outcome killed = RequestAndWait(loader, psd.path, SizeOf(psd.path));
        QVERIFY(killed.arrived);
        QVERIFY(killed.image.isNull());
        QVERIFY(std::filesystem::exists(marker));
        const Outcome next = RequestAndWait(loader, psd.path, SizeOf(psd.path));
        QVERIFY(next.arrived);
        QCOMPARE(next.photo, psd.photo);
    }

    // A photo that decodes slowly does not hold up the next one: moving on ends its decode.
    void aNewerRequestEndsASlowDecode()
    {
        const std::string marker = tree_.Path("hung-once");
        PreviewLoader loader(FakeHelper({"hang-once", QString::fromStdString(marker), helper_.front()}),
                             std::chrono::minutes(10));
        const Fixture& png = Find("a.png");
        loader.Request(png.path, SizeOf(png.path), QSize(80, 60));
        QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(marker), 30'000);
        const Outcome next = RequestAndWait(loader, png.path, SizeOf(png.path));
        QVERIFY(next.arrived);
        QCOMPARE(next.photo, png.photo);
    }

    void helperKilledWhileIdleIsReplaced()
    {
        PreviewLoader loader(helper_);
        const Fixture& raw = Find("a.nef");
        QVERIFY(RequestAndWait(loader, raw.path, SizeOf(raw.path)).arrived);
        const qint64 pid = loader.HelperProcessId();
        QVERIFY(pid > 0);
        QCOMPARE(kill(static_cast<pid_t>(pid), SIGKILL), 0);
        const Outcome next = RequestAndWait(loader, raw.path, SizeOf(raw.path));
        QCOMPARE(next.photo, raw.photo);
        QVERIFY(loader.HelperProcessId() != pid);
    }

    void misbehavingHelpersLeaveThePreviewEmpty_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("atLeastMs");
        QTest::newRow("crash") << "crash" << 0;
        QTest::newRow("garbage") << "garbage" << 0;
        QTest::newRow("hang") << "hang" << static_cast<int>(kHangLimit.count()) - 50;
    }
    void misbehavingHelpersLeaveThePreviewEmpty()
    {
        QFETCH(QString, mode);
        QFETCH(int, atLeastMs);
        PreviewLoader loader(FakeHelper({mode}), kHangLimit);
        const Fixture& exr = Find("a.exr");
        for (int round = 0; round < 2; ++round) {
            const Outcome outcome = RequestAndWait(loader, exr.path, SizeOf(exr.path));
            QVERIFY(outcome.arrived);
            QVERIFY(outcome.image.isNull());
            QVERIFY(outcome.elapsedMs >= atLeastMs);
            QVERIFY(outcome.elapsedMs < kHangLimit.count() + 1000);
        }
        // Without a working helper no format shows: the window decodes nothing itself.
        const Fixture& jpg = Find("a.jpg");
        const Outcome outcome = RequestAndWait(loader, jpg.path, SizeOf(jpg.path));
        QVERIFY(outcome.arrived);
        QVERIFY(outcome.image.isNull());
    }
};

QTEST_GUILESS_MAIN(PreviewLoaderTest)
#include "PreviewLoaderTest.moc"
