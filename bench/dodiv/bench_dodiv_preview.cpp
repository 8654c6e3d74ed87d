// Time from DODivStartPreview to the first picture painted in the video
// window: starts of live streams on loopback (TLS, as the client runs),
// against an emulated recorder. Prints each start, then the median and the
// worst; the target is one GOP (1 s at 25 fps) plus 100 ms.
//
//     bench_dodiv_preview [starts]        (default 20)

#include "support/devsim/devsimfixture.h"

#include "dodiv/dodiv.h"
#include "rodede/rodede.h"
#include "rodede/rodedevideosurface.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Set by the status callback and polled by the login wait in main. It is atomic so that the
// callback may run on a thread of the library, and it is never cleared, so it records that the
// login succeeded once, not that the connection still stands.
std::atomic<bool> g_online{false};

// The user pointer carries the port number itself, cast to a pointer, so there is nothing to free.
// The frame goes straight to that player and its result back to the caller.
int feed(const void *data, int length, void *user)
{
    return RODedeInputNetFrame(RODedePort(reinterpret_cast<intptr_t>(user)), data, length);
}

} // namespace

int main(int argc, char **argv)
{
    // Must be set before QApplication is constructed, which picks the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int starts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;

    DevsimFixture devsim;
    const QJsonObject fleet{
        {"devices", QJsonArray{DevsimFixture::device("nvr", "nvr", "admin", "bench1")}}};
    if (!devsim.start(fleet)) {
        std::fprintf(stderr, "devsim: %s\n", qPrintable(devsim.error()));
        return 1;
    }
    if (DODivInit() != 1 || RODedeInitPlayLib(0, 0, 0) != 0)
        return 1;
    DODivSetEncription(1);
    DODivConnectParamEx login;
    std::memset(&login, 0, sizeof login);
    const QByteArray port = QByteArray::number(devsim.port(QStringLiteral("nvr")));
    login.address = "127.0.0.1";
    login.port = devsim.port(QStringLiteral("nvr"));
    login.user = "admin";
    login.password = "bench1";
    login.reconnect = 1;
    login.status_callback = [](int code, void *) {
        if (code == DODIV_STATUS_ONLINE)
            g_online = true;
    };
    DODivHandle handle = DODivConnectionStartEx(&login);
    QElapsedTimer wait;
    wait.start();
    while (!g_online && wait.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!g_online) {
        std::fprintf(stderr, "no login\n");
        return 1;
    }

    RODedeVideoSurface window;
    window.resize(704, 576);
    window.show();
    // The emulator encodes each channel's picture loop on its first use,
    // which a real device never does: one untimed start per channel first.
    std::vector<double> ms;
    // Rounds -16 to -1 are the untimed ones and cover channels 0 to 15 through (i + 16) % 16.
    // Round 0 is the first that counts, on channel 0 again, and round 16 wraps back to it.
    for (int i = -16; i < starts; ++i) {
        const RODedePort player = RODedeCreatePlayInstance(RODEDE_KIND_LIVE);
        RODedeSetPlayWnd(player, &window);
        RODedeStartPlay(player);
        // The window is shared by all rounds and its counter keeps growing, so the first picture
        // of this start is a change from this value.
        const quint64 painted = window.paintedFrames();
        DODivPreviewParam param;
        std::memset(&param, 0, sizeof param);
        param.channel = (i + 16) % 16;
        param.connect_mode = 1;
        param.frame_callback = feed;
        param.user = reinterpret_cast<void *>(intptr_t(player));
        QElapsedTimer clock;
        clock.start();
        DODivHandle stream = DODivStartPreview(handle, &param);
        // Gives up after 10 s. Such a start is still recorded, at about 10000 ms, and so misses
        // the target.
        while (stream && window.paintedFrames() == painted && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const double t = double(clock.nsecsElapsed()) / 1e6;
        // The preview ends before its player is destroyed, because feed addresses the player by
        // port number.
        DODivStopPreview(handle, &stream);
        RODedeStopPlay(player);
        RODedeDestroyPlayInstance(player);
        if (i < 0)
            continue;
        ms.push_back(t);
        std::printf("start %2d (channel %2d): %7.1f ms\n", i + 1, i % 16, t);
    }
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    // An even count takes the mean of the two middle values: with 20 starts, sorted[9] and
    // sorted[10].
    const double median = sorted.size() % 2 ? sorted[sorted.size() / 2]
                                            : (sorted[sorted.size() / 2 - 1] +
                                               sorted[sorted.size() / 2]) /
                                                  2;
    std::printf("starts %zu  median %.1f ms  worst %.1f ms  best %.1f ms  (target <= 1100 ms)\n",
                ms.size(), median, sorted.back(), sorted.front());
    DODivConnectionStop(&handle);
    DODivRelease();
    RODedeDeinitPlayLib();
    // The worst start decides, not the median: one above 1100 ms gives exit code 2, while a failed
    // setup gives 1.
    return sorted.back() <= 1100 ? 0 : 2;
}
