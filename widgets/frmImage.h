#pragma once
// The picture store: the one place that hands out the pictures of the picture buttons (normal and
// lit), the step buttons (white and blue), the switch, the banners and the splash and About art.
// Pictures are drawn from vector sources (":/art/<name>.svg") at the size asked for.

#include <QHash>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace tallowmere {

class frmImage {
public:
    frmImage();

    // The picture of that name at that size in device-independent pixels.
    QPixmap Picture(const QString& name, QSize size, qreal devicePixelRatio = 1.0) const;
    bool HasPicture(const QString& name) const;

private:
    mutable QHash<QString, QPixmap> cache_;
};

}  // namespace tallowmere
