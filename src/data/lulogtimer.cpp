#include "lulogtimer.h"

#include "core/settings.h"
#include "data/alarmlogtable.h"
#include "data/dataservices.h"
#include "data/luclock.h"
#include "data/operationlogtable.h"
#include "data/systemlogtable.h"

#include <QTimer>

LULogTimer::LULogTimer(QObject *parent) : QObject(parent), m_timer(new QTimer(this))
{
    // A coarse timer may fire minutes early on a day-long interval.
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &LULogTimer::autoDelLogs);
}

LULogTimer::~LULogTimer() = default;

void LULogTimer::autoDelLogs()
{
    purgeExpiredLogs();
}

int logKeepingDays(int setting)
{
    switch (setting) {
    case 1:
        return 15;
    case 2:
        return 30;
    default:
        return 7;
    }
}

QDateTime logPurgeCutOff(const QDateTime &now, int days)
{
    return QDateTime(now.date().addDays(1 - days), QTime(0, 0));
}

qint64 msecsToNextMidnight(const QDateTime &now)
{
    return now.msecsTo(QDateTime(now.date().addDays(1), QTime(0, 0)));
}

void deleteLogsUpTo(const QDateTime &cutOff)
{
    // No transaction: a failing table does not keep the others from purging.
    AlarmLogTable().deleteLogsUntil(cutOff);
    OperationLogTable().deleteLogsUntil(cutOff);
    SystemLogTable().deleteLogsUntil(cutOff);
}

void purgeExpiredLogs()
{
    LUClock *clock = LUClock::instance();
    const int days = logKeepingDays(Service::getSettings()->logKeepingTime.value());
    deleteLogsUpTo(logPurgeCutOff(clock->now(), days));

    LULogTimer *logTimer = Service::getLogTimer();
    if (!logTimer)
        return;
    // Milliseconds rather than whole seconds: a timer that fired a fraction
    // of a second before midnight would otherwise be re-armed with 0 and
    // purge in a loop until midnight.
    logTimer->timer()->start(clock->timerInterval(msecsToNextMidnight(clock->now())));
}
