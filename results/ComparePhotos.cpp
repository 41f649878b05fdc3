/*
 * Loads the two compared photos on two worker threads. Each worker opens its file and reads the
 * format from its first bytes. It then asks the decoder pool for facts and for a preview sized by
 * CompareDecodeSize, and posts the result back as a queued photoLoaded. The destructor raises
 * isClosing_, cancels the pool so blocked requests return, then joins both threads. The flag stops
 * a worker between its two requests.
 */
#include "results/ComparePhotos.h"

#include <QMetaObject>
#include <QPointer>
#include <algorithm>
#include <cmath>

#include "picture/DecoderPool.h"
#include "picture/PhotoKind.h"
#include "picture/PreviewFile.h"
#include "picture/PreviewLimits.h"
#include "scan/FileReading.h"

namespace tallowmere {

namespace {

// With no slash, rfind gives npos, npos + 1 wraps to 0, and the whole path is the name.
std::string FileName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The first bytes of the open file, for the format check.
std::string ReadHead(int fd, uint64_t size)
{
    std::string head(static_cast<std::size_t>(std::min<uint64_t>(size, kPhotoKindHeadBytes)), '\0');
    // A failed read gives an empty head, which goes on to the format check as it is.
    if (!ReadFully(fd, reinterpret_cast<unsigned char*>(head.data()), head.size(), 0)) return {};
    return head;
}

QString FormatName(const std::string& head, const std::string& path)
{
    const PhotoKind kind = DetectPhotoKind(head, path);
    if (kind.decoder == PreviewDecoder::None) return {};
    return QString::fromStdString(kind.format).toUpper();
}

}  // namespace

QSize CompareDecodeSize(QSize dimensions)
{
    if (dimensions.isEmpty()) return {};
    const double pixels = static_cast<double>(dimensions.width()) * dimensions.height();
    if (pixels <= static_cast<double>(kCompareMaxPixels)) return dimensions;
    // 8000 × 6000 is 48,000,000 pixels; the shrink is √0.5 ≈ 0.707, giving 5656 × 4242, just under
    // the limit.
    const double shrink = std::sqrt(static_cast<double>(kCompareMaxPixels) / pixels);
    return QSize(std::max(1, static_cast<int>(dimensions.width() * shrink)),
                 std::max(1, static_cast<int>(dimensions.height() * shrink)));
}

ComparePhotos::ComparePhotos(std::vector<std::string> helperCommand, QObject* parent)
    : QObject(parent), pool_(std::make_unique<DecoderPool>(std::move(helperCommand), 2, kPreviewTimeLimit))
{
}

ComparePhotos::~ComparePhotos()
{
    isClosing_ = true;
    pool_->Cancel();
    for (std::thread& worker : workers_) {
        if (worker.joinable()) worker.join();
    }
}

void ComparePhotos::Load(const std::array<ComparedFile, 2>& files)
{
    for (int side = 0; side < 2; ++side) {
        // A thread stays joinable until the destructor joins it, so a later call starts nothing
        // new for that side.
        if (workers_[side].joinable()) continue;
        workers_[side] = std::thread([this, side, file = files[side]] {
            ComparedPhoto photo = LoadOne(file);
            // Handed to the loader's thread; a view closed meanwhile takes nothing.
            QMetaObject::invokeMethod(
                this, [this, side, photo = std::move(photo)] { emit photoLoaded(side, photo); }, Qt::QueuedConnection);
        });
    }
}

ComparedPhoto ComparePhotos::LoadOne(const ComparedFile& file)
{
    ComparedPhoto photo;
    const UniqueFd fd = OpenPreviewFile(file.path, file.size, file.rootLength);
    if (!fd.IsOpen()) return photo;
    photo.format = FormatName(ReadHead(fd.Get(), file.size), file.path);

    DecodeRequest request;
    request.fileSize = file.size;
    request.fileName = FileName(file.path);
    request.kind = PictureRequestKind::Facts;
    // Facts come first because the preview's target size is derived from their dimensions.
    const PictureAnswer facts = pool_->Ask(fd.Get(), request);
    if (facts.outcome != PictureOutcome::Answered) return photo;
    photo.dimensions = QSize(static_cast<int>(facts.reply.facts.width), static_cast<int>(facts.reply.facts.height));
    photo.dateTaken = QString::fromStdString(facts.reply.facts.dateTaken);

    // Skips the larger preview request once the view is closing.
    if (isClosing_) return photo;
    const QSize target = CompareDecodeSize(photo.dimensions);
    request.kind = PictureRequestKind::Preview;
    request.targetWidth = static_cast<uint32_t>(target.width());
    request.targetHeight = static_cast<uint32_t>(target.height());
    const PictureAnswer preview = pool_->Ask(fd.Get(), request);
    const DecodedPicture& decoded = preview.reply.picture;
    if (preview.outcome != PictureOutcome::Answered || decoded.IsEmpty()) return photo;
    // The QImage wraps the reply's bytes without owning them; copy gives the photo its own buffer
    // before the reply is released.
    const QImage view(decoded.rgba.data(), static_cast<int>(decoded.width), static_cast<int>(decoded.height),
                      static_cast<qsizetype>(decoded.width) * 4, QImage::Format_RGBA8888);
    photo.picture = view.copy();
    return photo;
}

}  // namespace tallowmere
