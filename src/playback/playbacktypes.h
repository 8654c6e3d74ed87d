#pragma once

// Values that the remote playback page, its windows, its time ruler and the
// download dialog share: the ruler's record entries, their colours and
// drawing priorities, the play modes and the device date-time conversions.

#include "device/devicerequests.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QtGlobal>

#include <optional>

// One record of a day search as the ruler keeps it. The download dialog
// reads and rewrites downloadStatus.
struct RulerRecordEntry
{
    quint32 colour = 0; // ARGB
    qint32 downloadStatus = 0;
    DODivRecordItem item{};
    quint32 reserved = 0;
};
static_assert(sizeof(RulerRecordEntry) == 40, "RulerRecordEntry layout");

namespace playback {

// Bytes of the device-information block read by remote playback.
inline constexpr int InfoPlaybackControlKind = 282;

// Values of DevSetPlayMode; Stopped is a window state and is never sent.
enum PlayMode : int {
    ModePlay = 1,
    ModeStopped = 2,
    ModePause = 3,
    ModeSlow2 = 4,
    ModeSlow16 = 7,
    ModeFast2 = 16,
    ModeFast16 = 19,
    ModeFast32 = 20,
    ModeSingle = 48,
};

// Device-side fast playback commands (DevRecordPlayControl).
inline constexpr int FastControlEnd = 0;

// The speed label's text of a mode; empty for normal speed, pause, stop and
// anything unknown.
QString speedText(int mode);
// The window's speed steps: slower and faster modes of a mode. Modes off the
// steps (stopped among them) stay as they are; x 16 and 1/16 are the ends.
int slowerMode(int mode);
int fasterMode(int mode);
bool isFastMode(int mode);
// The third value of DevSetPlayMode while a device-side fast command is in
// force: 1000 for control kind 1, 2000 for kind 2, else 0.
int fastModeValue(int controlKind, bool fastControlActive);

// Colour (ARGB) and drawing priority of a record type.
quint32 recordTypeColour(int recordType);
int recordTypePriority(int recordType);

// A device date-time; the marker byte is 0.
DODivDateTime deviceDateTime(const QDate &day, const QTime &time);
// The date-time of a device field, read as UTC (no zone shift); invalid when
// the field is not a real date and time.
QDateTime fromDeviceDateTime(const DODivDateTime &t);
// Microseconds of a device wall-clock time (UTC reading) on a day.
quint64 microsecondsOf(const QDate &day, const QTime &time);

// A record item as the ruler of `day` may show it: begin and end clipped to
// the day, or nothing when the item has no valid times, ends before it
// begins or lies wholly outside the day.
std::optional<DODivRecordItem> clipItemToDay(const DODivRecordItem &item, const QDate &day);

} // namespace playback
