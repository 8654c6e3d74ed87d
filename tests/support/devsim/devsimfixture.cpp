/*
 * Runs the device emulator as a child process and drives it with one JSON object per line over a
 * control connection. start() writes the fleet file, launches the program, reads the line naming
 * the bound ports and connects to the control port. The port lookups answer from that line until
 * refresh() replaces its device list. Both start() and the destructor go through stop(), so a
 * fixture has one emulator at a time. killAndRestart() writes the bound ports into the fleet and
 * goes through start() again.
 */
#include "devsimfixture.h"

#include "listenports.h"
#include "support/testhome.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QSslSocket>

#include <algorithm>
#include <csignal>
#include <sys/prctl.h>

DevsimFixture::DevsimFixture() = default;

DevsimFixture::~DevsimFixture()
{
    stop();
}

QJsonObject DevsimFixture::device(const QString &name, const QString &profile, const QString &user,
                                  const QString &password, const QJsonObject &extra)
{
    // Name and profile are inserted last and replace the same keys in `extra`. With "users" it is
    // the other way round: a list in `extra` wins, and user and password are then unused.
    QJsonObject o = extra;
    o.insert(QStringLiteral("name"), name);
    o.insert(QStringLiteral("profile"), profile);
    if (!o.contains(QStringLiteral("users"))) {
        o.insert(QStringLiteral("users"),
                 QJsonArray{QJsonObject{{QStringLiteral("name"), user},
                                        {QStringLiteral("password"), password}}});
    }
    return o;
}

bool DevsimFixture::start(const QJsonObject &fleet, int timeoutMs)
{
    // Ends an emulator still running from an earlier start and gives up any port claims left from
    // a restart.
    stop();
    m_error.clear();
    // Kept for killAndRestart(), which adds the bound ports and passes the result back in here.
    m_fleet = fleet;
    const QString fleetFile = m_dir.filePath(QStringLiteral("fleet.json"));
    QFile f(fleetFile);
    if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(fleet).toJson()) < 0) {
        m_error = QStringLiteral("cannot write the fleet file");
        return false;
    }
    // Closing flushes the buffered text, so the emulator finds the whole fleet when it opens the
    // file.
    f.close();
    const QString program = TestHome::binDir() + QStringLiteral("/devsim");
    QStringList args = {QStringLiteral("--fleet"), fleetFile, QStringLiteral("--log"),
                        m_dir.filePath(QStringLiteral("devsim.log"))};
    if (qEnvironmentVariableIsEmpty("OCELLUS_DEVSIM_VERBOSE"))
        args << QStringLiteral("--quiet");
    if (!m_stateDir.isEmpty())
        args << QStringLiteral("--state-dir") << m_stateDir;
    // Only standard error goes through to the test's own output; standard output stays readable
    // here, since the ports line comes on it.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A test that dies without cleaning up takes its emulator along.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    // The parent-death signal is bound to the thread that makes this call: when that thread ends,
    // the kernel kills the emulator even if the test program lives on.
    m_process.start(program, args);
    // One time budget covers launch, ports line and control connection. With 10000 ms, a launch
    // that takes 2000 leaves 8000 for the other two together.
    QDeadlineTimer deadline(timeoutMs);
    if (!m_process.waitForStarted(timeoutMs)) {
        m_error = QStringLiteral("devsim did not start: ") + m_process.errorString();
        return false;
    }
    // Its first line names the ports it bound; the deadline only catches a
    // hung emulator.
    while (!m_process.canReadLine()) {
        // Output may arrive in pieces, so the loop goes on until a full line is there. The state
        // check ends it early when the emulator has exited.
        if (m_process.state() != QProcess::Running ||
            !m_process.waitForReadyRead(int(deadline.remainingTime()))) {
            // The text is made before stop(), because seen() reports the process state and its
            // threads, which stop() would end. peek() shows the unfinished line without consuming
            // it.
            m_error = QStringLiteral("devsim printed no ports line in %1 ms: %2")
                          .arg(timeoutMs)
                          .arg(seen(m_process.peek(m_process.bytesAvailable())));
            stop();
            return false;
        }
    }
    const QByteArray line = m_process.readLine();
    // Text that is not JSON becomes an empty object, so the check for "control" catches that case
    // too.
    m_bound = QJsonDocument::fromJson(line).object();
    if (!m_bound.contains(QStringLiteral("control"))) {
        m_error = QStringLiteral("devsim printed no control port: ") + seen(line);
        stop();
        return false;
    }
    // The control port listens on the fleet's bind address.
    m_control.connectToHost(m_bound.value(QStringLiteral("bind")).toString(QStringLiteral("127.0.0.1")),
                            controlPort());
    if (!m_control.waitForConnected(int(deadline.remainingTime()))) {
        m_error = QStringLiteral("no control connection to port %1 (%2): %3")
                      .arg(controlPort())
                      .arg(m_control.errorString(), seen(line));
        stop();
        return false;
    }
    return true;
}

namespace {

// Where a running emulator's threads are: their states (R on or waiting for
// a CPU, S asleep, D in the kernel), what a sleeping one waits in, and the
// time they ran and waited for a CPU, so that a slow emulator tells a
// starved one from a blocked one.
QString threadsOf(qint64 pid)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    QStringList threads;
    double ranS = 0;
    double queuedS = 0;
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // A thread may end between the listing and the read; its files then read as empty and the
        // thread is passed over.
        const auto read = [&](const char *name) {
            QFile file(tasks.filePath(tid + QLatin1Char('/') + QLatin1String(name)));
            return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
        };
        const QByteArray stat = read("stat");
        // The command name stands in brackets and may itself hold spaces or brackets, so the split
        // starts behind the last one. From "12 (dev sim) S 1" the first field is "S".
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.isEmpty() || fields.first().isEmpty())
            continue;
        // An empty text or "0" means there is no kernel function to name, so the state letter
        // stands alone.
        const QByteArray wchan = read("wchan");
        threads << QString::fromLatin1(fields.first()) +
                       (wchan.isEmpty() || wchan == "0"
                            ? QString()
                            : QLatin1Char(' ') + QString::fromLatin1(wchan));
        // The first two numbers are nanoseconds run and nanoseconds queued: 1500000000 adds 1.5 s.
        // The sums cover the threads that still exist.
        const QList<QByteArray> sched = read("schedstat").split(' ');
        if (sched.size() >= 2) {
            ranS += sched.at(0).toDouble() / 1e9;
            queuedS += sched.at(1).toDouble() / 1e9;
        }
    }
    return QStringLiteral("ran %1 s, waited %2 s for a CPU; threads: %3")
        .arg(ranS, 0, 'f', 2)
        .arg(queuedS, 0, 'f', 2)
        .arg(threads.join(QStringLiteral(", ")));
}

} // namespace

QString DevsimFixture::seen(const QByteArray &printed) const
{
    // Exit status and code mean something only once the process has ended, so the running state is
    // asked first.
    const QString state =
        m_process.state() == QProcess::Running
            ? QStringLiteral("still running (%1)").arg(threadsOf(m_process.processId()))
        : m_process.exitStatus() == QProcess::CrashExit
            ? QStringLiteral("crashed")
            : QStringLiteral("ended with %1").arg(m_process.exitCode());
    // The three texts go into one arg() call, which replaces all places in a single pass; chained
    // calls would also replace a "%2" that happens to stand in the printed text.
    return QStringLiteral("devsim %1; printed \"%2\"; its log ends \"%3\"")
        .arg(state, QString::fromUtf8(printed.left(400)), logText().right(1000));
}

void DevsimFixture::stop()
{
    // Runs on the early return as well, so claims are given up even when the emulator has already
    // ended by itself.
    const auto release = qScopeGuard([this] { releaseClaims(); });
    if (m_process.state() == QProcess::NotRunning)
        return;
    if (m_control.state() == QAbstractSocket::ConnectedState) {
        m_control.write("{\"cmd\":\"quit\"}\n");
        m_control.waitForBytesWritten(1000);
    }
    // Without a control connection no "quit" was sent, and the emulator is killed after these
    // three seconds.
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    // Drops the connection at once, which leaves the socket ready for the next start().
    m_control.abort();
}

bool DevsimFixture::killAndRestart(int timeoutMs)
{
    QJsonObject fleet = m_fleet;
    QJsonArray devices;
    for (const QJsonValue &v : fleet.value(QStringLiteral("devices")).toArray()) {
        QJsonObject d = v.toObject();
        // The ports come from the running emulator's entry and must be read before start()
        // replaces m_bound. A fleet that left its ports open is pinned to the ones it got.
        const QJsonObject bound = deviceEntry(d.value(QStringLiteral("name")).toString());
        d.insert(QStringLiteral("port"), bound.value(QStringLiteral("port")));
        if (bound.contains(QStringLiteral("webPort")))
            d.insert(QStringLiteral("webPort"), bound.value(QStringLiteral("webPort")));
        devices.append(d);
    }
    fleet.insert(QStringLiteral("devices"), devices);
    m_process.kill();
    if (!m_process.waitForFinished(timeoutMs)) {
        m_error = QStringLiteral("devsim did not end");
        return false;
    }
    m_control.abort();
    // The emulator's claims on its devices' ports ended with it: until the
    // new one is gone, this process holds them, so that an emulator of a
    // parallel test cannot take one meanwhile. The new one listens on its
    // configured ports all the same.
    QList<quint16> claimed;
    for (const QJsonValue &v : std::as_const(devices)) {
        for (const char *key : {"port", "webPort"}) {
            const auto port = quint16(v.toObject().value(QLatin1String(key)).toInt());
            // A device without a web port reads as 0 and is skipped. Only claims that succeeded
            // are listed, so nothing else is released later.
            if (port != 0 && devsim::claimPort(port))
                claimed << port;
        }
    }
    const bool started = start(fleet, timeoutMs);
    // start() begins with stop(), which releases whatever m_claimedPorts lists. The new claims
    // therefore stay in the local list until start() has returned; stored earlier, they would be
    // gone before the emulator is up.
    m_claimedPorts = claimed;
    if (!started)
        releaseClaims();
    return started;
}

void DevsimFixture::releaseClaims()
{
    for (const quint16 port : std::as_const(m_claimedPorts))
        devsim::releasePort(port);
    m_claimedPorts.clear();
}

bool DevsimFixture::asksForAlarms(const QString &device)
{
    // A failed command has no "sessions" in its reply, so it gives the same false as a device
    // without a subscribed session.
    const QJsonArray sessions =
        command({{QStringLiteral("cmd"), QStringLiteral("sessions")},
                 {QStringLiteral("device"), device}})
            .value(QStringLiteral("sessions"))
            .toArray();
    return std::any_of(sessions.begin(), sessions.end(), [](const QJsonValue &session) {
        return session[QStringLiteral("subscribed")].toBool();
    });
}

QString DevsimFixture::logText() const
{
    QFile f(m_dir.filePath(QStringLiteral("devsim.log")));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

bool DevsimFixture::isRunning() const
{
    return m_process.state() == QProcess::Running;
}

QJsonObject DevsimFixture::deviceEntry(const QString &device) const
{
    // m_bound is not cleared by stop(), so the ports of the last start can still be looked up
    // afterwards.
    for (const QJsonValue &v : m_bound.value(QStringLiteral("devices")).toArray()) {
        if (v.toObject().value(QStringLiteral("name")).toString() == device)
            return v.toObject();
    }
    return {};
}

quint16 DevsimFixture::port(const QString &device) const
{
    return quint16(deviceEntry(device).value(QStringLiteral("port")).toInt());
}

quint16 DevsimFixture::webPort(const QString &device) const
{
    return quint16(deviceEntry(device).value(QStringLiteral("webPort")).toInt());
}

QJsonObject DevsimFixture::command(const QJsonObject &request, int timeoutMs)
{
    if (m_control.state() != QAbstractSocket::ConnectedState)
        return {{QStringLiteral("ok"), false},
                {QStringLiteral("error"), QStringLiteral("not running")}};
    // Compact JSON holds no line break, so the newline added here marks the end of the command.
    m_control.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    QDeadlineTimer deadline(timeoutMs);
    while (!m_control.canReadLine()) {
        if (!m_control.waitForReadyRead(int(deadline.remainingTime())))
            return {{QStringLiteral("ok"), false},
                    {QStringLiteral("error"), QStringLiteral("no answer")}};
    }
    return QJsonDocument::fromJson(m_control.readLine()).object();
}

bool DevsimFixture::refresh()
{
    const QJsonObject list = command({{QStringLiteral("cmd"), QStringLiteral("list")}});
    if (!list.value(QStringLiteral("ok")).toBool())
        return false;
    // Only the device list is replaced; the control and search ports stay those of the start.
    m_bound.insert(QStringLiteral("devices"), list.value(QStringLiteral("devices")));
    return true;
}

QByteArray DevsimFixture::fingerprintAt(quint16 port)
{
    QSslSocket socket;
    // Only the certificate itself is wanted, so the handshake must complete whoever issued it.
    socket.setPeerVerifyMode(QSslSocket::VerifyNone);
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForEncrypted(DeviceHangMs))
        return {};
    // The digest is 32 raw bytes, not hexadecimal text.
    return socket.peerCertificate().digest(QCryptographicHash::Sha256);
}
