// Devices played by the test that misbehave: sessions lost with requests
// waiting, replies of the wrong kind, trickled frames, a stalled peer.

#include "support/dodiv/dodivfixture.h"
#include "support/testhome.h"

#include "dodiv/dodivparams.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <time.h>

namespace {

// Issues a request from another thread while the login's own thread is held
// in an alarm callback.
struct HeldCallback
{
    std::atomic<DODivHandle> handle{0};
    std::atomic<int> online{0};
    std::atomic<bool> started{false};
    std::atomic<int> result{-1};
    std::thread requester;

    // A plain login to a fake device; with holding, pushes hold the
    // login's thread and reconnection is on.
    DODivHandle start(quint16 port, bool holding)
    {
        DODivConnectParamEx param = loginParam(port, "admin", "any", this, &HeldCallback::onStatus,
                                               holding ? &HeldCallback::onData : nullptr);
        param.reconnect = holding ? 1 : 0;
        handle = DODivConnectionStartEx(&param);
        return handle;
    }

    static void onStatus(int code, void *user)
    {
        if (code == DODIV_STATUS_ONLINE)
            ++static_cast<HeldCallback *>(user)->online;
    }
    static void onData(int, const void *, int, void *user)
    {
        auto *h = static_cast<HeldCallback *>(user);
        if (h->requester.joinable())
            return;
        h->requester = std::thread([h] {
            DODivSimpleCommand c{DODIV_CMD_REPORT, DODIV_DATA_STATUS, 0, 0};
            h->started = true;
            h->result = DODivSimpleCmd(h->handle, &c);
        });
        while (!h->started)
            std::this_thread::yield();
        // Long enough for the request to be queued behind this callback:
        // the library shows no sign of a queued request, and this thread
        // must hold the callback meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
};

// One request kind of the control plane, the reply kind that answers it and
// a well-formed message of another reply kind.
struct ReplyKindCase
{
    const char *name;
    int (*call)(DODivHandle);
    quint16 right;
    quint16 wrong;
};

int simpleCommandCall(DODivHandle h)
{
    const DODivSimpleCommand c{DODIV_CMD_REPORT, DODIV_DATA_STATUS, 0, 0};
    return DODivSimpleCmd(h, &c);
}

int queryCall(DODivHandle h)
{
    char head[8];
    DODivParamQueryEx q{DODIV_PARAM_SYSTEM, nullptr, head, sizeof head, nullptr, 0, 0, 0};
    return DODivQueryParamEx(h, &q);
}

int setCall(DODivHandle h)
{
    const char head[8] = {8};
    DODivParamSetEx s{DODIV_PARAM_SYSTEM, nullptr, head, sizeof head, nullptr, 0, 0, 0};
    return DODivSetParamEx(h, &s);
}

int ptzCall(DODivHandle h)
{
    const qint32 up[3] = {0, 0, 10};
    return DODivPTZControl(h, 1, up);
}

int subscribeCall(DODivHandle h)
{
    return DODivAlarmSubscribe(h, 1);
}

int remoteCall(DODivHandle h)
{
    DODivRemoteCommand rc;
    std::memset(&rc, 0, sizeof rc);
    rc.command = 301;
    rc.timeout_ms = 60000;
    return DODivRemoteTest(h, &rc);
}

const ReplyKindCase replyKindCases[] = {
    {"parameter query answered by a result", queryCall, dodiv::wire::ParamReply,
     dodiv::wire::Result},
    {"simple command answered by a parameter reply", simpleCommandCall, dodiv::wire::Result,
     dodiv::wire::ParamReply},
    {"parameter set answered by a parameter reply", setCall, dodiv::wire::Result,
     dodiv::wire::ParamReply},
    {"PTZ answered by a parameter reply", ptzCall, dodiv::wire::Result, dodiv::wire::ParamReply},
    {"subscription answered by a parameter reply", subscribeCall, dodiv::wire::Result,
     dodiv::wire::ParamReply},
    {"remote command answered by a parameter reply", remoteCall, dodiv::wire::Result,
     dodiv::wire::ParamReply},
};

std::string replyOfKind(quint16 kind, quint32 seq)
{
    using namespace dodiv::wire;
    Writer w(kind, seq);
    w.u32(TStatus, Ok);
    if (kind == ParamReply)
        w.bytes(THead, std::string(8, '\0')).bytes(TElements, std::string());
    return w.finish();
}

} // namespace

class TestDodivHostile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(initDodivForTests()); }

    void cleanupTestCase() { DODivRelease(); }

    void requestOfALostSessionIsNotSentLater()
    {
        FakeDevice device;
        DODivSetEncription(0);
        DODivSetOption(DODIV_OPT_KEEPALIVE_MS, 50);
        const auto restore = qScopeGuard([] { DODivSetOption(DODIV_OPT_KEEPALIVE_MS, 10000); });
        HeldCallback held;
        DODivHandle handle = held.start(device.port(), true);
        const auto stop = qScopeGuard([&] {
            if (held.requester.joinable())
                held.requester.join();
            DODivConnectionStop(&handle);
        });
        QVERIFY(device.acceptLogin());
        QTRY_COMPARE(held.online.load(), 1);
        // A push, then bytes that end the session while a request waits to go
        // out. A library thread that a loaded machine wakes only after three
        // keep-alive periods has dropped the session before the push reached
        // it (no request was made); the push then goes to the next session.
        using namespace dodiv::wire;
        for (int lapsed = 0; !held.started; ++lapsed) {
            QVERIFY2(lapsed < 10, "the push never reached a session");
            device.send(Writer(PushData).u32(TType, 1).bytes(TData, "x").finish() +
                        std::string(HeaderSize, '\xff'));
            QVERIFY(device.acceptLogin());
        }
        QTRY_COMPARE(held.result.load(), 0);
        // The failed request must not reach the next session: the first thing
        // the library says there is its keep-alive. A library thread that a
        // loaded machine wakes only after three keep-alive periods drops the
        // session before its first ping, as it should; then the first thing
        // said in the session after it is checked.
        auto first = device.readFrame();
        for (int lapsed = 0; !first && lapsed < 10; ++lapsed) {
            QVERIFY(device.acceptLogin());
            first = device.readFrame();
        }
        QVERIFY(first);
        QCOMPARE(first->kind, quint16(Ping));
    }

    void answersWaitingForAHeldLoopCount()
    {
        // The library's loop is held up (a busy machine, a slow callback)
        // for more than three keep-alive periods while the device answers.
        // What waits in the socket is read before the device is judged: the
        // session goes on and the answer is handled, in the order sent.
        constexpr int KeepaliveMs = 200;
        DODivSetOption(DODIV_OPT_KEEPALIVE_MS, KeepaliveMs);
        const auto restore = qScopeGuard([] { DODivSetOption(DODIV_OPT_KEEPALIVE_MS, 10000); });
        struct Held
        {
            std::mutex mutex;
            std::condition_variable changed;
            bool holding = false;
            bool answered = false;
            std::vector<int> said; // status codes; a push as minus its type

            static void onStatus(int code, void *user)
            {
                auto *h = static_cast<Held *>(user);
                std::lock_guard lock(h->mutex);
                h->said.push_back(code);
            }
            static void onData(int type, const void *, int, void *user)
            {
                auto *h = static_cast<Held *>(user);
                std::unique_lock lock(h->mutex);
                h->said.push_back(-type);
                if (type != 1)
                    return;
                // The first push holds the loop until the device has
                // answered, then four keep-alive periods more.
                h->holding = true;
                h->changed.notify_all();
                h->changed.wait_for(lock, std::chrono::seconds(60), [h] { return h->answered; });
                lock.unlock();
                std::this_thread::sleep_for(std::chrono::milliseconds(4 * KeepaliveMs));
            }
            std::vector<int> saidNow()
            {
                std::lock_guard lock(mutex);
                return said;
            }
        } held;
        FakeDevice device;
        DODivSetEncription(0);
        const DODivConnectParamEx param =
            loginParam(device.port(), "admin", "any", &held, &Held::onStatus, &Held::onData);
        DODivHandle handle = DODivConnectionStartEx(&param);
        const auto stop = qScopeGuard([&] { DODivConnectionStop(&handle); });
        QVERIFY(device.acceptLogin());
        QTRY_VERIFY(!held.saidNow().empty());

        using namespace dodiv::wire;
        device.send(Writer(PushData).u32(TType, 1).bytes(TData, "x").finish());
        {
            std::unique_lock lock(held.mutex);
            QVERIFY(held.changed.wait_for(lock, std::chrono::seconds(60),
                                          [&] { return held.holding; }));
        }
        device.send(Writer(PushData).u32(TType, 2).bytes(TData, "y").finish());
        {
            std::lock_guard lock(held.mutex);
            held.answered = true;
        }
        held.changed.notify_all();
        // The fake device answers no ping, so the session is lost in the end;
        // what counts is what came before.
        QTRY_VERIFY(held.saidNow().size() >= 3);
        const std::vector<int> said = held.saidNow();
        QCOMPARE(std::vector<int>(said.begin(), said.begin() + 3),
                 (std::vector<int>{DODIV_STATUS_ONLINE, -1, -2}));
    }

    void replyOfAnotherKindIsDropped_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < int(std::size(replyKindCases)); ++i)
            QTest::newRow(replyKindCases[i].name) << i;
    }

    void replyOfAnotherKindIsDropped()
    {
        QFETCH(int, index);
        const ReplyKindCase &c = replyKindCases[index];
        FakeDevice device;
        DODivSetEncription(0);
        // Replies the library logs as answering no request of theirs.
        const LibraryLog log;
        Login login(device.port(), "admin", "any");
        QVERIFY(device.acceptLogin());
        QVERIFY(login.online());

        // Answered first with a reply of the wrong kind: the library drops
        // it and the call goes on waiting; then the right kind completes
        // the same call on the same session.
        std::atomic<int> result{-1};
        std::thread caller([&] { result = c.call(login.handle); });
        const auto joinCaller = qScopeGuard([&] { caller.join(); });
        const auto request = device.readRequest();
        QVERIFY(request);
        device.send(replyOfKind(c.wrong, request->seq));
        QTRY_COMPARE(log.count({"does not answer its request; dropped"}), 1);
        QCOMPARE(result.load(), -1);
        device.send(replyOfKind(c.right, request->seq));
        QTRY_COMPARE(result.load(), 1);
    }

    void tricklingDeviceIsLost_data()
    {
        QTest::addColumn<int>("keepaliveMs");
        QTest::addColumn<int>("frameTimeoutMs");
        // Each row leaves one guard that can end the session; the other is
        // longer than the test waits. A frame that never ends runs into its
        // own deadline; bytes that never make a frame are no answer to a
        // keep-alive.
        // The frame deadline runs from the header, which the clock times:
        // the session is not lost before it. The keep-alive runs from the
        // last whole frame, before the clock starts.
        QTest::addColumn<int>("earliestMs");
        constexpr int Never = 10 * 60 * 1000;
        QTest::newRow("frame deadline") << Never << 300 << 200;
        QTest::newRow("keep-alive") << 100 << Never << 0;
    }

    void tricklingDeviceIsLost()
    {
        QFETCH(int, keepaliveMs);
        QFETCH(int, frameTimeoutMs);
        QFETCH(int, earliestMs);
        FakeDevice device;
        DODivSetEncription(0);
        DODivSetOption(DODIV_OPT_KEEPALIVE_MS, keepaliveMs);
        DODivSetOption(DODIV_OPT_FRAME_TIMEOUT_MS, frameTimeoutMs);
        const auto restore = qScopeGuard([] {
            DODivSetOption(DODIV_OPT_KEEPALIVE_MS, 10000);
            DODivSetOption(DODIV_OPT_FRAME_TIMEOUT_MS, 10000);
        });
        Login login(device.port(), "admin", "any");
        QVERIFY(device.acceptLogin());
        QVERIFY(login.online());

        // A header that announces a large frame, then one byte at a time:
        // the frame is never whole while the test waits.
        using namespace dodiv::wire;
        const std::string frame = Writer(PushData).bytes(TData, std::string(1 << 20, 't')).finish();
        device.sendRaw(frame.substr(0, HeaderSize));
        QElapsedTimer clock;
        clock.start();
        size_t sent = HeaderSize;
        while (!login.events.waitCode(DODIV_STATUS_KEEPALIVE_LOST, 50) &&
               clock.elapsed() < DeviceHangMs && sent < frame.size())
            device.sendRaw(frame.substr(sent++, 1));
        const qint64 lostAfter = clock.elapsed();
        QVERIFY2(login.events.waitCode(DODIV_STATUS_KEEPALIVE_LOST, 0),
                 qPrintable(QStringLiteral("still online after %1 bytes of the frame in %2 ms")
                                .arg(sent)
                                .arg(lostAfter)));
        QVERIFY2(lostAfter >= earliestMs,
                 qPrintable(QStringLiteral("lost after %1 ms").arg(lostAfter)));
        // The library logs in again on its own.
        QVERIFY(device.acceptLogin());
        QVERIFY(login.events.waitCodeAt(2));
        QCOMPARE(login.events.codesNow(),
                 (std::vector<int>{DODIV_STATUS_ONLINE, DODIV_STATUS_KEEPALIVE_LOST,
                                   DODIV_STATUS_ONLINE}));
    }

    void lastWordsBeforeCloseAreHandled()
    {
        FakeDevice device;
        DODivSetEncription(0);
        Login login(device.port(), "admin", "any");
        QVERIFY(device.acceptLogin());
        QVERIFY(login.online());
        // A notice, then the device closes the session at once.
        using namespace dodiv::wire;
        device.send(Writer(PushNotice).u32(TCode, DODIV_NOTICE_MAIN_STREAM_STOPPED).finish());
        device.close();
        QVERIFY(login.events.waitCode(DODIV_STATUS_LOST));
        QCOMPARE(login.events.codesNow(),
                 (std::vector<int>{DODIV_STATUS_ONLINE, DODIV_NOTICE_MAIN_STREAM_STOPPED,
                                   DODIV_STATUS_LOST}));
    }

    // However the device's bytes are cut into writes, every message in
    // them is handled as soon as it is complete: a device may well send a
    // reply and the push that follows it in one segment.
    void messagesHandledWhateverTheWrites_data()
    {
        QTest::addColumn<int>("cut");
        QTest::newRow("a push in the login reply's write") << 0;
        QTest::newRow("a result and its push in one write") << 1;
        QTest::newRow("a push split across two writes") << 2;
    }

    void messagesHandledWhateverTheWrites()
    {
        QFETCH(int, cut);
        using namespace dodiv::wire;
        const std::string push = Writer(PushData).u32(TType, 614).bytes(TData, "status").finish();
        FakeDevice device;
        DODivSetEncription(0);
        ::Login login(device.port(), "admin", "any");
        QVERIFY(device.acceptLogin(cut == 0 ? push : std::string()));
        QVERIFY(login.online());
        if (cut > 0) {
            std::atomic<int> answered{-1};
            std::thread ask([&] {
                const DODivSimpleCommand c{DODIV_CMD_REPORT, DODIV_DATA_STATUS_REPORT, 0, 0};
                answered = DODivSimpleCmd(login.handle, &c);
            });
            const auto join = qScopeGuard([&] { ask.join(); });
            const auto request = device.readRequest();
            QVERIFY(request);
            const std::string result = Writer(Result, request->seq).u32(TStatus, Ok).finish();
            device.sendRaw(result + (cut == 1 ? push : push.substr(0, 10)));
            QTRY_COMPARE(answered.load(), 1);
            // The rest once the result, read with the first part, was handled.
            if (cut == 2)
                device.sendRaw(push.substr(10));
        }
        QCOMPARE(login.events.waitData(614), QByteArray("status"));
    }

    void stalledOutputDoesNotSpin()
    {
        FakeDevice device;
        device.shrinkReceiveBuffer();
        DODivSetEncription(0);
        DODivSetOption(DODIV_OPT_KEEPALIVE_MS, 100);
        const auto restore = qScopeGuard([] { DODivSetOption(DODIV_OPT_KEEPALIVE_MS, 10000); });
        HeldCallback held;
        DODivHandle handle = held.start(device.port(), false);
        const std::string block(4 << 20, 'b');
        std::vector<std::thread> senders;
        const auto stop = qScopeGuard([&] {
            DODivConnectionStop(&handle);
            for (std::thread &t : senders)
                t.join();
        });
        QVERIFY(device.acceptLogin());
        // No event loop from here on: the test's socket must not read, so
        // the state is polled.
        for (int i = 0; i < 500 && !held.online; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        QCOMPARE(held.online.load(), 1);
        // More than every buffer on the way holds, to a device that has
        // stopped reading but still talks.
        for (int i = 0; i < 2; ++i) {
            senders.emplace_back([h = handle, &block] {
                DODivRemoteCommand rc;
                std::memset(&rc, 0, sizeof rc);
                rc.command = 301;
                rc.data = block.data();
                rc.size = int(block.size());
                DODivRemoteTest(h, &rc);
            });
        }
        const auto cpuMs = [] {
            timespec t{};
            clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
            return double(t.tv_sec) * 1000 + double(t.tv_nsec) / 1e6;
        };
        const std::string ping = dodiv::wire::Writer(dodiv::wire::Ping).finish();
        double before = 0;
        QElapsedTimer wall;
        for (int i = 0; i < 14; ++i) {
            if (i == 4) { // the keep-alive time has passed with the output stalled
                before = cpuMs();
                wall.start();
            }
            device.sendRaw(ping);
            // The span over which the processor time is measured.
            std::this_thread::sleep_for(std::chrono::milliseconds(80));
        }
        // Waiting for the socket to drain takes no processor time.
        const double used = cpuMs() - before;
        // A spinning thread would use about the whole wall time; copying the
        // blocks and a loaded machine account for a fraction of it.
        QVERIFY2(
            used < 0.6 * double(wall.elapsed()),
            qPrintable(
                QStringLiteral("%1 ms of processor time in %2 ms").arg(used).arg(wall.elapsed())));
    }

    // A device that reports nothing while the file comes in: the upload
    // goes on as fast as the device reads, with no notice to wake it.
    void uploadGoesOnToAQuietDevice()
    {
        using namespace dodiv::wire;
        FakeDevice device;
        DODivSetEncription(0);
        // An upload that stalled would wait for the next keep-alive round.
        DODivSetOption(DODIV_OPT_KEEPALIVE_MS, 60000);
        const auto restore = qScopeGuard([] { DODivSetOption(DODIV_OPT_KEEPALIVE_MS, 10000); });
        ::Login login(device.port(), "admin", "any");
        QVERIFY(device.acceptLogin());
        QVERIFY(login.online());
        QTemporaryDir dir;
        constexpr int ImageBytes = 4 << 20;
        const QByteArray name = firmwareFile(dir, "OCFW", ImageBytes).toUtf8();
        std::atomic<int> end{0};
        const DODivProgressCallback onProgress = [](int code, const void *, void *user) {
            if (code != DODIV_UPGRADE_PROGRESS && code != DODIV_PROGRESS_RECORD)
                static_cast<std::atomic<int> *>(user)->store(code);
        };
        DODivUpgradeParam param{name.constData(), onProgress, &end, 1, 0};
        // The start waits for the device, which this thread plays.
        std::atomic<DODivHandle> handle{0};
        std::thread starter([&] { handle = DODivStartRemoteUpgrade(login.handle, &param); });
        const auto stop = qScopeGuard([&] {
            starter.join();
            DODivStopRemoteUpgrade(handle.load());
        });
        QVERIFY(device.acceptStream());
        qint64 received = 0;
        for (;;) {
            // Each read waits for the next message up to the hang guard.
            const auto m = device.readRequest();
            QVERIFY2(m, qPrintable(QStringLiteral("the upload stopped after %1 of %2 bytes")
                                       .arg(received)
                                       .arg(ImageBytes)));
            if (m->kind == MediaData)
                received += qint64(m->bytes(TData).size());
            else if (m->kind == StreamControl && m->u32Or(TCommand, 0) == EndOfData)
                break;
        }
        QCOMPARE(received, qint64(ImageBytes));
        device.send(Writer(StreamNotice).u32(TCode, DODIV_UPGRADE_DONE).finish());
        QTRY_COMPARE(end.load(), int(DODIV_UPGRADE_DONE));
    }
};

OCELLUS_TEST_MAIN_CORE(TestDodivHostile)
#include "tst_dodivhostile.moc"
