// The client executable, as main composes it, over devsim's demo fleet:
// its first start subscribes every device to alarms, and a request to end
// (SIGTERM, as a logout or a shutdown sends) finds the subscriptions on
// disk. Started again, the client restores them: a motion alarm of the Demo
// DVR is logged, and its channel's strategy takes a picture.
#include "support/clienthome.h"
#include "support/devsim/devsimfixture.h"
#include "support/scenario/scenarioclient.h"
#include "support/testhome.h"

#include <QDirIterator>
#include <QJsonDocument>
#include <QProcess>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <algorithm>
#include <csignal>

namespace {
constexpr int ChildMs = 60000;
const QString SubscriptionsKey = QStringLiteral("alarmSubscribedDevice/values");

// Statements on the client's database from here, between its runs.
bool execAll(const QString &path, const QStringList &statements, QString *error)
{
    const QString name = QStringLiteral("restart");
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        ok = db.open();
        for (const QString &sql : statements) {
            QSqlQuery query(db);
            if (!ok || !query.exec(sql)) {
                *error = sql + QStringLiteral(": ") + query.lastError().text();
                ok = false;
                break;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

QStringList groupDeviceIds(const ClientHome &home)
{
    QStringList ids;
    const int count = home.count(QStringLiteral("SELECT COUNT(*) FROM TGroupDevice"));
    for (int n = 0; n < count; ++n)
        ids << QString::number(home.count(
            QStringLiteral("SELECT ID FROM TGroupDevice ORDER BY ID LIMIT 1 OFFSET %1").arg(n)));
    return ids;
}

QStringList storedSubscriptions(const ClientHome &home)
{
    QStringList ids = QSettings(home.settingsFile(), QSettings::IniFormat)
                          .value(SubscriptionsKey)
                          .toStringList();
    std::sort(ids.begin(), ids.end(), [](const QString &a, const QString &b) {
        return a.toLongLong() < b.toLongLong();
    });
    return ids;
}

int picturesUnder(const QString &folder)
{
    int count = 0;
    QDirIterator it(folder, {QStringLiteral("*.jpg")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}

} // namespace

class TestScenarioRestart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void subscriptionsSurviveSigterm();
    void endsByItsOwnPathDuringAStorm();

private:
    bool startClient();
    // SIGTERM, and the client's exit code (-1 when it did not end in time).
    int endClient();

    ClientHome m_home;
    DevsimFixture m_fleet;
    QProcess m_client;
};

void TestScenarioRestart::initTestCase()
{
    QVERIFY(m_home.isValid());
    // The first start makes the super user; later ones log it in.
    QVERIFY(m_home.writeSettings({{QStringLiteral("autoLogin/username"), QStringLiteral("admin")}}));
    QFile fleetFile(TestHome::sourceDir() + QStringLiteral("/tools/devsim/demo-fleet.json"));
    QVERIFY(fleetFile.open(QIODevice::ReadOnly));
    QVERIFY2(m_fleet.start(QJsonDocument::fromJson(fleetFile.readAll()).object()),
             qPrintable(m_fleet.error()));
    const QString portsPath = m_home.path() + QStringLiteral("/demo-ports.json");
    QFile ports(portsPath);
    QVERIFY(ports.open(QIODevice::WriteOnly));
    QVERIFY(ports.write(QJsonDocument(m_fleet.bound()).toJson()) > 0);
    ports.close();
    QProcess seed;
    seed.setProcessEnvironment(m_home.environment());
    seed.setProcessChannelMode(QProcess::ForwardedChannels);
    seed.start(TestHome::binDir() + QStringLiteral("/demoseed"),
               {portsPath, ScenarioClient::DevicePassword});
    QVERIFY(seed.waitForFinished(120000));
    QCOMPARE(seed.exitCode(), 0);
}

void TestScenarioRestart::cleanup()
{
    if (m_client.state() != QProcess::NotRunning) {
        m_client.kill();
        m_client.waitForFinished(ChildMs);
    }
}

bool TestScenarioRestart::startClient()
{
    m_client.setProcessEnvironment(m_home.environment());
    m_client.setProcessChannelMode(QProcess::ForwardedChannels);
    m_client.start(ClientHome::program(), {});
    return m_client.waitForStarted(ChildMs);
}

int TestScenarioRestart::endClient()
{
    ::kill(pid_t(m_client.processId()), SIGTERM);
    if (!m_client.waitForFinished(ChildMs) || m_client.exitStatus() != QProcess::NormalExit)
        return -1;
    return m_client.exitCode();
}

void TestScenarioRestart::subscriptionsSurviveSigterm()
{
    const QStringList all = groupDeviceIds(m_home);
    QVERIFY2(all.size() >= 2, qPrintable(all.join(',')));

    // First start: every device subscribed, on disk while the client runs.
    QVERIFY(startClient());
    QTRY_COMPARE_WITH_TIMEOUT(storedSubscriptions(m_home), all, ChildMs);
    QCOMPARE(endClient(), 0);
    QCOMPARE(storedSubscriptions(m_home), all);

    // The Demo DVR's channels get a strategy that takes a picture on motion.
    const int dvrNode = m_home.count(QStringLiteral(
        "SELECT g.ID FROM TGroupDevice g JOIN TDevice d ON g.DeviceID = d.ID "
        "WHERE d.Name = 'Demo DVR'"));
    QVERIFY(dvrNode > 0);
    QString error;
    QVERIFY2(
        execAll(m_home.databaseFile(),
                {QStringLiteral("INSERT INTO TAlarmConfigStrategy(ID, Name) VALUES(900, 'pictures')"),
                 QStringLiteral("INSERT INTO TAlarmConfig(StrategyID, TriggerCapture, TriggerRecord, "
                                "TriggerRecordTime, TriggerPopup, TriggerPopupTime, TriggerSound, "
                                "SoundFilePath, CapturePicCount, AlarmType) "
                                "VALUES(900, 1, 0, 1, 0, 1, 0, '', 1, 0), "
                                "(900, 0, 0, 1, 0, 1, 0, '', 1, 1), "
                                "(900, 0, 0, 1, 0, 1, 0, '', 1, 2)"),
                 QStringLiteral("INSERT INTO TChannelAlarmStrategy(ChannelID, StrategyID) "
                                "SELECT ID, 900 FROM TGroupChannel WHERE GroupDeviceID = %1")
                     .arg(dvrNode)},
                &error),
        qPrintable(error));
    const QString logged =
        QStringLiteral("SELECT COUNT(*) FROM TAlarmLog WHERE GroupDeviceID = %1").arg(dvrNode);
    const int loggedBefore = m_home.count(logged);
    const QString pictures = m_home.path() + QStringLiteral("/ocellus/picture");
    const int picturesBefore = picturesUnder(pictures);

    // Second start: the alarms of the subscribed DVR are listed and linked.
    QVERIFY(startClient());
    bool on = true;
    QByteArray seen;
    const auto linked = [&] {
        // Sent until it shows: the DVR logs in and subscribes after the
        // first paint, and an alarm before that reaches nobody.
        m_fleet.ok({{"cmd", "alarm"}, {"device", "Demo DVR"}, {"kind", "motion"},
                    {"channel", 0}, {"on", on}});
        on = !on;
        const int rows = m_home.count(logged) - loggedBefore;
        const int taken = picturesUnder(pictures) - picturesBefore;
        seen = QStringLiteral("log rows %1, pictures %2").arg(rows).arg(taken).toUtf8();
        return rows > 0 && taken > 0;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(linked(), seen.constData(), ChildMs);
    QCOMPARE(endClient(), 0);
    QCOMPARE(storedSubscriptions(m_home), all);
}

// SIGTERM while two devices raise motion on every channel as fast as they
// can, with every linkage running (pictures, records, popups): the client
// ends by its own path (exit code 0, no crash, no hang), its log is whole
// up to the end, in order: the storm's rows, then the logout as the last
// system row, no alarm row after it. The subscriptions are on disk.
void TestScenarioRestart::endsByItsOwnPathDuringAStorm()
{
    const QStringList all = groupDeviceIds(m_home);
    QString error;
    QVERIFY2(
        execAll(m_home.databaseFile(),
                {QStringLiteral("INSERT INTO TAlarmConfigStrategy(ID, Name) VALUES(901, 'all')"),
                 QStringLiteral("INSERT INTO TAlarmConfig(StrategyID, TriggerCapture, TriggerRecord, "
                                "TriggerRecordTime, TriggerPopup, TriggerPopupTime, TriggerSound, "
                                "SoundFilePath, CapturePicCount, AlarmType) "
                                "VALUES(901, 1, 1, 1, 1, 1, 0, '', 1, 0), "
                                "(901, 0, 0, 1, 0, 1, 0, '', 1, 1), "
                                "(901, 0, 0, 1, 0, 1, 0, '', 1, 2)"),
                 QStringLiteral("DELETE FROM TChannelAlarmStrategy"),
                 QStringLiteral("INSERT INTO TChannelAlarmStrategy(ChannelID, StrategyID) "
                                "SELECT c.ID, 901 FROM TGroupChannel c "
                                "JOIN TGroupDevice g ON c.GroupDeviceID = g.ID "
                                "JOIN TDevice d ON g.DeviceID = d.ID "
                                "WHERE d.Name IN ('Demo DVR', 'Demo HVR')")},
                &error),
        qPrintable(error));
    const QString alarmRows = QStringLiteral("SELECT COUNT(*) FROM TAlarmLog");
    const int rowsBefore = m_home.count(alarmRows);
    const QString pictures = m_home.path() + QStringLiteral("/ocellus/picture");
    const int picturesBefore = picturesUnder(pictures);

    QVERIFY(startClient());
    QTRY_COMPARE_WITH_TIMEOUT(storedSubscriptions(m_home), all, ChildMs);
    const auto storm = [this](int ms) {
        for (const char *device : {"Demo DVR", "Demo HVR"})
            if (!m_fleet.ok({{"cmd", "alarmPeriod"}, {"device", device}, {"ms", ms}}))
                return false;
        return true;
    };
    QVERIFY(storm(1));
    // The storm is listed and linked (the log is written once a second).
    QByteArray seen;
    const auto stormRuns = [&] {
        const int rows = m_home.count(alarmRows) - rowsBefore;
        const int taken = picturesUnder(pictures) - picturesBefore;
        seen = QStringLiteral("log rows %1, pictures %2").arg(rows).arg(taken).toUtf8();
        return rows >= 2000 && taken > 0;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(stormRuns(), seen.constData(), ChildMs);
    const int exitCode = endClient();
    QVERIFY(storm(0));
    QCOMPARE(exitCode, 0);
    QCOMPARE(storedSubscriptions(m_home), all);
    // 2: the logout's type in the system log.
    QCOMPARE(m_home.count(QStringLiteral("SELECT LogType FROM TSystemLog ORDER BY ID DESC LIMIT 1")),
             2);
    QCOMPARE(m_home.count(QStringLiteral(
                 "SELECT COUNT(*) FROM TAlarmLog WHERE HappenTime > "
                 "(SELECT HappenTime FROM TSystemLog ORDER BY ID DESC LIMIT 1)")),
             0);
}

OCELLUS_SCENARIO_MAIN(TestScenarioRestart)
#include "tst_scenario_restart.moc"
