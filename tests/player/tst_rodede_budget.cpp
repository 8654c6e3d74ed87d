// The player's one byte budget over every input queue and record: a live
// stream past it loses frames up to its next key frame, counted and logged
// once a minute; a playback stream is held back; a record writes its group
// out; and every byte comes back.

#include "rodede/bytebudget.h"
#include "rodede/inputqueue.h"
#include "rodede/recordsink.h"
#include "rodede/rodede.h"
#include "rodede/rodedetest.h"
#include "testmedia/testmedia.h"

#include "support/testhome.h"

#include <QTemporaryDir>
#include <QTest>

#include <atomic>

using rodede::ByteBudget;
using rodede::InputQueue;
using rodede::MediaPacket;

namespace {

constexpr int64_t kFrameBytes = 1000;

std::vector<uint8_t> netFrame(uint8_t type, bool key, int64_t timeUs)
{
    const std::vector<uint8_t> payload(static_cast<size_t>(kFrameBytes), static_cast<uint8_t>(timeUs));
    return testmedia::makeNetFrame(type, key ? RODEDE_FRAME_FLAG_KEY : 0, 0, timeUs,
                                   payload.data(), payload.size());
}

int input(InputQueue &queue, uint8_t type, bool key, int64_t timeUs)
{
    const auto f = netFrame(type, key, timeUs);
    return queue.input(1, f.data(), int(f.size()));
}

// The times of the frames a live queue hands out, until it is empty.
QList<int64_t> drain(InputQueue &queue)
{
    QList<int64_t> times;
    MediaPacket p;
    bool needData;
    // A live queue is read with waitTake; takeFrame reads the same items
    // without blocking on an empty queue.
    while (queue.takeFrame(&p, &needData))
        times << p.timeUs;
    return times;
}

std::atomic<int64_t> g_nowUs{0};
int64_t fakeNow()
{
    return g_nowUs.load();
}

QStringList g_warnings;
QtMessageHandler g_previousHandler = nullptr;
void collectWarnings(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtWarningMsg && text.contains(QLatin1String("memory budget")))
        g_warnings << text;
    else
        g_previousHandler(type, context, text);
}

MediaPacket packet(bool key, int64_t timeUs, size_t bytes = size_t(kFrameBytes))
{
    MediaPacket p;
    p.data.assign(bytes, uint8_t(0));
    p.timeUs = timeUs;
    p.key = key;
    return p;
}

} // namespace

class TstRodedeBudget : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QCOMPARE(ByteBudget::global().used(), int64_t(0));
        g_warnings.clear();
    }
    void cleanup()
    {
        rodede::setMonotonicSource(nullptr);
        RODedeSetBufferBudget(0);
        QCOMPARE(ByteBudget::global().used(), int64_t(0));
    }

    void liveStreamDropsUpToTheNextKeyFrame()
    {
        RODedeSetBufferBudget(3 * kFrameBytes);
        InputQueue queue(RODEDE_KIND_LIVE, {});
        QCOMPARE(input(queue, RODEDE_FRAME_VIDEO_H264, true, 1), RODEDE_OK);
        QCOMPARE(input(queue, RODEDE_FRAME_VIDEO_H264, false, 2), RODEDE_OK);
        QCOMPARE(input(queue, RODEDE_FRAME_VIDEO_H264, false, 3), RODEDE_OK);
        // Past the budget: dropped, and so is what depends on it even once
        // there is room again.
        QCOMPARE(input(queue, RODEDE_FRAME_VIDEO_H264, false, 4), RODEDE_OK);
        MediaPacket first;
        bool needData;
        QVERIFY(queue.takeFrame(&first, &needData));
        QCOMPARE(first.timeUs, 1);
        QCOMPARE(input(queue, RODEDE_FRAME_VIDEO_H264, false, 5), RODEDE_OK);
        // Sound does not wait for a key frame.
        QCOMPARE(input(queue, RODEDE_FRAME_AUDIO_PCMU, false, 6), RODEDE_OK);
        QCOMPARE(input(queue, RODEDE_FRAME_VIDEO_H264, true, 7), RODEDE_OK);
        QCOMPARE(drain(queue), (QList<int64_t>{2, 3, 6}));
        QCOMPARE(queue.framesOverBudget.load(), uint64_t(3));
        QCOMPARE(queue.framesDropped.load(), uint64_t(0));
        QCOMPARE(ByteBudget::global().used(), int64_t(0));
        QCOMPARE(input(queue, RODEDE_FRAME_VIDEO_H264, true, 8), RODEDE_OK);
        QCOMPARE(input(queue, RODEDE_FRAME_VIDEO_H264, false, 9), RODEDE_OK);
        QCOMPARE(drain(queue), (QList<int64_t>{8, 9}));
    }

    // Queues share one budget: one stream's giant frames cost the frames of
    // whichever stream comes too late, never memory beyond the limit.
    void queuesShareOneBudget()
    {
        RODedeSetBufferBudget(4 * kFrameBytes);
        InputQueue a(RODEDE_KIND_LIVE, {});
        InputQueue b(RODEDE_KIND_LIVE, {});
        for (int i = 0; i < 4; ++i)
            input(a, RODEDE_FRAME_VIDEO_H264, i == 0, i);
        QCOMPARE(ByteBudget::global().used(), 4 * kFrameBytes);
        input(b, RODEDE_FRAME_VIDEO_H264, true, 100);
        QCOMPARE(b.framesOverBudget.load(), uint64_t(1));
        QCOMPARE(ByteBudget::global().used(), 4 * kFrameBytes);
        a.clear();
        QCOMPARE(ByteBudget::global().used(), int64_t(0));
        input(b, RODEDE_FRAME_VIDEO_H264, true, 101);
        QCOMPARE(drain(b), QList<int64_t>{101});
        // What a queue still holds when it goes is given back.
        input(b, RODEDE_FRAME_VIDEO_H264, true, 102);
    }

    void dropsAreLoggedOncePerMinute()
    {
        g_nowUs = 1'000'000;
        rodede::setMonotonicSource(&fakeNow);
        RODedeSetBufferBudget(kFrameBytes);
        InputQueue queue(RODEDE_KIND_LIVE, {});
        g_previousHandler = qInstallMessageHandler(collectWarnings);
        input(queue, RODEDE_FRAME_VIDEO_H264, true, 0);
        for (int i = 1; i <= 10; ++i)
            input(queue, RODEDE_FRAME_VIDEO_H264, false, i);
        g_nowUs += 59'000'000;
        for (int i = 11; i <= 20; ++i)
            input(queue, RODEDE_FRAME_VIDEO_H264, false, i);
        const QStringList withinAMinute = g_warnings;
        g_nowUs += 1'000'000;
        input(queue, RODEDE_FRAME_VIDEO_H264, false, 21);
        qInstallMessageHandler(g_previousHandler);
        QCOMPARE(withinAMinute.size(), 1);
        QVERIFY2(withinAMinute[0].contains(QLatin1String(" 1 frames")), qPrintable(withinAMinute[0]));
        QCOMPARE(g_warnings.size(), 2);
        QVERIFY2(g_warnings[1].contains(QLatin1String(" 20 frames")), qPrintable(g_warnings[1]));
        QCOMPARE(queue.framesOverBudget.load(), uint64_t(21));
    }

    // A playback stream is paced by its reader: held back, nothing lost, and
    // never stalled behind other streams.
    void playbackIsHeldBackNotDropped()
    {
        RODedeSetBufferBudget(kFrameBytes);
        InputQueue other(RODEDE_KIND_LIVE, {});
        input(other, RODEDE_FRAME_VIDEO_H264, true, 0);
        InputQueue playback(RODEDE_KIND_PLAYBACK, {});
        QCOMPARE(input(playback, RODEDE_FRAME_VIDEO_H264, true, 1), RODEDE_OK);
        QCOMPARE(input(playback, RODEDE_FRAME_VIDEO_H264, false, 2), RODEDE_E_FULL);
        QCOMPARE(playback.framesOverBudget.load(), uint64_t(0));
        other.clear();
        MediaPacket p;
        bool needData = false;
        QVERIFY(playback.takeFrame(&p, &needData));
        QVERIFY(needData);
        QCOMPARE(input(playback, RODEDE_FRAME_VIDEO_H264, false, 2), RODEDE_OK);
        QCOMPARE(drain(playback), QList<int64_t>{2});
    }

    // Past the budget a record writes its held group at once: the file
    // loses no frame and the budget gets its bytes back.
    void recordWritesItsGroupOutPastTheBudget()
    {
        QTemporaryDir dir;
        const std::string path = dir.filePath(QStringLiteral("a.rf")).toStdString();
        RODedeSetBufferBudget(2 * kFrameBytes);
        {
            rodede::RecordSink sink;
            QCOMPARE(sink.start(path.c_str(), nullptr, 0), RODEDE_OK);
            sink.write(packet(true, 1'000'000));
            for (int i = 2; i <= 5; ++i) {
                sink.write(packet(false, i * 1'000'000));
                QVERIFY(ByteBudget::global().used() <= 2 * kFrameBytes);
            }
            int64_t firstUs = 0, lastUs = 0;
            QCOMPARE(sink.stop(&firstUs, &lastUs), RODEDE_OK);
            QCOMPARE(lastUs, 5'000'000);
        }
        auto reader = rodede::MediaReader::open(path);
        QVERIFY(reader);
        MediaPacket p;
        QList<int64_t> times;
        while (reader->next(&p))
            times << p.timeUs;
        QCOMPARE(times, (QList<int64_t>{1'000'000, 2'000'000, 3'000'000, 4'000'000, 5'000'000}));
    }

    // A record may hold a frame by taking its buffer instead of copying it:
    // the caller refills the same packet for the next frame, as the live
    // loop does, and the held slots' buffers go round from group to group.
    // The file has every frame as given, and the budget is charged what is
    // held, not what was handed back.
    void recordHoldsFramesCopiedOrTaken_data()
    {
        QTest::addColumn<bool>("taking");
        QTest::newRow("copied") << false;
        QTest::newRow("taken") << true;
    }
    void recordHoldsFramesCopiedOrTaken()
    {
        QFETCH(bool, taking);
        QTemporaryDir dir;
        const std::string path = dir.filePath(QStringLiteral("a.rf")).toStdString();
        struct Frame
        {
            bool key;
            size_t bytes;
        };
        // Groups of different lengths and sizes, so that a slot's buffer
        // from one group is too small or too large for the next.
        const std::vector<Frame> frames = {{true, 3000}, {false, 200},  {false, 900},
                                           {true, 100},  {false, 2500}, {false, 50},
                                           {false, 700}, {true, 1200},  {false, 10}};
        {
            rodede::RecordSink sink;
            QCOMPARE(sink.start(path.c_str(), nullptr, 0), RODEDE_OK);
            MediaPacket p;
            int64_t held = 0;
            for (size_t i = 0; i < frames.size(); ++i) {
                p.data.assign(frames[i].bytes, uint8_t(i + 1));
                p.timeUs = int64_t(i + 1) * 40000;
                p.key = frames[i].key;
                held = frames[i].key ? int64_t(frames[i].bytes) : held + int64_t(frames[i].bytes);
                if (taking)
                    sink.writeTaking(p);
                else
                    sink.write(p);
                QCOMPARE(ByteBudget::global().used(), held);
            }
            QCOMPARE(sink.stop(nullptr, nullptr), RODEDE_OK);
        }
        auto reader = rodede::MediaReader::open(path);
        QVERIFY(reader);
        MediaPacket p;
        size_t i = 0;
        for (; reader->next(&p); ++i) {
            QVERIFY(i < frames.size());
            QCOMPARE(p.timeUs, int64_t(i + 1) * 40000);
            QCOMPARE(p.key, frames[i].key);
            QCOMPARE(p.data, std::vector<uint8_t>(frames[i].bytes, uint8_t(i + 1)));
        }
        QCOMPARE(i, frames.size());
    }

    // The budget counts the bytes of the frames queued; the buffers that
    // carry them are reused from frame to frame. A key frame's large buffer
    // must not go on carrying small frames: a queue a few seconds deep would
    // end up with a key frame's buffer for every frame, far more memory than
    // the budget counts.
    void queuedFramesKeepBuffersOfTheirSize_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("depth");
        QTest::newRow("live, taken at once") << int(RODEDE_KIND_LIVE) << 1;
        QTest::newRow("live, a second queued") << int(RODEDE_KIND_LIVE) << 30;
        QTest::newRow("playback, a second queued") << int(RODEDE_KIND_PLAYBACK) << 30;
    }

    void queuedFramesKeepBuffersOfTheirSize()
    {
        QFETCH(int, kind);
        QFETCH(int, depth);
        InputQueue queue(kind, {});
        constexpr int kGop = 25;
        const auto frameBytes = [](int i) {
            return i % kGop == 0 ? size_t(60000) : size_t(400 + (i * 137) % 1200);
        };
        MediaPacket p;
        bool needData;
        int taken = 0;
        size_t worstCapacity = 0, itsSize = 0;
        // Takes the next frame; false when it is not the one sent next.
        const auto take = [&] {
            if (!queue.takeFrame(&p, &needData) || p.data.size() != frameBytes(taken))
                return false;
            ++taken;
            if (p.data.capacity() > 2 * p.data.size() + 4096 &&
                p.data.capacity() > worstCapacity) {
                worstCapacity = p.data.capacity();
                itsSize = p.data.size();
            }
            return true;
        };
        for (int i = 0; i < 10 * kGop; ++i) {
            const std::vector<uint8_t> payload(frameBytes(i), uint8_t(i));
            const auto f = testmedia::makeNetFrame(RODEDE_FRAME_VIDEO_H264,
                                                   i % kGop == 0 ? RODEDE_FRAME_FLAG_KEY : 0,
                                                   uint32_t(i), i, payload.data(), payload.size());
            QCOMPARE(queue.input(1, f.data(), int(f.size())), RODEDE_OK);
            if (i + 1 >= depth)
                QVERIFY(take());
        }
        while (taken < 10 * kGop)
            QVERIFY(take());
        QVERIFY2(worstCapacity == 0, qPrintable(QStringLiteral("a frame of %1 bytes in a buffer of %2")
                                                    .arg(itsSize)
                                                    .arg(worstCapacity)));
    }

    // A long group of pictures (a key frame lost on the way) followed by
    // short ones: the sink keeps buffers for about the groups it writes
    // now, not for the longest it ever held, however it was given frames.
    void recordKeepsBuffersOfRecentGroups_data()
    {
        QTest::addColumn<bool>("taking");
        QTest::newRow("copied") << false;
        QTest::newRow("taken") << true;
    }

    void recordKeepsBuffersOfRecentGroups()
    {
        QFETCH(bool, taking);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const std::string path = dir.filePath(QStringLiteral("a.rf")).toStdString();
        constexpr size_t kBytes = 8000;
        rodede::RecordSink sink;
        QCOMPARE(sink.start(path.c_str(), nullptr, 0), RODEDE_OK);
        MediaPacket p;
        int64_t timeUs = 0;
        const auto group = [&](int frames) {
            for (int i = 0; i < frames; ++i) {
                p.data.assign(kBytes, uint8_t(i));
                p.timeUs = timeUs += 40000;
                p.key = i == 0;
                if (taking)
                    sink.writeTaking(p);
                else
                    sink.write(p);
            }
        };
        group(300);
        for (int n = 0; n < 20; ++n)
            group(10);
        group(1); // the last short group goes out
        QVERIFY2(sink.keptBytes() <= 12 * kBytes * 5 / 4,
                 qPrintable(QString::number(sink.keptBytes())));
        QCOMPARE(sink.stop(nullptr, nullptr), RODEDE_OK);
    }
};

OCELLUS_TEST_MAIN_CORE(TstRodedeBudget)
#include "tst_rodede_budget.moc"
