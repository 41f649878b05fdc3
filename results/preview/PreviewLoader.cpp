#include "results/preview/PreviewLoader.h"

#include <QCoreApplication>
#include <QFile>

#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "picture/DecodeHelperProcess.h"
#include "picture/PhotoKind.h"
#include "picture/PreviewFile.h"
#include "picture/PreviewLimits.h"

namespace tallowmere {

struct PreviewPicture {
    QImage image;     // null when there is nothing to show
    QSize photoSize;  // the photo's own width and height after orientation
};

namespace {

// No viewer needs a bigger preview; it also bounds what the helper sends back.
constexpr int kLargestTarget = 8192;

std::string ReadHead(int fd)
{
    std::string head(kPhotoKindHeadBytes, '\0');
    ssize_t got = -1;
    do {
        got = pread(fd, head.data(), head.size(), 0);
    } while (got < 0 && errno == EINTR);
    head.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return head;
}

PreviewPicture FromDecoded(const DecodedPicture& decoded)
{
    if (decoded.IsEmpty()) return {};
    const QImage view(decoded.rgba.data(), static_cast<int>(decoded.width), static_cast<int>(decoded.height),
                      static_cast<qsizetype>(decoded.width) * 4, QImage::Format_RGBA8888);
    return {view.copy(), QSize(static_cast<int>(decoded.photoWidth), static_cast<int>(decoded.photoHeight))};
}

}  // namespace

QStringList DefaultHelperCommand()
{
    return {QCoreApplication::applicationDirPath() + QStringLiteral("/" TALLOWMERE_HELPER_DIR "/tallowmere-decode")};
}

std::vector<std::string> ToCommand(const QStringList& command)
{
    std::vector<std::string> parts;
    for (const QString& part : command) parts.push_back(QFile::encodeName(part).toStdString());
    return parts;
}

PreviewLoader::PreviewLoader(QObject* parent) : PreviewLoader(DefaultHelperCommand(), parent) {}

PreviewLoader::PreviewLoader(const QStringList& helperCommand, QObject* parent)
    : PreviewLoader(helperCommand, kPreviewTimeLimit, parent)
{
}

PreviewLoader::PreviewLoader(const QStringList& helperCommand, std::chrono::milliseconds timeLimit, QObject* parent)
    : QObject(parent), helper_(std::make_unique<DecodeHelperProcess>(ToCommand(helperCommand))), timeLimit_(timeLimit)
{
    worker_ = std::thread([this] { Work(); });
}

PreviewLoader::~PreviewLoader()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        pending_.reset();
    }
    wake_.notify_all();
    helper_->Kill();  // a decode in progress need not run to its time limit
    worker_.join();
}

quint64 PreviewLoader::Request(const QString& path, qint64 expectedSize, QSize targetSize)
{
    return Request(QFile::encodeName(path).toStdString(), expectedSize, targetSize);
}

quint64 PreviewLoader::Request(const std::string& path, qint64 expectedSize, QSize targetSize, std::size_t rootLength)
{
    const quint64 id = ++nextId_;
    latest_ = id;
    {
        const std::lock_guard lock(mutex_);
        pending_ = Job{id, path, expectedSize, targetSize, rootLength};
        EndStaleDecode(id);
    }
    wake_.notify_one();
    return id;
}

void PreviewLoader::Cancel()
{
    latest_ = ++nextId_;
    const std::lock_guard lock(mutex_);
    pending_.reset();
    EndStaleDecode(latest_);
}

void PreviewLoader::EndStaleDecode(quint64 id)
{
    // Its picture would be dropped anyway; the next request starts a fresh helper.
    if (decoding_ != 0 && decoding_ < id) helper_->Kill();
}

qint64 PreviewLoader::HelperProcessId() const { return helper_->Pid(); }

void PreviewLoader::Work()
{
    helper_->Start();  // ready before the first photo
    while (true) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || pending_.has_value(); });
            if (stopping_) return;
            job = std::move(*pending_);
            pending_.reset();
            if (job.id != latest_) continue;
            decoding_ = job.id;
        }
        PreviewPicture picture = Load(job);
        {
            const std::lock_guard lock(mutex_);
            decoding_ = 0;
        }
        Deliver(job.id, picture);
    }
}

PreviewPicture PreviewLoader::Load(const Job& job)
{
    const auto deadline = std::chrono::steady_clock::now() + timeLimit_;
    const QSize target = job.targetSize;
    if (job.expectedSize < 0 || target.width() <= 0 || target.height() <= 0 || target.width() > kLargestTarget ||
        target.height() > kLargestTarget)
        return {};
    const UniqueFd photo = OpenPreviewFile(job.path, static_cast<uint64_t>(job.expectedSize), job.rootLength);
    if (!photo.IsOpen()) return {};

    // Only the signature is read here; the helper decodes every photo, whatever its format.
    if (DetectPhotoKind(ReadHead(photo.Get()), job.path).decoder == PreviewDecoder::None) return {};
    const DecodeRequest request{static_cast<uint32_t>(target.width()), static_cast<uint32_t>(target.height()),
                                static_cast<uint64_t>(job.expectedSize), job.path};
    const std::optional<DecodedPicture> decoded = helper_->Decode(photo.Get(), request, deadline);
    return decoded ? FromDecoded(*decoded) : PreviewPicture{};
}

void PreviewLoader::Deliver(quint64 id, const PreviewPicture& picture)
{
    QMetaObject::invokeMethod(
        this,
        [this, id, picture] {
            if (id == latest_) emit PreviewReady(id, picture.image, picture.photoSize);
        },
        Qt::QueuedConnection);
}

}  // namespace tallowmere
