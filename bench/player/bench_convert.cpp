// One thread's cost of bringing a decoded picture to its window: the test
// pictures of CIF and D1 streams scaled to the cell sizes of the 16-, 64-
// and 128-window layouts of a 1920 x 1080 screen, as the player's decode
// threads do it, and converted to colour into the cell of a screen's
// pixels, as the window's paint does it. The source of each picture has
// just been read through (the decoder wrote it moments before on the same
// core); the scaled picture is the window's spare, taken in turn from as
// many as the layout has windows (two each), so it comes from far caches
// as it does after a paint on the GUI thread.
//
// Usage: bench_convert [pictures per case, default 10000] [rounds, default 5]
//                      [only case n, 1 for the first; default all]
// Prints the median µs per picture for every case and round, then the
// median, min and max over the rounds.

#include "benchrun.h"
#include "rodede/pictures.h"
#include "testpictures.h"

#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace {

struct Case
{
    const char *name;
    testmedia::Resolution source;
    int width, height;
    int windows;
};

// The cells inside their one-pixel frame borders.
const Case kCases[] = {
    {"CIF to a 128-window cell", testmedia::Resolution::CIF, 158, 88, 128},
    {"CIF to 120 x 98", testmedia::Resolution::CIF, 120, 98, 128},
    {"D1 to a 64-window cell", testmedia::Resolution::D1, 238, 133, 64},
    {"D1 to a 16-window cell", testmedia::Resolution::D1, 478, 268, 16},
};

// Reads every byte of the picture, as the decoder's writes leave it cached.
unsigned touch(const AVFrame *f)
{
    unsigned sum = 0;
    for (int plane = 0; plane < 3; ++plane) {
        const int rows = plane ? (f->height + 1) / 2 : f->height;
        const int width = plane ? (f->width + 1) / 2 : f->width;
        for (int y = 0; y < rows; ++y) {
            const uint8_t *row = f->data[plane] + ptrdiff_t(y) * f->linesize[plane];
            for (int x = 0; x < width; x += 64)
                sum += row[x];
        }
    }
    return sum;
}

// The median µs of `count` conversions: a thread of the shared machine that
// loses its core now and then would move a mean by more than the change
// measured.
double measure(const Case &c, const std::vector<AVFrame *> &pictures, int count, unsigned *check)
{
    std::vector<rodede::WindowPicturePtr> spares(size_t(2 * c.windows));
    QImage screen(1920, 1080, QImage::Format_RGB32);
    screen.fill(Qt::black);
    const int columns = std::max(1, 1920 / (c.width + 2));
    SwsContext *sws = nullptr;
    std::vector<double> spent;
    spent.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const AVFrame *f = pictures[size_t(i) % pictures.size()];
        *check += touch(f);
        rodede::WindowPicturePtr &spare = spares[size_t(i) % spares.size()];
        const int cell = i % c.windows;
        const QPoint at(1 + (cell % columns) * (c.width + 2), 1 + (cell / columns) * (c.height + 2));
        const auto start = std::chrono::steady_clock::now();
        spare =
            rodede::toWindowPicture(f, &sws, 0, 0, 0, 0, c.width, c.height, false, std::move(spare));
        if (spare)
            spare->toRgb32(QRect(QPoint(0, 0), spare->size()),
                           screen.scanLine(at.y() % (1080 - c.height)) + at.x() % (1920 - c.width) * 4,
                           screen.bytesPerLine());
        spent.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
        *check += screen.constBits()[(i * 4) % screen.sizeInBytes()];
    }
    sws_freeContext(sws);
    return BenchRun::spreadOf(std::move(spent)).median;
}

} // namespace

int main(int argc, char **argv)
{
    const BenchRun::Args args(argc, argv);
    const int count = args.integer(1, 10000);
    const int rounds = args.integer(2, 5);
    const int only = args.integer(3, 0);
    std::vector<AVFrame *> cif = benchpictures::decodeLoop(testmedia::Resolution::CIF);
    std::vector<AVFrame *> d1 = benchpictures::decodeLoop(testmedia::Resolution::D1);
    if (cif.empty() || d1.empty()) {
        std::fprintf(stderr, "no test pictures decoded\n");
        return 1;
    }
    unsigned check = 0;
    for (const Case &c : kCases) {
        if (only > 0 && &c != &kCases[only - 1])
            continue;
        const auto &pictures = c.source == testmedia::Resolution::CIF ? cif : d1;
        std::vector<double> perPicture;
        std::printf("%-26s %3d x %3d:", c.name, c.width, c.height);
        for (int r = 0; r < rounds; ++r) {
            perPicture.push_back(measure(c, pictures, count, &check));
            std::printf(" %6.2f", perPicture.back());
            std::fflush(stdout);
        }
        const BenchRun::Spread s = BenchRun::spreadOf(perPicture);
        std::printf("  µs; median %.2f min %.2f max %.2f\n", s.median, s.min, s.max);
    }
    std::printf("(check %u)\n", check);
    benchpictures::freeAll(cif);
    benchpictures::freeAll(d1);
    return 0;
}
