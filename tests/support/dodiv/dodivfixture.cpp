/*
 * Supports tests of the device library in three ways: a fleet of emulated devices with the library
 * set up against it, a hand-driven device that speaks the library's frames on a local socket, and
 * a capture of the library's log. The test base classes start fleet and library once and release
 * the library at the end. FakeDevice works in blocking steps that must follow the order of the
 * conversation: connection and greeting, login, then a stream on a second connection.
 */
#include "dodivfixture.h"

#include "dodiv/log.h"
#include "rodede/rodede.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QTest>

#include <sys/socket.h>

void DodivFleetTest::initTestCase()
{
    const QString error = startDodivTestbed(&devsim, moreDevices());
    // A failure here makes Qt Test skip the test functions, so they need not check for a missing
    // fleet.
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void DodivFleetTest::cleanupTestCase()
{
    DODivRelease();
}

void DodivFleetTest::init()
{
    // Runs before each test function, so a test that changed this setting does not pass the change
    // on to the next.
    DODivSetEncription(1);
}

void DodivPlayerTest::initTestCase()
{
    // A failed comparison returns at once, and the fleet is then not started.
    QCOMPARE(RODedeInitPlayLib(0, 0, 0), 0);
    DodivFleetTest::initTestCase();
}

void DodivPlayerTest::cleanupTestCase()
{
    // Undoes the set-up in reverse: the device library goes first, the play library last.
    DodivFleetTest::cleanupTestCase();
    RODedeDeinitPlayLib();
}

bool initDodivForTests()
{
    // Success is 1 here, while the play library above reports it with 0.
    if (DODivInit() != 1)
        return false;
    DODivSetOption(DODIV_OPT_RECONNECT_MS, TestReconnectMs);
    DODivSetOption(DODIV_OPT_LOGIN_RETRIES, 2);
    DODivSetOption(DODIV_OPT_CONNECT_TIMEOUT_MS, TestConnectTimeoutMs);
    DODivSetOption(DODIV_OPT_REQUEST_TIMEOUT_MS, TestRequestTimeoutMs);
    return true;
}

QJsonObject recordingDevice(const QString &name)
{
    return DevsimFixture::device(name, QStringLiteral("nvr"), QStringLiteral("admin"),
                                 AdminPassword,
                                 {{"channels", 40}, {"mediaSeed", 7}, {"recordEnd", "2024-03-20"}});
}

QString startDodivTestbed(DevsimFixture *devsim, const QJsonArray &moreDevices)
{
    const QJsonArray users{
        QJsonObject{{"name", "admin"}, {"password", AdminPassword}},
        QJsonObject{{"name", "guest"}, {"password", GuestPassword}},
        QJsonObject{{"name", "off"}, {"password", "off123"}, {"enabled", false}}};
    const auto dev = [&](const char *name, const char *profile, QJsonObject extra = {}) {
        // Replaces any "users" in `extra`, so these devices share the same three accounts;
        // device() then ignores the empty user and password.
        extra.insert("users", users);
        return DevsimFixture::device(name, profile, {}, {}, extra);
    };
    QJsonArray devices{dev("dvr", "dvr"),
                       dev("nvr", "nvr"),
                       dev("cam", "camera", {{"shortSystemRecord", true}}),
                       dev("hvr", "hybrid"),
                       dev("mvr", "mobile"),
                       dev("tlsonly", "dvr", {{"tlsRequired", true}}),
                       dev("flaky", "dvr"),
                       dev("storm", "dvr", {{"channels", 16}}),
                       dev("rekey", "camera"),
                       dev("netdev", "camera")};
    for (const QJsonValue &d : moreDevices)
        devices.append(d);
    if (!devsim->start(QJsonObject{{"devices", devices}}))
        return devsim->error();
    if (!initDodivForTests())
        return QStringLiteral("the library did not start");
    // Can be set only now, since the emulator chose the port while starting.
    DODivSetOption(DODIV_OPT_SEARCH_PORT, devsim->searchPort());
    DODivSetOption(DODIV_OPT_SEARCH_MS, 500);
    DODivSetOptionText(DODIV_OPT_SEARCH_ADDRESS, "127.0.0.1");
    return {};
}

int callbackQuery(DODivHandle h, int id, const void *condition, int headSize, int elementSize,
                  Collected *out, bool defaults)
{
    // The sizes are stored before the query is issued, so they are in place whenever a callback
    // receives `out`.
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

DODivChannelMask maskOf(std::initializer_list<int> channels)
{
    DODivChannelMask m;
    std::memset(&m, 0, sizeof m);
    m.size = sizeof m;
    for (int ch : channels)
        m.mask[ch / 32] |= 1u << (ch % 32);
    return m;
}

QString firmwareFile(const QTemporaryDir &dir, const QByteArray &start, int size)
{
    // The name depends on the first bytes alone, so a second call with the same start in the same
    // folder overwrites the first file, even with another size.
    const QString path = dir.filePath(QStringLiteral("fw%1.sw").arg(qHash(start)));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QByteArray data = start;
    // `size` is the length of the whole file: a start of 16 bytes and a size of 1000 give 984
    // filler bytes.
    data.append(size - start.size(), 'x');
    f.write(data);
    return path;
}

QJsonObject cmd(const QString &name, const QString &device, QJsonObject extra)
{
    extra.insert(QStringLiteral("cmd"), name);
    extra.insert(QStringLiteral("device"), device);
    return extra;
}

FakeDevice::FakeDevice()
{
    // Port 0 lets the system pick a free port, so tests running in parallel do not collide.
    m_server.listen(QHostAddress::LocalHost, 0);
}

// Takes the next connection and greets it as a device does.
bool FakeDevice::acceptAndGreet()
{
    using namespace dodiv::wire;
    // The library reconnects after a back-off of up to four seconds.
    if (!m_server.waitForNewConnection(DeviceHangMs))
        return false;
    // Taking a new connection destroys the one held before. The frame reader is renewed with it,
    // so that half a frame from the old connection cannot run into the new one.
    m_socket.reset(m_server.nextPendingConnection());
    m_reader = dodiv::wire::FrameReader();
    if (!m_socket || readFrame().value_or(Message()).kind != Ping)
        return false;
    send(Writer(Hello)
             .u32(TVersionMin, 1)
             .u32(TVersionMax, 1)
             .bytes(TNonce, std::string(32, 'n'))
             .finish());
    return true;
}

bool FakeDevice::acceptLogin(const std::string &after)
{
    using namespace dodiv::wire;
    if (!acceptAndGreet() || readFrame().value_or(Message()).kind != dodiv::wire::Login)
        return false;
    // `after` goes out in the same write as the reply, so a test can place bytes directly behind
    // the login. The device information is all zero bytes, and the parameter table is empty.
    send(Writer(LoginReply)
             .u32(TStatus, 0)
             .bytes(TInfo, std::string(sizeof(DODivDeviceInfo), '\0'))
             .bytes(TParamTable, std::string())
             .finish() +
         after);
    return true;
}

std::optional<dodiv::wire::Message> FakeDevice::readFrame(int ms)
{
    dodiv::wire::Message m;
    QDeadlineTimer deadline(ms);
    // The reader is asked before the socket, because one read may have brought several frames; the
    // later ones are returned without waiting.
    while (m_reader.next(&m) == dodiv::wire::FrameReader::NeedMore) {
        // waitForReadyRead() reports new data only. Bytes already in the socket's buffer must be
        // noticed first, or the wait could run out with a frame at hand.
        if (!m_socket->bytesAvailable() &&
            !m_socket->waitForReadyRead(int(deadline.remainingTime())))
            return std::nullopt;
        const QByteArray data = m_socket->readAll();
        m_reader.append(data.constData(), size_t(data.size()));
    }
    return m;
}

std::optional<dodiv::wire::Message> FakeDevice::readRequest(int ms)
{
    // One deadline spans the skipped frames, so keep-alives do not extend the wait: with 5000 ms
    // and a Ping after 2000, 3000 remain.
    QDeadlineTimer deadline(ms);
    for (;;) {
        auto m = readFrame(int(deadline.remainingTime()));
        if (!m || (m->kind != dodiv::wire::Ping && m->kind != dodiv::wire::Pong))
            return m;
    }
}

void FakeDevice::shrinkReceiveBuffer()
{
    // Set on the listening socket, from which accepted connections inherit it. It has to be called
    // before the library connects to have its full effect.
    const int size = 4096;
    ::setsockopt(int(m_server.socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
}

// Writes straight to the descriptor, past Qt's buffer. The flag keeps a connection closed by the
// peer from ending the test program with SIGPIPE, and the result is dropped on purpose.
void FakeDevice::sendRaw(const std::string &bytes)
{
    (void)!::send(int(m_socket->socketDescriptor()), bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

void FakeDevice::send(const std::string &bytes)
{
    m_socket->write(bytes.data(), qint64(bytes.size()));
    // write() only fills Qt's buffer. Without a running event loop, this wait is what pushes the
    // bytes out.
    m_socket->waitForBytesWritten(5000);
}

bool FakeDevice::acceptStream()
{
    using namespace dodiv::wire;
    const auto ask = readRequest();
    if (!ask || ask->kind != StreamTicket)
        return false;
    // The reply carries the request's sequence number, which ties it to that request.
    send(Writer(Result, ask->seq).u32(TStatus, Ok).bytes(TTicket, std::string(32, 't')).finish());
    // The stream comes on a second connection. The login's socket is moved aside first, because
    // acceptAndGreet() would otherwise destroy it and end the login. From then on the send and
    // read methods work on the stream.
    m_loginSocket = std::move(m_socket);
    if (!acceptAndGreet())
        return false;
    const auto open = readRequest();
    if (!open || open->kind != StreamOpen)
        return false;
    send(Writer(StreamReply, open->seq).u32(TStatus, Ok).finish());
    return true;
}

void FakeDevice::close()
{
    m_socket->disconnectFromHost();
    // With nothing left to send, the socket may be closed already, and then there is nothing to
    // wait for.
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        m_socket->waitForDisconnected(1000);
}

LibraryLog *LibraryLog::current = nullptr;

LibraryLog::LibraryLog()
{
    Q_ASSERT(!current);
    // The sink is a plain function without a context argument, so it finds its object through this
    // pointer. The pointer is set before the sink is installed and cleared after it is removed.
    current = this;
    dodiv::setLogSink(capture);
}

LibraryLog::~LibraryLog()
{
    dodiv::setLogSink(nullptr);
    current = nullptr;
}

void LibraryLog::capture(const char *line)
{
    if (LibraryLog *log = current) {
        // The lock lets lines arrive on one thread while a test reads them on another. The text is
        // copied, so `line` need only last for this call.
        std::lock_guard lock(log->mutex);
        log->captured.append(QString::fromUtf8(line));
    }
}

QStringList LibraryLog::lines() const
{
    std::lock_guard lock(mutex);
    return captured;
}

qsizetype LibraryLog::count(std::initializer_list<const char *> parts) const
{
    std::lock_guard lock(mutex);
    return std::count_if(captured.cbegin(), captured.cend(), [&](const QString &line) {
        // A line counts once when it contains all parts, in whatever order: "login" and "refused"
        // match "refused the login". An empty list counts every line.
        return std::all_of(parts.begin(), parts.end(),
                           [&](const char *part) { return line.contains(QLatin1String(part)); });
    });
}
