// Remote playback of the device network library into the player: every
// frame in order while the player fills up and drains, a seek, device-side
// thinning out, the end of the data, a broken stream and the end of
// callbacks at stop.

#include "support/dodiv/dodivfixture.h"
#include "support/dodiv/mediafixture.h"
#include "support/testhome.h"

#include "rodede/rodede.h"

#include <QTest>

#include <thread>

namespace {

// A playback feeding one player instance the way the client's adapter does:
// a frame the player finds full is refused (0) and offered again when the
// player asks for more data.
struct Playback
{
    struct Frame
    {
        quint32 sequence;
        qint64 timeUs;
        bool key;
        quint8 type;
    };

    std::mutex mutex;
    std::condition_variable cv;
    std::vector<Frame> frames;
    int refusals = 0;
    bool ended = false; // the player reported the end of the data
    RODedePort port = 0;
    std::atomic<DODivHandle> handle{0};
    std::atomic<bool> stopped{false};
    std::atomic<int> late{0};
    std::atomic<int> stopInsideAfter{0};

    Playback(int mode = RODEDE_MODE_FAST2 + 2)
    {
        port = RODedeCreatePlayInstance(RODEDE_KIND_PLAYBACK);
        RODedeSetCallbackMessageEx(port, &Playback::onMessage, this);
        RODedeStartPlay(port);
        RODedeSetPlayMode(port, mode, 0);
    }

    ~Playback()
    {
        stop();
        RODedeDestroyPlayInstance(port);
    }

    static int onFrame(const void *data, int length, void *user)
    {
        auto *p = static_cast<Playback *>(user);
        if (p->stopped)
            ++p->late;
        const int r = RODedeInputNetFrame(p->port, data, length);
        std::lock_guard lock(p->mutex);
        if (r == RODEDE_E_FULL) {
            ++p->refusals;
            p->cv.notify_all();
            return 0;
        }
        const RODedeFrameHeader h = headerOf(data);
        p->frames.push_back(Frame{h.sequence, h.timeUs, (h.flags & RODEDE_FRAME_FLAG_KEY) != 0,
                                  h.type});
        p->cv.notify_all();
        if (p->stopInsideAfter && int(p->frames.size()) == p->stopInsideAfter) {
            DODivHandle h2;
            while (!(h2 = p->handle.load()))
                std::this_thread::yield();
            DODivStopRecordPlay(&h2);
            p->stopped = true;
        }
        return 1;
    }

    static void onMessage(int32_t code, void *user)
    {
        auto *p = static_cast<Playback *>(user);
        if (code == RODEDE_MSG_NEED_DATA) {
            DODivReqRecordData(p->handle);
            return;
        }
        if (code == RODEDE_MSG_END) {
            std::lock_guard lock(p->mutex);
            p->ended = true;
            p->cv.notify_all();
        }
    }

    DODivHandle start(DODivHandle login, int channel, const QDateTime &begin, const QDateTime &end)
    {
        DODivRecordPlayParam param;
        std::memset(&param, 0, sizeof param);
        param.channel = channel;
        param.record_type = -1;
        param.begin = deviceTime(begin);
        param.end = deviceTime(end);
        param.frame_callback = &Playback::onFrame;
        param.user = this;
        handle = DODivStartRecordPlayEx(login, &param);
        return handle;
    }

    void stop()
    {
        DODivHandle h = handle.exchange(0);
        DODivStopRecordPlay(&h);
        stopped = true;
    }

    // Moves the stream the way the client does: the device goes to the
    // time, what it sent before is dropped, and so is what the player
    // holds; the player plays on in `mode`.
    bool moveTo(qint64 timeUs, int mode = RODEDE_MODE_PLAY)
    {
        if (DODivReposRecordData(handle, timeUs) != 1)
            return false;
        RODedeSetPlayMode(port, RODEDE_MODE_STOP, 0);
        RODedeSetPlayMode(port, mode, 0);
        return DODivReplayRecordData(handle) == 1;
    }

    template <typename Pred> bool waitFor(Pred pred, int ms = DeviceHangMs)
    {
        std::unique_lock lock(mutex);
        return cv.wait_for(lock, std::chrono::milliseconds(ms), pred);
    }

    size_t count()
    {
        std::lock_guard lock(mutex);
        return frames.size();
    }
};

} // namespace

class TestDodivPlayback : public DodivPlayerTest
{
    Q_OBJECT

protected:
    QJsonArray moreDevices() const override { return {recordingDevice("rec")}; }

    std::optional<IndexRecord> m_record;

private slots:
    void initTestCase()
    {
        DodivPlayerTest::initTestCase();
        m_record = longRecord(devsim, "rec", 3, 120);
        QVERIFY(m_record);
    }

    void playsEveryFrameToTheEnd()
    {
        Login login(port("rec"), "admin", AdminPassword);
        QVERIFY(login.online());
        // Twelve seconds from inside a record: from its key frame at the
        // start to the last frame before the end.
        const QDateTime begin = m_record->start.addSecs(5);
        const QDateTime end = begin.addSecs(12);
        Playback playback;
        QVERIFY(playback.start(login.handle, 3, begin, end));
        QVERIFY(playback.waitFor([&] { return playback.ended; }, 12000 + DeviceHangMs));
        std::lock_guard lock(playback.mutex);
        const auto &f = playback.frames;
        QVERIFY(!f.empty());
        // The player was full on the way and not a frame was lost.
        QVERIFY(playback.refusals > 0);
        QCOMPARE(f.back().type, quint8(RODEDE_FRAME_END));
        for (size_t i = 1; i + 1 < f.size(); ++i)
            QCOMPARE(f[i].sequence, f[i - 1].sequence + 1);
        QVERIFY(f.front().key);
        QCOMPARE(f.front().timeUs, micros(begin));
        QCOMPARE(f[f.size() - 2].timeUs, micros(end) - 40000);
        QCOMPARE(f.size() - 1, size_t(12 * 25));
    }

    void seeksWithinAGop()
    {
        Login login(port("rec"), "admin", AdminPassword);
        QVERIFY(login.online());
        const QDateTime begin = m_record->start;
        Playback playback(RODEDE_MODE_PLAY);
        QVERIFY(playback.start(login.handle, 3, begin, begin.addSecs(100)));
        // Paused, the player fills up and the stream holds.
        QVERIFY(playback.waitFor([&] { return !playback.frames.empty(); }));
        RODedeSetPlayMode(playback.port, RODEDE_MODE_PAUSE, 0);
        QVERIFY(playback.waitFor([&] { return playback.refusals > 0; }));
        const size_t before = playback.count();
        const quint32 lastSequence = playback.frames.back().sequence;

        const qint64 target = micros(begin.addMSecs(61300));
        QVERIFY(playback.moveTo(target));
        QVERIFY(playback.waitFor([&] { return playback.frames.size() > before + 10; }));
        std::lock_guard lock(playback.mutex);
        const Playback::Frame first = playback.frames[before];
        QVERIFY(first.key);
        QVERIFY2(first.timeUs <= target && first.timeUs > target - 1000000,
                 qPrintable(QString::number((target - first.timeUs) / 1000)));
        // Sequence numbers go on counting across the seek.
        QVERIFY(first.sequence > lastSequence);
        for (size_t i = before + 1; i < playback.frames.size(); ++i)
            QCOMPARE(playback.frames[i].sequence, playback.frames[i - 1].sequence + 1);
    }

    void deviceThinsOutFastPlayback()
    {
        Login login(port("rec"), "admin", AdminPassword);
        QVERIFY(login.online());
        const auto record = longRecord(devsim, "rec", 3, 600);
        QVERIFY(record);
        Playback playback(RODEDE_MODE_FAST2 + 2);
        QVERIFY(playback.start(login.handle, 3, record->start, record->start.addSecs(600)));
        QCOMPARE(DODivReqRecordPlayCtrol(playback.handle, DODIV_PLAY_KEY_FRAMES), 1);
        // The request holds for what the device sends after it. Before it
        // reads it, the device has sent what its send window and the socket
        // buffers hold: hundreds of small frames, which the player would
        // first show at eight times their pace, slower on a loaded machine.
        // A move behind the request drops them: from the move on, key
        // frames only.
        const size_t keysFrom = playback.count();
        const qint64 keysAt = micros(record->start.addSecs(300));
        QVERIFY(playback.moveTo(keysAt, RODEDE_MODE_FAST2 + 2));
        const auto keyRun = [&](size_t from) {
            size_t run = 0;
            for (size_t i = from; i < playback.frames.size(); ++i) {
                run = playback.frames[i].key ? run + 1 : 0;
                if (run >= 10)
                    return true;
            }
            return false;
        };
        QVERIFY(playback.waitFor([&] { return keyRun(keysFrom); }));
        QCOMPARE(DODivReqRecordPlayCtrol(playback.handle, 7), 0);
        // Back to every frame, the way the client leaves fast playback: the
        // stream moves to the time shown and the player drops its backlog.
        // The frames above reached the player; the time shown moves once it
        // decoded one.
        QTRY_VERIFY(RODedeGetCurPlayedTime(playback.port) >= keysAt);
        QCOMPARE(DODivReqRecordPlayCtrol(playback.handle, DODIV_PLAY_ALL_FRAMES), 1);
        const size_t mark = playback.count();
        QVERIFY(playback.moveTo(RODedeGetCurPlayedTime(playback.port)));
        QVERIFY(playback.waitFor([&] {
            return std::any_of(playback.frames.begin() + long(mark), playback.frames.end(),
                               [](const auto &f) { return !f.key; });
        }));
    }

    void brokenPlaybackEnds()
    {
        Login login(port("rec"), "admin", AdminPassword);
        QVERIFY(login.online());
        Playback playback(RODEDE_MODE_PLAY);
        QVERIFY(playback.start(login.handle, 3, m_record->start, m_record->start.addSecs(100)));
        QVERIFY(playback.waitFor([&] { return !playback.frames.empty(); }));
        QVERIFY(devsim.ok(cmd("mediaCut", "rec", {{"kind", "playback"}, {"channel", 3}})));
        // Flow on: the cut comes at the device's next read.
        RODedeSetPlayMode(playback.port, RODEDE_MODE_FAST32, 0);
        QVERIFY(playback.waitFor([&] {
            return !playback.frames.empty() && playback.frames.back().type == RODEDE_FRAME_END;
        }));
        QVERIFY(playback.waitFor([&] { return playback.ended; }));
        // A second end would follow the first at once; nothing marks "none".
        QTest::qWait(100);
        std::lock_guard lock(playback.mutex);
        QCOMPARE(std::count_if(playback.frames.begin(), playback.frames.end(),
                               [](const auto &f) { return f.type == RODEDE_FRAME_END; }),
                 1);
        QCOMPARE(login.events.codesNow(), std::vector<int>{DODIV_STATUS_ONLINE});
    }

    void refusedPlaybacks_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("daysAfterLast");
        QTest::newRow("no such channel") << 45 << -5;
        QTest::newRow("no records in the span") << 3 << 10;
    }

    void refusedPlaybacks()
    {
        QFETCH(int, channel);
        QFETCH(int, daysAfterLast);
        Login login(port("rec"), "admin", AdminPassword);
        QVERIFY(login.online());
        const QDateTime begin(QDate(2024, 3, 20).addDays(daysAfterLast), QTime(0, 0));
        Playback playback;
        QCOMPARE(playback.start(login.handle, channel, begin, begin.addSecs(3600)), 0u);
        // An end before the begin is never sent.
        QCOMPARE(playback.start(login.handle, 3, begin, begin.addSecs(-1)), 0u);
    }

    void noCallbackAfterStop()
    {
        Login login(port("rec"), "admin", AdminPassword);
        QVERIFY(login.online());
        for (int round = 0; round < 5; ++round) {
            Playback playback(RODEDE_MODE_FAST32);
            QVERIFY(playback.start(login.handle, 3, m_record->start, m_record->start.addSecs(100)));
            QVERIFY(playback.waitFor([&] { return playback.frames.size() > size_t(5 + round); }));
            playback.stop();
            const size_t n = playback.count();
            // Frames came at 32 times their pace: a late one would show at
            // once, and nothing else marks "none".
            QTest::qWait(50);
            QCOMPARE(playback.late.load(), 0);
            QCOMPARE(playback.count(), n);
        }
        // From inside the frame callback: nothing follows that call.
        for (int round = 0; round < 5; ++round) {
            Playback playback(RODEDE_MODE_FAST32);
            playback.stopInsideAfter = 2 + round;
            QVERIFY(playback.start(login.handle, 3, m_record->start, m_record->start.addSecs(100)));
            QTRY_VERIFY(playback.stopped.load());
            // As above.
            QTest::qWait(50);
            QCOMPARE(playback.late.load(), 0);
            QCOMPARE(playback.count(), size_t(2 + round));
            playback.handle = 0;
        }
    }
};

OCELLUS_TEST_MAIN_CORE(TestDodivPlayback)
#include "tst_dodivplayback.moc"
