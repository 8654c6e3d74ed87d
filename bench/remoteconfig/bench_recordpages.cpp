// The single-record pages over loopback: from the press of a page's button
// to the device's values shown (the page made, its query answered and its
// controls filled), per page. Every round walks all pages once, so the
// pages' runs interleave. Target: <= 100 ms per page (head-only records).
// A device's opening page is queried as the window opens (bench_remoteconfig
// "open") and is not counted here.
//
// Usage: bench_recordpages [rounds, default 5]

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
#include <vector>

using namespace RemoteConfigTest;

namespace {

struct Walk
{
    const char *device;
    std::vector<int> pages;
};

const Walk Walks[] = {
    {"dvr", {11, 13, 25}},
    {"cam", {16, 36, 37}},
    {"camb", {40, 41, 42}},
    {"mvr", {45, 46, 47}},
};

} // namespace

int main(int argc, char **argv)
{
    TestHome home;
    QApplication app(argc, argv);
    const int rounds = BenchRun::Args(argc, argv).integer(1, 5);
    initClient();
    DevsimFixture devsim;
    const QString error = startRemoteFleet(
        &devsim, {fleetDevice("dvr", "dvr", {{"infoBytes", QJsonObject{{"229", 0x20}}}}),
                  fleetDevice("cam", "camera"),
                  fleetDevice("camb", "camera",
                              {{"infoBytes", QJsonObject{{"4", 1}}}, {"languages", "ENU,CHS"}}),
                  fleetDevice("mvr", "mobile")});
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::map<std::string, std::unique_ptr<LUDevice>> devices;
    for (const Walk &w : Walks) {
        devices[w.device] = loggedIn(devsim, QLatin1String(w.device));
        if (!devices[w.device]) {
            std::fprintf(stderr, "%s did not come online\n", w.device);
            return 1;
        }
    }
    // The cameras' page choices wait for their media-port answers.
    BenchRun::waitUntil([&] { return devices["camb"]->sdCardPage == 1; }, 10000);
    std::map<int, std::vector<double>> times;
    for (int round = 0; round <= rounds; ++round) { // round 0 warms up
        for (const Walk &w : Walks) {
            RemoteConfigDialogBase dialog(devices[w.device].get());
            RemoteSetWidget *window = dialog.remoteSetWidget();
            dialog.show();
            // The page the window opens on was queried with the window.
            const int opening = window->shownIndex();
            for (int index : w.pages) {
                if (index == opening)
                    continue;
                QPushButton *button = window->pageButton(index);
                if (!button || !window->buttonAvailable(index)) {
                    std::fprintf(stderr, "page %d not offered on %s\n", index, w.device);
                    return 1;
                }
                QElapsedTimer clock;
                clock.start();
                button->click();
                const double ms = clock.nsecsElapsed() / 1e6;
                if (window->shownIndex() != index || !window->page(index)) {
                    std::fprintf(stderr, "page %d not shown\n", index);
                    return 1;
                }
                if (round > 0)
                    times[index].push_back(ms);
            }
        }
    }
    for (const auto &[index, runs] : times) {
        const BenchRun::Spread s = BenchRun::spreadOf(runs);
        std::printf("page %2d  median %6.2f ms (min %6.2f, max %6.2f) | target 100 ms\n", index,
                    s.median, s.min, s.max);
    }
    devices.clear();
    DevCleanup();
    return 0;
}
