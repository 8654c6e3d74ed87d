// The IP channel page of network recorders over loopback, a 16-channel and
// a 128-channel recorder in the same run, rounds interleaved: from the
// remote configuration dialog made to its opening page, the IP channel
// table, shown with every channel's record read and its row filled.
// Target: the 128-channel median at most 2 x (8 x the 16-channel median).
//
// Usage: bench_ipchannelpage [rounds, default 5]

#include "benchrun.h"
#include "remoteconfig/remoteconfigfixture.h"

#include "remoteconfig/framework/remotesetwidget.h"
#include "remoteconfig/recording/ipcamerapage.h"
#include "remoteconfig/remoteconfigdialogbase.h"
#include "support/testhome.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableWidget>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace RemoteConfigTest;

namespace {

constexpr int IpChannelIndex = 1;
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
    std::map<std::string, std::vector<double>> opens;
    std::map<std::string, int> rows;
    for (int round = 0; round <= rounds; ++round) { // round 0 warms up
        for (const char *name : Devices) {
            QElapsedTimer clock;
            clock.start();
            RemoteConfigDialogBase dialog(devices[name].get());
            dialog.show();
            const double ms = clock.nsecsElapsed() / 1e6;
            RemoteSetWidget *window = dialog.remoteSetWidget();
            auto *page = qobject_cast<IPCamera *>(window->page(IpChannelIndex));
            if (window->shownIndex() != IpChannelIndex || !page || !page->isEnabled()) {
                std::fprintf(stderr, "the IP channel page of %s was not read\n", name);
                return 1;
            }
            rows[name] = page->table()->rowCount();
            if (round > 0)
                opens[name].push_back(ms);
        }
    }
    const BenchRun::Spread small = BenchRun::spreadOf(opens.at("nvr16"));
    const BenchRun::Spread large = BenchRun::spreadOf(opens.at("nvr128"));
    const double ratio = small.median > 0 ? large.median / small.median : 0;
    std::printf(" 16 channels median %7.2f ms (min %7.2f, max %7.2f), %d rows\n", small.median,
                small.min, small.max, rows["nvr16"]);
    std::printf("128 channels median %7.2f ms (min %7.2f, max %7.2f), %d rows\n", large.median,
                large.min, large.max, rows["nvr128"]);
    std::printf("128 / 16 = %.2f | target <= 16 (2 x 8 channels' worth)\n", ratio);
    devices.clear();
    DevCleanup();
    return ratio <= 16.0 ? 0 : 2;
}
