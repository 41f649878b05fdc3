// Time from a preview request to its picture, through the real loader and its helper process: a
// 24-megapixel JPEG (Qt's plugin), camera RAW files with an embedded JPEG preview (LibRaw), a
// 48-megapixel HEIC (libheif) and a 64-megapixel JPEG XL (libjxl). Prints the median, the fastest
// and the slowest of several requests per photo.

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include <unistd.h>

#include "results/preview/PreviewLoader.h"
#include "tests/support/PhotoFixtures.h"
#include "tests/support/TempTree.h"

using namespace tallowmere;

namespace {

// A photo-like picture: smooth colour fields with fine noise, so that JPEG has real work to do.
QImage PhotoLike(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    std::mt19937 random(7);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int noise = static_cast<int>(random() % 24);
            line[x] = qRgb((x * 255 / width + noise) & 0xFF, (y * 255 / height + noise) & 0xFF, ((x ^ y) & 0x3F) + noise);
        }
    }
    return image;
}

std::string JpegBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes.toStdString();
}

// CPU time in ms of this process and of the helper so far: on a busy machine the wall-clock time
// says more about the other processes than about the decode.
double CpuMs(qint64 helperPid)
{
    timespec own{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &own);
    double ms = own.tv_sec * 1000.0 + own.tv_nsec / 1e6;
    std::ifstream stat("/proc/" + std::to_string(helperPid) + "/stat");
    std::string line;
    if (helperPid > 0 && std::getline(stat, line)) {
        std::istringstream fields(line.substr(line.rfind(')') + 2));
        std::string field;
        unsigned long long utime = 0, stime = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i == 14) utime = std::stoull(field);
            if (i == 15) stime = std::stoull(field);
        }
        ms += (utime + stime) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    return ms;
}

// The photo saved as PNG and encoded by a Debian tool ("IN" and "OUT" stand for the paths).
std::string Encoded(const QImage& photo, const std::string& path, const QString& program, QStringList arguments)
{
    const QString png = QString::fromStdString(path) + QStringLiteral(".png");
    if (!photo.save(png, "PNG", 90)) return {};
    for (QString& argument : arguments) argument = argument == "IN" ? png : argument == "OUT" ? QString::fromStdString(path) : argument;
    QProcess encoder;
    encoder.start(program, arguments);
    if (!encoder.waitForFinished(600000) || encoder.exitCode() != 0) return {};
    return path;
}

void Measure(PreviewLoader& loader, const char* label, const std::string& path, QSize area, int runs)
{
    if (path.empty()) {
        std::printf("%s: not made\n", label);
        return;
    }
    const auto size = static_cast<qint64>(std::filesystem::file_size(path));
    std::vector<qint64> times;
    std::vector<double> cpu;
    QSize photo;
    for (int run = 0; run <= runs; ++run) {
        QSignalSpy spy(&loader, &PreviewLoader::PreviewReady);
        const qint64 helper = loader.HelperProcessId();
        const double cpuBefore = CpuMs(helper);
        QElapsedTimer timer;
        timer.start();
        loader.Request(path, size, area);
        if (!spy.wait(60000)) {
            std::printf("%s: no answer\n", label);
            return;
        }
        if (run > 0) {  // the first request warms up
            times.push_back(timer.elapsed());
            cpu.push_back(CpuMs(helper) - cpuBefore);
        }
        photo = spy.at(0).at(2).value<QSize>();
        if (!photo.isValid()) {
            std::printf("%s: no picture\n", label);
            return;
        }
    }
    std::sort(times.begin(), times.end());
    std::sort(cpu.begin(), cpu.end());
    std::printf("%-36s %4dx%-4d %5lld KiB  photo %dx%d  cpu median %.0f ms  wall median %lld ms  min %lld ms  max %lld ms\n",
                label, area.width(), area.height(), static_cast<long long>(size / 1024), photo.width(), photo.height(), cpu[cpu.size() / 2],
                static_cast<long long>(times[times.size() / 2]), static_cast<long long>(times.front()),
                static_cast<long long>(times.back()));
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    testing::TempTree tree;
    const QImage photo = PhotoLike(6000, 4000);
    const std::string jpeg = JpegBytes(photo);
    const std::string jpegPath = tree.File("24mp.jpg", jpeg);
    const std::string rawPath = tree.File("24mp.nef", testing::MakeTiffRaw(6000, 4000, jpeg, 6000, 4000, 1));
    const std::string smallPreview = JpegBytes(photo.scaled(1620, 1080));
    const std::string rawSmallPath = tree.File("24mp-small-preview.nef", testing::MakeTiffRaw(6000, 4000, smallPreview, 1620, 1080, 1));

    const std::string heicPath = Encoded(PhotoLike(8000, 6000), tree.Path("48mp.heic"), QStringLiteral("/usr/bin/heif-enc"),
                                         {"-q", "50", "-p", "preset=ultrafast", "IN", "-o", "OUT"});
    const std::string jxlPath = Encoded(PhotoLike(8000, 8000), tree.Path("64mp.jxl"), QStringLiteral("/usr/bin/cjxl"),
                                        {"IN", "OUT", "-e", "1", "--quiet"});

    PreviewLoader loader(QStringList{TALLOWMERE_DECODE_HELPER});
    // The large photos may take longer than the preview's time limit: timed here without it.
    PreviewLoader patient(QStringList{TALLOWMERE_DECODE_HELPER}, std::chrono::seconds(60));
    const int runs = 9;
    // The viewer's own area in device pixels, on an ordinary and on a double-density screen; a
    // larger area shows what a bigger viewer would cost.
    const QSize viewer(217, 177);
    std::printf("%-36s %-9s\n", "photo", "area");
    for (const QSize area : {viewer, viewer * 2, QSize(800, 600)}) {
        Measure(loader, "24 MP JPEG", jpegPath, area, runs);
        Measure(loader, "24 MP RAW, full-size embedded JPEG", rawPath, area, runs);
        Measure(loader, "24 MP RAW, 1620x1080 embedded JPEG", rawSmallPath, area, runs);
        Measure(patient, "48 MP HEIC (one HEVC picture)", heicPath, area, 3);
        Measure(patient, "64 MP JPEG XL", jxlPath, area, 3);
    }
    return 0;
}
