#pragma once
// A button that paints a picture of the store: its normal picture, and its lit picture while the
// pointer is over it or it has the keyboard focus. Its tool tip is also its accessible name.
// Space and Enter press it.

#include <QAbstractButton>
#include <QString>

namespace tallowmere {

class frmImage;

class PictureButton : public QAbstractButton {
    Q_OBJECT
public:
    PictureButton(const frmImage& images, const QString& normalPicture, const QString& litPicture,
                  const QString& toolTip, QWidget* parent = nullptr);

    void SetPictures(const QString& normalPicture, const QString& litPicture);
    void SetLit(bool lit);
    bool IsLit() const { return isLit_; }
    QString NormalPicture() const { return normal_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    const frmImage& images_;
    QString normal_;
    QString lit_;
    bool isLit_ = false;
};

}  // namespace tallowmere
