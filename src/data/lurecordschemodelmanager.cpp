/*
 * Keeps the record strategies, their schedules and their times in memory beside the database
 * tables. ensureLoaded() reads the tables on first use and hands the schedules to the group tree
 * once that exists. Creating, deleting and replacing go to the database first, and memory follows
 * only when that succeeded. The mutex guards strategies and schedules, m_timesMutex the times;
 * where both are needed, mutex is taken first, and keeping that order prevents deadlocks.
 */
#include "lurecordschemodelmanager.h"

#include "core/languagetable.h"
#include "core/logcategories.h"
#include "core/userprompt.h"
#include "data/dataservices.h"
#include "data/dbatomicwrite.h"
#include "localrecordscheduletable.h"
#include "localrecordstrategytable.h"
#include "localrecordstrategytimetable.h"
#include "lugroupchannel.h"
#include "lugroupsmodel.h"
#include "lulocalrecordstrategy.h"
#include "lulocalrecordstrategytime.h"
#include "modelevents.h"

#include <QMutexLocker>

#include <algorithm>

LURecordScheModelManager *LURecordScheModelManager::instance()
{
    // Made on first use from any thread; kept until the process ends.
    static auto *const s_instance = new LURecordScheModelManager;
    return s_instance;
}

void LURecordScheModelManager::ensureLoaded()
{
    // strategyById() locks this mutex again below, so it has to be recursive.
    QMutexLocker locker(&mutex);
    if (!m_loaded) {
        // Set before reading, so that a nested call on this thread does not load twice.
        m_loaded = true;
        // Appended, not assigned: strategies that addStrategy() put in earlier stay. They must be
        // in the list before the schedules look up their strategy by ID.
        m_strategies += LocalRecordStrategyTable().selectAll();
        m_schedules = LocalRecordScheduleTable().loadAll();
        for (LULocalRecordSchedule &row : m_schedules)
            row.strategy = strategyById(row.StrategyID);
        const QList<LULocalRecordStrategyTime *> times = LocalRecordStrategyTimeTable().selectAll();
        QMutexLocker timesLocker(&m_timesMutex);
        m_times = times;
    }
    // The assignments live on the channel nodes, which exist only once the
    // group tree is made.
    LUGroupsModel *groups = Service::getGroupsModel();
    // A flag of its own, because the tables may be read before the group tree exists; a later call
    // then applies the rows.
    if (!m_applied && groups) {
        m_applied = true;
        QList<LULocalRecordSchedule *> rows;
        // These pointers lead into m_schedules itself and hold only until that list is changed or
        // detached.
        for (LULocalRecordSchedule &row : m_schedules)
            rows.append(&row);
        groups->applyRecordSchedule(rows);
    }
}

QList<LULocalRecordStrategy *> LURecordScheModelManager::strategies()
{
    ensureLoaded();
    QMutexLocker locker(&mutex);
    // The list is a copy, but the strategies in it still belong to the manager and end with
    // deleteStrategy() or deleteAllStrategies().
    return m_strategies;
}

QList<LULocalRecordSchedule> LURecordScheModelManager::schedules()
{
    ensureLoaded();
    QMutexLocker locker(&mutex);
    return m_schedules;
}

LULocalRecordStrategy *LURecordScheModelManager::strategyById(qint64 strategyId)
{
    QMutexLocker locker(&mutex);
    for (LULocalRecordStrategy *strategy : std::as_const(m_strategies)) {
        if (strategy->ID == strategyId)
            return strategy;
    }
    return nullptr;
}

// Only the length of text 863 matters: that many characters are skipped and the rest is read as a
// number, 0 if it is none. With a prefix of eight characters, "Strategy2" and "Strategy5" give
// number 6; an empty list gives 0, a list without numbers 1.
QString LURecordScheModelManager::nextStrategyName(const QStringList &listedNames)
{
    const QString name = languageText(862);
    if (listedNames.isEmpty())
        return name.arg(0);
    const qsizetype prefix = languageText(863).size();
    int highest = 0;
    for (const QString &listed : listedNames)
        highest = std::max(highest, listed.mid(prefix).toInt());
    return name.arg(highest + 1);
}

// The strategy joins the list only after its row was inserted; on failure it is freed and null
// returned.
LULocalRecordStrategy *LURecordScheModelManager::newStrategy(const QString &name)
{
    ensureLoaded();
    auto *strategy = new LULocalRecordStrategy;
    strategy->Name = name;
    if (!LocalRecordStrategyTable().insert(strategy)) {
        delete strategy;
        return nullptr;
    }
    QMutexLocker locker(&mutex);
    m_strategies.append(strategy);
    return strategy;
}

// Writes the strategy's present values to the database only; the object itself is not changed
// here.
bool LURecordScheModelManager::updateStrategy(const LULocalRecordStrategy *strategy)
{
    return strategy && LocalRecordStrategyTable().update(strategy);
}

bool LURecordScheModelManager::deleteStrategy(LULocalRecordStrategy *strategy)
{
    ensureLoaded();
    QMutexLocker locker(&mutex);
    // Compares pointers only, so a strategy the manager does not hold is refused without being
    // read.
    if (!strategy || !m_strategies.contains(strategy))
        return false;
    {
        // One transaction covers the three tables. The first failing step skips the rest and the
        // commit, and the return leaves memory as it was.
        DbAtomicWrite write;
        const bool stored = write.started() &&
                            LocalRecordScheduleTable().removeStrategy(strategy->ID) &&
                            LocalRecordStrategyTimeTable().removeByStrategy(strategy->ID) &&
                            LocalRecordStrategyTable().remove(strategy->ID) && write.commit();
        if (!stored) {
            qCDebug(lcData) << "the record strategy" << strategy->ID << "was not deleted";
            return false;
        }
    }
    // Receivers are told while the strategy and its channel list still exist. The mutex is held
    // meanwhile, so another thread that calls the manager waits.
    ModelEvents *events = ModelEvents::instance();
    for (LUGroupChannel *channel : std::as_const(strategy->channels))
        emit events->channelRecordStopping(channel);
    if (LUGroupsModel *groups = Service::getGroupsModel())
        groups->removeRecordStrategy(strategy);
    // The schedule rows stay in the list, without a strategy to point to.
    for (LULocalRecordSchedule &row : m_schedules) {
        if (row.strategy == strategy)
            row.strategy = nullptr;
    }
    {
        QMutexLocker timesLocker(&m_timesMutex);
        // Backwards, because takeAt() shifts the later entries down and a forward loop would skip
        // one.
        for (qsizetype i = m_times.size() - 1; i >= 0; --i) {
            if (m_times[i]->StrategyID == strategy->ID)
                delete m_times.takeAt(i);
        }
    }
    m_strategies.removeOne(strategy);
    delete strategy;
    return true;
}

// Changes memory only and stores no row. The manager owns the strategy from here on; null and one
// already listed are ignored.
void LURecordScheModelManager::addStrategy(LULocalRecordStrategy *strategy)
{
    QMutexLocker locker(&mutex);
    if (strategy && !m_strategies.contains(strategy))
        m_strategies.append(strategy);
}

// Frees the objects in memory and leaves the tables alone; strategy and time pointers handed out
// before become invalid.
void LURecordScheModelManager::deleteAllStrategies()
{
    QMutexLocker locker(&mutex);
    qDeleteAll(m_strategies);
    m_strategies.clear();
    m_schedules.clear();
    {
        QMutexLocker timesLocker(&m_timesMutex);
        qDeleteAll(m_times);
        m_times.clear();
    }
    // A group tree made later reads everything again.
    m_loaded = false;
    m_applied = false;
}

// The times found still belong to the manager; replacing them or deleting the strategy may free
// them.
QList<LULocalRecordStrategyTime *> LURecordScheModelManager::timesOfStrategy(qint64 strategyId)
{
    ensureLoaded();
    QMutexLocker locker(&mutex);
    QMutexLocker timesLocker(&m_timesMutex);
    QList<LULocalRecordStrategyTime *> found;
    for (LULocalRecordStrategyTime *time : std::as_const(m_times)) {
        if (time->StrategyID == strategyId)
            found.append(time);
    }
    return found;
}

// The manager takes the time over only when this returns true; otherwise it stays with the caller.
bool LURecordScheModelManager::addStrategyTime(LULocalRecordStrategyTime *time)
{
    ensureLoaded();
    if (!time || !LocalRecordStrategyTimeTable().insert(time))
        return false;
    QMutexLocker locker(&mutex);
    QMutexLocker timesLocker(&m_timesMutex);
    m_times.append(time);
    return true;
}

bool LURecordScheModelManager::deleteTimesOfStrategy(qint64 strategyId)
{
    return replaceTimesOfStrategy(strategyId, {});
}

// The new list may mix times already held with new ones. On success the manager owns them all; on
// failure the new ones remain the caller's.
bool LURecordScheModelManager::replaceTimesOfStrategy(
    qint64 strategyId, const QList<LULocalRecordStrategyTime *> &times)
{
    ensureLoaded();
    QMutexLocker locker(&mutex);
    // Inserting gives each time a new ID. If a time with ID 12 was inserted as 31 and the
    // transaction then fails, it gets 12 back.
    QList<qint64> oldIds;
    for (const LULocalRecordStrategyTime *time : times)
        oldIds.append(time->ID);
    DbAtomicWrite write;
    LocalRecordStrategyTimeTable table;
    bool stored = write.started() && table.removeByStrategy(strategyId);
    for (LULocalRecordStrategyTime *time : times) {
        time->StrategyID = strategyId;
        stored = stored && table.insert(time);
    }
    if (!stored || !write.commit()) {
        for (int i = 0; i < times.size(); ++i)
            times[i]->ID = oldIds[i];
        qCDebug(lcData) << "the times of the record strategy" << strategyId << "were not replaced";
        return false;
    }
    QMutexLocker timesLocker(&m_timesMutex);
    // Times that are in the new list too are kept. With A, B and C held and B and D given, A and C
    // are deleted here and D is appended below.
    for (qsizetype i = m_times.size() - 1; i >= 0; --i) {
        if (m_times[i]->StrategyID == strategyId && !times.contains(m_times[i]))
            delete m_times.takeAt(i);
    }
    for (LULocalRecordStrategyTime *time : times) {
        if (!m_times.contains(time))
            m_times.append(time);
    }
    return true;
}

// Rewrites the whole table from the list, so an empty list empties it. It takes no lock itself:
// saveAllTimes() holds both while passing m_times.
bool LURecordScheModelManager::writeAllTimes(const QList<LULocalRecordStrategyTime *> &times)
{
    QList<qint64> oldIds;
    for (const LULocalRecordStrategyTime *time : times)
        oldIds.append(time->ID);
    DbAtomicWrite write;
    LocalRecordStrategyTimeTable table;
    bool stored = write.started() && table.removeAll();
    for (LULocalRecordStrategyTime *time : times)
        stored = stored && table.insert(time);
    if (stored && write.commit())
        return true;
    // The rows were rolled back; so are the IDs they gave.
    for (int i = 0; i < times.size(); ++i)
        times[i]->ID = oldIds[i];
    return false;
}

bool LURecordScheModelManager::saveAllTimes()
{
    ensureLoaded();
    bool saved;
    {
        // Both locks end with this block, before the user is told, so that the message does not
        // keep other threads waiting.
        QMutexLocker locker(&mutex);
        QMutexLocker timesLocker(&m_timesMutex);
        saved = writeAllTimes(m_times);
    }
    if (!saved)
        UserPrompt::tell(languageText(532));
    return saved;
}
