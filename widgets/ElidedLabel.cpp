#include "widgets/ElidedLabel.h"

#include <QPainter>

namespace tallowmere {

ElidedLabel::ElidedLabel(Qt::TextElideMode mode, QWidget* parent) : QLabel(parent), mode_(mode)
{
    setTextFormat(Qt::PlainText);
}

void ElidedLabel::SetWholeText(const QString& text)
{
    if (text == this->text()) return;
    setText(text);
    UpdateToolTip();
}

QString ElidedLabel::ShownText() const
{
    return fontMetrics().elidedText(text(), mode_, contentsRect().width());
}

void ElidedLabel::UpdateToolTip()
{
    setToolTip(ShownText() == text() ? QString() : text());
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(contentsRect(), static_cast<int>(alignment()), ShownText());
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    UpdateToolTip();
}

}  // namespace tallowmere
