/*
 * Forwards photo requests to a PreviewLoader and remembers the id of the newest request. Only that
 * id's answer is turned into loaded or failed.
 */
#include "results/PhotoPreview.h"

#include "results/preview/PreviewLoader.h"

namespace tallowmere {

PhotoPreview::PhotoPreview(QObject* parent) : QObject(parent), loader_(new PreviewLoader(this))
{
    connect(loader_, &PreviewLoader::PreviewReady, this, &PhotoPreview::OnPreviewReady);
}

void PhotoPreview::Load(const PhotoRequest& request)
{
    // An empty area drops any pending request and fails at once, without asking the loader.
    if (request.area.isEmpty()) {
        Cancel();
        emit failed();
        return;
    }
    latest_ = loader_->Request(request.path, static_cast<qint64>(request.expectedSize), request.area,
                               request.rootLength);
}

void PhotoPreview::Cancel()
{
    loader_->Cancel();
    latest_ = 0;
}

void PhotoPreview::OnPreviewReady(quint64 requestId, const QImage& picture, const QSize& dimensions)
{
    // Replies to superseded requests are dropped without emitting any signal.
    if (requestId != latest_) return;
    if (picture.isNull()) {
        emit failed();
        return;
    }
    emit loaded(picture, dimensions);
}

}  // namespace tallowmere
