// Runs the real client executable on a fresh home and reads its standard
// error: a clean start says nothing there, and the debug lines show only
// when the logging rules switch them on.
#include "support/clienthome.h"
#include "support/testhome.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <csignal>

class TestQuietStart : public QObject
{
    Q_OBJECT
private slots:
    void standardError_data();
    void standardError();
};

void TestQuietStart::standardError_data()
{
    QTest::addColumn<bool>("autoSuperUser");
    QTest::addColumn<QString>("rules");
    QTest::addColumn<QStringList>("expectedLines");
    const QString allDebug = QStringLiteral("ocellus.*.debug=true");
    // Without an automatic super user the first start waits in the "Create
    // the Super User" dialog; with one it goes on to the main window.
    QTest::newRow("first start at the super user dialog, quiet")
        << false << QString() << QStringList();
    QTest::newRow("first start at the main window, quiet") << true << QString() << QStringList();
    QTest::newRow("first start at the super user dialog, debug on")
        << false << allDebug << QStringList{QStringLiteral("database file:")};
    QTest::newRow("first start at the main window, debug on")
        << true << allDebug
        << QStringList{QStringLiteral("database file:"), QStringLiteral("devices: 0")};
    QTest::newRow("debug of another area only")
        << true << QStringLiteral("ocellus.alarm.debug=true") << QStringList();
}

void TestQuietStart::standardError()
{
    QFETCH(bool, autoSuperUser);
    QFETCH(QString, rules);
    QFETCH(QStringList, expectedLines);

    ClientHome home;
    // The user's settings file as shipped, with the edition's automatic "admin".
    if (autoSuperUser)
        QVERIFY(home.writeSettings());

    QProcess client;
    QProcessEnvironment env = home.environment();
    env.remove(QStringLiteral("QT_LOGGING_RULES"));
    env.remove(QStringLiteral("QT_LOGGING_CONF"));
    if (!rules.isEmpty())
        env.insert(QStringLiteral("QT_LOGGING_RULES"), rules);
    client.setProcessEnvironment(env);
    client.start(ClientHome::program(), QStringList());
    QVERIFY(client.waitForStarted(ChildHangMs));

    // Up to the dialog or the window: the database exists and, where the
    // rules show them, the expected lines were written.
    QByteArray err;
    const auto reachedAll = [&] {
        err += client.readAllStandardError();
        if (!QFileInfo::exists(home.databaseFile()))
            return false;
        for (const QString &line : expectedLines)
            if (!err.contains(line.toUtf8()))
                return false;
        return true;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(reachedAll(), err.constData(), ChildHangMs);
    // The request comes at once: the client watches for it from its start,
    // whichever step it is in.
    ::kill(pid_t(client.processId()), SIGTERM);
    QVERIFY(client.waitForFinished(ChildHangMs));
    QCOMPARE(client.exitStatus(), QProcess::NormalExit);
    QCOMPARE(client.exitCode(), 0);
    err += client.readAllStandardError();

    if (expectedLines.isEmpty()) {
        QCOMPARE(QString::fromUtf8(err), QString());
        return;
    }
    for (const QString &line : expectedLines)
        QVERIFY2(err.contains(line.toUtf8()), err.constData());
}

OCELLUS_TEST_MAIN_CORE(TestQuietStart)
#include "tst_quietstart.moc"
