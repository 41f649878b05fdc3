/*
 * Paints the caption cut with an ellipsis to the label's width, while the text, tool tip and
 * accessible description keep the whole caption. The plain-text format keeps markup in a caption
 * from being interpreted.
 */
#include "setup/FormatCaptionLabel.h"

#include <QPainter>

namespace tallowmere {

FormatCaptionLabel::FormatCaptionLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

void FormatCaptionLabel::SetCaption(const QString& caption)
{
    setText(caption);
    setToolTip(caption);
    setAccessibleDescription(caption);
}

void FormatCaptionLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
    painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, shown);
}

}  // namespace tallowmere
