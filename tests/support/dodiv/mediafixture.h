#pragma once

// What the media tests of the device network library share: device
// date-times.

#include "dodiv/dodiv.h"

#include <QDateTime>

#include <cstring>

inline DODivDateTime deviceTime(const QDateTime &t)
{
    DODivDateTime d{};
    d.year = quint16(t.date().year());
    d.month = quint8(t.date().month());
    d.day = quint8(t.date().day());
    d.hour = quint8(t.time().hour());
    d.minute = quint8(t.time().minute());
    d.second = quint8(t.time().second());
    return d;
}

inline QDateTime dateTimeOf(const DODivDateTime &d)
{
    return QDateTime(QDate(d.year, d.month, d.day), QTime(d.hour, d.minute, d.second));
}
