#pragma once

// What the second family's adapter reads from the JSON its library and
// devices hand it: replies, notices and discovery answers, turned into the
// client's records. Pure functions, so that a fuzz target can drive them;
// every value is read within its field and a missing member reads as 0 or
// empty text.

#include <QByteArray>
#include <QList>

#include <json/value.h>

#include <cstdint>
#include <optional>

namespace rm {

// Members of a reply or notice, with the library's "missing reads as 0".
uint32_t uintOf(const Json::Value &v);
int32_t intOf(const Json::Value &v);
QByteArray textOf(const Json::Value &v);

// Microseconds of a "yyyyMMddHHmmss" text on the device's wall clock (read
// as UTC, as every media time of the client); nothing for another text.
std::optional<qint64> usOfText(const QByteArray &text);

// Alarm events (1006) of an "ALARMINFO" notice's "PARAM": each channel whose
// bit is set in both "CHANNEL" and "CHANNELMASK", in channel order.
struct AlarmEvent
{
    int code = 0;      // 189 (type 0), 207 (type 1), 191 (type 2)
    QByteArray record; // 16 bytes for type 0, 20 for types 1 and 2
};
QList<AlarmEvent> alarmsOf(const Json::Value &param);

// The position a playback's "FRAMEINFO" reports, in microseconds.
std::optional<qint64> frameTimeOf(const Json::Value &param);

// The 448-byte LAN search record of a discovery answer; empty for a
// datagram that is not JSON.
inline constexpr int SearchRecordSize = 448;
inline constexpr char DeviceTypeText[] = "NAPIDV";
QByteArray searchRecordOf(const QByteArray &datagram);

// Search items: 12-byte days of a month, 28-byte records of a day.
QList<QByteArray> monthItemsOf(const Json::Value &response);
QList<QByteArray> dayItemsOf(const Json::Value &response);

// The download event (1008) a "GETPROGRESS" reply gives: 295 with the
// percentage (at most 100) and the total while running, 293 failed, 290
// done; nothing for another state or a running one of unknown size.
struct Progress
{
    int code = 0;
    int value = 0;
    int total = 0;
};
std::optional<Progress> progressOf(const Json::Value &response);

// The device file that covers [begin, end] ("yyyyMMddHHmmss" texts), or empty.
QByteArray coveringFileOf(const Json::Value &response, const QByteArray &begin,
                          const QByteArray &end);

} // namespace rm
