#pragma once

#include <QDateTime>

// Microseconds since 1970 of a device's wall clock, rounded to the second,
// as a UTC date-time; and back. The record engine, the players and the
// device pages' previews all read a device's clock this way.
QDateTime dateTimeFromMicroseconds(quint64 us);
quint64 dateTimeToMicroseconds(const QDateTime &time);
