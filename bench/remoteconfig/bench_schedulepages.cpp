// The record schedule page of network recorders over loopback, a 16-channel
// and a 128-channel recorder in the same run, rounds interleaved:
//   "open" from the press of the page's button to the page shown with every
//          channel's schedule read (128 channels: about 290 KB);
//   "save" the page writing every channel's schedule back.
// Target: each 128-channel median at most 2 x (8 x the 16-channel median),
// so the page grows no faster than the channels it carries.
//
// Usage: bench_schedulepages [rounds, default 5]

#include "benchfleet.h"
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
const auto &Devices = BenchFleet::RecorderPair;

} // namespace

int main(int argc, char **argv)
{
    TestHome home;
    QApplication app(argc, argv);
    const int rounds = BenchRun::Args(argc, argv).integer(1, 5);
    initClient();
    DevsimFixture devsim;
    BenchFleet::Devices devices = BenchFleet::loggedInFleet(
        &devsim, BenchFleet::recorderPair(), {std::begin(Devices), std::end(Devices)});
    if (devices.empty())
        return 1;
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
        ok = BenchFleet::reportPair(what, measure->at("nvr16"), measure->at("nvr128")) && ok;
    }
    devices.clear();
    DevCleanup();
    return ok ? 0 : 2;
}
