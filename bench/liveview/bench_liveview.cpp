// From binding a channel to a video frame to its first painted picture,
// through the device facade and the pane, against the emulator on loopback.
// Usage: bench_liveview [binds]; prints each bind and the median, best and
// worst in milliseconds.

#include "livepreview/previewvideo.h"
#include "livepreview/previewvideoframe.h"
#include "livepreview/videoscreen.h"
#include "liveview/paneharness.h"

#include "data/dataservices.h"
#include "data/luuser.h"
#include "support/dbfixture.h"
#include "support/testhome.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

// Binds one shown window to a recorder's four channels in turn and runs the event loop itself
// until the surface's paint count rises, so waiting and painting share this thread.
int main(int argc, char **argv)
{
    TestHome home;
    QApplication app(argc, argv);
    // At least one bind, even for 0 or text that is no number, so the median, front and back below
    // have an element to read.
    const int binds = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    ClientDb::setUp();
    auto *user = new LUUser;
    user->Type = LUUser::SuperUser;
    Service::setCurUser(user);

    DevsimFixture devsim;
    const QString error = startFleet(&devsim);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    TestSessions sessions;
    PaneSessions::install(&sessions);
    std::vector<qint64> times;
    {
        // This block ends the window and the device before the session hook is removed and
        // DevCleanup runs.
        TreeDevice dvr(&sessions, devsim.port(QStringLiteral("dvr")), 1, 4);
        if (!dvr.online()) {
            std::fprintf(stderr, "the emulated recorder did not log in\n");
            return 1;
        }
        PreviewVideoFrame frame;
        frame.resize(354, 290);
        frame.show();
        for (int i = 0; i < binds; ++i) {
            VideoScreen *surface = frame.pane()->surface();
            QElapsedTimer timer;
            // Started before setChannel, so the bind call's own time counts.
            timer.start();
            frame.setChannel(dvr.channel(i % 4));
            const quint64 before = surface->paintedFrames();
            // A bind without a paint is given up after 10 s, and its time still enters the
            // figures.
            while (surface->paintedFrames() == before && timer.elapsed() < 10000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            times.push_back(timer.elapsed());
            std::printf("bind %2d channel %d: %lld ms\n", i + 1, i % 4, (long long)times.back());
            // Unbinds outside the timed span, so the next bind starts without a channel.
            frame.setChannel(nullptr);
        }
    }
    PaneSessions::install(nullptr);
    DevCleanup();
    std::sort(times.begin(), times.end());
    // With an even count this is the upper middle value: of 20 binds, index 10, the 11th smallest.
    std::printf("binds %d  median %lld ms  best %lld ms  worst %lld ms\n", int(times.size()),
                (long long)times[times.size() / 2], (long long)times.front(),
                (long long)times.back());
    return 0;
}
