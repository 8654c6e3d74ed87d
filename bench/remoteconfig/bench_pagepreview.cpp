// A configuration page's live preview against the same channel previewed
// into a plain widget, over loopback in one run: process CPU over a phase
// of each, in five interleaved pairs (the side that goes first changes from
// pair to pair). The page case is the live display page of a network
// recorder with its name and clock labels over the picture, repainted by
// the page's draw callback ("live"), the privacy zone page with four zones
// drawn by its callback ("privacy"), the motion page with its zone: the
// full 44 x 36 grid with every cell set ("grid") or four areas ("areas"),
// the region of interest page of a camera with eight regions in each
// stream, the shown one drawn ("roi"), the line crossing page with four
// lines, their labels, side marks and arrows ("lines"), or the perimeter
// intrusion page with four areas and their arrows ("rules").
// Every phase must paint every picture, or the pair is void and runs
// again; after as many reruns as pairs the benchmark fails (exit 3).
// Target: page / plain <= 1.2. Beside it the GUI thread's own ratio, and
// the decoder thread's, which is the same work on both sides: unless that
// thread's spread is under a third of the figure's distance from its
// target, the benchmark fails as undecided (longer phases narrow it).
//
// With the word "drag" after the case, the pointer drags over the picture
// with the left button held, a move every 16 ms along a zig-zag, on both
// sides alike (the plain widget ignores it), and the GUI thread's longest
// stall during the page phases is reported (a 10 ms heartbeat on both
// sides); the target is then page / plain <= 1.1.
//
// Usage: bench_pagepreview [live|privacy|grid|areas|roi|lines|rules] [drag]
//        [seconds per phase, default 5] [pairs, default 5]

#include "benchrun.h"
#include "remoteconfig/remoteconfigfixture.h"

#include "remoteconfig/analysis/analyticspages.h"
#include "remoteconfig/analysis/analyticsrule.h"
#include "remoteconfig/alarm/motionpage.h"
#include "remoteconfig/framework/pagepreview.h"
#include "remoteconfig/framework/remotedeviceinfo.h"
#include "remoteconfig/framework/remotesetwidget.h"
#include "remoteconfig/framework/rubberwidget.h"
#include "remoteconfig/display/privacyzonepage.h"
#include "remoteconfig/remoteconfigdialogbase.h"
#include "remoteconfig/display/newnvrlivepage.h"
#include "remoteconfig/display/newnvrlivevideowidget.h"
#include "remoteconfig/display/videoroi.h"
#include "rodede/rodedevideosurface.h"
#include "support/testhome.h"

#include "device/configrecords.h"
#include "dodiv/dodivalarms.h"
#include "dodiv/dodivanalytics.h"

#include <QApplication>
#include <QJsonArray>
#include <QMouseEvent>
#include <QPushButton>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

using namespace RemoteConfigTest;
using BenchRun::cpuSeconds;

namespace {

constexpr int LivePage = 0;
constexpr int PrivacyPage = 2;
constexpr int MotionPageIndex = 15;
constexpr int RoiPage = 44;
constexpr int IntrusionPage = 55;
constexpr int LinePage = 57;

enum class Case { Live, Privacy, Grid, Areas, Roi, Lines, Rules };

struct CaseInfo
{
    const char *word;
    const char *name;
    int page;
};

const CaseInfo Cases[] = {
    {"live", "live display", LivePage},
    {"privacy", "privacy zones", PrivacyPage},
    {"grid", "motion, 44 x 36 grid", MotionPageIndex},
    {"areas", "motion, four areas", MotionPageIndex},
    {"roi", "regions of interest", RoiPage},
    {"lines", "line crossing, four lines", LinePage},
    {"rules", "perimeter intrusion, four areas", IntrusionPage},
};

int pageOf(Case c)
{
    return Cases[int(c)].page;
}

// The camera cases preview the camera; the others a network recorder.
QString deviceOf(Case c)
{
    return c == Case::Roi ? QStringLiteral("cam") : QStringLiteral("nvr");
}

struct Phase
{
    double cpu = 0;
    quint64 painted = 0, unpainted = 0;
    double stallMs = 0;
    // Where the CPU went: the GUI thread's seconds and the other threads'
    // by name, as the scheduler counted them over the phase; threads that
    // ended within it are in cpu alone.
    double guiCpu = 0;
    std::map<std::string, double> threads;
    BenchRun::Verdict verdict;
};

void splitCpu(Phase &p, const BenchRun::CpuMeasure &measure)
{
    const int gui = int(getpid());
    for (const auto &[tid, thread] : measure.threads()) {
        if (tid == gui)
            p.guiCpu = thread.seconds;
        else
            p.threads[thread.name] += thread.seconds;
    }
}

void printSplit(const char *side, const Phase &p)
{
    std::printf("     %-5s gui %.3f", side, p.guiCpu);
    for (const auto &[name, seconds] : p.threads) {
        if (seconds >= 0.0005)
            std::printf(" | %s %.3f", name.c_str(), seconds);
    }
    std::printf("\n");
}

bool dragging = false;

// The operator's drag over a picture: pressed at its upper left, moved
// every 16 ms along a zig-zag over the whole picture, let go at the end.
class PointerDrag
{
public:
    explicit PointerDrag(QWidget *target) : m_target(target)
    {
        m_timer.setInterval(16);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { step(); });
    }
    void start()
    {
        // The platform hands each event its global position; mapping it
        // through the parents for every move cost the nested page's side
        // alone a few per cent of its GUI thread.
        m_origin = m_target->mapToGlobal(QPointF(0, 0));
        send(QEvent::MouseButtonPress, at(0), Qt::LeftButton);
        m_timer.start();
    }
    void stop()
    {
        m_timer.stop();
        send(QEvent::MouseButtonRelease, at(m_step), Qt::NoButton);
    }

private:
    QPoint at(int n) const
    {
        const int w = std::max(1, m_target->width() - 2);
        const int h = std::max(1, m_target->height() - 2);
        // 40 moves across, then a row further down, back and forth.
        const int across = n % 80 < 40 ? n % 40 : 39 - n % 40;
        return {1 + across * w / 40, 1 + (n / 40 * 12) % h};
    }
    void step() { send(QEvent::MouseMove, at(++m_step), Qt::LeftButton); }
    void send(QEvent::Type type, QPoint pos, Qt::MouseButtons held)
    {
        QMouseEvent e(type, QPointF(pos), m_origin + QPointF(pos),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                      Qt::NoModifier);
        QApplication::sendEvent(m_target, &e);
    }

    QWidget *m_target;
    QPointF m_origin;
    QTimer m_timer;
    int m_step = 0;
};

const RODedeVideoSurface *surfaceOf(QWidget *window)
{
    return RODedeVideoSurface::forWindow(window);
}

quint64 paintedOf(QWidget *window)
{
    const RODedeVideoSurface *surface = surfaceOf(window);
    return surface ? surface->paintedFrames() : 0;
}

// Runs a started preview for the phase once its first picture is painted.
// Every picture within the phase is painted, or the phase is no figure.
Phase measure(QWidget *window, double seconds)
{
    Phase p;
    if (!BenchRun::waitUntil([&] { return paintedOf(window) > 0; }, 15000)) {
        p.verdict.refuseIf(true, "the preview painted no picture");
        return p;
    }
    PointerDrag drag(window);
    BenchRun::Heartbeat heartbeat;
    const RODedeVideoSurface *surface = surfaceOf(window);
    const void *state = surface->boundState().get();
    const quint64 painted0 = surface->paintedFrames();
    const quint64 replaced0 = surface->replacedFrames();
    BenchRun::CpuMeasure cpu;
    cpu.start();
    if (dragging) {
        heartbeat.start();
        drag.start();
    }
    BenchRun::runFor(int(seconds * 1000));
    if (dragging) {
        drag.stop();
        heartbeat.stop();
    }
    cpu.stop();
    p.cpu = cpu.process();
    splitCpu(p, cpu);
    p.verdict.refuseIf(surfaceOf(window) != surface || surface->boundState().get() != state,
                       "the preview changed its picture source within the phase");
    p.painted = p.verdict.grown("pictures painted", painted0, surface->paintedFrames());
    p.unpainted =
        p.verdict.grown("pictures replaced unpainted", replaced0, surface->replacedFrames());
    p.verdict.refuseIf(p.painted == 0, "the preview painted no picture within the phase");
    p.verdict.refuseIf(p.unpainted > 0,
                       std::to_string(p.unpainted) + " pictures went unpainted");
    p.stallMs = heartbeat.longestStallMs();
    return p;
}

// The page's picture widget while its preview runs with what the case
// draws, or null.
QWidget *pagePicture(RemoteSetWidget *window, Case c)
{
    ParamDlg *page = window->page(pageOf(c));
    if (auto *zones = qobject_cast<PrivacyZonePage *>(page)) {
        return zones->previewing() && (c != Case::Privacy || zones->zones().size() == 4)
                   ? zones->previewArea()
                   : nullptr;
    }
    if (auto *roi = qobject_cast<VideoRoi *>(page))
        return roi->previewing() && roi->armed() ? roi->previewArea() : nullptr;
    // The rule pages show the four planted shapes.
    if (auto *lines = qobject_cast<LineCrossing *>(page)) {
        return lines->preview().running() && lines->editor().lineMask() == 0x0f
                   ? lines->previewWidget()
                   : nullptr;
    }
    if (auto *areas = qobject_cast<AreaRulePage *>(page)) {
        return areas->preview().running() && areas->editor().completeMask() == 0x0f
                   ? areas->previewWidget()
                   : nullptr;
    }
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

// Changes the first element of a parameter on the emulated device.
bool plantFirst(DevsimFixture &devsim, const QString &device, int id, size_t size,
                const std::function<void(void *)> &change)
{
    const QJsonObject reply = devsim.command({{"cmd", "param"}, {"device", device}, {"id", id}});
    QJsonArray elements = reply.value("elements").toArray();
    if (elements.isEmpty())
        return false;
    QByteArray bytes = QByteArray::fromBase64(elements.at(0).toString().toLatin1());
    if (bytes.size() != qsizetype(size))
        return false;
    change(bytes.data());
    elements.replace(0, QString::fromLatin1(bytes.toBase64()));
    return devsim.ok({{"cmd", "param"}, {"device", device}, {"id", id}, {"elements", elements}});
}

// Channel 1 masked by four zones, one in each quarter of the picture.
bool plantZones(DevsimFixture &devsim)
{
    return plantFirst(devsim, "nvr", DODIV_PARAM_PRIVACY_ZONES, sizeof(PrivacyZoneRecord),
                      [](void *data) {
                          auto &r = *static_cast<PrivacyZoneRecord *>(data);
                          r.masking = quint8((r.masking & ~0x3) | 1);
                          for (int i = 0; i < DODIV_PRIVACY_ZONES; ++i) {
                              r.zones[i].enabled = 1;
                              r.zones[i].left = 40 + (i % 2) * 352;
                              r.zones[i].top = 40 + (i / 2) * 288;
                              r.zones[i].width = 200;
                              r.zones[i].height = 160;
                          }
                      });
}

// Channel 1's motion record in the area form with four areas.
bool plantAreas(DevsimFixture &devsim)
{
    return plantFirst(devsim, "nvr", DODIV_PARAM_MOTION, sizeof(MotionRecord), [](void *data) {
        auto &r = *static_cast<MotionRecord *>(data);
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
    });
}

// Eight regions in each of the camera's streams, region 1 a large one.
bool plantRegions(DevsimFixture &devsim)
{
    const QJsonObject reply =
        devsim.command({{"cmd", "param"}, {"device", "cam"}, {"id", int(DODIV_PARAM_ROI)}});
    QJsonArray elements = reply.value("elements").toArray();
    if (elements.isEmpty())
        return false;
    for (qsizetype e = 0; e < elements.size(); ++e) {
        QByteArray bytes = QByteArray::fromBase64(elements.at(e).toString().toLatin1());
        if (bytes.size() != qsizetype(sizeof(RoiStreamRecord)))
            return false;
        auto &r = *reinterpret_cast<RoiStreamRecord *>(bytes.data());
        for (int i = 0; i < DODIV_ROI_REGIONS; ++i) {
            RoiRegion &g = r.regions[i];
            g.enable = 1;
            g.level = 1;
            g.x = 20 + 80 * i;
            g.y = 20 + 60 * i;
            g.width = i == 0 ? 400 : 60;
            g.height = i == 0 ? 300 : 50;
        }
        elements.replace(e, QString::fromLatin1(bytes.toBase64()));
    }
    return devsim.ok({{"cmd", "param"},
                      {"device", "cam"},
                      {"id", int(DODIV_PARAM_ROI)},
                      {"elements", elements}});
}

// Channel 1's analytics record with four shapes, both directions drawn.
bool plantRules(DevsimFixture &devsim, Case c)
{
    using namespace AnalyticsRule;
    const Function f = c == Case::Lines ? Function::LineCrossing : Function::PerimeterIntrusion;
    const Layout layout = layoutOf(f);
    return plantFirst(devsim, "nvr", layout.paramId, sizeof(AnalyticsRuleRecord), [&](void *data) {
        auto &r = *static_cast<AnalyticsRuleRecord *>(data);
        setByte(r, 8, 1);
        setByte(r, 24, 0x0f);
        setByte(r, layout.directionByte, 0xaa);
        for (int rule = 0; rule < RuleCount; ++rule) {
            const QPoint origin(60 + (rule % 2) * 340, 60 + (rule / 2) * 270);
            if (c == Case::Lines) {
                const int at = layout.shapeOffset + 32 * rule;
                setPoint(r, at, origin);
                setPoint(r, at + 4, origin + QPoint(220, 160));
            } else {
                const int at = layout.shapeOffset + 16 * rule;
                const QPoint corners[] = {{0, 0}, {240, 0}, {240, 200}, {0, 200}};
                for (int k = 0; k < 4; ++k)
                    setPoint(r, at + 4 * k, origin + corners[k]);
            }
        }
    });
}

bool plant(DevsimFixture &devsim, Case c)
{
    switch (c) {
    case Case::Privacy:
        return plantZones(devsim);
    case Case::Areas:
        return plantAreas(devsim);
    case Case::Roi:
        return plantRegions(devsim);
    case Case::Lines:
    case Case::Rules:
        return plantRules(devsim, c);
    default:
        return true;
    }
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
    Case c = Case::Live;
    int first = 1;
    for (int i = 0; i < int(std::size(Cases)); ++i) {
        if (word == Cases[i].word) {
            c = Case(i);
            first = 2;
        }
    }
    if (argc > first && QByteArray(argv[first]) == "drag") {
        dragging = true;
        ++first;
    }
    const double target = dragging ? 1.1 : 1.2;
    const double seconds = std::max(1.0, args.number(first, 5.0));
    const int pairs = std::max(1, args.integer(first + 1, 5));
    initClient();
    DevsimFixture devsim;
    // The motion cases: grid form 1 (44 x 36) or 2 (rows and columns from
    // the record).
    // The analytics cases: the recorder has the analytics bit.
    QJsonObject nvr{{"channels", 4}};
    if (c == Case::Grid || c == Case::Areas)
        nvr.insert("infoBytes", QJsonObject{{"221", c == Case::Areas ? 2 : 1}});
    if (c == Case::Lines || c == Case::Rules)
        nvr.insert("infoBytes", QJsonObject{{"416", 8}});
    const QString error = startRemoteFleet(
        &devsim, {c == Case::Roi ? fleetDevice("cam", "camera") : fleetDevice("nvr", "nvr", nvr)});
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    auto device = loggedIn(devsim, deviceOf(c));
    if (!device) {
        std::fprintf(stderr, "the device did not come online\n");
        return 1;
    }
    // A recorder's page previews a channel the recorder reports online.
    if (c != Case::Roi &&
        !BenchRun::waitUntil([&] { return device->channelConnectState(0) == 2; }, 15000)) {
        std::fprintf(stderr, "channel 1 did not come online\n");
        return 1;
    }
    if (!plant(devsim, c)) {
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
    std::printf("%s, picture %dx%d, %.0f s per phase\n", Cases[int(c)].name, size.width(),
                size.height(), seconds);
    std::printf("%4s %10s %10s %8s %8s %6s %6s %7s %9s\n", "pair", "page cpu", "plain cpu",
                "painted", "painted", "ratio", "gui", "decoder", "stall ms");
    std::vector<double> ratios, stalls, decoderRatios, guiRatios;
    // The decoder's thread decodes the same frames on both sides: how far
    // its ratios stray from each other is what the machine alone adds to a
    // pair's. A figure is decided when that spread is under a third of its
    // distance from the target: more pairs only widen it, longer phases
    // narrow it.
    BenchRun::Spread r, d;
    bool decided = false;
    int reruns = 0;
    for (int pair = 1; pair <= pairs; ++pair) {
        Phase page, plain;
        if (pair % 2 == 1) {
            page = pagePhase(device.get(), c, seconds);
            plain = plainPhase(device.get(), info, size, seconds);
        } else {
            plain = plainPhase(device.get(), info, size, seconds);
            page = pagePhase(device.get(), c, seconds);
        }
        const std::string why = !page.verdict.ok()    ? "the page: " + page.verdict.why()
                                : !plain.verdict.ok() ? "the plain widget: " + plain.verdict.why()
                                                      : std::string();
        if (!why.empty()) {
            std::printf("%4d void: %s\n", pair, why.c_str());
            std::fflush(stdout);
            if (++reruns > pairs)
                BenchRun::fail("pair " + std::to_string(pair) + " void after " +
                               std::to_string(pairs) + " reruns: " + why);
            --pair;
            continue;
        }
        const double pageDecoder = page.threads["rodede-live"];
        const double plainDecoder = plain.threads["rodede-live"];
        if (plain.cpu <= 0 || plain.guiCpu <= 0 || pageDecoder <= 0 || plainDecoder <= 0)
            BenchRun::fail("pair " + std::to_string(pair) + ": a thread's CPU was not counted");
        ratios.push_back(page.cpu / plain.cpu);
        guiRatios.push_back(page.guiCpu / plain.guiCpu);
        decoderRatios.push_back(pageDecoder / plainDecoder);
        stalls.push_back(page.stallMs);
        std::printf("%4d %9.3fs %9.3fs %8llu %8llu %6.2f %6.2f %7.2f %9.1f\n", pair, page.cpu,
                    plain.cpu, (unsigned long long)page.painted, (unsigned long long)plain.painted,
                    ratios.back(), guiRatios.back(), decoderRatios.back(), page.stallMs);
        printSplit("page", page);
        printSplit("plain", plain);
        std::fflush(stdout);
        r = BenchRun::spreadOf(ratios);
        d = BenchRun::spreadOf(decoderRatios);
        decided = d.max - d.min < std::abs(target - r.median) / 3;
    }
    const BenchRun::Spread g = BenchRun::spreadOf(guiRatios);
    std::printf("ratio median %.2f min %.2f max %.2f over %zu pairs | target <= %.1f\n", r.median,
                r.min, r.max, ratios.size(), target);
    std::printf("the GUI thread alone: median %.2f min %.2f max %.2f\n", g.median, g.min, g.max);
    std::printf("the decoder's thread alone (the same frames): median %.2f min %.2f max %.2f\n",
                d.median, d.min, d.max);
    if (!decided)
        BenchRun::fail("undecided: the decoder thread's spread " + std::to_string(d.max - d.min) +
                       " is not under a third of the distance " +
                       std::to_string(std::abs(target - r.median)) +
                       " from the target; give longer phases");
    if (dragging)
        std::printf("longest GUI stall while dragging: %.1f ms (pairs' worst)\n",
                    *std::max_element(stalls.begin(), stalls.end()));
    device.reset();
    DevCleanup();
    return r.median <= target ? 0 : 2;
}
