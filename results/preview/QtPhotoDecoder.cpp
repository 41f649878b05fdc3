#include "results/preview/QtPhotoDecoder.h"

#include <QFile>
#include <QImageIOHandler>
#include <QImageReader>

#include "results/preview/PreviewLimits.h"
#include "results/preview/PreviewScale.h"

namespace tallowmere {

namespace {

// For plugins that cannot tell the size before reading: read the whole picture (within the
// allocation limit), then scale it.
PreviewPicture DecodeWhole(QImageReader& reader, QSize area)
{
    const QImage image = reader.read();
    if (image.isNull() || !IsWithinPixelLimit(image.width(), image.height())) return {};
    const auto [width, height] = FitWithin(image.width(), image.height(), area.width(), area.height());
    if (width == 0) return {};
    const QSize fitted(static_cast<int>(width), static_cast<int>(height));
    if (image.size() == fitted) return {image, image.size()};
    return {image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), image.size()};
}

}  // namespace

PreviewPicture DecodeWithQt(int photoFd, const QByteArray& format, QSize area)
{
    QFile file;
    if (!file.open(photoFd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle) || !file.seek(0)) return {};
    QImageReader reader(&file, format);
    reader.setDecideFormatFromContent(false);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(kPreviewQtAllocationLimitMb);

    const QSize stored = reader.size();
    if (!stored.isValid()) return DecodeWhole(reader, area);
    if (!IsWithinPixelLimit(stored.width(), stored.height())) return {};
    // Qt scales before it turns the picture, so the scaled size is given in stored orientation.
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    const QSize photo = turned ? stored.transposed() : stored;
    const auto [width, height] = FitWithin(photo.width(), photo.height(), area.width(), area.height());
    if (width == 0) return {};
    const QSize fitted(static_cast<int>(width), static_cast<int>(height));
    const QSize scaled = turned ? fitted.transposed() : fitted;
    if (scaled != stored) reader.setScaledSize(scaled);

    QImage image = reader.read();
    if (image.isNull()) return {};
    if (image.size() != fitted) image = image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return {image, photo};
}

}  // namespace tallowmere
