// End to end: the client executable on a database that lists the
// emulator's devices logs each of them in once, and ends every session
// when it is told to stop.
#include "devicefixture.h"

#include "support/testhome.h"

#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

class TestClientSessions : public QObject
{
    Q_OBJECT
private slots:
    void oneSessionPerStoredDevice();

private:
    int sessions(const QString &device);
    DevsimFixture m_devsim;
};

int TestClientSessions::sessions(const QString &device)
{
    const QJsonObject reply = m_devsim.command({{"cmd", "sessions"}, {"device", device}});
    return reply.value("sessions").toArray().size();
}

void TestClientSessions::oneSessionPerStoredDevice()
{
    QVERIFY2(startFleet(&m_devsim).isEmpty(), qPrintable(m_devsim.error()));
    QTemporaryDir home;
    const QString folder = home.path() + QStringLiteral("/.config/veltrano/ocellus");
    QVERIFY(QDir().mkpath(folder));
    const QString ini = folder + QStringLiteral("/ocellus.ini");
    QVERIFY(QFile::copy(TestHome::binDir() + QStringLiteral("/default.ini"), ini));
    QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner);
    {
        QSettings settings(ini, QSettings::IniFormat);
        settings.setValue(QStringLiteral("function-customize/auto_create_super"), true);
        settings.setValue(QStringLiteral("security/password_hash_iterations"), 1000);
        settings.setValue(QStringLiteral("device/searchPort"), m_devsim.searchPort());
    }
    // The database as an older client left it: clear device passwords,
    // which the client takes as they are.
    const QString dbPath = folder + QStringLiteral("/ocellus.db");
    QVERIFY(QFile::copy(TestHome::binDir() + QStringLiteral("/default.db"), dbPath));
    QFile::setPermissions(dbPath, QFile::ReadOwner | QFile::WriteOwner);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "seed");
        db.setDatabaseName(dbPath);
        QVERIFY(db.open());
        for (const QString name : {"dvr", "cam"}) {
            QSqlQuery insert(db);
            QVERIFY(insert.prepare(QStringLiteral(
                "INSERT INTO TDevice(Name, Address, DeviceID, IDType, Port, User, Password, "
                "ChannelNum, IsVirtualDevice, FactoryType) VALUES(?, '127.0.0.1', '', 0, ?, "
                "'admin', ?, 1, 0, 0)")));
            insert.addBindValue(name);
            insert.addBindValue(m_devsim.port(name));
            insert.addBindValue(FleetPassword);
            QVERIFY(insert.exec());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("seed");

    QProcess client;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    client.setProcessEnvironment(env);
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    client.start(TestHome::binDir() + QStringLiteral("/ocellus"), {});
    QVERIFY(client.waitForStarted());

    QTRY_VERIFY_WITH_TIMEOUT(sessions("dvr") == 1 && sessions("cam") == 1, 30000);
    QTest::qWait(1500); // no second session follows
    QCOMPARE(sessions("dvr"), 1);
    QCOMPARE(sessions("cam"), 1);

    ::kill(pid_t(client.processId()), SIGTERM);
    QVERIFY(client.waitForFinished(20000));
    QCOMPARE(client.exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(sessions("dvr") == 0 && sessions("cam") == 0, 5000);
}

OCELLUS_TEST_MAIN(TestClientSessions)
#include "tst_clientsessions.moc"
