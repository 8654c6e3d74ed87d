#pragma once

#include <cstddef>
#include <cstdint>
#include <signal.h>

// Writes a dump file when the process crashes (SIGSEGV, SIGBUS, SIGILL,
// SIGFPE, SIGABRT): the signal, the fault address and a backtrace, into
// "<app name>_YYYY_MM_DD_hh_mm_ss.dmp" beside the executable, or in the data
// folder "log" when the executable's folder takes no file. The process then
// ends by the same signal, so its exit status shows the crash.
//
// One instance per process, made first thing in main() and kept for the
// whole run; a second one is a programming error and aborts. Everything the
// handler needs is prepared in the constructor, because in the handler only
// async-signal-safe calls are allowed.
class MiniDumper
{
public:
    // debugOutput: a dump that cannot be written is reported on stderr.
    explicit MiniDumper(bool debugOutput);
    // Puts the previous handlers back.
    ~MiniDumper();
    MiniDumper(const MiniDumper &) = delete;
    MiniDumper &operator=(const MiniDumper &) = delete;

    struct Time
    {
        int year, month, day, hour, minute, second;
    };

    // Calendar time of a count of seconds since 1970-01-01 00:00, in the
    // zone the count is taken in.
    static Time timeFromSeconds(std::int64_t seconds);

    // Writes folder + appName + "_YYYY_MM_DD_hh_mm_ss.dmp" with its NUL;
    // false, with out empty, when it does not fit in size bytes. Safe in a
    // signal handler.
    static bool formatFileName(char *out, std::size_t size, const char *folder, const char *appName,
                               const Time &time);

private:
    static constexpr int SignalCount = 5;

    struct sigaction m_previous[SignalCount] = {};
    stack_t m_previousStack = {};
    char *m_stack = nullptr;
};
