#pragma once

#include <QTimer>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

// Where the GUI thread is while it stalls. A 10 ms timer on the GUI thread
// notes each beat with the thread's scheduler counters
// (/proc/thread-self/schedstat): a gap between two beats splits into time
// on a CPU, time waiting for one and time blocked. A watcher thread asks
// the GUI thread for its call stack by a signal every 10 ms while a beat is
// late, so the stacks show what ran, or waited, in the stall.
// One probe at a time; made, started and stopped on the GUI thread.
class StallProbe
{
public:
    static constexpr int IntervalMs = 10;
    explicit StallProbe(int thresholdMs = 50);
    ~StallProbe();
    StallProbe(const StallProbe &) = delete;
    StallProbe &operator=(const StallProbe &) = delete;

    void start();
    void stop();
    // The longest stalls with their split and their most frequent stacks.
    void print(std::FILE *out, int stalls = 4, int stacks = 3) const;

private:
    struct Stall
    {
        qint64 beginNs = 0;
        qint64 lengthNs = 0;
        qint64 onCpuNs = 0;
        qint64 runQueueNs = 0;
    };
    void beat();
    void watch();

    const qint64 m_thresholdNs;
    QTimer m_timer;
    qint64 m_lastBeat = 0;
    qint64 m_lastOnCpu = 0;
    qint64 m_lastRunQueue = 0;
    std::atomic<qint64> m_lastBeatShared{0};
    std::atomic<bool> m_watching{false};
    std::thread m_watcher;
    std::vector<Stall> m_stalls;
};
