/*
 * Turns control requests in JSON into calls on one device's MediaSource and its MediaFaults, and
 * the results back into JSON. mediaCommand() picks the branch by name; small parsers read the
 * kind, channel and stream and give nullopt for a bad value, which the branches answer with a
 * failure before they touch any state. Fault settings, cuts and one-shot events go to MediaFaults,
 * whose signals carry them on. Record queries only read the source, while the live tally can also
 * be cleared as it is read.
 */
#include "mediacommands.h"

#include "controlreply.h"
#include "mediasource.h"
#include "simdevice.h"

#include <QJsonArray>

namespace {

// The position in the list is cast straight to MediaKind, so the names must stay in the order of
// the enum: "download" is at index 2 and becomes MediaKind::Download. A request without a kind
// reads as an empty string, which is not in the list, and gives nullopt.
std::optional<MediaKind> kindOf(const QJsonObject &request)
{
    static const QStringList names = {QStringLiteral("live"), QStringLiteral("playback"),
                                      QStringLiteral("download"), QStringLiteral("talk")};
    const qsizetype i = names.indexOf(request.value(QStringLiteral("kind")).toString());
    if (i < 0)
        return std::nullopt;
    return MediaKind(i);
}

// A channel of the device, or -1 (all) when the request names none.
std::optional<int> channelOf(const MediaSource &media, const QJsonObject &request)
{
    // A missing channel becomes -1, which the check below lets through: with 4 channels the
    // accepted values are -1 to 3.
    const int channel = request.value(QStringLiteral("channel")).toInt(-1);
    if (channel < -1 || channel >= media.channelCount())
        return std::nullopt;
    return channel;
}

// Has three outcomes: no stream in the request gives -1 (all), a known name gives its number, and
// anything else gives nullopt so that the caller refuses it. A misspelt name therefore never
// widens a command to all streams.
std::optional<int> streamOf(const QJsonObject &request)
{
    const QJsonValue v = request.value(QStringLiteral("stream"));
    if (v.isUndefined())
        return -1;
    // A map and not a list index as in kindOf(), because the StreamKind numbers have a gap: third
    // is 2 and zero is 4.
    static const QHash<QString, int> names = {{QStringLiteral("main"), int(StreamKind::Main)},
                                              {QStringLiteral("sub"), int(StreamKind::Sub)},
                                              {QStringLiteral("third"), int(StreamKind::Third)},
                                              {QStringLiteral("zero"), int(StreamKind::Zero)}};
    const auto it = names.constFind(v.toString());
    if (it == names.constEnd())
        return std::nullopt;
    return *it;
}

// Uses the same keys as setFault() reads, so the reply shows the setting as it was stored,
// defaults filled in. A new field of MediaFault has to be added in both places.
QJsonObject faultJson(const MediaFault &f)
{
    return QJsonObject{{QStringLiteral("ratePercent"), f.ratePercent},
                       {QStringLiteral("bytesPerSecond"), f.bytesPerSecond},
                       {QStringLiteral("cutAfterMs"), f.cutAfterMs},
                       {QStringLiteral("cutAtPercent"), f.cutAtPercent},
                       {QStringLiteral("withholdEnd"), f.withholdEnd},
                       {QStringLiteral("failAtPercent"), f.failAtPercent},
                       {QStringLiteral("hold"), f.hold},
                       {QStringLiteral("refuse"), f.refuse},
                       {QStringLiteral("malformed"), f.malformed}};
}

// Replaces the whole setting instead of merging into the old one: a field the request leaves out
// returns to its default. After {ratePercent: 50}, a request with only {hold: true} leaves the
// rate at 100 again. To combine faults, send them in one request.
QJsonObject setFault(MediaSource &media, const QJsonObject &request)
{
    const auto kind = kindOf(request);
    const auto channel = channelOf(media, request);
    if (!kind || !channel)
        return controlFailure(QStringLiteral("bad kind or channel"));
    MediaFault f;
    f.ratePercent = request.value(QStringLiteral("ratePercent")).toInt(f.ratePercent);
    f.bytesPerSecond = request.value(QStringLiteral("bytesPerSecond")).toInteger(0);
    f.cutAfterMs = request.value(QStringLiteral("cutAfterMs")).toInt(-1);
    f.cutAtPercent = request.value(QStringLiteral("cutAtPercent")).toInt(-1);
    f.withholdEnd = request.value(QStringLiteral("withholdEnd")).toBool(false);
    f.failAtPercent = request.value(QStringLiteral("failAtPercent")).toInt(-1);
    f.hold = request.value(QStringLiteral("hold")).toBool(false);
    f.refuse = request.value(QStringLiteral("refuse")).toBool(false);
    f.malformed = request.value(QStringLiteral("malformed")).toBool(false);
    // The two percentages have no lower bound here because -1 stands for never. A rate of 0 is
    // refused; hold is the setting that stops frames altogether.
    if (f.ratePercent < 1 || f.ratePercent > 100 || f.bytesPerSecond < 0 ||
        f.cutAtPercent > 100 || f.failAtPercent > 100)
        return controlFailure(QStringLiteral("ratePercent 1-100, cutAtPercent and failAtPercent "
                                             "up to 100, bytesPerSecond not negative"));
    // Channel -1 sets the device-wide default and drops the settings that channels of this kind
    // had of their own.
    media.faults().setFault(*kind, *channel, f);
    return controlSuccess(faultJson(f));
}

// Times are written as the device's wall clock, without a zone. The quint32 fields are widened to
// qint64 because QJsonValue has no constructor for quint32, and qint64 holds every value of it.
QJsonObject recordJson(const RecordEntry &e)
{
    const QString format = QStringLiteral("yyyy-MM-ddTHH:mm:ss");
    return QJsonObject{{QStringLiteral("start"), DeviceClock::fromUs(e.startUs).toString(format)},
                       {QStringLiteral("end"), DeviceClock::fromUs(e.endUs).toString(format)},
                       {QStringLiteral("type"), qint64(e.type)},
                       {QStringLiteral("size"), qint64(e.sizeBytes)},
                       {QStringLiteral("file"), e.fileName}};
}

// Answers one of two questions: with a month, the days that have records; with a day, the records
// of that day. The month wins when both are sent. Unlike the fault commands it needs one definite
// channel, so a missing one (-1) is refused.
QJsonObject records(const MediaSource &media, const QJsonObject &request)
{
    const int channel = request.value(QStringLiteral("channel")).toInt(-1);
    const auto stream = streamOf(request);
    // 4 is StreamKind::Zero, which the record index does not list; it lists Main and Sub sizes.
    if (channel < 0 || channel >= media.channelCount() || !stream || *stream == 4)
        return controlFailure(QStringLiteral("bad channel or stream"));
    // A missing type gives -1, which wraps to 0xffffffff, the mask that takes all record types.
    const quint32 mask = quint32(request.value(QStringLiteral("type")).toInteger(-1));
    const QString month = request.value(QStringLiteral("month")).toString();
    if (!month.isEmpty()) {
        // Adding a day turns yyyy-MM into a full ISO date, so QDate checks the form and the
        // month's range; only year and month are used afterwards.
        const QDate first = QDate::fromString(month + QStringLiteral("-01"), Qt::ISODate);
        if (!first.isValid())
            return controlFailure(QStringLiteral("month must be yyyy-MM"));
        QJsonArray days;
        for (const QDate &d : media.recordDays(channel, first.year(), first.month(), mask))
            days.append(d.toString(Qt::ISODate));
        return controlSuccess(QJsonObject{{QStringLiteral("days"), days}});
    }
    const QDate day =
        QDate::fromString(request.value(QStringLiteral("day")).toString(), Qt::ISODate);
    if (!day.isValid())
        return controlFailure(QStringLiteral("needs month (yyyy-MM) or day (yyyy-MM-dd)"));
    QJsonArray list;
    // The kind decides which stream's sizes are listed. A request without a stream (-1) gets those
    // of Main.
    const StreamKind kind = *stream == int(StreamKind::Sub) ? StreamKind::Sub : StreamKind::Main;
    for (const RecordEntry &e : media.recordsOfDay(channel, day, mask, kind))
        list.append(recordJson(e));
    return controlSuccess(QJsonObject{{QStringLiteral("records"), list}});
}

} // namespace

// Nullopt is kept apart from a failure reply: it tells the caller to try the name elsewhere, while
// a failure means the command was recognised but its values were bad. The device must have a media
// source, as the pointer is dereferenced at once.
std::optional<QJsonObject> mediaCommand(SimDevice *device, const QString &cmd,
                                        const QJsonObject &request)
{
    MediaSource &media = *device->mediaSource();
    if (cmd == QLatin1String("mediaFault"))
        return setFault(media, request);
    if (cmd == QLatin1String("mediaCut")) {
        const auto kind = kindOf(request);
        const auto channel = channelOf(media, request);
        if (!kind || !channel)
            return controlFailure(QStringLiteral("bad kind or channel"));
        // This only raises a counter and signals the change; an open stream breaks at its next
        // read, so the reply may be sent before the break happens.
        media.faults().cutNow(*kind, *channel);
        return controlSuccess();
    }
    if (cmd == QLatin1String("mediaClear")) {
        media.faults().clear();
        return controlSuccess();
    }
    if (cmd == QLatin1String("talkEnd")) {
        media.faults().endTalks();
        return controlSuccess();
    }
    if (cmd == QLatin1String("streamStatus")) {
        const auto channel = channelOf(media, request);
        const auto stream = streamOf(request);
        const int code = request.value(QStringLiteral("code")).toInt(0);
        // A missing code reads as 0 and fails the range test, so the code is required, while a
        // missing channel or stream means all of them.
        if (!channel || !stream || code < 200 || code > 399)
            return controlFailure(QStringLiteral("bad channel, stream or code (200-399)"));
        media.faults().pushStatus(*channel, *stream, quint32(code));
        return controlSuccess();
    }
    if (cmd == QLatin1String("mediaMalformed")) {
        const auto channel = channelOf(media, request);
        const auto stream = streamOf(request);
        if (!channel || !stream)
            return controlFailure(QStringLiteral("bad channel or stream"));
        media.faults().sendMalformed(*channel, *stream);
        return controlSuccess();
    }
    if (cmd == QLatin1String("records"))
        return records(media, request);
    if (cmd == QLatin1String("liveSent")) {
        QJsonArray streams;
        // The map is ordered by channel and then by stream number, so the reply has a stable
        // order. A stream type without a tally has no entry.
        for (const auto &[key, sent] : media.liveSent()) {
            streams.append(QJsonObject{{QStringLiteral("channel"), key.first},
                                       {QStringLiteral("stream"), key.second},
                                       {QStringLiteral("frames"), sent.frames},
                                       {QStringLiteral("skipped"), sent.skipped},
                                       {QStringLiteral("firstUs"), sent.firstUs},
                                       {QStringLiteral("lastUs"), sent.lastUs},
                                       {QStringLiteral("refused"), sent.refused},
                                       {QStringLiteral("opened"), sent.opened}});
        }
        // Clearing comes after the values were copied into the array, so the reply still holds the
        // counts it resets. With everything in one thread, no frame is counted between the two
        // steps.
        if (request.value(QStringLiteral("clear")).toBool())
            media.clearLiveSent();
        return controlSuccess(QJsonObject{{QStringLiteral("streams"), streams}});
    }
    return std::nullopt;
}
