#pragma once
// The seam between the Step 3 panel and the decoding of photos. The panel asks for the photo of
// a row; the photo is decoded off the window's thread at the viewer's size, and only the answer
// to the latest request arrives. A decoder chain can replace DecodePhoto behind this class.

#include <QImage>
#include <QObject>
#include <QSize>
#include <QThreadPool>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace tallowmere {

struct PhotoRequest {
    std::string path;       // the row's "Full Path"
    uint64_t expectedSize;  // the size the scan saw
    QSize area;             // device pixels the picture is fitted into
};

struct DecodedPhoto {
    QImage picture;   // fitted into the area, orientation tag applied; null on failure
    QSize dimensions; // the photo's own width and height as shown
};

// Opens the file without following links, checks it is the regular file of the size the scan
// saw, and decodes it no larger than the area. A null picture when any of this fails.
DecodedPhoto DecodePhoto(const PhotoRequest& request);

class PhotoPreview : public QObject {
    Q_OBJECT
public:
    explicit PhotoPreview(QObject* parent = nullptr);
    ~PhotoPreview() override;

    // Starts decoding; an earlier request that has not answered yet never will.
    void Load(PhotoRequest request);
    // Drops every request that has not answered yet.
    void Cancel();

signals:
    void loaded(const QImage& picture, QSize dimensions);
    void failed();

private:
    std::shared_ptr<std::atomic<uint64_t>> latest_ = std::make_shared<std::atomic<uint64_t>>(0);
    QThreadPool decoder_;
};

}  // namespace tallowmere
