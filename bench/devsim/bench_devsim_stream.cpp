// CPU that the emulator's media source costs while it streams N channels of
// D1 main live video for S seconds: every frame read from its stream, put in
// its network frame and written to a loopback TCP connection of its own (one
// per channel, as the protocol opens them). A forked process drains the
// connections, so its work is not counted. CPU is the process's own user and
// system time from /proc/self/stat over the streaming window, after the
// loops were encoded and the connections opened.
//
//     bench_devsim_stream [channels=128] [seconds=30] [tickMs=20]
//
// tickMs > 0 polls every stream from one timer of that period; 0 arms one
// single-shot timer per stream at its msUntilNext(). Streams that served
// less than 97 % of their frames (less one each), or a drain that failed,
// make it fail (exit 3) instead of printing a figure.

#include "mediasource.h"
#include "testmediasource.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// utime + stime of this process in seconds.
double ownCpuSeconds()
{
    std::ifstream in("/proc/self/stat");
    std::string line;
    std::getline(in, line);
    // Fields after the command name, which may hold spaces, start at ") ".
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; rest >> field; ++i) {
        if (i == 14)
            utime = std::stoull(field);
        else if (i == 15) {
            stime = std::stoull(field);
            break;
        }
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// Accepts `count` connections on the listening socket and reads them until
// every one is closed.
[[noreturn]] void drain(int listener, int count)
{
    std::vector<pollfd> fds;
    while (int(fds.size()) < count) {
        const int fd = accept(listener, nullptr, nullptr);
        if (fd >= 0)
            fds.push_back({fd, POLLIN, 0});
    }
    std::vector<char> buffer(1 << 18);
    int open = count;
    while (open > 0 && poll(fds.data(), fds.size(), -1) > 0) {
        for (pollfd &p : fds) {
            if (p.fd < 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            if (read(p.fd, buffer.data(), buffer.size()) <= 0) {
                close(p.fd);
                p.fd = -1;
                --open;
            }
        }
    }
    _exit(0);
}

struct Channel
{
    std::unique_ptr<MediaStream> stream;
    QTcpSocket *socket = nullptr;
    QTimer *timer = nullptr;
};

} // namespace

int main(int argc, char **argv)
{
    const int channels = argc > 1 ? std::atoi(argv[1]) : 128;
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 30;
    const int tickMs = argc > 3 ? std::atoi(argv[3]) : 20;

    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        listen(listener, channels) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        std::perror("listen");
        return 1;
    }
    const pid_t sink = fork();
    if (sink == 0)
        drain(listener, channels);
    close(listener);

    QCoreApplication app(argc, argv);
    TestMediaConfig config;
    config.channels = channels;
    config.lastRecordDay = QDate::currentDate().addDays(-1);
    auto media = makeTestMediaSource(config);

    QElapsedTimer prepare;
    prepare.start();
    std::vector<Channel> list(static_cast<size_t>(channels));
    for (int ch = 0; ch < channels; ++ch) {
        Channel &c = list[size_t(ch)];
        c.stream = media->openLive(ch, StreamKind::Main);
        c.socket = new QTcpSocket(&app);
        c.socket->connectToHost(QStringLiteral("127.0.0.1"), ntohs(address.sin_port));
        if (!c.socket->waitForConnected(5000)) {
            std::fprintf(stderr, "cannot connect channel %d\n", ch);
            return 1;
        }
    }
    const qint64 prepareMs = prepare.elapsed();

    qint64 frames = 0, bytes = 0;
    QList<MediaFrame> batch;
    auto serve = [&](Channel &c) {
        batch.clear();
        c.stream->read(&batch, 256);
        for (const MediaFrame &f : batch) {
            const QByteArray wire = netFrame(f);
            c.socket->write(wire);
            bytes += wire.size();
        }
        frames += batch.size();
    };

    QTimer shared;
    if (tickMs > 0) {
        QObject::connect(&shared, &QTimer::timeout, [&] {
            for (Channel &c : list)
                serve(c);
        });
        shared.start(tickMs);
    } else {
        for (Channel &c : list) {
            c.timer = new QTimer(&app);
            c.timer->setSingleShot(true);
            c.timer->setTimerType(Qt::PreciseTimer);
            QObject::connect(c.timer, &QTimer::timeout, [&serve, &c] {
                serve(c);
                c.timer->start(std::max(c.stream->msUntilNext(), 0));
            });
            c.timer->start(0);
        }
    }

    const double cpuBefore = ownCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QTimer::singleShot(seconds * 1000, Qt::PreciseTimer, &app, &QCoreApplication::quit);
    app.exec();
    const double cpu = ownCpuSeconds() - cpuBefore;
    const double elapsed = double(wall.nsecsElapsed()) / 1e9;

    for (Channel &c : list)
        c.socket->abort();
    int status = 0;
    waitpid(sink, &status, 0);

    std::printf("channels %d, %s, %.1f s: cpu %.3f s = %.2f %% of one core; %lld frames "
                "(%.0f per channel and second), %.1f MiB; loops and connections %lld ms\n",
                channels,
                tickMs > 0 ? qPrintable(QStringLiteral("one %1 ms tick").arg(tickMs))
                           : "a timer per stream",
                elapsed, cpu, 100.0 * cpu / elapsed, frames,
                double(frames) / channels / elapsed, double(bytes) / (1 << 20), prepareMs);
    // Streams that fell behind their 25 frames a second did less work than
    // the figure claims to cost; a drain that failed took none of it.
    const double due = 25.0 * channels * elapsed;
    if (double(frames) < 0.97 * due - channels) {
        std::fprintf(stderr, "bench_devsim_stream: no figure: %lld frames of the %.0f due\n",
                     frames, due);
        return 3;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench_devsim_stream: no figure: the drain did not end well\n");
        return 3;
    }
    return 0;
}
