#include "liveview/devicetime.h"

#include <QtEndian>

namespace devicetime {

namespace {

constexpr int YearOffset = 8;
constexpr int MonthOffset = 10;
constexpr int DayOffset = 11;
constexpr int HourOffset = 12;
constexpr int MinuteOffset = 13;
constexpr int SecondOffset = 14;
// In the full record the device applies the date and time only when this
// byte asks it to; the older record has no such byte and always applies them.
constexpr int ChangeTimeOffset = 82;

} // namespace

QByteArray stamped(const QByteArray &read, const QDateTime &now)
{
    QByteArray record = read.leftJustified(CurrentSize, '\0', true);
    const qint32 size = qFromLittleEndian<qint32>(record.constData());
    if (size != CurrentSize) {
        record.truncate(OlderSize);
        qToLittleEndian<qint32>(OlderSize, record.data());
    }
    const QDate date = now.date();
    const QTime time = now.time();
    qToLittleEndian<quint16>(quint16(qBound(0, date.year() - 2000, 0xFFFF)),
                             record.data() + YearOffset);
    record[MonthOffset] = char(date.month());
    record[DayOffset] = char(date.day());
    record[HourOffset] = char(time.hour());
    record[MinuteOffset] = char(time.minute());
    record[SecondOffset] = char(time.second());
    if (record.size() > ChangeTimeOffset)
        record[ChangeTimeOffset] = 1;
    return record;
}

} // namespace devicetime
