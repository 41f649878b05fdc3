#include "shell/StatusPanels.h"

#include <QLabel>
#include <algorithm>

#include "widgets/Colours.h"
#include "widgets/ElidedLabel.h"
#include "widgets/FittedLabel.h"
#include "widgets/Twips.h"

namespace tallowmere {

namespace {

constexpr double kPanelHeight = 660;
constexpr double kLineHeight = 270;

QLabel* MakeLabel(const QString& name, const QString& text, Qt::Alignment alignment, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The Step 2 message names the folder being read: a long path is cut in the middle, keeping its end.
ElidedLabel* MakeMessageLabel(const QString& name, const QString& text, QWidget* parent)
{
    auto* label = new ElidedLabel(Qt::ElideMiddle, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->SetWholeText(text);
    return label;
}

double WidthInTwips(const QWidget& widget) { return PixelsToTwips(widget.width()); }

// A right-aligned label keeps its right end and grows to the left when its text needs more room.
void SetText(QLabel& label, const QString& text)
{
    if (label.text() != text) label.setText(text);
}

void PlaceRightAligned(QLabel& label, double left, double top, double width)
{
    QRect place = TwipsRect(left, top, width, kLineHeight);
    const int needed = label.fontMetrics().horizontalAdvance(label.text()) + 4;
    place.setLeft(place.right() + 1 - std::max(needed, place.width()));
    label.setGeometry(place);
}

}  // namespace

Step1StatusPanel::Step1StatusPanel(QWidget* parent)
    : QWidget(parent),
      lblStep1Message(MakeLabel(QStringLiteral("lblStep1Message"),
                                QStringLiteral("Step 1. Select the folders to search for duplicates and click on Scan button."),
                                Qt::AlignLeft, this)),
      lblSoftwareVersion(MakeLabel(QStringLiteral("lblSoftwareVersion"), QStringLiteral("Tallowmere 1.1"), Qt::AlignRight, this))
{
    setObjectName(QStringLiteral("picStep1Status"));
}

void Step1StatusPanel::resizeEvent(QResizeEvent*)
{
    const double width = WidthInTwips(*this);
    PlaceRightAligned(*lblSoftwareVersion, width - 3080, 195, 2960);
    lblStep1Message->setGeometry(TwipsRect(120, 195, width - 3080 - 120, kLineHeight));
}

Step2StatusPanel::Step2StatusPanel(QWidget* parent)
    : QWidget(parent),
      lblStep2Message(MakeMessageLabel(QStringLiteral("lblStep2Message"), QStringLiteral("Step 2. Scan Summary"), this)),
      lblElapsedTime(MakeLabel(QStringLiteral("lblElapsedTime"), QString(), Qt::AlignRight, this)),
      lblTimeRemaining(MakeLabel(QStringLiteral("lblTimeRemaining"), QString(), Qt::AlignRight, this))
{
    setObjectName(QStringLiteral("picStep2Status"));
}

void Step2StatusPanel::SetMessage(const QString& text) { lblStep2Message->SetWholeText(text); }
void Step2StatusPanel::SetElapsedTime(const QString& text) { SetText(*lblElapsedTime, text); }
void Step2StatusPanel::SetTimeRemaining(const QString& text) { SetText(*lblTimeRemaining, text); }

void Step2StatusPanel::resizeEvent(QResizeEvent*)
{
    const double width = WidthInTwips(*this);
    // The two times are placed for their longest texts, so they never move while the scan runs.
    const QString widest = QStringLiteral("Time Remaining: Calculating...");
    const int needed = std::max(lblTimeRemaining->fontMetrics().horizontalAdvance(widest) + 4, TwipsToPixels(2160));
    const int right = TwipsToPixels(width - 2240 + 2160);
    lblElapsedTime->setGeometry(right - needed, TwipsToPixels(45), needed, TwipsToPixels(kLineHeight));
    lblTimeRemaining->setGeometry(right - needed, TwipsToPixels(345), needed, TwipsToPixels(kLineHeight));
    lblStep2Message->setGeometry(TwipsRect(120, 195, PixelsToTwips(right - needed) - 240, kLineHeight));
}

Step3StatusPanel::Step3StatusPanel(QWidget* parent)
    : QWidget(parent),
      lblStep3Message(new FittedLabel(this))
{
    lblStep3Message->setObjectName(QStringLiteral("lblStep3Message"));
    lblStep3Message->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lblStep3Message->setText(QStringLiteral("Step 3. Manage Duplicates"));
    setObjectName(QStringLiteral("picStep3Status"));
}

void Step3StatusPanel::SetMessage(const QString& text) { SetText(*lblStep3Message, text); }

void Step3StatusPanel::resizeEvent(QResizeEvent*)
{
    // The summary line takes a second line of the panel when the counts make it too long for one.
    lblStep3Message->setGeometry(TwipsRect(120, 30, WidthInTwips(*this) - 240, kPanelHeight - 60));
}

StatusBar::StatusBar(QWidget* parent)
    : QWidget(parent),
      picStep1Status(new Step1StatusPanel(this)),
      picStep2Status(new Step2StatusPanel(this)),
      picStep3Status(new Step3StatusPanel(this))
{
    setObjectName(QStringLiteral("picbottomStatus"));
    FillWith(*this, kStatusGrey);
    picStep2Status->hide();
    picStep3Status->hide();
}

void StatusBar::ShowStep(int step)
{
    picStep1Status->setVisible(step == 1);
    picStep2Status->setVisible(step == 2);
    picStep3Status->setVisible(step == 3);
}

void StatusBar::resizeEvent(QResizeEvent*)
{
    const QRect place = TwipsRect(80, 80, WidthInTwips(*this) - 360, kPanelHeight);
    for (QWidget* panel : std::initializer_list<QWidget*>{picStep1Status, picStep2Status, picStep3Status}) {
        PlaceControl(*panel, place);
    }
}

}  // namespace tallowmere
