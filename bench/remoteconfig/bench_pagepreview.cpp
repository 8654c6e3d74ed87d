// A configuration page's live preview against the same channel previewed
// into a plain widget, over loopback in one run: process CPU over a phase
// of each, in five interleaved pairs (the side that goes first changes from
// pair to pair). The page case is the live display page of a network
// recorder with its name and clock labels over the picture, repainted by
// the page's draw callback ("live"), or the privacy zone page with four
// zones drawn by its callback ("privacy"). Every phase must paint pictures,
// or it fails. Target: page / plain <= 1.2.
//
// Usage: bench_pagepreview [live|privacy] [seconds per phase, default 5]
//        [pairs, default 5]

#include "benchrun.h"
#include "remoteconfig/remoteconfigfixture.h"

#include "remoteconfig/framework/pagepreview.h"
#include "remoteconfig/framework/remotedeviceinfo.h"
#include "remoteconfig/framework/remotesetwidget.h"
#include "remoteconfig/recording/privacyzonepage.h"
#include "remoteconfig/remoteconfigdialogbase.h"
#include "remoteconfig/streams/newnvrlivepage.h"
#include "remoteconfig/streams/newnvrlivevideowidget.h"
#include "rodede/rodedevideosurface.h"
#include "support/testhome.h"

#include "device/configrecords.h"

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

constexpr int LivePage = 0;
constexpr int PrivacyPage = 2;

struct Phase
{
    double cpu = 0;
    quint64 painted = 0;
};

quint64 paintedOf(QWidget *window)
{
    const RODedeVideoSurface *surface = RODedeVideoSurface::forWindow(window);
    return surface ? surface->paintedFrames() : 0;
}

// Runs a started preview for the phase once its first picture is painted.
Phase measure(QWidget *window, double seconds)
{
    Phase p;
    if (!BenchRun::waitUntil([&] { return paintedOf(window) > 0; }, 15000))
        return p;
    const quint64 painted0 = paintedOf(window);
    const double cpu0 = cpuSeconds();
    BenchRun::runFor(int(seconds * 1000));
    p.cpu = cpuSeconds() - cpu0;
    p.painted = paintedOf(window) - painted0;
    return p;
}

Phase pagePhase(LUDevice *device, bool privacy, double seconds)
{
    RemoteConfigDialogBase dialog(device);
    dialog.show();
    RemoteSetWidget *window = dialog.remoteSetWidget();
    const int index = privacy ? PrivacyPage : LivePage;
    if (QPushButton *button = window->pageButton(index))
        button->click();
    if (privacy) {
        auto *page = qobject_cast<PrivacyZonePage *>(window->page(index));
        if (!page || !page->previewing())
            return {};
        const Phase p = measure(page->previewArea(), seconds);
        page->stopPreview();
        return p;
    }
    auto *page = qobject_cast<NewNVRLivePage *>(window->page(index));
    if (!page || !page->preview().running())
        return {};
    const Phase p = measure(page->previewWidget()->videoArea(), seconds);
    page->stopPreview();
    return p;
}

// Channel 1 masked by four zones, one in each quarter of the picture.
bool plantZones(DevsimFixture &devsim)
{
    const QJsonObject reply = devsim.command(
        {{"cmd", "param"}, {"device", "nvr"}, {"id", int(DODIV_PARAM_PRIVACY_ZONES)}});
    QJsonArray elements = reply.value("elements").toArray();
    if (elements.isEmpty())
        return false;
    QByteArray bytes = QByteArray::fromBase64(elements.at(0).toString().toLatin1());
    if (bytes.size() != qsizetype(sizeof(PrivacyZoneRecord)))
        return false;
    PrivacyZoneRecord r;
    std::memcpy(&r, bytes.constData(), sizeof r);
    r.masking = quint8((r.masking & ~0x3) | 1);
    for (int i = 0; i < DODIV_PRIVACY_ZONES; ++i) {
        r.zones[i].enabled = 1;
        r.zones[i].left = 40 + (i % 2) * 352;
        r.zones[i].top = 40 + (i / 2) * 288;
        r.zones[i].width = 200;
        r.zones[i].height = 160;
    }
    elements.replace(0, QString::fromLatin1(
                            QByteArray(reinterpret_cast<const char *>(&r), sizeof r).toBase64()));
    return devsim.ok({{"cmd", "param"},
                      {"device", "nvr"},
                      {"id", int(DODIV_PARAM_PRIVACY_ZONES)},
                      {"elements", elements}});
}

Phase plainPhase(LUDevice *device, const RemoteDeviceInfo &info, QSize size, double seconds)
{
    QWidget plain;
    plain.resize(size);
    plain.show();
    PagePreview preview;
    PagePreview::Request request;
    request.channel = 0;
    request.streamType = 1; // the sub stream, as the page asks of such a recorder
    request.buffering = 8;
    request.receiver = &plain;
    if (!preview.start(device->getSession(), &info, request, &plain))
        return {};
    const Phase p = measure(&plain, seconds);
    preview.stop();
    return p;
}

} // namespace

int main(int argc, char **argv)
{
    TestHome home;
    QApplication app(argc, argv);
    const BenchRun::Args args(argc, argv);
    // An optional case word first, then the numbers.
    const QByteArray word = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    const bool privacy = word == "privacy";
    const int first = word == "privacy" || word == "live" ? 2 : 1;
    const double seconds = std::max(1.0, args.number(first, 5.0));
    const int pairs = std::max(1, args.integer(first + 1, 5));
    initClient();
    DevsimFixture devsim;
    const QString error = startRemoteFleet(&devsim, {fleetDevice("nvr", "nvr", {{"channels", 4}})});
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    auto device = loggedIn(devsim, QStringLiteral("nvr"));
    if (!device) {
        std::fprintf(stderr, "the recorder did not come online\n");
        return 1;
    }
    // The page previews a channel the recorder reports online.
    if (!BenchRun::waitUntil([&] { return device->channelConnectState(0) == 2; }, 15000)) {
        std::fprintf(stderr, "channel 1 did not come online\n");
        return 1;
    }
    if (privacy && !plantZones(devsim)) {
        std::fprintf(stderr, "the zones could not be planted\n");
        return 1;
    }
    RemoteDeviceInfo info;
    info.session = device->getSession();
    if (device->queryDevInfo(info.session, info.block) != 0) {
        std::fprintf(stderr, "no device information\n");
        return 1;
    }
    // The plain widget gets the page's picture size.
    QSize size;
    {
        RemoteConfigDialogBase dialog(device.get());
        dialog.show();
        RemoteSetWidget *window = dialog.remoteSetWidget();
        const int index = privacy ? PrivacyPage : LivePage;
        if (QPushButton *button = window->pageButton(index))
            button->click();
        if (privacy) {
            auto *zones = qobject_cast<PrivacyZonePage *>(window->page(index));
            if (!zones) {
                std::fprintf(stderr, "the privacy zone page is not offered\n");
                return 1;
            }
            size = zones->previewArea()->size();
        }
        auto *page = qobject_cast<NewNVRLivePage *>(window->page(LivePage));
        if (!privacy && !page) {
            std::fprintf(stderr, "the live display page is not offered (button %d, shown %d)\n",
                         window->pageButton(LivePage) != nullptr, window->shownIndex());
            return 1;
        }
        if (!privacy)
            size = page->previewWidget()->videoArea()->size();
    }
    std::printf("%s page, picture %dx%d, %.0f s per phase\n", privacy ? "privacy" : "live",
                size.width(), size.height(), seconds);
    std::printf("%4s %10s %10s %8s %8s %6s\n", "pair", "page cpu", "plain cpu", "painted", "painted",
                "ratio");
    std::vector<double> ratios;
    for (int pair = 1; pair <= pairs; ++pair) {
        Phase page, plain;
        if (pair % 2 == 1) {
            page = pagePhase(device.get(), privacy, seconds);
            plain = plainPhase(device.get(), info, size, seconds);
        } else {
            plain = plainPhase(device.get(), info, size, seconds);
            page = pagePhase(device.get(), privacy, seconds);
        }
        if (page.painted == 0 || plain.painted == 0 || plain.cpu <= 0) {
            std::fprintf(stderr, "pair %d: a preview painted no picture\n", pair);
            return 1;
        }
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
    return r.median <= 1.2 ? 0 : 2;
}
