// The IP channel page of network recorders over loopback, a 16-channel and
// a 128-channel recorder in the same run, rounds interleaved: from the
// remote configuration dialog made to its opening page, the IP channel
// table, shown with every channel's record read and its row filled.
// Target: the 128-channel median at most 2 x (8 x the 16-channel median).
//
// Usage: bench_ipchannelpage [rounds, default 5]

#include "benchfleet.h"
#include "benchrun.h"
#include "remoteconfig/remoteconfigfixture.h"

#include "remoteconfig/framework/remotesetwidget.h"
#include "remoteconfig/display/ipcamerapage.h"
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
    std::printf("rows: %d and %d\n", rows["nvr16"], rows["nvr128"]);
    const bool ok = BenchFleet::reportPair("open", opens.at("nvr16"), opens.at("nvr128"));
    devices.clear();
    DevCleanup();
    return ok ? 0 : 2;
}
