// Two-way talk, firmware upgrade and the device log of the device network
// library against the emulator.

#include "support/dodiv/dodivfixture.h"
#include "support/dodiv/mediafixture.h"
#include "support/testhome.h"

#include "testmedia/testmedia.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

namespace {

// What a talk handed back: audio frames, and the NULL call that ends it.
struct Talk
{
    std::mutex mutex;
    std::condition_variable cv;
    QList<QByteArray> frames;
    int ends = 0;
    std::atomic<bool> stopped{false};
    std::atomic<int> late{0};

    static void onAudio(const void *data, int length, void *user)
    {
        auto *t = static_cast<Talk *>(user);
        if (t->stopped)
            ++t->late;
        std::lock_guard lock(t->mutex);
        if (data)
            t->frames.append(QByteArray(static_cast<const char *>(data), length));
        else
            ++t->ends;
        t->cv.notify_all();
    }

    template <typename Pred> bool waitFor(Pred pred, int ms = DeviceHangMs)
    {
        std::unique_lock lock(mutex);
        return cv.wait_for(lock, std::chrono::milliseconds(ms), pred);
    }
};

// The reports of one upgrade.
struct Upgrade
{
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<std::pair<int, intptr_t>> reports;
    std::vector<DODivProgressRecord> records;
    std::atomic<bool> stopped{false};
    std::atomic<int> late{0};

    static void onProgress(int code, const void *data, void *user)
    {
        auto *u = static_cast<Upgrade *>(user);
        if (u->stopped)
            ++u->late;
        std::lock_guard lock(u->mutex);
        if (code == DODIV_PROGRESS_RECORD) {
            DODivProgressRecord r;
            std::memcpy(&r, data, sizeof r);
            u->records.push_back(r);
        }
        u->reports.emplace_back(code, code == DODIV_PROGRESS_RECORD
                                          ? 0
                                          : reinterpret_cast<intptr_t>(data));
        u->cv.notify_all();
    }

    // The final code so far, 0 when none came; under the mutex.
    int endLocked() const
    {
        int end = 0;
        for (const auto &[code, value] : reports) {
            if (code != DODIV_UPGRADE_PROGRESS && code != DODIV_PROGRESS_RECORD)
                end = code;
        }
        return end;
    }
    int endCode()
    {
        std::lock_guard lock(mutex);
        return endLocked();
    }

    template <typename Pred> bool waitFor(Pred pred, int ms)
    {
        std::unique_lock lock(mutex);
        return cv.wait_for(lock, std::chrono::milliseconds(ms), pred);
    }

    // The final code, 0 when none came in time.
    int waitEnd(int ms = DeviceHangMs)
    {
        waitFor([&] { return endLocked() != 0; }, ms);
        return endCode();
    }
};

// The device log's reply, copied from the callback.
struct Log
{
    std::mutex mutex;
    std::condition_variable cv;
    int calls = 0;
    bool null = false;
    QByteArray block;

    static void onLog(const void *data, int length, void *user)
    {
        auto *l = static_cast<Log *>(user);
        std::lock_guard lock(l->mutex);
        ++l->calls;
        l->null = !data;
        if (data)
            l->block = QByteArray(static_cast<const char *>(data), length);
        l->cv.notify_all();
    }

    bool wait()
    {
        std::unique_lock lock(mutex);
        return cv.wait_for(lock, std::chrono::milliseconds(DeviceHangMs),
                           [&] { return calls > 0; });
    }

    QList<DODivLogRecord> records() const
    {
        QList<DODivLogRecord> out;
        DODivLogReply head;
        std::memcpy(&head, block.constData(), sizeof head);
        for (int i = 0; i < head.count; ++i) {
            DODivLogRecord r;
            std::memcpy(&r, block.constData() + sizeof head + size_t(i) * size_t(head.record_size),
                        sizeof r);
            out.append(r);
        }
        return out;
    }
};

// The bound on an upgrade of sixteen megabytes, which a loaded machine
// slows down; the wait ends as soon as the upgrade does.
constexpr int LargeUpgradeMs = 60000;

QByteArray audioFrame(quint32 sequence)
{
    const std::vector<uint8_t> tone = testmedia::g711Tone(400 + 50 * int(sequence), 40);
    const std::vector<uint8_t> frame = testmedia::makeNetFrame(
        RODEDE_FRAME_AUDIO_PCMU, 0, sequence, 1000000 + sequence * 40000, tone.data(), tone.size());
    return QByteArray(reinterpret_cast<const char *>(frame.data()), qsizetype(frame.size()));
}

} // namespace

class TestDodivTalk : public DodivFleetTest
{
    Q_OBJECT

private slots:
    void talkEchoesAndTheDeviceEndsIt()
    {
        Login login(port("dvr"), "admin", AdminPassword);
        QVERIFY(login.online());
        Talk talk;
        DODivTalkParam param{&Talk::onAudio, &talk, {nullptr, nullptr}};
        DODivHandle handle = DODivStartDualtalk(login.handle, &param);
        const auto stop = qScopeGuard([&] { DODivStopDualtalk(&handle); });
        QVERIFY(handle);
        QList<QByteArray> sent;
        for (quint32 i = 0; i < 10; ++i) {
            sent.append(audioFrame(i));
            QCOMPARE(DODivSendDualtalkData(handle, int(sent.last().size()), sent.last().constData()),
                     1);
        }
        QVERIFY(talk.waitFor([&] { return talk.frames.size() == 10; }));
        QCOMPARE(talk.frames, sent);
        // Not an audio frame: nothing goes out.
        QCOMPARE(DODivSendDualtalkData(handle, 5, "hello"), 0);

        QVERIFY(devsim.ok(cmd("talkEnd", "dvr")));
        QVERIFY(talk.waitFor([&] { return talk.ends > 0; }));
        // A second end call would come from the same round as the first;
        // stop waits for a round in progress, so after it none can follow.
        DODivStopDualtalk(&handle);
        QCOMPARE(handle, 0u);
        QCOMPARE(talk.ends, 1);
        QCOMPARE(login.events.codesNow(), std::vector<int>{DODIV_STATUS_ONLINE});
    }

    void noTalkCallbackAfterStop()
    {
        Login login(port("dvr"), "admin", AdminPassword);
        QVERIFY(login.online());
        Talk talk;
        DODivTalkParam param{&Talk::onAudio, &talk, {nullptr, nullptr}};
        DODivHandle handle = DODivStartDualtalk(login.handle, &param);
        const auto stop = qScopeGuard([&] {
            DODivHandle copy = handle;
            DODivStopDualtalk(&copy);
        });
        QVERIFY(handle);
        std::atomic<bool> sending{true};
        std::thread sender([&] {
            for (quint32 i = 0; sending; ++i) {
                const QByteArray f = audioFrame(i % 20);
                DODivSendDualtalkData(handle, int(f.size()), f.constData());
                // The pace of a talk, so the echoes keep coming.
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        const auto join = qScopeGuard([&] {
            sending = false;
            sender.join();
        });
        QVERIFY(talk.waitFor([&] { return talk.frames.size() > 20; }));
        DODivHandle copy = handle;
        DODivStopDualtalk(&copy);
        talk.stopped = true;
        // Nothing may come after the stop, and nothing marks "never": the
        // echoes were arriving every few milliseconds, so a late one would
        // show within this span.
        QTest::qWait(100);
        QCOMPARE(talk.late.load(), 0);
        QCOMPARE(talk.ends, 0); // stopped by the caller: no end call
    }

    void upgrade_data()
    {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("cameraRecords");
        QTest::addColumn<uint>("channelMask");
        QTest::newRow("the device itself") << QByteArray("OCFW") << 1 << 390 << 0 << 0u;
        // Two records (running, done) for each ticked camera.
        QTest::newRow("three of its cameras") << QByteArray("OCFW") << 4 << 390 << 6 << 0xbu;
        QTest::newRow("none of its cameras") << QByteArray("OCFW") << 5 << 390 << 0 << 0u;
        QTest::newRow("not a firmware") << QByteArray("JUNK") << 1 << 391 << 0 << 0u;
    }

    void upgrade()
    {
        QFETCH(QByteArray, start);
        QFETCH(int, type);
        QFETCH(int, end);
        QFETCH(int, cameraRecords);
        QFETCH(uint, channelMask);
        Login login(port("nvr"), "admin", AdminPassword);
        QVERIFY(login.online());
        QTemporaryDir dir;
        const QByteArray path = firmwareFile(dir, start, 700 * 1024).toUtf8();
        Upgrade upgrade;
        DODivUpgradeParam param{path.constData(), &Upgrade::onProgress, &upgrade, type,
                                channelMask};
        const DODivHandle handle = DODivStartRemoteUpgrade(login.handle, &param);
        const auto stop = qScopeGuard([&] { DODivStopRemoteUpgrade(handle); });
        QVERIFY(handle);
        QCOMPARE(upgrade.waitEnd(), end);
        // A second final code would come from a later round; stopped, the
        // stream has no more rounds.
        DODivStopRemoteUpgrade(handle);
        std::lock_guard lock(upgrade.mutex);
        // Rising percentages (to 100 when the device took the file), then
        // one final code.
        intptr_t last = -1;
        int finals = 0;
        for (const auto &[code, value] : upgrade.reports) {
            if (code == DODIV_UPGRADE_PROGRESS) {
                QVERIFY(value > last && value <= 100);
                last = value;
            } else if (code != DODIV_PROGRESS_RECORD) {
                ++finals;
            }
        }
        QCOMPARE(last, intptr_t(end == DODIV_UPGRADE_DONE ? 100 : 90));
        QCOMPARE(finals, 1);
        QCOMPARE(int(upgrade.records.size()), cameraRecords);
        for (const DODivProgressRecord &r : upgrade.records)
            QVERIFY(r.total > 0 && (r.code == 0 || r.code == 1));
    }

    void oneUpgradeAtATime()
    {
        Login login(port("hvr"), "admin", AdminPassword);
        QVERIFY(login.online());
        QTemporaryDir dir;
        const QByteArray path = firmwareFile(dir, "OCFW", 16 << 20).toUtf8();
        const QByteArray small = firmwareFile(dir, "OCFW-small", 1024).toUtf8();
        Upgrade first, second;
        DODivUpgradeParam p1{path.constData(), &Upgrade::onProgress, &first, 1, 0};
        DODivUpgradeParam p2{small.constData(), &Upgrade::onProgress, &second, 1, 0};
        // Stopped before the objects their callbacks write to go, whatever
        // check fails first.
        const DODivHandle h1 = DODivStartRemoteUpgrade(login.handle, &p1);
        const auto stop1 = qScopeGuard([&] { DODivStopRemoteUpgrade(h1); });
        const DODivHandle h2 = DODivStartRemoteUpgrade(login.handle, &p2);
        const auto stop2 = qScopeGuard([&] { DODivStopRemoteUpgrade(h2); });
        QVERIFY(h1 && h2);
        QCOMPARE(second.waitEnd(), int(DODIV_UPGRADE_BUSY));
        // Sixteen megabytes through the emulator: on a loaded machine this
        // takes its time, and the end is what the test waits for.
        QCOMPARE(first.waitEnd(LargeUpgradeMs), int(DODIV_UPGRADE_DONE));
        DODivStopRemoteUpgrade(h1);
        DODivStopRemoteUpgrade(h2);
        // Stopped half way: nothing follows the stop.
        Upgrade third;
        DODivUpgradeParam p3{path.constData(), &Upgrade::onProgress, &third, 1, 0};
        const DODivHandle h3 = DODivStartRemoteUpgrade(login.handle, &p3);
        const auto stop3 = qScopeGuard([&] { DODivStopRemoteUpgrade(h3); });
        QVERIFY(h3);
        // Half way: the transfer has begun and not ended.
        QVERIFY(third.waitFor([&] { return !third.reports.empty(); }, LargeUpgradeMs));
        QCOMPARE(third.endCode(), 0);
        DODivStopRemoteUpgrade(h3);
        third.stopped = true;
        // Nothing marks "never": the percentages were coming, so a late one
        // would show within this span.
        QTest::qWait(100);
        QCOMPARE(third.late.load(), 0);
        // A file that cannot be read starts nothing.
        DODivUpgradeParam none{"/nonexistent/fw.sw", &Upgrade::onProgress, &third, 1, 0};
        QCOMPARE(DODivStartRemoteUpgrade(login.handle, &none), 0u);
    }

    void deviceLog()
    {
        Login login(port("cam"), "admin", AdminPassword);
        QVERIFY(login.online());
        const QDateTime now = QDateTime::currentDateTime();
        DODivLogCondition all{logTime(now.addDays(-1)), logTime(now.addDays(1)), 255, 255, 0};
        Log log;
        const DODivLogQuery query{&all, &log, &Log::onLog};
        QCOMPARE(DODivQueryLog(login.handle, &query), 1);
        QVERIFY(log.wait());
        QVERIFY(!log.null);
        const QList<DODivLogRecord> records = log.records();
        QVERIFY(std::any_of(records.begin(), records.end(), [](const DODivLogRecord &r) {
            return r.main_type == 3 && QByteArray(reinterpret_cast<const char *>(r.detail)) == "Login";
        }));
        // One main type only; and a span before the device started: nothing.
        DODivLogCondition system = all;
        system.main_type = 0;
        Log systemLog;
        const DODivLogQuery q2{&system, &systemLog, &Log::onLog};
        QCOMPARE(DODivQueryLog(login.handle, &q2), 1);
        QVERIFY(systemLog.wait());
        for (const DODivLogRecord &r : systemLog.records())
            QCOMPARE(int(r.main_type), 0);
        QVERIFY(!systemLog.records().isEmpty());
        DODivLogCondition before{logTime(now.addDays(-3)), logTime(now.addDays(-2)), 255, 255, 0};
        Log empty;
        const DODivLogQuery q3{&before, &empty, &Log::onLog};
        QCOMPARE(DODivQueryLog(login.handle, &q3), 1);
        QVERIFY(empty.wait());
        QVERIFY(empty.records().isEmpty());
        QTest::qWait(50);
        QCOMPARE(log.calls, 1);
    }

    void deviceLogWithoutAnswer()
    {
        DODivSetOption(DODIV_OPT_REQUEST_TIMEOUT_MS, 300);
        Login login(port("mvr"), "admin", AdminPassword);
        DODivSetOption(DODIV_OPT_REQUEST_TIMEOUT_MS, TestRequestTimeoutMs);
        QVERIFY(login.online());
        QVERIFY(devsim.ok(cmd("freeze", "mvr")));
        const auto thaw = qScopeGuard([&] { devsim.ok(cmd("freeze", "mvr", {{"on", false}})); });
        DODivLogCondition all{};
        Log log;
        const DODivLogQuery query{&all, &log, &Log::onLog};
        QCOMPARE(DODivQueryLog(login.handle, &query), 1);
        QVERIFY(log.wait());
        QVERIFY(log.null);
        QTest::qWait(100);
        QCOMPARE(log.calls, 1);
    }
};

OCELLUS_TEST_MAIN_CORE(TestDodivTalk)
#include "tst_dodivtalk.moc"
