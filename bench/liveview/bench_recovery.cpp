// How long a wall takes to play again after an outage, on the pacing the
// client ships with: a wall of one emulated recorder (16 channels, sub
// streams, one window each) in a 1920 x 1080 grid, the device's own
// connection object logging in again by itself. Five faults, taken in turn
// so that a change of the machine's load spreads over all of them:
//   stop    the device is stopped for 10 s (the pauses between attempts
//           have grown to their longest), then started;
//   drop    the device drops its connections and stays up;
//   reboot  the device is away for 3 s;
//   kill    the emulator is killed (-9) and started again on the same
//           state;
//   cut     the device breaks its live streams and stays logged in.
// The span runs from the device's return (the start, the drop, the end of
// the reboot, the new emulator ready, the cut) to the last window showing a
// picture of a new stream. The emulator runs in its own process.
//
// Then the machine is loaded: four busy loops run beside the client for
// a minute; the windows the wall gave up meanwhile (for the player's
// overload or any other end) are counted, and the time from the end of
// the load to every window showing new pictures.
//
// Usage: bench_recovery [--runs N (5)] [--windows N (16)]
//                       [--busy-seconds N (60, 0: none)] [--changed-pacing MS]
// The test fixtures pace reconnections by 100 ms; this benchmark puts the
// shipped settings back and refuses a pacing of its own unless
// --changed-pacing names it (then every line says so).

#include "liveview/gridharness.h"

#include "distributor/devmsgdistributor.h"

#include "core/settings.h"
#include "device/deviceevents.h"
#include "device/deviceoptions.h"
#include "device/reopenpacing.h"
#include "support/dbfixture.h"
#include "support/testhome.h"

#include "dodiv/dodiv.h"
#include "napi/napi.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

using namespace grid;

namespace {

constexpr int StopSeconds = 10;
constexpr int RebootSeconds = 3;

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

void pause(int ms)
{
    waitUntil([] { return false; }, ms);
}

// The options the client ships with, where the fixtures shortened them.
void shippedOptions(int longestPauseMs)
{
    const std::pair<const char *, int> shipped[] = {
        {"device/reconnectMs", longestPauseMs},
        {"device/loginRetries", 3},
        {"device/connectTimeoutMs", 5000},
        {"device/requestTimeoutMs", 10000},
    };
    for (const auto &[key, value] : shipped)
        setConfigValue(QLatin1String(key), value);
    DeviceOptions::applyMakerOptions();
}

} // namespace

int main(int argc, char **argv)
{
    TestHome home;
    QApplication app(argc, argv);
    int runs = 5;
    int windows = 16;
    int pacingMs = ReopenPacing::LongestMs;
    int busySeconds = 60;
    bool changedPacing = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--runs"))
            runs = std::max(1, atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--busy-seconds"))
            busySeconds = std::max(0, atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--windows"))
            windows = std::clamp(atoi(argv[i + 1]), 1, 16);
        else if (!std::strcmp(argv[i], "--changed-pacing")) {
            pacingMs = std::max(1, atoi(argv[i + 1]));
            changedPacing = pacingMs != ReopenPacing::LongestMs;
        } else {
            std::fprintf(stderr, "unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    const QByteArray pacingNote =
        changedPacing ? QByteArray("  [CHANGED PACING: longest pause ") +
                            QByteArray::number(pacingMs) + " ms, not the shipped one]"
                      : QByteArray();
    ClientDb::setUp();

    QTemporaryDir state;
    DevsimFixture devsim;
    devsim.setStateDir(state.path());
    const QJsonArray users{QJsonObject{{"name", "admin"}, {"password", FleetPassword}}};
    const QString error = startFleet(
        &devsim, {DevsimFixture::device("nvr", "nvr", {}, {},
                                        {{"users", users}, {"channels", windows}})});
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    shippedOptions(pacingMs);
    std::printf("pacing: first attempt at once, then %d ms doubling up to %d ms%s\n",
                ReopenPacing::FirstMs, pacingMs, pacingNote.constData());

    QObject owner;
    LUGroupsModel *groups = startModels(&owner);
    LUGroup *group = groups->addGroup(QStringLiteral("wall"));
    auto *distributor = new DevMsgDistributor(&owner);
    distributor->listenTo(DeviceEvents::instance());

    auto wall = std::make_unique<WallDevice>(group, QStringLiteral("nvr"),
                                             devsim.port(QStringLiteral("nvr")), 0, 1, windows);
    LUDevice &device = wall->device;
    LUGroupDevice *node = wall->groupDevice;
    if (!waitUntil([&] { return device.getLoginState() == LUDevice::Online; }, 30000)) {
        std::fprintf(stderr, "the emulated recorder did not log in\n");
        return 1;
    }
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
    const QStringList faults{QStringLiteral("stop"), QStringLiteral("drop"),
                             QStringLiteral("reboot"), QStringLiteral("kill"),
                             QStringLiteral("cut")};
    std::map<QString, std::vector<qint64>> spans;
    {
        ShownGrid grid(SixteenWindows, QSize(1920, 1080));
        grid.screen.openDeviceRequest(node, QModelIndex());
        const auto frame = [&](int n) { return grid.frame(n); };
        // The stream each window shows, by its binding (held, so that a new
        // one cannot take its address), and the pictures it had shown.
        struct Shown
        {
            std::shared_ptr<rodede::RenderState> state;
            quint64 presented = 0;
        };
        const auto bindings = [&] {
            std::vector<Shown> b;
            for (int n = 0; n < windows; ++n) {
                auto state = frame(n)->pane()->surface()->boundState();
                const quint64 presented = state ? state->presented.load() : 0;
                b.push_back({std::move(state), presented});
            }
            return b;
        };
        // Every window shows its channel and pictures newer than `old`: of
        // a new stream, or of the one it kept (a drop may leave a stream's
        // own connection standing).
        const auto allPlayingAnew = [&](const std::vector<Shown> &old) {
            for (int n = 0; n < windows; ++n) {
                const auto state = frame(n)->pane()->surface()->boundState();
                if (frame(n)->channel() != node->channels().at(n) || !state)
                    return false;
                const Shown &was = old[size_t(n)];
                if (state->presented.load() <= (state == was.state ? was.presented : 0))
                    return false;
            }
            return true;
        };
        if (!waitUntil([&] { return allPlayingAnew(std::vector<Shown>(size_t(windows))); },
                       60000)) {
            std::fprintf(stderr, "the wall did not play\n");
            return 1;
        }
        for (int run = 0; run < runs; ++run) {
            for (const QString &fault : faults) {
                pause(2000); // the wall plays a while between faults
                std::vector<Shown> before = bindings();
                qint64 returnedAt = -1;
                bool done = false;
                if (fault == QLatin1String("stop")) {
                    done = devsim.ok({{"cmd", "stop"}, {"device", "nvr"}});
                    pause(StopSeconds * 1000);
                    done = done && devsim.ok({{"cmd", "start"}, {"device", "nvr"}});
                    returnedAt = clock.elapsed();
                } else if (fault == QLatin1String("drop")) {
                    done = devsim.ok({{"cmd", "drop"}, {"device", "nvr"}});
                    returnedAt = clock.elapsed();
                } else if (fault == QLatin1String("reboot")) {
                    const qint64 at = clock.elapsed();
                    done = devsim.ok(
                        {{"cmd", "reboot"}, {"device", "nvr"}, {"seconds", RebootSeconds}});
                    returnedAt = at + RebootSeconds * 1000;
                } else if (fault == QLatin1String("kill")) {
                    done = devsim.killAndRestart();
                    returnedAt = clock.elapsed();
                } else {
                    done = devsim.ok({{"cmd", "mediaCut"}, {"device", "nvr"}, {"kind", "live"}});
                    returnedAt = clock.elapsed();
                }
                if (!done) {
                    std::fprintf(stderr, "run %d, %s: the emulator did not take the fault: %s\n",
                                 run + 1, qPrintable(fault), qPrintable(devsim.error()));
                    return 1;
                }
                if (!waitUntil([&] { return allPlayingAnew(before); }, 60000)) {
                    int playing = 0;
                    for (int n = 0; n < windows; ++n) {
                        const auto s = frame(n)->pane()->surface()->boundState();
                        playing += s && frame(n)->channel()
                                   && s->presented.load()
                                          > (s == before[size_t(n)].state ? before[size_t(n)].presented
                                                                         : 0);
                    }
                    std::fprintf(stderr, "run %d, %s: the wall did not come back (%d of %d)\n",
                                 run + 1, qPrintable(fault), playing, windows);
                    return 1;
                }
                const qint64 span = clock.elapsed() - returnedAt;
                spans[fault].push_back(span);
                std::printf("run %d %-6s %6lld ms from the return to the last window playing%s\n",
                            run + 1, qPrintable(fault), (long long)span, pacingNote.constData());
                std::fflush(stdout);
            }
        }
        if (busySeconds > 0) {
            int overloads = 0, losses = 0;
            QObject counting;
            for (int n = 0; n < windows; ++n)
                QObject::connect(frame(n), &PreviewVideoFrame::streamLost, &counting,
                                 [&](PreviewVideoFrame *, LUGroupChannel *, bool, bool overload) {
                                     ++losses;
                                     overloads += overload ? 1 : 0;
                                 });
            std::vector<std::unique_ptr<QProcess>> loops;
            for (int n = 0; n < 4; ++n) {
                loops.push_back(std::make_unique<QProcess>());
                loops.back()->start(QStringLiteral("/bin/sh"),
                                    {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
            }
            pause(busySeconds * 1000);
            for (auto &loop : loops) {
                loop->kill();
                loop->waitForFinished(5000);
            }
            const qint64 loadEnded = clock.elapsed();
            const std::vector<Shown> atEnd = bindings();
            const bool moving = waitUntil([&] { return allPlayingAnew(atEnd); }, 60000);
            std::printf("busy loops x4 for %d s: %d windows given up for overload, %d streams "
                        "lost; %s %lld ms after the load%s\n",
                        busySeconds, overloads, losses,
                        moving ? "every window playing" : "NOT every window playing",
                        (long long)(clock.elapsed() - loadEnded), pacingNote.constData());
        }
    }
    wall.reset();
    Service::setCurUser(nullptr);
    DevCleanup();
    std::printf("\n| fault | runs | median ms | min-max ms |\n|---|---|---|---|\n");
    for (const QString &fault : faults) {
        std::vector<qint64> sorted = spans[fault];
        std::sort(sorted.begin(), sorted.end());
        std::printf("| %s | %d | %lld | %lld-%lld |\n", qPrintable(fault), int(sorted.size()),
                    (long long)sorted[sorted.size() / 2], (long long)sorted.front(),
                    (long long)sorted.back());
    }
    if (changedPacing)
        std::printf("%s\n", pacingNote.constData());
    return 0;
}
