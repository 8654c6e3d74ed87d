/*
 * Reads a device's JSON information reply and lays it out as a tree of text rows. The body is cut
 * at its first NUL byte, stripped of comments and parsed; the root object then goes to small
 * readers that turn one member into a cell, and to the disk and channel builders, which return a
 * finished subtree. A member that cannot be read blanks a cell or reads as false instead of
 * failing the whole reply.
 */
#include "devinforeply.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cmath>
#include <limits>

namespace {

// Devices send comments in their JSON; the parser takes none, so they are
// blanked out (outside strings) first.
QByteArray withoutComments(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size());
    bool inString = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        const char next = i + 1 < text.size() ? text.at(i + 1) : '\0';
        if (inString) {
            out += c;
            // An escaped character is copied together with its backslash, so an escaped quote does
            // not end the string and the text after it stays protected from comment removal.
            if (c == '\\' && i + 1 < text.size())
                out += text.at(++i);
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
            out += c;
        } else if (c == '/' && next == '/') {
            // Stops on the newline, which the loop's own step then skips; the appended one takes
            // its place.
            while (i < text.size() && text.at(i) != '\n')
                ++i;
            out += '\n';
        } else if (c == '/' && next == '*') {
            // The search starts behind the opening pair, so its star cannot also serve as the
            // closing one. The space left for a comment keeps its neighbours apart: 1 and 2 around
            // one become 1 2, not 12.
            const qsizetype end = text.indexOf("*/", i + 2);
            if (end < 0)
                return QByteArray(); // an open comment: not JSON
            i = end + 1;
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

// Any JSON value as the root; nullopt when the text is not JSON.
std::optional<QJsonValue> parseRoot(const QByteArray &body)
{
    QByteArray text = body.left(body.indexOf('\0') < 0 ? body.size() : body.indexOf('\0'));
    text = withoutComments(text).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // The parser takes only objects and arrays as a root; one element of an
    // array carries any value, null included.
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson("[" + text + "]", &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return std::nullopt;
    return doc.array().at(0);
}

// Missing reads as empty; a bool as its word; other types give nothing.
QString textOf(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isString())
        return v.toString();
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return QString();
}

// Missing reads as 0; a number within 32 bits truncated toward zero; a bool
// as 1 or 0; anything else nullopt.
std::optional<int> intOf(const QJsonObject &o, const char *key)
{
    // Missing and null differ here: an absent member gives 0, an explicit null gives nullopt and
    // so an empty cell.
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return v.isUndefined() ? std::optional<int>(0) : std::nullopt;
    if (v.isBool())
        return v.toBool() ? 1 : 0;
    if (!v.isDouble())
        return std::nullopt;
    // Truncation comes before the range check, so 2147483647.9 still fits as 2147483647 while
    // 2147483648 is refused; converting an out-of-range double to int would be undefined.
    const double d = std::trunc(v.toDouble());
    if (!(d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max()))
        return std::nullopt;
    return int(d);
}

QString intText(const QJsonObject &o, const char *key)
{
    const std::optional<int> n = intOf(o, key);
    return n ? QString::number(*n) : QString();
}

// Whole units by integer division, the rest dropped: 1536 with divisor 1024 and unit G reads 1G,
// 7199 with 3600 and H reads 1H. A missing member gives 0G or 0H, an unreadable one an empty cell.
QString scaledText(const QJsonObject &o, const char *key, int divisor, const char *unit)
{
    const std::optional<int> n = intOf(o, key);
    return n ? QString::number(*n / divisor) + QLatin1String(unit) : QString();
}

// Truth by content, whatever the type: a non-zero number, a non-empty string, array or object. The
// string "0" or "false" therefore counts as true; missing and null are false.
bool flagOf(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    switch (v.type()) {
    case QJsonValue::Bool:
        return v.toBool();
    case QJsonValue::Double:
        return v.toDouble() != 0;
    case QJsonValue::String:
        return !v.toString().isEmpty();
    case QJsonValue::Array:
        return !v.toArray().isEmpty();
    case QJsonValue::Object:
        return !v.toObject().isEmpty();
    default:
        return false;
    }
}

QString onOff(bool on)
{
    return on ? QStringLiteral("ON") : QStringLiteral("OFF");
}

QString statusWord(const std::optional<int> &status)
{
    static const char *const words[] = {"NONE", "OK", "UNFORMAT", "READONLY", "FULL", "BAD"};
    if (!status || *status < 0 || *status > 5)
        return QString();
    return QLatin1String(words[*status]);
}

DevInfoRow row(const QStringList &cells)
{
    return DevInfoRow{cells, {}};
}

DevInfoRow diskRows(const QJsonObject &root)
{
    DevInfoRow hdd = row({QStringLiteral("HDD Status")});
    const std::optional<int> numbers = intOf(root, "HddNumbers");
    hdd.children << row({QStringLiteral("Numbers"), numbers ? QString::number(*numbers) : QString()});
    hdd.children << row({QStringLiteral("No."), QStringLiteral("Status"), QStringLiteral("TotalSize"),
                         QStringLiteral("FreeSize"), QStringLiteral("FreeTime")});
    // The announced number and the records sent both limit the rows: 4 announced with 2 records
    // gives the cell 4 and two rows. A negative or unreadable number gives no disk rows.
    const QJsonArray disks = root.value(QLatin1String("HddInfo")).toArray();
    const int count = qMin(numbers.value_or(0), int(disks.size()));
    for (int n = 1; n <= count; ++n) {
        const QJsonValue element = disks.at(n - 1);
        if (!element.isObject()) {
            hdd.children << row({QString::number(n), QString(), QString(), QString(), QString()});
            continue;
        }
        const QJsonObject disk = element.toObject();
        hdd.children << row({QString::number(n), statusWord(intOf(disk, "status")),
                             scaledText(disk, "totalSize", 1024, "G"),
                             scaledText(disk, "freeSize", 1024, "G"),
                             scaledText(disk, "freeTime", 3600, "H")});
    }
    return hdd;
}

DevInfoRow channelRows(const QJsonObject &root)
{
    DevInfoRow info = row({QStringLiteral("Channel Info")});
    info.children << row({QStringLiteral("Channel"), QStringLiteral("Live"), QStringLiteral("Record"),
                          QStringLiteral("Motion"), QStringLiteral("Main FPS"),
                          QStringLiteral("Main Bitrate"), QStringLiteral("Sub FPS"),
                          QStringLiteral("Sub Bitrate")});
    const QJsonArray channels = root.value(QLatin1String("channel")).toArray();
    // Numbered by position from 1. An element that is no object reads as an empty one and thus
    // shows ON, OFF, OFF and four zeros; a channel with video loss gets just two cells.
    for (int i = 0; i < channels.size(); ++i) {
        const QJsonObject c = channels.at(i).toObject();
        const bool videoLoss = flagOf(c, "videoLoss");
        QStringList cells{QStringLiteral("CH") + QString::number(i + 1), videoLoss
                                                                         ? QStringLiteral("OFF")
                                                                         : QStringLiteral("ON")};
        if (!videoLoss)
            cells << onOff(flagOf(c, "record_status")) << onOff(flagOf(c, "motion_status"))
                  << intText(c, "mainstream_fps") << intText(c, "mainstream_kbps")
                  << intText(c, "substream_fps") << intText(c, "substream_kbps");
        info.children << row(cells);
    }
    return info;
}

} // namespace

std::optional<DevInfoRow> parseDevInfoReply(const QByteArray &body)
{
    const std::optional<QJsonValue> root = parseRoot(body);
    // A null root passes and becomes an empty object: the texts are empty, both ports and the disk
    // number read 0, and the channel part holds just its heading row.
    if (!root || !(root->isObject() || root->isNull()))
        return std::nullopt;
    const QJsonObject o = root->toObject();
    DevInfoRow device = row({textOf(o, "deviceIp")});
    device.children << row({QStringLiteral("P2P"), textOf(o, "p2pHostName")})
                    << row({QStringLiteral("Device Name"), textOf(o, "deviceName")})
                    << row({QStringLiteral("Device Ip"), textOf(o, "deviceIp")})
                    << row({QStringLiteral("Http Port"), intText(o, "httpPort")})
                    << row({QStringLiteral("RTSP Port"), intText(o, "rtspPort")})
                    << diskRows(o) << channelRows(o);
    return device;
}

// Plain decimal octets: a zero-led octet ("010") reads as octal to URL and
// address parsers and would name another host.
QString devInfoHost(const unsigned char octets[4])
{
    // Widened before shifting, since an octet promotes to int and 192 shifted by 24 would not fit.
    // The octets 192, 168, 1, 10 give 0xC0A8010A, printed as 192.168.1.10.
    const quint32 ip = (quint32(octets[0]) << 24) | (quint32(octets[1]) << 16) |
                       (quint32(octets[2]) << 8) | quint32(octets[3]);
    return QHostAddress(ip).toString();
}
