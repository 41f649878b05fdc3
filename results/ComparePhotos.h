#pragma once
// Loads the two photos of the compare view off the window's thread: each file is opened without
// following links and checked against the scan, its facts (size after orientation, date taken)
// and its picture come from a pair of decoder helpers, and its format from its first bytes.
// Nothing is decoded in this process. Each photo arrives once, on the loader's thread.

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tallowmere {

class DecoderPool;

// A file as the scan saw it.
struct ComparedFile {
    std::string path;
    uint64_t size = 0;
    std::size_t rootLength = 0;  // the search root's part of path, opened as named
};

// What the view shows of one file; picture and dimensions stay empty when it cannot be read.
struct ComparedPhoto {
    QImage picture;       // at most kCompareMaxPixels; the photo's own size when it fits
    QSize dimensions;     // the photo's own size after orientation
    QString dateTaken;    // EXIF "YYYY:MM:DD HH:MM:SS"; empty when the photo does not say
    QString format;       // "JPEG", "PNG", "HEIF", "RAW", ...; empty when unknown
};

// The largest picture the view keeps of one photo; a larger photo is shown from a reduced decode.
inline constexpr uint64_t kCompareMaxPixels = 24'000'000;

class ComparePhotos : public QObject {
    Q_OBJECT
public:
    // helperCommand: the decoder helper and its arguments.
    ComparePhotos(std::vector<std::string> helperCommand, QObject* parent = nullptr);
    ~ComparePhotos() override;  // ends the helpers at once and waits for the threads

    // Starts loading both files; side 0 and side 1 answer in photoLoaded. Called once.
    void Load(const std::array<ComparedFile, 2>& files);

signals:
    void photoLoaded(int side, const ComparedPhoto& photo);

private:
    ComparedPhoto LoadOne(const ComparedFile& file);

    std::unique_ptr<DecoderPool> pool_;
    std::atomic<bool> isClosing_{false};  // set when the view goes: no further request is made
    std::array<std::thread, 2> workers_;
};

// The size a picture of these dimensions is decoded at for the view: its own, or shrunk in
// proportion to stay within kCompareMaxPixels.
QSize CompareDecodeSize(QSize dimensions);

}  // namespace tallowmere
