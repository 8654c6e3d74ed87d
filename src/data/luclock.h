#pragma once

#include <QDateTime>

// The wall clock that timers measured in seconds or minutes read. Tests
// install a clock of their own to step the date or to run time faster, so
// that nothing waits for real minutes.
class LUClock
{
public:
    virtual ~LUClock() = default;

    // Current local date and time.
    virtual QDateTime now() const;
    // The QTimer interval in milliseconds for a span of wall time.
    virtual int timerInterval(qint64 wallMs) const;

    // The process-wide clock; the system clock unless a test set another.
    static LUClock *instance();
    // Installs a clock (not owned); null restores the system clock.
    static void setInstance(LUClock *clock);
};
