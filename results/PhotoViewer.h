#pragma once
// The photo viewer GdViewer1: shows one picture fitted into its area, keeping its proportions,
// centred; empty when closed. It has no menu and the mouse neither pans nor zooms.

#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace tallowmere {

class PhotoViewer : public QWidget {
    Q_OBJECT
public:
    explicit PhotoViewer(QWidget* parent = nullptr);

    void SetPicture(const QImage& picture);
    // Closes the picture and redraws the viewer empty.
    void Close();
    bool HasPicture() const { return !picture_.isNull(); }
    // The area a picture is fitted into, in device pixels.
    QSize DeviceArea() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage picture_;
    QPixmap shown_;  // the picture at the viewer's present size
};

}  // namespace tallowmere
