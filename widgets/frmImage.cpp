#include "widgets/frmImage.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

// The artwork is compiled into the window library; a static library needs its resources registered.
static void RegisterArtwork() { Q_INIT_RESOURCE(art); }

namespace tallowmere {

namespace {
QString SourceOf(const QString& name) { return QStringLiteral(":/art/%1.svg").arg(name); }
}  // namespace

frmImage::frmImage() { RegisterArtwork(); }

bool frmImage::HasPicture(const QString& name) const { return QFile::exists(SourceOf(name)); }

QPixmap frmImage::Picture(const QString& name, QSize size, qreal devicePixelRatio) const
{
    const QString key = QStringLiteral("%1@%2x%3@%4").arg(name).arg(size.width()).arg(size.height()).arg(devicePixelRatio);
    if (const auto found = cache_.constFind(key); found != cache_.constEnd()) return *found;

    QPixmap pixmap(size * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QSvgRenderer renderer(SourceOf(name));
    if (renderer.isValid()) {
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    } else {
        // A missing source shows as a plain outlined box, never as nothing.
        painter.setPen(QColor(0x14, 0x77, 0x98));
        painter.drawRect(QRectF(0.5, 0.5, size.width() - 1.0, size.height() - 1.0));
    }
    painter.end();
    cache_.insert(key, pixmap);
    return pixmap;
}

}  // namespace tallowmere
