// The LAN search dialog against a fleet of emulated devices that all answer
// one search: how long until every row is listed and shown, and how long
// the GUI thread's event loop stalls meanwhile, against the same loop with
// no search. The emulator runs in its own process; the listening time of the
// library (device/searchMs) is not counted: it is the same for any fleet.
//
// Per round and fleet size: "rows" = search start to the last row in the
// model plus the end event to the table painted; "stall" = the longest gap
// between the ticks of a 1 ms timer while the search runs; "idle stall" =
// the same over as long a time without a search.
//
// Usage: bench_lansearch [rounds, default 5] [small fleet, default 32]
//        [large fleet, default 256]

#include "support/devicefixture.h"

#include "core/settings.h"
#include "data/dataservices.h"
#include "data/luonlinedevicesmodel.h"
#include "devices/widget_device_online.h"
#include "support/groupsfixture.h"
#include "support/testhome.h"
#include "widgets/dialog_base.h"
#include "widgets/lutableview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int SearchListenMs = 1500;

struct Round
{
    double rowsMs = 0;
    double stallMs = 0;
    double idleStallMs = 0;
};

// The longest gap between ticks of a 1 ms timer until done() holds.
template <typename Done> double longestStall(Done done, int maxMs)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 worst = 0;
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        worst = std::max(worst, now - last);
        last = now;
        if (done() || clock.elapsed() > maxMs)
            loop.quit();
    });
    tick.start(1);
    loop.exec();
    return worst / 1e6;
}

// Counts paints of the table after its model was bound.
class PaintWatch : public QObject
{
public:
    bool painted = false;
    bool armed = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (armed && event->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(watched, event);
    }
};

Round searchOnce(int fleet)
{
    Round round;
    LUOnlineDevicesModel *model = Service::getOnlineDevicesModel();
    QElapsedTimer clock;
    qint64 lastRowNs = 0;
    qint64 endNs = 0;
    qint64 paintedNs = 0;
    const auto rows = QObject::connect(model, &QAbstractItemModel::rowsInserted, [&] {
        if (model->rowCount() == fleet)
            lastRowNs = clock.nsecsElapsed();
    });

    auto *content = new Widget_Device_Online(0);
    Dialog_Base host(content, QStringLiteral("search"));
    auto *table = content->findChild<LuTableView *>(QStringLiteral("OnlineTableView"));
    PaintWatch watch;
    table->viewport()->installEventFilter(&watch);
    host.show();
    clock.start();
    // The constructor started the search; it is restarted so the clock
    // covers it alone.
    content->refresh();
    round.stallMs = longestStall(
        [&] {
            if (!content->isSearching() && !endNs) {
                endNs = clock.nsecsElapsed();
                watch.armed = true;
                table->viewport()->update();
            }
            if (watch.painted && !paintedNs)
                paintedNs = clock.nsecsElapsed();
            return paintedNs != 0;
        },
        SearchListenMs + 10000);
    QObject::disconnect(rows);
    if (!lastRowNs || model->rowCount() != fleet) {
        std::fprintf(stderr, "only %d of %d rows\n", model->rowCount(), fleet);
        return round;
    }
    round.rowsMs = (lastRowNs + (paintedNs - endNs)) / 1e6;
    round.idleStallMs = longestStall([] { return false; }, int(clock.elapsed()));
    return round;
}

QJsonObject fleetOf(int n)
{
    const QJsonArray devices{DevsimFixture::device(
        QStringLiteral("cam"), QStringLiteral("camera"), QStringLiteral("admin"), FleetPassword,
        {{"count", n}})};
    return QJsonObject{{"devices", devices}};
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void report(const char *name, const std::vector<double> &v)
{
    std::printf("%-22s median %8.2f ms  min %8.2f  max %8.2f\n", name, median(v),
                *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()));
}

} // namespace

int main(int argc, char **argv)
{
    TestHome home;
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const int small = argc > 2 ? atoi(argv[2]) : 32;
    const int large = argc > 3 ? atoi(argv[3]) : 256;

    GroupsFixture::setUp();
    GroupsFixture::reset();
    GroupsFixture::startModels();
    GroupsFixture::login(0);

    std::vector<double> rowsSmall, rowsLarge, stallLarge, idleLarge;
    for (int fleet : {small, large}) {
        DevsimFixture devsim;
        if (!devsim.start(fleetOf(fleet), 60000)) {
            std::fprintf(stderr, "devsim: %s\n", qPrintable(devsim.error()));
            return 1;
        }
        const QString error = startDeviceLibraries(devsim.searchPort());
        setConfigValue(QStringLiteral("device/searchMs"), SearchListenMs);
        DevCleanup();
        if (!error.isEmpty() || DevSetEncryption(0, 1) != 0) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        searchOnce(fleet); // warm-up
        for (int r = 0; r < rounds; ++r) {
            const Round round = searchOnce(fleet);
            if (round.rowsMs == 0) {
                DevCleanup();
                GroupsFixture::stopModels();
                return 1;
            }
            std::printf("fleet %3d round %d: rows %7.2f ms, stall %6.2f ms, idle stall %6.2f ms\n",
                        fleet, r + 1, round.rowsMs, round.stallMs, round.idleStallMs);
            (fleet == small ? rowsSmall : rowsLarge).push_back(round.rowsMs);
            if (fleet == large) {
                stallLarge.push_back(round.stallMs);
                idleLarge.push_back(round.idleStallMs);
            }
        }
        DevCleanup();
    }
    std::printf("\n");
    report("rows, small fleet", rowsSmall);
    report("rows, large fleet", rowsLarge);
    report("stall, large fleet", stallLarge);
    report("idle stall", idleLarge);
    const double scale = double(large) / small;
    const double rowsLimit = 2 * scale * median(rowsSmall);
    const double stallLimit = 5 * median(idleLarge);
    std::printf("rows: %.2f ms against the limit %.2f ms (2 x %.0f x small): %s\n",
                median(rowsLarge), rowsLimit, scale, median(rowsLarge) <= rowsLimit ? "met" : "MISSED");
    std::printf("stall: %.2f ms against the limit %.2f ms (5 x idle): %s\n", median(stallLarge),
                stallLimit, median(stallLarge) <= stallLimit ? "met" : "MISSED");
    GroupsFixture::stopModels();
    return 0;
}
