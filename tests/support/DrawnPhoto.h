#pragma once
// A 320 x 240 JPEG drawn with Qt, for window tests: a gradient for seed 1, a checkerboard with
// stripes for the others, far apart as pictures.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <string>

namespace tallowmere::testing {

inline std::string DrawnPhoto(int seed)
{
    QImage image(320, 240, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int v = seed == 1 ? (x * 255) / image.width() : ((x / 40 + y / 40) % 2) * 200 + (y % 50);
            image.setPixel(x, y, qRgb(v, (v * seed) % 256, 255 - v));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes.toStdString();
}

}  // namespace tallowmere::testing
