#pragma once

#include <QDateTime>
#include <QObject>

class QTimer;

// Purges the expired log entries every midnight. Armed by the first purge at
// start-up; each purge arms it for the coming midnight.
class LULogTimer : public QObject
{
    Q_OBJECT
public:
    explicit LULogTimer(QObject *parent = nullptr);
    ~LULogTimer() override;

    QTimer *timer() const { return m_timer; }

public slots:
    void autoDelLogs();

private:
    QTimer *m_timer;
};

// Days kept for a value of "gen/logkeepingtime": 1 → 15, 2 → 30, else 7.
int logKeepingDays(int setting);
// Entries at or before this time are expired: midnight starting the oldest
// day kept (today and the days - 1 before it remain).
QDateTime logPurgeCutOff(const QDateTime &now, int days);
// Milliseconds from now to the coming midnight.
qint64 msecsToNextMidnight(const QDateTime &now);

// Deletes from the three log tables every entry at or before the cut-off.
void deleteLogsUpTo(const QDateTime &cutOff);
// Deletes the expired entries by the keeping time setting, then arms the
// log timer (when it exists) for the coming midnight.
void purgeExpiredLogs();
