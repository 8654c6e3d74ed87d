/*
 * Turns JSON from the library and from discovery answers into byte records, event values and
 * times. The converters read members through the small helpers at the top, which give 0, null or
 * empty text for missing values, so they need few checks of their own. Records are zeroed before
 * they are filled, so unset bytes stay 0. usOfText takes a device's digits as UTC, and frame
 * positions and day records build on it. No state is kept between calls.
 */
#include "rmreplies.h"

#include "napi/napiclock.h"
#include "napi/napijson.h"

#include "dodiv/dodiv.h"

#include <QDateTime>
#include <QtEndian>

#include <climits>
#include <cstring>

namespace rm {

namespace {

const QString TimeFormat = QStringLiteral("yyyyMMddHHmmss");

#pragma pack(push, 1)
struct AlarmRecord
{
    quint32 channel;
    quint32 compareType;
    quint16 year;
    quint8 month, day, hour, minute, second;
    quint8 reserved[5]; // the record is 16 or 20 bytes; the rest stays 0
};
#pragma pack(pop)
static_assert(sizeof(AlarmRecord) == 20, "alarm record layout");

void copyText(char *field, int width, const QByteArray &text)
{
    // Cuts the text at the field width and writes no terminator: a shorter text ends in the zeros
    // already in the record, one that fills the field has none.
    std::memcpy(field, text.constData(), size_t(qMin(width, int(text.size()))));
}

// Two-digit or four-digit decimal fields of "yyyyMMdd"; 0 when not a number.
int numberAt(const QByteArray &text, int at, int width)
{
    bool ok = false;
    // Past the end of the text mid yields nothing, which reads as 0: "20240307" gives 2024, 3 and
    // 7, while "202403" gives day 0.
    const int v = text.mid(at, width).toInt(&ok);
    return ok ? v : 0;
}

void putDateTime(DODivDateTime *out, const QDateTime &t)
{
    out->year = quint16(t.date().year());
    out->month = quint8(t.date().month());
    out->day = quint8(t.date().day());
    out->hour = quint8(t.time().hour());
    out->minute = quint8(t.time().minute());
    out->second = quint8(t.time().second());
    out->marker = 0;
}

const Json::Value &member(const Json::Value &object, const char *name)
{
    return napi::objectMember(object, name);
}

const Json::Value &element(const Json::Value &array, Json::ArrayIndex i)
{
    // Static because a reference to it is returned and must outlive the call.
    static const Json::Value null;
    return array.isArray() && i < array.size() ? array[i] : null;
}

} // namespace

uint32_t uintOf(const Json::Value &v)
{
    return napi::uintOf(v);
}

int32_t intOf(const Json::Value &v)
{
    return int32_t(uintOf(v));
}

QByteArray textOf(const Json::Value &v)
{
    return v.isString() ? QByteArray::fromStdString(v.asString()) : QByteArray();
}

std::optional<qint64> usOfText(const QByteArray &text)
{
    if (text.size() != 14)
        return std::nullopt;
    QDateTime t = QDateTime::fromString(QString::fromLatin1(text), TimeFormat);
    if (!t.isValid())
        return std::nullopt;
    // fromString gave local time; this keeps the digits and changes only the zone, so
    // "19700102000000" becomes 86400000 ms, returned as 86400000000 microseconds.
    t.setTimeSpec(Qt::UTC);
    return t.toMSecsSinceEpoch() * 1000;
}

QList<AlarmEvent> alarmsOf(const Json::Value &param)
{
    QList<AlarmEvent> out;
    const uint32_t type = uintOf(member(param, "ALARMTYPE"));
    // Keeps the index into codes below in range; a new type needs an entry there as well.
    if (type > 2)
        return out;
    const uint32_t channels = uintOf(member(param, "CHANNEL"));
    const uint32_t alarmed = uintOf(member(param, "CHANNELMASK"));
    // Widened to 64 bits before the shift is added, so the sum cannot wrap at 32.
    const qint64 seconds =
        qint64(uintOf(member(param, "CURRENTTIME"))) + napi::AlarmTimeShiftSeconds;
    const QDateTime time = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    static const int codes[] = {189, 207, 191};
    for (uint32_t i = 0; i < 32; ++i) {
        // CHANNEL 0x5 with CHANNELMASK 0x6 leaves 0x4, so only channel 2 gives an event.
        if (!(channels & alarmed & (1u << i)))
            continue;
        AlarmRecord r;
        std::memset(&r, 0, sizeof r);
        r.channel = i;
        r.compareType = uintOf(member(param, "CMPTYPE"));
        r.year = quint16(time.date().year());
        r.month = quint8(time.date().month());
        r.day = quint8(time.date().day());
        r.hour = quint8(time.time().hour());
        r.minute = quint8(time.time().minute());
        r.second = quint8(time.time().second());
        AlarmEvent e;
        e.code = codes[type];
        e.record = QByteArray(reinterpret_cast<const char *>(&r), sizeof r);
        // The named fields fill 15 bytes, so the cut to 16 for type 0 drops only reserved ones.
        e.record.resize(type == 0 ? 16 : 20, '\0');
        out.append(e);
    }
    return out;
}

std::optional<qint64> frameTimeOf(const Json::Value &param)
{
    const Json::Value &time = member(param, "TIME");
    if (time.isNull())
        return std::nullopt;
    const auto us = usOfText(textOf(time));
    if (!us)
        return std::nullopt;
    return *us + napi::FrameTimeShiftSeconds * 1000000;
}

QByteArray searchRecordOf(const QByteArray &datagram)
{
    Json::Value root;
    QByteArray text = datagram;
    if (!napi::parseObject(std::string_view(text.constData(), size_t(text.size())), &root))
        return {};
    const Json::Value &response = member(root, "RESPONSE");
    const Json::Value &ethernet = member(response, "ETHERNET");
    // From here on a record is returned even when RESPONSE or ETHERNET is missing: the type text
    // is set and the rest stays 0.
    QByteArray record(SearchRecordSize, '\0');
    char *r = record.data();
    // Several fields touch, as 204 + 36 = 240 and 240 + 36 = 276 show, so a width larger than its
    // field would spill into the next one.
    copyText(r + 204, 36, QByteArray(DeviceTypeText));
    copyText(r + 0, 16, textOf(member(ethernet, "ADDRESS")));
    copyText(r + 52, 16, textOf(member(ethernet, "NETMASK")));
    copyText(r + 240, 36, textOf(member(ethernet, "MAC")));
    copyText(r + 68, 16, textOf(member(ethernet, "GATEWAY")));
    // The byte order is written out, so the record does not depend on the host.
    qToLittleEndian<qint32>(intOf(member(response, "VIDEOCHANEL")), r + 276);
    qToLittleEndian<qint32>(intOf(member(response, "MEDIAPORT")), r + 116);
    qToLittleEndian<qint32>(intOf(member(response, "WEBPORT")), r + 120);
    return record;
}

QList<QByteArray> monthItemsOf(const Json::Value &response)
{
    QList<QByteArray> out;
    const Json::Value &days = member(response, "CALENDER");
    const uint32_t count = uintOf(member(response, "COUNT"));
    // COUNT may differ from the array's real length; the smaller of the two ends the loop.
    for (uint32_t i = 0; i < count && days.isArray() && i < days.size(); ++i) {
        const QByteArray text = textOf(element(days, i));
        DODivRecordDay day;
        std::memset(&day, 0, sizeof day);
        day.year = quint16(numberAt(text, 0, 4));
        day.month = quint8(numberAt(text, 4, 2));
        day.day = quint8(numberAt(text, 6, 2));
        out.append(QByteArray(reinterpret_cast<const char *>(&day), sizeof day));
    }
    return out;
}

QList<QByteArray> dayItemsOf(const Json::Value &response)
{
    QList<QByteArray> out;
    const uint32_t count = uintOf(member(response, "COUNT"));
    const Json::Value &starts = member(response, "STARTTIME");
    const Json::Value &ends = member(response, "ENDTIME");
    const Json::Value &types = member(response, "TYPE");
    const uint32_t present = starts.isArray() ? starts.size() : 0;
    for (uint32_t i = 0; i < count && i < present; ++i) {
        const auto begin = usOfText(textOf(element(starts, i)));
        const auto end = usOfText(textOf(element(ends, i)));
        // An entry without two readable times is dropped, so the list can be shorter than COUNT.
        // If ENDTIME has fewer entries than STARTTIME, element gives null and the entry goes the
        // same way.
        if (!begin || !end)
            continue;
        DODivRecordItem item;
        std::memset(&item, 0, sizeof item);
        item.size = sizeof item;
        putDateTime(&item.begin, QDateTime::fromMSecsSinceEpoch(*begin / 1000, Qt::UTC));
        putDateTime(&item.end, QDateTime::fromMSecsSinceEpoch(*end / 1000, Qt::UTC));
        // A TYPE of 1 becomes 2; every other value, a missing one included, becomes 1.
        item.record_type = uintOf(element(types, i)) == 1 ? 2 : 1;
        out.append(QByteArray(reinterpret_cast<const char *>(&item), sizeof item));
    }
    return out;
}

std::optional<Progress> progressOf(const Json::Value &response)
{
    Progress p;
    switch (uintOf(member(response, "STATE"))) {
    case 1: {
        const uint32_t total = uintOf(member(response, "TOTALSIZE"));
        // The size is the divisor of the percentage below, so 0 must leave here.
        if (!total)
            return std::nullopt;
        p.code = 295;
        // The field is an int, so a larger size is clipped, while the percentage still uses the
        // full one. It is computed in double and cut: 199 of 200 is 99.5 and gives 99, 300 of 200
        // is held at 100.
        p.total = int(qMin<uint32_t>(total, uint32_t(INT_MAX)));
        // A device that reports more than it announced is shown as done.
        p.value = int(qMin(100.0, double(uintOf(member(response, "GETSIZE"))) / total * 100));
        return p;
    }
    case 2:
        p.code = 293;
        return p;
    case 3:
        p.code = 290;
        return p;
    default:
        return std::nullopt;
    }
}

QByteArray coveringFileOf(const Json::Value &response, const QByteArray &begin,
                          const QByteArray &end)
{
    const uint32_t count = uintOf(member(response, "COUNT"));
    const Json::Value &starts = member(response, "STARTTIME");
    const Json::Value &ends = member(response, "ENDTIME");
    const Json::Value &files = member(response, "FILENAME");
    const uint32_t present = starts.isArray() ? starts.size() : 0;
    // The first entry that spans the whole range wins: for 10:00 to 10:30 a file from 09:30 to
    // 11:00 matches, one that ends at 10:15 does not.
    for (uint32_t i = 0; i < count && i < present; ++i) {
        const Json::Value &s = element(starts, i);
        const Json::Value &e = element(ends, i);
        // A null start would read as empty text, which sorts before every begin and would pass the
        // first comparison.
        if (s.isNull() || e.isNull())
            continue;
        // Same-width digit texts compare as their times.
        if (textOf(s) <= begin && textOf(e) >= end)
            return textOf(element(files, i));
    }
    return {};
}

} // namespace rm
