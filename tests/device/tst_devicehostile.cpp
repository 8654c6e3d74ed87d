// Devices that send what the emulator never does: a reply text that fills
// its block without a terminator, and a parameter table that announces
// larger elements than the client's records. The client reads nothing past
// a buffer (AddressSanitizer builds check it) and fails or cuts plainly.
#include "support/devicefixture.h"

#include "device/remotereply.h"
#include "dodiv/dodivparams.h"
#include "dodiv/wire.h"
#include "support/testhome.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace {

using namespace dodiv::wire;

// A plain-protocol device on its own thread: it logs one session in with
// the given parameter table, then runs the script.
class ScriptedDevice
{
public:
    class Session
    {
    public:
        explicit Session(QTcpSocket *socket) : m_socket(socket) {}
        std::optional<Message> read()
        {
            Message m;
            for (;;) {
                const auto r = m_reader.next(&m);
                if (r == FrameReader::Bad)
                    return std::nullopt;
                if (r == FrameReader::Ok) {
                    if (m.kind == Ping || m.kind == Pong)
                        continue;
                    return m;
                }
                if (!m_socket->bytesAvailable() && !m_socket->waitForReadyRead(5000))
                    return std::nullopt;
                const QByteArray data = m_socket->readAll();
                m_reader.append(data.constData(), size_t(data.size()));
            }
        }
        void send(const std::string &frame)
        {
            m_socket->write(frame.data(), qint64(frame.size()));
            m_socket->waitForBytesWritten(5000);
        }

    private:
        QTcpSocket *m_socket;
        FrameReader m_reader;
    };

    using Script = std::function<void(Session &)>;

    ScriptedDevice(std::vector<ParamDescriptor> table, Script script)
    {
        std::promise<quint16> bound;
        auto port = bound.get_future();
        m_thread = std::thread([this, table, script, &bound] {
            QTcpServer server;
            server.listen(QHostAddress::LocalHost, 0);
            bound.set_value(server.serverPort());
            if (!server.waitForNewConnection(10000))
                return;
            std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
            Session session(socket.get());
            session.send(Writer(Hello)
                             .u32(TVersionMin, 1)
                             .u32(TVersionMax, 1)
                             .bytes(TNonce, std::string(32, 'n'))
                             .finish());
            if (!session.read())
                return;
            session.send(Writer(LoginReply)
                             .u32(TStatus, 0)
                             .bytes(TInfo, std::string(sizeof(DODivDeviceInfo), '\0'))
                             .bytes(TParamTable, encodeParamTable(table))
                             .finish());
            script(session);
            done = true;
            // Keeps the session open until the test let go of it.
            while (!m_release)
                socket->waitForReadyRead(50);
        });
        m_port = port.get();
    }
    ~ScriptedDevice()
    {
        m_release = true;
        m_thread.join();
    }
    quint16 port() const { return m_port; }
    std::atomic<bool> done{false};

private:
    std::thread m_thread;
    std::atomic<bool> m_release{false};
    quint16 m_port = 0;
};

} // namespace

class TestDeviceHostile : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void replyTextFillingItsBlockIsCut();
    void setParamReadsTheClientsSizesOnly();
};

void TestDeviceHostile::initTestCase()
{
    const QString error = startDeviceLibraries(1);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(DevSetEncryption(0, 0), 0); // the scripted device speaks plain only
}

void TestDeviceHostile::cleanupTestCase()
{
    DevCleanup();
}

void TestDeviceHostile::replyTextFillingItsBlockIsCut()
{
    // Code 5, then text to the block's last byte.
    std::string block(64, 'A');
    block.replace(0, 4, std::string("\x05\x00\x00\x00", 4));
    ScriptedDevice device({}, [&](ScriptedDevice::Session &s) {
        const auto request = s.read();
        if (!request || request->kind != RemoteTest)
            return;
        s.send(Writer(Result, request->seq).u32(TStatus, 0).finish());
        s.send(
            Writer(PushRemoteReply, request->seq).u32(TCommand, 401).bytes(TData, block).finish());
    });
    FacadeLogin login(device.port());
    QVERIFY(login.online());
    EventRecorder page;
    const char data[4] = {};
    const RemoteTestRequest request{401, data, sizeof data, 3000, 3, &page};
    QCOMPARE(DevRemoteTest(login.session, &request), 0);
    QVERIFY(page.waitFor(RemoteReplyEventType));
    const RemoteReply reply = readRemoteReply(page.events.first().data);
    QVERIFY(reply.valid);
    QCOMPARE(reply.code, 5);
    QCOMPARE(reply.text, QByteArray(60, 'A'));
}

void TestDeviceHostile::setParamReadsTheClientsSizesOnly()
{
    ParamDescriptor colour;
    colour.id = DODIV_PARAM_COLOR;
    colour.elementSize = 4096; // the client's record is 16 bytes
    colour.countRule = PerChannel;
    colour.flags = CanQuery | CanSet;
    colour.selectorOffset = 4;
    std::atomic<quint32> sentSize{0};
    std::atomic<qsizetype> sentBytes{0};
    ScriptedDevice device({colour}, [&](ScriptedDevice::Session &s) {
        const auto request = s.read();
        if (!request || request->kind != ParamSet)
            return;
        sentSize = request->u32Or(TElementSize, 0);
        sentBytes = qsizetype(request->bytes(TElements).size());
        s.send(Writer(Result, request->seq).u32(TStatus, 0).finish());
    });
    FacadeLogin login(device.port());
    QVERIFY(login.online());
    // Exactly one record on the heap: reading the device's size from it
    // would run 4080 bytes past its end.
    auto color = std::make_unique<DODivColorRecord>();
    std::memset(color.get(), 0, sizeof *color);
    color->size = sizeof *color;
    color->channel = 1;
    const ParamSetRequest set{DODIV_PARAM_COLOR, nullptr, color.get(), 1, 0};
    QCOMPARE(DevSetParam(login.session, &set), 0);
    QVERIFY(QTest::qWaitFor([&] { return device.done.load(); }, 5000));
    QCOMPARE(sentSize.load(), quint32(sizeof(DODivColorRecord)));
    QCOMPARE(sentBytes.load(), qsizetype(sizeof(DODivColorRecord)));
}

OCELLUS_TEST_MAIN(TestDeviceHostile)
#include "tst_devicehostile.moc"
