// Runs the real client executable on a fresh home and reads its standard
// error: a clean start says nothing there, and the debug lines show only
// when the logging rules switch them on.
#include "support/testhome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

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

    QTemporaryDir home;
    const QString folder = home.path() + QStringLiteral("/.config/veltrano/ocellus");
    if (autoSuperUser) {
        // The user's settings file as shipped, with the edition's automatic "admin".
        QVERIFY(QDir().mkpath(folder));
        const QString ini = folder + QStringLiteral("/ocellus.ini");
        QVERIFY(QFile::copy(TestHome::binDir() + QStringLiteral("/default.ini"), ini));
        QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner);
        QSettings settings(ini, QSettings::IniFormat);
        settings.setValue(QStringLiteral("function-customize/auto_create_super"), true);
        settings.setValue(QStringLiteral("security/password_hash_iterations"), 1000);
    }

    QProcess client;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("QT_LOGGING_RULES"));
    env.remove(QStringLiteral("QT_LOGGING_CONF"));
    if (!rules.isEmpty())
        env.insert(QStringLiteral("QT_LOGGING_RULES"), rules);
    client.setProcessEnvironment(env);
    client.start(TestHome::binDir() + QStringLiteral("/ocellus"), QStringList());
    QVERIFY(client.waitForStarted());

    // Up to the dialog or the window: the database exists and, where the
    // rules show them, the expected lines were written.
    QByteArray err;
    const auto reachedAll = [&] {
        err += client.readAllStandardError();
        if (!QFileInfo::exists(folder + QStringLiteral("/ocellus.db")))
            return false;
        for (const QString &line : expectedLines)
            if (!err.contains(line.toUtf8()))
                return false;
        return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(reachedAll(), 20000);
    // The end request is handled once the dialog's or the window's event loop runs.
    QTest::qWait(500);
    ::kill(pid_t(client.processId()), SIGTERM);
    QVERIFY(client.waitForFinished(20000));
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
