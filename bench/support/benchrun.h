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
