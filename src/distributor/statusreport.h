#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>

// The six lines of one device in a status report file.
namespace StatusReport {

struct DeviceReport
{
    QByteArray id;            // identification text; ";" CR and LF are dropped
    int channelCount = 0;
    QByteArray block;         // status block, zero-filled when short or absent
    QByteArray statusRecords; // 32 bytes per channel, or fewer
};

// The lines, each ending with CR LF, written at `written`.
QByteArray deviceLines(const DeviceReport &device, const QDateTime &written);

// "OMRIREPORT" or "QXREPORT" by the edition, empty when the edition has no
// status report.
QString filePrefix();

} // namespace StatusReport
