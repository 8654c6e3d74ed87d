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
