// Logins of the device network library: outcomes, device information,
// reconnection, lost sessions, pinning and the end of callbacks at stop.

#include "support/dodiv/dodivfixture.h"
#include "support/testhome.h"

#include "dodiv/connection.h"
#include "dodiv/handshakegate.h"
#include "dodiv/ioloop.h"
#include "dodiv/library.h"
#include "dodiv/log.h"
#include "dodiv/pacing.h"

#include <QDir>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <cstring>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

// Connection attempts that failed, which the library reports only in its log.
qsizetype failedAttempts(const LibraryLog &log)
{
    const QStringList lines = log.lines();
    return std::count_if(lines.cbegin(), lines.cend(), [](const QString &line) {
        return line.startsWith(QLatin1String("connection to ")) && line.contains(" failed: ");
    });
}

// A device of the emulator that closes each session right behind its login
// reply while this lives, and a login to it with the library's own
// reconnection pacing instead of the tests' short fixed pause.
class ClosedAfterLogin
{
public:
    ClosedAfterLogin(DevsimFixture &devsim, const char *device)
        : m_devsim(devsim), m_device(device), m_before(accepted())
    {
        // The lines are per device: an earlier test's state is not this one's.
        dodiv::forgetState(
            QStringLiteral("127.0.0.1:%1").arg(devsim.port(device)).toUtf8().constData());
        m_on = setOn(true);
        DODivSetOption(DODIV_OPT_RECONNECT_MS, dodiv::Pacing::LongestMs);
        login = std::make_unique<Login>(devsim.port(device), "admin", AdminPassword);
        DODivSetOption(DODIV_OPT_RECONNECT_MS, TestReconnectMs);
        connection = dodiv::Library::instance().find(login->handle);
    }
    ~ClosedAfterLogin() { setOn(false); }
    ClosedAfterLogin(const ClosedAfterLogin &) = delete;
    ClosedAfterLogin &operator=(const ClosedAfterLogin &) = delete;

    bool started() const { return m_on && connection; }
    bool setOn(bool on)
    {
        return m_devsim.ok(cmd("closeAfterLogin", m_device, {{"on", on}}));
    }
    // Logins the device accepted since this began.
    qint64 logins() const { return accepted() - m_before; }

    std::unique_ptr<Login> login;
    std::shared_ptr<dodiv::Connection> connection;

private:
    qint64 accepted() const
    {
        return qint64(m_devsim.command(cmd("closeAfterLogin", m_device))["logins"].toDouble(-1));
    }

    DevsimFixture &m_devsim;
    const QString m_device;
    const qint64 m_before = 0;
    bool m_on = false;
};

int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task"))
                   .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                   .size());
}

int highestDescriptor()
{
    int highest = 2;
    const QStringList names =
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System);
    for (const QString &name : names)
        highest = std::max(highest, name.toInt());
    return highest;
}

} // namespace

class TestDodivSession : public DodivFleetTest
{
    Q_OBJECT

private slots:
    void login_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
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
        QTest::newRow("wrong password") << true << "dvr"
                                        << "admin"
                                        << "wrong" << QList<int>{103, 103, 106};
        QTest::newRow("password of another user")
            << false << "dvr"
            << "admin" << GuestPassword << QList<int>{103, 103, 106};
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

        DODivSetEncription(tls ? 1 : 0);
        Login login(devsim.port(device), user, password);
        QVERIFY(login.handle != 0);
        QVERIFY(login.events.waitCodeAt(size_t(codes.size() - 1)));
        // Nothing follows a given-up login. No event says "no more": a
        // further attempt would report within three reconnection pauses
        // (100 ms in these tests).
        if (codes.last() == DODIV_STATUS_GIVEN_UP)
            QTest::qWait(300);
        const std::vector<int> got = login.events.codesNow();
        QCOMPARE(QList<int>(got.begin(), got.end()), codes);

        if (codes.first() == DODIV_STATUS_ONLINE) {
            const QJsonArray sessions =
                devsim.command(cmd("sessions", device)).value("sessions").toArray();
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
            char info[16];
            QCOMPARE(DODivGetDevInfo(login.handle, info, sizeof info), 0);
        }
        // Whatever the outcome, the handshake gave its place back.
        login.stop();
        QCOMPARE(dodiv::HandshakeGate::instance().placesFree(), dodiv::HandshakeGate::Places);
    }

    // A device that accepts connections and never answers: every login
    // reaches its handshake, only as many as there are places speak at
    // once, the others wait in line (their connections closed), and each
    // gets its turn when a handshake before it times out.
    void handshakesWaitForAPlace()
    {
        constexpr int Places = dodiv::HandshakeGate::Places;
        constexpr int Logins = Places + 16;
        QTcpServer silent;
        silent.setListenBacklogSize(Logins);
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        int accepted = 0;
        QSet<QTcpSocket *> spoke;
        connect(&silent, &QTcpServer::newConnection, &silent, [&] {
            while (QTcpSocket *socket = silent.nextPendingConnection()) {
                ++accepted;
                socket->setParent(&silent);
                connect(socket, &QTcpSocket::readyRead, &silent,
                        [&spoke, socket] { spoke.insert(socket); });
            }
        });
        DODivSetEncription(1);
        // Long enough that no handshake times out before all are connected.
        DODivSetOption(DODIV_OPT_CONNECT_TIMEOUT_MS, 8000);
        const auto restore =
            qScopeGuard([] { DODivSetOption(DODIV_OPT_CONNECT_TIMEOUT_MS, TestConnectTimeoutMs); });

        std::vector<std::unique_ptr<Login>> logins;
        for (int i = 0; i < Logins; ++i)
            logins.push_back(std::make_unique<Login>(silent.serverPort(), "admin", AdminPassword));
        QTRY_VERIFY_WITH_TIMEOUT(accepted >= Logins, 7000);
        QTRY_COMPARE_WITH_TIMEOUT(int(spoke.size()), Places, 7000);
        QCOMPARE(dodiv::HandshakeGate::instance().placesFree(), 0);
        // The first handshakes time out; those in line take their places.
        QTRY_VERIFY_WITH_TIMEOUT(spoke.size() > Places, 20000);
        // Stopped in line or in a handshake, none keeps its place.
        logins.clear();
        QCOMPARE(dodiv::HandshakeGate::instance().placesFree(), Places);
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
        DODivHandle h = DODivConnectionStart(&param);
        QVERIFY(h);
        QVERIFY(events.waitCode(DODIV_STATUS_GIVEN_UP));
        DODivConnectionStop(&h);
        QCOMPARE(h, 0u);
    }

    // With every descriptor in use a login has no wake-up descriptor: it
    // does not start, rather than run a thread that no stop can wake.
    // Once descriptors are free again, logins run as before.
    void noDescriptorNoLogin()
    {
        rlimit before{};
        QCOMPARE(getrlimit(RLIMIT_NOFILE, &before), 0);
        std::vector<int> taken;
        const auto restore = qScopeGuard([&] {
            for (const int fd : taken)
                ::close(fd);
            setrlimit(RLIMIT_NOFILE, &before);
        });
        rlimit lowered = before;
        lowered.rlim_cur = rlim_t(highestDescriptor() + 1);
        QCOMPARE(setrlimit(RLIMIT_NOFILE, &lowered), 0);
        for (int fd = ::dup(0); fd >= 0; fd = ::dup(0))
            taken.push_back(fd);
        QCOMPARE(Login(port("dvr"), "admin", AdminPassword).handle, 0u);
        // The limit goes back up as well: with it still at the brim the
        // next login's socket (or the emulator's accept) can find the one
        // freed descriptor taken again and wait out a retry.
        for (const int fd : taken)
            ::close(fd);
        taken.clear();
        QCOMPARE(setrlimit(RLIMIT_NOFILE, &before), 0);
        Login login(port("dvr"), "admin", AdminPassword);
        QVERIFY(login.handle != 0);
        QVERIFY(login.online());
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

        Login login(devsim.port(device), "guest", GuestPassword);
        QVERIFY(login.online());
        DODivDeviceInfo info;
        QCOMPARE(DODivGetDevInfo(login.handle, &info, sizeof info), 1);
        QCOMPARE(int((info.type_field >> 40) & 0xf), type);
        QCOMPARE(quint32(info.type_field >> 32), family);
        QCOMPARE(int(info.channel_count), channels);
        QCOMPARE(int(info.analog_channels), analog);
        QCOMPARE(bool(info.flags247 & 0x04), extended);
        QCOMPARE(int(info.edition_check) != 0, true);
        // The capability block is the logged-in account's: the guest may
        // view but not steer.
        DODivAbility ability;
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
        const LibraryLog log;
        Login login(port("flaky"), "admin", AdminPassword);
        QVERIFY(login.online());
        QVERIFY(devsim.ok(cmd("stop", "flaky")));
        QVERIFY(login.events.waitCode(DODIV_STATUS_LOST));
        // Failed attempts report nothing but one log line for them all.
        QTRY_VERIFY_WITH_TIMEOUT(failedAttempts(log) >= 1, 10000);
        QVERIFY(devsim.ok(cmd("start", "flaky")));
        QVERIFY(login.events.waitCodeAt(2));
        QCOMPARE(login.events.codesNow(), (std::vector<int>{101, 105, 101}));
        QCOMPARE(failedAttempts(log), 1);
        // Said once the new session held, not at its login.
        QTRY_COMPARE_WITH_TIMEOUT(log.count({"online again"}), 1, DeviceHangMs);
        // The same handle serves again.
        DODivDeviceInfo info;
        QCOMPARE(DODivGetDevInfo(login.handle, &info, sizeof info), 1);
        // The alarm subscription is renewed by the library.
        QCOMPARE(DODivAlarmSubscribe(login.handle, 1), 1);
        QVERIFY(devsim.ok(cmd("drop", "flaky")));
        QVERIFY(login.events.waitCodeAt(4));
        QTRY_VERIFY(devsim.command(cmd("sessions", "flaky"))["sessions"][0]["subscribed"].toBool());
    }

    // The pauses between attempts, each session given as how long it was up
    // before it was lost: each row's pauses lie in the bounds given, read
    // on the pacing's own time.
    void pacing_data()
    {
        QTest::addColumn<QList<int>>("upMs");
        QTest::addColumn<QList<int>>("lowest");
        QTest::addColumn<QList<int>>("highest");
        constexpr int held = dodiv::Pacing::HeldMs;
        QTest::newRow("lost at its login each time: the pauses grow up to the longest")
            << QList<int>{0, 0, 0, 0, 0} << QList<int>{250, 500, 1000, 2000, 2000}
            << QList<int>{500, 1000, 2000, 4000, 4000};
        QTest::newRow("one that held: the next attempt at once")
            << QList<int>{held} << QList<int>{0} << QList<int>{0};
        QTest::newRow("a millisecond short of holding: paced")
            << QList<int>{held - 1} << QList<int>{250} << QList<int>{500};
        QTest::newRow("grown, then one held: they start again")
            << QList<int>{0, 0, 0, held + 1, 0} << QList<int>{250, 500, 1000, 0, 250}
            << QList<int>{500, 1000, 2000, 0, 500};
    }

    void pacing()
    {
        QFETCH(QList<int>, upMs);
        QFETCH(QList<int>, lowest);
        QFETCH(QList<int>, highest);
        dodiv::Pacing pacing;
        QCOMPARE(pacing.next(), 0); // the first attempt
        dodiv::Pacing::Clock::time_point now{};
        for (qsizetype i = 0; i < upMs.size(); ++i) {
            pacing.began(now);
            now += std::chrono::milliseconds(upMs[i]);
            pacing.ended(now);
            const int pause = pacing.next();
            QVERIFY2(pause >= lowest[i] && pause <= highest[i],
                     qPrintable(QStringLiteral("pause %1 after session %2 outside %3-%4")
                                    .arg(pause)
                                    .arg(i + 1)
                                    .arg(lowest[i])
                                    .arg(highest[i])));
            now += std::chrono::milliseconds(pause);
        }
    }

    // A session found held while it runs counts once; its loss later is
    // taken up at once.
    void heldWhileRunning()
    {
        dodiv::Pacing pacing;
        pacing.next();
        pacing.next();
        const dodiv::Pacing::Clock::time_point start{};
        pacing.began(start);
        const auto held = start + std::chrono::milliseconds(dodiv::Pacing::HeldMs);
        QCOMPARE(pacing.heldDue(), held);
        QVERIFY(!pacing.held(held - std::chrono::milliseconds(1)));
        QVERIFY(pacing.held(held));
        QVERIFY(!pacing.held(held));
        QCOMPARE(pacing.heldDue(), dodiv::Pacing::Clock::time_point::max());
        QVERIFY(pacing.ended(held + std::chrono::seconds(1)));
        QCOMPARE(pacing.next(), 0);
    }

    // A device that closes each session right behind its login reply gets
    // its logins paced, not one as fast as it answers, and says so once.
    void lossesRightAfterLoginArePaced()
    {
        const LibraryLog log;
        ClosedAfterLogin flaky(devsim, "flaky");
        QVERIFY(flaky.started());
        QTRY_VERIFY_WITH_TIMEOUT(flaky.logins() >= 4, DeviceHangMs);
        // Each loss before the fourth login added to the pause, none started
        // the pauses again.
        const int attempts = flaky.connection->pacedAttempts();
        QVERIFY2(attempts >= 4, qPrintable(QString::number(attempts)));
        QCOMPARE(log.count({"lost within", "of its login"}), 1);
        QCOMPARE(log.count({"online again"}), 0);
    }

    // Once a session held, a loss is taken up at once again and the pauses
    // start from the beginning.
    void aSessionThatHeldStartsThePausesAgain()
    {
        const LibraryLog log;
        ClosedAfterLogin flaky(devsim, "flaky");
        QVERIFY(flaky.started());
        const auto &login = flaky.login;
        const auto &connection = flaky.connection;
        QTRY_VERIFY_WITH_TIMEOUT(flaky.logins() >= 3, DeviceHangMs);
        QVERIFY(flaky.setOn(false));
        QTRY_COMPARE_WITH_TIMEOUT(connection->pacedAttempts(), 0, DeviceHangMs);
        QCOMPARE(log.count({"online again"}), 1);
        const size_t held = login->events.codesNow().size();
        QVERIFY(devsim.ok(cmd("drop", "flaky")));
        QVERIFY(login->events.waitCodeAt(held + 1));
        QCOMPARE(login->events.codesNow()[held], DODIV_STATUS_LOST);
        QCOMPARE(login->events.codesNow()[held + 1], DODIV_STATUS_ONLINE);
        // The attempt after the loss went at once: the first of a new series.
        QCOMPARE(connection->pacedAttempts(), 1);
        QCOMPARE(log.count({"connection to", "lost; reconnecting"}), 1);
    }

    // Logins share the library's few login threads instead of one each,
    // and every callback of a login comes from one of them, in order, across
    // a lost session and the next.
    void loginsShareTheirThreads()
    {
        DODivSetEncription(1);
        const int loops = int(dodiv::IoLoop::loopCount(dodiv::IoLoop::Pool::Logins));
        // More than the loops, within what the device takes.
        const int count = std::min(loops + 8, 16);
        const int before = threadCount();
        std::vector<std::unique_ptr<Login>> logins;
        for (int i = 0; i < count; ++i)
            logins.push_back(std::make_unique<Login>(port("flaky"), "admin", AdminPassword));
        for (const auto &login : logins)
            QVERIFY(login->online());
        const int during = threadCount();
        QVERIFY2(during <= before + loops,
                 qPrintable(QStringLiteral("%1 threads before, %2 with %3 logins")
                                .arg(before)
                                .arg(during)
                                .arg(count)));
        QVERIFY(devsim.ok(cmd("drop", "flaky")));
        for (const auto &login : logins) {
            QVERIFY(login->events.waitCodeAt(2));
            QCOMPARE(login->events.codesNow(), (std::vector<int>{101, 105, 101}));
            std::lock_guard lock(login->events.mutex);
            QCOMPARE(login->events.statusThreads.size(), size_t(1));
        }
    }

    void givesUpAfterTries()
    {
        DODivSetOption(DODIV_OPT_RECONNECT_TRIES, 3);
        Login login(port("flaky"), "admin", AdminPassword);
        DODivSetOption(DODIV_OPT_RECONNECT_TRIES, 0);
        QVERIFY(login.online());
        QVERIFY(devsim.ok(cmd("stop", "flaky")));
        QVERIFY(login.events.waitCode(DODIV_STATUS_GIVEN_UP));
        QCOMPARE(login.events.codesNow(), (std::vector<int>{101, 105, 106}));
        QVERIFY(devsim.ok(cmd("start", "flaky")));
        // Given up, it does not try again; no event says so, and an attempt
        // would come within three reconnection pauses.
        QTest::qWait(300);
        QCOMPARE(login.events.codesNow().size(), size_t(3));
        char info[16];
        QCOMPARE(DODivGetDevInfo(login.handle, info, sizeof info), 0);
    }

    void silentDeviceCountsAsLost()
    {
        DODivSetOption(DODIV_OPT_KEEPALIVE_MS, 100);
        Login login(port("mvr"), "admin", AdminPassword);
        DODivSetOption(DODIV_OPT_KEEPALIVE_MS, 10000);
        QVERIFY(login.online());
        QVERIFY(devsim.ok(cmd("freeze", "mvr")));
        QVERIFY(login.events.waitCode(DODIV_STATUS_KEEPALIVE_LOST));
        QVERIFY(devsim.ok(cmd("freeze", "mvr", {{"on", false}})));
        // Back online for good: the last report is a login that stays.
        QTRY_COMPARE(login.events.codesNow().back(), DODIV_STATUS_ONLINE);
        const size_t reports = login.events.codesNow().size();
        // No event says "stays": a loss would show within a few keep-alive
        // periods of 100 ms.
        QTest::qWait(500);
        QCOMPARE(login.events.codesNow().size(), reports);
    }

    void passwordsNeverLogged()
    {
        const LibraryLog log;
        const QString secrets[] = {QStringLiteral("Sec1"), QStringLiteral("Sec2")};
        {
            Login wrong(port("dvr"), "admin", secrets[0]);
            QVERIFY(wrong.events.waitCode(DODIV_STATUS_GIVEN_UP));
            Login unknown(port("dvr"), "intruder", secrets[1]);
            QVERIFY(unknown.events.waitCode(DODIV_STATUS_GIVEN_UP));
            DODivSetEncription(0);
            Login plain(port("tlsonly"), "admin", AdminPassword);
            QVERIFY(plain.events.waitCode(DODIV_STATUS_GIVEN_UP));
        }
        QTRY_VERIFY2_WITH_TIMEOUT(devsim.logText().contains(QStringLiteral("intruder")),
                                  "the emulator logs logins", 5000);
        const QString devsimLog = devsim.logText();
        const QStringList libraryLog = log.lines();
        QVERIFY(!libraryLog.isEmpty());
        for (const QString &secret : {secrets[0], secrets[1], AdminPassword, GuestPassword}) {
            QVERIFY2(!devsimLog.contains(secret), qPrintable(secret));
            for (const QString &line : libraryLog)
                QVERIFY2(!line.contains(secret), qPrintable(line));
        }
    }

    void noCallbackAfterStop()
    {
        QVERIFY(devsim.ok(cmd("alarmPeriod", "storm", {{"ms", 1}})));
        for (int round = 0; round < 10; ++round) {
            auto login = std::make_unique<Login>(port("storm"), "admin", AdminPassword);
            QVERIFY(login->online());
            QCOMPARE(DODivAlarmSubscribe(login->handle, 1), 1);
            QVERIFY(
                login->events.waitFor([&] { return login->events.data.size() > 5; }, DeviceHangMs));
            login->stop();
            // Alarms came every millisecond: a late one would show at once.
            QTest::qWait(20);
            QCOMPARE(login->events.late.load(), 0);
        }
        // Stopped from its own callback: nothing follows that call.
        for (int round = 0; round < 5; ++round) {
            auto login = std::make_unique<Login>(port("storm"), "admin", AdminPassword);
            login->events.stopInsideAfter = 3;
            QVERIFY(login->online());
            QCOMPARE(DODivAlarmSubscribe(login->handle, 1), 1);
            QTRY_VERIFY(login->events.stopped.load());
            // As above: a late alarm would show within milliseconds.
            QTest::qWait(50);
            QCOMPARE(login->events.late.load(), 0);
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
        QVERIFY(
            file.readAll().contains(QStringLiteral("127.0.0.1:%1 ").arg(port("rekey")).toUtf8()));

        const LibraryLog log;
        QVERIFY(devsim.ok(cmd("rekey", "rekey")));
        QVERIFY(devsim.ok(cmd("drop", "rekey")));
        QVERIFY(login.events.waitCode(DODIV_STATUS_GIVEN_UP));
        QCOMPARE(login.events.codesNow(), (std::vector<int>{101, 105, 109, 106}));
        // The line names the way to trust it, the client's menu entry.
        QCOMPARE(log.count({"differs from the pinned one"}), 1);
        QCOMPARE(log.count({"differs from the pinned one", dodiv::TrustActionName}), 1);
        QCOMPARE(log.count({"delete"}), 0);

        // Once the user accepted the new certificate, logins work again.
        const QByteArray key = QStringLiteral("127.0.0.1:%1").arg(port("rekey")).toUtf8();
        QCOMPARE(DODivSetOptionText(DODIV_OPT_FORGET_PIN, key.constData()), 1);
        Login again(port("rekey"), "admin", AdminPassword);
        QVERIFY(again.online());
    }

    // The operator is shown both fingerprints and trusts the one shown,
    // never whatever answers next.
    void changedCertificateIsTrustedAsShown()
    {
        const QByteArray key = QStringLiteral("127.0.0.1:%1").arg(port("rekey")).toUtf8();
        char pinned[80] = {}, shown[80] = {};
        Login login(port("rekey"), "admin", AdminPassword);
        QVERIFY(login.online());
        QCOMPARE(DODivRefusedCertificate(key.constData(), pinned, 80, shown, 80), 0);

        QVERIFY(devsim.ok(cmd("rekey", "rekey")));
        QVERIFY(devsim.ok(cmd("drop", "rekey")));
        QVERIFY(login.events.waitCode(DODIV_STATUS_GIVEN_UP));
        QCOMPARE(DODivRefusedCertificate(key.constData(), pinned, 80, shown, 80), 1);
        QCOMPARE(std::strlen(pinned), size_t(64));
        QCOMPARE(std::strlen(shown), size_t(64));
        QVERIFY(std::strcmp(pinned, shown) != 0);
        // No room for the terminating zero: nothing is copied.
        char small[64];
        QCOMPARE(DODivRefusedCertificate(key.constData(), small, 64, shown, 80), 0);

        for (const QByteArray &wrong : {key + ' ' + pinned, key + " 00", QByteArray(shown)})
            QCOMPARE(DODivSetOptionText(DODIV_OPT_TRUST_PIN, wrong.constData()), 0);
        QCOMPARE(DODivSetOptionText(DODIV_OPT_TRUST_PIN, (key + ' ' + shown).constData()), 1);
        QCOMPARE(DODivRefusedCertificate(key.constData(), pinned, 80, shown, 80), 0);
        Login again(port("rekey"), "admin", AdminPassword);
        QVERIFY(again.online());
    }
};

OCELLUS_TEST_MAIN_CORE(TestDodivSession)
#include "tst_dodivsession.moc"
