// The client side of a full live-view grid against bare decoding: N channels
// of the emulator (main streams D1 or sub streams CIF, 25 fps) opened in a
// grid of a 1920 x 1080 window through the facade, the panes and the player
// (network receive, decode, conversion, paint), drawn in the client's style
// sheet with its pictures (the pointer rests on the first window, whose
// control bar is painted over its video), and bare libavcodec decoding
// of the loops the emulator sends at the same pace, one thread per stream.
// Both sides have decoded a while when their measure starts. The emulator
// runs in its own process, so its cost is not counted. Prints each
// measure's CPU seconds, the
// ratio, frames dropped by the players, pictures decoded and painted, and
// how many of those paints showed a picture painted before ("again"), then
// the median ratio with min and max.
//
// By default the bare decoding runs in the same seconds as the client's
// measure, in threads of its own, counted by their own clocks: both sides
// meet the same machine. On a quiet machine this and the interleaved pairs
// (sixth argument 0) agree within 0.02; when the machine's load changes
// between two measures of 10 s the pairs move by 0.1 to 0.2 and the same
// seconds do not, so the same seconds are the figure to quote. Both sides
// together need a core more than either alone; putting them on cores of
// their own (BENCH_BARE_CPUS) squeezes the client and the emulator together
// and is not a fairer measure.
//
// With BENCH_XVFB=1 the client draws on an Xvfb of its own (1920 x 1080,
// its display chosen by the server, on the cores the benchmark was given),
// whose CPU over each measure counts to the client's; BENCH_XSERVER_PID
// does the same for a server started by hand (run with QT_QPA_PLATFORM=xcb
// and that server's DISPLAY).
//
// A measure is no figure, and runs again, when a stream did not play
// through it at its rate, a picture went unpainted (replaced by a newer one
// before its window painted it, or never handed to the window), a player
// dropped a frame, a counter went back, or a thread's CPU could not be
// counted; after as many reruns as pairs the benchmark fails (exit 3) with
// the reason.
//
// Usage: bench_grid [seconds, default 10] [pairs, default 5] [channels,
// default 64] [layout index, default 16 (64 windows)] [sub: 0 main D1, 1 CIF]
// [mode: 1 both sides at the same time (default), 0 interleaved pairs]

#include "livepreview/previewvideo.h"
#include "livepreview/previewvideoframe.h"
#include "livepreview/videoscreen.h"
#include "liveview/luvideoscreen.h"
#include "liveview/paneharness.h"
#include "mediaui/luvideoscreenlayout.h"

#include "core/iconpath.h"
#include "core/serviceslot.h"
#include "core/settings.h"
#include "data/dataservices.h"
#include "data/luuser.h"
#include "support/dbfixture.h"
#include "support/testhome.h"
#include "support/xvfb/xvfbdisplay.h"
#include "widgets/model_msghelper.h"

#include "benchrun.h"
#include "rodede/rodedetest.h"
#include "testmedia/testmedia.h"
#include "testpictures.h"

#include <QApplication>
#include <QFile>
#include <QStackedWidget>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

constexpr int ChannelsPerDevice = 16;

// The kind of a thread of this process: the player's decode threads, the
// network threads, the GUI thread, the bare side's and the rest, so that a
// pair's spread shows which part of the client moved.
std::string kindOf(int tid, const std::string &name)
{
    if (tid == getpid())
        return "gui";
    if (name.starts_with("rodede"))
        return "decode";
    if (name.starts_with("dodiv-io"))
        return "net";
    if (name.starts_with("bare-decode"))
        return "bare";
    return "other";
}

// BENCH_BARE_CPUS="7" or "6,7": the bare side's threads run on those cores
// only, and the client (started with taskset on the others) never shares a
// core with them; the same-seconds mode then measures each side on cores of
// its own, as the pairs do, but in the same seconds.
void pinToBareCpus()
{
    const QByteArray list = qgetenv("BENCH_BARE_CPUS");
    if (list.isEmpty())
        return;
    cpu_set_t set;
    CPU_ZERO(&set);
    for (const QByteArray &cpu : list.split(','))
        CPU_SET(cpu.trimmed().toInt(), &set);
    pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

// Bare decoding of n streams at 25 pictures a second, one thread per
// stream, started by start() and waited for by finish(), which gives the CPU
// seconds the threads used (each thread's own clock). Like the client's
// players, which have played a while when the measure starts, each thread
// decodes for kWarmSeconds before the `seconds` it is measured for: the
// decoder's first pictures and its buffers' first use of fresh memory are
// left out on both sides. The loops are those the emulator sends.
class BareDecode
{
public:
    static constexpr double kWarmSeconds = 2;

    BareDecode(int n, double seconds, testmedia::Resolution resolution)
        : m_seconds(seconds), m_used(size_t(n), 0)
    {
        for (int i = 0; i < n; ++i)
            m_loops.push_back(testmedia::VideoLoop::ofColour(resolution, i));
    }
    void start()
    {
        for (size_t s = 0; s < m_loops.size(); ++s)
            m_threads.emplace_back([this, s] { run(s); });
    }
    double finish()
    {
        m_release = true;
        m_release.notify_all();
        for (auto &t : m_threads)
            t.join();
        m_threads.clear();
        double sum = 0;
        for (double used : m_used)
            sum += used;
        return sum;
    }

private:
    void run(size_t s)
    {
        pthread_setname_np(pthread_self(), "bare-decode");
        pinToBareCpus();
        benchpictures::decodePaced(*m_loops[s], m_seconds, kWarmSeconds, &m_used[s]);
        // Alive, asleep, until the client's measure has ended: the client's
        // CPU is the process's less these threads', and a thread that ended
        // within the measure would have no end to count to.
        m_release.wait(false);
    }

    double m_seconds;
    std::vector<std::shared_ptr<const testmedia::VideoLoop>> m_loops;
    std::vector<std::thread> m_threads;
    std::vector<double> m_used;
    std::atomic<bool> m_release{false};
};

double bareDecode(int n, double seconds, testmedia::Resolution resolution)
{
    BareDecode bare(n, seconds, resolution);
    bare.start();
    return bare.finish();
}

// BENCH_XSERVER_PID: the X server the client draws on (QT_QPA_PLATFORM=xcb
// and its DISPLAY), whose CPU over each measure counts to the client's; 0
// without one, -1 when it cannot be read.
double xServerSeconds()
{
    const QByteArray pid = qgetenv("BENCH_XSERVER_PID");
    return pid.isEmpty() ? 0 : BenchRun::processCpuSeconds(pid.toLongLong());
}

struct GridRun
{
    double cpu = 0;
    double bare = 0;                     // decoded bare in the same seconds, when asked
    double decode = 0, net = 0, gui = 0; // of the client's CPU, by thread kind
    quint64 dropped = 0, painted = 0, playing = 0, decoded = 0, repainted = 0, unpainted = 0;
    quint64 replaced = 0; // of the unpainted, replaced by a newer picture before their paint
    BenchRun::Verdict verdict;
};

// What one window's player and surface had counted at a point of the measure.
struct PaneCount
{
    bool playing = false;
    const void *state = nullptr; // the picture source the surface is bound to
    rodede::InstanceStats stats;
    quint64 painted = 0, repainted = 0, replaced = 0;
};

PaneCount countOf(PreviewVideo *pane)
{
    PaneCount c;
    c.playing = pane->isPlaying() && rodede::instanceStats(pane->playerInstance(), &c.stats);
    const RODedeVideoSurface *surface = pane->surface();
    c.state = surface->boundState().get();
    c.painted = surface->paintedFrames();
    c.repainted = surface->repaintedFrames();
    c.replaced = surface->replacedFrames();
    return c;
}

GridRun gridRun(const std::vector<std::unique_ptr<TreeDevice>> &devices, int channels,
                int layoutIndex, int streamType, double seconds, BareDecode *alongside = nullptr)
{
    QList<LUGroupChannel *> list;
    for (const auto &d : devices)
        for (LUGroupChannel *c : d->groupDevice.channels())
            if (list.size() < channels) {
                c->StreamType = quint16(streamType);
                list << c;
            }
    QStackedWidget window;
    auto *screen = new LUVideoScreen;
    window.addWidget(screen);
    screen->setLayout(*LUVideoScreenLayoutManager::instance()->layoutAt(layoutIndex));
    window.resize(1920, 1080);
    window.show();
    // Channels beyond one page would play in hidden windows; the layouts a
    // user sees hold them all.
    screen->openChannels(list, layoutIndex);
    // Every stream past its first key frame before the measure starts. On a
    // loaded machine the emulator's handshakes can take many seconds, and a
    // measure that starts before every stream plays compares less work.
    GridRun r;
    const auto allPainting = [&] {
        for (PreviewVideoFrame *f : screen->frames())
            if (f->pane()->isPlaying() && f->pane()->surface()->paintedFrames() == 0)
                return false;
        return true;
    };
    const auto waitStart = std::chrono::steady_clock::now();
    BenchRun::runFor(3000);
    while (!allPainting() &&
           std::chrono::steady_clock::now() - waitStart < std::chrono::seconds(60))
        BenchRun::runFor(500);
    if (alongside) {
        // Its measure starts with the client's.
        alongside->start();
        BenchRun::runFor(int(BareDecode::kWarmSeconds * 1000));
    }
    std::vector<PaneCount> before;
    for (PreviewVideoFrame *f : screen->frames())
        before.push_back(countOf(f->pane()));
    BenchRun::CpuMeasure measure;
    measure.start();
    const double x0 = xServerSeconds();
    BenchRun::runFor(int(seconds * 1000));
    const double x1 = xServerSeconds();
    measure.stop();
    BenchRun::Verdict &verdict = r.verdict;
    verdict.refuseIf(x0 < 0 || x1 < 0, "the X server's CPU could not be read");
    if (x0 >= 0 && x1 >= 0)
        r.cpu += x1 - x0;
    // The client is the whole process, threads that ended within the
    // measure too, less the bare side's threads, each alive at both ends.
    std::map<std::string, double> kinds;
    double bare = 0;
    int bareThreads = 0;
    for (const auto &[tid, thread] : measure.threads()) {
        const std::string kind = kindOf(tid, thread.name);
        kinds[kind] += thread.seconds;
        if (kind == "bare") {
            bare += thread.seconds;
            ++bareThreads;
            verdict.refuseIf(!measure.spanned(tid), "a bare thread began within the measure");
        }
    }
    if (alongside)
        verdict.refuseIf(bareThreads != channels,
                         std::to_string(channels - bareThreads) +
                             " bare threads' CPU could not be counted");
    r.cpu += measure.process() - bare;
    r.decode = kinds["decode"];
    r.net = kinds["net"];
    r.gui = kinds["gui"];
    if (alongside)
        r.bare = alongside->finish();
    // Every stream plays through the measure at its rate, in the window it
    // began in; every picture it decoded is handed to the window and painted
    // (those still on their way when the measure ends are not counted
    // either way). A stream that stalled or a window that skipped pictures
    // compares less work with the bare side's.
    const quint64 rate = quint64(seconds * 25);
    for (size_t i = 0; i < size_t(screen->frames().size()); ++i) {
        const PaneCount after = countOf(screen->frames()[qsizetype(i)]->pane());
        const PaneCount &was = before[i];
        if (!was.playing || !after.playing || was.state != after.state)
            continue;
        ++r.playing;
        const quint64 decoded =
            verdict.grown("pictures decoded", was.stats.framesDecoded, after.stats.framesDecoded);
        const quint64 presented = verdict.grown("pictures handed to the window",
                                                was.stats.framesPresented,
                                                after.stats.framesPresented);
        r.decoded += decoded;
        r.dropped += verdict.grown("frames dropped", was.stats.framesDropped,
                                   after.stats.framesDropped);
        r.painted += verdict.grown("pictures painted", was.painted, after.painted);
        r.repainted += verdict.grown("pictures painted again", was.repainted, after.repainted);
        const quint64 replaced =
            verdict.grown("pictures replaced unpainted", was.replaced, after.replaced);
        r.replaced += replaced;
        r.unpainted += replaced + (decoded > presented ? decoded - presented : 0);
        verdict.refuseIf(decoded * 100 < rate * 97,
                         "window " + std::to_string(i + 1) + " decoded " +
                             std::to_string(decoded) + " of the " + std::to_string(rate) +
                             " pictures its stream sent");
    }
    verdict.refuseIf(r.playing < quint64(channels),
                     "only " + std::to_string(r.playing) + " of " + std::to_string(channels) +
                         " streams played through the measure");
    verdict.refuseIf(r.dropped > 0, std::to_string(r.dropped) + " frames dropped by the players");
    verdict.refuseIf(r.unpainted > 0, std::to_string(r.unpainted) + " pictures went unpainted (" +
                                          std::to_string(r.replaced) +
                                          " replaced by a newer one before their paint)");
    screen->stopAllPreview();
    BenchRun::runFor(300);
    window.removeWidget(screen);
    delete screen;
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    // BENCH_XVFB=1: the client draws on an X server of its own, whose CPU
    // counts to the client's.
    XvfbDisplay xserver;
    if (qgetenv("BENCH_XVFB") == "1") {
        if (!xserver.start(QSize(1920, 1080)))
            BenchRun::fail("no X server: " + xserver.error().toStdString());
        xserver.useForQt();
        qputenv("BENCH_XSERVER_PID", QByteArray::number(xserver.pid()));
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TestHome home;
    QApplication app(argc, argv);
    // The client's look: its style sheet and its buttons' pictures, which
    // the paint of a window's control bar draws over the video.
    app.setStyleSheet(clientStyleSheet());
    const BenchRun::Args args(argc, argv);
    const double seconds = args.number(1, 10.0);
    const int pairs = std::max(1, args.integer(2, 5));
    const int channels = std::clamp(args.integer(3, 64), 1, 128);
    const int layoutIndex = args.integer(4, 16);
    const int sub = args.integer(5, 0);
    const bool sameTime = args.integer(6, 1) == 1;
    // Beyond 64 windows only with the edition that allows them.
    Settings::instance()->setEditionFlag(8, channels > 64);
    ClientDb::setUp();
    ServiceSlot<Model_MsgHelper>::instance = new Model_MsgHelper(&app);
    auto *user = new LUUser;
    user->Type = LUUser::SuperUser;
    Service::setCurUser(user);

    const int deviceCount = (channels + ChannelsPerDevice - 1) / ChannelsPerDevice;
    QJsonArray more;
    const QJsonArray users{QJsonObject{{"name", "admin"}, {"password", FleetPassword}}};
    for (int d = 0; d < deviceCount; ++d)
        more.append(DevsimFixture::device(QStringLiteral("nvr%1").arg(d), QStringLiteral("nvr"), {},
                                          {}, {{"users", users}, {"channels", ChannelsPerDevice}}));
    // The loops the emulator sends, encoded here before it starts: the
    // bare side decodes the same ones.
    const auto resolution = sub ? testmedia::Resolution::CIF : testmedia::Resolution::D1;
    BenchRun::useMediaCache();
    for (int c = 0; c < testmedia::ColourCount; ++c)
        testmedia::VideoLoop::ofColour(resolution, c);
    DevsimFixture devsim;
    const QString error = startFleet(&devsim, more);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    TestSessions sessions;
    PaneSessions::install(&sessions);
    std::vector<double> ratios, perPictures;
    {
        std::vector<std::unique_ptr<TreeDevice>> devices;
        for (int d = 0; d < deviceCount; ++d) {
            devices.push_back(std::make_unique<TreeDevice>(
                &sessions, devsim.port(QStringLiteral("nvr%1").arg(d)), 10 + d, ChannelsPerDevice));
            if (!devices.back()->online()) {
                std::fprintf(stderr, "device %d did not log in\n", d);
                return 1;
            }
        }
        std::printf("%4s %9s %9s %6s %6s %6s %6s %6s %8s %8s %8s %8s %8s %9s\n", "pair",
                    "bare cpu", "client", "decode", "net", "gui", "ratio", "/pic", "playing",
                    "dropped", "decoded", "painted", "again", "unpainted");
        int reruns = 0;
        for (int p = 0; p < pairs; ++p) {
            // Every other pair decodes bare first, so that a machine that
            // grows busier or quieter during the run does not favour one
            // side.
            const bool bareFirst = !sameTime && p % 2 == 1;
            const double bareBefore = bareFirst ? bareDecode(channels, seconds, resolution) : 0;
            BareDecode alongside(channels, seconds, resolution);
            const GridRun g = gridRun(devices, channels, layoutIndex, sub ? 1 : 0, seconds,
                                      sameTime ? &alongside : nullptr);
            // A stream whose connection failed (the emulator's handshakes
            // time out on a loaded machine), a stream that stalled, a
            // picture left unpainted or a thread not counted: such a measure
            // is no figure, it runs again, and once the reruns are used up
            // the benchmark fails.
            if (!g.verdict.ok()) {
                std::printf("%4d void: %s\n", p + 1, g.verdict.why().c_str());
                std::fflush(stdout);
                if (++reruns > pairs)
                    BenchRun::fail("pair " + std::to_string(p + 1) + " void after " +
                                   std::to_string(pairs) + " reruns: " + g.verdict.why());
                --p;
                continue;
            }
            const double b = sameTime    ? g.bare
                             : bareFirst ? bareBefore
                                         : bareDecode(channels, seconds, resolution);
            if (b <= 0 || g.cpu <= 0)
                BenchRun::fail("pair " + std::to_string(p + 1) + ": a side's CPU was not counted");
            ratios.push_back(g.cpu / b);
            // The same ratio per decoded picture: a stream that fell behind
            // or caught up during the measure changes the client's work,
            // not the bare side's.
            const double fed = double(channels) * int(seconds * 25);
            const double perPicture =
                g.decoded > 0 && b > 0 ? (g.cpu / double(g.decoded)) / (b / fed) : 0;
            perPictures.push_back(perPicture);
            std::printf(
                "%4d %8.2fs %8.2fs %5.2fs %5.2fs %5.2fs %6.2f %6.2f %8llu %8llu %8llu %8llu "
                "%8llu %9llu\n",
                p + 1, b, g.cpu, g.decode, g.net, g.gui, ratios.back(), perPicture,
                (unsigned long long)g.playing, (unsigned long long)g.dropped,
                (unsigned long long)g.decoded, (unsigned long long)g.painted,
                (unsigned long long)g.repainted, (unsigned long long)g.unpainted);
            std::fflush(stdout);
        }
    }
    PaneSessions::install(nullptr);
    DevCleanup();
    const BenchRun::Spread spread = BenchRun::spreadOf(ratios);
    const BenchRun::Spread perPicture = BenchRun::spreadOf(perPictures);
    std::printf("channels %d layout %d %s: ratio median %.2f min %.2f max %.2f, per decoded "
                "picture median %.2f min %.2f max %.2f, over %d %s\n",
                channels, layoutIndex, sub ? "CIF sub" : "D1 main", spread.median, spread.min,
                spread.max, perPicture.median, perPicture.min, perPicture.max, int(ratios.size()),
                sameTime ? "measures of both sides at the same time" : "pairs");
    return 0;
}
