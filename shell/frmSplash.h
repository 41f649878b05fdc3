#pragma once
// The start-up window: borderless, black, the splash artwork, and a link to the product's web
// page in its top-right corner. The program shows it for 2.5 s before the main window.

#include <QWidget>

namespace tallowmere {

class ClickArea;
class frmImage;

class frmSplash : public QWidget {
    Q_OBJECT
public:
    explicit frmSplash(const frmImage& images);

    ClickArea* Image1;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const frmImage& images_;
};

}  // namespace tallowmere
