// An alarm storm: 64 emulated recorders of 16 channels each, every one
// walking motion over its channels on a timer (one end and one start per
// tick), together about 1,000 reports a second. A strategy records, takes a
// picture, pops the video up and sounds for motion on 32 channels; 16 live
// video popups play all along. Measured over the storm: the GUI thread's
// longest stall (a 10 ms heartbeat), the TAlarmLog rows against the reports
// the emulator sent, the client's CPU against the same client with the same
// previews and no alarms, and the resident memory at 10 s and at the end.
// Usage: bench_alarmstorm [seconds = 60] [reports per second = 1000]
#include "benchrun.h"
#include "stallprobe.h"
#include "stormfleet.h"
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
#include "livepreview/lupreviewvideoforemap.h"
#include "mediaui/alarmsoundplayer.h"
#include "rodede/bytebudget.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <future>
#include <malloc.h>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace GroupsFixture;

namespace {
constexpr int Devices = 64;
constexpr int Channels = 16;
constexpr int LinkedChannels = 32;
constexpr int Previews = 16;

const StormFleet Fleet(QStringLiteral("storm"), Devices, Channels);

QString deviceName(int d)
{
    return Fleet.name(d);
}

// A field of /proc/self/status or /proc/self/smaps_rollup in MB (kB
// fields) or as a count; -1 when it is not there.
double procField(const char *file, const char *name)
{
    QFile in(QString::fromLatin1(file));
    if (!in.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(name) + ':';
    for (const QByteArray &line : in.readAll().split('\n')) {
        if (!line.startsWith(key))
            continue;
        const QList<QByteArray> parts = line.mid(key.size()).simplified().split(' ');
        const double number = parts.value(0).toDouble();
        return parts.value(1) == "kB" ? number / 1024.0 : number;
    }
    return -1;
}

// Motion on the first channel of the first 32 devices: record and popup
// for a minute, a picture, the sound.
bool linkChannels()
{
    LUAlarmConfigModelMng *manager = LUAlarmConfigModelMng::instance();
    LUAlarmConfigStrategy *strategy = manager->addStrategy(QStringLiteral("storm"));
    if (!strategy)
        return false;
    LUGroupsModel *groups = Service::getGroupsModel();
    groups->setAlarmStrategy(strategy->ID);
    for (int d = 1; d <= LinkedChannels; ++d)
        if (!groups->setData(indexOf({"Storm", deviceName(d), QStringLiteral("c0")}), 2,
                             LUGroupsModel::AlarmStrategyCheckRole))
            return false;
    for (LUAlarmConfig *config : manager->configs()) {
        if (config->StrategyID != strategy->ID || config->AlarmType != LUAlarmConfig::Motion)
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

struct Phase
{
    double cpuPerSecond = 0;
    double stallMs = 0;
    // CPU seconds a second by thread name, over the phase.
    std::map<std::string, double> threadsPerSecond;
};

std::map<std::string, double> cpuByThreadName()
{
    std::map<std::string, double> byName;
    for (const auto &[tid, thread] : BenchRun::threadCpu())
        byName[thread.name] += thread.seconds;
    return byName;
}

// The memory and the counts of one moment of the storm.
struct Snapshot
{
    int at = 0;
    long long widgets = 0;
    long long alarms = 0;
    int popups = 0;
    int reportsWaiting = 0;
    int logQueue = 0;
    double resident = 0, anonymous = 0, files = 0, threads = 0;
    double heapInUse = 0, heapFree = 0, heapMapped = 0, frames = 0;
    // Bytes in use by arena (malloc_info: the arena's system bytes less its
    // free chunks); the main arena is the GUI thread's.
    std::vector<double> arenaInUse;
};

// The bytes in use of every malloc arena, in malloc_info's order (the main
// arena first).
std::vector<double> arenasInUse()
{
    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    if (!out)
        return {};
    malloc_info(0, out);
    std::fclose(out);
    const std::string xml(text, size);
    std::free(text);
    // One <heap nr="N"> element an arena; its totals of free chunks and its
    // current system bytes follow its size list.
    auto number = [&xml](size_t from, size_t to, const char *tag) {
        const size_t at = xml.find(tag, from);
        if (at == std::string::npos || at > to)
            return 0.0;
        const size_t quote = xml.find("size=\"", at);
        return quote == std::string::npos ? 0.0 : std::strtod(xml.c_str() + quote + 6, nullptr);
    };
    std::vector<double> inUse;
    for (size_t heap = xml.find("<heap nr="); heap != std::string::npos;) {
        const size_t end = xml.find("</heap>", heap);
        if (end == std::string::npos)
            break;
        const double system = number(heap, end, "<system type=\"current\"");
        const double freeBytes = number(heap, end, "<total type=\"fast\"") +
                                 number(heap, end, "<total type=\"rest\"");
        inUse.push_back((system - freeBytes) / double(1 << 20));
        heap = xml.find("<heap nr=", end);
    }
    return inUse;
}

// The memory figures walk the heap and read /proc: taken on a thread of
// their own, they would otherwise add to the GUI thread's stalls that the
// heartbeat measures.
void takeMemory(Snapshot *s)
{
    const struct mallinfo2 heap = mallinfo2();
    constexpr double Mb = 1 << 20;
    s->resident = residentMb();
    s->anonymous = procField("/proc/self/smaps_rollup", "Anonymous");
    s->files = procField("/proc/self/status", "RssFile");
    s->threads = procField("/proc/self/status", "Threads");
    s->heapInUse = double(heap.uordblks) / Mb;
    s->heapFree = double(heap.fordblks) / Mb;
    s->heapMapped = double(heap.hblkhd) / Mb;
    s->frames = double(rodede::ByteBudget::global().used()) / Mb;
    s->arenaInUse = arenasInUse();
}

void printSnapshot(const Snapshot &s)
{
    std::printf("at %d s: resident %.1f MB (anonymous %.1f, files %.1f), heap in use %.1f MB, "
                "heap free %.1f MB, heap mapped %.1f MB, player frames %.0f MB, threads %.0f, "
                "widgets %lld, alarms %lld, popups %d, reports waiting %d, log queue %d\n",
                s.at, s.resident, s.anonymous, s.files, s.heapInUse, s.heapFree, s.heapMapped,
                s.frames, s.threads, s.widgets, s.alarms, s.popups, s.reportsWaiting, s.logQueue);
    double others = 0;
    for (size_t i = 1; i < s.arenaInUse.size(); ++i)
        others += s.arenaInUse[i];
    std::printf("at %d s: arenas %zu, in use in the main arena %.1f MB, in the others %.1f MB\n",
                s.at, s.arenaInUse.size(), s.arenaInUse.empty() ? 0.0 : s.arenaInUse[0], others);
}

// The arenas whose bytes in use grew most between two snapshots.
void printArenaGrowth(const Snapshot &from, const Snapshot &to)
{
    std::vector<std::pair<double, size_t>> growth;
    for (size_t i = 0; i < to.arenaInUse.size(); ++i)
        growth.emplace_back(to.arenaInUse[i] - (i < from.arenaInUse.size() ? from.arenaInUse[i] : 0),
                            i);
    std::sort(growth.rbegin(), growth.rend());
    double total = 0;
    for (const auto &g : growth)
        total += g.first;
    std::printf("arenas' bytes in use from %d to %d s: %+.1f MB; most:", from.at, to.at, total);
    for (size_t k = 0; k < growth.size() && k < 8; ++k)
        std::printf(" arena %zu %+.2f;", growth[k].second, growth[k].first);
    std::printf("\n");
}

// The client left running for the time with the heartbeat; every 10 s the
// resident memory, the alarms listed, the popups open and the reports
// still waiting to be handed on.
Phase run(int seconds, double *memoryAt10s, StallProbe *probe)
{
    BenchRun::Heartbeat beat;
    const double cpuBefore = BenchRun::cpuSeconds();
    const std::map<std::string, double> threadsBefore = cpuByThreadName();
    std::future<Snapshot> memory;
    Snapshot first, last;
    auto taken = [&] {
        last = memory.get();
        if (first.at == 0)
            first = last;
        printSnapshot(last);
    };
    beat.start();
    if (probe)
        probe->start();
    for (int s = 0; s < seconds; ++s) {
        BenchRun::runFor(1000);
        if (memory.valid())
            taken();
        if (s == 9 && memoryAt10s)
            *memoryAt10s = residentMb();
        if (probe && s % 10 == 9) {
            Snapshot counts;
            counts.at = s + 1;
            counts.widgets = (long long)QApplication::allWidgets().size();
            counts.alarms = (long long)Service::getAlarmsModel()->alarms().size();
            counts.popups = Service::getAlarmsModel()->popupCount();
            counts.reportsWaiting = Service::getDevMsgDistributor()->cachedAlarmCount();
            counts.logQueue = LULogWriter::instance()->queuedCount();
            memory = std::async(std::launch::async, [counts]() mutable {
                takeMemory(&counts);
                return counts;
            });
        }
    }
    if (probe)
        probe->stop();
    beat.stop();
    if (memory.valid())
        taken();
    if (first.at != 0 && last.at != first.at)
        printArenaGrowth(first, last);
    Phase phase{(BenchRun::cpuSeconds() - cpuBefore) / seconds, beat.longestStallMs(), {}};
    for (const auto &[name, cpu] : cpuByThreadName())
        phase.threadsPerSecond[name] =
            (cpu - (threadsBefore.count(name) ? threadsBefore.at(name) : 0.0)) / seconds;
    return phase;
}

void printThreads(const char *title, const Phase &phase)
{
    std::printf("%s CPU by thread (s/s):", title);
    for (const auto &[name, perSecond] : phase.threadsPerSecond)
        if (perSecond >= 0.005)
            std::printf(" %s %.3f;", name.c_str(), perSecond);
    std::printf("\n");
}
} // namespace

int main(int argc, char **argv)
{
    TestHome home;
    QApplication app(argc, argv);
    const BenchRun::Args args(argc, argv);
    const int seconds = std::max(12, args.integer(1, 60));
    const double perSecond = std::max(1.0, args.number(2, 1000));
    // Each tick sends an end and a start.
    const int periodMs = std::max(1, int(2.0 * Devices * 1000.0 / perSecond));

    DevsimFixture devsim;
    // The alarm log rows are written on the log writer's thread.
    if (const QString error = Fleet.prepareClient(&devsim, StormFleet::Listening::FieldOnly);
        !error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    QWidget mainWindow;
    mainWindow.resize(1280, 800);
    mainWindow.show();
    Service::getAlarmsModel()->setMainWindow(&mainWindow);
    if (!linkChannels()) {
        std::fprintf(stderr, "the strategy could not be ticked\n");
        return 1;
    }

    // The 16 live previews: the second channel of the last 16 devices.
    std::vector<std::unique_ptr<LUPreviewVideoForEmap>> previews;
    for (int d = Devices - Previews + 1; d <= Devices; ++d) {
        const QModelIndex index = indexOf({"Storm", deviceName(d), QStringLiteral("c1")});
        auto *channel =
            qobject_cast<LUGroupChannel *>(Service::getGroupsModel()->itemFromIndex(index));
        previews.push_back(std::make_unique<LUPreviewVideoForEmap>(channel));
        previews.back()->resize(352, 288);
        previews.back()->show();
    }
    BenchRun::runFor(3000);

    const Phase quiet = run(std::min(seconds, 30), nullptr, nullptr);
    const qint64 rowsBefore = alarmLogRows();
    const qint64 sentBefore = Fleet.reportsSent(devsim);
    const double memoryBefore = residentMb();
    double memoryAt10s = 0;
    if (!Fleet.setAlarmPeriod(devsim, periodMs)) {
        std::fprintf(stderr, "the alarm period was refused\n");
        return 1;
    }
    StallProbe probe;
    const Phase storm = run(seconds, &memoryAt10s, &probe);
    Fleet.setAlarmPeriod(devsim, 0);
    const double memoryAtEnd = residentMb();
    const qint64 sent = Fleet.reportsSent(devsim) - sentBefore;
    // The log is written on its own thread: it catches up once the storm ends.
    BenchRun::waitUntil([&] { return alarmLogRows() - rowsBefore >= sent; }, 60000);
    const qint64 logged = alarmLogRows() - rowsBefore;

    std::printf("storm: %d devices x %d channels, tick %d ms, %d s; %d linked channels, %d "
                "previews\n",
                Devices, Channels, periodMs, seconds, LinkedChannels, Previews);
    std::printf("reports sent %lld (%.0f/s), TAlarmLog rows %lld\n", (long long)sent,
                double(sent) / seconds, (long long)logged);
    std::printf("longest GUI stall: storm %.1f ms, quiet %.1f ms\n", storm.stallMs, quiet.stallMs);
    std::printf("client CPU: storm %.3f s/s, quiet %.3f s/s, ratio %.2f\n", storm.cpuPerSecond,
                quiet.cpuPerSecond, storm.cpuPerSecond / std::max(quiet.cpuPerSecond, 1e-6));
    std::printf("resident memory: before %.0f MB, at 10 s %.0f MB, at the end %.0f MB\n",
                memoryBefore, memoryAt10s, memoryAtEnd);
    std::printf("open alarm popups at the end %d\n", Service::getAlarmsModel()->popupCount());
    printThreads("quiet", quiet);
    printThreads("storm", storm);
    probe.print(stdout);

    previews.clear();
    Service::getAlarmsModel()->stopAllAlarmProcesses();
    LULogWriter::stopThread();
    reset();
    AlarmSoundPlayer::setFactory({});
    return 0;
}
