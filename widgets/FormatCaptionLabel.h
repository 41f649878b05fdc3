#pragma once
// The caption of the include or exclude formats: the patterns on one line, cut with "…" at the
// end when they do not fit; the whole text is its tool tip and its accessible name.

#include "widgets/ElidedLabel.h"

namespace tallowmere {

class FormatCaptionLabel : public ElidedLabel {
    Q_OBJECT
public:
    explicit FormatCaptionLabel(QWidget* parent = nullptr);
    void SetCaption(const QString& caption);
};

}  // namespace tallowmere
