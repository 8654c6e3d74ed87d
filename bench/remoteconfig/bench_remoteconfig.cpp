// The remote configuration window over loopback, against a 4-channel DVR
// and a 64-channel NVR in the same run, rounds interleaved:
//   "open"    the dialog from the click to its first page painted;
//   "switch"  from the press of the disk page's button to the page shown
//             with its query;
//   "saveall" Save All of the disk page and nine test pages (each writing
//             the maintenance record, as the tests' stand-in page does).
// Targets: open <= 300 ms, switch <= 100 ms, saveall <= 200 ms; the NVR's
// median at most 1.5 x the DVR's.
//
// Usage: bench_remoteconfig [rounds, default 5]

#include "benchrun.h"
#include "remoteconfig/remoteconfigfixture.h"

#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/remotesetwidget.h"
#include "remoteconfig/remoteconfigdialogbase.h"
#include "support/testhome.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>

#include <cstdio>
#include <map>
#include <vector>

using namespace RemoteConfigTest;

namespace {

// The pages the test pages stand in for (not the disk page, not the
// opening pages), each with a Save button.
const char *const TestClasses[] = {"GeneralPage",   "RecParaPage",   "NetworkPage",
                                   "DDNSPage",      "MotionPage",    "LoadDefaultPage",
                                   "MaintainPage",  "EventsPage",    "UsersPage"};
const int TestIndexes[] = {22, 3, 6, 12, 15, 27, 29, 28, 23};

// Notes the time of the first paint itself: the wait around it wakes only
// every 100 ms.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(const QElapsedTimer &clock) : m_clock(clock) {}
    bool painted = false;
    double paintedMs = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !painted) {
            painted = true;
            paintedMs = m_clock.nsecsElapsed() / 1e6;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const QElapsedTimer &m_clock;
};

struct Times
{
    std::vector<double> open, sw, saveAll;
};

double msSince(const QElapsedTimer &clock)
{
    return clock.nsecsElapsed() / 1e6;
}

void round(LUDevice *device, Times *times)
{
    QElapsedTimer clock;
    clock.start();
    RemoteConfigDialogBase dialog(device);
    RemoteSetWidget *window = dialog.remoteSetWidget();
    PaintWatch paint(clock);
    window->page(window->shownIndex())->installEventFilter(&paint);
    dialog.show();
    BenchRun::waitUntil([&] { return paint.painted; }, 5000);
    times->open.push_back(paint.paintedMs);

    // The window opens on the first test page the device shows; the disk
    // page is queried on its first show.
    clock.restart();
    window->pageButton(17)->click();
    times->sw.push_back(msSince(clock));

    for (int index : TestIndexes) {
        window->pageButton(index)->click();
        ComboBox *combo = window->page(index)->findChild<ComboBox *>();
        emit combo->activated(combo->currentIndex());
    }
    window->pageButton(17)->click();
    ComboBox *disk = window->page(17)->findChild<ComboBox *>();
    emit disk->activated(disk->currentIndex());
    BenchRun::waitUntil([&] { return window->saveAllButton()->isEnabled(); }, 5000);
    clock.restart();
    window->allParamSetSlot();
    times->saveAll.push_back(msSince(clock));
    if (window->editState().anyModified())
        std::fprintf(stderr, "save all left a page modified\n");
}

void report(const char *what, const std::vector<double> &dvr, const std::vector<double> &nvr,
            double target)
{
    const BenchRun::Spread a = BenchRun::spreadOf(dvr);
    const BenchRun::Spread b = BenchRun::spreadOf(nvr);
    std::printf("%-8s dvr4 median %7.1f ms (min %7.1f, max %7.1f) | nvr64 median %7.1f ms "
                "(min %7.1f, max %7.1f) | ratio %.2f | target %.0f ms\n",
                what, a.median, a.min, a.max, b.median, b.min, b.max,
                a.median > 0 ? b.median / a.median : 0.0, target);
}

} // namespace

int main(int argc, char **argv)
{
    TestHome home;
    QApplication app(argc, argv);
    const int rounds = BenchRun::Args(argc, argv).integer(1, 5);
    initClient();
    for (const char *name : TestClasses)
        registerTestPage(QLatin1String(name));
    DevsimFixture devsim;
    const QString error =
        startRemoteFleet(&devsim, {fleetDevice("dvr4", "dvr", {{"channels", 4}, {"disks", 2}}),
                             fleetDevice("nvr64", "nvr", {{"channels", 64}, {"disks", 4}})});
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    auto dvr = loggedIn(devsim, "dvr4");
    auto nvr = loggedIn(devsim, "nvr64");
    if (!dvr || !nvr) {
        std::fprintf(stderr, "the devices did not come online\n");
        return 1;
    }
    // The NVR's channel-checked pages need its IP channels connected.
    BenchRun::waitUntil([&] { return nvr->channelConnectState(0) == 2; }, 10000);
    Times a, b;
    round(dvr.get(), &a); // warm-up of both, not counted
    round(nvr.get(), &b);
    a = {};
    b = {};
    for (int i = 0; i < rounds; ++i) {
        round(dvr.get(), &a);
        round(nvr.get(), &b);
    }
    report("open", a.open, b.open, 300);
    report("switch", a.sw, b.sw, 100);
    report("saveall", a.saveAll, b.saveAll, 200);
    dvr.reset();
    nvr.reset();
    DevCleanup();
    return 0;
}
