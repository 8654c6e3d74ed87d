#pragma once

#include "data/luclock.h"
#include "support/dbfixture.h"

#include <QElapsedTimer>
#include <QString>

// Empties the log, user and group tables.
void clearLogTestTables();

// A clock that starts at a given local time and runs `speed` times faster
// than real time; its timers are shortened by the same factor.
class FastClock : public LUClock
{
public:
    FastClock(const QDateTime &start, int speed) : m_start(start), m_speed(speed)
    {
        m_elapsed.start();
    }
    QDateTime now() const override { return m_start.addMSecs(m_elapsed.elapsed() * m_speed); }
    int timerInterval(qint64 wallMs) const override
    {
        return int((wallMs + m_speed - 1) / m_speed);
    }

private:
    QDateTime m_start;
    qint64 m_speed;
    QElapsedTimer m_elapsed;
};

// A clock that stands still until stepped.
class FixedClock : public LUClock
{
public:
    explicit FixedClock(const QDateTime &time) : m_time(time) {}
    QDateTime now() const override { return m_time; }
    void set(const QDateTime &time) { m_time = time; }

private:
    QDateTime m_time;
};
