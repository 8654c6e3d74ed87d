/*
 * Supplies the current time and timer lengths through a replaceable clock, and keeps the last
 * local second cached on each thread.
 */
#include "luclock.h"

#include <QAtomicPointer>

#include <limits>

namespace {
LUClock s_systemClock;
QAtomicPointer<LUClock> s_clock;
} // namespace

QDateTime LUClock::now() const
{
    return QDateTime::currentDateTime();
}

int LUClock::timerInterval(qint64 wallMs) const
{
    if (wallMs < 0)
        return 0;
    // A span beyond the int range, about 24.8 days, is capped instead of wrapping to a wrong
    // value.
    return wallMs > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : int(wallMs);
}

LUClock *LUClock::instance()
{
    LUClock *clock = s_clock.loadAcquire();
    return clock ? clock : &s_systemClock;
}

void LUClock::setInstance(LUClock *clock)
{
    s_clock.storeRelease(clock);
}

bool LUClock::isSystemClock() const
{
    return this == &s_systemClock;
}

const LocalSecond &localSecond(qint64 msecsSinceEpoch)
{
    // No time in milliseconds divides down to this start value, so the first call on a thread
    // fills the cache.
    thread_local LocalSecond cached{std::numeric_limits<qint64>::min(), 0, QString()};
    // Rounds down before the epoch too: -1 and -1000 both give second -1.
    const qint64 second = msecsSinceEpoch >= 0 ? msecsSinceEpoch / 1000
                                               : -((999 - msecsSinceEpoch) / 1000);
    if (second != cached.second) {
        const QDateTime local = QDateTime::fromSecsSinceEpoch(second);
        cached.second = second;
        cached.offsetFromUtc = local.offsetFromUtc();
        cached.text = local.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    return cached;
}
