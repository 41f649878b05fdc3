#pragma once
// The toolbar picToolbar: the three step buttons and the menu button on the toolbar blue.

#include <QPoint>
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
    // Step button 1, 2 or 3 on its own (long work on Step 3 switches off the first two).
    void SetStepButtonEnabled(int step, bool enabled);
    // Where the main menu opens when the keyboard presses the menu button: below it.
    QPoint MenuPlace() const;
    // The main menu has closed: the menu button is lit again only while the pointer is over it.
    void ResetMenuButton();

signals:
    void stepClicked(int step);
    void menuPressed();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    PictureButton* imgStep1;
    PictureButton* imgStep2;
    PictureButton* imgStep3;
    PictureButton* imgMenu;
};

}  // namespace tallowmere
