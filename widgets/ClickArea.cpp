#include "widgets/ClickArea.h"

namespace tallowmere {

ClickArea::ClickArea(const QString& toolTip, QWidget* parent) : QAbstractButton(parent)
{
    setToolTip(toolTip);
    setAccessibleName(toolTip);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void ClickArea::paintEvent(QPaintEvent*)
{
    // The artwork below shows the link; the area itself draws nothing.
}

}  // namespace tallowmere
