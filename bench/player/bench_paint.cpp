// The GUI thread's cost of showing pictures: video windows in the grid of
// the 128-window layout of a 1920 x 1080 window (twelve by twelve cells,
// two of them three cells wide and high), each handed a decoded CIF
// picture 25 times a second by feeder threads, as the player's decode
// threads do. Prints the GUI thread's CPU per painted picture and the
// pictures painted against those handed over.
//
// Usage: bench_paint [seconds, default 10] [rounds, default 5]
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.

#include "benchrun.h"
#include "rodede/rodedevideosurface.h"
#include "testpictures.h"

#include <QApplication>
#include <QGridLayout>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

double threadCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The cells of the 128-window layout: two blocks of three by three at the
// top left, the rest single cells.
std::vector<QRect> cells()
{
    std::vector<QRect> out{{0, 0, 3, 3}, {3, 0, 3, 3}};
    for (int row = 0; row < 12; ++row)
        for (int col = 0; col < 12; ++col)
            if (row >= 3 || col >= 6)
                out.emplace_back(col, row, 1, 1);
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const BenchRun::Args args(argc, argv);
    const double seconds = args.number(1, 10);
    const int rounds = args.integer(2, 5);
    std::vector<AVFrame *> pictures = benchpictures::decodeLoop(testmedia::Resolution::CIF);
    if (pictures.empty()) {
        std::fprintf(stderr, "no test pictures decoded\n");
        return 1;
    }

    QWidget window;
    auto *grid = new QGridLayout(&window);
    grid->setContentsMargins(1, 1, 1, 1);
    grid->setSpacing(0);
    std::vector<RODedeVideoSurface *> surfaces;
    std::vector<std::shared_ptr<rodede::RenderState>> states;
    for (const QRect &cell : cells()) {
        // A frame with a one-pixel border around the video, as the grid's.
        auto *frame = new QWidget;
        auto *inner = new QGridLayout(frame);
        inner->setContentsMargins(1, 1, 1, 1);
        auto *surface = new RODedeVideoSurface;
        inner->addWidget(surface);
        grid->addWidget(frame, cell.y(), cell.x(), cell.height(), cell.width());
        surfaces.push_back(surface);
    }
    window.resize(1920, 1080);
    window.show();
    BenchRun::runFor(300);
    for (RODedeVideoSurface *surface : surfaces) {
        states.push_back(std::make_shared<rodede::RenderState>());
        surface->bind(states.back());
    }

    // One feeder per core's worth of windows, each window at 25 pictures a
    // second, spread over the 40 ms.
    const int feeders = 4;
    std::atomic<bool> running{true};
    std::atomic<long> offered{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < feeders; ++t) {
        threads.emplace_back([&, t] {
            const auto start = std::chrono::steady_clock::now();
            for (long tick = 0; running; ++tick) {
                for (size_t w = size_t(t); w < states.size() && running; w += feeders) {
                    const auto due = start + std::chrono::microseconds(tick * 40000 +
                                                                       int64_t(w) * 40000 / 128);
                    std::this_thread::sleep_until(due);
                    states[w]->offer(pictures[size_t(tick + long(w)) % pictures.size()]);
                    ++offered;
                }
            }
        });
    }
    BenchRun::runFor(2000);
    std::vector<double> perPicture;
    for (int r = 0; r < rounds; ++r) {
        quint64 painted0 = 0;
        for (RODedeVideoSurface *s : surfaces)
            painted0 += s->paintedFrames();
        const long offered0 = offered;
        const double gui0 = threadCpuSeconds();
        const double all0 = BenchRun::cpuSeconds();
        BenchRun::runFor(int(seconds * 1000));
        const double gui = threadCpuSeconds() - gui0;
        const double all = BenchRun::cpuSeconds() - all0;
        quint64 painted = 0;
        for (RODedeVideoSurface *s : surfaces)
            painted += s->paintedFrames();
        painted -= painted0;
        perPicture.push_back(painted ? gui * 1e6 / double(painted) : 0);
        std::printf("round %d: GUI thread %.2f s, process %.2f s, painted %llu of %ld handed "
                    "over: %.2f µs per painted picture\n",
                    r + 1, gui, all, static_cast<unsigned long long>(painted), offered - offered0,
                    perPicture.back());
        std::fflush(stdout);
    }
    running = false;
    for (std::thread &t : threads)
        t.join();
    const BenchRun::Spread s = BenchRun::spreadOf(perPicture);
    std::printf("GUI thread µs per painted picture: median %.2f min %.2f max %.2f\n", s.median,
                s.min, s.max);
    for (RODedeVideoSurface *surface : surfaces)
        surface->bind(nullptr);
    benchpictures::freeAll(pictures);
    return 0;
}
