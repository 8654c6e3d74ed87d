// Runs scripts/run.sh with stand-ins for cmake, the emulator and the client
// and checks what a user meets at its start and end: a missing display is
// named before anything is built or started, and the demo fleet never
// outlives the script, however it ends.
#include "support/hangguard.h"
#include "support/testhome.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>

namespace {

// Writes an executable shell script. The file is closed before it can be run, so that no text is
// still waiting in the buffer.
bool writeScript(const QString &path, const QByteArray &body)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("#!/bin/sh\n" + body) < 0)
        return false;
    file.close();
    return file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The stand-ins note their process ids; the build only notes that it ran.
// The emulator prints the ports line the script waits for.
bool writeStandIns(const QString &root)
{
    return QDir().mkpath(root + QStringLiteral("/path")) &&
           QDir().mkpath(root + QStringLiteral("/build/bin")) &&
           writeScript(root + QStringLiteral("/path/cmake"),
                       "echo \"cmake $*\" >> \"$STUB_DIR/build.log\"\n") &&
           // Every package counts as installed, so apt-get is never reached.
           writeScript(root + QStringLiteral("/path/dpkg-query"),
                       "for p in \"$@\"; do\n"
                       "    case \"$p\" in -*) ;; *) echo \"$p install ok installed\" ;; esac\n"
                       "done\n") &&
           writeScript(root + QStringLiteral("/build/bin/devsim"),
                       "echo $$ > \"$STUB_DIR/devsim.pid\"\n"
                       "echo '{\"bind\": \"127.0.0.1\", \"search\": 23456, \"devices\": []}'\n"
                       "exec sleep 60\n") &&
           writeScript(root + QStringLiteral("/build/bin/ocellus"),
                       "echo $$ > \"$STUB_DIR/client.pid\"\n"
                       "case \"$STUB_CLIENT\" in\n"
                       "exit3) exit 3 ;;\n"
                       "hang) exec sleep 60 ;;\n"
                       "esac\n");
}

// Gives 0 for a missing, empty or unreadable file, which alive() takes as not running.
qint64 readPid(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readAll().trimmed().toLongLong();
}

// Signal 0 only asks whether the process exists; an error other than ESRCH, such as EPERM, still
// means that it does. The check for a positive id matters because kill() with 0 addresses the
// test's whole process group. An ended process that nobody has reaped yet still counts as alive.
bool alive(qint64 pid)
{
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno != ESRCH);
}

// The script and its stand-ins are shell programs: on a loaded machine
// each start takes seconds, so only a hung script reaches the bound.
bool waitForFile(const QString &path, int ms = ChildHangMs)
{
    return QTest::qWaitFor([&] { return QFileInfo::exists(path); }, ms);
}

} // namespace

class TestRunScript : public QObject
{
    Q_OBJECT
private slots:
    void noDisplayStopsBeforeTheBuild();
    void fleetEndsWithTheScript_data();
    void fleetEndsWithTheScript();
    void cleanup();

private:
    QProcess *startScript(const QString &displayVariable, const QString &client);

    // The running script uses the files in this folder, so the folder has to outlive it; cleanup()
    // lets go of them in that order.
    std::unique_ptr<QTemporaryDir> m_stubs;
    std::unique_ptr<QProcess> m_script;
};

QProcess *TestRunScript::startScript(const QString &displayVariable, const QString &client)
{
    m_stubs = std::make_unique<QTemporaryDir>();
    if (!writeStandIns(m_stubs->path()))
        return nullptr;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Cleared so that the row alone decides which display the script sees, not the session the
    // tests run in. An empty displayVariable leaves none set.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DEVSIM"})
        env.remove(QLatin1String(name));
    if (displayVariable == QLatin1String("DISPLAY"))
        env.insert(displayVariable, QStringLiteral(":97"));
    else if (displayVariable == QLatin1String("WAYLAND_DISPLAY"))
        env.insert(displayVariable, QStringLiteral("wayland-97"));
    else if (displayVariable == QLatin1String("QT_QPA_PLATFORM"))
        env.insert(displayVariable, QStringLiteral("offscreen"));
    env.insert(QStringLiteral("PATH"),
               m_stubs->path() + QStringLiteral("/path:") + env.value(QStringLiteral("PATH")));
    env.insert(QStringLiteral("BUILD_DIR"), m_stubs->path() + QStringLiteral("/build"));
    env.insert(QStringLiteral("STUB_DIR"), m_stubs->path());
    env.insert(QStringLiteral("STUB_CLIENT"), client);
    m_script = std::make_unique<QProcess>();
    m_script->setProcessEnvironment(env);
    m_script->start(TestHome::sourceDir() + QStringLiteral("/scripts/run.sh"), QStringList());
    m_script->waitForStarted(ChildHangMs);
    return m_script.get();
}

void TestRunScript::cleanup()
{
    if (m_script && m_script->state() != QProcess::NotRunning) {
        m_script->kill();
        m_script->waitForFinished();
    }
    m_script.reset();
    // Whatever a failed row left behind must not outlive the test.
    if (m_stubs) {
        for (const char *name : {"/devsim.pid", "/client.pid"}) {
            const qint64 pid = readPid(m_stubs->path() + QLatin1String(name));
            if (alive(pid))
                ::kill(pid_t(pid), SIGKILL);
        }
    }
    // Deletes the pid files too, so it has to come after they were read.
    m_stubs.reset();
}

void TestRunScript::noDisplayStopsBeforeTheBuild()
{
    QProcess *script = startScript(QString(), QString());
    QVERIFY(script);
    // A quick script may have ended already; waitForFinished() then says false.
    QVERIFY(script->state() == QProcess::NotRunning || script->waitForFinished(ChildHangMs));
    QCOMPARE(script->exitStatus(), QProcess::NormalExit);
    QVERIFY(script->exitCode() != 0);
    const QByteArray err = script->readAllStandardError();
    // One newline, and that at the very end, means that the message is a single line with nothing
    // after it.
    QCOMPARE(err.count('\n'), 1);
    QVERIFY2(err.endsWith('\n'), err.constData());
    QVERIFY2(err.contains("desktop session") && err.contains("QT_QPA_PLATFORM=offscreen") &&
                 err.contains("xvfb-run"),
             err.constData());
    QCOMPARE(script->readAllStandardOutput(), QByteArray());
    QVERIFY(!QFileInfo::exists(m_stubs->path() + QStringLiteral("/build.log")));
    QVERIFY(!QFileInfo::exists(m_stubs->path() + QStringLiteral("/devsim.pid")));
    QVERIFY(!QFileInfo::exists(m_stubs->path() + QStringLiteral("/client.pid")));
}

void TestRunScript::fleetEndsWithTheScript_data()
{
    // A signal of 0 means that none is sent and the script ends with its client, passing on the
    // client's status. In the signal rows the script must exit by itself with 128 plus the signal
    // number: 143 for SIGTERM, 130 for SIGINT.
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("client");
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("expectedStatus");
    QTest::newRow("X display, client closed") << "DISPLAY"
                                              << "" << 0 << 0;
    QTest::newRow("Wayland display, client closed") << "WAYLAND_DISPLAY"
                                                    << "" << 0 << 0;
    QTest::newRow("platform chosen, client fails") << "QT_QPA_PLATFORM"
                                                   << "exit3" << 0 << 3;
    QTest::newRow("script terminated while the client runs")
        << "DISPLAY"
        << "hang" << int(SIGTERM) << 128 + SIGTERM;
    QTest::newRow("script interrupted while the client runs")
        << "DISPLAY"
        << "hang" << int(SIGINT) << 128 + SIGINT;
}

void TestRunScript::fleetEndsWithTheScript()
{
    QFETCH(QString, display);
    QFETCH(QString, client);
    QFETCH(int, signal);
    QFETCH(int, expectedStatus);
    QProcess *script = startScript(display, client);
    QVERIFY(script);
    const QString clientPidFile = m_stubs->path() + QStringLiteral("/client.pid");
    // The client's pid file shows that the script has come as far as running the client.
    QVERIFY(waitForFile(clientPidFile));
    if (signal != 0) {
        QTest::qWait(100);
        ::kill(pid_t(script->processId()), signal);
    }
    // A quick script may have ended already; waitForFinished() then says false.
    QVERIFY(script->state() == QProcess::NotRunning || script->waitForFinished(ChildHangMs));
    // Holds for the signal rows too: the script has to exit with a status, not die of the signal.
    QCOMPARE(script->exitStatus(), QProcess::NormalExit);
    QCOMPARE(script->exitCode(), expectedStatus);
    QVERIFY(QFileInfo::exists(m_stubs->path() + QStringLiteral("/build.log")));
    const qint64 devsim = readPid(m_stubs->path() + QStringLiteral("/devsim.pid"));
    // Without a real id, the next check would pass for a fleet that was never started.
    QVERIFY(devsim > 0);
    QVERIFY2(!alive(devsim), "the demo fleet outlived the script");
    QVERIFY2(!alive(readPid(clientPidFile)), "the client outlived the script");
}

OCELLUS_TEST_MAIN_CORE(TestRunScript)
#include "tst_runscript.moc"
