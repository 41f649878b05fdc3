#pragma once
// The colours of the main window, from its design (&H00BBGGRR& values given as RGB).

#include <QColor>
#include <QPalette>
#include <QWidget>

namespace tallowmere {

inline const QColor kToolbarBlue(0x14, 0x77, 0x98);    // &H00987714&
inline const QColor kStatusGrey(0xF0, 0xF0, 0xF0);     // &H00F0F0F0&
inline const QColor kCaptionBlue(0x00, 0x6D, 0xA2);    // &H00A26D00&
inline const QColor kFigureGrey(0x48, 0x48, 0x48);     // &H00484848&
inline const QColor kLineGrey(0x89, 0x89, 0x89);       // &H00898989&

// Paints the widget's background in one colour.
inline void FillWith(QWidget& widget, const QColor& colour)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, colour);
    widget.setPalette(palette);
    widget.setAutoFillBackground(true);
}

}  // namespace tallowmere
