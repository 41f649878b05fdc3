/*
 * Shows one image scaled down to fit the widget, centred on a white background, or only white when
 * there is no image. SetPicture, Close and a resize each discard the cached pixmap, and the next
 * paintEvent rebuilds it from the kept image at the widget's current device-pixel size.
 */
#include "results/PhotoViewer.h"

#include <QPainter>

namespace tallowmere {

PhotoViewer::PhotoViewer(QWidget* parent) : QWidget(parent)
{
    // paintEvent fills the whole rectangle itself, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize PhotoViewer::DeviceArea() const
{
    return size() * devicePixelRatioF();
}

void PhotoViewer::SetPicture(const QImage& picture)
{
    picture_ = picture;
    shown_ = QPixmap();
    update();
}

void PhotoViewer::Close()
{
    picture_ = QImage();
    shown_ = QPixmap();
    update();
}

void PhotoViewer::resizeEvent(QResizeEvent*)
{
    shown_ = QPixmap();
}

void PhotoViewer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (picture_.isNull()) return;
    // shown_ is rebuilt only once after each reset, so repaints at an unchanged size reuse it.
    if (shown_.isNull()) {
        const QSize area = DeviceArea();
        const bool fits = picture_.width() <= area.width() && picture_.height() <= area.height();
        // The image is only ever shrunk, never enlarged: 4000 x 3000 in an 800 x 800 device area
        // becomes 800 x 600, and a 300 x 200 image stays as it is.
        shown_ = QPixmap::fromImage(fits ? picture_ : picture_.scaled(area, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        // With the ratio set, deviceIndependentSize gives logical pixels, which the centring
        // needs.
        shown_.setDevicePixelRatio(devicePixelRatioF());
    }
    const QSizeF logical = shown_.deviceIndependentSize();
    const QPointF place((width() - logical.width()) / 2, (height() - logical.height()) / 2);
    painter.drawPixmap(place, shown_);
}

}  // namespace tallowmere
