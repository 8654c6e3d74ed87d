// The operator's storm: 4 emulated recorders of 16 channels walk motion over
// every channel as fast as asked (1,000 reports a second or more together)
// for 60 s, and every channel links everything (a picture, a record, a popup,
// the sound). The client is the alarm model, the distributor and the main
// window's alarm list (its status widget) in a tab beside another. Measured:
// - the GUI thread's longest stall (a 10 ms heartbeat);
// - a real tab switch every 250 ms: a click posted to the tab bar until the
//   page it shows has painted, through the event loop;
// - the age of the newest row (now less the arrival time it shows), every
//   200 ms and at the storm's end;
// - the reports devsim sent against the TAlarmLog rows (a report merged into
//   one that waited is logged without a list row) and those dropped at the
//   bound;
// - resident memory before, at 10 s and at 60 s of the storm, and 60 s after;
// - the client executable (main's composition, its own devsim fleet of the
//   same 4 recorders) ended by SIGTERM 15 s into the same storm: the time
//   from the signal to its exit.
// A run that measured nothing (no reports, no rows, no switch, no exit)
// fails: a figure of nothing is not a figure.
// Usage: bench_operatorstorm [seconds = 60] [reports per second = 1000]
//        bench_operatorstorm --runs N [seconds] [reports per second]
//        (bench_operatorstorm --encode-loops: the emulator's loops, run by
//        the bench itself)
#include "benchrun.h"
#include "stormfleet.h"
#include "testmedia/testmedia.h"
#include "support/devicefixture.h"
#include "support/groupsfixture.h"
#include "support/testhome.h"

#include "alarm/model_alarms.h"
#include "data/dataservices.h"
#include "data/lualarmconfig.h"
#include "data/lualarmconfigmodelmng.h"
#include "data/lualarmconfigstrategy.h"
#include "data/ludevicesmodel.h"
#include "data/lugroup.h"
#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"
#include "data/lugroupsmodel.h"
#include "data/lulogwriter.h"
#include "device/ludevice.h"
#include "distributor/devmsgdistributor.h"
#include "mainwindow/widget_statuswidget.h"
#include "mediaui/alarmsoundplayer.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QSettings>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

using namespace GroupsFixture;

namespace {
constexpr int Devices = 4;
constexpr int Channels = 16;
constexpr int SwitchEveryMs = 250;
constexpr int AgeEveryMs = 200;
constexpr int AfterStormS = 60;
constexpr int SigtermAfterS = 15;
const QString EncodeLoops = QStringLiteral("--encode-loops");

const StormFleet Fleet(QStringLiteral("op"), Devices, Channels);

// Every channel of every device: picture, record, popup, sound, on motion.
bool linkEverything()
{
    LUAlarmConfigModelMng *manager = LUAlarmConfigModelMng::instance();
    LUAlarmConfigStrategy *strategy = manager->addStrategy(QStringLiteral("operator"));
    if (!strategy)
        return false;
    LUGroupsModel *groups = Service::getGroupsModel();
    groups->setAlarmStrategy(strategy->ID);
    for (int d = 1; d <= Devices; ++d)
        if (!groups->setData(indexOf({"Storm", Fleet.name(d)}), 2,
                             LUGroupsModel::AlarmStrategyCheckRole))
            return false;
    for (LUAlarmConfig *config : manager->configs()) {
        if (config->StrategyID != strategy->ID)
            continue;
        config->TriggerCapture = true;
        config->TriggerRecord = true;
        config->TriggerRecordTime = 1;
        config->TriggerPopup = true;
        config->TriggerPopupTime = 1;
        config->TriggerSound = true;
        LUAlarmConfigModelMng::applySoundMask(config);
    }
    return true;
}

// A page that notes when it last painted.
class Page : public QWidget
{
public:
    qint64 paintedAtNs = 0;
    QElapsedTimer *clock = nullptr;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), palette().window());
        paintedAtNs = clock->nsecsElapsed();
    }
};

// The alarm list as a tab beside another page: a click on the other tab is
// posted as the window system posts it, and the switch counts until the
// page shown has painted.
class TabSwitcher
{
public:
    TabSwitcher()
    {
        m_clock.start();
        m_other.clock = &m_clock;
        auto *listPage = new Page;
        listPage->clock = &m_clock;
        auto *list = new Widget_StatusWidget(listPage);
        auto *layout = new QVBoxLayout(listPage);
        layout->addWidget(list);
        m_list = listPage;
        m_tabs.addTab(m_list, QStringLiteral("Alarms"));
        m_tabs.addTab(&m_other, QStringLiteral("Live view"));
        m_tabs.resize(1280, 400);
        m_tabs.show();
        QObject::connect(&m_timer, &QTimer::timeout, [this] { click(); });
    }
    ~TabSwitcher() { m_tabs.removeTab(1); }

    void start() { m_timer.start(SwitchEveryMs); }
    void stop() { m_timer.stop(); }
    std::vector<double> takeSwitches() { return std::exchange(m_switchesMs, {}); }

private:
    void click()
    {
        // The last switch is measured once its page painted.
        if (m_pending) {
            const Page *page = static_cast<const Page *>(m_tabs.currentWidget());
            if (page->paintedAtNs <= m_postedAtNs)
                return; // still waiting: no second click on top
            m_switchesMs.push_back(double(page->paintedAtNs - m_postedAtNs) / 1e6);
            m_pending = false;
        }
        QTabBar *bar = m_tabs.tabBar();
        const int target = 1 - m_tabs.currentIndex();
        const QPoint at = bar->tabRect(target).center();
        m_postedAtNs = m_clock.nsecsElapsed();
        const QPointF global = bar->mapToGlobal(QPointF(at));
        QCoreApplication::postEvent(bar, new QMouseEvent(QEvent::MouseButtonPress, QPointF(at),
                                                         global, Qt::LeftButton, Qt::LeftButton,
                                                         Qt::NoModifier));
        QCoreApplication::postEvent(bar,
                                    new QMouseEvent(QEvent::MouseButtonRelease, QPointF(at),
                                                    global, Qt::LeftButton, Qt::NoButton,
                                                    Qt::NoModifier));
        m_pending = true;
    }

    QElapsedTimer m_clock;
    QTabWidget m_tabs;
    Page m_other;
    QWidget *m_list = nullptr;
    QTimer m_timer;
    qint64 m_postedAtNs = 0;
    bool m_pending = false;
    std::vector<double> m_switchesMs;
};

// Record streams the linkage still runs.
int recordsRunning()
{
    int running = 0;
    for (LUGroup *g : Service::getGroupsModel()->groups())
        for (LUGroupDevice *n : g->groupDevices())
            for (LUGroupChannel *c : n->channels())
                if (const ALARM_PROCESS_S *linkage = Service::getAlarmsModel()->linkageOf(c))
                    running += linkage->recordStream != nullptr;
    return running;
}

// Now less the time the newest row shows: how far the list is behind.
double newestRowAgeMs()
{
    const QList<Model_Alarm *> &alarms = Service::getAlarmsModel()->alarms();
    if (alarms.isEmpty())
        return -1;
    return double(QDateTime::currentMSecsSinceEpoch() - alarms.last()->time.toMSecsSinceEpoch());
}

// The client executable over the same recorders (its own home, seeded as
// run.sh seeds the demo), ended by SIGTERM during the storm: ms from the
// signal to its exit, -1 when it did not start or end.
double sigtermMs(DevsimFixture &devsim, int periodMs)
{
    QTemporaryDir home;
    const QString config = home.path() + QStringLiteral("/.config/veltrano/ocellus");
    QDir().mkpath(config);
    const QString ini = config + QStringLiteral("/ocellus.ini");
    QFile::copy(TestHome::binDir() + QStringLiteral("/default.ini"), ini);
    QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner);
    {
        QSettings settings(ini, QSettings::IniFormat);
        settings.setValue(QStringLiteral("function-customize/auto_create_super"), true);
        settings.setValue(QStringLiteral("security/password_hash_iterations"), 1000);
    }
    QJsonObject bound = devsim.bound();
    QJsonArray mine;
    for (const QJsonValue &entry : bound.value("devices").toArray())
        if (entry.toObject().value("name").toString().startsWith(QLatin1String("op")))
            mine.append(entry);
    bound.insert("devices", mine);
    const QString ports = home.path() + QStringLiteral("/ports.json");
    QFile portsFile(ports);
    if (!portsFile.open(QIODevice::WriteOnly) ||
        portsFile.write(QJsonDocument(bound).toJson()) < 0)
        return -1;
    portsFile.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess seed;
    seed.setProcessEnvironment(env);
    seed.start(TestHome::binDir() + QStringLiteral("/demoseed"), {ports, FleetPassword});
    if (!seed.waitForFinished(120000) || seed.exitCode() != 0)
        return -1;
    QProcess client;
    client.setProcessEnvironment(env);
    client.start(TestHome::binDir() + QStringLiteral("/ocellus"), {});
    if (!client.waitForStarted(30000))
        return -1;
    // Its first start subscribes every device; the storm runs meanwhile.
    BenchRun::runFor(5000);
    Fleet.setAlarmPeriod(devsim, periodMs);
    BenchRun::runFor(SigtermAfterS * 1000);
    QElapsedTimer elapsed;
    elapsed.start();
    ::kill(pid_t(client.processId()), SIGTERM);
    const bool ended = client.waitForFinished(60000);
    const double ms = double(elapsed.nsecsElapsed()) / 1e6;
    Fleet.setAlarmPeriod(devsim, 0);
    if (!ended) {
        client.kill();
        client.waitForFinished();
        return -1;
    }
    return client.exitStatus() == QProcess::NormalExit && client.exitCode() == 0 ? ms : -1;
}

int measure(int seconds, double perSecond)
{
    // Each tick of a device sends an end and a start.
    const int periodMs = std::max(1, int(2.0 * Devices * 1000.0 / perSecond));
    // The loops the emulator sends, encoded before it starts: encoded by the
    // emulator on its one thread as the storm opened the records' and
    // popups' streams, they held every recorder's reports for seconds. They
    // are encoded by a process of their own: a loop stays in the memory of
    // the process that made it, and this one is the client whose memory is
    // measured.
    BenchRun::useMediaCache();
    if (QProcess::execute(QCoreApplication::applicationFilePath(), {EncodeLoops}) != 0) {
        std::fprintf(stderr, "the emulator's loops could not be encoded\n");
        return 1;
    }
    DevsimFixture devsim;
    // Subscribed as the operator's main window subscribes.
    if (const QString error = Fleet.prepareClient(&devsim, StormFleet::Listening::Subscribed);
        !error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    DevMsgDistributor *hub = Service::getDevMsgDistributor();
    TabSwitcher tabs;
    QWidget popupsOn;
    popupsOn.resize(1280, 800);
    Service::getAlarmsModel()->setMainWindow(&popupsOn);
    if (!linkEverything()) {
        std::fprintf(stderr, "the strategy could not be ticked\n");
        return 1;
    }
    BenchRun::runFor(2000);

    const qint64 rowsBefore = alarmLogRows();
    const qint64 sentBefore = Fleet.reportsSent(devsim);
    const quint64 mergedBefore = hub->mergedAlarmReports();
    const quint64 droppedBefore = hub->droppedAlarmReports();
    const double memoryStart = residentMb();
    double memoryAt10 = -1;
    double ageMax = 0;
    BenchRun::Heartbeat beat;
    QTimer ages;
    QObject::connect(&ages, &QTimer::timeout, [&] {
        const double age = newestRowAgeMs();
        // Rows of the storm only: before its first row there is no age.
        if (age >= 0 && Service::getAlarmsModel()->alarms().size() > 0)
            ageMax = std::max(ageMax, age);
    });
    if (!Fleet.setAlarmPeriod(devsim, periodMs)) {
        std::fprintf(stderr, "the alarm period was refused\n");
        return 1;
    }
    beat.start();
    tabs.start();
    BenchRun::runFor(1000); // the first rows
    ages.start(AgeEveryMs);
    for (int s = 1; s < seconds; ++s) {
        BenchRun::runFor(1000);
        if (s == 10)
            memoryAt10 = residentMb();
    }
    const double ageAtEnd = newestRowAgeMs();
    const double memoryAt60 = residentMb();
    ages.stop();
    Fleet.setAlarmPeriod(devsim, 0);
    tabs.stop();
    beat.stop();
    const double stall = beat.longestStallMs();
    std::vector<double> switches = tabs.takeSwitches();
    const qint64 sent = Fleet.reportsSent(devsim) - sentBefore;
    // Settled: nothing waits and the log has written what it was given,
    // for longer than the log takes between two writes (one second) and
    // the cache between two hand-ons: reports still on their way from the
    // sockets show up within that.
    qint64 logged = -1;
    int stillFor = 0;
    BenchRun::waitUntil(
        [&] {
            const qint64 now = alarmLogRows() - rowsBefore;
            const bool still = now == logged && hub->cachedAlarmCount() == 0 &&
                               LULogWriter::instance()->queuedCount() == 0;
            stillFor = still ? stillFor + 1 : 0;
            logged = now;
            return stillFor >= 20; // polled every 100 ms
        },
        60000);
    const qint64 merged = qint64(hub->mergedAlarmReports() - mergedBefore);
    const qint64 dropped = qint64(hub->droppedAlarmReports() - droppedBefore);
    BenchRun::runFor(AfterStormS * 1000);
    const double memoryAfter = residentMb();
    const int popupsAfter = Service::getAlarmsModel()->popupCount();
    const int recordsAfter = recordsRunning();
    Service::getAlarmsModel()->stopAllAlarmProcesses();

    const double sigterm = sigtermMs(devsim, periodMs);

    const BenchRun::Spread switchSpread = BenchRun::spreadOf(switches);
    std::printf("storm: %d devices x %d channels, tick %d ms, %d s, every linkage on\n", Devices,
                Channels, periodMs, seconds);
    // A merged report is logged but has no list row of its own.
    std::printf("reports sent %lld (%.0f/s): TAlarmLog rows %lld (%lld of them merged into a "
                "waiting one) + dropped %lld, %lld unaccounted\n",
                (long long)sent, double(sent) / seconds, (long long)logged, (long long)merged,
                (long long)dropped, (long long)(sent - logged - dropped));
    std::printf("GUI stall %.1f ms; tab switches %zu, median %.1f ms, max %.1f ms\n", stall,
                switches.size(), switchSpread.median, switchSpread.max);
    std::printf("newest row: %.0f ms old at the end, at most %.0f ms\n", ageAtEnd, ageMax);
    std::printf("memory: start %.0f MB, 10 s %.0f MB, 60 s %.0f MB, 60 s after %.0f MB "
                "(%d popups, %d records still open)\n",
                memoryStart, memoryAt10, memoryAt60, memoryAfter, popupsAfter, recordsAfter);
    std::printf("client executable ended by SIGTERM in the storm: %.0f ms\n", sigterm);
    const bool measured = sent > 0 && logged > 0 && !switches.empty() && ageAtEnd >= 0 &&
                          memoryAt10 > 0 && sigterm >= 0;
    BenchRun::printFigures({{"sent_per_s", double(sent) / seconds},
                            {"stall_ms", stall},
                            {"switch_max_ms", switchSpread.max},
                            {"switch_median_ms", switchSpread.median},
                            {"age_end_ms", ageAtEnd},
                            {"age_max_ms", ageMax},
                            {"rows", double(logged)},
                            {"merged", double(merged)},
                            {"dropped", double(dropped)},
                            {"unaccounted", double(sent - logged - dropped)},
                            {"mem_start_mb", memoryStart},
                            {"mem_10s_mb", memoryAt10},
                            {"mem_60s_mb", memoryAt60},
                            {"mem_after_mb", memoryAfter},
                            {"mem_after_pct", 100.0 * (memoryAfter - memoryStart) / memoryStart},
                            {"sigterm_ms", sigterm}});
    LULogWriter::stopThread();
    reset();
    AlarmSoundPlayer::setFactory({});
    if (!measured) {
        std::fprintf(stderr, "a measure came out void: no figure\n");
        return 2;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && QString::fromLocal8Bit(argv[1]) == EncodeLoops) {
        // Into the media cache the storm's emulator reads.
        for (int c = 0; c < testmedia::ColourCount; ++c) {
            testmedia::VideoLoop::ofColour(testmedia::Resolution::D1, c);
            testmedia::VideoLoop::ofColour(testmedia::Resolution::CIF, c);
        }
        return 0;
    }
    if (argc > 2 && std::string(argv[1]) == "--runs") {
        QCoreApplication app(argc, argv);
        const int runs = std::max(1, std::atoi(argv[2]));
        std::vector<std::string> arguments;
        for (int i = 3; i < argc; ++i)
            arguments.emplace_back(argv[i]);
        const double loadBefore = BenchRun::loadAverage();
        std::vector<BenchRun::Figures> figures;
        for (int r = 0; r < runs; ++r) {
            BenchRun::Figures run = BenchRun::runAgain(arguments, 30 * 60 * 1000);
            if (run.empty() || run.count("crashed")) {
                std::fprintf(stderr, "run %d measured nothing\n", r + 1);
                return 1;
            }
            figures.push_back(run);
        }
        BenchRun::printSpreads(figures, loadBefore, BenchRun::loadAverage());
        return 0;
    }
    TestHome home;
    QApplication app(argc, argv);
    const BenchRun::Args args(argc, argv);
    return measure(std::max(12, args.integer(1, 60)), std::max(1.0, args.number(2, 1000)));
}
