// The record schedule page of network recorders over loopback, a 16-channel
// and a 128-channel recorder in the same run, rounds interleaved:
//   "open" from the press of the page's button to the page shown with every
//          channel's schedule read (128 channels: about 290 KB);
//   "save" the page writing every channel's schedule back.
// Target: each 128-channel median at most 2 x (8 x the 16-channel median),
// so the page grows no faster than the channels it carries.
//
// Usage: bench_schedulepages [rounds, default 5]

#include "benchrun.h"
#include "remoteconfig/remoteconfigfixture.h"

#include "remoteconfig/framework/remotesetwidget.h"
#include "remoteconfig/remoteconfigdialogbase.h"
#include "support/testhome.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace RemoteConfigTest;

namespace {

constexpr int ScheduleIndex = 4;
const char *const Devices[] = {"nvr16", "nvr128"};

} // namespace

int main(int argc, char **argv)
{
    TestHome home;
    QApplication app(argc, argv);
    const int rounds = BenchRun::Args(argc, argv).integer(1, 5);
    initClient();
    DevsimFixture devsim;
    const QString error =
        startRemoteFleet(&devsim, {fleetDevice("nvr16", "nvr", {{"channels", 16}}),
                                   fleetDevice("nvr128", "nvr", {{"channels", 128}})});
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::map<std::string, std::unique_ptr<LUDevice>> devices;
    for (const char *name : Devices) {
        devices[name] = loggedIn(devsim, QLatin1String(name));
        if (!devices[name]) {
            std::fprintf(stderr, "%s did not come online\n", name);
            return 1;
        }
    }
    std::map<std::string, std::vector<double>> opens, saves;
    for (int round = 0; round <= rounds; ++round) { // round 0 warms up
        for (const char *name : Devices) {
            RemoteConfigDialogBase dialog(devices[name].get());
            RemoteSetWidget *window = dialog.remoteSetWidget();
            dialog.show();
            QPushButton *button = window->pageButton(ScheduleIndex);
            if (!button || !window->buttonAvailable(ScheduleIndex)) {
                std::fprintf(stderr, "the schedule page is not offered on %s\n", name);
                return 1;
            }
            QElapsedTimer clock;
            clock.start();
            button->click();
            const double openMs = clock.nsecsElapsed() / 1e6;
            ParamDlg *page = window->page(ScheduleIndex);
            if (window->shownIndex() != ScheduleIndex || !page || !page->isEnabled()) {
                std::fprintf(stderr, "the schedule page of %s was not read\n", name);
                return 1;
            }
            clock.restart();
            const int saved = page->setParam();
            const double saveMs = clock.nsecsElapsed() / 1e6;
            if (saved != 0) {
                std::fprintf(stderr, "the schedule page of %s was not written\n", name);
                return 1;
            }
            if (round > 0) {
                opens[name].push_back(openMs);
                saves[name].push_back(saveMs);
            }
        }
    }
    bool ok = true;
    for (const auto *measure : {&opens, &saves}) {
        const char *what = measure == &opens ? "open" : "save";
        const BenchRun::Spread small = BenchRun::spreadOf(measure->at("nvr16"));
        const BenchRun::Spread large = BenchRun::spreadOf(measure->at("nvr128"));
        const double ratio = small.median > 0 ? large.median / small.median : 0;
        std::printf("%s  16 channels median %7.2f ms (min %7.2f, max %7.2f)\n", what,
                    small.median, small.min, small.max);
        std::printf("%s 128 channels median %7.2f ms (min %7.2f, max %7.2f)\n", what,
                    large.median, large.min, large.max);
        std::printf("%s 128 / 16 = %.2f | target <= 16 (2 x 8 channels' worth)\n", what, ratio);
        ok = ok && ratio <= 16.0;
    }
    devices.clear();
    DevCleanup();
    return ok ? 0 : 2;
}
