// N D1 live streams at 25 fps: fed through RODedeInputNetFrame into video
// windows of a 32-window grid, against bare libavcodec decoding of the same
// packets at the same pace, in the same run. Prints CPU time of both, the
// ratio, frames dropped and memory per instance.
//
// Usage: bench_player [seconds per phase, default 10] [stream counts, default 8 16 32]
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.

#include "rodede/rodede.h"
#include "rodede/rodedetest.h"
#include "rodede/rodedevideosurface.h"
#include "testmedia/testmedia.h"
#include "testpictures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGridLayout>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <sys/resource.h>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

// Adds user and system time over all threads of the process, including threads already joined, so
// the difference of two calls covers decoders and feeders that have ended in between. With 2 s + 1
// s and 500000 µs + 250000 µs it returns 3.75.
double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Takes the kernel's figure in kB from its line, so "VmRSS:  204800 kB" gives 200. Returns 0 when
// the file can't be opened or has no such line.
double rssMiB()
{
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// Calls `frame(i)` for frames 0, 1, ... at 25 per second until `seconds` pass.
template <typename F> int paced(double seconds, F frame)
{
    const auto start = std::chrono::steady_clock::now();
    const int total = int(seconds * 25);
    for (int i = 0; i < total; ++i) {
        // Each deadline counts from the start, not from the previous frame, so a late call is
        // followed by quicker ones and the delay doesn't add up. For 10 seconds there are 250
        // calls, the last due at 9.96 s.
        std::this_thread::sleep_until(start + std::chrono::microseconds(int64_t(i) * 40000));
        frame(i);
    }
    return total;
}

// Only eight different loops are used: with 32 streams, each one serves four of them.
std::vector<std::shared_ptr<const testmedia::VideoLoop>> loops(int n)
{
    std::vector<std::shared_ptr<const testmedia::VideoLoop>> out;
    for (int i = 0; i < n; ++i)
        out.push_back(testmedia::VideoLoop::get(testmedia::Resolution::D1, i % 8));
    return out;
}

struct BareResult
{
    double cpu = 0;
    long decoded = 0;
};

BareResult bare(int n, double seconds)
{
    const auto ls = loops(n);
    std::atomic<long> decoded{0};
    const double cpu0 = cpuSeconds();
    std::vector<std::thread> threads;
    for (int s = 0; s < n; ++s) {
        // Each thread adds its total once, when its loop has ended, so `decoded` is complete only
        // after the joins below.
        threads.emplace_back(
            [&, s] { decoded += benchpictures::decodePaced(*ls[size_t(s)], seconds); });
    }
    for (auto &t : threads)
        t.join();
    return {cpuSeconds() - cpu0, decoded};
}

// `refused` is counted by the feeders and `painted` by the windows; the other counts are sums of
// the instances' own statistics.
struct PlayerResult
{
    double cpu = 0;
    quint64 in = 0, dropped = 0, decoded = 0, presented = 0, painted = 0, refused = 0;
    double mibPerInstance = 0;
};

PlayerResult player(int n, double seconds)
{
    const auto ls = loops(n);
    // A 32-window grid of a 1920 x 1080 screen: 8 x 4 windows of 240 x 270.
    QWidget grid;
    auto *layout = new QGridLayout(&grid);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    std::vector<RODedeVideoSurface *> windows;
    for (int i = 0; i < 32; ++i) {
        auto *w = new RODedeVideoSurface;
        layout->addWidget(w, i / 8, i % 8);
        windows.push_back(w);
    }
    grid.resize(1920, 1080);
    grid.show();
    QCoreApplication::processEvents();

    // Read once the grid is shown and the loops are fetched, so that their memory isn't charged to
    // the instances.
    const double rss0 = rssMiB();
    std::vector<RODedePort> ports;
    for (int s = 0; s < n; ++s) {
        const RODedePort port = RODedeCreatePlayInstance(RODEDE_KIND_LIVE);
        RODedeSetPlayWnd(port, windows[size_t(s % 32)]);
        RODedeStartPlay(port);
        RODedeSetCushionRange(port, 1, 300);
        ports.push_back(port);
    }
    std::atomic<quint64> refused{0};
    std::atomic<int> running{n};
    // Taken after the instances are set up, so the figure covers feeding, decoding and painting,
    // but not their creation.
    const double cpu0 = cpuSeconds();
    std::vector<std::thread> feeders;
    const int64_t base = 1710064800000000LL;
    for (int s = 0; s < n; ++s) {
        // The feeders sleep between frames, so they need threads of their own: this thread must
        // stay free to run the event loop that paints. They use `ports`, `refused` and `running`
        // by reference and must be joined before any of these goes.
        feeders.emplace_back([&, s] {
            testmedia::StreamReplayer stream(ls[size_t(s)], base);
            paced(seconds, [&](int) {
                const auto f = stream.next();
                // A refused frame is counted and not sent again; the next tick goes on with the
                // stream's next frame.
                if (RODedeInputNetFrame(ports[size_t(s)], f.data(), int(f.size())) != RODEDE_OK)
                    ++refused;
            });
            --running;
        });
    }
    // The GUI thread paints while the feeders run, then a little longer.
    QEventLoop loop;
    QTimer check;
    // Polls every 100 ms. Once the last feeder is done, each tick starts another 500 ms timer; the
    // first to fire ends the loop, and the rest are dropped with `loop`, their receiver.
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (running == 0)
            QTimer::singleShot(500, &loop, &QEventLoop::quit);
    });
    check.start(100);
    loop.exec();
    check.stop();
    for (auto &t : feeders)
        t.join();

    PlayerResult r;
    r.cpu = cpuSeconds() - cpu0;
    // Read while the instances still exist, since their buffers are what is being measured.
    r.mibPerInstance = (rssMiB() - rss0) / n;
    r.refused = refused;
    for (RODedePort port : ports) {
        rodede::InstanceStats st;
        // The statistics are fetched by port, so this has to come before the port is destroyed
        // below.
        rodede::instanceStats(port, &st);
        r.in += st.framesIn;
        r.dropped += st.framesDropped;
        r.decoded += st.framesDecoded;
        r.presented += st.framesPresented;
        RODedeDestroyPlayInstance(port);
    }
    for (auto *w : windows)
        r.painted += w->paintedFrames();
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    // Must precede the QApplication, which picks its platform plugin while it is constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    std::vector<int> counts;
    for (int i = 2; i < argc; ++i)
        counts.push_back(std::atoi(argv[i]));
    if (counts.empty())
        counts = {8, 16, 32};
    RODedeInitPlayLib(0, 0, 0);
    loops(8); // encode before anything is measured
    std::printf("%7s %9s %9s %6s %8s %8s %8s %8s %8s %8s %9s\n", "streams", "bare cpu", "rodede",
                "ratio", "fed", "decoded", "dropped", "refused", "shown", "painted", "MiB/inst");
    for (int n : counts) {
        const BareResult b = bare(n, seconds);
        const PlayerResult p = player(n, seconds);
        std::printf("%7d %8.2fs %8.2fs %6.2f %8llu %8llu %8llu %8llu %8llu %8llu %9.1f\n", n, b.cpu,
                    p.cpu, b.cpu > 0 ? p.cpu / b.cpu : 0.0, (unsigned long long)p.in,
                    (unsigned long long)p.decoded, (unsigned long long)p.dropped,
                    (unsigned long long)p.refused, (unsigned long long)p.presented,
                    (unsigned long long)p.painted, p.mibPerInstance);
        std::fflush(stdout);
        // The ratio compares equal work only if both sides decoded the same number of frames, so a
        // difference is printed under the row.
        if (b.decoded != long(p.decoded))
            std::printf("        (bare decoded %ld frames)\n", b.decoded);
    }
    RODedeDeinitPlayLib();
    return 0;
}
