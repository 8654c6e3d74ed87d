// Device connection objects logged in to the emulator: the state machine
// follows the device through stops and starts, failures show once, a login
// given up keeps the reason the device refused it for, each
// object holds one session, a camera answers the media-port probe (and an
// answer that comes after the device went offline asks nothing; a fleet
// beyond the pages fetched at once gets its pages in turn), and the
// account's rights reach the channels from 32 up.
#include "support/devicefixture.h"

#include "core/languagetable.h"
#include "core/settings.h"
#include "device/deviceblocks.h"
#include "device/devicecustomevents.h"
#include "device/deviceevents.h"
#include "device/loginslots.h"
#include "device/ludevice.h"
#include "dodiv/dodiv.h"
#include "dodiv/wire.h"
#include "support/ludevicetestaccess.h"
#include "support/scripteddevice.h"
#include "support/scriptedprompt.h"
#include "support/secondfixture.h"
#include "support/stderrcapture.h"
#include "support/testhome.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {
const QString FactoryPassword = QStringLiteral("888888");

// Loopback connections to the port that are open or half-closed by the peer;
// only this process connects to the emulator's web ports.
int connectionsTo(quint16 port)
{
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return -1;
    int count = 0;
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 4 || !fields.at(2).contains(':'))
            continue;
        const quint16 remote = fields.at(2).split(':').value(1).toUShort(nullptr, 16);
        const QByteArray state = fields.at(3);
        if (remote == port && (state == "01" || state == "08"))
            ++count;
    }
    return count;
}

QJsonArray accounts(const QString &password)
{
    return QJsonArray{QJsonObject{{"name", "admin"}, {"password", password}}};
}

// A device of the plain protocol that greets every login and turns it down
// with its own status, one the library knows no name for.
class RefusingDevice
{
public:
    explicit RefusingDevice(quint32 status)
    {
        std::promise<quint16> bound;
        auto port = bound.get_future();
        m_thread = std::thread([this, status, &bound] {
            using namespace dodiv::wire;
            QTcpServer server;
            server.listen(QHostAddress::LocalHost, 0);
            bound.set_value(server.serverPort());
            while (!m_release) {
                if (!server.waitForNewConnection(50))
                    continue;
                std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
                ScriptedDevice::Session session(socket.get(), &m_release);
                if (session.greet())
                    session.send(Writer(LoginReply).u32(TStatus, status).finish());
            }
        });
        m_port = port.get();
    }
    ~RefusingDevice()
    {
        m_release = true;
        m_thread.join();
    }
    RefusingDevice(const RefusingDevice &) = delete;
    RefusingDevice &operator=(const RefusingDevice &) = delete;

    quint16 port() const { return m_port; }

private:
    std::atomic<bool> m_release{false};
    std::thread m_thread;
    quint16 m_port = 0;
};

// A device of the plain protocol that closes each session right behind its
// login reply until it is told to behave. It serves one login per permit
// (every login once it behaves), so that a test knows which login the
// library is at.
class ClosingDevice
{
public:
    ClosingDevice()
    {
        QByteArray info(int(sizeof(DODivDeviceInfo)), '\0');
        info[DevInfo::ChannelCount] = 4;
        std::promise<quint16> bound;
        auto port = bound.get_future();
        m_thread = std::thread([this, info, &bound] {
            QTcpServer server;
            server.listen(QHostAddress::LocalHost, 0);
            bound.set_value(server.serverPort());
            while (waitForTurn()) {
                if (!server.waitForNewConnection(50))
                    continue;
                std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
                ScriptedDevice::Session session(socket.get(), &m_release);
                if (!session.greet())
                    continue;
                session.acceptLogin(info, {});
                if (m_behaves) {
                    session.serve({}, [](uint32_t) { return std::string(); });
                    continue;
                }
                waitWhileHeldOpen();
                socket->disconnectFromHost();
                if (socket->state() != QAbstractSocket::UnconnectedState)
                    socket->waitForDisconnected(1000);
                std::lock_guard lock(m_mutex);
                --m_permits;
                ++m_closed;
            }
        });
        m_port = port.get();
    }
    ~ClosingDevice()
    {
        {
            std::lock_guard lock(m_mutex);
            m_release = true;
        }
        m_turn.notify_all();
        m_thread.join();
    }
    ClosingDevice(const ClosingDevice &) = delete;
    ClosingDevice &operator=(const ClosingDevice &) = delete;

    quint16 port() const { return m_port; }
    int closed()
    {
        std::lock_guard lock(m_mutex);
        return m_closed;
    }
    void permitOne()
    {
        {
            std::lock_guard lock(m_mutex);
            ++m_permits;
        }
        m_turn.notify_all();
    }
    // The next session stays open after its login until closeHeld().
    void holdNextOpen()
    {
        std::lock_guard lock(m_mutex);
        m_holdOpen = true;
    }
    void closeHeld()
    {
        {
            std::lock_guard lock(m_mutex);
            m_holdOpen = false;
        }
        m_turn.notify_all();
    }
    void behave()
    {
        {
            std::lock_guard lock(m_mutex);
            m_behaves = true;
        }
        m_turn.notify_all();
    }

private:
    void waitWhileHeldOpen()
    {
        std::unique_lock lock(m_mutex);
        m_turn.wait(lock, [this] { return m_release || !m_holdOpen; });
    }
    // False once released.
    bool waitForTurn()
    {
        std::unique_lock lock(m_mutex);
        m_turn.wait(lock, [this] { return m_release || m_behaves || m_permits > 0; });
        return !m_release;
    }

    std::mutex m_mutex;
    std::condition_variable m_turn;
    std::atomic<bool> m_release{false};
    std::atomic<bool> m_behaves{false};
    int m_permits = 0;
    int m_closed = 0;
    bool m_holdOpen = false;
    std::thread m_thread;
    quint16 m_port = 0;
};

// Holds the GUI thread (no event is handled) until done() or a hang.
bool holdUntil(const std::function<bool()> &done)
{
    const QDeadlineTimer hang(DeviceHangMs);
    while (!done()) {
        if (hang.hasExpired())
            return false;
        std::this_thread::yield();
    }
    return true;
}

// A loopback port that nothing listens on (bound, then let go).
quint16 closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}
} // namespace

class TestDeviceLogin : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void followsTheDeviceThroughStopAndStart();
    void wrongPasswordShowsOnce();
    void givenUpLoginKeepsItsReason_data();
    void givenUpLoginKeepsItsReason();
    void secondFamilyRefusalKeepsItsReason_data();
    void secondFamilyRefusalKeepsItsReason();
    void garbageInformationIsNamed();
    void secondLoginReplacesTheFirstSession();
    void reportOfAReplacedLoginChangesNothing_data();
    void reportOfAReplacedLoginChangesNothing();
    void sessionClosedBehindItsLoginIsReconnected();
    void closingDeviceIsSaidAgainOnlyAfterASessionHeld_data();
    void closingDeviceIsSaidAgainOnlyAfterASessionHeld();
    void retriedDeviceSaysItCannotBeReached_data();
    void retriedDeviceSaysItCannotBeReached();
    void factoryPasswordAsksForANewOne();
    void cameraAnswersTheMediaPortProbe();
    void camerasBeyondThePagesAtOnceGetTheirsLater();
    void lateNetworkAnswerAsksNothing_data();
    void lateNetworkAnswerAsksNothing();
    void faultyWebPortLeavesNoPage_data();
    void faultyWebPortLeavesNoPage();
    void rightsReachChannelsFrom32_data();
    void rightsReachChannelsFrom32();

private:
    int sessions(const QString &device);
    // Logs the camera in and waits for its first probe to end; a camera of
    // a kind that is not probed skips the test (the spy then stays empty).
    void loginAndProbe(LUDevice &camera, const QSignalSpy &probed);
    void fill(LUDevice &device, const QString &name, const QString &password = FleetPassword);

    DevsimFixture m_devsim;
    ScriptedPrompt m_prompt;
};

namespace {

QJsonObject garbageInfo()
{
    QJsonObject bytes;
    for (int offset = 4; offset < int(DevInfo::Size); ++offset)
        bytes.insert(QString::number(offset), 0xff);
    return bytes;
}

} // namespace

void TestDeviceLogin::initTestCase()
{
    qRegisterMetaType<LUDevice *>();
    initClientValues();
    loadLanguageTable(TestHome::binDir() + QStringLiteral("/Language/ENU.xml"));
    const QJsonArray more{
        DevsimFixture::device("factory", "dvr", {}, {},
                              {{"users", accounts(FactoryPassword)},
                               {"channels", 2},
                               {"infoBytes", QJsonObject{{"173", 1}}}}),
        // Every byte of its information block 0xFF, from the size field on.
        DevsimFixture::device("dvr-busy", "dvr", {}, {},
                              {{"users", accounts(FleetPassword)}, {"maxSessions", 0}}),
        DevsimFixture::device("dvr-garbage", "dvr", {}, {},
                              {{"users", accounts(FleetPassword)}, {"infoBytes", garbageInfo()}}),
        DevsimFixture::device(
            "ipc", "camera", {}, {},
            {{"users", accounts(FleetPassword)}, {"sdCardPage", "1"}, {"languages", "ENU,chs"}}),
        DevsimFixture::device(
            "ipc-many", "camera", {}, {},
            {{"users", accounts(FleetPassword)}, {"sdCardPage", "1"}, {"maxSessions", 64}}),
        DevsimFixture::device("ipc-torn", "camera", {}, {},
                              {{"users", accounts(FleetPassword)}, {"webFault", "malformed"}}),
        DevsimFixture::device("ipc-silent", "camera", {}, {},
                              {{"users", accounts(FleetPassword)}, {"webFault", "silent"}}),
        // The emulator gives its first account every right, the others live
        // view and playback only.
        DevsimFixture::device(
            "nvr64", "nvr", {}, {},
            {{"users", QJsonArray{accounts(FleetPassword).first(),
                                  QJsonObject{{"name", "viewer"}, {"password", FleetPassword}}}},
             {"channels", 64}}),
        secondFamilyDevice(QStringLiteral("nvd"))};
    const QString error = startFleet(&m_devsim, more);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestDeviceLogin::cleanup()
{
    Settings::instance()->clearEditionFlags();
    m_prompt.takeTold();
}

int TestDeviceLogin::sessions(const QString &device)
{
    const QJsonObject reply = m_devsim.command({{"cmd", "sessions"}, {"device", device}});
    return reply.value("sessions").toArray().size();
}

void TestDeviceLogin::loginAndProbe(LUDevice &camera, const QSignalSpy &probed)
{
    camera.login();
    QTRY_COMPARE_WITH_TIMEOUT(camera.getLoginState(), int(LUDevice::Online), DeviceHangMs);
    if (camera.deviceType != 4)
        QSKIP("the emulator's camera is not of the kind that is probed");
    QTRY_COMPARE_WITH_TIMEOUT(probed.size(), 1, 8000);
}

void TestDeviceLogin::fill(LUDevice &device, const QString &name, const QString &password)
{
    device.ID = 1;
    device.Name = name;
    device.Address = QStringLiteral("127.0.0.1");
    device.Port = m_devsim.port(name);
    device.User = QStringLiteral("admin");
    device.Password = password;
}

void TestDeviceLogin::followsTheDeviceThroughStopAndStart()
{
    LUDevice dvr;
    fill(dvr, QStringLiteral("dvr"));
    QSignalSpy online(&dvr, &LUDevice::loginSuccessful);
    dvr.login();
    QCOMPARE(dvr.getLoginState(), int(LUDevice::Connecting));
    QTRY_COMPARE_WITH_TIMEOUT(dvr.getLoginState(), int(LUDevice::Online), DeviceHangMs);
    QCOMPARE(dvr.ChannelNum, 4u);
    QCOMPARE(dvr.statusRecords.size(), 4 * LUDevice::StatusRecordSize);
    QVERIFY(!dvr.idText().isEmpty());
    QCOMPARE(sessions("dvr"), 1);

    QVERIFY(m_devsim.ok({{"cmd", "stop"}, {"device", "dvr"}}));
    QTRY_COMPARE_WITH_TIMEOUT(dvr.getLoginState(), int(LUDevice::Connecting), 8000);
    QVERIFY(m_devsim.ok({{"cmd", "start"}, {"device", "dvr"}}));
    QTRY_COMPARE_WITH_TIMEOUT(dvr.getLoginState(), int(LUDevice::Online), 15000);
    QCOMPARE(online.first().at(0).toBool(), true);

    dvr.logout();
    QCOMPARE(dvr.getLoginState(), int(LUDevice::Offline));
    QVERIFY(!dvr.getSession());
    QTRY_COMPARE_WITH_TIMEOUT(sessions("dvr"), 0, 5000);
    QVERIFY(m_prompt.takeTold().isEmpty());
}

void TestDeviceLogin::wrongPasswordShowsOnce()
{
    LUDevice dvr;
    fill(dvr, QStringLiteral("dvr"), QStringLiteral("wrong"));
    dvr.login();
    // The library retries a refused login, then gives it up (106): the
    // refusal is told once, and its giving up adds nothing to tell.
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("dvr: login given up") + languageText(439)));
    QTRY_VERIFY_WITH_TIMEOUT(!dvr.getSession(), 15000);
    QCOMPARE(m_prompt.takeTold(), QStringList({QStringLiteral("dvr") + languageText(439)}));
    QCOMPARE(dvr.getLoginState(), int(LUDevice::Connecting));
    QCOMPARE(dvr.lastError, languageText(439));

    // Given up, the device waits without a session until a new login.
    dvr.Password = FleetPassword;
    dvr.login();
    QTRY_COMPARE_WITH_TIMEOUT(dvr.getLoginState(), int(LUDevice::Online), DeviceHangMs);
    QVERIFY(dvr.lastError.isEmpty());
    dvr.logout();
}

void TestDeviceLogin::givenUpLoginKeepsItsReason_data()
{
    QTest::addColumn<QString>("device"); // of the fleet; else "refusing" or "nothing"
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("reason"); // what the device's error ends with
    QTest::addColumn<bool>("reached");
    const QString admin = QStringLiteral("admin");
    QTest::newRow("wrong password") << "dvr" << admin << "pa55-not-it" << languageText(439) << true;
    QTest::newRow("unknown user") << "dvr"
                                  << "nobody" << FleetPassword << languageText(95060) << true;
    QTest::newRow("device refuses the user")
        << "dvr-busy" << admin << FleetPassword << languageText(440) << true;
    // The library names a status of the device's own as refused.
    QTest::newRow("device's own code")
        << "refusing" << admin << FleetPassword << languageText(440) << true;
    QTest::newRow("nothing listening")
        << "nothing" << admin << FleetPassword << languageText(441) << false;
}

// Given up after refusals, the device's error (what the tree's tip shows
// after its name) and the one line on stderr keep why it was refused; only
// attempts that never reached a device say it cannot be reached.
void TestDeviceLogin::givenUpLoginKeepsItsReason()
{
    QFETCH(QString, device);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, reason);
    QFETCH(bool, reached);
    QVERIFY(reason.startsWith(QStringLiteral(": ")));
    std::unique_ptr<RefusingDevice> refusing;
    LUDevice dvr;
    fill(dvr, QStringLiteral("dvr"), password);
    dvr.User = user;
    if (device == QLatin1String("refusing")) {
        // It speaks the plain protocol only.
        QCOMPARE(DevSetEncryption(0, 0), 0);
        refusing = std::make_unique<RefusingDevice>(77);
        dvr.Port = refusing->port();
    } else if (device == QLatin1String("nothing")) {
        // Attempts that fail to connect are given up only when told to.
        QVERIFY(DODivSetOption(DODIV_OPT_RECONNECT_TRIES, 2));
        dvr.Port = closedPort();
    } else {
        dvr.Port = m_devsim.port(device);
    }
    const auto restore = qScopeGuard([] {
        DevSetEncryption(0, 1);
        DODivSetOption(DODIV_OPT_RECONNECT_TRIES, 0);
    });
    const QString line =
        QStringLiteral("dvr") + (reached ? QStringLiteral(": login given up") : QString()) + reason;
    QVERIFY(!line.contains(password));
    QTest::ignoreMessage(QtWarningMsg, qPrintable(line));
    // One line for the giving up, not one per attempt.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("login given up")));
    // What the listeners of the state (the tree, the device list) read.
    QStringList announced;
    QObject context;
    connect(DeviceEvents::instance(), &DeviceEvents::loginStateChanged, &context,
            [&announced](LUDevice *device) { announced << device->lastError; });

    dvr.login();
    QTRY_VERIFY_WITH_TIMEOUT(!dvr.getSession(), 15000);
    QCOMPARE(dvr.getLoginState(), int(LUDevice::Connecting));
    QCOMPARE(dvr.lastError, reason);
    QCOMPARE(announced.last(), reason);
    // What was told names the reason too; "cannot be reached" only when
    // nothing was reached.
    const QStringList told = m_prompt.takeTold();
    QVERIFY(!told.isEmpty());
    for (const QString &text : told)
        QCOMPARE(text.contains(languageText(441)), !reached);
}

void TestDeviceLogin::secondFamilyRefusalKeepsItsReason_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("changedWhileOnline"); // the password, then the session lost
    QTest::addColumn<QString>("reason");          // what the device's error ends with
    const QString admin = QStringLiteral("admin");
    QTest::newRow("wrong password") << admin << "pa55-not-it" << false << languageText(439);
    QTest::newRow("unknown user") << "nobody" << FleetPassword << false << languageText(95060);
    QTest::newRow("password changed on the device")
        << admin << FleetPassword << true << languageText(439);
}

// The second family's library refuses a login once and for good, at the
// first attempt or at a reconnection: the device gives it up with the
// refusal's reason as its error (the tree's tip), one line on stderr, and
// no word of a device that cannot be reached.
void TestDeviceLogin::secondFamilyRefusalKeepsItsReason()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, changedWhileOnline);
    QFETCH(QString, reason);
    LUDevice nvd;
    fill(nvd, QStringLiteral("nvd"), password);
    nvd.User = user;
    nvd.FactoryType = 1;
    const QString line = QStringLiteral("nvd: login given up") + reason;
    QVERIFY(!line.contains(password));
    QTest::ignoreMessage(QtWarningMsg, qPrintable(line));
    QTest::failOnWarning(QRegularExpression(QStringLiteral("login given up")));
    const auto restore = qScopeGuard([this] {
        m_devsim.ok({{"cmd", "password"},
                     {"device", "nvd"},
                     {"user", "admin"},
                     {"password", FleetPassword}});
    });

    nvd.login();
    if (changedWhileOnline) {
        QTRY_COMPARE_WITH_TIMEOUT(nvd.getLoginState(), int(LUDevice::Online), DeviceHangMs);
        QVERIFY(m_devsim.ok({{"cmd", "password"},
                             {"device", "nvd"},
                             {"user", "admin"},
                             {"password", "changed-1"}}));
        QVERIFY(m_devsim.ok({{"cmd", "drop"}, {"device", "nvd"}}));
    }
    QTRY_VERIFY_WITH_TIMEOUT(!nvd.getSession(), DeviceHangMs);
    QCOMPARE(nvd.getLoginState(), int(LUDevice::Connecting));
    QCOMPARE(nvd.lastError, reason);
    const QStringList told = m_prompt.takeTold();
    QVERIFY(!told.isEmpty());
    for (const QString &text : told)
        QVERIFY2(!text.contains(languageText(441)), qPrintable(text));
}

// A device whose information block is all 0xFF answered the login, but
// nothing it says describes a device: the reason is named (the tree's tool
// tip shows it), told once on stderr, and the session is closed.
void TestDeviceLogin::garbageInformationIsNamed()
{
    LUDevice dvr;
    fill(dvr, QStringLiteral("dvr-garbage"));
    const QString error = languageText(95020).arg(QStringLiteral("255 channels and a zero channel"));
    QVERIFY(error.startsWith(QStringLiteral(": the device's information cannot be read (")));
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("dvr-garbage") + error));
    dvr.login();
    QTRY_COMPARE_WITH_TIMEOUT(dvr.lastError, error, 15000);
    QCOMPARE(dvr.getLoginState(), int(LUDevice::Offline));
    QVERIFY(!dvr.getSession());
    QTRY_COMPARE_WITH_TIMEOUT(sessions("dvr-garbage"), 0, 5000);
    // A second login meets the same information: named, not told again.
    dvr.login();
    QTRY_COMPARE_WITH_TIMEOUT(dvr.getLoginState(), int(LUDevice::Offline), 15000);
    QCOMPARE(dvr.lastError, error);
    QVERIFY(m_prompt.takeTold().isEmpty());
}

void TestDeviceLogin::secondLoginReplacesTheFirstSession()
{
    {
        LUDevice dvr;
        fill(dvr, QStringLiteral("dvr"));
        dvr.login();
        dvr.login(); // still connecting: the first session goes
        QTRY_COMPARE_WITH_TIMEOUT(dvr.getLoginState(), int(LUDevice::Online), DeviceHangMs);
        // No second session may follow; nothing marks that but a span.
        QTest::qWait(300);
        QCOMPARE(sessions("dvr"), 1);
        dvr.logout();
    }
    QTRY_COMPARE_WITH_TIMEOUT(sessions("dvr"), 0, 5000);
}

void TestDeviceLogin::reportOfAReplacedLoginChangesNothing_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("loggedOutBetween");
    const QList<std::pair<int, QString>> codes{{101, "login succeeded"},
                                               {103, "wrong password"},
                                               {106, "given up"},
                                               {2, "keep-alive lost"},
                                               {105, "connection lost"}};
    for (const auto &[code, what] : codes) {
        QTest::addRow("%d %s, second login while connecting", code, qPrintable(what))
            << code << false;
        QTest::addRow("%d %s, logout then login", code, qPrintable(what)) << code << true;
    }
}

// The library's report of a login that was replaced before the report was
// handled: the new login goes on as if it had never come.
void TestDeviceLogin::reportOfAReplacedLoginChangesNothing()
{
    QFETCH(int, code);
    QFETCH(bool, loggedOutBetween);
    LUDevice dvr;
    fill(dvr, QStringLiteral("dvr"));
    dvr.login();
    const qintptr replaced = dvr.sessionSerial();
    QVERIFY(replaced != 0);
    if (loggedOutBetween)
        dvr.logout();
    dvr.login();
    QVERIFY(dvr.sessionSerial() != replaced);
    const QLUFactory *session = dvr.getSession();
    QVERIFY(session);

    DeviceEvents *events = DeviceEvents::instance();
    QSignalSpy stateChanged(events, &DeviceEvents::loginStateChanged);
    QSignalSpy loggingOut(events, &DeviceEvents::loggingOut);
    QSignalSpy failed(events, &DeviceEvents::loginFailed);
    QSignalSpy offline(events, &DeviceEvents::deviceOffline);
    QVERIFY(offline.isValid());
    const QString error = dvr.lastError;
    QConnectEvent stale(ConnectStatusEventType, code, replaced);
    QCoreApplication::sendEvent(&dvr, &stale);
    QCOMPARE(dvr.getLoginState(), int(LUDevice::Connecting));
    QCOMPARE(dvr.getSession(), session);
    QCOMPARE(dvr.lastError, error);
    QCOMPARE(stateChanged.size(), 0);
    QCOMPARE(loggingOut.size(), 0);
    QCOMPARE(failed.size(), 0);
    QCOMPARE(offline.size(), 0);
    QVERIFY(m_prompt.takeTold().isEmpty());

    QTRY_COMPARE_WITH_TIMEOUT(dvr.getLoginState(), int(LUDevice::Online), DeviceHangMs);
    QCOMPARE(dvr.getSession(), session);
    QCOMPARE(loggingOut.size(), 0);
    dvr.logout();
    QTRY_COMPARE_WITH_TIMEOUT(sessions("dvr"), 0, 5000);
}

// A device that closes each session right behind its login reply, and
// whose login report the client handles only once the library has lost the
// session: the device waits as for any lost connection, says so once, and
// logs in when the device behaves again.
void TestDeviceLogin::sessionClosedBehindItsLoginIsReconnected()
{
    QCOMPARE(DevSetEncryption(0, 0), 0); // the peer speaks the plain protocol only
    ClosingDevice peer;
    LUDevice dvr;
    fill(dvr, QStringLiteral("dvr"));
    dvr.Port = peer.port();
    DeviceEvents *events = DeviceEvents::instance();
    QSignalSpy offline(events, &DeviceEvents::deviceOffline);
    QSignalSpy loggingOut(events, &DeviceEvents::loggingOut);
    const QString closedText = languageText(95071);
    QVERIFY(closedText.startsWith(QStringLiteral(": ")));
    StderrCapture capture(StderrCapture::WithWarnings);
    dvr.login();
    const auto sessionUp = [&dvr] {
        QByteArray info(DevInfo::Size, '\0');
        return DevGetDevInfo(dvr.getSession(), info.data(), int(info.size())) == 0;
    };
    for (int login = 1; login <= 2; ++login) {
        const qsizetype before = offline.size();
        peer.permitOne();
        QVERIFY(holdUntil([&] { return peer.closed() == login && !sessionUp(); }));
        // Its login report at least; the library may report the loss too.
        QTRY_VERIFY_WITH_TIMEOUT(offline.size() > before, DeviceHangMs);
        QCOMPARE(dvr.getLoginState(), int(LUDevice::Connecting));
        QCOMPARE(dvr.lastError, closedText);
        QVERIFY(dvr.getSession());
    }
    QCOMPARE(loggingOut.size(), 0);

    peer.behave();
    QTRY_COMPARE_WITH_TIMEOUT(dvr.getLoginState(), int(LUDevice::Online), DeviceHangMs);
    QVERIFY(dvr.lastError.isEmpty());
    QCOMPARE(loggingOut.size(), 0);
    // One line for the device that kept closing, not one per login.
    QCOMPARE(capture.lines().count(QStringLiteral("dvr") + closedText), 1);
    dvr.logout();
}

void TestDeviceLogin::closingDeviceIsSaidAgainOnlyAfterASessionHeld_data()
{
    QTest::addColumn<bool>("held");
    QTest::newRow("a session up for a moment between") << false;
    QTest::newRow("a session that held between") << true;
}

// A device that closes its sessions right behind their login, but now and
// then lets one up for a moment, is one line until a session has held.
void TestDeviceLogin::closingDeviceIsSaidAgainOnlyAfterASessionHeld()
{
    QFETCH(bool, held);
    QCOMPARE(DevSetEncryption(0, 0), 0); // the peer speaks the plain protocol only
    ClosingDevice peer;
    LUDevice dvr;
    fill(dvr, QStringLiteral("dvr"));
    dvr.Port = peer.port();
    // A session holds when the test says so: its span is longer than it runs.
    constexpr int Never = 3600 * 1000;
    LUDeviceTestAccess::setHeldSpan(dvr, Never);
    const QString closedText = languageText(95071);
    StderrCapture capture(StderrCapture::WithWarnings);
    const auto sessionUp = [&dvr] {
        QByteArray info(DevInfo::Size, '\0');
        return DevGetDevInfo(dvr.getSession(), info.data(), int(info.size())) == 0;
    };
    const auto closedBehindItsLogin = [&](int closed) {
        peer.permitOne();
        QVERIFY(holdUntil([&] { return peer.closed() == closed && !sessionUp(); }));
        QTRY_COMPARE_WITH_TIMEOUT(dvr.lastError, closedText, DeviceHangMs);
    };
    dvr.login();
    closedBehindItsLogin(1);

    peer.holdNextOpen();
    peer.permitOne();
    QTRY_COMPARE_WITH_TIMEOUT(dvr.getLoginState(), int(LUDevice::Online), DeviceHangMs);
    if (held) {
        LUDeviceTestAccess::setHeldSpan(dvr, 0); // restarts the running span
        QTRY_VERIFY_WITH_TIMEOUT(!LUDeviceTestAccess::closedBehindLogin(dvr), DeviceHangMs);
        LUDeviceTestAccess::setHeldSpan(dvr, Never);
    }
    QCOMPARE(LUDeviceTestAccess::closedBehindLogin(dvr), !held);
    peer.closeHeld();
    QTRY_COMPARE_WITH_TIMEOUT(dvr.getLoginState(), int(LUDevice::Connecting), DeviceHangMs);

    closedBehindItsLogin(3);
    QCOMPARE(capture.lines().count(QStringLiteral("dvr") + closedText), held ? 2 : 1);
    dvr.logout();
}

void TestDeviceLogin::retriedDeviceSaysItCannotBeReached_data()
{
    QTest::addColumn<bool>("wasOnline");
    QTest::newRow("nothing listens from the start") << false;
    QTest::newRow("the device stops after the login") << true;
}

// While the library retries a device that does not answer (for ever by
// default), the device's error says so, already when its state is
// announced to the tree and the device list.
void TestDeviceLogin::retriedDeviceSaysItCannotBeReached()
{
    QFETCH(bool, wasOnline);
    LUDevice dvr;
    fill(dvr, QStringLiteral("dvr"));
    if (!wasOnline)
        dvr.Port = closedPort();
    QStringList announced;
    QObject context;
    connect(DeviceEvents::instance(), &DeviceEvents::loginStateChanged, &context,
            [&announced, &dvr](LUDevice *device) {
                if (device == &dvr)
                    announced << device->lastError;
            });
    const QString unreachable = languageText(95070);
    QVERIFY(unreachable.startsWith(QStringLiteral(": ")));
    const auto restart = qScopeGuard([this, wasOnline] {
        if (wasOnline)
            QVERIFY(m_devsim.ok({{"cmd", "start"}, {"device", "dvr"}}));
    });
    dvr.login();
    QCOMPARE(announced, QStringList{unreachable});
    if (wasOnline) {
        QTRY_COMPARE_WITH_TIMEOUT(dvr.getLoginState(), int(LUDevice::Online), DeviceHangMs);
        QVERIFY(dvr.lastError.isEmpty());
        // Its session held: the stop is an outage, not a close at login.
        LUDeviceTestAccess::setHeldSpan(dvr, 0);
        QTRY_VERIFY_WITH_TIMEOUT(LUDeviceTestAccess::sessionHeld(dvr), DeviceHangMs);
        announced.clear();
        QVERIFY(m_devsim.ok({{"cmd", "stop"}, {"device", "dvr"}}));
        QTRY_COMPARE_WITH_TIMEOUT(dvr.getLoginState(), int(LUDevice::Connecting), DeviceHangMs);
        QCOMPARE(announced, QStringList{unreachable});
    }
    QCOMPARE(dvr.lastError, unreachable);
    QVERIFY(dvr.getSession());
    QVERIFY(m_prompt.takeTold().isEmpty());
    // Logged out, nothing retries it any more.
    dvr.logout();
    QVERIFY(dvr.lastError.isEmpty());
    QVERIFY(announced.last().isEmpty());
}

void TestDeviceLogin::factoryPasswordAsksForANewOne()
{
    for (const bool flagged : {false, true}) {
        Settings::instance()->setEditionFlag(10, flagged);
        LUDevice device;
        fill(device, QStringLiteral("factory"), FactoryPassword);
        device.login();
        QTRY_COMPARE_WITH_TIMEOUT(device.getLoginState(), int(LUDevice::Online), DeviceHangMs);
        QCOMPARE(device.askNewPassword, flagged);
        device.logout();
    }
}

void TestDeviceLogin::cameraAnswersTheMediaPortProbe()
{
    LUDevice camera;
    fill(camera, QStringLiteral("ipc"));
    camera.login();
    QTRY_COMPARE_WITH_TIMEOUT(camera.getLoginState(), int(LUDevice::Online), DeviceHangMs);
    if (camera.deviceType != 4)
        QSKIP("the emulator's camera is not of the kind that is probed");
    QTRY_COMPARE_WITH_TIMEOUT(camera.sdCardPage, 1, 8000);
    QVERIFY(camera.chineseUi);
    // The page's connection ends with the page: kept, a fleet of cameras
    // held a descriptor each besides their sessions.
    QTRY_COMPARE_WITH_TIMEOUT(connectionsTo(m_devsim.webPort(QStringLiteral("ipc"))), 0, 5000);
    camera.logout();
}

// More cameras online together than pages are fetched at once: those
// that wait get theirs when a page before them is done.
void TestDeviceLogin::camerasBeyondThePagesAtOnceGetTheirsLater()
{
    const int count = LoginSlots::ProbeConnections + 8;
    std::vector<std::unique_ptr<LUDevice>> cameras;
    for (int i = 0; i < count; ++i) {
        cameras.push_back(std::make_unique<LUDevice>());
        fill(*cameras.back(), QStringLiteral("ipc-many"));
        cameras.back()->login();
    }
    const auto paged = [&cameras] {
        return int(std::count_if(cameras.cbegin(), cameras.cend(),
                                 [](const auto &camera) { return camera->sdCardPage == 1; }));
    };
    QTRY_COMPARE_WITH_TIMEOUT(paged(), count, 20000);
    for (const auto &camera : cameras)
        camera->logout();
}

void TestDeviceLogin::lateNetworkAnswerAsksNothing_data()
{
    QTest::addColumn<bool>("offline");
    QTest::newRow("still online: the page is asked for") << false;
    QTest::newRow("offline before the answer: nothing") << true;
}

void TestDeviceLogin::lateNetworkAnswerAsksNothing()
{
    QFETCH(bool, offline);
    LUDevice camera;
    fill(camera, QStringLiteral("ipc"));
    QSignalSpy probed(&camera, &LUDevice::mediaPortProbed);
    loginAndProbe(camera, probed);
    if (probed.isEmpty())
        return;

    // Asked again; the answer is handed over before the device's own can be.
    camera.probeMediaPort();
    if (offline)
        camera.logout();
    QByteArray record(272, '\0');
    DeviceBlocks::putU32(record, 0, 272);
    DeviceBlocks::putU32(record, 20, m_devsim.webPort(QStringLiteral("ipc")));
    QParamReplyEvent answer(511, camera.sessionSerial(), record.constData(), int(record.size()));
    QCoreApplication::sendEvent(&camera, &answer);
    QCOMPARE(LUDeviceTestAccess::asksForPage(camera), !offline);
    camera.logout();
}

void TestDeviceLogin::faultyWebPortLeavesNoPage_data()
{
    QTest::addColumn<QString>("device");
    QTest::newRow("torn page") << "ipc-torn";
    QTest::newRow("silent web port") << "ipc-silent";
}

void TestDeviceLogin::faultyWebPortLeavesNoPage()
{
    QFETCH(QString, device);
    LUDevice camera;
    fill(camera, device);
    camera.mediaPortTimeoutMs = 500;
    QSignalSpy probed(&camera, &LUDevice::mediaPortProbed);
    loginAndProbe(camera, probed);
    if (probed.isEmpty())
        return;
    QCOMPARE(probed.first().at(0).toBool(), false);
    QCOMPARE(camera.sdCardPage, -1);
    camera.logout();
}

void TestDeviceLogin::rightsReachChannelsFrom32_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<int>("kind"); // 0 live view, 1 playback, 2 PTZ, 3 the fourth right
    QTest::addColumn<int>("channel");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("administrator, live view, first channel above 31") << "admin" << 0 << 32 << true;
    QTest::newRow("administrator, PTZ, last channel") << "admin" << 2 << 63 << true;
    QTest::newRow("administrator, fourth right, channel 40") << "admin" << 3 << 40 << true;
    QTest::newRow("viewer, live view, last channel") << "viewer" << 0 << 63 << true;
    QTest::newRow("viewer, playback, channel 40") << "viewer" << 1 << 40 << true;
    QTest::newRow("viewer, PTZ, channel 40") << "viewer" << 2 << 40 << false;
    QTest::newRow("viewer, fourth right, first channel above 31") << "viewer" << 3 << 32 << false;
}

void TestDeviceLogin::rightsReachChannelsFrom32()
{
    QFETCH(QString, account);
    QFETCH(int, kind);
    QFETCH(int, channel);
    QFETCH(bool, allowed);
    LUDevice nvr;
    fill(nvr, QStringLiteral("nvr64"));
    nvr.User = account;
    nvr.login();
    QTRY_COMPARE_WITH_TIMEOUT(nvr.getLoginState(), int(LUDevice::Online), DeviceHangMs);
    QCOMPARE(nvr.ChannelNum, 64u);
    QCOMPARE(nvr.hasExtendedRight(kind, channel), allowed);
    nvr.logout();
}

OCELLUS_TEST_MAIN(TestDeviceLogin)
#include "tst_devicelogin.moc"
