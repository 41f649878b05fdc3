#include "results/PhotoPreview.h"

#include <QFile>
#include <QImageReader>
#include <utility>

#include "fileops/OpenScannedFile.h"

namespace tallowmere {

namespace {

bool SwapsSides(QImageIOHandler::Transformations transformation)
{
    return transformation.testFlag(QImageIOHandler::TransformationRotate90);
}

// The stored size to decode at, so that the picture as shown fits the area; never enlarged.
QSize DecodeSize(QSize stored, bool swapsSides, QSize area)
{
    const QSize shown = swapsSides ? stored.transposed() : stored;
    if (shown.width() <= area.width() && shown.height() <= area.height()) return stored;
    const QSize fitted = shown.scaled(area, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    return swapsSides ? fitted.transposed() : fitted;
}

}  // namespace

DecodedPhoto DecodePhoto(const PhotoRequest& request)
{
    if (request.area.isEmpty()) return {};
    const ScannedFile file = OpenScannedFile(request.path, request.expectedSize);
    if (!file.fd.IsOpen()) return {};
    QFile device;
    if (!device.open(file.fd.Get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) return {};

    QImageReader reader(&device);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    const bool swapsSides = SwapsSides(reader.transformation());
    if (stored.isValid()) reader.setScaledSize(DecodeSize(stored, swapsSides, request.area));

    QImage picture = reader.read();
    if (picture.isNull()) return {};
    DecodedPhoto photo;
    photo.dimensions = stored.isValid() ? (swapsSides ? stored.transposed() : stored) : picture.size();
    const QSize shown = picture.size();
    if (shown.width() > request.area.width() || shown.height() > request.area.height()) {
        picture = picture.scaled(request.area, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    photo.picture = std::move(picture);
    return photo;
}

PhotoPreview::PhotoPreview(QObject* parent) : QObject(parent)
{
    decoder_.setMaxThreadCount(1);
}

PhotoPreview::~PhotoPreview()
{
    Cancel();
    decoder_.waitForDone();
}

void PhotoPreview::Load(PhotoRequest request)
{
    const uint64_t ticket = ++*latest_;
    decoder_.clear();
    // The destructor waits for the decoder, so this object outlives the task; a queued answer to
    // an object that is gone is dropped by Qt.
    decoder_.start([this, latest = latest_, ticket, request = std::move(request)] {
        if (latest->load() != ticket) return;  // a later request came while this one waited
        DecodedPhoto photo = DecodePhoto(request);
        QMetaObject::invokeMethod(
            this,
            [this, latest, ticket, photo = std::move(photo)] {
                if (latest->load() != ticket) return;
                if (photo.picture.isNull()) {
                    emit failed();
                    return;
                }
                emit loaded(photo.picture, photo.dimensions);
            },
            Qt::QueuedConnection);
    });
}

void PhotoPreview::Cancel()
{
    ++*latest_;
    decoder_.clear();
}

}  // namespace tallowmere
