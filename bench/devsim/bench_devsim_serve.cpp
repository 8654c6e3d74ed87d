// CPU of the real emulator process serving live main streams over TLS to a
// drain that speaks the client's protocol: the device library logs in to
// every recorder and opens every channel's D1 main stream, as the client's
// live view does, and counts the frames without decoding them. The
// emulator's own user + system time comes from /proc/<pid>/stat over each
// measure; target: below 10 % of one core for 128 streams.
//
//     bench_devsim_serve [seconds, default 10] [measures, default 5]
//                        [recorders of 16 channels, default 8]
//
// The first figure covers the stream starts too (from the first request to
// the end of a measure of the same length); the measures after it run once
// every stream has delivered a key frame. A measure in which a stream
// delivered less than 97 % of its frames (less one), or the emulator's CPU could not
// be read, fails the benchmark (exit 3). The emulator encodes a channel's
// picture loop on its first use (a real device does not): every channel's
// loop is warmed by a start and stop before anything is measured.

#include "benchrun.h"
#include "support/devsim/devsimfixture.h"

#include "dodiv/dodiv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

struct Drain
{
    std::atomic<quint64> frames{0};
    std::atomic<quint64> bytes{0};
};

int drain(const void *, int length, void *user)
{
    auto *d = static_cast<Drain *>(user);
    d->frames.fetch_add(1, std::memory_order_relaxed);
    d->bytes.fetch_add(quint64(length), std::memory_order_relaxed);
    return 0;
}

std::atomic<int> g_online{0};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const BenchRun::Args args(argc, argv);
    const int seconds = std::max(1, args.integer(1, 10));
    const int measures = std::max(1, args.integer(2, 5));
    const int recorders = std::max(1, args.integer(3, 8));

    QJsonArray devices;
    for (int r = 0; r < recorders; ++r)
        devices.append(DevsimFixture::device(QStringLiteral("nvr%1").arg(r), QStringLiteral("nvr"),
                                             QStringLiteral("admin"), QStringLiteral("bench1")));
    // Loops the emulator encoded once are read from the build's cache.
    BenchRun::useMediaCache();
    DevsimFixture devsim;
    if (!devsim.start(QJsonObject{{QStringLiteral("devices"), devices}})) {
        std::fprintf(stderr, "devsim: %s\n", qPrintable(devsim.error()));
        return 1;
    }
    const qint64 pid = devsim.pid();
    if (DODivInit() != 1)
        return 1;
    DODivSetEncription(1);

    std::vector<DODivHandle> logins;
    for (int r = 0; r < recorders; ++r) {
        const QByteArray name = QStringLiteral("nvr%1").arg(r).toLatin1();
        DODivConnectParamEx login;
        std::memset(&login, 0, sizeof login);
        login.address = "127.0.0.1";
        login.port = devsim.port(QString::fromLatin1(name));
        login.user = "admin";
        login.password = "bench1";
        login.reconnect = 1;
        login.status_callback = [](int code, void *) {
            if (code == DODIV_STATUS_ONLINE)
                ++g_online;
        };
        logins.push_back(DODivConnectionStartEx(&login));
    }
    if (!BenchRun::waitUntil([&] { return g_online.load() >= recorders; }, 30000)) {
        std::fprintf(stderr, "%d of %d recorders logged in\n", g_online.load(), recorders);
        return 1;
    }

    const int channels = 16;
    std::vector<Drain> drains(size_t(recorders * channels));
    std::vector<DODivHandle> streams(drains.size(), DODivHandle{});
    auto startAll = [&] {
        for (int r = 0; r < recorders; ++r) {
            for (int c = 0; c < channels; ++c) {
                const size_t i = size_t(r * channels + c);
                DODivPreviewParam param;
                std::memset(&param, 0, sizeof param);
                param.channel = c;
                param.connect_mode = 1;
                param.frame_callback = drain;
                param.user = &drains[i];
                streams[i] = DODivStartPreview(logins[size_t(r)], &param);
            }
        }
    };
    auto stopAll = [&] {
        for (size_t i = 0; i < streams.size(); ++i) {
            const int r = int(i) / channels;
            if (streams[i])
                DODivStopPreview(logins[size_t(r)], &streams[i]);
        }
    };
    // Every way out stops the streams first: their frames come on the
    // library's threads into the drains, which go with this function.
    auto finish = [&](int code) {
        stopAll();
        for (DODivHandle &h : logins)
            DODivConnectionStop(&h);
        DODivRelease();
        devsim.stop();
        return code;
    };
    auto allFlowing = [&](quint64 floor) {
        for (const Drain &d : drains) {
            if (d.frames.load() <= floor)
                return false;
        }
        return true;
    };

    // Warm every channel's picture loop: the emulator encodes it on first use.
    startAll();
    if (!BenchRun::waitUntil([&] { return allFlowing(0); }, 120000)) {
        std::fprintf(stderr, "not every stream delivered while warming\n");
        return finish(1);
    }
    stopAll();
    BenchRun::runFor(2000);
    for (Drain &d : drains)
        d.frames = 0, d.bytes = 0;

    const int streamsCount = int(drains.size());
    std::printf("%d D1 main streams from %d recorders over TLS, %d s measures\n", streamsCount,
                recorders, seconds);
    std::vector<double> shares;
    for (int m = -1; m < measures; ++m) {
        quint64 frames0 = 0, bytes0 = 0;
        std::vector<quint64> each0;
        for (const Drain &d : drains) {
            frames0 += d.frames, bytes0 += d.bytes;
            each0.push_back(d.frames);
        }
        const double cpu0 = BenchRun::processCpuSeconds(pid);
        QElapsedTimer wall;
        wall.start();
        if (m < 0) {
            // The first measure includes the starts of every stream.
            startAll();
            if (!BenchRun::waitUntil([&] { return allFlowing(0); }, 60000)) {
                std::fprintf(stderr, "not every stream delivered\n");
                return finish(1);
            }
            const qint64 left = qint64(seconds) * 1000 - wall.elapsed();
            if (left > 0)
                BenchRun::runFor(int(left));
        } else {
            BenchRun::runFor(seconds * 1000);
        }
        const double cpu = BenchRun::processCpuSeconds(pid) - cpu0;
        const double elapsed = double(wall.nsecsElapsed()) / 1e9;
        quint64 frames1 = 0, bytes1 = 0;
        for (const Drain &d : drains)
            frames1 += d.frames, bytes1 += d.bytes;
        const double share = 100.0 * cpu / elapsed;
        // Every stream delivered at its rate through a measure after the
        // starts, and the emulator's CPU was read at both ends.
        BenchRun::Verdict verdict;
        verdict.refuseIf(cpu0 < 0 || cpu < 0, "the emulator's CPU could not be read");
        if (m >= 0) {
            int behind = 0;
            for (size_t i = 0; i < drains.size(); ++i)
                behind += double(verdict.grown("frames", each0[i], drains[i].frames)) <
                          0.97 * 25 * elapsed - 1;
            verdict.refuseIf(behind > 0, std::to_string(behind) +
                                             " streams delivered less than their rate");
        }
        std::printf("%s %2d: emulator %.2f s CPU in %.2f s = %5.2f %% of a core, %llu frames, "
                    "%.1f MiB\n",
                    m < 0 ? "with starts" : "measure    ", m + 1, cpu, elapsed, share,
                    (unsigned long long)(frames1 - frames0), double(bytes1 - bytes0) / 1048576.0);
        std::fflush(stdout);
        if (!verdict.ok()) {
            std::fflush(stdout);
            stopAll();
            BenchRun::fail("measure " + std::to_string(m + 1) + ": " + verdict.why());
        }
        if (m >= 0)
            shares.push_back(share);
    }
    const BenchRun::Spread s = BenchRun::spreadOf(shares);
    std::printf("emulator CPU serving %d streams: median %.2f %% of a core (%.2f to %.2f), "
                "target < 10 %%\n",
                streamsCount, s.median, s.min, s.max);
    return finish(0);
}
