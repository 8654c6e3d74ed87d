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
// With BENCH_XSERVER_PID naming the X server the client draws on (run it
// with QT_QPA_PLATFORM=xcb and that server's DISPLAY), the server's CPU over
// each measure counts to the client's.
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

// The CPU seconds of this process's threads by kind: the player's decode
// threads, the network threads, the GUI thread and the rest, so that a
// pair's spread shows which part of the client moved.
std::map<std::string, double> cpuByThreadKind()
{
    std::map<std::string, double> out;
    for (const auto &[tid, thread] : BenchRun::threadCpu()) {
        std::string kind = "other";
        if (tid == getpid())
            kind = "gui";
        else if (thread.name.starts_with("rodede"))
            kind = "decode";
        else if (thread.name.starts_with("dodiv-io"))
            kind = "net";
        else if (thread.name.starts_with("bare-decode"))
            kind = "bare";
        out[kind] += thread.seconds;
    }
    return out;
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
    }

    double m_seconds;
    std::vector<std::shared_ptr<const testmedia::VideoLoop>> m_loops;
    std::vector<std::thread> m_threads;
    std::vector<double> m_used;
};

double bareDecode(int n, double seconds, testmedia::Resolution resolution)
{
    BareDecode bare(n, seconds, resolution);
    bare.start();
    return bare.finish();
}

// BENCH_XSERVER_PID: the X server the client draws on (QT_QPA_PLATFORM=xcb
// and its DISPLAY), whose CPU over each measure counts to the client's.
double xServerSeconds()
{
    const QByteArray pid = qgetenv("BENCH_XSERVER_PID");
    return pid.isEmpty() ? 0 : std::max(0.0, BenchRun::processCpuSeconds(pid.toLongLong()));
}

struct GridRun
{
    double cpu = 0;
    double bare = 0;                     // decoded bare in the same seconds, when asked
    double decode = 0, net = 0, gui = 0; // of the client's CPU, by thread kind
    quint64 dropped = 0, painted = 0, playing = 0, decoded = 0, repainted = 0;
};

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
    // Pictures decoded in the measure, beside those painted: a stream that
    // catches up after a stall delivers more than its rate, and more
    // paints than pictures would be repaints of a picture already shown.
    const auto decodedNow = [&](PreviewVideo *pane) -> quint64 {
        rodede::InstanceStats st;
        return pane->isPlaying() && rodede::instanceStats(pane->playerInstance(), &st)
                   ? st.framesDecoded
                   : 0;
    };
    std::vector<quint64> paintedBefore, decodedBefore, repaintedBefore;
    for (PreviewVideoFrame *f : screen->frames()) {
        paintedBefore.push_back(f->pane()->surface()->paintedFrames());
        repaintedBefore.push_back(f->pane()->surface()->repaintedFrames());
        decodedBefore.push_back(decodedNow(f->pane()));
    }
    const std::map<std::string, double> kinds0 = cpuByThreadKind();
    const double x0 = xServerSeconds();
    BenchRun::runFor(int(seconds * 1000));
    std::map<std::string, double> kinds = cpuByThreadKind();
    r.cpu += xServerSeconds() - x0;
    for (const auto &[kind, used] : kinds0)
        kinds[kind] -= used;
    // The client is every thread of the process but the bare side's.
    for (const auto &[kind, used] : kinds)
        if (kind != "bare")
            r.cpu += used;
    r.decode = kinds["decode"];
    r.net = kinds["net"];
    r.gui = kinds["gui"];
    if (alongside)
        r.bare = alongside->finish();
    for (size_t i = 0; i < size_t(screen->frames().size()); ++i) {
        PreviewVideo *pane = screen->frames()[qsizetype(i)]->pane();
        r.painted += pane->surface()->paintedFrames() - paintedBefore[i];
        r.decoded += decodedNow(pane) - decodedBefore[i];
        r.repainted += pane->surface()->repaintedFrames() - repaintedBefore[i];
        rodede::InstanceStats st;
        if (pane->isPlaying() && rodede::instanceStats(pane->playerInstance(), &st)) {
            r.dropped += st.framesDropped;
            ++r.playing;
        }
    }
    screen->stopAllPreview();
    BenchRun::runFor(300);
    window.removeWidget(screen);
    delete screen;
    return r;
}

} // namespace

int main(int argc, char **argv)
{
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
        const auto resolution = sub ? testmedia::Resolution::CIF : testmedia::Resolution::D1;
        testmedia::VideoLoop::get(resolution, 0); // encoded before anything is measured
        std::printf("%4s %9s %9s %6s %6s %6s %6s %6s %8s %8s %8s %8s %8s\n", "pair", "bare cpu",
                    "client", "decode", "net", "gui", "ratio", "/pic", "playing", "dropped",
                    "decoded", "painted", "again");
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
            // time out on a loaded machine) leaves less work than the bare
            // side does: such a pair is no figure, it runs again.
            if (g.playing < quint64(channels) && reruns < 2 * pairs) {
                std::printf("%4d only %llu of %d streams played: run again\n", p + 1,
                            (unsigned long long)g.playing, channels);
                ++reruns;
                --p;
                continue;
            }
            const double b = sameTime    ? g.bare
                             : bareFirst ? bareBefore
                                         : bareDecode(channels, seconds, resolution);
            ratios.push_back(b > 0 ? g.cpu / b : 0);
            // The same ratio per decoded picture: a stream that fell behind
            // or caught up during the measure changes the client's work,
            // not the bare side's.
            const double fed = double(channels) * int(seconds * 25);
            const double perPicture =
                g.decoded > 0 && b > 0 ? (g.cpu / double(g.decoded)) / (b / fed) : 0;
            perPictures.push_back(perPicture);
            std::printf(
                "%4d %8.2fs %8.2fs %5.2fs %5.2fs %5.2fs %6.2f %6.2f %8llu %8llu %8llu %8llu "
                "%8llu\n",
                p + 1, b, g.cpu, g.decode, g.net, g.gui, ratios.back(), perPicture,
                (unsigned long long)g.playing, (unsigned long long)g.dropped,
                (unsigned long long)g.decoded, (unsigned long long)g.painted,
                (unsigned long long)g.repainted);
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
