#pragma once

// What the tests of the device network library share: the fleet they run
// against, one login and what it reported, and a device played by the test
// itself for what the emulator never does.

#include "support/devsim/devsimfixture.h"

#include "dodiv/dodiv.h"
#include "dodiv/wire.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

inline const QString AdminPassword = QStringLiteral("adm1n");
inline const QString GuestPassword = QStringLiteral("guest1");

// The library's own waits in the tests: a handshake or a device's answer
// comes late on a loaded machine, never this late. They stay below the
// tests' waits for a device, so that a test still sees what follows a
// time-out. A test that wants a time-out sets its own and puts these back.
constexpr int TestConnectTimeoutMs = DeviceHangMs / 2;
// The longest reconnection pause of the tests: short, so that the pauses do
// not add up across tests; a test of the pacing itself sets the library's.
constexpr int TestReconnectMs = 100;
constexpr int TestRequestTimeoutMs = DeviceHangMs / 2;

// Starts the library with short reconnection pauses and the time-outs
// above; false when it would not start.
bool initDodivForTests();
// Starts the emulator with the shared fleet (and more devices) and the
// library pointed at it; an error text, empty when done.
QString startDodivTestbed(DevsimFixture *devsim, const QJsonArray &moreDevices = {});

// A recorder with a fixed month of recordings (up to 2024-03-20) on 40
// channels, for the media tests.
QJsonObject recordingDevice(const QString &name);

// Base of the test classes that run against the shared fleet: the emulator
// is started once per program, and every test starts with TLS on.
class DodivFleetTest : public QObject
{
    Q_OBJECT

protected:
    DevsimFixture devsim;

    // Devices a test program adds to the shared fleet.
    virtual QJsonArray moreDevices() const { return {}; }

    quint16 port(const char *device) const { return devsim.port(QLatin1String(device)); }

protected slots:
    // A test class may define its own and call these.
    void initTestCase();
    void cleanupTestCase();
    void init();
};

// The same with the player library started, for the media tests.
class DodivPlayerTest : public DodivFleetTest
{
    Q_OBJECT

protected slots:
    void initTestCase();
    void cleanupTestCase();
};

// What the library reported for one login, filled from its threads.
struct Events
{
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<int> codes;
    std::set<std::thread::id> statusThreads; // the threads the status callbacks came from
    std::vector<std::pair<int, QByteArray>> data;
    std::vector<std::pair<int, QByteArray>> replies;
    // Set once stop returned; a callback after that is a fault.
    std::atomic<bool> stopped{false};
    std::atomic<int> late{0};
    // Stop from inside the alarm callback after this many pushes (0: never).
    std::atomic<int> stopInsideAfter{0};
    std::atomic<DODivHandle> handle{0};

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
        e->statusThreads.insert(std::this_thread::get_id());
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
            if (!e->stopInsideAfter || int(e->data.size()) < e->stopInsideAfter)
                return;
        }
        DODivHandle h = e->handle.exchange(0);
        if (h) {
            DODivConnectionStop(&h);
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

    template <typename Pred> bool waitFor(Pred pred, int ms)
    {
        std::unique_lock lock(mutex);
        return cv.wait_for(lock, std::chrono::milliseconds(ms), pred);
    }

    bool waitCode(int code, int ms = DeviceHangMs)
    {
        return waitFor([&] { return std::count(codes.begin(), codes.end(), code) > 0; }, ms);
    }

    // Waits until more than n reports came.
    bool waitCodeAt(size_t n, int ms = DeviceHangMs)
    {
        return waitFor([&] { return codes.size() > n; }, ms);
    }

    std::vector<int> codesNow()
    {
        std::lock_guard lock(mutex);
        return codes;
    }

    QByteArray waitData(int type, int ms = DeviceHangMs)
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

    void clearData()
    {
        std::lock_guard lock(mutex);
        data.clear();
    }
};

// The library's log lines while it lives: it takes the log sink on
// construction and gives it back on destruction. One at a time.
class LibraryLog
{
public:
    LibraryLog();
    ~LibraryLog();
    LibraryLog(const LibraryLog &) = delete;
    LibraryLog &operator=(const LibraryLog &) = delete;

    QStringList lines() const;
    // Lines that hold every one of the given parts.
    qsizetype count(std::initializer_list<const char *> parts) const;

private:
    static void capture(const char *line);
    static LibraryLog *current;
    mutable std::mutex mutex;
    QStringList captured;
};

// A reconnecting login's parameters to a device on this host; the strings
// must outlive the start. A null alarm callback leaves alarms out.
inline DODivConnectParamEx loginParam(quint16 port, const char *user, const char *password,
                                      void *userData,
                                      decltype(DODivConnectParamEx::status_callback) onStatus,
                                      decltype(DODivConnectParamEx::alarm_callback) onData)
{
    DODivConnectParamEx param;
    std::memset(&param, 0, sizeof param);
    param.address = "127.0.0.1";
    param.port = port;
    param.user = user;
    param.password = password;
    param.user_data = userData;
    param.reconnect = 1;
    param.alarm_callback = onData;
    param.status_callback = onStatus;
    return param;
}

// One login, stopped when it goes out of scope.
class Login
{
public:
    Login(quint16 port, const QString &user, const QString &password)
    {
        const QByteArray u = user.toUtf8();
        const QByteArray p = password.toUtf8();
        const DODivConnectParamEx param = loginParam(port, u.constData(), p.constData(), &events,
                                                     &Events::onStatus, &Events::onData);
        handle = DODivConnectionStartEx(&param);
        events.handle = handle;
    }
    ~Login() { stop(); }

    void stop()
    {
        DODivConnectionStop(&handle);
        events.stopped = true;
    }
    bool online(int ms = DeviceHangMs) { return events.waitCode(DODIV_STATUS_ONLINE, ms); }

    Events events;
    DODivHandle handle = 0;
};

// Collects the parameter callbacks of one query.
struct Collected
{
    QByteArray head;
    QList<QByteArray> elements;
    int headSize = 0;
    int elementSize = 0;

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

int callbackQuery(DODivHandle h, int id, const void *condition, int headSize, int elementSize,
                  Collected *out, bool defaults = false);
DODivChannelMask maskOf(std::initializer_list<int> channels);

template <typename T> T recordOf(const QByteArray &bytes)
{
    T r;
    std::memset(&r, 0, sizeof r);
    std::memcpy(&r, bytes.constData(), qMin(size_t(bytes.size()), sizeof r));
    return r;
}

// A firmware image in DIR: START, then filler up to SIZE bytes. Its path.
QString firmwareFile(const QTemporaryDir &dir, const QByteArray &start, int size);

// A control command for one device of the emulator.
QJsonObject cmd(const QString &name, const QString &device, QJsonObject extra = {});

// A device played by the test itself, for what the emulator never does:
// plain sessions only, any password accepted.
class FakeDevice
{
public:
    FakeDevice();
    quint16 port() const { return m_server.serverPort(); }

    // Takes the next session and logs it in; after goes out in the same
    // write as the login reply.
    bool acceptLogin(const std::string &after = {});
    // The next message, none when nothing whole came within ms.
    std::optional<dodiv::wire::Message> readFrame(int ms = DeviceHangMs);
    // The next message that is not a keep-alive.
    std::optional<dodiv::wire::Message> readRequest(int ms = DeviceHangMs);
    // Before the library connects: its session then stalls as soon as the
    // device stops reading.
    void shrinkReceiveBuffer();
    // Bytes to the library without letting the socket read anything.
    void sendRaw(const std::string &bytes);
    void send(const std::string &bytes);
    // Ends the session from the device's side.
    void close();
    // Answers the login's request for a stream ticket, takes the stream's
    // connection and accepts its opening. Reads and writes go to the stream
    // from then on; the login's connection stays open.
    bool acceptStream();

private:
    bool acceptAndGreet();

    QTcpServer m_server;
    std::unique_ptr<QTcpSocket> m_socket;
    std::unique_ptr<QTcpSocket> m_loginSocket;
    dodiv::wire::FrameReader m_reader;
};
