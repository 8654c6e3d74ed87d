#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <map>
#include <string>
#include <vector>

// What the plain benchmark programs share: their arguments, the CPU time of
// the process, waiting in the event loop and the summary of their runs.

namespace BenchRun {

// The positional arguments of main(): argument `index` (1 for the first),
// or the fallback when it is not given.
class Args
{
public:
    Args(int argc, char **argv) : m_argc(argc), m_argv(argv) {}
    double number(int index, double fallback) const;
    int integer(int index, int fallback) const;

private:
    int m_argc;
    char **m_argv;
};

// User and system CPU seconds of the whole process, every thread.
double cpuSeconds();
// The same of another process, from /proc/<pid>/stat (clock ticks); -1
// when it is gone.
double processCpuSeconds(long long pid);

// The threads of the process by thread id: name and CPU seconds so far,
// to the nanosecond (the scheduler's own count, not the 10 ms ticks of
// the process times).
struct ThreadCpu
{
    std::string name;
    double seconds = 0;
};
std::map<int, ThreadCpu> threadCpu();

// The process's own CPU clock: every thread, those that ended too.
double processCpuClock();

// The CPU a process used over a measure, thread by thread. The process's
// clock counts the threads that ended within the measure; a list of
// threads taken at both ends does not, and subtracting the start of such a
// thread from nothing at the end made a client's CPU negative.
class CpuMeasure
{
public:
    void start();
    void stop();
    // Every thread's CPU over the measure, those that ended included.
    double process() const { return m_process; }
    // Each thread alive at the stop: its own clock's change, from zero for
    // one that began within the measure.
    const std::map<int, ThreadCpu> &threads() const { return m_threads; }
    // Threads alive at the start and gone at the stop: what they used
    // within the measure is in process() alone.
    const std::vector<int> &ended() const { return m_ended; }
    // The threads and their clocks when the measure started.
    const std::map<int, ThreadCpu> &atStart() const { return m_start; }
    // Whether the thread was alive at both ends.
    bool spanned(int tid) const;

private:
    double m_processStart = 0;
    double m_process = 0;
    std::map<int, ThreadCpu> m_start;
    std::map<int, ThreadCpu> m_threads;
    std::vector<int> m_ended;
};

// Why a measure is no figure: the first reason given; none when it is one.
class Verdict
{
public:
    void refuseIf(bool condition, const std::string &why)
    {
        if (condition && m_why.empty())
            m_why = why;
    }
    // A counter's growth from `before` to `after`; one that went back
    // (wrapped, or reset by a restart) refuses the measure and grows by 0.
    unsigned long long grown(const char *counter, unsigned long long before,
                             unsigned long long after);
    bool ok() const { return m_why.empty(); }
    const std::string &why() const { return m_why; }

private:
    std::string m_why;
};

// Names the build's folder of encoded picture loops (OCELLUS_MEDIA_CACHE,
// as the test suite does) unless one is named: the emulator then reads the
// loops the benchmark encoded before starting it. Encoding them itself, on
// first use in its one event loop, keeps the TLS handshakes of the streams
// opened at that moment waiting while the client's 5 s run.
void useMediaCache();

// Ends the program with one line on the standard error, "<program>: no
// figure: <why>", and exit status 3: a benchmark reports failure, not a
// figure of void measures.
[[noreturn]] void fail(const std::string &why);

// The GUI thread waits in its event loop as the client's does: a loop of
// processEvents() would spin a core and count its own polling.
void runFor(int ms);
// Runs the event loop until done() or ms have passed; whether done.
bool waitUntil(const std::function<bool()> &done, int ms);

// The longest the GUI thread went without a turn of its event loop while
// it was watched: a timer that should fire every millisecond notes the
// largest gap between two of its calls.
class StallWatch
{
public:
    StallWatch();
    ~StallWatch();
    StallWatch(const StallWatch &) = delete;
    StallWatch &operator=(const StallWatch &) = delete;
    long long longestMs() const { return m_longestMs; }
    // Starts a new longest gap from now.
    void restart();

private:
    QTimer *m_timer;
    QElapsedTimer m_sinceLast;
    long long m_longestMs = 0;
};

// A 10 ms timer on the GUI thread: how late its beats came. The longest
// gap between two beats beyond the interval is the thread's longest stall.
class Heartbeat
{
public:
    static constexpr int IntervalMs = 10;
    Heartbeat();
    void start();
    void stop() { m_timer.stop(); }
    double longestStallMs() const;

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

struct Spread
{
    double median = 0;
    double min = 0;
    double max = 0;
};
// The median (of the middle two for an even count), min and max; zeros
// for no values.
Spread spreadOf(std::vector<double> values);

// The machine's load average over the last minute; -1 when unreadable.
double loadAverage();

// Figures a measuring run prints for the program that repeats it: one line
// "result key=value key=value ...".
using Figures = std::map<std::string, double>;
void printFigures(const Figures &figures);

// Runs this program again with the arguments, waits at most timeoutMs and
// returns the figures it printed; empty when it failed or printed none.
// Its output goes on to this one's. A run of its own gives each run its
// own peak memory, descriptors and threads.
Figures runAgain(const std::vector<std::string> &arguments, int timeoutMs);

// Prints median, min and max of every figure over the runs, with the load
// average before and after.
void printSpreads(const std::vector<Figures> &runs, double loadBefore, double loadAfter);

} // namespace BenchRun
