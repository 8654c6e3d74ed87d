#include "deviceclock.h"

QDateTime DeviceClock::now() const
{
    return system().addMSecs(m_offsetMs.load());
}

void DeviceClock::set(const QDateTime &time)
{
    m_offsetMs = system().msecsTo(time);
    ++m_generation;
}

qint64 DeviceClock::toUs(const QDateTime &deviceTime)
{
    return QDateTime(deviceTime.date(), deviceTime.time(), Qt::UTC).toMSecsSinceEpoch() *
           1000;
}

QDateTime DeviceClock::fromUs(qint64 us)
{
    // Floor, so that a time before 1970 still names the second it lies in.
    const qint64 ms = us >= 0 ? us / 1000 : -((-us + 999) / 1000);
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    return QDateTime(utc.date(), utc.time());
}
