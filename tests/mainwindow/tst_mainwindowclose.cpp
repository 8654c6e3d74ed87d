// End to end: the client asked to end closes its main window as a close
// without question does. The devices are logged out, the log-out entry is
// stored, the windows are remembered and the process ends with 0; the next
// start comes up from what was remembered.

#include "support/devsim/devsimfixture.h"
#include "support/testhome.h"

#include <QDir>
#include <QJsonArray>
#include <QProcess>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {
const QString Password = QStringLiteral("adm1n");
}

class TestMainWindowClose : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void endingLogsOutAndRemembers();

private:
    int sessions();
    // Runs the client until the device is logged in, then asks it to end;
    // its exit code.
    int runOnce();
    int count(const QString &sql);

    DevsimFixture m_devsim;
    QTemporaryDir m_home;
    QString m_folder;
};

int TestMainWindowClose::sessions()
{
    const QJsonObject reply = m_devsim.command({{"cmd", "sessions"}, {"device", "dvr"}});
    return int(reply.value("sessions").toArray().size());
}

void TestMainWindowClose::initTestCase()
{
    const QJsonArray users{QJsonObject{{"name", "admin"}, {"password", Password}}};
    QVERIFY2(m_devsim.start(QJsonObject{{"devices", QJsonArray{DevsimFixture::device(
                                             "dvr", "dvr", {}, {}, {{"users", users}})}}}),
             qPrintable(m_devsim.error()));
    m_folder = m_home.path() + QStringLiteral("/.config/veltrano/ocellus");
    QVERIFY(QDir().mkpath(m_folder));
    const QString ini = m_folder + QStringLiteral("/ocellus.ini");
    QVERIFY(QFile::copy(TestHome::binDir() + QStringLiteral("/default.ini"), ini));
    QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner);
    {
        QSettings settings(ini, QSettings::IniFormat);
        settings.setValue(QStringLiteral("function-customize/auto_create_super"), true);
        settings.setValue(QStringLiteral("security/password_hash_iterations"), 1000);
        settings.setValue(QStringLiteral("device/searchPort"), m_devsim.searchPort());
        // The second start logs the first one's user in without a dialog.
        settings.setValue(QStringLiteral("autoLogin/username"), QStringLiteral("admin"));
    }
    const QString dbPath = m_folder + QStringLiteral("/ocellus.db");
    QVERIFY(QFile::copy(TestHome::binDir() + QStringLiteral("/default.db"), dbPath));
    QFile::setPermissions(dbPath, QFile::ReadOwner | QFile::WriteOwner);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "seed");
        db.setDatabaseName(dbPath);
        QVERIFY(db.open());
        QSqlQuery insert(db);
        QVERIFY(insert.prepare(QStringLiteral(
            "INSERT INTO TDevice(Name, Address, DeviceID, IDType, Port, User, Password, "
            "ChannelNum, IsVirtualDevice, FactoryType) VALUES('dvr', '127.0.0.1', '', 0, ?, "
            "'admin', ?, 1, 0, 0)")));
        insert.addBindValue(m_devsim.port(QStringLiteral("dvr")));
        insert.addBindValue(Password);
        QVERIFY(insert.exec());
        db.close();
    }
    QSqlDatabase::removeDatabase("seed");
}

int TestMainWindowClose::count(const QString &sql)
{
    int n = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "check");
        db.setDatabaseName(m_folder + QStringLiteral("/ocellus.db"));
        if (db.open()) {
            QSqlQuery query(sql, db);
            if (query.next())
                n = query.value(0).toInt();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("check");
    return n;
}

int TestMainWindowClose::runOnce()
{
    QProcess client;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.path() + QStringLiteral("/.config"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    client.setProcessEnvironment(env);
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    client.start(TestHome::binDir() + QStringLiteral("/ocellus"), {});
    if (!client.waitForStarted())
        return -100;
    if (!QTest::qWaitFor([this] { return sessions() == 1; }, 30000)) {
        client.kill();
        client.waitForFinished();
        return -101;
    }
    ::kill(pid_t(client.processId()), SIGTERM);
    if (!client.waitForFinished(20000))
        return -102;
    return client.exitStatus() == QProcess::NormalExit ? client.exitCode() : -103;
}

void TestMainWindowClose::endingLogsOutAndRemembers()
{
    QCOMPARE(runOnce(), 0);
    QCOMPARE(sessions(), 0);
    // Log-out entries are type 2 of the system log.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM TSystemLog WHERE LogType = 2")), 1);
    const QString status = m_folder + QStringLiteral("/statusConfig.ini");
    QVERIFY(QFile::exists(status));
    {
        QSettings file(status, QSettings::IniFormat);
        QCOMPARE(file.value(QStringLiteral("window_status/size")).toInt(), 1);
        QCOMPARE(file.value(QStringLiteral("window_status/1/isMainWindow")).toBool(), true);
        QCOMPARE(file.value(QStringLiteral("window_status/1/view_status/1/viewType")).toInt(), 0);
    }
    QCOMPARE(runOnce(), 0);
    QCOMPARE(sessions(), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM TSystemLog WHERE LogType = 2")), 2);
}

OCELLUS_TEST_MAIN(TestMainWindowClose)
#include "tst_mainwindowclose.moc"
