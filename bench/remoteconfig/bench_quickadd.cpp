// Quick add of a 64-channel network recorder that finds 64 cameras on its
// network (the fleet's cameras on loopback): from the search request sent
// to the dialog's table filled with every camera, the add button usable.
// A figure, no target: the search is one request and the rows are few.
//
// Usage: bench_quickadd [rounds, default 5]

#include "benchfleet.h"
#include "benchrun.h"
#include "remoteconfig/remoteconfigfixture.h"

#include "remoteconfig/framework/remotesetwidget.h"
#include "remoteconfig/display/ipcaddquick.h"
#include "remoteconfig/display/ipcamerapage.h"
#include "remoteconfig/display/ipchannels.h"
#include "remoteconfig/remoteconfigdialogbase.h"
#include "support/testhome.h"
#include "widgets/dialog_base.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QPushButton>
#include <QTableWidget>

#include <cstdio>
#include <vector>

using namespace RemoteConfigTest;

namespace {

// The page is never switched to by a click: main expects the window to open on this index and
// stops if it shows another.
constexpr int IpChannelIndex = 1;
constexpr int Cameras = 64;

// Channel 1 freed, so the page offers quick add at all.
bool freeFirstChannel(DevsimFixture &devsim)
{
    // The whole list is read, one record is changed and the whole list is written back, so the
    // other channels keep their settings. Each element is a binary record in base64, which has to
    // be decoded before a single byte of it can be set.
    const QJsonObject list =
        devsim.command({{"cmd", "param"}, {"device", "nvr64"}, {"id", IpChannels::ParamId}});
    QJsonArray elements = list.value("elements").toArray();
    if (elements.isEmpty())
        return false;
    QByteArray first = QByteArray::fromBase64(elements.at(0).toString().toLatin1());
    first[IpChannels::Configured] = 0;
    elements.replace(0, QString::fromLatin1(first.toBase64()));
    return devsim.ok(
        {{"cmd", "param"}, {"device", "nvr64"}, {"id", IpChannels::ParamId}, {"elements", elements}});
}

} // namespace

int main(int argc, char **argv)
{
    TestHome home;
    QApplication app(argc, argv);
    const int rounds = BenchRun::Args(argc, argv).integer(1, 5);
    initClient();
    DevsimFixture devsim;
    const QJsonArray fleet{fleetDevice("nvr64", "nvr", {{"channels", 64}}),
                           fleetDevice("cam", "camera", {{"count", Cameras}})};
    // Only the recorder is logged in; the 64 cameras just have to be there for its search to find.
    BenchFleet::Devices devices = BenchFleet::loggedInFleet(&devsim, fleet, {"nvr64"});
    // The channel is freed before the dialog is built, so the page already reads it as free.
    if (devices.empty() || !freeFirstChannel(devsim)) {
        std::fprintf(stderr, "the recorder did not start with a free channel\n");
        return 1;
    }
    std::vector<double> lists;
    int listed = 0;
    // The hook does the measuring while the click on the quick add button is still running, which
    // is why the loop below can check the count as soon as click() returns.
    Dialog_Base::setExecHook([&lists, &listed](Dialog_Base *d) {
        auto *quick = qobject_cast<IPCAddQuick *>(d->contentWidget());
        if (!quick)
            return int(RESULT_CANCEL);
        QElapsedTimer clock;
        clock.start();
        quick->Refresh();
        // The enabled add button marks the end of the search. After 10 seconds without it the
        // count becomes -1, which can't equal 64, so the run ends with an error instead of
        // reporting the timeout as a result.
        const bool ready = BenchRun::waitUntil([quick] { return quick->addButton()->isEnabled(); },
                                               10000);
        lists.push_back(clock.nsecsElapsed() / 1e6);
        listed = ready ? quick->table()->rowCount() : -1;
        // Nothing is added, so channel 1 stays free and the next round starts from the same state.
        return int(RESULT_CANCEL);
    });
    RemoteConfigDialogBase dialog(devices["nvr64"].get());
    dialog.show();
    RemoteSetWidget *window = dialog.remoteSetWidget();
    auto *page = qobject_cast<IPCamera *>(window->page(IpChannelIndex));
    if (window->shownIndex() != IpChannelIndex || !page || !page->isEnabled()) {
        std::fprintf(stderr, "the IP channel page was not read\n");
        return 1;
    }
    for (int round = 0; round <= rounds; ++round) { // round 0 warms up
        page->quickAddButton()->click();
        if (listed != Cameras) {
            std::fprintf(stderr, "the search listed %d cameras, not %d\n", listed, Cameras);
            return 1;
        }
    }
    // Drops the warm-up time: with 5 rounds the loop clicks 6 times and 5 times remain.
    lists.erase(lists.begin());
    const BenchRun::Spread s = BenchRun::spreadOf(lists);
    std::printf("quick add, %d cameras found and listed: median %7.2f ms (min %7.2f, max %7.2f), "
                "%zu rounds\n",
                Cameras, s.median, s.min, s.max, lists.size());
    // The hook holds references to main's locals, so it is removed before they go out of scope.
    Dialog_Base::setExecHook({});
    devices.clear();
    DevCleanup();
    return 0;
}
