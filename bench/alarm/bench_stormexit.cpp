// The client's end in an alarm storm with the alarm list open: the client
// as main composes it (runClient), over 4 emulated recorders of 16
// channels whose every channel links a picture, a record and a popup, the
// alarm list at the bottom of its main window opened as the operator opens
// it (its show button). 15 s into a storm of motion walking over every
// channel, SIGTERM; measured: the time from the signal until the process
// is gone. After each end the bench checks what the end must keep: exit
// code 0, every device's alarm subscription in the settings, the logout as
// the last system row with no alarm row after it.
//
// Runs take turns between this program's client and those of the programs
// named after "--against" (bench_stormexit built from another revision,
// with the files the client reads beside it), so a change of the
// machine's load hits them alike.
//
//   bench_stormexit [runs = 5] [reports per second = 1000] [--against PROGRAM...]
#include "benchrun.h"
#include "support/devsim/devsimfixture.h"
#include "support/testhome.h"

#include "app/startup.h"
#include "mainwindow/widget_statusbar.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <map>
#include <vector>

namespace {

constexpr int Devices = 4;
constexpr int Channels = 16;
constexpr int StormS = 15;
constexpr int ReadyMs = 120000;
constexpr int EndMs = 60000;
const char ClientMode[] = "OCELLUS_BENCH_STORMEXIT_CLIENT";
const char ListOpen[] = "alarm list open";
const QString Password = QStringLiteral("st0rm");

// --- The client (child process) ---------------------------------------------

// Opens the alarm list once the main window has painted, as the operator
// clicks its show button, and says so on stdout.
class ListOpener : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->isWindow() &&
            watched->objectName() == QLatin1String("mainwindow")) {
            if (auto *bar = static_cast<QWidget *>(watched)->findChild<Widget_StatusBar *>()) {
                qApp->removeEventFilter(this);
                QMetaObject::invokeMethod(bar, [bar] {
                    if (bar->isCollapsed())
                        bar->btnHideClicked();
                    std::printf("%s\n", ListOpen);
                    std::fflush(stdout);
                }, Qt::QueuedConnection);
            }
        }
        return false;
    }
};

void openTheListOnceShown()
{
    if (qEnvironmentVariableIsSet(ClientMode))
        qApp->installEventFilter(new ListOpener);
}
Q_COREAPP_STARTUP_FUNCTION(openTheListOnceShown)

// --- The home of one run -----------------------------------------------------

QString deviceName(int d)
{
    return QStringLiteral("op%1").arg(d);
}

bool exec(const QString &database, const QStringList &statements)
{
    const QString name = QStringLiteral("stormexit");
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(database);
        ok = db.open();
        for (const QString &sql : statements) {
            QSqlQuery query(db);
            if (!ok || !query.exec(sql)) {
                std::fprintf(stderr, "bench_stormexit: %s failed\n", qPrintable(sql));
                ok = false;
                break;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

int count(const QString &database, const QString &sql)
{
    const QString name = QStringLiteral("stormexit");
    int value = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(database);
        if (db.open()) {
            QSqlQuery query(sql, db);
            if (query.next())
                value = query.value(0).toInt();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return value;
}

// A client home seeded as run.sh seeds the demo, over the storm's
// recorders; its files are named after the program that runs the client,
// as runClient names them after its executable.
class Home
{
public:
    Home(const QString &program, const QJsonObject &bound)
        : m_base(QFileInfo(program).completeBaseName())
    {
        m_ok = m_dir.isValid() && seed(bound);
    }

    bool ok() const { return m_ok; }
    QString folder() const { return m_dir.path() + QStringLiteral("/.config/veltrano/") + m_base; }
    QString settingsFile() const { return folder() + QLatin1Char('/') + m_base + QStringLiteral(".ini"); }
    QString databaseFile() const { return folder() + QLatin1Char('/') + m_base + QStringLiteral(".db"); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_dir.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.path() + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }

private:
    bool seed(const QJsonObject &bound)
    {
        // demoseed writes the files of "ocellus"; they move to the names of
        // the program that runs the client.
        const QString seeded = m_dir.path() + QStringLiteral("/.config/veltrano/ocellus");
        const QString ini = seeded + QStringLiteral("/ocellus.ini");
        QDir().mkpath(seeded);
        if (!QFile::copy(TestHome::binDir() + QStringLiteral("/default.ini"), ini))
            return false;
        QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner);
        {
            QSettings settings(ini, QSettings::IniFormat);
            settings.setValue(QStringLiteral("security/password_hash_iterations"), 1000);
            settings.setValue(QStringLiteral("autoLogin/username"), QStringLiteral("admin"));
        }
        QFile ports(m_dir.path() + QStringLiteral("/ports.json"));
        if (!ports.open(QIODevice::WriteOnly) || ports.write(QJsonDocument(bound).toJson()) < 0)
            return false;
        ports.close();
        QProcess seed;
        seed.setProcessEnvironment(environment());
        seed.start(TestHome::binDir() + QStringLiteral("/demoseed"),
                   {ports.fileName(), Password});
        if (!seed.waitForFinished(ReadyMs) || seed.exitCode() != 0)
            return false;
        // A super user who logged in before (no first-start wizard), and
        // every channel linking a picture, a record and a popup on motion.
        if (!exec(seeded + QStringLiteral("/ocellus.db"),
                  {QStringLiteral("INSERT INTO TUser(ID, Name, Password, Type, LoginTimes, "
                                  "LastLoginTime) VALUES(1, 'admin', '', 0, 5, '')"),
                   QStringLiteral("INSERT INTO TAlarmConfigStrategy(ID, Name) VALUES(901, 'all')"),
                   QStringLiteral("INSERT INTO TAlarmConfig(StrategyID, TriggerCapture, "
                                  "TriggerRecord, TriggerRecordTime, TriggerPopup, "
                                  "TriggerPopupTime, TriggerSound, SoundFilePath, "
                                  "CapturePicCount, AlarmType) "
                                  "VALUES(901, 1, 1, 1, 1, 1, 0, '', 1, 0), "
                                  "(901, 0, 0, 1, 0, 1, 0, '', 1, 1), "
                                  "(901, 0, 0, 1, 0, 1, 0, '', 1, 2)"),
                   QStringLiteral("INSERT INTO TChannelAlarmStrategy(ChannelID, StrategyID) "
                                  "SELECT ID, 901 FROM TGroupChannel")}))
            return false;
        if (m_base == QLatin1String("ocellus"))
            return true;
        if (!QDir().rename(seeded, folder()))
            return false;
        for (const QString &suffix :
             {QStringLiteral(".ini"), QStringLiteral(".db"), QStringLiteral(".key")}) {
            const QString from = folder() + QStringLiteral("/ocellus") + suffix;
            const QString to = folder() + QLatin1Char('/') + m_base + suffix;
            if (QFileInfo::exists(from) && !QFile::rename(from, to))
                return false;
        }
        return true;
    }

    QTemporaryDir m_dir;
    QString m_base;
    bool m_ok = false;
};

// --- One run -----------------------------------------------------------------

struct Run
{
    double sigtermMs = -1;
    double load = -1;
    int rows = 0;
    qint64 sent = 0;
    QString failure;
};

qint64 reportsSent(DevsimFixture &devsim)
{
    qint64 sent = 0;
    for (int d = 1; d <= Devices; ++d)
        sent += devsim.command({{"cmd", "alarmReports"}, {"device", deviceName(d)}})
                    .value(QStringLiteral("sent"))
                    .toInteger();
    return sent;
}

bool setAlarmPeriod(DevsimFixture &devsim, int ms)
{
    for (int d = 1; d <= Devices; ++d)
        if (!devsim.ok({{"cmd", "alarmPeriod"}, {"device", deviceName(d)}, {"ms", ms}}))
            return false;
    return true;
}

// What the end must have kept; empty when all of it is there.
QString keptFailure(const Home &home, int exitCode)
{
    if (exitCode != 0)
        return QStringLiteral("exit code %1").arg(exitCode);
    const QStringList subscribed = QSettings(home.settingsFile(), QSettings::IniFormat)
                                       .value(QStringLiteral("alarmSubscribedDevice/values"))
                                       .toStringList();
    if (subscribed.size() != Devices)
        return QStringLiteral("subscriptions stored: %1").arg(subscribed.join(','));
    // 2: the logout's type in the system log.
    const QString db = home.databaseFile();
    if (count(db, QStringLiteral("SELECT LogType FROM TSystemLog ORDER BY ID DESC LIMIT 1")) != 2)
        return QStringLiteral("the last system row is no logout");
    if (count(db, QStringLiteral("SELECT COUNT(*) FROM TAlarmLog WHERE HappenTime > (SELECT "
                                 "HappenTime FROM TSystemLog ORDER BY ID DESC LIMIT 1)")) != 0)
        return QStringLiteral("alarm rows after the logout");
    return QString();
}

Run measure(const QString &program, DevsimFixture &devsim, int periodMs)
{
    Run run;
    Home home(program, devsim.bound());
    if (!home.ok()) {
        run.failure = QStringLiteral("the home could not be seeded");
        return run;
    }
    QProcess client;
    QProcessEnvironment env = home.environment();
    env.insert(QString::fromLatin1(ClientMode), QStringLiteral("1"));
    client.setProcessEnvironment(env);
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    client.start(program, {});
    QByteArray printed;
    const auto ready = [&] {
        printed += client.readAllStandardOutput();
        if (!printed.contains(ListOpen))
            return false;
        for (int d = 1; d <= Devices; ++d)
            if (!devsim.asksForAlarms(deviceName(d)))
                return false;
        return true;
    };
    if (!client.waitForStarted(ReadyMs) || !BenchRun::waitUntil(ready, ReadyMs)) {
        client.kill();
        client.waitForFinished();
        run.failure = QStringLiteral("the client did not open its list over subscribed devices");
        return run;
    }
    const qint64 sentBefore = reportsSent(devsim);
    setAlarmPeriod(devsim, periodMs);
    BenchRun::runFor(StormS * 1000);
    run.load = BenchRun::loadAverage();
    QElapsedTimer elapsed;
    elapsed.start();
    ::kill(pid_t(client.processId()), SIGTERM);
    const bool ended = client.waitForFinished(EndMs);
    run.sigtermMs = double(elapsed.nsecsElapsed()) / 1e6;
    setAlarmPeriod(devsim, 0);
    run.sent = reportsSent(devsim) - sentBefore;
    if (!ended || client.exitStatus() != QProcess::NormalExit) {
        client.kill();
        client.waitForFinished();
        run.failure = QStringLiteral("the client did not end by its own path");
        return run;
    }
    run.failure = keptFailure(home, client.exitCode());
    run.rows = count(home.databaseFile(), QStringLiteral("SELECT COUNT(*) FROM TAlarmLog"));
    return run;
}

int drive(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const BenchRun::Args args(argc, argv);
    const int runs = std::max(1, args.integer(1, 5));
    const double perSecond = std::max(1.0, args.number(2, 1000));
    // Each tick of a device sends an end and a start.
    const int periodMs = std::max(1, int(2.0 * Devices * 1000.0 / perSecond));
    QStringList programs{QCoreApplication::applicationFilePath()};
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]) == "--against")
            for (int j = i + 1; j < argc; ++j)
                programs << QString::fromLocal8Bit(argv[j]);

    BenchRun::useMediaCache();
    QJsonArray fleet;
    const QJsonArray users{QJsonObject{{"name", "admin"}, {"password", Password}}};
    for (int d = 1; d <= Devices; ++d)
        fleet.append(DevsimFixture::device(deviceName(d), QStringLiteral("dvr"), {}, {},
                                           {{"users", users}, {"channels", Channels}}));
    DevsimFixture devsim;
    if (!devsim.start({{"bind", "127.0.0.1"}, {"devices", fleet}})) {
        std::fprintf(stderr, "bench_stormexit: %s\n", qPrintable(devsim.error()));
        return 1;
    }

    std::printf("storm: %d devices x %d channels, tick %d ms, SIGTERM after %d s, every "
                "linkage on, the alarm list open\n",
                Devices, Channels, periodMs, StormS);
    std::map<QString, std::vector<double>> ends;
    std::vector<double> loads;
    for (int r = 0; r < runs; ++r) {
        for (const QString &program : programs) {
            const Run run = measure(program, devsim, periodMs);
            if (!run.failure.isEmpty()) {
                std::fprintf(stderr, "bench_stormexit: %s: %s\n", qPrintable(program),
                             qPrintable(run.failure));
                return 2;
            }
            std::printf("run %d %s: SIGTERM to gone %.0f ms, load %.1f, reports sent %lld, "
                        "alarm rows %d\n",
                        r + 1, qPrintable(program), run.sigtermMs, run.load,
                        (long long)run.sent, run.rows);
            std::fflush(stdout);
            ends[program].push_back(run.sigtermMs);
            loads.push_back(run.load);
        }
    }
    const BenchRun::Spread load = BenchRun::spreadOf(loads);
    std::printf("load average at the signals: median %.1f, %.1f-%.1f\n", load.median, load.min,
                load.max);
    for (const QString &program : programs) {
        const BenchRun::Spread s = BenchRun::spreadOf(ends[program]);
        std::printf("%s: SIGTERM to gone median %.0f ms, %.0f-%.0f (%zu runs, target 2,000)\n",
                    qPrintable(program), s.median, s.min, s.max, ends[program].size());
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(ClientMode))
        return runClient(argc, argv);
    TestHome home;
    return drive(argc, argv);
}
