#pragma once
// A one-line label that keeps its whole text (its accessible name and tool tip) but shows it cut
// with "…" where it is wider than the label: at the end, or in the middle to keep a path's end.

#include <QLabel>

namespace tallowmere {

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(Qt::TextElideMode mode, QWidget* parent = nullptr);

    // The text, and as tool tip the whole text whenever it does not fit.
    void SetWholeText(const QString& text);
    // The text as drawn at the label's present width.
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void UpdateToolTip();
    Qt::TextElideMode mode_;
};

}  // namespace tallowmere
