#pragma once
// "About Tallowmere": the About artwork with the version and a link to the product's web page.

#include <QDialog>

class QLabel;

namespace tallowmere {

class ClickArea;
class frmImage;

class frmAbout : public QDialog {
    Q_OBJECT
public:
    frmAbout(const frmImage& images, QWidget* owner);

    QLabel* lblVersion;
    ClickArea* Image1;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const frmImage& images_;
};

}  // namespace tallowmere
