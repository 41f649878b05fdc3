#include "widgets/FittedLabel.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <optional>
#include <vector>

namespace tallowmere {

namespace {

constexpr double kPointStep = 0.5;

struct Gap {
    qsizetype start;
    qsizetype end;
};

std::vector<Gap> GapsBetweenWords(const QString& text)
{
    std::vector<Gap> gaps;
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (text[at] != QLatin1Char(' ')) continue;
        const qsizetype start = at;
        while (at + 1 < text.size() && text[at + 1] == QLatin1Char(' ')) ++at;
        if (start > 0 && at + 1 < text.size()) gaps.push_back({start, at + 1});
    }
    return gaps;
}

// The two lines of the widest gaps that fit the width, the most even pair first; a summary's
// items are set apart by several blanks, so its lines break between items, not inside one.
std::optional<QStringList> TwoLines(const QString& text, const QFontMetrics& metrics, int width)
{
    const std::vector<Gap> gaps = GapsBetweenWords(text);
    qsizetype widest = 0;
    for (const Gap& gap : gaps) widest = std::max(widest, gap.end - gap.start);
    for (qsizetype least = widest; least >= 1; --least) {
        std::optional<QStringList> best;
        int bestWidth = width + 1;
        for (const Gap& gap : gaps) {
            if (gap.end - gap.start < least) continue;
            const QString first = text.left(gap.start);
            const QString second = text.mid(gap.end);
            const int longer = std::max(metrics.horizontalAdvance(first), metrics.horizontalAdvance(second));
            if (longer < bestWidth) {
                bestWidth = longer;
                best = QStringList{first, second};
            }
        }
        if (best) return best;
    }
    return std::nullopt;
}

}  // namespace

FittedText FitText(const QString& text, const QFont& font, int width, int height, double minimumPointSize)
{
    QFont tried = font;
    const double largest = font.pointSizeF() > 0 ? font.pointSizeF() : minimumPointSize;
    for (double points = largest; points >= minimumPointSize; points -= kPointStep) {
        tried.setPointSizeF(points);
        const QFontMetrics metrics(tried);
        if (metrics.horizontalAdvance(text) <= width) return {{text}, tried};
        if (2 * metrics.height() > height) continue;
        if (const std::optional<QStringList> lines = TwoLines(text, metrics, width)) return {*lines, tried};
    }
    tried.setPointSizeF(std::min(largest, minimumPointSize));
    return {{QFontMetrics(tried).elidedText(text, Qt::ElideMiddle, width)}, tried};
}

FittedLabel::FittedLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

FittedText FittedLabel::Shown() const
{
    const QRect box = contentsRect();
    return FitText(text(), font(), box.width(), box.height(), font().pointSizeF() * 0.75);
}

void FittedLabel::paintEvent(QPaintEvent*)
{
    const FittedText shown = Shown();
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(shown.font);
    const QFontMetrics metrics(shown.font);
    const QRect box = contentsRect();
    const int blockHeight = metrics.height() * static_cast<int>(shown.lines.size());
    int top = box.top() + (box.height() - blockHeight) / 2;
    const int horizontal = static_cast<int>(alignment() & Qt::AlignHorizontal_Mask);
    for (const QString& line : shown.lines) {
        painter.drawText(QRect(box.left(), top, box.width(), metrics.height()), horizontal | Qt::AlignVCenter, line);
        top += metrics.height();
    }
}

}  // namespace tallowmere
