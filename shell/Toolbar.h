#pragma once
// The toolbar picToolbar: the three step buttons and the menu button on the toolbar blue.

#include <QWidget>

namespace tallowmere {

class frmImage;
class PictureButton;

class Toolbar : public QWidget {
    Q_OBJECT
public:
    Toolbar(const frmImage& images, QWidget* parent);

    // Step button n shows its white picture when n is the current step, its blue one otherwise.
    void MarkCurrentStep(int step);
    void SetStepButtonsEnabled(bool enabled);

    PictureButton* imgStep1;
    PictureButton* imgStep2;
    PictureButton* imgStep3;
    PictureButton* imgMenu;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

}  // namespace tallowmere
