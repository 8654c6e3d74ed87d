// A configuration page's live preview against the same channel previewed
// into a plain widget, over loopback in one run: process CPU over a phase
// of each, in five interleaved pairs (the side that goes first changes from
// pair to pair). The page case is the live display page of a network
// recorder with its name and clock labels over the picture, repainted by
// the page's draw callback ("live"), the privacy zone page with four zones
// drawn by its callback ("privacy"), or the motion page with its zone: the
// full 44 x 36 grid with every cell set ("grid") or four areas ("areas").
// Every phase must paint pictures, or it fails. Target: page / plain <= 1.2.
//
// Usage: bench_pagepreview [live|privacy|grid|areas] [seconds per phase,
//        default 5] [pairs, default 5]

#include "benchrun.h"
#include "remoteconfig/remoteconfigfixture.h"

#include "remoteconfig/alarms/motionpage.h"
#include "remoteconfig/framework/pagepreview.h"
#include "remoteconfig/framework/remotedeviceinfo.h"
#include "remoteconfig/framework/remotesetwidget.h"
#include "remoteconfig/framework/rubberwidget.h"
#include "remoteconfig/recording/privacyzonepage.h"
#include "remoteconfig/remoteconfigdialogbase.h"
#include "remoteconfig/streams/newnvrlivepage.h"
#include "remoteconfig/streams/newnvrlivevideowidget.h"
#include "rodede/rodedevideosurface.h"
#include "support/testhome.h"

#include "device/configrecords.h"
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

constexpr int LivePage = 0;
constexpr int PrivacyPage = 2;
constexpr int MotionPageIndex = 15;

enum class Case { Live, Privacy, Grid, Areas };

int pageOf(Case c)
{
    return c == Case::Live ? LivePage : c == Case::Privacy ? PrivacyPage : MotionPageIndex;
}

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

// The page's picture widget while its preview runs with what the case
// draws, or null.
QWidget *pagePicture(RemoteSetWidget *window, Case c)
{
    ParamDlg *page = window->page(pageOf(c));
    if (auto *zones = qobject_cast<PrivacyZonePage *>(page))
        return zones->previewing() ? zones->previewArea() : nullptr;
    if (auto *motion = qobject_cast<MotionPage *>(page)) {
        if (!motion->preview().running())
            return nullptr;
        if (c == Case::Grid)
            motion->zoneEditor()->selectAllZones();
        return (c == Case::Areas) == motion->grid().areas() ? motion->zoneEditor() : nullptr;
    }
    auto *live = qobject_cast<NewNVRLivePage *>(page);
    return live && live->preview().running() ? live->previewWidget()->videoArea() : nullptr;
}

Phase pagePhase(LUDevice *device, Case c, double seconds)
{
    RemoteConfigDialogBase dialog(device);
    dialog.show();
    RemoteSetWidget *window = dialog.remoteSetWidget();
    if (QPushButton *button = window->pageButton(pageOf(c)))
        button->click();
    QWidget *picture = pagePicture(window, c);
    if (!picture)
        return {};
    const Phase p = measure(picture, seconds);
    window->page(pageOf(c))->stopPreview();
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

// Channel 1's motion record in the area form with four areas.
bool plantAreas(DevsimFixture &devsim)
{
    const QJsonObject reply = devsim.command(
        {{"cmd", "param"}, {"device", "nvr"}, {"id", int(DODIV_PARAM_MOTION)}});
    QJsonArray elements = reply.value("elements").toArray();
    if (elements.isEmpty())
        return false;
    QByteArray first = QByteArray::fromBase64(elements.at(0).toString().toLatin1());
    if (first.size() != qsizetype(sizeof(MotionRecord)))
        return false;
    MotionRecord r;
    std::memcpy(&r, first.constData(), sizeof r);
    r.grid_rows = r.grid_columns = 200;
    MotionAreas a;
    std::memset(&a, 0, sizeof a);
    for (int i = 0; i < 4; ++i) {
        a.present[i] = 1;
        a.rect[i][0] = qint16(40 + 160 * i);
        a.rect[i][1] = qint16(40 + 120 * i);
        a.rect[i][2] = 120;
        a.rect[i][3] = 90;
    }
    std::memcpy(r.zone, &a, sizeof a);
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
    // An optional case word first, then the numbers.
    const QByteArray word = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    const Case c = word == "privacy" ? Case::Privacy
                   : word == "grid"  ? Case::Grid
                   : word == "areas" ? Case::Areas
                                     : Case::Live;
    const int first = c != Case::Live || word == "live" ? 2 : 1;
    const double seconds = std::max(1.0, args.number(first, 5.0));
    const int pairs = std::max(1, args.integer(first + 1, 5));
    initClient();
    DevsimFixture devsim;
    // The motion cases: grid form 1 (44 x 36) or 2 (rows and columns from
    // the record).
    QJsonObject nvr{{"channels", 4}};
    if (c == Case::Grid || c == Case::Areas)
        nvr.insert("infoBytes", QJsonObject{{"221", c == Case::Areas ? 2 : 1}});
    const QString error = startRemoteFleet(&devsim, {fleetDevice("nvr", "nvr", nvr)});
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
    if ((c == Case::Privacy && !plantZones(devsim)) || (c == Case::Areas && !plantAreas(devsim))) {
        std::fprintf(stderr, "the shapes could not be planted\n");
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
        if (QPushButton *button = window->pageButton(pageOf(c)))
            button->click();
        QWidget *picture = pagePicture(window, c);
        if (!picture) {
            std::fprintf(stderr, "page %d is not offered or shows no preview\n", pageOf(c));
            return 1;
        }
        size = picture->size();
    }
    static const char *const Names[] = {"live display", "privacy zones", "motion, 44 x 36 grid",
                                        "motion, four areas"};
    std::printf("%s, picture %dx%d, %.0f s per phase\n", Names[int(c)], size.width(),
                size.height(), seconds);
    std::printf("%4s %10s %10s %8s %8s %6s\n", "pair", "page cpu", "plain cpu", "painted", "painted",
                "ratio");
    std::vector<double> ratios;
    for (int pair = 1; pair <= pairs; ++pair) {
        Phase page, plain;
        if (pair % 2 == 1) {
            page = pagePhase(device.get(), c, seconds);
            plain = plainPhase(device.get(), info, size, seconds);
        } else {
            plain = plainPhase(device.get(), info, size, seconds);
            page = pagePhase(device.get(), c, seconds);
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
