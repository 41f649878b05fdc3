/*
 * Decodes photos from bytes in memory with Qt's image plugins. MemoryReader wraps the bytes in a
 * read-only QBuffer and a QImageReader fixed to the named format, with auto-transform and the
 * allocation limit set. DecodeWithQt asks the header for the stored size and lets the plugin scale
 * while reading. When the header gives no size, it falls back to DecodeWhole. ToDecoded turns the
 * result into packed RGBA rows. ReadSizeWithQt uses the same reader only to learn the stored size
 * and whether the picture is turned.
 */
#include "picture/decoders/QtPhotoDecoder.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageIOHandler>
#include <QImageReader>

#include <cstring>
#include <utility>

#include "picture/PreviewLimits.h"
#include "picture/PreviewScale.h"

namespace tallowmere {

namespace {

QSize ToQSize(std::pair<uint32_t, uint32_t> size)
{
    return QSize(static_cast<int>(size.first), static_cast<int>(size.second));
}

// photo is the full picture's size after orientation; the preview's own size comes from the
// converted image.
DecodedPicture ToDecoded(const QImage& image, QSize photo)
{
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    if (rgba.isNull()) return {};
    DecodedPicture picture;
    picture.photoWidth = static_cast<uint32_t>(photo.width());
    picture.photoHeight = static_cast<uint32_t>(photo.height());
    picture.width = static_cast<uint32_t>(rgba.width());
    picture.height = static_cast<uint32_t>(rgba.height());
    const std::size_t rowBytes = std::size_t{picture.width} * 4;
    picture.rgba.resize(rowBytes * picture.height);
    // Rows are copied one by one, so the output is packed at width times four bytes whatever
    // QImage's bytesPerLine is.
    for (int y = 0; y < rgba.height(); ++y) std::memcpy(&picture.rgba[rowBytes * y], rgba.constScanLine(y), rowBytes);
    return picture;
}

// For plugins that cannot tell the size before reading: read the whole picture (within the
// allocation limit), then scale it.
DecodedPicture DecodeWhole(QImageReader& reader, QSize area)
{
    const QImage image = reader.read();
    if (image.isNull() || !IsWithinPixelLimit(image.width(), image.height())) return {};
    const QSize fitted = ToQSize(FitWithin(image.width(), image.height(), area.width(), area.height()));
    if (fitted.isEmpty()) return {};
    // The picture already fits, and its size is the photo's, because auto-transform has turned it.
    if (image.size() == fitted) return ToDecoded(image, image.size());
    // IgnoreAspectRatio is used because fitted already carries the proportions, so the preview
    // lands on exactly that size.
    return ToDecoded(image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), image.size());
}

// A reader of the photo in memory, bounded by the helper's allocation limit.
class MemoryReader {
public:
    // fromRawData makes the QByteArray point at the caller's bytes, so they must outlive this
    // reader.
    MemoryReader(std::string_view bytes, const std::string& format)
        : data_(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()))), device_(&data_)
    {
        // When the buffer does not open, the reader gets no device and IsOpen reports false; both
        // callers check this first.
        if (!device_.open(QIODevice::ReadOnly)) return;
        reader_.setDevice(&device_);
        reader_.setFormat(QByteArray::fromStdString(format));
        reader_.setDecideFormatFromContent(false);
        // Auto-transform applies the orientation tag while reading, and transformation() reports
        // it beforehand.
        reader_.setAutoTransform(true);
        reader_.setAllocationLimit(kPreviewQtAllocationLimitMb);
    }
    bool IsOpen() const { return device_.isOpen(); }
    QImageReader& Reader() { return reader_; }

private:
    // Declaration order matters: device_ is built on data_ and reader_ reads device_, and
    // destruction runs in reverse.
    QByteArray data_;
    QBuffer device_;
    QImageReader reader_;
};

}  // namespace

QtPhotoSize ReadSizeWithQt(std::string_view bytes, const std::string& format)
{
    MemoryReader memory(bytes, format);
    if (!memory.IsOpen()) return {};
    QImageReader& reader = memory.Reader();
    QSize stored = reader.size();
    // Only the 90-degree bit swaps the sides; flips and a 180-degree turn leave width and height
    // as they are.
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    if (!stored.isValid()) {
        const QImage image = reader.read();  // turned already
        // A whole read comes back already turned, so it is transposed back to keep the result in
        // stored orientation.
        stored = turned ? image.size().transposed() : image.size();
    }
    // isEmpty is true for zero and invalid sizes alike, and both give an empty result.
    if (stored.isEmpty()) return {};
    return {static_cast<uint32_t>(stored.width()), static_cast<uint32_t>(stored.height()), turned};
}

DecodedPicture DecodeWithQt(std::string_view bytes, const std::string& format, uint32_t areaWidth,
                            uint32_t areaHeight)
{
    const QSize area(static_cast<int>(areaWidth), static_cast<int>(areaHeight));
    // The photo is already in memory (mapped), where the JPEG reader takes its fast path.
    MemoryReader memory(bytes, format);
    if (!memory.IsOpen()) return {};
    QImageReader& reader = memory.Reader();

    const QSize stored = reader.size();
    // Without a size from the header there is no scaled-size hint to give, so the plugin reads at
    // full size.
    if (!stored.isValid()) return DecodeWhole(reader, area);
    // The limit is checked on the header size before any pixels are decoded.
    if (!IsWithinPixelLimit(stored.width(), stored.height())) return {};
    // Qt scales before it turns the picture, so the scaled size is given in stored orientation.
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    const QSize photo = turned ? stored.transposed() : stored;
    const QSize fitted = ToQSize(FitWithin(photo.width(), photo.height(), area.width(), area.height()));
    if (fitted.isEmpty()) return {};
    // For example, a stored 4000x3000 photo with a 90-degree turn is 3000x4000 upright; if fitted
    // is 600x800, the plugin is asked for 800x600 and auto-transform turns that to 600x800.
    const QSize scaled = turned ? fitted.transposed() : fitted;
    if (scaled != stored) reader.setScaledSize(scaled);

    QImage image = reader.read();
    if (image.isNull()) return {};
    // A plugin may ignore or round the scaled size, so the image is rescaled to land exactly on
    // fitted.
    if (image.size() != fitted) image = image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return ToDecoded(image, photo);
}

}  // namespace tallowmere
