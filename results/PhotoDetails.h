#pragma once
// The texts under the preview: "Dimensions: " with the picture's size, "Modified: " with the
// file's modification time as the locale writes a date and time.

#include <QDateTime>
#include <QLocale>
#include <QSize>
#include <QString>

namespace tallowmere {

// "Dimensions: 4000 x 3000".
QString DimensionsText(QSize size);

// "Modified: " + the short date, a space and the long time; only the date when the time is exactly
// midnight (to the second). The long time leaves out the time zone.
QString ModifiedText(const QDateTime& modified, const QLocale& locale = QLocale());

}  // namespace tallowmere
