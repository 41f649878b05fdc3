#include "shell/PictureButton.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

#include "shell/frmImage.h"

namespace tallowmere {

PictureButton::PictureButton(const frmImage& images, const QString& normalPicture, const QString& litPicture,
                             const QString& toolTip, QWidget* parent)
    : QAbstractButton(parent), images_(images), normal_(normalPicture), lit_(litPicture)
{
    setToolTip(toolTip);
    setAccessibleName(toolTip);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void PictureButton::SetPictures(const QString& normalPicture, const QString& litPicture)
{
    normal_ = normalPicture;
    lit_ = litPicture;
    update();
}

void PictureButton::SetLit(bool lit)
{
    if (isLit_ == lit) return;
    isLit_ = lit;
    update();
}

QSize PictureButton::sizeHint() const { return size().isValid() ? size() : QSize(100, 30); }

void PictureButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QString& name = (isLit_ || isDown()) && !lit_.isEmpty() ? lit_ : normal_;
    painter.drawPixmap(0, 0, images_.Picture(name, size(), devicePixelRatioF()));
    if (!isEnabled()) painter.fillRect(rect(), QColor(255, 255, 255, 110));
    if (hasFocus()) {
        QPen pen(QColor(0x14, 0x77, 0x98), 1, Qt::DotLine);
        painter.setPen(pen);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void PictureButton::enterEvent(QEnterEvent* event)
{
    SetLit(true);
    QAbstractButton::enterEvent(event);
}

void PictureButton::leaveEvent(QEvent* event)
{
    SetLit(false);
    QAbstractButton::leaveEvent(event);
}

void PictureButton::focusInEvent(QFocusEvent* event)
{
    SetLit(true);
    QAbstractButton::focusInEvent(event);
}

void PictureButton::focusOutEvent(QFocusEvent* event)
{
    SetLit(false);
    QAbstractButton::focusOutEvent(event);
}

void PictureButton::keyPressEvent(QKeyEvent* event)
{
    // Space is handled by the base class; Enter presses the button as well.
    const bool isEnter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (isEnter && !event->isAutoRepeat()) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

}  // namespace tallowmere
