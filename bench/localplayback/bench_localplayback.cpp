// Sixteen D1 record files written by our recorder, played synchronised on
// the local playback page (sixteen windows, the master clock, the time line),
// against bare libavcodec decoding of the same packets at the same pace.
// Each run measures both, one after the other, the side that goes first
// changing from run to run, so that the machine's load weighs on both
// alike. Prints CPU time of both, the ratio, the ratio per decoded frame
// (the windows may end a phase a few frames off the bare decoders), and per
// run the frames the windows decoded, showed and painted against the frames
// the files hold up to the played position. A run in which any window did
// not play through the phase, or a picture decoded within it went unpainted
// (never handed to its window, or replaced by a newer one before the window
// painted it), is void and runs again; after as many reruns as runs the
// benchmark fails (exit 3) with the reason: its CPU would not be what a user
// pays.
//
// Usage: bench_localplayback [seconds per phase, default 10] [runs, default 5]
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.

#include "localplayback/localplayfixture.h"

#include "benchrun.h"
#include "testpictures.h"

#include "data/lugroupchannel.h"
#include "device/devicefacade.h"
#include "localplayback/widget_local_playback.h"
#include "localrecord/filesearch.h"
#include "localrecord/lutreemodel.h"
#include "rodede/rodede.h"
#include "rodede/rodedetest.h"
#include "rodede/rodedevideosurface.h"
#include "support/testhome.h"
#include "testmedia/testmedia.h"
#include "widgets/lucalendar.h"

#include <QApplication>
#include <QCheckBox>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>


using BenchRun::cpuSeconds;

namespace {

constexpr int Files = 16;
constexpr int SixteenWindows = 7; // layout index
constexpr qint64 Device = 5;
const QDateTime Start(QDate(2024, 3, 10), QTime(10, 0), Qt::UTC);

std::shared_ptr<const testmedia::VideoLoop> loopOf(int file)
{
    return testmedia::VideoLoop::get(testmedia::Resolution::D1, file % 8);
}

// The same packets as the files, decoded by one thread per file at 25 per
// second.
double bareDecode(double seconds, long *decodedOut)
{
    std::atomic<long> decoded{0};
    const double cpu0 = cpuSeconds();
    std::vector<std::thread> threads;
    for (int s = 0; s < Files; ++s) {
        threads.emplace_back(
            [&, s] { decoded += benchpictures::decodePaced(*loopOf(s), seconds); });
    }
    for (auto &t : threads)
        t.join();
    *decodedOut = decoded;
    return cpuSeconds() - cpu0;
}

struct PageRun
{
    double cpu = 0;
    quint64 expected = 0, decoded = 0, presented = 0, painted = 0, unpainted = 0;
    quint64 replaced = 0; // of the unpainted, replaced by a newer picture before their paint
    qint64 spreadMs = 0; // largest difference of played times
    BenchRun::Verdict verdict;
};

// What a window's player and surface had counted at a point of the phase.
struct WindowCount
{
    bool playing = false;
    const void *state = nullptr;
    rodede::InstanceStats stats;
    quint64 painted = 0, replaced = 0;
};

WindowCount countOf(const Widget_local_Playback_Video *w)
{
    WindowCount c;
    c.playing = w->playHandle() && rodede::instanceStats(w->playHandle(), &c.stats);
    if (const RODedeVideoSurface *surface = RODedeVideoSurface::forWindow(w->videoSurface())) {
        c.state = surface->boundState().get();
        c.painted = surface->paintedFrames();
        c.replaced = surface->replacedFrames();
    }
    return c;
}

qint64 playedUs(const Widget_local_Playback_Video *w)
{
    return w->session() ? DevGetCurPlayedTime(w->session(), w->playHandle(), 256, 0) : 0;
}

PageRun playPage(widget_local_playback &page, double seconds)
{
    PageRun r;
    QList<qint64> channels;
    for (int c = 1; c <= Files; ++c)
        channels << c;
    LocalPlayFixture::choose(channels);
    page.searchRecFilesByDay();
    page.syncBox()->setChecked(true);
    const double cpu0 = cpuSeconds();
    page.play();
    if (!page.syncMaster()) {
        r.verdict.refuseIf(true, "the page did not start its synchronised play");
        return r;
    }
    std::vector<WindowCount> before;
    for (int k = 0; k < Files; ++k)
        before.push_back(countOf(page.windows()[k]));
    BenchRun::runFor(int(seconds * 1000));
    r.cpu = cpuSeconds() - cpu0;
    const qint64 startUs = qint64(dateTimeToMicroseconds(Start));
    qint64 low = 0, high = 0;
    BenchRun::Verdict &verdict = r.verdict;
    for (int k = 0; k < Files; ++k) {
        const Widget_local_Playback_Video *w = page.windows()[k];
        const WindowCount after = countOf(w);
        const WindowCount &was = before[size_t(k)];
        const qint64 played = playedUs(w);
        const std::string window = "window " + std::to_string(k + 1);
        verdict.refuseIf(!was.playing || !after.playing || played <= 0,
                         window + " did not play through the phase");
        verdict.refuseIf(was.state != after.state || !after.state,
                         window + " changed its picture source within the phase");
        if (!after.playing)
            continue;
        low = low ? std::min(low, played) : played;
        high = std::max(high, played);
        // Every picture decoded within the phase is handed to the window
        // and painted; those on their way when it ends count either way.
        const quint64 decoded = verdict.grown("pictures decoded", was.stats.framesDecoded,
                                              after.stats.framesDecoded);
        const quint64 presented = verdict.grown("pictures handed to the window",
                                                was.stats.framesPresented,
                                                after.stats.framesPresented);
        const quint64 painted = verdict.grown("pictures painted", was.painted, after.painted);
        const quint64 replaced =
            verdict.grown("pictures replaced unpainted", was.replaced, after.replaced);
        const quint64 unpainted = replaced + (decoded > presented ? decoded - presented : 0);
        r.replaced += replaced;
        verdict.refuseIf(painted == 0, window + " painted no picture");
        r.painted += painted;
        r.unpainted += unpainted;
        r.expected += quint64((played - startUs) / 40000 + 1);
        r.decoded += after.stats.framesDecoded;
        r.presented += after.stats.framesPresented;
    }
    verdict.refuseIf(r.unpainted > 0, std::to_string(r.unpainted) + " pictures went unpainted (" +
                                          std::to_string(r.replaced) +
                                          " replaced by a newer one before their paint)");
    r.spreadMs = (high - low) / 1000;
    page.stop();
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TestHome home;
    QApplication app(argc, argv);
    const BenchRun::Args args(argc, argv);
    const double seconds = std::max(1.0, args.number(1, 10.0));
    const int runs = std::max(1, args.integer(2, 5));
    RODedeInitPlayLib(0, 0, 0);
    LocalPlayFixture::setUp(&app);

    // The files are written before anything is measured, a little longer
    // than a phase so that no window reaches the end of its list.
    QTemporaryDir dir;
    for (int c = 1; c <= Files; ++c) {
        const QString path = dir.filePath(
            QStringLiteral("cam_CH%1_1_%2_%1_20240310100000.rf").arg(c).arg(Device));
        LocalPlayFixture::GrowingRecord record(path, Start, loopOf(c - 1));
        const int length = int(seconds) + 3;
        const bool started = record.started();
        bool fed = started;
        for (int second = 0; fed && second < length; ++second)
            fed = record.feed(1);
        if (!fed || !record.stop()) {
            std::fprintf(stderr, "could not write %s (%s)\n", qPrintable(path),
                         !started ? "no record" : !fed ? "frames refused" : "not closed");
            return 1;
        }
        LocalPlayFixture::addIndexRow(Device, c, path, Start, Start.addSecs(length));
    }
    LUTreeModel::instance()->reload();

    widget_local_playback page;
    page.resize(1920, 1080);
    page.show();
    page.calendar()->setSelectedDate(Start.date());
    page.switchVideoLayout(SixteenWindows);
    QCoreApplication::processEvents();

    std::printf("%3s %9s %9s %6s %9s %9s %9s %9s %9s %9s %9s\n", "run", "bare cpu", "page cpu",
                "ratio", "per frame", "expected", "decoded", "shown", "painted", "unpainted",
                "spread");
    std::vector<double> ratios;
    std::vector<double> frameRatios;
    int reruns = 0;
    for (int run = 1; run <= runs; ++run) {
        long bareFrames = 0;
        double bare = 0;
        PageRun p;
        if (run % 2 == 1) {
            bare = bareDecode(seconds, &bareFrames);
            p = playPage(page, seconds);
        } else {
            p = playPage(page, seconds);
            bare = bareDecode(seconds, &bareFrames);
        }
        // A window that did not play or left a picture unpainted: the CPU
        // would not be what a user pays for sixteen windows. The run goes
        // again, as often as there are runs.
        if (!p.verdict.ok()) {
            std::printf("%3d void: %s\n", run, p.verdict.why().c_str());
            std::fflush(stdout);
            if (++reruns > runs)
                BenchRun::fail("run " + std::to_string(run) + " void after " +
                               std::to_string(runs) + " reruns: " + p.verdict.why());
            --run;
            continue;
        }
        if (bare <= 0 || bareFrames <= 0)
            BenchRun::fail("run " + std::to_string(run) + ": the bare side decoded nothing");
        ratios.push_back(p.cpu / bare);
        frameRatios.push_back(p.decoded > 0
                                  ? (p.cpu / double(p.decoded)) / (bare / double(bareFrames))
                                  : 0.0);
        std::printf("%3d %8.2fs %8.2fs %6.2f %9.2f %9llu %9llu %9llu %9llu %9llu %7lldms\n", run,
                    bare, p.cpu, ratios.back(), frameRatios.back(), (unsigned long long)p.expected,
                    (unsigned long long)p.decoded, (unsigned long long)p.presented,
                    (unsigned long long)p.painted, (unsigned long long)p.unpainted,
                    (long long)p.spreadMs);
        std::fflush(stdout);
    }
    const BenchRun::Spread ratio = BenchRun::spreadOf(ratios);
    const BenchRun::Spread perFrame = BenchRun::spreadOf(frameRatios);
    std::printf("ratio median %.2f min %.2f max %.2f over %d runs\n", ratio.median, ratio.min,
                ratio.max, runs);
    std::printf("per frame median %.2f min %.2f max %.2f\n", perFrame.median, perFrame.min,
                perFrame.max);
    return 0;
}
