#pragma once

// The device's own wall clock: the PC's local time moved by what the control
// port set. Media times are microseconds since 1970 of this local date and
// time read as UTC (docs/formats.md), so a stamp shows the device's clock
// without any zone shift. Shared by a device and its media streams, which
// may outlive it.

#include <QDateTime>

#include <atomic>
#include <functional>

class DeviceClock
{
public:
    // system gives the PC's local time (tests step it); empty: the real one.
    explicit DeviceClock(std::function<QDateTime()> system = {}) : m_system(std::move(system)) {}

    QDateTime now() const;
    qint64 nowUs() const { return toUs(now()); }
    void set(const QDateTime &time);
    // Counts set() calls: a reader that keeps an offset to its own clock
    // measures again only when this changed, as reading the local time is
    // costly (the zone file is looked at every time).
    quint64 generation() const { return m_generation.load(); }

    // Between a date and time on the device's clock and its media time.
    static qint64 toUs(const QDateTime &deviceTime);
    static QDateTime fromUs(qint64 us);

private:
    QDateTime system() const { return m_system ? m_system() : QDateTime::currentDateTime(); }

    std::function<QDateTime()> m_system;
    std::atomic<qint64> m_offsetMs{0};
    std::atomic<quint64> m_generation{0};
};
