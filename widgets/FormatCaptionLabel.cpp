#include "widgets/FormatCaptionLabel.h"

namespace tallowmere {

FormatCaptionLabel::FormatCaptionLabel(QWidget* parent) : ElidedLabel(Qt::ElideRight, parent)
{
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void FormatCaptionLabel::SetCaption(const QString& caption)
{
    SetWholeText(caption);
    // A caption too long for its box is still read whole from the tool tip.
    setToolTip(caption);
}

}  // namespace tallowmere
