// The device network library against a running device emulator.

#include "support/devsim/devsimfixture.h"
#include "support/testhome.h"

#include "dodiv/dodiv.h"
#include "dodiv/dodivparams.h"
#include "dodiv/log.h"
#include "dodiv/wire.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include <sys/socket.h>
#include <time.h>

namespace {

// Guards g_libraryLog, because the log sink is called from the threads of the library while the
// test thread reads the list.
std::mutex g_logMutex;
QStringList g_libraryLog;

// Installed as the log sink by passwordsNeverLogged. The line is copied into a QString, so nothing
// depends on the buffer of the library after the return.
void captureLog(const char *line)
{
    std::lock_guard lock(g_logMutex);
    g_libraryLog.append(QString::fromUtf8(line));
}

const QString AdminPassword = QStringLiteral("adm1n");
const QString GuestPassword = QStringLiteral("guest1");

// What the library reported for one login, filled from its threads.
struct Events
{
    // Guards codes, data and replies. The fields below them are atomic, since they are read and
    // set without this lock.
    std::mutex mutex;
    std::condition_variable cv;
    // Every status code in order of arrival. It is never cleared, so a position in it is the
    // number of the report, which waitCodeAt relies on.
    std::vector<int> codes;
    std::vector<std::pair<int, QByteArray>> data;
    std::vector<std::pair<int, QByteArray>> replies;
    // Set once stop returned; a callback after that is a fault.
    std::atomic<bool> stopped{false};
    std::atomic<int> late{0};
    // Stop from inside the alarm callback after this many pushes (0: never).
    std::atomic<int> stopInsideAfter{0};
    // A copy of the handle for a callback that wants to stop its own login. It is 0 until the
    // start function has returned and again once a callback has taken it.
    std::atomic<DODivHandle> handle{0};

    // Called first in the status and data callbacks, before they wait for the lock, so that the
    // moment of the call counts and not the moment the lock was free.
    void note()
    {
        if (stopped)
            ++late;
    }

    static void onStatus(int code, void *user)
    {
        auto *e = static_cast<Events *>(user);
        e->note();
        std::lock_guard lock(e->mutex);
        e->codes.push_back(code);
        e->cv.notify_all();
    }

    static void onData(int type, const void *data, int length, void *user)
    {
        auto *e = static_cast<Events *>(user);
        e->note();
        {
            std::lock_guard lock(e->mutex);
            e->data.emplace_back(type, QByteArray(static_cast<const char *>(data), length));
            e->cv.notify_all();
            // The count includes the push just stored. With stopInsideAfter at 3 the first two
            // pushes return here and the third goes on to stop the login.
            if (!e->stopInsideAfter || int(e->data.size()) < e->stopInsideAfter)
                return;
        }
        // The lock is released by now, so the stop does not run with the mutex held that other
        // callbacks and the waiting test need. The exchange hands the handle to one caller only; a
        // later push would find 0 and do nothing.
        DODivHandle h = e->handle.exchange(0);
        if (h) {
            DODivConnectionStop(&h);
            // Set after the stop has returned, so the callback that is running right now is not
            // counted as late.
            e->stopped = true;
        }
    }

    static void onReply(int command, const void *data, int length, void *user)
    {
        auto *e = static_cast<Events *>(user);
        std::lock_guard lock(e->mutex);
        e->replies.emplace_back(command, QByteArray(static_cast<const char *>(data), length));
        e->cv.notify_all();
    }

    // The predicate runs with the mutex held and may read the vectors directly. It must not call
    // codesNow or countData, which would lock the same non-recursive mutex again. The result is
    // the last value of the predicate, so false means that the time ran out.
    template <typename Pred> bool waitFor(Pred pred, int ms)
    {
        std::unique_lock lock(mutex);
        return cv.wait_for(lock, std::chrono::milliseconds(ms), pred);
    }

    // Looks at the whole history: a code that was reported earlier satisfies the wait at once. To
    // wait for a second login use waitCodeAt.
    bool waitCode(int code, int ms = 5000)
    {
        return waitFor([&] { return std::count(codes.begin(), codes.end(), code) > 0; }, ms);
    }

    // Waits until the n-th report equals code.
    bool waitCodeAt(size_t n, int ms = 5000)
    {
        // Only the number of reports is looked at, counted from zero: waitCodeAt(2) returns once
        // three codes have arrived, whatever they are. Callers compare the values themselves
        // through codesNow.
        return waitFor([&] { return codes.size() > n; }, ms);
    }

    std::vector<int> codesNow()
    {
        std::lock_guard lock(mutex);
        return codes;
    }

    // Returns a copy of the oldest stored push of this type, which may have arrived before the
    // call, or an empty array when the time runs out. Use clearData first if only new pushes
    // should count.
    QByteArray waitData(int type, int ms = 3000)
    {
        QByteArray out;
        waitFor(
            [&] {
                for (const auto &[t, d] : data) {
                    if (t == type) {
                        out = d;
                        return true;
                    }
                }
                return false;
            },
            ms);
        return out;
    }

    int countData(int type)
    {
        std::lock_guard lock(mutex);
        return int(std::count_if(data.begin(), data.end(),
                                 [type](const auto &p) { return p.first == type; }));
    }

    // Drops the stored pushes only; status codes and replies keep their history.
    void clearData()
    {
        std::lock_guard lock(mutex);
        data.clear();
    }
};

// One login, stopped when it goes out of scope.
class Login
{
public:
    Login(quint16 port, const QString &user, const QString &password)
    {
        // Named variables, because constData points into them: a temporary would be gone before
        // the start function reads the pointer.
        const QByteArray u = user.toUtf8();
        const QByteArray p = password.toUtf8();
        DODivConnectParamEx param;
        // Every field not set below is 0 or null, whatever the structure contains.
        std::memset(&param, 0, sizeof param);
        param.address = "127.0.0.1";
        param.port = port;
        param.user = u.constData();
        param.password = p.constData();
        // The library keeps this address for its callbacks, so a Login has to stay where it was
        // constructed.
        param.user_data = &events;
        param.reconnect = 1;
        param.alarm_callback = &Events::onData;
        param.status_callback = &Events::onStatus;
        handle = DODivConnectionStartEx(&param);
        // Status callbacks may already have run at this point. Only onData uses the copy, and it
        // skips the stop while the copy is 0.
        events.handle = handle;
    }
    // The body of the destructor runs before the members are destroyed, so the login is stopped
    // while events still exists for a callback in progress.
    ~Login() { stop(); }

    // May run twice, once by a test and once by the destructor; the first stop has zeroed the
    // handle by then. The flag follows the call, so callbacks that run while the stop is in
    // progress are not late.
    void stop()
    {
        DODivConnectionStop(&handle);
        events.stopped = true;
    }
    bool online(int ms = 5000) { return events.waitCode(DODIV_STATUS_ONLINE, ms); }

    Events events;
    DODivHandle handle = 0;
};

// Collects the parameter callbacks of one query.
struct Collected
{
    QByteArray head;
    QList<QByteArray> elements;
    // Both sizes must be set before the query: the callbacks receive a pointer without a length
    // and copy as many bytes as these say.
    int headSize = 0;
    int elementSize = 0;

    // A further query into the same object replaces the head, whereas elements are appended to
    // those already there. Reusing an object therefore suits records that consist of a head only.
    static void onHead(const void *data, void *user)
    {
        auto *c = static_cast<Collected *>(user);
        c->head = QByteArray(static_cast<const char *>(data), c->headSize);
    }
    static void onElement(const void *data, void *user)
    {
        auto *c = static_cast<Collected *>(user);
        c->elements.append(QByteArray(static_cast<const char *>(data), c->elementSize));
    }
};

// Asks for a parameter through callbacks, either its current value or, with defaults set, the
// factory value. The sizes go both into the query and into the collector so that the two cannot
// differ. Callers read the collector as soon as this returns.
int callbackQuery(DODivHandle h, int id, const void *condition, int headSize, int elementSize,
                  Collected *out, bool defaults = false)
{
    out->headSize = headSize;
    out->elementSize = elementSize;
    DODivParamQuery q;
    std::memset(&q, 0, sizeof q);
    q.param_id = id;
    q.condition = condition;
    q.head_size = headSize;
    q.head_callback = &Collected::onHead;
    q.element_size = elementSize;
    q.element_callback = &Collected::onElement;
    q.user = out;
    return defaults ? DODivQueryDefaultParam(h, &q, DODIV_DEFAULT_FACTORY) : DODivQueryParam(h, &q);
}

// One bit per channel in words of 32: channel 2 sets bit 2 of word 0, which is 4, and channel 40
// would set bit 8 of word 1. The channel is not checked against the size of the mask.
DODivChannelMask maskOf(std::initializer_list<int> channels)
{
    DODivChannelMask m;
    std::memset(&m, 0, sizeof m);
    m.size = sizeof m;
    for (int ch : channels)
        m.mask[ch / 32] |= 1u << (ch % 32);
    return m;
}

// Turns raw bytes into a record by copying, which avoids reading a structure from an unaligned
// buffer. Short input leaves the rest zero and long input is cut. An empty array, as waitData
// returns after a time-out, gives an all-zero record, so a comparison with a non-zero value then
// fails.
template <typename T> T recordOf(const QByteArray &bytes)
{
    T r;
    std::memset(&r, 0, sizeof r);
    std::memcpy(&r, bytes.constData(), qMin(size_t(bytes.size()), sizeof r));
    return r;
}

// Builds a command for the control port of the emulator. The two fixed keys are inserted last and
// would replace entries of the same name in extra.
QJsonObject cmd(const QString &name, const QString &device, QJsonObject extra = {})
{
    extra.insert(QStringLiteral("cmd"), name);
    extra.insert(QStringLiteral("device"), device);
    return extra;
}

struct Found
{
    // Guards the fields below, which the search callback fills while the test waits for ended.
    std::mutex mutex;
    std::condition_variable cv;
    QList<QByteArray> records;
    bool ended = false;
    bool recordAfterEnd = false;

    static int onFound(const DODivSearchRecord *record, void *user)
    {
        auto *f = static_cast<Found *>(user);
        std::lock_guard lock(f->mutex);
        // A null record marks the end of the search.
        if (!record) {
            f->ended = true;
            f->cv.notify_all();
            return 0;
        }
        if (f->ended)
            f->recordAfterEnd = true;
        // The record is copied, since the test reads it long after the callback returned.
        f->records.append(QByteArray(reinterpret_cast<const char *>(record), sizeof *record));
        return 1;
    }
};

// A device played by the test itself, for what the emulator never does:
// plain sessions only, any password accepted.
class FakeDevice
{
public:
    // Port 0 lets the system choose a free one, which port() then reports. The whole device runs
    // in the test thread with blocking waits; it answers only while one of its methods is running.
    FakeDevice() { m_server.listen(QHostAddress::LocalHost, 0); }
    quint16 port() const { return m_server.serverPort(); }

    // Takes the next session and logs it in.
    bool acceptLogin()
    {
        using namespace dodiv::wire;
        // The exchange goes in fixed steps: the library opens with a Ping, gets Hello, sends its
        // Login and gets LoginReply. Any other message or five seconds of silence ends it with
        // false. It is called again for the next session when the library reconnects.
        if (!m_server.waitForNewConnection(5000))
            return false;
        // Drops the socket of the session before, if there was one.
        m_socket.reset(m_server.nextPendingConnection());
        // A new reader, because bytes left over from the previous session would otherwise be taken
        // for the start of this one.
        m_reader = dodiv::wire::FrameReader();
        if (!m_socket || readFrame().value_or(Message()).kind != Ping)
            return false;
        // Offers version 1 as both lowest and highest. The nonce may be constant, since this
        // device does not check the password.
        send(Writer(Hello)
                 .u32(TVersionMin, 1)
                 .u32(TVersionMax, 1)
                 .bytes(TNonce, std::string(32, 'n'))
                 .finish());
        // Written in full because this file has a class named Login of its own.
        if (readFrame().value_or(Message()).kind != dodiv::wire::Login)
            return false;
        // Status 0 accepts the login. The device information is all zeros but has its full size,
        // and the parameter table is empty.
        send(Writer(LoginReply)
                 .u32(TStatus, 0)
                 .bytes(TInfo, std::string(sizeof(DODivDeviceInfo), '\0'))
                 .bytes(TParamTable, std::string())
                 .finish());
        return true;
    }

    std::optional<dodiv::wire::Message> readFrame()
    {
        dodiv::wire::Message m;
        // The reader is asked before the socket, so a second message that arrived in the same
        // packet is returned without waiting for more bytes.
        while (m_reader.next(&m) == dodiv::wire::FrameReader::NeedMore) {
            // Waits only when nothing is buffered. The five seconds apply to each wait and not to
            // the whole message; running out of time or a closed connection gives nullopt.
            if (!m_socket->bytesAvailable() && !m_socket->waitForReadyRead(5000))
                return std::nullopt;
            const QByteArray data = m_socket->readAll();
            m_reader.append(data.constData(), size_t(data.size()));
        }
        return m;
    }

    // The next message that is not a keep-alive.
    std::optional<dodiv::wire::Message> readRequest()
    {
        // Keep-alives are skipped without an answer. Each one starts the time-out of readFrame
        // afresh.
        for (;;) {
            auto m = readFrame();
            if (!m || (m->kind != dodiv::wire::Ping && m->kind != dodiv::wire::Pong))
                return m;
        }
    }

    // Before the library connects: its session then stalls as soon as the
    // device stops reading.
    void shrinkReceiveBuffer()
    {
        // Set on the listening socket, from which accepted connections take their buffer size;
        // after the connection is made it would be too late to keep the window small from the
        // start.
        const int size = 4096;
        ::setsockopt(int(m_server.socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    }

    // Bytes to the library without letting the socket read anything.
    void sendRaw(const std::string &bytes)
    {
        (void)!::send(int(m_socket->socketDescriptor()), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }

    // Waiting for the write lets Qt handle the socket, which may also take in bytes that have
    // arrived. Tests that must leave the incoming data unread use sendRaw instead.
    void send(const std::string &bytes)
    {
        m_socket->write(bytes.data(), qint64(bytes.size()));
        m_socket->waitForBytesWritten(5000);
    }

private:
    // Has to stay in front of m_socket: members are destroyed in reverse order, so the socket goes
    // first. The server is the parent of the sockets it hands out and would otherwise delete this
    // one before the pointer does.
    QTcpServer m_server;
    std::unique_ptr<QTcpSocket> m_socket;
    dodiv::wire::FrameReader m_reader;
};

// Issues a request from another thread while the login's own thread is held
// in an alarm callback.
struct HeldCallback
{
    // Filled in by the test after the start function returned; the requester thread reads it when
    // a push arrives.
    std::atomic<DODivHandle> handle{0};
    std::atomic<int> online{0};
    std::atomic<bool> started{false};
    // -1 until the request has returned, then its result, which lets a test tell "still waiting"
    // from "failed" (0).
    std::atomic<int> result{-1};
    // Must be joined before the object is destroyed, since destroying a running std::thread object
    // ends the program.
    std::thread requester;

    static void onStatus(int code, void *user)
    {
        if (code == DODIV_STATUS_ONLINE)
            ++static_cast<HeldCallback *>(user)->online;
    }
    static void onData(int, const void *, int, void *user)
    {
        auto *h = static_cast<HeldCallback *>(user);
        // Only the first push starts a request. The thread object stays joinable after its
        // function has ended, until someone joins it.
        if (h->requester.joinable())
            return;
        // A second thread is needed because the request should be made while this callback keeps
        // the login's own thread busy. The loop below makes sure the new thread runs before the
        // pause starts.
        h->requester = std::thread([h] {
            DODivSimpleCommand c{DODIV_CMD_REPORT, DODIV_DATA_STATUS, 0, 0};
            h->started = true;
            h->result = DODivSimpleCmd(h->handle, &c);
        });
        while (!h->started)
            std::this_thread::yield();
        // Long enough for the request to be queued behind this callback.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
};

// One request kind of the control plane, the reply kind that answers it and
// a well-formed message of another reply kind.
struct ReplyKindCase
{
    const char *name;
    // All calls share this signature and return 1 for success, so one test body serves every
    // request kind.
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
    // Eight bytes, the size of the head that replyOfKind puts into a parameter reply.
    char head[8];
    DODivParamQueryEx q{DODIV_PARAM_SYSTEM, nullptr, head, sizeof head, nullptr, 0, 0, 0};
    return DODivQueryParamEx(h, &q);
}

int setCall(DODivHandle h)
{
    // The first byte is 8 and the others 0, which on a little-endian machine reads as a leading
    // size word of 8, equal to the head size passed below.
    const char head[8] = {8};
    DODivParamSetEx s{DODIV_PARAM_SYSTEM, nullptr, head, sizeof head, nullptr, 0, 0, 0};
    return DODivSetParamEx(h, &s);
}

int ptzCall(DODivHandle h)
{
    // Channel 0, not a release, speed 10; the ptz test shows the meaning of the three numbers.
    const qint32 up[3] = {0, 0, 10};
    return DODivPTZControl(h, 1, up);
}

int subscribeCall(DODivHandle h)
{
    return DODivAlarmSubscribe(h, 1);
}

int remoteCall(DODivHandle h)
{
    // The minute given here is for the later answer of the device. The call itself has to end with
    // the request time-out, which the test lowers to 300 ms.
    DODivRemoteCommand rc;
    std::memset(&rc, 0, sizeof rc);
    rc.command = 301;
    rc.timeout_ms = 60000;
    return DODivRemoteTest(h, &rc);
}

// replyOfAnotherKindIsDropped gets one data row per entry, so a new request kind needs only a line
// here. The order of the members is name, call, right kind, wrong kind.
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

// The sequence number is that of the request and the status is Ok, so the kind is all that can
// make the library turn the message down. A parameter reply also gets a head and an element list
// to be well formed.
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

// All tests talk to one fleet of emulated devices, started once, and Qt Test runs them in the
// order of their declaration. Changes to a device last: usersChangeTheLogin gives the guest of hvr
// another password, so deviceInfoPerProfile, which logs in there with the first one, has to come
// before it. Options of the library are global as well, which is why tests that change one put it
// back.
class TestDodiv : public QObject
{
    Q_OBJECT

private:
    DevsimFixture devsim;

    quint16 port(const char *device) const { return devsim.port(QLatin1String(device)); }

private slots:
    void initTestCase()
    {
        // Every device gets the same three accounts. The one named off has a valid password but is
        // disabled.
        const QJsonArray users{
            QJsonObject{{"name", "admin"}, {"password", AdminPassword}},
            QJsonObject{{"name", "guest"}, {"password", GuestPassword}},
            QJsonObject{{"name", "off"}, {"password", "off123"}, {"enabled", false}}};
        const auto dev = [&](const char *name, const char *profile, QJsonObject extra = {}) {
            extra.insert("users", users);
            return DevsimFixture::device(name, profile, {}, {}, extra);
        };
        // Tests depend on this list: lanSearchEndsWithNull expects ten records, and
        // explicitSizesAndTemporaryForms expects three cameras, which are cam, rekey and netdev.
        // Devices that get stopped, flooded with alarms, given a new certificate or moved to
        // another port have entries of their own, so that the others stay usable.
        const QJsonObject fleet{
            {"devices",
             QJsonArray{dev("dvr", "dvr"), dev("nvr", "nvr"),
                        dev("cam", "camera", {{"shortSystemRecord", true}}), dev("hvr", "hybrid"),
                        dev("mvr", "mobile"), dev("tlsonly", "dvr", {{"tlsRequired", true}}),
                        dev("flaky", "dvr"), dev("storm", "dvr", {{"channels", 16}}),
                        dev("rekey", "camera"), dev("netdev", "camera")}}};
        // The emulator has to run first, since the search port below is known only then.
        QVERIFY2(devsim.start(fleet), qPrintable(devsim.error()));

        QCOMPARE(DODivInit(), 1);
        // A tenth of a second between attempts keeps the reconnect tests short. The two login
        // retries show up in login_data as two refusals in front of the final 106.
        DODivSetOption(DODIV_OPT_RECONNECT_MS, 100);
        DODivSetOption(DODIV_OPT_LOGIN_RETRIES, 2);
        DODivSetOption(DODIV_OPT_CONNECT_TIMEOUT_MS, 3000);
        DODivSetOption(DODIV_OPT_REQUEST_TIMEOUT_MS, 5000);
        DODivSetOption(DODIV_OPT_SEARCH_PORT, devsim.searchPort());
        DODivSetOption(DODIV_OPT_SEARCH_MS, 500);
        // Searches on the loopback address, so that only the emulator answers and not devices in
        // the network of the machine.
        DODivSetOptionText(DODIV_OPT_SEARCH_ADDRESS, "127.0.0.1");
    }

    void cleanupTestCase() { DODivRelease(); }

    // Several tests switch encryption off and do not switch it back; this restores it in front of
    // every row.
    void init() { DODivSetEncription(1); }

    void login_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        // The complete list of status codes the login may report, in order, and not just the last
        // one.
        QTest::addColumn<QList<int>>("codes");

        const QList<int> online{DODIV_STATUS_ONLINE};
        QTest::newRow("plain") << false << "dvr"
                               << "admin" << AdminPassword << online;
        QTest::newRow("tls") << true << "dvr"
                             << "admin" << AdminPassword << online;
        QTest::newRow("second user") << true << "dvr"
                                     << "guest" << GuestPassword << online;
        QTest::newRow("tls required, tls") << true << "tlsonly"
                                           << "admin" << AdminPassword << online;
        // The password is refused with 103 twice, as many times as DODIV_OPT_LOGIN_RETRIES allows,
        // and then 106 says that the library gave up.
        QTest::newRow("wrong password") << true << "dvr"
                                        << "admin"
                                        << "wrong" << QList<int>{103, 103, 106};
        QTest::newRow("password of another user")
            << false << "dvr"
            << "admin" << GuestPassword << QList<int>{103, 103, 106};
        // An unknown name and a disabled account both lead to 110.
        QTest::newRow("unknown user") << true << "dvr"
                                      << "nobody" << AdminPassword << QList<int>{110, 110, 106};
        QTest::newRow("disabled user") << true << "dvr"
                                       << "off"
                                       << "off123" << QList<int>{110, 110, 106};
        QTest::newRow("tls required, plain")
            << false << "tlsonly"
            << "admin" << AdminPassword << QList<int>{104, 104, 106};
    }

    void login()
    {
        QFETCH(bool, tls);
        QFETCH(QString, device);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QList<int>, codes);

        // Set before the login starts, because the constructor of Login connects at once.
        DODivSetEncription(tls ? 1 : 0);
        Login login(devsim.port(device), user, password);
        QVERIFY(login.handle != 0);
        // The position counts from zero, so for {103, 103, 106} this waits for the report at 2,
        // the third one.
        QVERIFY(login.events.waitCodeAt(size_t(codes.size() - 1)));
        // Nothing follows a given-up login.
        QTest::qWait(codes.last() == DODIV_STATUS_GIVEN_UP ? 300 : 0);
        const std::vector<int> got = login.events.codesNow();
        QCOMPARE(QList<int>(got.begin(), got.end()), codes);

        if (codes.first() == DODIV_STATUS_ONLINE) {
            // The emulator is asked for its view of the session, so the check of TLS does not rest
            // on what the library says about itself.
            const QJsonArray sessions =
                devsim.command(cmd("sessions", device)).value("sessions").toArray();
            // Without this flag an empty session list would pass, as the loop would compare
            // nothing.
            bool found = false;
            for (const QJsonValue &s : sessions) {
                if (s["loggedIn"].toBool() && s["user"].toString() == user) {
                    found = true;
                    QCOMPARE(s["tls"].toBool(), tls);
                }
            }
            QVERIFY(found);
            char info[sizeof(DODivDeviceInfo)];
            QCOMPARE(DODivGetDevInfo(login.handle, info, sizeof info), 1);
        } else {
            // A login that was given up has no device information to hand out, so the call returns
            // 0.
            char info[16];
            QCOMPARE(DODivGetDevInfo(login.handle, info, sizeof info), 0);
        }
    }

    void unsupportedAddressKindGivesUp()
    {
        DODivConnectParam param;
        std::memset(&param, 0, sizeof param);
        Events events;
        param.address = "ABCD1234";
        param.port = 1;
        param.user = "admin";
        param.password = "x";
        param.address_kind = 1;
        param.user_data = &events;
        param.status_callback = &Events::onStatus;
        // The start succeeds even though the kind of address is not supported; the refusal arrives
        // only as a status report.
        DODivHandle h = DODivConnectionStart(&param);
        QVERIFY(h);
        QVERIFY(events.waitCode(DODIV_STATUS_GIVEN_UP));
        DODivConnectionStop(&h);
        // The stop clears the caller's handle. Login::stop depends on this when it runs a second
        // time.
        QCOMPARE(h, 0u);
    }

    void deviceInfoPerProfile_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("analog");
        QTest::addColumn<bool>("extended");
        QTest::addColumn<quint32>("family");

        QTest::newRow("dvr") << "dvr" << 0 << 8 << 8 << false << 0x4C550001u;
        QTest::newRow("nvr") << "nvr" << 3 << 16 << 0 << true << 0x4C550301u;
        QTest::newRow("camera") << "cam" << 4 << 1 << 1 << false << 0x4C550406u;
        QTest::newRow("hybrid") << "hvr" << 0 << 8 << 4 << false << 0x4C550002u;
        QTest::newRow("mobile") << "mvr" << 1 << 4 << 4 << false << 0x4C550101u;
    }

    void deviceInfoPerProfile()
    {
        QFETCH(QString, device);
        QFETCH(int, type);
        QFETCH(int, channels);
        QFETCH(int, analog);
        QFETCH(bool, extended);
        QFETCH(quint32, family);

        // Logs in as guest on purpose: the rights checked below are those of the account and would
        // differ for the administrator.
        Login login(devsim.port(device), "guest", GuestPassword);
        QVERIFY(login.online());
        DODivDeviceInfo info;
        QCOMPARE(DODivGetDevInfo(login.handle, &info, sizeof info), 1);
        // The family is the upper half of the 64-bit field and the type sits in bits 8 to 11 of
        // that half. For the nvr 0x4C550301 shifted right by 8 is 0x4C5503, whose last four bits
        // are 3. The type and family columns of a data row must agree in this way.
        QCOMPARE(int((info.type_field >> 40) & 0xf), type);
        QCOMPARE(quint32(info.type_field >> 32), family);
        QCOMPARE(int(info.channel_count), channels);
        QCOMPARE(int(info.analog_channels), analog);
        QCOMPARE(bool(info.flags247 & 0x04), extended);
        QCOMPARE(int(info.edition_check) != 0, true);
        // The capability block is the logged-in account's: the guest may
        // view but not steer.
        DODivAbility ability;
        // Copied out and not cast, since bytes inside another record need not be aligned for this
        // structure.
        std::memcpy(&ability, info.ability, sizeof ability);
        QCOMPARE(int(ability.live_enabled), 1);
        QCOMPARE(int(ability.ptz_enabled), 0);
        QVERIFY(ability.flags & 1);
        // A short buffer gets the start of the block.
        char first[8];
        QCOMPARE(DODivGetDevInfo(login.handle, first, sizeof first), 1);
        QCOMPARE(std::memcmp(first, &info, sizeof first), 0);
    }

    void reconnectsAfterDeviceRestart()
    {
        Login login(port("flaky"), "admin", AdminPassword);
        QVERIFY(login.online());
        QVERIFY(devsim.ok(cmd("stop", "flaky")));
        QVERIFY(login.events.waitCode(DODIV_STATUS_LOST));
        QTest::qWait(300); // a few failed attempts, which report nothing
        QVERIFY(devsim.ok(cmd("start", "flaky")));
        // Position 2 is the third report: online, lost, online again. waitCode would not do here,
        // because the first online report already satisfies it.
        QVERIFY(login.events.waitCodeAt(2));
        QCOMPARE(login.events.codesNow(), (std::vector<int>{101, 105, 101}));
        // The same handle serves again.
        DODivDeviceInfo info;
        QCOMPARE(DODivGetDevInfo(login.handle, &info, sizeof info), 1);
        // The alarm subscription is renewed by the library.
        QCOMPARE(DODivAlarmSubscribe(login.handle, 1), 1);
        QVERIFY(devsim.ok(cmd("drop", "flaky")));
        QVERIFY(login.events.waitCodeAt(4));
        // Polled, because the online report can reach the test before the emulator has handled the
        // renewed subscription.
        QTRY_VERIFY(devsim.command(cmd("sessions", "flaky"))["sessions"][0]["subscribed"].toBool());
    }

    void givesUpAfterTries()
    {
        // The login keeps the limit that was set when it started, so the option can be put back
        // right after the constructor, before an assertion could leave the test early.
        DODivSetOption(DODIV_OPT_RECONNECT_TRIES, 3);
        Login login(port("flaky"), "admin", AdminPassword);
        DODivSetOption(DODIV_OPT_RECONNECT_TRIES, 0);
        QVERIFY(login.online());
        QVERIFY(devsim.ok(cmd("stop", "flaky")));
        QVERIFY(login.events.waitCode(DODIV_STATUS_GIVEN_UP));
        QCOMPARE(login.events.codesNow(), (std::vector<int>{101, 105, 106}));
        QVERIFY(devsim.ok(cmd("start", "flaky")));
        // The device is back for three reconnect intervals, yet the number of reports must stay at
        // three: giving up is final.
        QTest::qWait(300);
        QCOMPARE(login.events.codesNow().size(), size_t(3));
        char info[16];
        QCOMPARE(DODivGetDevInfo(login.handle, info, sizeof info), 0);
    }

    void silentDeviceCountsAsLost()
    {
        // As with the number of tries, the short interval is needed only while the login starts.
        DODivSetOption(DODIV_OPT_KEEPALIVE_MS, 100);
        Login login(port("mvr"), "admin", AdminPassword);
        DODivSetOption(DODIV_OPT_KEEPALIVE_MS, 10000);
        QVERIFY(login.online());
        QVERIFY(devsim.ok(cmd("freeze", "mvr")));
        // The frozen device is noticed through missing keep-alive answers, which has a code of its
        // own, different from that of a closed connection.
        QVERIFY(login.events.waitCode(DODIV_STATUS_KEEPALIVE_LOST));
        QVERIFY(devsim.ok(cmd("freeze", "mvr", {{"on", false}})));
        // Back online for good: the last report is a login that stays.
        QTRY_COMPARE(login.events.codesNow().back(), DODIV_STATUS_ONLINE);
        // Five keep-alive intervals without a new report show that the answers are arriving again.
        const size_t reports = login.events.codesNow().size();
        QTest::qWait(500);
        QCOMPARE(login.events.codesNow().size(), reports);
    }

    void passwordsNeverLogged()
    {
        g_libraryLog.clear();
        dodiv::setLogSink(captureLog);
        // Removes the sink when the test leaves, also after a failed assertion.
        const auto restore = qScopeGuard([] { dodiv::setLogSink(nullptr); });
        const QString secrets[] = {QStringLiteral("Sec1"), QStringLiteral("Sec2")};
        {
            // The inner scope stops all three logins before the logs are searched. They cover a
            // wrong password, an unknown user and a plain login to a device that insists on TLS.
            Login wrong(port("dvr"), "admin", secrets[0]);
            QVERIFY(wrong.events.waitCode(DODIV_STATUS_GIVEN_UP));
            Login unknown(port("dvr"), "intruder", secrets[1]);
            QVERIFY(unknown.events.waitCode(DODIV_STATUS_GIVEN_UP));
            DODivSetEncription(0);
            Login plain(port("tlsonly"), "admin", AdminPassword);
            QVERIFY(plain.events.waitCode(DODIV_STATUS_GIVEN_UP));
        }
        QTest::qWait(100);
        const QString devsimLog = devsim.logText();
        // The search for passwords proves something only if the logs have content, so both logs
        // are first checked for lines.
        QVERIFY2(devsimLog.contains(QStringLiteral("intruder")), "the emulator logs logins");
        // Held to the end of the test, so that the list cannot change during the loops.
        std::lock_guard lock(g_logMutex);
        QVERIFY(!g_libraryLog.isEmpty());
        for (const QString &secret : {secrets[0], secrets[1], AdminPassword, GuestPassword}) {
            QVERIFY2(!devsimLog.contains(secret), qPrintable(secret));
            for (const QString &line : g_libraryLog)
                QVERIFY2(!line.contains(secret), qPrintable(line));
        }
    }

    void parameterFormsRoundTrip()
    {
        Login login(port("dvr"), "admin", AdminPassword);
        QVERIFY(login.online());
        const DODivHandle h = login.handle;

        // Colours of channel 2: callback form with a channel mask.
        const DODivChannelMask ch2 = maskOf({2});
        Collected c;
        QCOMPARE(callbackQuery(h, DODIV_PARAM_COLOR, &ch2, 0, 16, &c), 1);
        QCOMPARE(c.elements.size(), 1);
        auto color = recordOf<DODivColorRecord>(c.elements[0]);
        // The channel field is a mask and not a number: channel 2 reads as 4.
        QCOMPARE(color.channel, 1 << 2);
        QCOMPARE(int(color.brightness), 128);

        // Written as one element placed by its selector.
        color.hue = 10;
        color.brightness = 20;
        // No condition is passed; the channel mask inside the element says where it belongs.
        DODivParamSet set{DODIV_PARAM_COLOR, nullptr, &color, 1, 0};
        QCOMPARE(DODivSetParam(h, &set), 1);

        // Buffer form over all channels: only channel 2 changed.
        DODivColorRecord all[8];
        // The same query structure is used again further down, each time overwriting the array, so
        // the values compared there are fresh ones.
        DODivParamQueryEx ex{DODIV_PARAM_COLOR, nullptr, nullptr, 0, all, 16, 8, 0};
        QCOMPARE(DODivQueryParamEx(h, &ex), 1);
        for (int i = 0; i < 8; ++i) {
            QCOMPARE(int(all[i].brightness), i == 2 ? 20 : 128);
            QCOMPARE(all[i].channel, 1 << i);
        }
        // Factory values in both forms.
        Collected d;
        QCOMPARE(callbackQuery(h, DODIV_PARAM_COLOR, &ch2, 0, 16, &d, true), 1);
        QCOMPARE(int(recordOf<DODivColorRecord>(d.elements.value(0)).brightness), 128);
        // The current brightness of channel 2 is still 20 here, so 128 must be the factory value.
        QCOMPARE(DODivQueryDefaultParamEx(h, &ex, DODIV_DEFAULT_FACTORY), 1);
        QCOMPARE(int(all[2].brightness), 128);
        // Asking for more elements than exist zeroes the rest of the buffer.
        DODivColorRecord more[10];
        // Filled with a non-zero pattern so that the zero found in element 8 must have been
        // written by the query. The device has eight channels, which makes element 7 the last real
        // one.
        std::memset(more, 0xee, sizeof more);
        DODivParamQueryEx exMore{DODIV_PARAM_COLOR, nullptr, nullptr, 0, more, 16, 10, 0};
        QCOMPARE(DODivQueryParamEx(h, &exMore), 1);
        QCOMPARE(more[7].size, 16);
        QCOMPARE(more[8].size, 0);

        // Maintenance plan: a single record that is also the condition.
        DODivMaintainRecord plan;
        std::memset(&plan, 0, sizeof plan);
        plan.size = sizeof plan;
        Collected m;
        QCOMPARE(callbackQuery(h, DODIV_PARAM_MAINTAIN, &plan, 272, 0, &m), 1);
        plan = recordOf<DODivMaintainRecord>(m.head);
        QCOMPARE(int(plan.hour), 3);
        plan.hour = 5;
        plan.auto_reboot = 1;
        DODivParamSet setPlan{DODIV_PARAM_MAINTAIN, &plan, nullptr, 0, 0};
        QCOMPARE(DODivSetParam(h, &setPlan), 1);
        QCOMPARE(callbackQuery(h, DODIV_PARAM_MAINTAIN, &plan, 272, 0, &m), 1);
        QCOMPARE(int(recordOf<DODivMaintainRecord>(m.head).hour), 5);
        // The stored hour is 5 at this point, so reading 3 shows that asking for defaults does not
        // return the current record.
        QCOMPARE(callbackQuery(h, DODIV_PARAM_MAINTAIN, &plan, 272, 0, &m, true), 1);
        QCOMPARE(int(recordOf<DODivMaintainRecord>(m.head).hour), 3);

        // Network record: the ports the device really listens on.
        DODivNetworkRecord net;
        std::memset(&net, 0, sizeof net);
        net.size = sizeof net;
        DODivParamQueryEx netQuery{DODIV_PARAM_NETWORK, nullptr, &net, 272, nullptr, 0, 0, 0};
        QCOMPARE(DODivQueryParamEx(h, &netQuery), 1);
        QCOMPARE(net.media_port, quint32(port("dvr")));
        QCOMPARE(net.web_port, quint32(devsim.webPort("dvr")));
        QCOMPARE(int(net.address[0]), 127);

        // Device description.
        DODivParamDeviceInfo desc;
        std::memset(&desc, 0, sizeof desc);
        desc.size = sizeof desc;
        Collected di;
        QCOMPARE(callbackQuery(h, DODIV_PARAM_DEVICE_INFO, &desc, 552, 0, &di), 1);
        QCOMPARE(QByteArray(recordOf<DODivParamDeviceInfo>(di.head).device_name),
                 QByteArray("dvr"));

        // Date and time: set the clock, read it back.
        DODivSystemRecord sys;
        std::memset(&sys, 0, sizeof sys);
        sys.size = sizeof sys;
        Collected s;
        QCOMPARE(callbackQuery(h, DODIV_PARAM_SYSTEM, nullptr, 160, 0, &s), 1);
        sys = recordOf<DODivSystemRecord>(s.head);
        QCOMPARE(sys.size, 160);
        // The year is stored without its 2000, so the 30 written below means 2030.
        QCOMPARE(int(sys.year) + 2000, QDateTime::currentDateTime().date().year());
        sys.year = 30;
        sys.month = 5;
        sys.day = 6;
        sys.hour = 7;
        DODivParamSet setSys{DODIV_PARAM_SYSTEM, &sys, nullptr, 0, 0};
        QCOMPARE(DODivSetParam(h, &setSys), 1);
        QCOMPARE(callbackQuery(h, DODIV_PARAM_SYSTEM, nullptr, 160, 0, &s), 1);
        sys = recordOf<DODivSystemRecord>(s.head);
        QCOMPARE(int(sys.year), 30);
        QCOMPARE(int(sys.month), 5);
        QCOMPARE(int(sys.day), 6);
        // Puts the clock back to the present. The device is shared, and statusReports later
        // compares the year it reports with today's.
        QVERIFY(devsim.ok(
            cmd("clock", "dvr", {{"time", QDateTime::currentDateTime().toString(Qt::ISODate)}})));

        // Restoring the display category brings the colours back.
        DODivDefaultsRecord restore;
        std::memset(&restore, 0, sizeof restore);
        restore.size = sizeof restore;
        // Selects only the first category. Channel 2 still has the brightness 20 written above, so
        // the 128 read afterwards comes from this restore.
        restore.categories[0] = 1;
        DODivParamSet setRestore{DODIV_PARAM_DEFAULTS, &restore, nullptr, 0, 0};
        QCOMPARE(DODivSetParam(h, &setRestore), 1);
        QCOMPARE(DODivQueryParamEx(h, &ex), 1);
        QCOMPARE(int(all[2].brightness), 128);
    }

    void explicitSizesAndTemporaryForms()
    {
        Login nvr(port("nvr"), "admin", AdminPassword);
        QVERIFY(nvr.online());
        DODivMaintainRecord plan;
        std::memset(&plan, 0, sizeof plan);
        plan.size = sizeof plan;
        plan.hour = 4;
        DODivParamSetEx set{DODIV_PARAM_MAINTAIN, nullptr, &plan, 272, nullptr, 0, 0, 0};
        QCOMPARE(DODivSetParamEx(nvr.handle, &set), 1);
        // The size passed by the caller and the size word inside the record have to match; 200
        // against 272 is refused.
        set.head_size = 200; // the record claims 272
        QCOMPARE(DODivSetParamEx(nvr.handle, &set), 0);

        // Cameras the recorder found: one record per camera of the fleet.
        Collected found;
        const uint32_t input = 0;
        DODivTemporaryQuery q;
        std::memset(&q, 0, sizeof q);
        q.param_id = 310;
        q.input = &input;
        q.element_size = 336;
        q.element_callback = &Collected::onElement;
        q.user = &found;
        // Has to equal the element size in the query, since onElement copies this many bytes. This
        // query is filled by hand, without callbackQuery.
        found.elementSize = 336;
        QCOMPARE(DODivQueryTemporaryParam(nvr.handle, &q), 1);
        QCOMPARE(found.elements.size(), 3);
        bool sawCam = false;
        for (const QByteArray &r : found.elements) {
            // Each record carries the address as four bytes from offset 4. The explicit length is
            // needed because the literal contains zero bytes.
            QCOMPARE(QByteArray(r.constData() + 4, 4), QByteArray("\x7f\0\0\1", 4));
            if (QByteArray(r.constData() + 296) == "cam") {
                sawCam = true;
                // The port is a little-endian number at offset 24; the name compared above starts
                // at 296 and ends with a zero byte.
                QCOMPARE(qFromLittleEndian<qint32>(r.constData() + 24), qint32(port("cam")));
            }
        }
        QVERIFY(sawCam);
        // A plain recorder does not search; a wrong element size is refused.
        Login dvr(port("dvr"), "admin", AdminPassword);
        QVERIFY(dvr.online());
        QCOMPARE(DODivQueryTemporaryParam(dvr.handle, &q), 0);
        q.element_size = 300;
        QCOMPARE(DODivQueryTemporaryParam(nvr.handle, &q), 0);
    }

    void olderDeviceAnswersTheShortRecord()
    {
        Login login(port("cam"), "admin", AdminPassword);
        QVERIFY(login.online());
        DODivSystemRecord sys;
        // The pattern makes untouched bytes visible: the zeros checked below can only be there if
        // the query wrote past the short answer.
        std::memset(&sys, 0xee, sizeof sys);
        DODivParamQueryEx q{DODIV_PARAM_SYSTEM, nullptr, &sys, 160, nullptr, 0, 0, 0};
        QCOMPARE(DODivQueryParamEx(login.handle, &q), 1);
        QCOMPARE(sys.size, DODIV_SYSTEM_RECORD_SHORT);
        // The caller's record is zero beyond the device's short form.
        QCOMPARE(int(sys.extra[0]), 0);
        QCOMPARE(int(sys.extra[87]), 0);
    }

    void usersChangeTheLogin()
    {
        Login login(port("hvr"), "admin", AdminPassword);
        QVERIFY(login.online());
        Collected users;
        QCOMPARE(callbackQuery(login.handle, DODIV_PARAM_USERS, nullptr, 48, 272, &users), 1);
        QCOMPARE(users.elements.size(), 3);
        QCOMPARE(recordOf<DODivUsersHead>(users.head).count, 3);
        // Users come back in the order of the fleet description, so the second element is the
        // guest.
        auto guest = recordOf<DODivUserRecord>(users.elements[1]);
        QCOMPARE(QByteArray(guest.user_name), QByteArray("guest"));
        // Cleared completely, so that nothing that stood in the field can follow the five bytes
        // copied next.
        std::memset(guest.password, 0, sizeof guest.password);
        std::memcpy(guest.password, "newpw", 5);
        users.elements[1] = QByteArray(reinterpret_cast<const char *>(&guest), sizeof guest);
        // Joining lays the three records end to end, as the set call expects its array. The whole
        // list is written back, the two unchanged users included.
        const QByteArray list = users.elements.join();
        DODivParamSet set{DODIV_PARAM_USERS, nullptr, list.constData(), 3, 0};
        QCOMPARE(DODivSetParam(login.handle, &set), 1);

        Login fresh(port("hvr"), "guest", "newpw");
        QVERIFY(fresh.online());
        // The old password must stop working, and not only the new one start to.
        Login stale(port("hvr"), "guest", GuestPassword);
        QVERIFY(stale.events.waitCode(DODIV_STATUS_WRONG_PASSWORD));

        // The control port changes a password too.
        QVERIFY(devsim.ok(cmd("password", "hvr", {{"user", "guest"}, {"password", "ctl123"}})));
        Login controlled(port("hvr"), "guest", "ctl123");
        QVERIFY(controlled.online());
    }

    // The first five rows are queries and the rest are writes. Sizes are off by as little as
    // possible, such as 270 for a head of 272 bytes and 15 for an element of 16, to check for
    // exact comparison.
    void wrongRequestsAreRefused_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("head");
        QTest::addColumn<int>("element");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("write");

        QTest::newRow("network head too short") << 511 << 270 << 0 << 0 << false;
        QTest::newRow("colour element too short") << 508 << 0 << 15 << 8 << false;
        QTest::newRow("users without elements") << 505 << 48 << 0 << 0 << false;
        QTest::newRow("unknown parameter") << 999 << 16 << 0 << 0 << false;
        QTest::newRow("defaults are write-only") << 521 << 12 << 0 << 0 << false;
        QTest::newRow("head size word differs") << 502 << 500 << 0 << 0 << true;
        // The elements are all zeros, which gives an empty channel mask here and an empty user
        // name in the next row.
        QTest::newRow("colour without a channel") << 508 << 0 << 16 << 1 << true;
        QTest::newRow("users with an empty name") << 505 << 0 << 272 << 1 << true;
        QTest::newRow("network on another port") << 511 << 272 << 0 << 0 << true;
    }

    void wrongRequestsAreRefused()
    {
        QFETCH(int, id);
        QFETCH(int, head);
        QFETCH(int, element);
        QFETCH(int, count);
        QFETCH(bool, write);

        Login login(port("mvr"), "admin", AdminPassword);
        QVERIFY(login.online());
        // At least 552 bytes even for a smaller head: DODivParamSet has no field for the head
        // size, so the buffer must hold the largest record used here, whatever its size word says.
        QByteArray headBuf(qMax(head, 552), '\0');
        qint32 size = head;
        // A record starts with its own size in four bytes; for id 502 this writes 500 into a
        // record of 552.
        std::memcpy(headBuf.data(), &size, 4);
        QByteArray elements(qMax(element * qMax(count, 1), 272), '\0');
        if (!write) {
            DODivParamQueryEx q{id,
                                nullptr,
                                head ? headBuf.data() : nullptr,
                                head,
                                element ? elements.data() : nullptr,
                                element,
                                count,
                                0};
            QCOMPARE(DODivQueryParamEx(login.handle, &q), 0);
            return;
        }
        if (id == 502) // a 552-byte record that claims another size
            std::memcpy(headBuf.data(), &size, 4), headBuf.resize(552);
        // Starts from the record the device itself reports and changes nothing but the port, so
        // the refusal cannot be due to another field.
        if (id == 511) {
            DODivNetworkRecord net;
            std::memset(&net, 0, sizeof net);
            net.size = sizeof net;
            DODivParamQueryEx q{511, nullptr, &net, 272, nullptr, 0, 0, 0};
            QCOMPARE(DODivQueryParamEx(login.handle, &q), 1);
            net.media_port += 1;
            std::memcpy(headBuf.data(), &net, sizeof net);
        }
        DODivParamSet set{id, head ? headBuf.constData() : nullptr,
                          count ? elements.constData() : nullptr, count, 0};
        QCOMPARE(DODivSetParam(login.handle, &set), 0);
    }

    // The lengths are channels times record size: 16 * 56 = 896 for the nvr and 8 * 32 = 256 for
    // the dvr. Reports 612 and 613 arrive under the types 205 and 206, hence the separate column.
    void statusReports_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("report");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("length");

        QTest::newRow("status 610") << "dvr" << 610 << 610 << 896;
        QTest::newRow("status 614") << "dvr" << 614 << 614 << 896;
        QTest::newRow("channel states 611") << "nvr" << 611 << 611 << 16 * 56;
        QTest::newRow("channel status 616") << "dvr" << 616 << 616 << 8 * 32;
        QTest::newRow("rules 612") << "nvr" << 612 << 205 << 16 * 264;
        QTest::newRow("areas 613") << "dvr" << 613 << 206 << 8 * 272;
    }

    void statusReports()
    {
        QFETCH(QString, device);
        QFETCH(int, report);
        QFETCH(int, type);
        QFETCH(int, length);

        Login login(devsim.port(device), "admin", AdminPassword);
        QVERIFY(login.online());
        const DODivSimpleCommand command{DODIV_CMD_REPORT, report, 0, 0};
        // The return value says only that the request was accepted. The report follows through the
        // alarm callback, without a subscription.
        QCOMPARE(DODivSimpleCmd(login.handle, &command), 1);
        const QByteArray data = login.events.waitData(type);
        QCOMPARE(data.size(), length);
        if (type == 611) {
            // The report is an array of 56-byte records, so the one at byte 168 belongs to channel
            // 3.
            const auto r = recordOf<DODivChannelStateReport>(data.mid(56 * 3, 56));
            QCOMPARE(r.size, 56);
            QCOMPARE(r.channel, 3);
            QCOMPARE(int(r.state.state), 2);
        }
        if (type == 610) {
            const auto b = recordOf<DODivStatusBlock>(data);
            QCOMPARE(int(b.year), QDate::currentDate().year());
            QCOMPARE(int(b.disks[0]), 1);
        }
        const DODivSimpleCommand unknown{DODIV_CMD_REPORT, 777, 0, 0};
        QCOMPARE(DODivSimpleCmd(login.handle, &unknown), 0);
    }

    void alarmsOnlyWhileSubscribed()
    {
        Login login(port("dvr"), "admin", AdminPassword);
        QVERIFY(login.online());
        // A failed check inside this lambda leaves only the lambda; the test is marked as failed
        // but goes on.
        const auto raise = [&](const char *device, int channel, bool on) {
            QVERIFY(devsim.ok(
                cmd("alarm", device, {{"kind", "motion"}, {"channel", channel}, {"on", on}})));
        };
        // Raised before subscribing, and nothing may arrive. The alarm stays on at the device, so
        // switching it off after the subscription is the change that gets reported with status 0.
        raise("dvr", 3, true);
        QTest::qWait(200);
        QCOMPARE(login.events.countData(DODIV_DATA_MOTION), 0);

        QCOMPARE(DODivAlarmSubscribe(login.handle, 1), 1);
        raise("dvr", 3, false);
        const auto record = recordOf<DODivAlarmRecord>(login.events.waitData(DODIV_DATA_MOTION));
        QCOMPARE(record.channel, 3);
        QCOMPARE(record.status, 0);
        QVERIFY(devsim.ok(cmd("alarm", "dvr", {{"kind", "input"}, {"channel", 1}})));
        QCOMPARE(recordOf<DODivAlarmRecord>(login.events.waitData(DODIV_DATA_ALARM_INPUT)).status,
                 1);

        QCOMPARE(DODivAlarmSubscribe(login.handle, 0), 1);
        // Removes the motion record received above; otherwise the count after the unsubscription
        // could not be 0.
        login.events.clearData();
        raise("dvr", 4, true);
        QTest::qWait(200);
        QCOMPARE(login.events.countData(DODIV_DATA_MOTION), 0);

        // A recorder with extended reports sends one bit per channel.
        Login nvr(port("nvr"), "admin", AdminPassword);
        QVERIFY(nvr.online());
        QCOMPARE(DODivAlarmSubscribe(nvr.handle, 1), 1);
        QVERIFY(devsim.ok(cmd("alarm", "nvr", {{"kind", "videoloss"}, {"channel", 5}})));
        const QByteArray ex = nvr.events.waitData(DODIV_DATA_VIDEO_LOSS);
        QCOMPARE(ex.size(), 104);
        const auto exRecord = recordOf<DODivAlarmRecordEx>(ex);
        // Channel 5 is bit 5, so both words read 32: one says which channels the record is about,
        // the other what their state is.
        QCOMPARE(exRecord.concerned0, 1u << 5);
        QCOMPARE(exRecord.status0, 1u << 5);
        QVERIFY(devsim.ok(cmd("channelState", "nvr", {{"channel", 7}, {"online", false}})));
        const auto state =
            recordOf<DODivChannelStateEx>(nvr.events.waitData(DODIV_DATA_CHANNEL_STATE));
        QCOMPARE(state.channel, 7);
        QCOMPARE(state.state, 0);
        // Brings the channel of the shared recorder back online.
        QVERIFY(devsim.ok(cmd("channelState", "nvr", {{"channel", 7}, {"online", true}})));
        // Notices pass; a device cannot push a login code.
        QVERIFY(devsim.ok(cmd("notice", "nvr", {{"code", 306}})));
        // Sent after notice 306, so the test waits for 306 and then a little longer. The single
        // 101 that may be counted is the one from the login.
        QVERIFY(devsim.ok(cmd("notice", "nvr", {{"code", 101}})));
        QVERIFY(nvr.events.waitCode(306));
        QTest::qWait(100);
        const auto codes = nvr.events.codesNow();
        QCOMPARE(std::count(codes.begin(), codes.end(), 101), 1);
    }

    void remoteCommands()
    {
        Login login(port("dvr"), "admin", AdminPassword);
        QVERIFY(login.online());
        Events &e = login.events;
        DODivRemoteCommand rc;
        std::memset(&rc, 0, sizeof rc);
        const char block[8] = "mail";
        rc.data = block;
        rc.size = sizeof block;
        // onReply casts this pointer to Events, so it has to be the address of that object.
        rc.user = &e;
        rc.reply_callback = &Events::onReply;
        rc.timeout_ms = 2000;

        // A scripted answer arrives once, after its delay.
        QVERIFY(devsim.ok(
            cmd("scriptReply", "dvr",
                {{"command", 301}, {"code", 3}, {"text", "smtp failed"}, {"delayMs", 50}})));
        rc.command = 301;
        // 1 means that the device took the command; its answer comes later through the callback.
        QCOMPARE(DODivRemoteTest(login.handle, &rc), 1);
        QVERIFY(e.waitFor([&] { return !e.replies.empty(); }, 3000));
        QCOMPARE(e.replies[0].first, 301);
        // The answer starts with a little-endian code of four bytes, followed by a text that ends
        // with a zero byte.
        QCOMPARE(qint32(qFromLittleEndian<quint32>(e.replies[0].second.constData())), 3);
        QCOMPARE(QByteArray(e.replies[0].second.constData() + 4), QByteArray("smtp failed"));

        // Refused by script, and an id the device does not know.
        QVERIFY(devsim.ok(cmd("scriptReply", "dvr", {{"command", 302}, {"refuse", true}})));
        rc.command = 302;
        QCOMPARE(DODivRemoteTest(login.handle, &rc), DODIV_REMOTE_REFUSED);
        rc.command = 600;
        QCOMPARE(DODivRemoteTest(login.handle, &rc), DODIV_REMOTE_REFUSED);

        // No answer: the library answers with its time-out block.
        QVERIFY(devsim.ok(cmd("scriptReply", "dvr", {{"command", 323}, {"silent", true}})));
        rc.command = 323;
        rc.timeout_ms = 150;
        QCOMPARE(DODivRemoteTest(login.handle, &rc), 1);
        // Two replies are expected, the scripted one and the time-out. The refused commands in
        // between must not have produced any, which the exact count below confirms.
        QVERIFY(e.waitFor([&] { return e.replies.size() >= 2; }, 3000));
        QCOMPARE(e.replies[1].first, 323);
        QCOMPARE(qFromLittleEndian<quint32>(e.replies[1].second.constData()),
                 quint32(DODIV_REPLY_TIMEOUT));
        QCOMPARE(QByteArray(e.replies[1].second.constData() + 4), QByteArray("Timeout"));
        QTest::qWait(200);
        QCOMPARE(e.replies.size(), size_t(2));

        // A request that names more data than it has is not sent.
        rc.command = 301;
        // The size is still 8 from above while the pointer is null.
        rc.data = nullptr;
        QCOMPARE(DODivRemoteTest(login.handle, &rc), 0);
    }

    void remoteReplyOfALostSession()
    {
        Login login(port("flaky"), "admin", AdminPassword);
        QVERIFY(login.online());
        // Starts the device again on every way out of the test, including a failed assertion.
        const auto restart = qScopeGuard([&] { devsim.ok(cmd("start", "flaky")); });
        Events &e = login.events;
        QVERIFY(devsim.ok(cmd("scriptReply", "flaky", {{"command", 323}, {"silent", true}})));
        DODivRemoteCommand rc;
        std::memset(&rc, 0, sizeof rc);
        rc.command = 323;
        rc.user = &e;
        rc.reply_callback = &Events::onReply;
        // Ten minutes, far beyond the five seconds the test waits, so the reply it gets must come
        // from the loss of the session and not from this time-out.
        rc.timeout_ms = 600000;
        QCOMPARE(DODivRemoteTest(login.handle, &rc), 1);
        // The session that could have answered is gone; the caller is not
        // kept waiting for as long as the device stays away.
        QVERIFY(devsim.ok(cmd("stop", "flaky")));
        QVERIFY(e.waitCode(DODIV_STATUS_LOST));
        QVERIFY(e.waitFor([&] { return !e.replies.empty(); }, 5000));
        QCOMPARE(e.replies.size(), size_t(1));
        QCOMPARE(e.replies[0].first, 323);
        QCOMPARE(qFromLittleEndian<quint32>(e.replies[0].second.constData()),
                 quint32(DODIV_REPLY_TIMEOUT));
    }

    void requestOfALostSessionIsNotSentLater()
    {
        FakeDevice device;
        DODivSetEncription(0);
        // A short interval, so that the new session has a keep-alive to send soon after its login;
        // that is the message expected at the end.
        DODivSetOption(DODIV_OPT_KEEPALIVE_MS, 50);
        const auto restore = qScopeGuard([] { DODivSetOption(DODIV_OPT_KEEPALIVE_MS, 10000); });
        HeldCallback held;
        DODivConnectParamEx param;
        std::memset(&param, 0, sizeof param);
        param.address = "127.0.0.1";
        param.port = device.port();
        param.user = "admin";
        param.password = "any";
        param.user_data = &held;
        param.reconnect = 1;
        param.alarm_callback = &HeldCallback::onData;
        param.status_callback = &HeldCallback::onStatus;
        DODivHandle handle = DODivConnectionStartEx(&param);
        held.handle = handle;
        // Runs before held is destroyed, which must not happen while its thread is joinable. The
        // thread is joined first, since it may still be using the handle that the stop then
        // clears.
        const auto stop = qScopeGuard([&] {
            if (held.requester.joinable())
                held.requester.join();
            DODivConnectionStop(&handle);
        });
        QVERIFY(device.acceptLogin());
        QTRY_COMPARE(held.online.load(), 1);
        // A push, then bytes that end the session while a request waits to go out.
        using namespace dodiv::wire;
        // Sent in one piece, so the invalid header is already on its way while the callback for
        // the push holds the login's thread. When the callback returns, the queued request meets a
        // session about to end.
        device.send(Writer(PushData).u32(TType, 1).bytes(TData, "x").finish() +
                    std::string(HeaderSize, '\xff'));
        // The library has dropped the first connection and logs in anew.
        QVERIFY(device.acceptLogin());
        QTRY_COMPARE(held.result.load(), 0);
        // The failed request must not reach the next session: the first thing
        // the library says there is its keep-alive.
        const auto first = device.readFrame();
        QVERIFY(first);
        QCOMPARE(first->kind, quint16(Ping));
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
        // Shortened because each row sits through one full time-out with the wrong kind. The
        // option goes back to the 5000 of initTestCase.
        DODivSetOption(DODIV_OPT_REQUEST_TIMEOUT_MS, 300);
        const auto restore =
            qScopeGuard([] { DODivSetOption(DODIV_OPT_REQUEST_TIMEOUT_MS, 5000); });
        Login login(device.port(), "admin", "any");
        QVERIFY(device.acceptLogin());
        QVERIFY(login.online());

        // Answered with a reply of the wrong kind: the call waits out its
        // time-out and fails; then the right kind completes the same call.
        for (const quint16 kind : {c.wrong, c.right}) {
            std::atomic<int> result{-1};
            // The call blocks until it is answered, and the test thread has to play the device
            // meanwhile.
            std::thread caller([&] { result = c.call(login.handle); });
            const auto request = device.readRequest();
            QVERIFY(request);
            device.send(replyOfKind(kind, request->seq));
            caller.join();
            QCOMPARE(result.load(), kind == c.right ? 1 : 0);
        }
    }

    void tricklingDeviceIsLost_data()
    {
        QTest::addColumn<int>("keepaliveMs");
        QTest::addColumn<int>("frameTimeoutMs");
        // The loss is expected around this time; the test accepts a window about it.
        QTest::addColumn<int>("deadlineMs");
        // A frame that never ends runs into its own deadline long before the
        // keep-alive would notice; bytes that never make a frame are no
        // answer to a keep-alive.
        QTest::newRow("frame deadline") << 10000 << 300 << 300;
        QTest::newRow("keep-alive") << 100 << 60000 << 300;
    }

    void tricklingDeviceIsLost()
    {
        QFETCH(int, keepaliveMs);
        QFETCH(int, frameTimeoutMs);
        QFETCH(int, deadlineMs);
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

        // A header that announces a large frame, then one byte at a time.
        using namespace dodiv::wire;
        // The payload is 1 MiB and the loop sends a byte about every 50 ms for at most five
        // seconds, so the frame cannot become complete.
        const std::string frame = Writer(PushData).bytes(TData, std::string(1 << 20, 't')).finish();
        device.sendRaw(frame.substr(0, HeaderSize));
        QElapsedTimer clock;
        clock.start();
        size_t sent = HeaderSize;
        // The wait of 50 ms also sets the pace of the trickle. The limit of five seconds ends the
        // loop if the library never notices.
        while (!login.events.waitCode(DODIV_STATUS_KEEPALIVE_LOST, 50) && clock.elapsed() < 5000)
            device.sendRaw(frame.substr(sent++, 1));
        const qint64 lostAfter = clock.elapsed();
        QVERIFY2(login.events.waitCode(DODIV_STATUS_KEEPALIVE_LOST, 0), "still online");
        // For a deadline of 300 this allows 200 to 1799 ms. The lower bound catches a login
        // dropped too early, the upper one leaves room for a slow machine.
        QVERIFY2(lostAfter >= deadlineMs - 100 && lostAfter < deadlineMs + 1500,
                 qPrintable(QStringLiteral("lost after %1 ms").arg(lostAfter)));
        // The library logs in again on its own.
        QVERIFY(device.acceptLogin());
        QVERIFY(login.events.waitCodeAt(2));
        QCOMPARE(login.events.codesNow(),
                 (std::vector<int>{DODIV_STATUS_ONLINE, DODIV_STATUS_KEEPALIVE_LOST,
                                   DODIV_STATUS_ONLINE}));
    }

    void stalledOutputDoesNotSpin()
    {
        FakeDevice device;
        // Together with the large blocks below, this makes the output of the library back up while
        // the device stops reading.
        device.shrinkReceiveBuffer();
        DODivSetEncription(0);
        DODivSetOption(DODIV_OPT_KEEPALIVE_MS, 100);
        const auto restore = qScopeGuard([] { DODivSetOption(DODIV_OPT_KEEPALIVE_MS, 10000); });
        // Used only for its count of online reports here. No alarm callback is registered, so its
        // thread is never started.
        HeldCallback held;
        DODivConnectParamEx param;
        std::memset(&param, 0, sizeof param);
        param.address = "127.0.0.1";
        param.port = device.port();
        param.user = "admin";
        param.password = "any";
        param.user_data = &held;
        param.status_callback = &HeldCallback::onStatus;
        DODivHandle handle = DODivConnectionStartEx(&param);
        const std::string block(4 << 20, 'b');
        std::vector<std::thread> senders;
        // The login is stopped before the threads are joined, because they may sit in a request
        // that cannot finish while the output is stalled. The block they read from is declared
        // earlier and so outlives them.
        const auto stop = qScopeGuard([&] {
            DODivConnectionStop(&handle);
            for (std::thread &t : senders)
                t.join();
        });
        QVERIFY(device.acceptLogin());
        // No event loop from here on: the test's socket must not read.
        for (int i = 0; i < 500 && !held.online; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        QCOMPARE(held.online.load(), 1);
        // More than every buffer on the way holds, to a device that has
        // stopped reading but still talks.
        for (int i = 0; i < 2; ++i) {
            // The handle is captured by value, since the stop clears the variable itself.
            senders.emplace_back([h = handle, &block] {
                DODivRemoteCommand rc;
                std::memset(&rc, 0, sizeof rc);
                rc.command = 301;
                rc.data = block.data();
                rc.size = int(block.size());
                DODivRemoteTest(h, &rc);
            });
        }
        // Processor time of all threads of the process, so it includes those of the library.
        const auto cpuMs = [] {
            timespec t{};
            clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
            return double(t.tv_sec) * 1000 + double(t.tv_nsec) / 1e6;
        };
        const std::string ping = dodiv::wire::Writer(dodiv::wire::Ping).finish();
        double before = 0;
        QElapsedTimer wall;
        // Fourteen rounds of 80 ms. The first four take 320 ms, longer than the keep-alive
        // interval of 100 ms; the other ten, about 800 ms, are measured. A quarter of that is 200
        // ms, while a thread that polls without pause would use up most of the 800.
        for (int i = 0; i < 14; ++i) {
            if (i == 4) { // the keep-alive time has passed with the output stalled
                before = cpuMs();
                wall.start();
            }
            // The pings show the library that the device is alive, so the login is not dropped for
            // silence while its output is stuck.
            device.sendRaw(ping);
            std::this_thread::sleep_for(std::chrono::milliseconds(80));
        }
        // Waiting for the socket to drain takes no processor time.
        const double used = cpuMs() - before;
        QVERIFY2(
            used < 0.25 * double(wall.elapsed()),
            qPrintable(
                QStringLiteral("%1 ms of processor time in %2 ms").arg(used).arg(wall.elapsed())));
    }

    void ptz()
    {
        Login login(port("nvr"), "admin", AdminPassword);
        QVERIFY(login.online());
        const auto state = [&] { return devsim.command(cmd("ptz", "nvr", {{"channel", 1}})); };
        // Channel and preset number. As the checks show, 91 stores a preset, 93 moves to it and 92
        // clears it.
        const qint32 setPreset[2] = {1, 5};
        QCOMPARE(DODivPTZControl(login.handle, 91, setPreset), 1);
        QCOMPARE(state()["presets"].toArray(), QJsonArray{5});
        QCOMPARE(DODivPTZControl(login.handle, 93, setPreset), 1);
        QCOMPARE(state()["lastPreset"].toInt(), 5);
        QCOMPARE(DODivPTZControl(login.handle, 92, setPreset), 1);
        QCOMPARE(DODivPTZControl(login.handle, 92, setPreset), 0); // nothing left to clear
        QCOMPARE(DODivPTZControl(login.handle, 93, setPreset), 0); // no such preset

        // Channel, release flag and speed. The same code with the flag set to 1 stops the
        // movement, as the release below does.
        const qint32 up[3] = {1, 0, 60};
        QCOMPARE(DODivPTZControl(login.handle, 1, up), 1);
        QCOMPARE(state()["moving"].toInt(), 1);
        QCOMPARE(state()["speed"].toInt(), 60);
        const qint32 release[3] = {1, 1, 60};
        QCOMPARE(DODivPTZControl(login.handle, 1, release), 1);
        QCOMPARE(state()["moving"].toInt(), 0);
        const qint32 cruise[3] = {1, 0, 1};
        QCOMPARE(DODivPTZControl(login.handle, 51, cruise), 1);
        QVERIFY(state()["cruising"].toBool());

        QCOMPARE(DODivPTZControl(login.handle, 77, up), 0); // unknown code, never sent
        // The recorder has 16 channels, so 40 does not exist.
        const qint32 badChannel[3] = {40, 0, 1};
        QCOMPARE(DODivPTZControl(login.handle, 1, badChannel), 0);
        QCOMPARE(DODivPTZControl(login.handle, 1, nullptr), 0);
    }

    void deviceCapture()
    {
        Login login(port("dvr"), "admin", AdminPassword);
        QVERIFY(login.online());
        QTemporaryDir dir;
        DODivCaptureRequest request;
        std::memset(&request, 0, sizeof request);
        request.channel = 2;
        const QByteArray path = dir.filePath(QStringLiteral("snap.png")).toUtf8();
        // Copied without a terminating zero; the memset above supplies it.
        std::memcpy(request.path, path.constData(), size_t(path.size()));
        request.quality = 8;
        QCOMPARE(DODivCapture(login.handle, &request), 1);
        QFile file(QString::fromUtf8(path));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.read(8).startsWith("\x89PNG"));

        request.channel = 99;
        const QByteArray other = dir.filePath(QStringLiteral("none.png")).toUtf8();
        // Clears the whole field again, so that no part of the first path can remain behind the
        // second.
        std::memset(request.path, 0, sizeof request.path);
        std::memcpy(request.path, other.constData(), size_t(other.size()));
        QCOMPARE(DODivCapture(login.handle, &request), 0);
        // A refused capture must not leave an empty file behind.
        QVERIFY(!QFile::exists(QString::fromUtf8(other)));
    }

    void noCallbackAfterStop()
    {
        // An alarm every millisecond makes it likely that a callback is due at the very moment of
        // the stop. Ten rounds raise the chance of meeting such a moment.
        QVERIFY(devsim.ok(cmd("alarmPeriod", "storm", {{"ms", 1}})));
        for (int round = 0; round < 10; ++round) {
            auto login = std::make_unique<Login>(port("storm"), "admin", AdminPassword);
            QVERIFY(login->online());
            QCOMPARE(DODivAlarmSubscribe(login->handle, 1), 1);
            QVERIFY(login->events.waitFor([&] { return login->events.data.size() > 5; }, 3000));
            login->stop();
            // Time for about twenty more alarms, each of which would raise the late counter if it
            // still got through.
            QTest::qWait(20);
            QCOMPARE(login->events.late.load(), 0);
        }
        // Stopped from its own callback: nothing follows that call.
        for (int round = 0; round < 5; ++round) {
            auto login = std::make_unique<Login>(port("storm"), "admin", AdminPassword);
            // Set before the subscription, so it is in place when the first push arrives.
            login->events.stopInsideAfter = 3;
            QVERIFY(login->online());
            QCOMPARE(DODivAlarmSubscribe(login->handle, 1), 1);
            QTRY_VERIFY(login->events.stopped.load());
            QTest::qWait(50);
            QCOMPARE(login->events.late.load(), 0);
            // The callback stopped the login through the copy in events, so this member still
            // holds the old value. Clearing it keeps the destructor from stopping a handle that is
            // already gone.
            login->handle = 0;
        }
        QVERIFY(devsim.ok(cmd("alarmPeriod", "storm", {{"ms", 0}})));
    }

    void changedCertificateIsRefused()
    {
        QTemporaryDir dir;
        const QByteArray pins = dir.filePath(QStringLiteral("pins")).toUtf8();
        QCOMPARE(DODivSetOptionText(DODIV_OPT_PIN_STORE, pins.constData()), 1);
        const auto memoryOnly = qScopeGuard([] { DODivSetOptionText(DODIV_OPT_PIN_STORE, ""); });
        Login login(port("rekey"), "admin", AdminPassword);
        QVERIFY(login.online());
        QFile file(QString::fromUtf8(pins));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The store has a line per device that begins with address and port. The space is part of
        // the search, so a longer port number starting with the same digits does not match.
        QVERIFY(
            file.readAll().contains(QStringLiteral("127.0.0.1:%1 ").arg(port("rekey")).toUtf8()));

        // The new certificate matters only for a new connection, so the current one is dropped
        // afterwards.
        QVERIFY(devsim.ok(cmd("rekey", "rekey")));
        QVERIFY(devsim.ok(cmd("drop", "rekey")));
        QVERIFY(login.events.waitCode(DODIV_STATUS_GIVEN_UP));
        // Unlike a wrong password, the changed certificate is reported just once (109) before the
        // library gives up.
        QCOMPARE(login.events.codesNow(), (std::vector<int>{101, 105, 109, 106}));

        // Once the user accepted the new certificate, logins work again.
        const QByteArray key = QStringLiteral("127.0.0.1:%1").arg(port("rekey")).toUtf8();
        QCOMPARE(DODivSetOptionText(DODIV_OPT_FORGET_PIN, key.constData()), 1);
        Login again(port("rekey"), "admin", AdminPassword);
        QVERIFY(again.online());
    }

    void lanSearchEndsWithNull()
    {
        Found found;
        const DODivSearchParam param{&Found::onFound, &found};
        QCOMPARE(DODivSearchDev(&param), 1);
        {
            // The lock lives only in this block. Held during the wait below, it would block a
            // callback that comes after the end, which is just what the test looks for.
            std::unique_lock lock(found.mutex);
            QVERIFY(found.cv.wait_for(lock, std::chrono::seconds(5), [&] { return found.ended; }));
        }
        QTest::qWait(100);
        QVERIFY(!found.recordAfterEnd);
        // One record for each device of the fleet.
        QCOMPARE(found.records.size(), 10);
        bool sawDvr = false;
        for (const QByteArray &bytes : found.records) {
            const auto r = recordOf<DODivSearchRecord>(bytes);
            QCOMPARE(QByteArray(r.address), QByteArray("127.0.0.1"));
            QVERIFY(r.channel_count > 0);
            if (QByteArray(r.second_name) == "dvr") {
                sawDvr = true;
                QCOMPARE(r.media_port, quint32(port("dvr")));
                QCOMPARE(QByteArray(r.device_type), QByteArray("DVR"));
            }
        }
        QVERIFY(sawDvr);
    }

    void networkChangeOfAFoundDevice()
    {
        // Finds a free port by letting the system assign one, then closes the server so that the
        // device can listen there.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 newPort = probe.serverPort();
        probe.close();

        DODivNewDevInfo request;
        std::memset(&request, 0, sizeof request);
        // The strings are copied without their terminating zeros into a record that was zeroed
        // before.
        std::memcpy(request.code, "OC", 2);
        std::memcpy(request.user, "admin", 5);
        const QByteArray pw = AdminPassword.toUtf8();
        std::memcpy(request.password, pw.constData(), size_t(pw.size()));
        const quint8 loop[4] = {127, 0, 0, 1};
        std::memcpy(request.old_address, loop, 4);
        std::memcpy(request.address, loop, 4);
        request.media_port = newPort;
        request.web_port = devsim.webPort("netdev");
        // The request names the device by its MAC address as well as its old address, which all
        // devices of the emulator share.
        const QByteArray mac = devsim.deviceEntry("netdev")["mac"].toString().toLatin1();
        std::memcpy(request.mac, mac.constData(), size_t(mac.size()));

        DODivNewDevInfo wrong = request;
        // Six bytes, so that the whole correct password of five is overwritten and nothing of it
        // remains.
        std::memcpy(wrong.password, "nope\0\0", 6);
        QCOMPARE(DODivSetNewDevInfo(&wrong), 0);
        QCOMPARE(DODivSetNewDevInfo(&request), 1);
        // The fixture keeps the ports it learned earlier, so it has to read them again before
        // port() can give the new one.
        QVERIFY(devsim.refresh());
        QCOMPARE(devsim.port("netdev"), newPort);
        Login login(newPort, "admin", AdminPassword);
        QVERIFY(login.online());
    }
};

OCELLUS_TEST_MAIN_CORE(TestDodiv)
#include "tst_dodiv.moc"
