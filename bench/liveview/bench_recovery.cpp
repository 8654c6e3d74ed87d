// How long a wall takes to play again after its recorder rebooted: 64
// windows of one emulated recorder (64 channels, sub streams) in the grid of
// a 1920 x 1080 window, the device's own connection object logging in again
// by itself. The span runs from the device's return (its login notice) to
// the last window showing a new picture. The emulator runs in its own
// process.
// Usage: bench_recovery [runs, default 5] [reboot seconds, default 2]
// [windows, default 64: one channel each, all on the one page]; prints
// each run and the median, best and worst in milliseconds.

#include "liveview/gridharness.h"

#include "distributor/devmsgdistributor.h"

#include "device/deviceevents.h"
#include "support/dbfixture.h"
#include "support/testhome.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace grid;

namespace {

int Windows = 64;

bool waitUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    TestHome home;
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const int rebootSeconds = argc > 2 ? std::max(0, atoi(argv[2])) : 2;
    if (argc > 3)
        Windows = std::clamp(atoi(argv[3]), 1, 64);
    ClientDb::setUp();

    QTemporaryDir state;
    DevsimFixture devsim;
    devsim.setStateDir(state.path());
    const QJsonArray users{QJsonObject{{"name", "admin"}, {"password", FleetPassword}}};
    const QString error = startFleet(
        &devsim, {DevsimFixture::device("nvr", "nvr", {}, {},
                                        {{"users", users}, {"channels", Windows}})});
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    QObject owner;
    LUGroupsModel *groups = startModels(&owner);
    LUGroup *group = groups->addGroup(QStringLiteral("wall"));
    auto *distributor = new DevMsgDistributor(&owner);
    distributor->listenTo(DeviceEvents::instance());

    auto wall = std::make_unique<WallDevice>(group, QStringLiteral("nvr"),
                                             devsim.port(QStringLiteral("nvr")), 0, 1, Windows);
    LUDevice &device = wall->device;
    LUGroupDevice *node = wall->groupDevice;
    if (!waitUntil([&] { return device.getLoginState() == LUDevice::Online; }, 30000)) {
        std::fprintf(stderr, "the emulated recorder did not log in\n");
        return 1;
    }
    // The recorder reports its channels' states after the login; until then
    // the tree shows them offline and a drop leaves them out.
    const auto channelsShownOnline = [&] {
        for (LUGroupChannel *channel : node->channels())
            if (channel->previewState() != LUGroupChannel::Idle)
                return false;
        return true;
    };
    if (!waitUntil(channelsShownOnline, 30000)) {
        std::fprintf(stderr, "the recorder's channels were not reported online\n");
        return 1;
    }

    QElapsedTimer clock;
    clock.start();
    qint64 returnedAt = -1;
    QObject::connect(DeviceEvents::instance(), &DeviceEvents::deviceOnline, &owner,
                     [&](LUDevice *d) {
                         if (d == &device)
                             returnedAt = clock.elapsed();
                     });

    std::vector<qint64> spans;
    {
        ShownGrid grid(SixtyFourWindows, QSize(1920, 1080));
        grid.screen.openDeviceRequest(node, QModelIndex());
        std::printf("%d windows bound by the drop\n", int(boundFrames(grid.screen).size()));
        const auto allPlayingSince = [&](const std::vector<quint64> &since) {
            for (int n = 0; n < Windows; ++n) {
                PreviewVideoFrame *frame = grid.frame(n);
                if (frame->channel() != node->channels().at(n) || presented(frame) <= since[n])
                    return false;
            }
            return true;
        };
        if (!waitUntil([&] { return allPlayingSince(std::vector<quint64>(Windows, 0)); }, 60000)) {
            int bound = 0, playing = 0;
            for (int n = 0; n < Windows; ++n) {
                bound += grid.frame(n)->channel() ? 1 : 0;
                playing += presented(grid.frame(n)) > 0 ? 1 : 0;
            }
            std::fprintf(stderr, "the wall did not play: %d windows bound, %d playing\n", bound,
                         playing);
            return 1;
        }
        for (int run = 0; run < runs; ++run) {
            returnedAt = -1;
            if (!devsim.ok({{"cmd", "reboot"}, {"device", "nvr"}, {"seconds", rebootSeconds}})) {
                std::fprintf(stderr, "no reboot\n");
                return 1;
            }
            const bool gone = waitUntil(
                [&] {
                    for (int n = 0; n < Windows; ++n)
                        if (grid.frame(n)->channel())
                            return false;
                    return true;
                },
                30000);
            std::vector<quint64> since;
            for (int n = 0; n < Windows; ++n)
                since.push_back(presented(grid.frame(n)));
            if (!gone || !waitUntil([&] { return returnedAt >= 0; }, 60000)
                || !waitUntil([&] { return allPlayingSince(since); }, 60000)) {
                std::fprintf(stderr, "run %d: the wall did not come back\n", run + 1);
                return 1;
            }
            spans.push_back(clock.elapsed() - returnedAt);
            std::printf("run %d: %lld ms from the login to the last window playing\n", run + 1,
                        (long long)spans.back());
        }
    }
    wall.reset();
    Service::setCurUser(nullptr);
    DevCleanup();
    std::vector<qint64> sorted = spans;
    std::sort(sorted.begin(), sorted.end());
    std::printf("runs %d  median %lld ms  best %lld ms  worst %lld ms\n", int(sorted.size()),
                (long long)sorted[sorted.size() / 2], (long long)sorted.front(),
                (long long)sorted.back());
    return 0;
}
