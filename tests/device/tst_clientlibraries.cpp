// The client executable starts the device libraries before the models and
// releases them on its way out, whether a user got in or not, with devices
// on the network or none.
#include "support/devicefixture.h"

#include "support/clienthome.h"
#include "support/testhome.h"

#include <QJsonArray>
#include <QProcess>
#include <QTest>

#include <csignal>

class TestClientLibraries : public QObject
{
    Q_OBJECT
private slots:
    void librariesLiveAsLongAsTheClient_data();
    void librariesLiveAsLongAsTheClient();
};

void TestClientLibraries::librariesLiveAsLongAsTheClient_data()
{
    QTest::addColumn<bool>("userGetsIn");
    QTest::addColumn<bool>("devicesRunning");
    QTest::newRow("main window, no devices") << true << false;
    QTest::newRow("main window, emulated devices") << true << true;
    QTest::newRow("login refused") << false << false;
}

void TestClientLibraries::librariesLiveAsLongAsTheClient()
{
    QFETCH(bool, userGetsIn);
    QFETCH(bool, devicesRunning);
    ClientHome home;
    DevsimFixture devsim;
    if (devicesRunning)
        QVERIFY2(startFleet(&devsim).isEmpty(), qPrintable(devsim.error()));

    // The user's settings as a first start writes them, so that a super user
    // is made without a dialog (or, refused, the first-user dialog waits).
    QVariantMap values{{QStringLiteral("function-customize/auto_create_super"), userGetsIn}};
    if (devicesRunning)
        values.insert(QStringLiteral("device/searchPort"), devsim.searchPort());
    QVERIFY(home.writeSettings(values));

    QProcess client;
    QProcessEnvironment env = home.environment();
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("ocellus.device.debug=true"));
    client.setProcessEnvironment(env);
    client.start(ClientHome::program(), {});
    QVERIFY(client.waitForStarted(ChildHangMs));
    QByteArray err;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     err += client.readAllStandardError();
                     return err.contains("device libraries ready");
                 },
                 ChildHangMs),
             err.constData());
    // Past the login (or into its dialog) before the request to end.
    QTest::qWait(1500);
    QCOMPARE(client.state(), QProcess::Running);
    ::kill(pid_t(client.processId()), SIGTERM);
    QVERIFY(client.waitForFinished(ChildHangMs));
    err += client.readAllStandardError();
    QCOMPARE(client.exitStatus(), QProcess::NormalExit);
    QCOMPARE(client.exitCode(), 0);
    QVERIFY2(err.indexOf("device libraries released") > err.indexOf("device libraries ready"),
             err.constData());
    QCOMPARE(err.count("device libraries released"), 1);
}

OCELLUS_TEST_MAIN(TestClientLibraries)
#include "tst_clientlibraries.moc"
