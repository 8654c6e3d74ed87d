/*
 * Finds where a thread's event loop hangs and prints the evidence. A timer beat on the GUI thread
 * records gaps between beats, while a watcher thread sends that thread a signal whenever the last
 * beat is too old. The handler, running on the GUI thread itself, puts its stack into a fixed
 * global array. Printing matches samples to gaps by their shared monotonic clock, and only then
 * are addresses turned into names. The sample array, the thread handle and the schedstat
 * descriptor are globals because a signal handler gets no object pointer.
 */
#include "stallprobe.h"

#include <QByteArray>
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <map>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr int MaxFrames = 48;
// The watcher asks at most once per 10 ms, so 8192 slots hold at least about 80 s of stalled time.
constexpr int MaxSamples = 8192;
constexpr int SampleSignal = SIGUSR2;
// The handler's own frame and the signal trampoline.
constexpr int HandlerFrames = 2;
constexpr int PrintedFrames = 14;

struct Sample
{
    qint64 timeNs;
    int depth;
    void *frames[MaxFrames];
};

Sample s_samples[MaxSamples];
// Counts the samples asked for, not those stored: it can pass MaxSamples, so readers clamp it.
std::atomic<int> s_sampleCount{0};
pthread_t s_gui;
int s_schedstat = -1;

qint64 monoNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Signal handler: it interrupts the GUI thread at any point, so it writes to preallocated memory
// and takes no lock of its own.
void takeSample(int)
{
    const int slot = s_sampleCount.fetch_add(1, std::memory_order_relaxed);
    if (slot >= MaxSamples)
        return;
    Sample &s = s_samples[slot];
    s.timeNs = monoNs();
    s.depth = backtrace(s.frames, MaxFrames);
}

// Nanoseconds on a CPU and waiting on a run queue, from schedstat.
bool readSchedstat(qint64 *onCpu, qint64 *runQueue)
{
    char text[128];
    // Reading at offset 0 gets fresh counters from the one open descriptor without seeking. One
    // byte stays free for the terminator. On failure both outputs keep the caller's values.
    const ssize_t n = pread(s_schedstat, text, sizeof text - 1, 0);
    if (n <= 0)
        return false;
    text[n] = 0;
    long long a = 0, b = 0;
    if (std::sscanf(text, "%lld %lld", &a, &b) != 2)
        return false;
    *onCpu = a;
    *runQueue = b;
    return true;
}

QString demangled(const char *name)
{
    int status = 0;
    char *plain = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    const QString text = QString::fromUtf8(status == 0 && plain ? plain : name);
    std::free(plain);
    return text;
}

// A name per frame address: the exported symbol, else the function
// addr2line finds in the module (one call per module).
std::map<void *, QString> namesOf(const std::vector<void *> &addresses)
{
    std::map<void *, QString> names;
    std::map<QString, std::vector<std::pair<void *, quintptr>>> unnamed;
    for (void *address : addresses) {
        Dl_info info{};
        // A frame holds a return address, which may already belong to the next line or function.
        // One byte back lies inside the call itself.
        void *inside = static_cast<char *>(address) - 1;
        if (!dladdr(inside, &info) || !info.dli_fname) {
            names[address] = QStringLiteral("?");
            continue;
        }
        if (info.dli_sname) {
            names[address] = demangled(info.dli_sname);
            continue;
        }
        // Kept as an offset from the module's load base, which is what addr2line is given below.
        unnamed[QString::fromUtf8(info.dli_fname)].push_back(
            {address, quintptr(inside) - quintptr(info.dli_fbase)});
    }
    for (const auto &[module, entries] : unnamed) {
        QStringList arguments{QStringLiteral("-f"), QStringLiteral("-C"), QStringLiteral("-e"),
                              module};
        for (const auto &entry : entries)
            arguments << QStringLiteral("0x%1").arg(entry.second, 0, 16);
        QProcess tool;
        tool.start(QStringLiteral("addr2line"), arguments);
        tool.waitForFinished(30000);
        const QList<QByteArray> lines = tool.readAllStandardOutput().split('\n');
        for (size_t i = 0; i < entries.size(); ++i) {
            const QString function = QString::fromUtf8(lines.value(qsizetype(2 * i)));
            const QString place = QString::fromUtf8(lines.value(qsizetype(2 * i + 1)))
                                      .section(QLatin1Char('/'), -1);
            names[entries[i].first] = function + QStringLiteral(" (") + place + QLatin1Char(')');
        }
    }
    return names;
}

} // namespace

StallProbe::StallProbe(int thresholdMs) : m_thresholdNs(qint64(thresholdMs) * 1000000)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(IntervalMs);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { beat(); });
    s_gui = pthread_self();
    // thread-self is resolved at the open, so the descriptor stays with the thread that constructs
    // the probe.
    s_schedstat = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    // The first backtrace loads the unwinder: not in a signal handler.
    void *warm[4];
    backtrace(warm, 4);
    struct sigaction action{};
    action.sa_handler = &takeSample;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SampleSignal, &action, nullptr);
}

StallProbe::~StallProbe()
{
    stop();
    // The default action of SIGUSR2 ends the process; ignoring it keeps a late signal harmless
    // after the probe is gone.
    signal(SampleSignal, SIG_IGN);
    if (s_schedstat >= 0)
        ::close(s_schedstat);
}

void StallProbe::start()
{
    m_stalls.clear();
    s_sampleCount = 0;
    m_lastBeat = monoNs();
    readSchedstat(&m_lastOnCpu, &m_lastRunQueue);
    // Set before the watcher starts, or it would measure lateness from an old beat and ask for
    // stacks at once.
    m_lastBeatShared = m_lastBeat;
    m_watching = true;
    m_watcher = std::thread([this] { watch(); });
    m_timer.start();
}

void StallProbe::stop()
{
    m_timer.stop();
    m_watching = false;
    // The watcher sees the flag after its current sleep. Once joined, it sends no more signals.
    if (m_watcher.joinable())
        m_watcher.join();
}

void StallProbe::beat()
{
    const qint64 now = monoNs();
    qint64 onCpu = 0, runQueue = 0;
    readSchedstat(&onCpu, &runQueue);
    const qint64 gap = now - m_lastBeat;
    // A punctual beat already comes 10 ms after the last, so that interval is added: with a
    // threshold of 50 ms, a gap of 58 ms passes and one of 65 ms is noted, with its full length.
    if (gap > m_thresholdNs + qint64(IntervalMs) * 1000000)
        m_stalls.push_back({m_lastBeat, gap, onCpu - m_lastOnCpu, runQueue - m_lastRunQueue});
    m_lastBeat = now;
    m_lastOnCpu = onCpu;
    m_lastRunQueue = runQueue;
    m_lastBeatShared.store(now, std::memory_order_relaxed);
}

void StallProbe::watch()
{
    while (m_watching) {
        ::usleep(IntervalMs * 1000);
        // Counted from the last beat without the extra interval, so with 50 ms a stall of 200 ms
        // yields roughly 15 stacks, none from its first 50 ms.
        const qint64 late = monoNs() - m_lastBeatShared.load(std::memory_order_relaxed);
        if (late > m_thresholdNs)
            pthread_kill(s_gui, SampleSignal);
    }
}

void StallProbe::print(std::FILE *out, int stalls, int stacks) const
{
    std::vector<Stall> longest = m_stalls;
    std::sort(longest.begin(), longest.end(),
              [](const Stall &a, const Stall &b) { return a.lengthNs > b.lengthNs; });
    if (longest.size() > size_t(stalls))
        longest.resize(size_t(stalls));
    const int samples = std::min(s_sampleCount.load(), MaxSamples);
    std::fprintf(out, "GUI stalls over %lld ms: %zu; stacks taken %d\n",
                 (long long)(m_thresholdNs / 1000000), m_stalls.size(), samples);
    for (const Stall &stall : longest) {
        // What the scheduler counters don't account for: a gap of 200 ms with 120 on a CPU and 30
        // queued leaves 50 blocked.
        const qint64 blocked = stall.lengthNs - stall.onCpuNs - stall.runQueueNs;
        std::fprintf(out,
                     "stall of %.0f ms: on a CPU %.0f ms, waiting for a CPU %.0f ms, blocked "
                     "%.0f ms\n",
                     double(stall.lengthNs) / 1e6, double(stall.onCpuNs) / 1e6,
                     double(stall.runQueueNs) / 1e6, double(blocked) / 1e6);
        // Keyed by the whole address list, so only stacks equal in each kept frame are counted
        // together.
        std::map<std::vector<void *>, int> counts;
        for (int i = 0; i < samples; ++i) {
            const Sample &s = s_samples[i];
            if (s.timeNs < stall.beginNs || s.timeNs > stall.beginNs + stall.lengthNs)
                continue;
            // Skips the handler's frames and keeps up to 14 more: a depth of 48 gives frames 2 to
            // 15, a depth of 1 an empty stack.
            const int end = std::min(s.depth, HandlerFrames + PrintedFrames);
            ++counts[std::vector<void *>(s.frames + std::min(HandlerFrames, s.depth),
                                         s.frames + end)];
        }
        std::vector<std::pair<int, std::vector<void *>>> ranked;
        for (const auto &[stack, count] : counts)
            ranked.push_back({count, stack});
        std::sort(ranked.begin(), ranked.end(),
                  [](const auto &a, const auto &b) { return a.first > b.first; });
        if (ranked.size() > size_t(stacks))
            ranked.resize(size_t(stacks));
        // The addresses of all printed stacks are resolved together, so addr2line runs once per
        // module for a stall. namesOf names each address it is given, which is why at() finds them
        // all.
        std::vector<void *> addresses;
        for (const auto &entry : ranked)
            addresses.insert(addresses.end(), entry.second.begin(), entry.second.end());
        const std::map<void *, QString> names = namesOf(addresses);
        for (const auto &[count, stack] : ranked) {
            std::fprintf(out, "  %d stacks:\n", count);
            for (void *frame : stack)
                std::fprintf(out, "    %s\n", qPrintable(names.at(frame)));
        }
    }
}
