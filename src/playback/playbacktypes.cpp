/*
 * Maps play modes and record types to labels, steps, colours and priorities, and converts between
 * device date-times and Qt ones. The functions keep no state. Device times are read as UTC
 * throughout, so the hour in a field is the hour that comes out, and clipItemToDay builds on these
 * conversions to fit a record to one day.
 */
#include "playback/playbacktypes.h"

namespace playback {

QString speedText(int mode)
{
    switch (mode) {
    case 4:
        return QStringLiteral("1/2");
    case 5:
        return QStringLiteral("1/4");
    case 6:
        return QStringLiteral("1/8");
    case 7:
        return QStringLiteral("1/16");
    case 16:
        return QStringLiteral("x 2");
    case 17:
        return QStringLiteral("x 4");
    case 18:
        return QStringLiteral("x 8");
    case 19:
        return QStringLiteral("x 16");
    case 20:
        return QStringLiteral("x 32");
    default:
        return {};
    }
}

int slowerMode(int mode)
{
    // Pause, single frame and x 2 all lead to 1/2 without passing normal speed. Mode 20 has no
    // step in either direction.
    switch (mode) {
    case ModePlay:
    case ModePause:
    case ModeSingle:
    case ModeFast2:
        return ModeSlow2;
    case 4:
    case 5:
    case 6:
        return mode + 1;
    case 17:
    case 18:
    case 19:
        return mode - 1;
    default:
        return mode;
    }
}

int fasterMode(int mode)
{
    switch (mode) {
    case ModePlay:
    case ModePause:
    case ModeSingle:
    case ModeSlow2:
        return ModeFast2;
    case 5:
    case 6:
    case 7:
        return mode - 1;
    case 16:
    case 17:
    case 18:
        return mode + 1;
    default:
        return mode;
    }
}

bool isFastMode(int mode)
{
    return mode >= ModeFast2 && mode <= ModeFast16;
}

int fastModeValue(int controlKind, bool fastControlActive)
{
    if (!fastControlActive)
        return 0;
    return controlKind == 1 ? 1000 : controlKind == 2 ? 2000 : 0;
}

quint32 recordTypeColour(int recordType)
{
    // The top byte is full opacity: argb(255, 255, 0) gives 0xFFFFFF00.
    auto argb = [](int r, int g, int b) { return quint32(0xFF000000u | (r << 16) | (g << 8) | b); };
    switch (recordType) {
    case -1:
        return argb(16, 170, 16);
    case 2:
        return argb(255, 0, 0);
    case 4:
        return argb(255, 255, 0);
    case 8:
        return argb(0, 129, 199);
    case 256:
        return argb(177, 0, 0);
    case 16:
    case 32:
    case 64:
    case 29296:
        return argb(0, 102, 178);
    default:
        return argb(0, 255, 0);
    }
}

// A higher number wins when bars collide in layoutRowBars. Types not listed, -1 and 29296 among
// them, share the lowest value even where they have a colour of their own.
int recordTypePriority(int recordType)
{
    switch (recordType) {
    case 2:
        return 8;
    case 4:
        return 7;
    case 8:
        return 6;
    case 256:
        return 5;
    case 16:
        return 4;
    case 32:
        return 3;
    case 64:
        return 2;
    default:
        return 1;
    }
}

// Both arguments must be valid: a null QTime has hour -1, which would be stored as 255.
DODivDateTime deviceDateTime(const QDate &day, const QTime &time)
{
    DODivDateTime t{};
    t.year = quint16(day.year());
    t.month = quint8(day.month());
    t.day = quint8(day.day());
    t.hour = quint8(time.hour());
    t.minute = quint8(time.minute());
    t.second = quint8(time.second());
    return t;
}

QDateTime fromDeviceDateTime(const DODivDateTime &t)
{
    const QDate day(t.year, t.month, t.day);
    const QTime time(t.hour, t.minute, t.second);
    // A zeroed field has month 0 and so comes back as an invalid date-time.
    if (!day.isValid() || !time.isValid())
        return {};
    return QDateTime(day, time, Qt::UTC);
}

quint64 microsecondsOf(const QDate &day, const QTime &time)
{
    // Midnight of 2 January 1970 gives 86400000 ms, so 86400000000. Days before 1970 would wrap in
    // the unsigned result.
    return quint64(QDateTime(day, time, Qt::UTC).toMSecsSinceEpoch()) * 1000u;
}

std::optional<DODivRecordItem> clipItemToDay(const DODivRecordItem &item, const QDate &day)
{
    QDateTime begin = fromDeviceDateTime(item.begin);
    QDateTime end = fromDeviceDateTime(item.end);
    if (!begin.isValid() || !end.isValid() || end < begin || !day.isValid())
        return std::nullopt;
    const QDateTime first(day, QTime(0, 0), Qt::UTC);
    // Device times have whole seconds, so 23:59:59 is the last one of the day. A record from 23:50
    // the day before to 00:20 becomes 00:00:00 to 00:20.
    const QDateTime last(day, QTime(23, 59, 59), Qt::UTC);
    if (end < first || begin > last)
        return std::nullopt;
    DODivRecordItem clipped = item;
    if (begin < first)
        clipped.begin = deviceDateTime(day, QTime(0, 0));
    if (end > last) {
        // deviceDateTime zeroes the marker, so the end's own marker is put back after the cut.
        const quint8 marker = item.end.marker;
        clipped.end = deviceDateTime(day, QTime(23, 59, 59));
        clipped.end.marker = marker;
    }
    return clipped;
}

} // namespace playback
