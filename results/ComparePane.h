#pragma once
// One pane of the compare view: a photo fitted into the pane, or at 100 % (a pixel of the photo on
// a pixel of the screen) around a point given as a share of its width and height, so that two
// panes given one point show the same place of two copies of different size.

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QWidget>

namespace tallowmere {

class ComparePane : public QWidget {
    Q_OBJECT
public:
    explicit ComparePane(QWidget* parent = nullptr);

    // picture: as decoded, perhaps smaller than the photo; dimensions: the photo's own size.
    void SetPhoto(const QImage& picture, QSize dimensions);
    void SetActualSize(bool isActualSize);
    // The point of the photo at the pane's centre at 100 %: (0.5, 0.5) is the middle.
    void SetCentre(QPointF centre);

    bool HasPicture() const { return !picture_.isNull(); }
    bool IsActualSize() const { return isActualSize_; }
    // Where the whole photo lies in the pane's coordinates; empty without a picture.
    QRectF Placement() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
    QSize dimensions_;
    bool isActualSize_ = false;
    QPointF centre_{0.5, 0.5};
};

}  // namespace tallowmere
