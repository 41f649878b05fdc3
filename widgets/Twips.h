#pragma once
// Window places and sizes are kept in twips; 15 twips make one pixel.

#include <QCoreApplication>
#include <QRect>
#include <QResizeEvent>
#include <QWidget>
#include <cmath>

namespace tallowmere {

inline constexpr double kTwipsPerPixel = 15.0;

inline int TwipsToPixels(double twips) { return static_cast<int>(std::lround(twips / kTwipsPerPixel)); }
inline double PixelsToTwips(int pixels) { return pixels * kTwipsPerPixel; }

// A rectangle given in twips, in pixels. Each edge is rounded on its own, so neighbours stay flush.
inline QRect TwipsRect(double left, double top, double width, double height)
{
    const int x = TwipsToPixels(left);
    const int y = TwipsToPixels(top);
    return QRect(x, y, TwipsToPixels(left + width) - x, TwipsToPixels(top + height) - y);
}

// Places a control. A hidden control lays out its own contents at once as well (Qt would wait until
// it is shown), so every step is fitted to the window whether it is shown or not.
inline void PlaceControl(QWidget& control, const QRect& place)
{
    control.setGeometry(place);
    if (control.isVisible()) return;
    QResizeEvent event(control.size(), control.size());
    QCoreApplication::sendEvent(&control, &event);
}

}  // namespace tallowmere
