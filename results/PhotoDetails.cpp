/*
 * Formats the preview captions, with the time trimmed of its zone field.
 */
#include "results/PhotoDetails.h"

#include <QRegularExpression>

namespace tallowmere {

namespace {

// The locale's long time without its time-zone field ("t"), which the window does not show.
QString LongTimeFormat(const QLocale& locale)
{
    // Removes a run of 't' that stands alone, not next to a letter or quote, along with its
    // spaces, and puts one space in its place. "h:mm:ss t" becomes "h:mm:ss " and is then trimmed.
    static const QRegularExpression zone(QStringLiteral("\\s*(?<![A-Za-z'])t+(?![A-Za-z'])\\s*"));
    QString format = locale.timeFormat(QLocale::LongFormat);
    format.replace(zone, QStringLiteral(" "));
    return format.trimmed();
}

}  // namespace

QString DimensionsText(QSize size)
{
    return QStringLiteral("Dimensions: ") + QString::number(size.width()) + QStringLiteral(" x ") +
           QString::number(size.height());
}

QString ModifiedText(const QDateTime& modified, const QLocale& locale)
{
    const QDateTime local = modified.toLocalTime();
    const QString date = locale.toString(local.date(), QLocale::ShortFormat);
    const QTime time = local.time();
    // Only hour, minute and second are compared, so 00:00:00.500 still counts as midnight.
    const bool isMidnight = time.hour() == 0 && time.minute() == 0 && time.second() == 0;
    if (isMidnight) return QStringLiteral("Modified: ") + date;
    return QStringLiteral("Modified: ") + date + QLatin1Char(' ') + locale.toString(time, LongTimeFormat(locale));
}

}  // namespace tallowmere
