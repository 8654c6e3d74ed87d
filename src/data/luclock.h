#pragma once

#include <QDateTime>
#include <QString>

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
    // True for the system clock, false for a clock a test installed.
    bool isSystemClock() const;
};

// The local time of one second. Asking for the local time looks the zone
// up again at every call (a check of the zone file on disk); code that
// stamps hundreds of entries a second takes it from here instead, where
// the lookup and the text are made once a second on each thread and the
// text is shared by every entry of that second.
struct LocalSecond
{
    qint64 second = 0; // since the epoch
    int offsetFromUtc = 0;
    QString text; // "yyyy-MM-dd hh:mm:ss"
};

// The local second of a time given in milliseconds since the epoch.
const LocalSecond &localSecond(qint64 msecsSinceEpoch);
