// End to end: the client asked to end closes its main window as a close
// without question does. The devices are logged out, the log-out entry is
// stored, the windows are remembered and the process ends with 0; the next
// start comes up from what was remembered.

#include "support/devsim/devsimfixture.h"
#include "support/clienthome.h"
#include "support/testhome.h"

#include <QJsonArray>
#include <QSettings>
#include <QTest>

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

    DevsimFixture m_devsim;
    ClientHome m_home;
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
    // The second start logs the first one's user in without a dialog.
    QVERIFY(m_home.writeSettings({{QStringLiteral("device/searchPort"), m_devsim.searchPort()},
                                  {QStringLiteral("autoLogin/username"), QStringLiteral("admin")}}));
    QVERIFY(m_home.copyDatabase());
    QVERIFY(m_home.addDevice(QStringLiteral("dvr"), m_devsim.port(QStringLiteral("dvr")), Password));
}

int TestMainWindowClose::runOnce()
{
    return m_home.runUntil([this] { return sessions() == 1; });
}

void TestMainWindowClose::endingLogsOutAndRemembers()
{
    QCOMPARE(runOnce(), 0);
    QCOMPARE(sessions(), 0);
    // Log-out entries are type 2 of the system log.
    QCOMPARE(m_home.count(QStringLiteral("SELECT COUNT(*) FROM TSystemLog WHERE LogType = 2")), 1);
    const QString status = m_home.folder() + QStringLiteral("/statusConfig.ini");
    QVERIFY(QFile::exists(status));
    {
        QSettings file(status, QSettings::IniFormat);
        QCOMPARE(file.value(QStringLiteral("window_status/size")).toInt(), 1);
        QCOMPARE(file.value(QStringLiteral("window_status/1/isMainWindow")).toBool(), true);
        QCOMPARE(file.value(QStringLiteral("window_status/1/view_status/1/viewType")).toInt(), 0);
    }
    QCOMPARE(runOnce(), 0);
    QCOMPARE(sessions(), 0);
    QCOMPARE(m_home.count(QStringLiteral("SELECT COUNT(*) FROM TSystemLog WHERE LogType = 2")), 2);
}

OCELLUS_TEST_MAIN(TestMainWindowClose)
#include "tst_mainwindowclose.moc"
