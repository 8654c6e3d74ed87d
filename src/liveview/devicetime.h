#pragma once

#include <QByteArray>
#include <QDateTime>

// The device's system parameters (parameter 524) with its clock set: read
// whole, changed in the time block only, written back in the size the
// device sent.
namespace devicetime {

inline constexpr int ParamId = 524;
inline constexpr int CurrentSize = 160;
inline constexpr int OlderSize = 72;

// The record to write for a record read into a CurrentSize buffer: a
// record whose size field says CurrentSize stays as it is, any other is
// an older device's and is cut to OlderSize with that size written in.
// Year (minus 2000), month, day, hour, minute and second become those of
// now; every other byte goes back as the device sent it.
QByteArray stamped(const QByteArray &read, const QDateTime &now);

} // namespace devicetime
