#pragma once
// The seam between the Step 3 panel and the decoding of photos. The panel asks for the photo of
// a row; the decoding chain (Qt's readers in this process, LibRaw and Magick++ in the helper
// process) works off the window's thread at the viewer's size, and only the answer to the latest
// request arrives.

#include <QImage>
#include <QObject>
#include <QSize>
#include <cstddef>
#include <cstdint>
#include <string>

namespace tallowmere {

class PreviewLoader;

struct PhotoRequest {
    std::string path;             // the row's "Full Path"
    uint64_t expectedSize = 0;    // the size the scan saw
    QSize area;                   // device pixels the picture is fitted into
    std::size_t rootLength = 0;   // the search root's part of path (it may be a link the user chose)
};

class PhotoPreview : public QObject {
    Q_OBJECT
public:
    explicit PhotoPreview(QObject* parent = nullptr);

    // Starts decoding; an earlier request that has not answered yet never will.
    void Load(const PhotoRequest& request);
    // Drops every request that has not answered yet.
    void Cancel();

signals:
    // picture fitted into the area, orientation applied; dimensions: the photo's own size.
    void loaded(const QImage& picture, QSize dimensions);
    void failed();

private:
    void OnPreviewReady(quint64 requestId, const QImage& picture, const QSize& dimensions);

    PreviewLoader* loader_;
    quint64 latest_ = 0;
};

}  // namespace tallowmere
