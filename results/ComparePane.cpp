/*
 * Draws one photo into a pane, either fitted or at one photo pixel per device pixel around a
 * centre given as shares. The setters store state and call update. Placement derives the photo's
 * rectangle from that state, and paintEvent draws only its visible part. The drawing scales from
 * the decoded picture, which may be smaller than the photo's dimensions.
 */
#include "results/ComparePane.h"

#include <QPainter>
#include <algorithm>

namespace tallowmere {

ComparePane::ComparePane(QWidget* parent) : QWidget(parent)
{
    // Leaves key presses to the dialog that owns the pane.
    setFocusPolicy(Qt::NoFocus);
    setMinimumSize(120, 90);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(0x40, 0x40, 0x40));
    setPalette(colours);
}

void ComparePane::SetPhoto(const QImage& picture, QSize dimensions)
{
    picture_ = picture;
    // Without given dimensions, the decoded picture's own size is used.
    dimensions_ = dimensions.isEmpty() ? picture.size() : dimensions;
    update();
}

void ComparePane::SetActualSize(bool isActualSize)
{
    isActualSize_ = isActualSize;
    update();
}

void ComparePane::SetCentre(QPointF centre)
{
    centre_ = QPointF(std::clamp(centre.x(), 0.0, 1.0), std::clamp(centre.y(), 0.0, 1.0));
    update();
}

QRectF ComparePane::Placement() const
{
    if (picture_.isNull() || dimensions_.isEmpty()) return {};
    const QSizeF pane = size();
    if (isActualSize_) {
        // One photo pixel on one device pixel, the chosen point at the pane's centre.
        const QSizeF shown = QSizeF(dimensions_) / devicePixelRatioF();
        // A 4000 × 3000 photo at device ratio 2 in an 800 × 600 pane shows as 2000 × 1500, with
        // its top left at (-600, -450).
        const QPointF topLeft(pane.width() / 2 - centre_.x() * shown.width(), pane.height() / 2 - centre_.y() * shown.height());
        return QRectF(topLeft, shown);
    }
    // Fitted, proportions kept, centred: two copies of one picture come out at one size.
    const QSizeF shown = QSizeF(dimensions_).scaled(pane, Qt::KeepAspectRatio);
    return QRectF(QPointF((pane.width() - shown.width()) / 2, (pane.height() - shown.height()) / 2), shown);
}

void ComparePane::paintEvent(QPaintEvent*)
{
    const QRectF placement = Placement();
    const QRectF visible = placement.intersected(QRectF(rect()));
    if (visible.isEmpty()) return;
    // Only the part of the picture that shows is drawn.
    const double scaleX = picture_.width() / placement.width();
    const double scaleY = picture_.height() / placement.height();
    const QRectF source((visible.left() - placement.left()) * scaleX, (visible.top() - placement.top()) * scaleY,
                        visible.width() * scaleX, visible.height() * scaleY);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(visible, picture_, source);
}

}  // namespace tallowmere
