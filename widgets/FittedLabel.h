#pragma once
// A label that always shows its whole text: on one line where it fits, else on two lines broken
// at the widest gap between words, else in a smaller font. Its text stays whole, so the accessible
// name is the information; the cut with "…" is left for a text that no font size can fit.

#include <QFont>
#include <QLabel>
#include <QStringList>

namespace tallowmere {

// The lines and font a text is drawn with in a box.
struct FittedText {
    QStringList lines;
    QFont font;
};

// Fits text in width × height pixels, starting from font and going down to minimumPointSize.
FittedText FitText(const QString& text, const QFont& font, int width, int height, double minimumPointSize);

class FittedLabel : public QLabel {
    Q_OBJECT
public:
    explicit FittedLabel(QWidget* parent = nullptr);

    // The lines and font the label draws at its present size.
    FittedText Shown() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace tallowmere
