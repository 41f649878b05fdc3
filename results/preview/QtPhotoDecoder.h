#pragma once
// Qt's image plugins as the first preview decoder, in the window's process, reading from the
// already opened and checked photo file.

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace tallowmere {

struct PreviewPicture {
    QImage image;     // null when there is nothing to show
    QSize photoSize;  // the photo's own width and height after orientation
};

// Decodes photoFd (read from offset 0, not closed) with Qt's plugin for format, at the size that
// fits the area (proportions kept, never enlarged) and turned as its orientation tag says.
PreviewPicture DecodeWithQt(int photoFd, const QByteArray& format, QSize area);

}  // namespace tallowmere
