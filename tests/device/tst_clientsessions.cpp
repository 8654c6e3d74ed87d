// End to end: the client executable on a database that lists the
// emulator's devices logs each of them in once, and ends every session
// when it is told to stop.
#include "support/devicefixture.h"

#include "support/clienthome.h"
#include "support/testhome.h"

#include <QProcess>
#include <QTest>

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
    ClientHome home;
    QVERIFY(home.writeSettings({{QStringLiteral("device/searchPort"), m_devsim.searchPort()}}));
    QVERIFY(home.copyDatabase());
    for (const QString name : {"dvr", "cam"})
        QVERIFY(home.addDevice(name, m_devsim.port(name), FleetPassword));

    QProcess client;
    client.setProcessEnvironment(home.environment());
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    client.start(ClientHome::program(), {});
    QVERIFY(client.waitForStarted(ChildHangMs));

    QTRY_VERIFY_WITH_TIMEOUT(sessions("dvr") == 1 && sessions("cam") == 1, ChildHangMs);
    QTest::qWait(1500); // no second session follows
    QCOMPARE(sessions("dvr"), 1);
    QCOMPARE(sessions("cam"), 1);

    ::kill(pid_t(client.processId()), SIGTERM);
    QVERIFY(client.waitForFinished(ChildHangMs));
    QCOMPARE(client.exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(sessions("dvr") == 0 && sessions("cam") == 0, DeviceHangMs);
}

OCELLUS_TEST_MAIN(TestClientSessions)
#include "tst_clientsessions.moc"
