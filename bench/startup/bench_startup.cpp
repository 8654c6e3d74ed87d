// Start-up of the client over a large installation against an empty one:
// the whole start-up routine, from main() to the first paint of the main
// window, with 1,000 devices of 16 channels (16,000 channel nodes in the
// group tree, every device logging in to a loopback port) and with no
// device. Target: the large start at most twice the empty one.
//
// Each start is a process of its own on a home of its own, so no cache of
// one run helps the next; the two installations take turns, so a change of
// the machine's load hits both alike. The run ends at the first paint of
// the top-level widget named "mainwindow", whatever class start-up builds
// for it, so the figure follows the main window as it grows.
//
//   bench_startup [rounds]          rounds of one start each (default 7)
#include "installation.h"

#include "app/startup.h"
#include "core/appglobals.h"
#include "core/settings.h"
#include "data/dbconnection.h"
#include "data/devicepasswordcipher.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

constexpr int LargeDevices = 1000;
constexpr int Groups = 10;
constexpr int DefaultRounds = 7;
constexpr int RunTimeoutMs = 180000;
const char ShownMark[] = "shown-ms ";

QElapsedTimer s_sinceMain;

// --- One start (child process) ---------------------------------------------

// Ends the process at the first paint of the main window: what happens
// after it is no part of the start the user waits for, and skipping the
// shutdown leaves the home as the next run expects it.
class FirstPaintWatcher : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->isWindow() &&
            watched->objectName() == QLatin1String("mainwindow")) {
            std::printf("%s%.1f\n", ShownMark, s_sinceMain.nsecsElapsed() / 1e6);
            std::fflush(stdout);
            std::_Exit(0);
        }
        return false;
    }
};

void watchForTheMainWindow()
{
    if (qEnvironmentVariableIsSet("OCELLUS_BENCH_START"))
        qApp->installEventFilter(new FirstPaintWatcher);
}
Q_COREAPP_STARTUP_FUNCTION(watchForTheMainWindow)

// --- Installation (child process, once per home) ---------------------------

void exec(QSqlQuery &q)
{
    if (!q.exec()) {
        std::fprintf(stderr, "bench_startup: %s\n", qPrintable(q.lastError().text()));
        std::exit(2);
    }
}

// One super user who is logged in at start without a dialog, and the
// devices, each in one of the groups with all its channels, on loopback
// ports nothing here listens on: every login is tried and refused, as with
// devices switched off.
void fillDatabase(int devices)
{
    DbConnection db;
    QSqlQuery q(db);
    db.beginTransaction();
    q.prepare(QStringLiteral("INSERT INTO TUser(ID, Name, Password, Type, LoginTimes, "
                             "LastLoginTime) VALUES(1, 'admin', '', 0, 5, '')"));
    exec(q);
    QString password;
    DevicePasswordCipher::encrypt(QStringLiteral("admin123"), &password);
    if (const QString error = BenchInstallation::seed(db, {devices, Groups, password});
        !error.isEmpty()) {
        std::fprintf(stderr, "bench_startup: %s\n", qPrintable(error));
        std::exit(2);
    }
    db.endTransaction();
}

int prepare(int argc, char **argv, int devices)
{
    QApplication app(argc, argv);
    initApplicationValues(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
    if (const QString failure = installClientFiles(); !failure.isEmpty()) {
        std::fprintf(stderr, "bench_startup: %s\n", qPrintable(failure));
        return 2;
    }
    fillDatabase(devices);
    appSettings()->setValue(QStringLiteral("autoLogin/username"), QStringLiteral("admin"));
    syncAppSettings();
    return 0;
}

// --- The driver --------------------------------------------------------------

struct Installation
{
    const char *name;
    int devices;
    QString home;
    QList<double> times;
};

QProcessEnvironment environmentFor(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

// Runs the program once on the home; its output, or nothing when the
// child failed.
std::optional<QString> runChild(const QString &home, const QStringList &arguments, bool start)
{
    QProcess child;
    QProcessEnvironment env = environmentFor(home);
    if (start)
        env.insert(QStringLiteral("OCELLUS_BENCH_START"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    const bool finished = child.waitForFinished(RunTimeoutMs);
    if (!finished) {
        child.kill();
        child.waitForFinished();
    }
    // Every refused device login says so on stderr; it matters only when
    // the child failed.
    if (!finished || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        std::fprintf(stderr, "%s", child.readAllStandardError().right(4000).constData());
        return std::nullopt;
    }
    return QString::fromLocal8Bit(child.readAllStandardOutput());
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

int drive(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(5, std::atoi(argv[1])) : DefaultRounds;
    QTemporaryDir root;
    Installation installations[] = {{"empty", 0, {}, {}}, {"1,000 devices", LargeDevices, {}, {}}};
    for (Installation &each : installations) {
        each.home = root.filePath(QString::number(each.devices));
        QDir().mkpath(each.home + QStringLiteral("/run"));
        QFile::setPermissions(each.home + QStringLiteral("/run"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (!runChild(each.home, {QStringLiteral("--prepare"), QString::number(each.devices)},
                      false)) {
            std::fprintf(stderr, "bench_startup: cannot prepare the %s installation\n", each.name);
            return 1;
        }
    }
    std::printf("load before: %s\n", qPrintable(loadAverage()));
    for (int round = 0; round < rounds; ++round) {
        for (Installation &each : installations) {
            const QString out =
                runChild(each.home, {QStringLiteral("--start")}, true).value_or(QString());
            const qsizetype at = out.indexOf(QLatin1String(ShownMark));
            if (at < 0) {
                std::fprintf(stderr, "bench_startup: the %s start showed no main window\n",
                             each.name);
                return 1;
            }
            each.times << out.mid(at + qsizetype(std::strlen(ShownMark)))
                              .section(QLatin1Char('\n'), 0, 0)
                              .toDouble();
        }
    }
    std::printf("load after: %s\n", qPrintable(loadAverage()));
    std::printf("%-14s %9s %9s %9s   (ms, %d starts each)\n", "installation", "median", "min",
                "max", rounds);
    for (const Installation &each : installations) {
        std::printf("%-14s %9.1f %9.1f %9.1f\n", each.name, median(each.times),
                    *std::min_element(each.times.cbegin(), each.times.cend()),
                    *std::max_element(each.times.cbegin(), each.times.cend()));
    }
    const double ratio = median(installations[1].times) / median(installations[0].times);
    std::printf("large / empty: %.2f (target 2.00 or less)\n", ratio);
    return ratio <= 2.0 ? 0 : 3;
}

} // namespace

int main(int argc, char **argv)
{
    s_sinceMain.start();
    if (argc > 2 && std::strcmp(argv[1], "--prepare") == 0)
        return prepare(argc, argv, std::atoi(argv[2]));
    if (argc > 1 && std::strcmp(argv[1], "--start") == 0)
        return runClient(argc, argv);
    return drive(argc, argv);
}
