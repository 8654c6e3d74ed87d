#pragma once

#include "lulocalrecordschedule.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QRecursiveMutex>
#include <QStringList>

class LULocalRecordStrategy;
struct LULocalRecordStrategyTime;

// Owner of the local-record strategies, their day rows and the stored
// channel assignments, loaded on first use once the group tree exists.
// Every change is written first and reaches memory only when the database
// took it, so memory and database never disagree after a failure.
//
// mutex is the schedule lock: the record operator holds it for each tick,
// the group tree and the device list while they take channels or devices
// out, the manager while it changes strategies or times. It is recursive
// because those callers nest (a device deletion removes group nodes). The
// time rows' own lock is taken only inside it.
class LURecordScheModelManager : public QObject
{
    Q_OBJECT
public:
    static LURecordScheModelManager *instance();

    QRecursiveMutex mutex;

    // The strategies in row order, loaded by the first call.
    QList<LULocalRecordStrategy *> strategies();
    // The channel assignments as loaded.
    QList<LULocalRecordSchedule> schedules();
    LULocalRecordStrategy *strategyById(qint64 strategyId);

    // The name a new strategy gets next to the listed names.
    static QString nextStrategyName(const QStringList &listedNames);
    // Stores and keeps a new strategy; null when its row was refused.
    LULocalRecordStrategy *newStrategy(const QString &name);
    bool updateStrategy(const LULocalRecordStrategy *strategy);
    // Deletes the strategy with its time and schedule rows in one
    // transaction; on success its channels stop recording and leave it and
    // the object is deleted. False (nothing changed) when the rows stay.
    bool deleteStrategy(LULocalRecordStrategy *strategy);
    // Takes ownership of a strategy made elsewhere (tests, imports).
    void addStrategy(LULocalRecordStrategy *strategy);
    // Deletes every strategy object; the group tree calls it as it goes.
    void deleteAllStrategies();

    // The day rows of a strategy; the manager keeps owning them.
    QList<LULocalRecordStrategyTime *> timesOfStrategy(qint64 strategyId);
    // Stores the row and takes ownership; false (caller keeps it) when the
    // row was refused.
    bool addStrategyTime(LULocalRecordStrategyTime *time);
    bool deleteTimesOfStrategy(qint64 strategyId);
    // The strategy's rows become times, in one transaction. Takes ownership
    // on success only.
    bool replaceTimesOfStrategy(qint64 strategyId, const QList<LULocalRecordStrategyTime *> &times);
    // Rewrites every time row from memory in one transaction; on failure
    // the old rows stay and the person is told (text 532).
    bool saveAllTimes();

private:
    LURecordScheModelManager() = default;
    void ensureLoaded();
    bool writeAllTimes(const QList<LULocalRecordStrategyTime *> &times);

    bool m_loaded = false;
    bool m_applied = false;
    QList<LULocalRecordStrategy *> m_strategies;
    QList<LULocalRecordSchedule> m_schedules;
    QList<LULocalRecordStrategyTime *> m_times;
    QMutex m_timesMutex;
};
