// The emulator's media: the seeded record index, live streams on the device
// clock, reads of recordings, the faults that change what is served and the
// control commands that set them. Time is stepped, never waited for.

#include "fleetconfig.h"
#include "mediasource.h"
#include "recordindex.h"
#include "simdevice.h"
#include "simulator.h"
#include "support/testhome.h"
#include "testmediasource.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QtEndian>
#include <QTest>

#include <set>

namespace {

// Times in these tests are whole microseconds, so a span is written as a multiple of Second and a
// step in milliseconds is multiplied by 1000.
constexpr qint64 Second = 1000000;
// One frame lasts 40 ms, which is 25 frames a second. The expected counts below rest on this: a
// step of 1000 ms makes 25 frames due.
constexpr qint64 FrameUs = 40000;
// The seeded index covers 30 days ending here, so its first day is 2024-04-21. The stepped clock
// starts on the day after, when no record is still growing.
const QDate LastDay(2024, 5, 20);

// A monotonic clock and a PC clock that move together, by the test's steps.
struct SteppedTime
{
    qint64 monoUs = 7000 * Second;
    // Initialised from monoUs, so it must stay declared after it.
    const qint64 startUs = monoUs;
    const QDateTime base{QDate(2024, 5, 21), QTime(10, 0)};
    // The PC time is derived from monoUs, so the two clocks can't drift apart: after step(13770)
    // it reads 10:00:13.770. The lambda holds a raw this, so a SteppedTime must not be copied or
    // moved once built; Media keeps it behind a shared pointer for that reason.
    std::shared_ptr<DeviceClock> device =
        std::make_shared<DeviceClock>([this] { return base.addMSecs((monoUs - startUs) / 1000); });

    // Changes only the number both clocks are read from. No stream is woken; it finds the new time
    // at its next read.
    void step(qint64 ms) { monoUs += ms * 1000; }
};

// A media source with its own stepped time. With the default seed, two instances hold the same
// records, which lets a data function compute times that the test then uses on another instance.
struct Media
{
    explicit Media(quint64 seed = 42, int channels = 4)
    {
        TestMediaConfig c;
        c.channels = channels;
        c.seed = seed;
        c.lastRecordDay = LastDay;
        c.clock = time->device;
        // The copy of the pointer keeps the SteppedTime alive for as long as the source holds this
        // function, and with it the object the device clock's lambda points to.
        c.monotonicUs = [t = time] { return t->monoUs; };
        source = makeTestMediaSource(c);
    }
    // Declared before source, so it exists when the constructor body fills the config and is
    // destroyed after the source that reads it.
    std::shared_ptr<SteppedTime> time = std::make_shared<SteppedTime>();
    std::unique_ptr<MediaSource> source;
};

// Reads in batches of 256 until a read gives nothing, which happens at the end, at a cut or when
// nothing is due yet; callers check the state to tell these apart. The limit is tested between
// batches, so the result may exceed max by up to 255 frames.
QList<MediaFrame> readAll(MediaStream &s, int max = 1000000)
{
    QList<MediaFrame> out;
    while (out.size() < max && s.read(&out, 256) > 0) {
    }
    return out;
}

// Frames numbered without a gap, each at least a frame after the one before.
bool continuous(const QList<MediaFrame> &frames, quint32 firstSequence = 0)
{
    // A caller that cleared its list passes the number it expects next. An empty list passes, so
    // callers check the count separately.
    for (qsizetype i = 0; i < frames.size(); ++i) {
        if (frames[i].sequence != firstSequence + quint32(i))
            return false;
        // Only a lower bound: a range that skips a gap between records jumps ahead by seconds and
        // is still continuous.
        if (i > 0 && frames[i].timeUs - frames[i - 1].timeUs < FrameUs)
            return false;
    }
    return true;
}

// Two records of a channel, the second after a gap of at least 3 s; the
// first lasts at least 12 s. Searched in the index so that the cases hold
// for any seed.
struct RecordPair
{
    RecordEntry a, b;
};
// Goes through the 30 days of the index one at a time, so both records come from the same day's
// search. If no pair fits, the result is two default entries.
RecordPair findPair(const MediaSource &media, int channel)
{
    for (QDate d = LastDay.addDays(-29); d <= LastDay; d = d.addDays(1)) {
        const auto list = media.recordsBetween(channel, DeviceClock::toUs(QDateTime(d, {})),
                                               DeviceClock::toUs(QDateTime(d.addDays(1), {})));
        // The index is signed and the test adds to i rather than subtracting from the size, so a
        // day with no record or one record is passed over.
        for (qsizetype i = 0; i + 1 < list.size(); ++i) {
            // The 12 s leave room for reads up to 8 s into the first record. The 3 s leave room
            // inside the gap: from 0.5 s after its start to 0.5 s before its end there are still
            // at least 2 s without a record.
            if (list[i].endUs - list[i].startUs >= 12 * Second &&
                list[i + 1].startUs - list[i].endUs >= 3 * Second)
                return {list[i], list[i + 1]};
        }
    }
    return {};
}

// The text carries no zone, so Qt takes it as local time. A fraction such as 59.500 is accepted
// too.
QDateTime at(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// one it is named after. Tests build their own source, so faults and clock steps don't carry over
// from one to the next.
class TestDevsimMedia : public QObject
{
    Q_OBJECT

private slots:
    void indexIsDeterministicForASeed()
    {
        const RecordIndex one(7, 8, LastDay, 30), again(7, 8, LastDay, 30), other(8, 8, LastDay, 30);
        bool differs = false;
        for (int ch = 0; ch < 8; ++ch) {
            for (QDate d = one.firstDay(); d <= one.lastDay(); d = d.addDays(1)) {
                QCOMPARE(one.day(ch, d), again.day(ch, d));
                // Equality must hold for all 240 pairs of channel and day, but a single differing
                // day is enough for the other seed.
                differs = differs || one.day(ch, d) != other.day(ch, d);
            }
        }
        QVERIFY2(differs, "another seed gives other records");
    }

    // Checks the rules that the rest of the code can build on: spans of a day are ordered, don't
    // overlap, stay within the day and last at most an hour. Then it checks that the channels
    // differ from each other.
    void indexHasTheVariedShape()
    {
        const RecordIndex index(42, 16, LastDay, 30);
        std::set<quint32> types;
        std::set<QList<int>> channelShapes;
        for (int ch = 0; ch < 16; ++ch) {
            int emptyDays = 0;
            QList<int> seconds;
            for (QDate d = index.firstDay(); d <= index.lastDay(); d = d.addDays(1)) {
                const auto spans = index.day(ch, d);
                emptyDays += spans.isEmpty();
                int sum = 0, end = 0;
                for (const auto &s : spans) {
                    // The end starts at 0, so a record may begin at midnight, and one may begin in
                    // the very second the last one ended.
                    QVERIFY2(s.startSecond >= end, "records in order, none overlapping");
                    QVERIFY(s.seconds > 0);
                    end = s.startSecond + s.seconds;
                    // Ending exactly at midnight is allowed: a start at 82800 with 3600 seconds
                    // gives 86400 and passes, one second later fails.
                    QVERIFY2(end <= 24 * 3600, "no record crosses midnight");
                    QVERIFY2(s.seconds <= 3600, "a record's size fits 32 bits");
                    types.insert(s.type);
                    sum += s.seconds;
                }
                // The recorded seconds of each of the 30 days form the channel's fingerprint.
                // Channels with equal lists would fall together in the set, and its size would
                // drop below 16.
                seconds.append(sum);
            }
            QVERIFY2(emptyDays >= 1, qPrintable(QStringLiteral("channel %1 has no empty day").arg(ch)));
            // With fewer than 10 of 30 days empty, at least 21 have records.
            QVERIFY2(emptyDays < 10, "most days have records");
            channelShapes.insert(seconds);
        }
        QCOMPARE(types, (std::set<quint32>{1, 2, 4, 8, 256}));
        QCOMPARE(int(channelShapes.size()), 16);

        // A day or channel outside the index gives an empty list rather than an error. Channels
        // count from 0, so 16 is the first one too many.
        QVERIFY(index.day(0, index.firstDay().addDays(-1)).isEmpty());
        QVERIFY(index.day(0, index.lastDay().addDays(1)).isEmpty());
        QVERIFY(index.day(16, index.lastDay()).isEmpty());
        QVERIFY(index.day(-1, index.lastDay()).isEmpty());
    }

    void monthSearchAgreesWithDaySearch_data()
    {
        QTest::addColumn<quint32>("mask");
        QTest::newRow("all types") << AllRecordTypes;
        // This type doesn't fit in 8 bits, so a mask cut down to a byte anywhere on the way would
        // find nothing.
        QTest::newRow("type 256") << 256u;
        QTest::newRow("types 2 and 4") << 6u;
        // The bit 16 is none of the index's types, so both searches must come out empty.
        QTest::newRow("no known type") << 16u;
    }
    // Builds the list of days with records from one search per day and expects the month search to
    // give the same days in the same order, under the same mask.
    void monthSearchAgreesWithDaySearch()
    {
        QFETCH(quint32, mask);
        Media m;
        for (int ch = 0; ch < 4; ++ch) {
            QList<QDate> withRecords;
            // Runs from 1 April to 31 May, wider than the index on both sides, so days before the
            // first and after the last record day are searched as well.
            for (QDate d(2024, 4, 1); d < QDate(2024, 6, 1); d = d.addDays(1)) {
                const auto records = m.source->recordsOfDay(ch, d, mask);
                for (const RecordEntry &e : records)
                    QVERIFY(e.type & mask);
                if (!records.isEmpty())
                    withRecords.append(d);
            }
            // April is put before May because the day loop collects its dates in ascending order.
            const QList<QDate> months =
                m.source->recordDays(ch, 2024, 4, mask) + m.source->recordDays(ch, 2024, 5, mask);
            QCOMPARE(months, withRecords);
            // Below 30 because every channel has an empty day. Other masks may match fewer days,
            // so the bounds hold for the full mask only.
            if (mask == AllRecordTypes)
                QVERIFY(withRecords.size() >= 20 && withRecords.size() < 30);
        }
        QVERIFY(m.source->recordDays(0, 2024, 13, mask).isEmpty());
    }

    // Fixes the byte layout of a search result: total length at 0, start at 4, end at 12, type at
    // 20 and size at 24, all little-endian. A time takes 8 bytes: a 16-bit year, then month, day,
    // hour, minute, second and a zero. The record runs from a leap day into the next month, so a
    // slip in the date shows.
    void searchItemLayout()
    {
        RecordEntry e;
        e.startUs = DeviceClock::toUs(at("2024-02-29T23:58:07"));
        e.endUs = DeviceClock::toUs(at("2024-03-01T00:00:00"));
        e.type = 256;
        // Four different bytes, so a swapped byte order can't go unnoticed; the item holds them as
        // 04 03 02 01.
        e.sizeBytes = 0x01020304;
        const QByteArray item = e.searchItem();
        QCOMPARE(item.size(), 28);
        auto u16 = [&](int at) { return qFromLittleEndian<quint16>(item.constData() + at); };
        auto u32 = [&](int at) { return qFromLittleEndian<quint32>(item.constData() + at); };
        auto u8 = [&](int at) { return int(quint8(item[at])); };
        QCOMPARE(u32(0), 28u);
        QCOMPARE(u16(4), 2024);
        QCOMPARE((QList<int>{u8(6), u8(7), u8(8), u8(9), u8(10), u8(11)}),
                 (QList<int>{2, 29, 23, 58, 7, 0}));
        QCOMPARE(u16(12), 2024);
        QCOMPARE((QList<int>{u8(14), u8(15), u8(16), u8(17), u8(18), u8(19)}),
                 (QList<int>{3, 1, 0, 0, 0, 0}));
        QCOMPARE(u32(20), 256u);
        QCOMPARE(u32(24), 0x01020304u);
    }

    void recordsAreFoundByStartAndName()
    {
        Media m;
        const RecordPair p = findPair(*m.source, 1);
        // Stops here if findPair found nothing, as the default entry would make the checks below
        // meaningless.
        QVERIFY(p.a.endUs > 0);
        const auto byStart = m.source->findRecord(1, p.a.startUs);
        QVERIFY(byStart);
        QCOMPARE(byStart->fileName, p.a.fileName);
        QCOMPARE(byStart->sizeBytes, p.a.sizeBytes);
        const auto byName = m.source->findRecord(p.b.fileName);
        QVERIFY(byName);
        QCOMPARE(byName->startUs, p.b.startUs);
        QCOMPARE(byName->channel, 1);

        // A start must match exactly. One second later is still inside this record, which lasts at
        // least 12 s, yet nothing is found.
        QVERIFY(!m.source->findRecord(1, p.a.startUs + Second));
        // Channel 2 may by chance have a record starting at the same second, so either no record
        // or one with another name is right.
        QVERIFY(!m.source->findRecord(2, p.a.startUs) ||
                m.source->findRecord(2, p.a.startUs)->fileName != p.a.fileName);
        // Names are matched whole: a trailing character, a leading path or an impossible date
        // (month 13 here) finds nothing.
        QVERIFY(!m.source->findRecord(p.a.fileName + QLatin1Char('x')));
        QVERIFY(!m.source->findRecord(QStringLiteral("../ch001_20240511_005848.rec")));
        QVERIFY(!m.source->findRecord(QStringLiteral("ch001_20241311_005848.rec")));
        // The sub stream's record is the same record at its own size.
        const auto sub = m.source->findRecord(1, p.a.startUs, StreamKind::Sub);
        QVERIFY(sub && sub->sizeBytes < p.a.sizeBytes);
    }

    void downloadServesTheAnnouncedRecord()
    {
        Media m;
        const RecordEntry r = findPair(*m.source, 2).a;
        auto s = m.source->openRecord(r, RecordPace::Download);
        QVERIFY(s);
        QCOMPARE(s->totalBytes(), qint64(r.sizeBytes));
        const QList<MediaFrame> frames = readAll(*s);
        QCOMPARE(s->state(), MediaStream::State::Ended);
        // A record of 12 s would give 12000000 / 40000 = 300 frames. The clock is not stepped
        // here, since a download without a fault is not paced by it.
        QCOMPARE(frames.size(), qsizetype((r.endUs - r.startUs) / FrameUs));
        QVERIFY(frames.front().key);
        QCOMPARE(frames.front().timeUs, r.startUs);
        // Stamps mark the start of a frame, so the last one lies a frame before the record's end.
        QCOMPARE(frames.back().timeUs, r.endUs - FrameUs);
        QVERIFY(continuous(frames));
        qint64 bytes = 0;
        for (const MediaFrame &f : frames)
            bytes += f.data.size();
        QCOMPARE(bytes, qint64(r.sizeBytes));
        QCOMPARE(s->bytesRead(), bytes);
        QCOMPARE(frames.front().width, quint16(704));
        // Nothing will come any more, so there is no time to wait for.
        QCOMPARE(s->msUntilNext(), -1);

        // The entry still has its file name and size, but opening goes by a start the index knows,
        // and there is none one second later.
        RecordEntry unknown = r;
        unknown.startUs += Second;
        QVERIFY(!m.source->openRecord(unknown, RecordPace::Download));
    }

    void liveStartsAtKeyFrameOnDeviceClock_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<StreamKind>("kind");
        QTest::addColumn<int>("width");
        QTest::newRow("main") << 1 << StreamKind::Main << 704;
        QTest::newRow("sub") << 2 << StreamKind::Sub << 352;
        QTest::newRow("zero channel") << 0 << StreamKind::Zero << 704;
    }
    void liveStartsAtKeyFrameOnDeviceClock()
    {
        QFETCH(int, channel);
        QFETCH(StreamKind, kind);
        QFETCH(int, width);
        Media m;
        m.time->step(13770); // mid-GOP for every channel
        auto s = m.source->openLive(channel, kind);
        QVERIFY(s);
        QList<MediaFrame> frames;
        const int burst = s->read(&frames);
        // A new live stream begins at the latest key frame rather than at the current one, so the
        // reader can decode at once. Key frames come every 25 frames, which limits the burst.
        QVERIFY2(burst >= 1 && burst <= 25, "the frames since the latest key frame");
        QVERIFY(frames.front().key);
        QCOMPARE(frames.front().width, quint16(width));
        const qint64 now = m.time->device->nowUs();
        // The newest frame is due already but less than one frame old.
        QVERIFY(frames.back().timeUs <= now && frames.back().timeUs > now - FrameUs);
        QVERIFY(s->msUntilNext() > 0 && s->msUntilNext() <= 40);

        m.time->step(1000);
        QCOMPARE(s->read(&frames), 25);
        QVERIFY(continuous(frames));
        // The list holds burst + 25 frames, hence burst + 24 intervals: for a burst of 20 that is
        // 44 x 40 ms = 1.76 s.
        QCOMPARE(frames.back().timeUs - frames.front().timeUs, (burst + 24) * FrameUs);

        // Set just before midnight, the stamps follow and cross the day.
        m.time->device->set(at("2024-05-21T23:59:59.500"));
        // Only the device clock was set, not the monotonic one, so a second still brings 25
        // frames. Starting half a second before midnight, their stamps fall on both days.
        m.time->step(1000);
        frames.clear();
        QCOMPARE(s->read(&frames), 25);
        QVERIFY(continuous(frames, quint32(burst + 25)));
        QCOMPARE(DeviceClock::fromUs(frames.front().timeUs).date(), QDate(2024, 5, 21));
        QCOMPARE(DeviceClock::fromUs(frames.back().timeUs).date(), QDate(2024, 5, 22));
    }

    void liveRefusesWhatTheDeviceHasNot_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("kind");
        QTest::newRow("channel past the last") << 4 << 0;
        QTest::newRow("negative channel") << -1 << 1;
        // The zero stream is served on channel 0 only.
        QTest::newRow("zero stream on channel 1") << 1 << 4;
    }
    void liveRefusesWhatTheDeviceHasNot()
    {
        QFETCH(int, channel);
        QFETCH(int, kind);
        Media m;
        QVERIFY(!m.source->openLive(channel, StreamKind(kind)));
    }

    void rangeReads_data()
    {
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("to");
        QTest::addColumn<qint64>("first"); // -1: no stream
        QTest::addColumn<qint64>("last");
        QTest::addColumn<int>("frames");

        // This source is not the one the test reads, but it has the same seed, so the absolute
        // times computed here are valid there too.
        Media m;
        const RecordPair p = findPair(*m.source, 3);
        const qint64 a = p.a.startUs, b = p.b.startUs;
        // The start 3.5 s falls back to the key frame at 3 s. From there to 8 s are 5 s, or 125
        // frames.
        QTest::newRow("from inside a GOP: its key frame")
            << a + 3500000 << a + 8 * Second << a + 3 * Second << a + 8 * Second - FrameUs << 125;
        QTest::newRow("from on a key frame") << a + 2 * Second << a + 3 * Second << a + 2 * Second
                                             << a + 3 * Second - FrameUs << 25;
        // The end is exclusive by a frame's start: the frame at 1.00 s lies before 1.01 s and
        // counts, so there are 25 + 1 frames.
        QTest::newRow("end between frames keeps the frame before")
            << a << a + Second + 10000 << a << a + Second << 26;
        QTest::newRow("from in a gap: the next record")
            << p.a.endUs + Second << b + 2 * Second << b << b + 2 * Second - FrameUs << 50;
        // Two seconds before the gap and one after it make 75 frames; the gap adds none.
        QTest::newRow("across a gap, skipped")
            << p.a.endUs - 2 * Second << b + Second << p.a.endUs - 2 * Second
            << b + Second - FrameUs << 75;
        // With no frame in the range no stream is opened at all, which is told by a null pointer,
        // not by a stream that ends at once.
        QTest::newRow("only a gap") << p.a.endUs + 500000 << b - 500000 << qint64(-1) << qint64(0)
                                    << 0;
        QTest::newRow("empty range") << a + Second << a + Second << qint64(-1) << qint64(0) << 0;
    }
    void rangeReads()
    {
        QFETCH(qint64, from);
        QFETCH(qint64, to);
        QFETCH(qint64, first);
        QFETCH(qint64, last);
        QFETCH(int, frames);
        Media m;
        auto s = m.source->openRange(3, from, to, RecordPace::Download);
        if (first < 0) {
            QVERIFY(!s);
            return;
        }
        QVERIFY(s);
        const QList<MediaFrame> got = readAll(*s);
        QCOMPARE(got.size(), qsizetype(frames));
        QVERIFY(got.front().key);
        QCOMPARE(got.front().timeUs, first);
        QCOMPARE(got.back().timeUs, last);
        QVERIFY(continuous(got));
        QCOMPARE(s->state(), MediaStream::State::Ended);
        // The total is worked out for the range as served, including the frames added by going
        // back to a key frame.
        QCOMPARE(s->bytesRead(), s->totalBytes());
    }

    void seekGoesToTheKeyFrameAtOrBefore()
    {
        Media m;
        const RecordPair p = findPair(*m.source, 0);
        auto s = m.source->openRange(0, p.a.startUs, p.b.endUs, RecordPace::Download);
        QVERIFY(s);
        QList<MediaFrame> frames;
        // Uses up the numbers 0 to 9, which the check after the seeks relies on.
        s->read(&frames, 10);

        // 5.7 s goes back to the key frame at 5 s. In a gap there is no earlier frame to show, so
        // the seek goes forward to the next record.
        QVERIFY(s->seek(p.a.startUs + 5700000));
        QCOMPARE(s->positionUs(), p.a.startUs + 5 * Second);
        QVERIFY(s->seek(p.a.endUs + Second)); // in the gap
        QCOMPARE(s->positionUs(), p.b.startUs);
        // A target before the range or at its exclusive end is refused, and the position stays
        // where the last good seek put it.
        QVERIFY(!s->seek(p.a.startUs - Second));
        QVERIFY(!s->seek(p.b.endUs));
        QCOMPARE(s->positionUs(), p.b.startUs);

        frames.clear();
        s->read(&frames, 1);
        QVERIFY(frames.front().key);
        QCOMPARE(frames.front().sequence, 10u); // numbering goes on across seeks
        readAll(*s);
        QCOMPARE(s->state(), MediaStream::State::Ended);
        QVERIFY(s->seek(p.a.startUs)); // replay
        QCOMPARE(s->state(), MediaStream::State::Running);
        QCOMPARE(s->read(&frames, 1), 1);
    }

    void playbackKeepsItsSpeed()
    {
        Media m;
        const RecordEntry r = m.source->recordsOfDay(1, LastDay).front();
        auto s = m.source->openRecord(r, RecordPace::Playback);
        QList<MediaFrame> frames;
        // The first frame is due on opening and the second 40 ms later, so without a step one read
        // gives one frame and the next gives none.
        QCOMPARE(s->read(&frames), 1);
        QCOMPARE(s->read(&frames), 0);
        QCOMPARE(s->msUntilNext(), 40);
        m.time->step(1000);
        QCOMPARE(s->read(&frames), 25);

        s->setSpeed(4, 1);
        m.time->step(1000);
        QCOMPARE(s->read(&frames, 1000), 100);
        // At an eighth of the speed a frame takes 320 ms, so 800 ms cover two and a half frames
        // and two are served.
        s->setSpeed(1, 8);
        m.time->step(800);
        QCOMPARE(s->read(&frames), 2);

        s->setPaused(true);
        m.time->step(5000);
        QCOMPARE(s->state(), MediaStream::State::Paused);
        QCOMPARE(s->read(&frames), 0);
        QCOMPARE(s->msUntilNext(), -1);
        s->setPaused(false);
        s->setSpeed(1, 1);
        QCOMPARE(s->read(&frames), 0); // the pause is not made up for

        // A reader that stopped for a while (full player) gets what it missed.
        m.time->step(10000);
        // 10 s at normal speed are 250 frames. They are all delivered late rather than dropped.
        QCOMPARE(s->read(&frames, 1000), 250);
        QVERIFY(continuous(frames));
    }

    void faultsChangeWhatIsServed_data()
    {
        QTest::addColumn<MediaKind>("kind");
        QTest::addColumn<MediaFault>("fault");
        QTest::addColumn<int>("framesInASecond");
        QTest::addColumn<MediaStream::State>("state");

        const MediaFault none;
        MediaFault half, fifth, cut, bytes;
        half.ratePercent = 50;
        fifth.ratePercent = 20;
        // The cut falls within the one-second step. The frames due in its first 600 ms are not
        // delivered afterwards, hence the expected 0.
        cut.cutAfterMs = 600;
        bytes.bytesPerSecond = 60000; // a few D1 frames
        QTest::newRow("live") << MediaKind::Live << none << 25 << MediaStream::State::Running;
        // Half of 25 is 12.5, and only whole frames are served.
        QTest::newRow("live slowed") << MediaKind::Live << half << 12 << MediaStream::State::Running;
        QTest::newRow("live cut") << MediaKind::Live << cut << 0 << MediaStream::State::Cut;
        QTest::newRow("playback slowed")
            << MediaKind::Playback << fifth << 5 << MediaStream::State::Running;
        QTest::newRow("playback cut") << MediaKind::Playback << cut << 0 << MediaStream::State::Cut;
        QTest::newRow("download cut") << MediaKind::Download << cut << 0 << MediaStream::State::Cut;
        // The -1 means that the number of frames is not fixed; the test checks the bytes instead.
        QTest::newRow("download throttled")
            << MediaKind::Download << bytes << -1 << MediaStream::State::Running;
    }
    void faultsChangeWhatIsServed()
    {
        QFETCH(MediaKind, kind);
        QFETCH(MediaFault, fault);
        QFETCH(int, framesInASecond);
        QFETCH(MediaStream::State, state);
        Media m;
        const RecordEntry r = findPair(*m.source, 1).a;
        std::unique_ptr<MediaStream> s;
        if (kind == MediaKind::Live)
            s = m.source->openLive(1, StreamKind::Main);
        else
            s = m.source->openRecord(r, kind == MediaKind::Playback ? RecordPace::Playback
                                                                   : RecordPace::Download);
        QList<MediaFrame> frames;
        // Read before any fault is set, so the faults reach a stream that is already running.
        s->read(&frames, 1);
        // Another channel's fault does not reach it.
        MediaFault other;
        other.cutAfterMs = 0;
        m.source->faults().setFault(kind, 2, other);
        m.source->faults().setFault(kind, -1, fault);
        s->read(&frames); // what was due at the start
        // Frames due before the step must not be counted as part of the second.
        frames.clear();
        m.time->step(1000);
        s->read(&frames, 1000);
        QCOMPARE(s->state(), state);
        if (framesInASecond >= 0) {
            QCOMPARE(frames.size(), qsizetype(framesInASecond));
            return;
        }
        qint64 bytes = 0;
        for (const MediaFrame &f : frames)
            bytes += f.data.size();
        const qint64 biggest = 60000; // a key frame
        // Frames are served whole, so the last one may pass the limit. At 60000 bytes a second,
        // more than 30000 and at most 120000 are accepted.
        QVERIFY2(bytes > fault.bytesPerSecond / 2 && bytes <= fault.bytesPerSecond + biggest,
                 qPrintable(QString::number(bytes)));
        QVERIFY(s->msUntilNext() > 0);
    }

    void downloadCutAtAShareOfItsBytes()
    {
        Media m;
        MediaFault f;
        f.cutAtPercent = 40;
        m.source->faults().setFault(MediaKind::Download, 1, f);
        const RecordEntry r = findPair(*m.source, 1).a;
        auto s = m.source->openRecord(r, RecordPace::Download);
        const QList<MediaFrame> frames = readAll(*s);
        QCOMPARE(s->state(), MediaStream::State::Cut);
        // The cut comes right after the frame that reaches the share: with it the bytes are at 40
        // percent or more, without it still below. Multiplying by 100 avoids the rounding of a
        // division.
        QVERIFY(s->bytesRead() * 100 >= 40 * s->totalBytes());
        QVERIFY((s->bytesRead() - frames.back().data.size()) * 100 < 40 * s->totalBytes());
        // Another channel downloads in full.
        auto whole = m.source->openRecord(findPair(*m.source, 2).a, RecordPace::Download);
        readAll(*whole);
        QCOMPARE(whole->state(), MediaStream::State::Ended);
    }

    void cutNowBreaksOnlyTheOpenStreams()
    {
        Media m;
        auto one = m.source->openLive(1, StreamKind::Main);
        auto sub = m.source->openLive(1, StreamKind::Sub);
        auto otherChannel = m.source->openLive(2, StreamKind::Main);
        QSignalSpy changed(&m.source->faults(), &MediaFaults::changed);
        // Names a kind and a channel but no stream, so main and sub of channel 1 both break. It
        // hits what is open at this moment and leaves no lasting fault: the stream opened next
        // runs.
        m.source->faults().cutNow(MediaKind::Live, 1);
        QCOMPARE(changed.size(), 1);
        auto later = m.source->openLive(1, StreamKind::Main);
        QList<MediaFrame> frames;
        // The cut shows when the stream is read: no frame comes, and the state is Cut.
        QCOMPARE(one->read(&frames), 0);
        QCOMPARE(one->state(), MediaStream::State::Cut);
        QCOMPARE(sub->read(&frames), 0);
        QCOMPARE(sub->state(), MediaStream::State::Cut);
        QVERIFY(otherChannel->read(&frames) > 0);
        QVERIFY(later->read(&frames) > 0);

        m.source->faults().cutNow(MediaKind::Live, -1);
        later->read(&frames);
        otherChannel->read(&frames);
        QCOMPARE(later->state(), MediaStream::State::Cut);
        QCOMPARE(otherChannel->state(), MediaStream::State::Cut);
    }

    void channelFaultOverridesTheDevicesOne()
    {
        MediaFaults faults;
        MediaFault slow, end;
        slow.ratePercent = 10;
        end.withholdEnd = true;
        faults.setFault(MediaKind::Download, -1, slow);
        faults.setFault(MediaKind::Download, 3, end);
        // A channel's fault replaces the device's as a whole. The two are not merged, so channel 3
        // does not also get the 10 percent rate.
        QCOMPARE(faults.fault(MediaKind::Download, 3), end);
        QCOMPARE(faults.fault(MediaKind::Download, 0), slow);
        QCOMPARE(faults.fault(MediaKind::Playback, 3), MediaFault());
        faults.setFault(MediaKind::Download, -1, MediaFault());
        // Setting the default fault for the whole device has also dropped the one channel 3 had of
        // its own.
        QCOMPARE(faults.fault(MediaKind::Download, 3), MediaFault());
    }

    // Sends commands as JSON objects and checks their effect on the device's media source, by the
    // stored faults, the counters and the signals. A refused command must answer with ok false.
    void controlCommands()
    {
        FleetConfig fleet;
        QString error;
        QVERIFY(parseFleet(R"({"devices":[{"name":"d","profile":"dvr","channels":4,
            "mediaSeed":42,"recordEnd":"2024-05-20","users":[{"name":"a","password":"p"}]}]})",
                           &fleet, &error));
        Simulator sim(fleet);
        MediaSource *media = sim.device(QStringLiteral("d"))->mediaSource();
        // Takes the request by value, so the device name is added to a copy and each call states
        // only what differs.
        auto run = [&](QJsonObject request) {
            request.insert(QStringLiteral("device"), QStringLiteral("d"));
            return sim.command(request);
        };
        auto ok = [&](const QJsonObject &request) { return run(request)["ok"].toBool(); };

        QVERIFY(ok({{"cmd", "mediaFault"}, {"kind", "download"}, {"channel", 2},
                    {"cutAtPercent", 40}, {"withholdEnd", true}}));
        MediaFault want;
        want.cutAtPercent = 40;
        want.withholdEnd = true;
        // Compares the whole fault, so fields the command did not name must have kept their
        // defaults.
        QCOMPARE(media->faults().fault(MediaKind::Download, 2), want);
        // Without a channel the fault holds for the whole device, so channel 3 sees it.
        QVERIFY(ok({{"cmd", "mediaFault"}, {"kind", "live"}, {"ratePercent", 30}}));
        QCOMPARE(media->faults().fault(MediaKind::Live, 3).ratePercent, 30);
        QVERIFY(!ok({{"cmd", "mediaFault"}, {"kind", "radio"}}));
        // The device has four channels, numbered 0 to 3.
        QVERIFY(!ok({{"cmd", "mediaFault"}, {"kind", "live"}, {"channel", 4}}));
        QVERIFY(!ok({{"cmd", "mediaFault"}, {"kind", "live"}, {"ratePercent", 0}}));
        QVERIFY(ok({{"cmd", "mediaClear"}}));
        QCOMPARE(media->faults().fault(MediaKind::Download, 2), MediaFault());

        QVERIFY(ok({{"cmd", "mediaCut"}, {"kind", "playback"}, {"channel", 1}}));
        // A cut is counted per kind and channel, so channel 0 stays at zero.
        QCOMPARE(media->faults().cutCount(MediaKind::Playback, 1), 1u);
        QCOMPARE(media->faults().cutCount(MediaKind::Playback, 0), 0u);

        QSignalSpy talk(&media->faults(), &MediaFaults::talkEndRequested);
        QSignalSpy status(&media->faults(), &MediaFaults::statusRequested);
        QVERIFY(ok({{"cmd", "talkEnd"}}));
        QCOMPARE(talk.size(), 1);
        QVERIFY(ok({{"cmd", "streamStatus"}, {"channel", 1}, {"stream", "sub"}, {"code", 208}}));
        QVERIFY(ok({{"cmd", "streamStatus"}, {"code", 306}}));
        QVERIFY(!ok({{"cmd", "streamStatus"}, {"code", 99}}));
        QVERIFY(!ok({{"cmd", "streamStatus"}, {"stream", "fourth"}, {"code", 308}}));
        // Two accepted and two refused commands: a refused one must not emit the signal.
        QCOMPARE(status.size(), 2);
        // The stream is passed as a number, 1 for sub and, further down, 0 for main. A channel or
        // stream left out becomes -1.
        QCOMPARE(status[0], (QVariantList{1, 1, 208u}));
        QCOMPARE(status[1], (QVariantList{-1, -1, 306u}));
        QSignalSpy malformed(&media->faults(), &MediaFaults::malformedRequested);
        QVERIFY(ok({{"cmd", "mediaMalformed"}, {"channel", 2}, {"stream", "main"}}));
        QVERIFY(ok({{"cmd", "mediaMalformed"}}));
        QVERIFY(!ok({{"cmd", "mediaMalformed"}, {"channel", 4}}));
        QCOMPARE(malformed.size(), 2);
        QCOMPARE(malformed[0], (QVariantList{2, 0}));
        QCOMPARE(malformed[1], (QVariantList{-1, -1}));
        QVERIFY(ok({{"cmd", "mediaFault"}, {"kind", "live"}, {"refuse", true}}));
        QVERIFY(media->faults().fault(MediaKind::Live, 1).refuse);
        QVERIFY(ok({{"cmd", "mediaFault"}, {"kind", "live"}, {"channel", 3}, {"malformed", true}}));
        QVERIFY(media->faults().fault(MediaKind::Live, 3).malformed);
        QVERIFY(!media->faults().fault(MediaKind::Live, 1).malformed);
        QVERIFY(ok({{"cmd", "mediaClear"}}));

        const QJsonObject month = run({{"cmd", "records"}, {"channel", 1}, {"month", "2024-05"}});
        QStringList days;
        for (const QDate &d : media->recordDays(1, 2024, 5))
            days.append(d.toString(Qt::ISODate));
        QCOMPARE(month["days"].toVariant().toStringList(), days);
        // The last day the month search named is certain to have records, so the first item below
        // exists.
        const QString day = days.last();
        const QJsonArray items =
            run({{"cmd", "records"}, {"channel", 1}, {"day", day}})["records"].toArray();
        const auto records = media->recordsOfDay(1, QDate::fromString(day, Qt::ISODate));
        QCOMPARE(items.size(), records.size());
        QCOMPARE(items[0]["file"].toString(), records[0].fileName);
        QCOMPARE(items[0]["size"].toInteger(), qint64(records[0].sizeBytes));
        // The reply gives times as ISO text; read back, the end must be the same microsecond value
        // as in the index.
        QCOMPARE(DeviceClock::toUs(QDateTime::fromString(items[0]["end"].toString(), Qt::ISODate)),
                 records[0].endUs);
        QVERIFY(!ok({{"cmd", "records"}, {"channel", 1}, {"month", "May"}}));
        QVERIFY(!ok({{"cmd", "records"}, {"channel", 9}, {"day", day}}));
    }
};

OCELLUS_TEST_MAIN_CORE(TestDevsimMedia)
#include "tst_devsimmedia.moc"
