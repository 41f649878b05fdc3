#pragma once
// A one-line caption that keeps its whole text but shows it cut with "…" when it is wider than
// the label; the whole text is its tool tip.

#include <QLabel>

namespace tallowmere {

class FormatCaptionLabel : public QLabel {
    Q_OBJECT
public:
    explicit FormatCaptionLabel(QWidget* parent = nullptr);
    void SetCaption(const QString& caption);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace tallowmere
