// The camera log page over loopback, a camera holding 400 log records and
// one holding 4,000 in the same run, rounds interleaved: from the query to
// the table filled with every record (and its report file written; the
// logins of the run add a few records of their own). Also
// the longest stretch in which the GUI thread answered no event while the
// reply was shown. Target: the 4,000-record median at most
// 2 x (10 x the 400-record median).
//
// Usage: bench_cameralog [rounds, default 5]

#include "benchrun.h"
#include "remoteconfig/remoteconfigfixture.h"

#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/remotesetwidget.h"
#include "remoteconfig/remoteconfigdialogbase.h"
#include "remoteconfig/device/cameralogpage.h"
#include "support/testhome.h"

#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLabel>
#include <QTableWidget>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace RemoteConfigTest;

namespace {

// Page index passed to both openPage() and page(), so the page opened and the one cast to
// NewIPCDevLog are the same.
constexpr int LogIndex = 39;
struct Camera
{
    const char *name;
    // Used twice: as the count of log records appended on the emulated camera, and as the row
    // count the timed loop waits for.
    int records;
};
// The names must match the devices given to startRemoteFleet() and the literal keys looked up for
// the ratio at the end of main().
const Camera Cameras[] = {{"cam400", 400}, {"cam4000", 4000}};

} // namespace

int main(int argc, char **argv)
{
    TestHome home;
    QApplication app(argc, argv);
    const int rounds = BenchRun::Args(argc, argv).integer(1, 5);
    initClient();
    DevsimFixture devsim;
    const QString error = startRemoteFleet(
        &devsim, {fleetDevice("cam400", "camera"), fleetDevice("cam4000", "camera")});
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // The cameras' clocks are set to this moment before the records are appended, and both date
    // fields of the page later get the same day, so the query covers a single fixed day whatever
    // the host's date is.
    const QDateTime when(QDate(2032, 2, 3), QTime(4, 5, 6));
    std::map<std::string, std::unique_ptr<LUDevice>> devices;
    for (const Camera &c : Cameras) {
        const bool planted =
            devsim.ok({{"cmd", "clock"}, {"device", c.name}, {"time", when.toString(Qt::ISODate)}}) &&
            devsim.ok({{"cmd", "logAppend"}, {"device", c.name}, {"count", c.records},
                       {"mainType", 3}, {"code", 30}, {"text", "Login"}});
        // The login is kept for all rounds, so its cost stays out of the times; every dialog
        // borrows the raw pointer from this map.
        devices[c.name] = loggedIn(devsim, QLatin1String(c.name));
        if (!planted || !devices[c.name]) {
            std::fprintf(stderr, "%s is not ready\n", c.name);
            return 1;
        }
    }
    std::map<std::string, std::vector<double>> times, stalls;
    // The bound is inclusive: with 5 rounds the loop runs six times and five of them are kept.
    for (int round = 0; round <= rounds; ++round) { // round 0 warms up
        for (const Camera &c : Cameras) {
            RemoteConfigDialogBase dialog(devices[c.name].get());
            dialog.show();
            RemoteSetWidget *window = dialog.remoteSetWidget();
            window->openPage(LogIndex);
            auto *page = qobject_cast<NewIPCDevLog *>(window->page(LogIndex));
            if (!page) {
                std::fprintf(stderr, "no camera log page on %s\n", c.name);
                return 1;
            }
            page->mainType()->setCurrentIndex(3);
            page->startDate()->setDate(when.date());
            page->endDate()->setDate(when.date());
            // Handles what showing the dialog and setting the fields left queued, so that this
            // work is not charged to the query.
            QCoreApplication::processEvents();
            QElapsedTimer clock;
            clock.start();
            window->IPCQueryDevLog();
            double longest = 0;
            // At least, not exactly, the planted count, since logins add records of their own; the
            // page must also be enabled again.
            while (!(page->isEnabled() && page->table()->rowCount() >= c.records)) {
                if (clock.elapsed() > 60000) {
                    std::fprintf(stderr, "%s: the log was not shown (%s, %d rows: %s)\n", c.name,
                                 page->isEnabled() ? "enabled" : "disabled",
                                 page->table()->rowCount(),
                                 qPrintable(window->statusLabel()->text()));
                    return 1;
                }
                QElapsedTimer turn;
                turn.start();
                // Returns once nothing is pending instead of waiting for events, so a turn
                // measures handling work and not idle time spent on the reply. The loop therefore
                // spins while the camera answers.
                QCoreApplication::processEvents(QEventLoop::AllEvents);
                longest = std::max(longest, turn.nsecsElapsed() / 1e6);
            }
            const double ms = clock.nsecsElapsed() / 1e6;
            if (round > 0) {
                times[c.name].push_back(ms);
                stalls[c.name].push_back(longest);
            }
        }
    }
    for (const Camera &c : Cameras) {
        const BenchRun::Spread t = BenchRun::spreadOf(times[c.name]);
        const BenchRun::Spread s = BenchRun::spreadOf(stalls[c.name]);
        std::printf("%4d records median %8.2f ms (min %8.2f, max %8.2f); longest GUI stall "
                    "median %7.2f ms (max %7.2f)\n",
                    c.records, t.median, t.min, t.max, s.median, s.max);
    }
    const double small = BenchRun::spreadOf(times["cam400"]).median;
    const double large = BenchRun::spreadOf(times["cam4000"]).median;
    const double ratio = small > 0 ? large / small : 0;
    std::printf("4000 / 400 = %.2f | target <= 20 (2 x 10 times the records)\n", ratio);
    // The devices go while the client library is still up; DevCleanup() comes last.
    devices.clear();
    DevCleanup();
    // Exit 2 means the target was missed, 1 that the run failed. Medians of 30 ms and 450 ms give
    // 15 and pass.
    return ratio <= 20.0 ? 0 : 2;
}
