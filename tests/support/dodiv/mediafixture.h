#pragma once

// What the media tests of the device network library share: device
// date-times, the frames a stream handed over, and the emulator's record
// index as its control port lists it.

#include "support/devsim/devsimfixture.h"

#include "dodiv/dodiv.h"
#include "rodede/rodedeframe.h"
#include "testmedia/testmedia.h"

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QJsonArray>

#include <cstdlib>
#include <cstring>
#include <optional>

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

// The device log's time record, filled in its own field order.
inline DODivLogTime logTime(const QDateTime &t)
{
    DODivLogTime l{};
    l.second = quint8(t.time().second());
    l.minute = quint8(t.time().minute());
    l.hour = quint8(t.time().hour());
    l.day = quint8(t.date().day());
    l.month = quint8(t.date().month());
    l.year = quint16(t.date().year());
    return l;
}

inline bool nearColour(const QColor &c, const testmedia::Rgb &want)
{
    return std::abs(c.red() - want.r) < 24 && std::abs(c.green() - want.g) < 24 &&
           std::abs(c.blue() - want.b) < 24;
}

// Most of the picture shows the colour (the moving bar and the text cover
// the rest).
inline bool showsColour(const QImage &shot, const testmedia::Rgb &want)
{
    int hits = 0, total = 0;
    for (int y = shot.height() / 8; y < shot.height(); y += shot.height() / 4) {
        for (int x = shot.width() / 8; x < shot.width(); x += shot.width() / 4) {
            ++total;
            hits += nearColour(shot.pixelColor(x, y), want) ? 1 : 0;
        }
    }
    return hits * 3 >= total * 2;
}

inline QDateTime dateTimeOf(const DODivDateTime &d)
{
    return QDateTime(QDate(d.year, d.month, d.day), QTime(d.hour, d.minute, d.second));
}

// Microseconds of a device date-time, as frames are stamped.
inline qint64 micros(const QDateTime &t)
{
    return QDateTime(t.date(), t.time(), Qt::UTC).toMSecsSinceEpoch() * 1000;
}

inline RODedeFrameHeader headerOf(const void *data)
{
    RODedeFrameHeader h;
    std::memcpy(&h, data, sizeof h);
    return h;
}

// One record of the emulator's index ("records" command of its control port).
struct IndexRecord
{
    QDateTime start, end;
    quint32 type = 0;
    qint64 size = 0;
    QString file;
};

inline QList<IndexRecord> indexRecords(DevsimFixture &devsim, const QString &device, int channel,
                                       QDate day)
{
    const QJsonArray list =
        devsim
            .command(QJsonObject{{"cmd", "records"},
                                 {"device", device},
                                 {"channel", channel},
                                 {"day", day.toString(Qt::ISODate)}})["records"]
            .toArray();
    QList<IndexRecord> out;
    for (const QJsonValue &v : list) {
        IndexRecord r;
        r.start = QDateTime::fromString(v["start"].toString(), Qt::ISODate);
        r.end = QDateTime::fromString(v["end"].toString(), Qt::ISODate);
        r.type = quint32(v["type"].toInteger());
        r.size = v["size"].toInteger();
        r.file = v["file"].toString();
        out.append(r);
    }
    return out;
}

// The first record of the channel in March 2024 at least `seconds` long.
inline std::optional<IndexRecord> longRecord(DevsimFixture &devsim, const QString &device,
                                             int channel, int seconds)
{
    for (QDate d(2024, 3, 1); d <= QDate(2024, 3, 20); d = d.addDays(1)) {
        for (const IndexRecord &r : indexRecords(devsim, device, channel, d)) {
            if (r.start.secsTo(r.end) >= seconds)
                return r;
        }
    }
    return std::nullopt;
}

// A record of the device between minSeconds and maxSeconds long, on any
// channel below `channels`, and its channel.
inline std::optional<std::pair<int, IndexRecord>>
shortRecord(DevsimFixture &devsim, const QString &device, int channels, int minSeconds,
            int maxSeconds)
{
    for (int ch = 0; ch < channels; ++ch) {
        for (QDate d(2024, 3, 1); d <= QDate(2024, 3, 20); d = d.addDays(1)) {
            for (const IndexRecord &r : indexRecords(devsim, device, ch, d)) {
                const qint64 s = r.start.secsTo(r.end);
                if (s >= minSeconds && s <= maxSeconds)
                    return std::make_pair(ch, r);
            }
        }
    }
    return std::nullopt;
}

inline DODivRecordItem itemOf(const IndexRecord &r)
{
    DODivRecordItem item{};
    item.size = sizeof item;
    item.begin = deviceTime(r.start);
    item.end = deviceTime(r.end);
    item.record_type = int32_t(r.type);
    item.file_size = quint32(r.size);
    return item;
}
