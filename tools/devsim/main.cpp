// devsim: plays a fleet of devices of the maker's family on loopback for
// tests and demos. See README.md.

#include "fleetconfig.h"
#include "simulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <cstdio>

// Qt's message handler is a plain function pointer without a context argument, so its settings
// live in these two globals. main() sets them once the options are parsed; a message that comes
// before that goes to stderr only.
static bool g_quiet = false;
static FILE *g_log = nullptr;

// The log file gets each message, debug lines included even under --quiet, because it is written
// before the quiet test. The flush after each line keeps the log complete up to the last message
// if the process dies.
static void messageHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (g_log) {
        std::fprintf(g_log, "%s\n", qPrintable(message));
        std::fflush(g_log);
    }
    // Quiet drops only the debug level; info lines and warnings still reach stderr.
    if (g_quiet && type == QtDebugMsg)
        return;
    std::fprintf(stderr, "%s\n", qPrintable(message));
}

int main(int argc, char **argv)
{
    // Qt's own event loop, not the GLib one: GLib wakes its loop through a
    // descriptor write every time a socket starts or stops waiting to write,
    // twice for every frame a live stream sends, and that was most of the
    // emulator's own CPU beside the kernel's loopback path.
    qputenv("QT_NO_GLIB", "1");
    // The event dispatcher is chosen while this object is built, so the variable above has to be
    // set before it.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("devsim"));
    qInstallMessageHandler(messageHandler);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Plays devices of the maker's family on loopback."));
    parser.addHelpOption();
    const QCommandLineOption fleetOption(QStringLiteral("fleet"), QStringLiteral("Fleet file."),
                                         QStringLiteral("file"));
    const QCommandLineOption controlOption(QStringLiteral("control-port"),
                                           QStringLiteral("Control port (0: free port)."),
                                           QStringLiteral("port"));
    const QCommandLineOption searchOption(QStringLiteral("search-port"),
                                          QStringLiteral("LAN search port (0: free port)."),
                                          QStringLiteral("port"));
    const QCommandLineOption quietOption(QStringLiteral("quiet"),
                                         QStringLiteral("No debug lines."));
    const QCommandLineOption logOption(QStringLiteral("log"),
                                       QStringLiteral("Also write debug lines to this file."),
                                       QStringLiteral("file"));
    const QCommandLineOption stateOption(
        QStringLiteral("state-dir"),
        QStringLiteral("Keep each device's key and certificate in this folder across runs."),
        QStringLiteral("dir"));
    parser.addOptions({fleetOption, controlOption, searchOption, quietOption, logOption,
                       stateOption});
    // On --help or an unknown option process() prints its text and ends the process, so the code
    // below sees only known options.
    parser.process(app);
    g_quiet = parser.isSet(quietOption);
    if (parser.isSet(logOption)) {
        // Append mode keeps the lines of earlier runs. Failures in options, files or folders end
        // with code 2, a simulator that does not start with code 1.
        g_log = std::fopen(qPrintable(parser.value(logOption)), "a");
        if (!g_log) {
            std::fprintf(stderr, "devsim: cannot write %s\n", qPrintable(parser.value(logOption)));
            return 2;
        }
    }

    if (!parser.isSet(fleetOption)) {
        std::fprintf(stderr, "devsim: --fleet is required\n");
        return 2;
    }
    QFile file(parser.value(fleetOption));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "devsim: cannot read %s\n", qPrintable(file.fileName()));
        return 2;
    }
    FleetConfig fleet;
    QString error;
    if (!parseFleet(file.readAll(), &fleet, &error)) {
        std::fprintf(stderr, "devsim: %s\n", qPrintable(error));
        return 2;
    }
    // Ports given on the command line win over the fleet file's, so this has to come after
    // parseFleet() and before the simulator gets the fleet.
    if (parser.isSet(controlOption))
        fleet.controlPort = quint16(parser.value(controlOption).toUInt());
    if (parser.isSet(searchOption))
        fleet.searchPort = quint16(parser.value(searchOption).toUInt());
    if (parser.isSet(stateOption)) {
        const QString stateDir = parser.value(stateOption);
        if (!QDir().mkpath(stateDir)) {
            std::fprintf(stderr, "devsim: cannot make %s\n", qPrintable(stateDir));
            return 2;
        }
        for (DeviceConfig &device : fleet.devices)
            device.stateDir = stateDir;
    }

    Simulator simulator(fleet);
    // Queued, because quit() does nothing until exec() runs: a request made during start() waits
    // in the event queue and then ends the loop. It also lets the code that emitted the signal
    // return first.
    QObject::connect(&simulator, &Simulator::quitRequested, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    if (!simulator.start(&error)) {
        std::fprintf(stderr, "devsim: %s\n", qPrintable(error));
        return 1;
    }
    // Port 0 asks for a free port, so the real numbers are known only after start(). They go out
    // as one compact JSON line on stdout, while messages go to stderr, so a parent process can
    // read the first line and parse it.
    const QByteArray line = QJsonDocument(simulator.boundPorts()).toJson(QJsonDocument::Compact);
    std::fprintf(stdout, "%s\n", line.constData());
    // Stdout is fully buffered when it is a pipe; without the flush a waiting parent would see
    // nothing while the event loop runs.
    std::fflush(stdout);
    return app.exec();
}
