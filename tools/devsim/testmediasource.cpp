/*
 * Serves live and recorded video of a device from generated loops instead of stored files. A
 * seeded RecordIndex says which spans of a day hold records; entry() turns a span into a record
 * with absolute times, a size and a file name, and the find and open methods work from those.
 * Streams share one MediaContext with the clock, the time source and the faults. Times are in
 * microseconds, and ranges include their start but not their end.
 */
#include "testmediasource.h"

#include "fleetconfig.h"
#include "loopstreams.h"
#include "recordindex.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QtEndian>

#include <chrono>

using namespace loopmedia;

namespace {

// Used when the configuration brings no time source. A steady clock keeps frame times from jumping
// when the system time is changed.
qint64 steadyUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The zero stream gets D1 as well; only the sub stream is CIF.
testmedia::Resolution resolutionOf(StreamKind kind)
{
    return kind == StreamKind::Sub ? testmedia::Resolution::CIF : testmedia::Resolution::D1;
}

qint64 dayStartUs(QDate date)
{
    return DeviceClock::toUs(QDateTime(date, QTime(0, 0)));
}

// findRecord() parses this name back into channel and start time, so the format and its pattern
// must change together. Channel 3 at 03:04:05 gives "ch003_", the eight digits of the date, then
// "_030405.rec".
QString recordFileName(int channel, qint64 startUs)
{
    return QStringLiteral("ch%1_%2.rec")
        .arg(channel, 3, 10, QLatin1Char('0'))
        .arg(DeviceClock::fromUs(startUs).toString(QStringLiteral("yyyyMMdd_HHmmss")));
}

class TestMediaSource : public MediaSource
{
public:
    explicit TestMediaSource(const TestMediaConfig &config)
        : m_channels(config.channels),
          m_index(config.seed, config.channels, config.lastRecordDay, config.recordDays)
    {
        auto context = std::make_shared<MediaContext>();
        context->clock = config.clock ? config.clock : std::make_shared<DeviceClock>();
        context->faults = std::make_shared<MediaFaults>();
        context->monotonicUs = config.monotonicUs ? config.monotonicUs : steadyUs;
        m_context = context;
        // The cameras of every device start on one grid of frame times: the
        // frames of all devices of the process then fall due at the same
        // instants, and one wake of the live timer serves them all.
        const qint64 now = m_context->monotonicUs();
        // Rounds down to a whole frame time. If a frame took 40000 us, a start at 1000010 would
        // give 1000000.
        m_epochUs = now - now % FrameUs;
    }

    int channelCount() const override { return m_channels; }

    std::unique_ptr<MediaStream> openLive(int channel, StreamKind kind) override
    {
        // The zero stream exists once per device, under channel 0.
        if (channel < 0 || channel >= m_channels || (kind == StreamKind::Zero && channel != 0))
            return nullptr;
        // Cameras do not all start a GOP at the same moment.
        const qint64 phase = (channel * 7 + int(kind) * 3) % Gop;
        // The start moves back by whole frames, so the stream stays on the common grid while its
        // place in the GOP shifts. Neighbouring channels of one kind are 7 frames apart, modulo
        // the GOP length.
        return loopmedia::openLive(m_context, loop(channel, kind), channel,
                                   m_epochUs - phase * FrameUs);
    }

    QList<QDate> recordDays(int channel, int year, int month, quint32 typeMask) const override
    {
        QList<QDate> days;
        const QDate first(year, month, 1);
        if (!first.isValid())
            return days;
        for (QDate d = first; d.month() == month; d = d.addDays(1)) {
            const auto spans = m_index.day(channel, d);
            if (std::any_of(spans.begin(), spans.end(),
                            [&](const RecordIndex::Span &s) { return s.type & typeMask; }))
                days.append(d);
        }
        return days;
    }

    QList<RecordEntry> recordsOfDay(int channel, QDate day, quint32 typeMask,
                                    StreamKind stream) const override
    {
        QList<RecordEntry> out;
        for (const RecordIndex::Span &s : m_index.day(channel, day)) {
            if (s.type & typeMask)
                out.append(entry(channel, day, s, stream));
        }
        return out;
    }

    QList<RecordEntry> recordsBetween(int channel, qint64 fromUs, qint64 toUs, quint32 typeMask,
                                      StreamKind stream) const override
    {
        QList<RecordEntry> out;
        if (toUs <= fromUs)
            return out;
        // Records never cross midnight, so the days of the range hold them all.
        const QDate last = DeviceClock::fromUs(toUs - 1).date();
        // The last day is taken from toUs - 1, so a range that ends exactly at midnight does not
        // draw in the following day.
        for (QDate d = DeviceClock::fromUs(fromUs).date(); d <= last; d = d.addDays(1)) {
            if (d < m_index.firstDay() || d > m_index.lastDay())
                continue;
            for (const RecordEntry &e : recordsOfDay(channel, d, typeMask, stream)) {
                // A record that only touches the range, ending at fromUs or starting at toUs, is
                // left out. One that overlaps is returned whole; openRange() does the cutting.
                if (e.startUs < toUs && e.endUs > fromUs)
                    out.append(e);
            }
        }
        return out;
    }

    std::optional<RecordEntry> findRecord(int channel, qint64 startUs,
                                          StreamKind stream) const override
    {
        const QDate day = DeviceClock::fromUs(startUs).date();
        for (const RecordIndex::Span &s : m_index.day(channel, day)) {
            // Only the exact start matches; a time in the middle of a record finds nothing.
            if (dayStartUs(day) + s.startSecond * qint64(1000000) == startUs)
                return entry(channel, day, s, stream);
        }
        return std::nullopt;
    }

    std::optional<RecordEntry> findRecord(const QString &fileName,
                                          StreamKind stream) const override
    {
        static const QRegularExpression pattern(
            QStringLiteral("^ch(\\d{3})_(\\d{8}_\\d{6})\\.rec$"));
        const auto match = pattern.match(fileName);
        if (!match.hasMatch())
            return std::nullopt;
        const QDateTime start =
            QDateTime::fromString(match.captured(2), QStringLiteral("yyyyMMdd_HHmmss"));
        // The pattern checks digits only, so a month 13 or an hour 25 gets this far and is refused
        // here.
        if (!start.isValid())
            return std::nullopt;
        return findRecord(match.captured(1).toInt(), DeviceClock::toUs(start), stream);
    }

    std::unique_ptr<RecordStream> openRecord(const RecordEntry &record, RecordPace pace) override
    {
        // The record is looked up again by channel, start and stream. The caller's end time, size
        // and file name are not used, and an entry that matches no record gives null.
        const auto known = findRecord(record.channel, record.startUs, record.stream);
        if (!known)
            return nullptr;
        const Piece whole{known->startUs, 0, (known->endUs - known->startUs) / FrameUs};
        return openRecorded(m_context, loop(known->channel, known->stream), known->channel,
                            {whole}, pace);
    }

    std::unique_ptr<RecordStream> openRange(int channel, qint64 fromUs, qint64 toUs,
                                            RecordPace pace, StreamKind stream) override
    {
        QList<Piece> pieces;
        for (const RecordEntry &e :
             recordsBetween(channel, fromUs, toUs, AllRecordTypes, stream)) {
            // The piece starts as the whole record, in frames counted from its start. A cut at the
            // front goes back to a key frame, since decoding cannot begin between two, so playback
            // may start before fromUs. A cut at the end rounds up to include a frame partly
            // covered: with 40000 us frames, an end 100000 us into the record gives 3, frames 0 to
            // 2.
            Piece p{e.startUs, 0, (e.endUs - e.startUs) / FrameUs};
            if (fromUs > e.startUs)
                p.first = keyFrameAtOrBefore(e.startUs, fromUs);
            if (toUs < e.endUs)
                p.end = (toUs - e.startUs + FrameUs - 1) / FrameUs;
            if (p.end > p.first)
                pieces.append(p);
        }
        if (pieces.isEmpty())
            return nullptr;
        return openRecorded(m_context, loop(channel, stream), channel, pieces, pace);
    }

    // The object that the streams reach through their context; talk handlers connect to its
    // talkEndRequested signal too.
    MediaFaults &faults() override { return *m_context->faults; }

private:
    std::shared_ptr<const testmedia::VideoLoop> loop(int channel, StreamKind kind) const
    {
        return testmedia::VideoLoop::ofColour(resolutionOf(kind), channel);
    }

    RecordEntry entry(int channel, QDate day, const RecordIndex::Span &span,
                      StreamKind stream) const
    {
        RecordEntry e;
        e.channel = channel;
        // Recordings exist as main or sub only, so a request for any other kind yields the main
        // one. The size below depends on this choice.
        e.stream = stream == StreamKind::Sub ? StreamKind::Sub : StreamKind::Main;
        e.startUs = dayStartUs(day) + span.startSecond * qint64(1000000);
        e.endUs = e.startUs + span.seconds * qint64(1000000);
        e.type = span.type;
        e.sizeBytes = quint32(replayBytes(*loop(channel, e.stream), span.seconds * qint64(Fps)));
        e.fileName = recordFileName(channel, e.startUs);
        return e;
    }

    int m_channels;
    RecordIndex m_index;
    std::shared_ptr<MediaContext> m_context;
    qint64 m_epochUs = 0;
};

} // namespace

std::unique_ptr<MediaSource> makeTestMediaSource(const TestMediaConfig &config)
{
    return std::make_unique<TestMediaSource>(config);
}

TestMediaConfig mediaConfigOf(const DeviceConfig &device, int channels,
                              std::shared_ptr<DeviceClock> clock)
{
    TestMediaConfig media;
    media.channels = channels;
    media.seed = device.mediaSeed;
    // Zero stands for no configured seed. The first eight bytes of the name's hash then serve,
    // read in a fixed byte order, so a device gets the same records on each run and host as long
    // as its name stays.
    if (media.seed == 0) {
        const QByteArray h =
            QCryptographicHash::hash(device.name.toUtf8(), QCryptographicHash::Sha256);
        media.seed = qFromLittleEndian<quint64>(h.constData());
    }
    // Without a configured end, records stop at yesterday by the device's own clock. This needs a
    // non-null clock and has to come before the pointer is moved away below.
    media.lastRecordDay =
        device.recordEnd.isValid() ? device.recordEnd : clock->now().date().addDays(-1);
    media.clock = std::move(clock);
    return media;
}
