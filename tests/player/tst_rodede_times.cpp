// Times from a device or a file may be any value of their type: the play
// clock, a live instance with its cushion, the record writers and the
// readers take them without overflowing (the sanitized suite,
// scripts/test.sh --sanitize, turns any overflow into a failure) and
// without a result past the limits.

#include "playerutil.h"
#include "rodede/playclock.h"
#include "rodede/saturating.h"

#include "support/testhome.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QApplication>
#include <QTest>

#include <climits>

using namespace playertest;

namespace {

// Fits in int64_t by itself, but Jump + Jump, or Jump minus -Jump, is 2^63, one more than
// INT64_MAX.
constexpr int64_t Jump = int64_t(1) << 62;

// The time fakeNow reports. A test moves the clock forwards or backwards by storing a value here,
// without waiting.
std::atomic<int64_t> g_nowUs{0};
int64_t fakeNow()
{
    return g_nowUs.load();
}

// Key frame, then frames alternating between the two times.
std::vector<rodede::MediaPacket> hostileStream(int64_t first, int64_t second)
{
    // The payloads are real encoded video, so just the times are unusual. With first = INT64_MIN
    // and second = INT64_MAX the four packets are stamped min, max, min, max, and the first alone
    // is marked as key.
    const auto loop = testmedia::VideoLoop::get(testmedia::Resolution::CIF, 1);
    std::vector<rodede::MediaPacket> packets;
    for (int i = 0; i < 4; ++i) {
        rodede::MediaPacket p;
        p.data = loop->frames()[size_t(i)].data;
        p.key = i == 0;
        p.timeUs = i % 2 ? second : first;
        packets.push_back(p);
    }
    return packets;
}

} // namespace

// The rows of initTestCase_data are global: Qt Test repeats each test function for every one of
// them, and QFETCH_GLOBAL reads the current pair. saturatingHelpers does not use the pair but is
// repeated too, its 7 rows times 7 pairs giving 49 runs.
class TstRodedeTimes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QCOMPARE(RODedeInitPlayLib(0, 0, 0), RODEDE_OK); }
    void cleanupTestCase()
    {
        // A failed check in playClock returns before that test removes fakeNow, so it is removed
        // here as well, before the library is closed.
        rodede::setMonotonicSource(nullptr);
        RODedeDeinitPlayLib();
    }

    void saturatingHelpers_data()
    {
        QTest::addColumn<qint64>("a");
        QTest::addColumn<qint64>("b");
        QTest::addColumn<qint64>("sum");
        QTest::addColumn<qint64>("difference");
        QTest::newRow("zero") << qint64(0) << qint64(0) << qint64(0) << qint64(0);
        QTest::newRow("-1") << qint64(-1) << qint64(1) << qint64(0) << qint64(-2);
        QTest::newRow("max + 1") << qint64(INT64_MAX) << qint64(1) << qint64(INT64_MAX)
                                 << qint64(INT64_MAX - 1);
        QTest::newRow("min - 1") << qint64(INT64_MIN) << qint64(-1) << qint64(INT64_MIN)
                                 << qint64(INT64_MIN + 1);
        // The sum is exactly -1 and must not be clamped, while the difference, 2^64 - 1, is
        // clamped to the maximum. The next row mirrors this at the minimum.
        QTest::newRow("max - min") << qint64(INT64_MAX) << qint64(INT64_MIN) << qint64(-1)
                                   << qint64(INT64_MAX);
        QTest::newRow("min - max") << qint64(INT64_MIN) << qint64(INT64_MAX) << qint64(-1)
                                   << qint64(INT64_MIN);
        QTest::newRow("2^62 + 2^62") << qint64(Jump) << qint64(Jump) << qint64(INT64_MAX)
                                     << qint64(0);
    }
    void saturatingHelpers()
    {
        QFETCH(qint64, a);
        QFETCH(qint64, b);
        QFETCH(qint64, sum);
        QFETCH(qint64, difference);
        QCOMPARE(qint64(rodede::satAdd(a, b)), sum);
        QCOMPARE(qint64(rodede::satSub(a, b)), difference);
        // Three halves of either limit is out of range even after the division, so the result
        // stays at that limit. In the last case -INT64_MIN is 2^63, one above the maximum, and
        // must clamp instead of wrapping back to the minimum.
        QCOMPARE(qint64(rodede::satMulDiv(INT64_MAX, 3, 2)), qint64(INT64_MAX));
        QCOMPARE(qint64(rodede::satMulDiv(INT64_MIN, 3, 2)), qint64(INT64_MIN));
        QCOMPARE(qint64(rodede::satMulDiv(INT64_MIN, -1, 1)), qint64(INT64_MAX));
    }

    // Pairs of first and second time. They go from ordinary values to both limits in either order,
    // and to steps of 2^62 and 2^63, so that differences overflow as well as sums.
    void initTestCase_data()
    {
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("second");
        QTest::newRow("0, 0") << qint64(0) << qint64(0);
        QTest::newRow("-1, 0") << qint64(-1) << qint64(0);
        QTest::newRow("min, max") << qint64(INT64_MIN) << qint64(INT64_MAX);
        QTest::newRow("max, min") << qint64(INT64_MAX) << qint64(INT64_MIN);
        QTest::newRow("+2^62 jumps") << qint64(0) << qint64(Jump);
        QTest::newRow("-2^62 jumps") << qint64(0) << qint64(-Jump);
        QTest::newRow("2^62 to -2^62") << qint64(Jump) << qint64(-Jump);
    }

    void playClock()
    {
        QFETCH_GLOBAL(qint64, first);
        QFETCH_GLOBAL(qint64, second);
        // Set before fakeNow is installed, so the clock's first reading is already first.
        g_nowUs = first;
        rodede::setMonotonicSource(&fakeNow);
        rodede::PlayClock clock;
        clock.anchor(first);
        g_nowUs = second;
        QVERIFY(clock.now() != INT64_MIN); // still anchored, whatever the times
        QVERIFY(clock.realUntil(second) >= 0);
        QVERIFY(clock.realUntil(first) >= 0);
        // The rate changes once after the jump to second and again after the jump back to first,
        // so scaling meets a large step in both directions.
        clock.setRate(16, 1);
        g_nowUs = first;
        clock.setRate(1, 16);
        QVERIFY(clock.now() != INT64_MIN);
        // Paused before the seek, so that now() can be compared with an exact position.
        clock.setPaused(true);
        clock.seek(second);
        // now() keeps INT64_MIN for a clock without an anchor, as the checks above rely on. A seek
        // to that value therefore lands one higher: the pair "max, min" expects INT64_MIN + 1, the
        // others expect second itself.
        QCOMPARE(qint64(clock.now()), second == INT64_MIN ? qint64(INT64_MIN + 1) : second);
        clock.setPaused(false);
        QVERIFY(clock.realUntil(first) >= 0);
        rodede::setMonotonicSource(nullptr);
    }

    void recordAndRead()
    {
        QFETCH_GLOBAL(qint64, first);
        QFETCH_GLOBAL(qint64, second);
        QTemporaryDir dir;
        // One recording per container, each under its own name in a directory that is removed with
        // dir.
        for (const char *name : {"t.rf", "t.mp4", "t.avi"}) {
            const std::string path = dir.filePath(QLatin1String(name)).toStdString();
            {
                // The inner block closes and destroys the recorder before the same path is opened
                // for reading. What write returns is not checked, as a container may turn such
                // times down.
                auto recorder = rodede::Recorder::create(path, 0);
                QVERIFY(recorder);
                for (const rodede::MediaPacket &p : hostileStream(first, second))
                    recorder->write(p);
                recorder->close();
            }
            auto reader = rodede::MediaReader::open(path);
            if (!reader)
                continue; // a container may refuse such times; it must not overflow
            int64_t start = 0, end = 0;
            reader->timeRange(&start, &end);
            rodede::MediaPacket p;
            // Seeks to both limits and both recorded times, then reads up to three packets from
            // there, stopping early if next fails. No position or packet is compared: the point is
            // that the calls finish without overflow.
            for (int64_t t : {int64_t(INT64_MIN), int64_t(first), int64_t(second), int64_t(INT64_MAX)}) {
                reader->seek(t);
                for (int i = 0; i < 3 && reader->next(&p); ++i) {
                }
            }
        }
    }

    // A live instance paces frames against its cushion and watches for
    // midnight with every frame's time.
    void liveInstance()
    {
        QFETCH_GLOBAL(qint64, first);
        QFETCH_GLOBAL(qint64, second);
        const RODedePort port = RODedeCreatePlayInstance(RODEDE_KIND_LIVE);
        QVERIFY(port);
        // Destroys the instance on early returns too, since a failed check leaves the function at
        // once.
        const auto destroy = qScopeGuard([port] { RODedeDestroyPlayInstance(port); });
        QCOMPARE(RODedeSetCushionRange(port, 1, 200), RODEDE_OK);
        QCOMPARE(RODedeStartPlay(port), RODEDE_OK);
        for (const rodede::MediaPacket &p : hostileStream(first, second)) {
            const auto frame = testmedia::makeNetFrame(
                RODEDE_FRAME_VIDEO_H264, p.key ? RODEDE_FRAME_FLAG_KEY : 0, 0, p.timeUs,
                p.data.data(), p.data.size());
            // Input must be accepted whatever the time stamp. In the pair "min, max" neighbouring
            // frames lie 2^64 - 1 microseconds apart, more than int64_t can hold as a difference.
            QCOMPARE(RODedeInputNetFrame(port, frame.data(), int(frame.size())), RODEDE_OK);
        }
        QVERIFY(drained(port));
    }
};

OCELLUS_TEST_MAIN(TstRodedeTimes)
#include "tst_rodede_times.moc"
