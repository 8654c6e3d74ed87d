#pragma once

#include <QtGlobal>

#include <ctime>

// The calling thread's own CPU time, in nanoseconds: what its work costs,
// without the waits for a core that a loaded machine adds to the wall clock.
inline qint64 threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}
