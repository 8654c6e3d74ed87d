// The motion page's live preview with its zone drawn by the page's draw
// callback against the same channel previewed into a plain widget, over
// loopback in one run: process CPU over a phase of each, in interleaved
// pairs (the side that goes first changes from pair to pair). The zone is
// the full 44 x 36 grid with every cell set ("grid"), or four areas
// ("areas"). Every phase must paint pictures, or it fails.
// Target: page / plain <= 1.2.
//
// Usage: bench_motionpreview [grid|areas] [seconds per phase, default 5]
//        [pairs, default 5]

#include "benchrun.h"
#include "remoteconfig/remoteconfigfixture.h"

#include "device/configrecords.h"
#include "remoteconfig/alarms/motionpage.h"
#include "remoteconfig/framework/pagepreview.h"
#include "remoteconfig/framework/remotedeviceinfo.h"
#include "remoteconfig/framework/remotesetwidget.h"
#include "remoteconfig/framework/rubberwidget.h"
#include "remoteconfig/remoteconfigdialogbase.h"
#include "rodede/rodedevideosurface.h"
#include "support/testhome.h"

#include "dodiv/dodivalarms.h"

#include <QApplication>
#include <QJsonArray>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace RemoteConfigTest;
using BenchRun::cpuSeconds;

namespace {

constexpr int Motion = 15;

// A default Phase doubles as the failure result: zero painted pictures makes main() stop the run.
struct Phase
{
    double cpu = 0;
    quint64 painted = 0;
};

// Looks the surface up afresh on each call, and counts 0 while the window has none, so it can be
// polled before the preview has started drawing.
quint64 paintedOf(QWidget *window)
{
    const RODedeVideoSurface *surface = RODedeVideoSurface::forWindow(window);
    return surface ? surface->paintedFrames() : 0;
}

// Takes the differences of two running counters, process CPU and painted pictures, across the
// phase. Waiting for the first picture keeps dialog construction, page opening and stream start
// out of the figure.
Phase measure(QWidget *window, double seconds)
{
    Phase p;
    // No picture within 15 seconds returns the zeroed Phase.
    if (!BenchRun::waitUntil([&] { return paintedOf(window) > 0; }, 15000))
        return p;
    const quint64 painted0 = paintedOf(window);
    const double cpu0 = cpuSeconds();
    BenchRun::runFor(int(seconds * 1000));
    p.cpu = cpuSeconds() - cpu0;
    p.painted = paintedOf(window) - painted0;
    return p;
}

// Opens a fresh dialog for every phase, clicks through to the motion page and measures the preview
// that the page starts by itself. An empty Phase comes back if the page is absent, its preview is
// not running, or its zone has the wrong form.
Phase pagePhase(LUDevice *device, bool areas, double seconds)
{
    RemoteConfigDialogBase dialog(device);
    dialog.show();
    RemoteSetWidget *window = dialog.remoteSetWidget();
    if (QPushButton *button = window->pageButton(Motion))
        button->click();
    auto *page = qobject_cast<MotionPage *>(window->page(Motion));
    if (!page || !page->preview().running())
        return {};
    // Grid case only: sets every cell so the callback has the whole grid to draw. The area case
    // leaves the planted areas as read from the device.
    if (!areas)
        page->zoneEditor()->selectAllZones();
    // Guards against measuring the wrong drawing: the page must hold the area form exactly when
    // areas were asked for.
    if (areas != page->grid().areas())
        return {};
    const Phase p = measure(page->zoneEditor(), seconds);
    page->stopPreview();
    return p;
}

// The baseline: the same device and channel through PagePreview into a bare QWidget of the
// editor's size, with no zone drawn over it.
Phase plainPhase(LUDevice *device, const RemoteDeviceInfo &info, QSize size, double seconds)
{
    QWidget plain;
    plain.resize(size);
    plain.show();
    // Declared after the widget, so it is destroyed before the widget it paints into, on the early
    // return as well.
    PagePreview preview;
    PagePreview::Request request;
    request.channel = 0;
    request.streamType = 1;
    request.buffering = 8;
    request.receiver = &plain;
    if (!preview.start(device->getSession(), &info, request, &plain))
        return {};
    const Phase p = measure(&plain, seconds);
    preview.stop();
    return p;
}

// Channel 1's record in the area form with four areas.
bool plantAreas(DevsimFixture &devsim)
{
    const QJsonObject reply = devsim.command(
        {{"cmd", "param"}, {"device", "nvr"}, {"id", int(DODIV_PARAM_MOTION)}});
    QJsonArray elements = reply.value("elements").toArray();
    if (elements.isEmpty())
        return false;
    QByteArray first = QByteArray::fromBase64(elements.at(0).toString().toLatin1());
    MotionRecord r;
    std::memcpy(&r, first.constData(), sizeof r);
    r.grid_rows = r.grid_columns = 200;
    MotionAreas a;
    // Leaves every area beyond the four set below marked as not present.
    std::memset(&a, 0, sizeof a);
    // The first two values step to (40, 40), (200, 160), (360, 280) and (520, 400); the steps of
    // 160 and 120 are larger than the fixed 120 and 90 that follow.
    for (int i = 0; i < 4; ++i) {
        a.present[i] = 1;
        a.rect[i][0] = qint16(40 + 160 * i);
        a.rect[i][1] = qint16(40 + 120 * i);
        a.rect[i][2] = 120;
        a.rect[i][3] = 90;
    }
    // The area form shares the record's zone bytes with the grid form, so the areas are copied
    // over the cells.
    std::memcpy(r.zone, &a, sizeof a);
    // Only the first element changes; the others are sent back as they were read.
    elements[0] = QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(&r), sizeof r).toBase64());
    return devsim.ok({{"cmd", "param"}, {"device", "nvr"}, {"id", int(DODIV_PARAM_MOTION)},
                      {"elements", elements}});
}

} // namespace

int main(int argc, char **argv)
{
    TestHome home;
    QApplication app(argc, argv);
    const BenchRun::Args args(argc, argv);
    // Any first word other than "areas" selects the grid. The numbers sit at fixed positions 2 and
    // 3, so giving the seconds requires giving the case word too.
    const bool areas = argc > 1 && QByteArray(argv[1]) == "areas";
    const double seconds = std::max(1.0, args.number(2, 5.0));
    const int pairs = std::max(1, args.integer(3, 5));
    initClient();
    DevsimFixture devsim;
    // Grid form 1 (44 x 36) or 2 (rows and columns from the record).
    const QJsonObject form{{"221", areas ? 2 : 1}};
    const QString error = startRemoteFleet(
        &devsim, {fleetDevice("nvr", "nvr", {{"channels", 4}, {"infoBytes", form}})});
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // Planted before the login, so the device holds the areas before any page reads its motion
    // record.
    if (areas && !plantAreas(devsim)) {
        std::fprintf(stderr, "the areas could not be planted\n");
        return 1;
    }
    auto device = loggedIn(devsim, QStringLiteral("nvr"));
    if (!device) {
        std::fprintf(stderr, "the recorder did not come online\n");
        return 1;
    }
    // Both sides preview channel index 0, so neither phase can start until the recorder reports
    // that channel connected.
    if (!BenchRun::waitUntil([&] { return device->channelConnectState(0) == 2; }, 15000)) {
        std::fprintf(stderr, "channel 1 did not come online\n");
        return 1;
    }
    RemoteDeviceInfo info;
    info.session = device->getSession();
    if (device->queryDevInfo(info.session, info.block) != 0) {
        std::fprintf(stderr, "no device information\n");
        return 1;
    }
    const QSize size(MotionPage::EditorWidth, MotionPage::EditorHeight);
    std::printf("%s, picture %dx%d, %.0f s per phase\n", areas ? "four areas" : "44 x 36 grid",
                size.width(), size.height(), seconds);
    std::printf("%4s %10s %10s %8s %8s %6s\n", "pair", "page cpu", "plain cpu", "painted",
                "painted", "ratio");
    std::vector<double> ratios;
    for (int pair = 1; pair <= pairs; ++pair) {
        Phase page, plain;
        // Odd pairs run the page first, even pairs the plain widget, so drift in the machine's
        // load does not always favour one side.
        if (pair % 2 == 1) {
            page = pagePhase(device.get(), areas, seconds);
            plain = plainPhase(device.get(), info, size, seconds);
        } else {
            plain = plainPhase(device.get(), info, size, seconds);
            page = pagePhase(device.get(), areas, seconds);
        }
        // Empty phases from either side end up here, and the CPU check keeps the division below
        // from a zero divisor.
        if (page.painted == 0 || plain.painted == 0 || plain.cpu <= 0) {
            std::fprintf(stderr, "pair %d: a preview painted no picture\n", pair);
            return 1;
        }
        // Page CPU of 1.15 s against 1.00 s plain gives 1.15, within the target.
        ratios.push_back(page.cpu / plain.cpu);
        std::printf("%4d %9.3fs %9.3fs %8llu %8llu %6.2f\n", pair, page.cpu, plain.cpu,
                    (unsigned long long)page.painted, (unsigned long long)plain.painted,
                    ratios.back());
        std::fflush(stdout);
    }
    const BenchRun::Spread r = BenchRun::spreadOf(ratios);
    std::printf("ratio median %.2f min %.2f max %.2f over %d pairs | target <= 1.2\n", r.median,
                r.min, r.max, pairs);
    device.reset();
    DevCleanup();
    // The median decides, so a single disturbed pair among five does not change the verdict by
    // itself; a missed target exits 2, a failed run 1.
    return r.median <= 1.2 ? 0 : 2;
}
