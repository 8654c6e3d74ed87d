// Run by hand: many live streams fed with giant garbage key frames while
// some are recorded, to see that the player's memory stays within its byte
// budget plus a fixed margin (figures in RESULTS.md).
//
//   flood_budget [seconds=60] [streams=32] [recorded=16] [garbageMiB=8]
//                [every=50] [budgetMiB=384]
//   flood_budget --runs N [the same arguments]
//
// The second form repeats the first N times, each run a process of its own
// (the peak is the process's), and prints median, min and max of its figures.
//
// Every stream plays the test loop at 25 frames a second and sends a key
// frame of garbage every `every` frames; the live instances hold their
// frames behind a five-second cushion, so their queues fill as a window
// that cannot keep up would. Prints the peak resident memory each second,
// the frames dropped over the budget, and checks that every recording reads
// back in order.

#include "rodede/bytebudget.h"
#include "rodede/media.h"
#include "rodede/rodede.h"
#include "rodede/rodedetest.h"
#include "testmedia/testmedia.h"

#include "benchrun.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

long statusKiB(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0)
            return std::atol(line.c_str() + key.size());
    }
    return -1;
}

int arg(int argc, char **argv, int i, int fallback)
{
    return argc > i ? std::atoi(argv[i]) : fallback;
}

int repeat(int runs, int argc, char **argv)
{
    const std::vector<std::string> arguments(argv + 3, argv + argc);
    // The run's own seconds, and the set-up and read-back after them.
    const int timeoutMs = (arg(argc - 2, argv + 2, 1, 60) + 300) * 1000;
    const double loadBefore = BenchRun::loadAverage();
    std::vector<BenchRun::Figures> figures;
    bool allIntact = true;
    for (int run = 0; run < runs; ++run) {
        figures.push_back(BenchRun::runAgain(arguments, timeoutMs));
        const BenchRun::Figures &f = figures.back();
        allIntact = allIntact && f.count("recorded") && f.at("intact") == f.at("recorded");
    }
    BenchRun::printSpreads(figures, loadBefore, BenchRun::loadAverage());
    return allIntact ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 2 && std::string(argv[1]) == "--runs")
        return repeat(std::atoi(argv[2]), argc, argv);
    const int seconds = arg(argc, argv, 1, 60);
    const int streams = arg(argc, argv, 2, 32);
    const int recorded = arg(argc, argv, 3, 16);
    const int garbageMiB = arg(argc, argv, 4, 8);
    const int every = std::max(2, arg(argc, argv, 5, 50));
    const int budgetMiB = arg(argc, argv, 6, 384);

    RODedeInitPlayLib(0, 0, 0);
    RODedeSetBufferBudget(int64_t(budgetMiB) << 20);
    QTemporaryDir folder;
    const auto loop = testmedia::VideoLoop::get(testmedia::Resolution::D1, 1);
    std::vector<uint8_t> garbage(size_t(garbageMiB) << 20);
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = uint8_t((i * 2654435761u) >> 24);

    std::vector<RODedePort> ports;
    std::vector<std::string> records;
    for (int s = 0; s < streams; ++s) {
        const RODedePort port = RODedeCreatePlayInstance(RODEDE_KIND_LIVE);
        RODedeSetCushionRange(port, 1, 5000);
        RODedeStartPlay(port);
        if (s < recorded) {
            records.push_back(folder.filePath(QStringLiteral("s%1.rf").arg(s)).toStdString());
            RODedeStartlocalrecord(port, records.back().c_str(), 0, 0);
        }
        ports.push_back(port);
    }
    std::printf("streams %d, recorded %d, garbage key frame %d MiB every %d frames, budget %d "
                "MiB, start RSS %ld KiB\n",
                streams, recorded, garbageMiB, every, budgetMiB, statusKiB("VmRSS"));

    const long startRss = statusKiB("VmRSS");
    const auto start = std::chrono::steady_clock::now();
    const int64_t baseUs = 1'700'000'000'000'000;
    long peak = 0;
    int64_t budgetPeak = 0;
    long rounds = 0, junkRounds = 0;
    int lastReport = -1;
    for (int frame = 0;; ++frame) {
        const auto due = start + std::chrono::milliseconds(40 * frame);
        std::this_thread::sleep_until(due);
        const int elapsed = int(std::chrono::duration_cast<std::chrono::seconds>(
                                    std::chrono::steady_clock::now() - start)
                                    .count());
        if (elapsed >= seconds)
            break;
        const int64_t timeUs = baseUs + int64_t(frame) * 40000;
        const bool junk = frame % every == every - 1;
        const auto &encoded = loop->frames()[size_t(frame) % loop->frames().size()];
        const std::vector<uint8_t> net =
            junk ? testmedia::makeNetFrame(RODEDE_FRAME_VIDEO_H264, RODEDE_FRAME_FLAG_KEY,
                                           uint32_t(frame), timeUs, garbage.data(), garbage.size())
                 : testmedia::makeNetFrame(RODEDE_FRAME_VIDEO_H264,
                                           encoded.key ? RODEDE_FRAME_FLAG_KEY : 0, uint32_t(frame),
                                           timeUs, encoded.data.data(), encoded.data.size());
        for (RODedePort port : ports)
            RODedeInputNetFrame(port, net.data(), int(net.size()));
        ++rounds;
        junkRounds += junk;
        budgetPeak = std::max(budgetPeak, rodede::ByteBudget::global().used());
        if (elapsed != lastReport) {
            lastReport = elapsed;
            const long hwm = statusKiB("VmHWM");
            peak = std::max(peak, hwm);
            std::printf("%3d s: RSS %ld KiB, peak %ld KiB, budget used %lld KiB\n", elapsed,
                        statusKiB("VmRSS"), hwm,
                        static_cast<long long>(rodede::ByteBudget::global().used() >> 10));
            std::fflush(stdout);
        }
    }
    uint64_t overBudget = 0, full = 0, in = 0;
    for (RODedePort port : ports) {
        rodede::InstanceStats stats;
        rodede::instanceStats(port, &stats);
        overBudget += stats.framesOverBudget;
        full += stats.framesDropped;
        in += stats.framesIn;
    }
    for (size_t s = 0; s < records.size(); ++s) {
        int64_t first = 0, last = 0;
        RODedeStoplocalrecord(ports[s], &first, &last);
    }
    for (RODedePort port : ports)
        RODedeDestroyPlayInstance(port);
    std::printf("frames in %llu, over the budget %llu, refused as full %llu; peak RSS %ld KiB\n",
                static_cast<unsigned long long>(in), static_cast<unsigned long long>(overBudget),
                static_cast<unsigned long long>(full), std::max(peak, statusKiB("VmHWM")));

    int intact = 0;
    for (const std::string &path : records) {
        auto reader = rodede::MediaReader::open(path);
        rodede::MediaPacket p;
        int64_t previous = INT64_MIN;
        bool ordered = reader != nullptr;
        long frames = 0;
        while (reader && reader->next(&p)) {
            ordered = ordered && p.timeUs > previous;
            previous = p.timeUs;
            ++frames;
        }
        intact += ordered && frames > 0;
        if (!ordered || frames == 0)
            std::printf("recording %s: %ld frames, %s\n", path.c_str(), frames,
                        ordered ? "empty" : "out of order or unreadable");
    }
    std::printf("recordings read back whole and in order: %d of %zu\n", intact, records.size());
    BenchRun::printFigures({{"peakRssMiB", double(std::max(peak, statusKiB("VmHWM"))) / 1024},
                            {"startRssMiB", double(startRss) / 1024},
                            {"budgetPeakMiB", double(budgetPeak) / (1 << 20)},
                            {"framesIn", double(in)},
                            {"overBudget", double(overBudget)},
                            {"refusedFull", double(full)},
                            {"rounds", double(rounds)},
                            {"garbageRounds", double(junkRounds)},
                            {"intact", double(intact)},
                            {"recorded", double(records.size())}});
    RODedeDeinitPlayLib();
    return intact == int(records.size()) ? 0 : 1;
}
