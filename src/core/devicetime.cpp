/*
 * Converts device clock values to date-times and back: 1600000 rounds to second 2, which converts
 * back to 1500000.
 */
#include "devicetime.h"

QDateTime dateTimeFromMicroseconds(quint64 us)
{
    const quint64 seconds = (us + 500000) / 1000000;
    return QDateTime::fromSecsSinceEpoch(qint64(quint32(seconds)), Qt::UTC);
}

quint64 dateTimeToMicroseconds(const QDateTime &time)
{
    QDateTime utc = time;
    // Relabels the clock reading as UTC without shifting its hours.
    utc.setTimeSpec(Qt::UTC);
    return quint64(quint32(utc.toSecsSinceEpoch())) * 1000000 - 500000;
}
