#include "shell/Toolbar.h"

#include "widgets/PictureButton.h"
#include "widgets/Colours.h"
#include "widgets/Twips.h"

namespace tallowmere {

namespace {

PictureButton* MakeStepButton(const frmImage& images, int step, const QString& toolTip, QWidget* parent)
{
    // The design-time set is Step 1's: white for Step 1, blue for the others.
    const QString picture = QStringLiteral("%1%2").arg(step == 1 ? "imgMainWhite" : "imgMainBlue").arg(step);
    auto* button = new PictureButton(images, picture, QString(), toolTip, parent);
    button->setObjectName(QStringLiteral("imgStep%1").arg(step));
    button->setGeometry(TwipsRect(120 + 3360 * (step - 1), 180, 3255, 630));
    return button;
}

}  // namespace

Toolbar::Toolbar(const frmImage& images, QWidget* parent)
    : QWidget(parent),
      imgStep1(MakeStepButton(images, 1, QStringLiteral("Step 1: Select Folder (s)"), this)),
      imgStep2(MakeStepButton(images, 2, QStringLiteral("Step 2: Scan Summary"), this)),
      imgStep3(MakeStepButton(images, 3, QStringLiteral("Step 3: Manage Duplicates"), this)),
      imgMenu(new PictureButton(images, QStringLiteral("imgMenuNormal"), QStringLiteral("imgMenuOver"),
                                QStringLiteral("Menu"), this))
{
    setObjectName(QStringLiteral("picToolbar"));
    FillWith(*this, kToolbarBlue);
    imgMenu->setObjectName(QStringLiteral("imgMenu"));
    imgMenu->setGeometry(TwipsRect(12200, 180, 600, 510));

    connect(imgStep1, &PictureButton::clicked, this, [this] { emit stepClicked(1); });
    connect(imgStep2, &PictureButton::clicked, this, [this] { emit stepClicked(2); });
    connect(imgStep3, &PictureButton::clicked, this, [this] { emit stepClicked(3); });
    connect(imgMenu, &PictureButton::pressed, this, &Toolbar::menuPressed);
    setTabOrder(imgStep1, imgStep2);
    setTabOrder(imgStep2, imgStep3);
    setTabOrder(imgStep3, imgMenu);
}

void Toolbar::ResetMenuButton() { imgMenu->ResetPointerState(); }

QPoint Toolbar::MenuPlace() const { return imgMenu->mapToGlobal(QPoint(0, imgMenu->height())); }

void Toolbar::MarkCurrentStep(int step)
{
    int n = 1;
    for (PictureButton* button : {imgStep1, imgStep2, imgStep3}) {
        button->SetPictures(QStringLiteral("%1%2").arg(n == step ? "imgMainWhite" : "imgMainBlue").arg(n), QString());
        ++n;
    }
}

void Toolbar::SetStepButtonsEnabled(bool enabled)
{
    for (PictureButton* button : {imgStep1, imgStep2, imgStep3}) button->setEnabled(enabled);
}

void Toolbar::SetStepButtonEnabled(int step, bool enabled)
{
    PictureButton* const buttons[] = {imgStep1, imgStep2, imgStep3};
    if (step < 1 || step > 3) return;
    buttons[step - 1]->setEnabled(enabled);
}

void Toolbar::resizeEvent(QResizeEvent*)
{
    // The window puts the menu button 880 twips left of its outer right edge, which lies
    // 105 twips beyond the toolbar's right edge.
    const double width = PixelsToTwips(this->width());
    imgMenu->setGeometry(TwipsRect(width + 105 - 880, 180, 600, 510));
}

}  // namespace tallowmere
