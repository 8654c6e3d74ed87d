#pragma once

// Helpers for the fixed byte records the emulator builds.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstring>

template <typename T> QByteArray bytesOf(const T &record)
{
    return QByteArray(reinterpret_cast<const char *>(&record), sizeof record);
}

// Text into a fixed field, cut to leave room for the terminating zero.
template <size_t N> void copyText(char (&field)[N], const QString &text)
{
    const QByteArray utf8 = text.toUtf8().left(int(N - 1));
    std::memset(field, 0, N);
    std::memcpy(field, utf8.constData(), size_t(utf8.size()));
}

// Records that carry a clock as year (16-bit) and one byte each for month,
// day, hour, minute and second.
template <typename T> void fillClock(T *record, const QDateTime &time)
{
    record->year = quint16(time.date().year());
    record->month = quint8(time.date().month());
    record->day = quint8(time.date().day());
    record->hour = quint8(time.time().hour());
    record->minute = quint8(time.time().minute());
    record->second = quint8(time.time().second());
}
