/*
 * Stores, lists and deletes strategies through one statement object, m_db.query, which every
 * method reuses, so a result has to be read before the next call. The key that insert writes into
 * the record is what remove later matches on.
 */
#include "alarmconfigstrategytable.h"

#include "data/lualarmconfigstrategy.h"
#include "data/sqlstatement.h"

bool AlarmConfigStrategyTable::insert(LUAlarmConfigStrategy *strategy)
{
    if (!execBound(m_db.query, QStringLiteral("INSERT INTO TAlarmConfigStrategy(Name) VALUES(?)"),
                   {strategy->Name}))
        return false;
    // Read before the query runs anything else. After a failed insert the record keeps the ID it
    // had.
    strategy->ID = m_db.query.lastInsertId().toLongLong();
    return true;
}

bool AlarmConfigStrategyTable::remove(const LUAlarmConfigStrategy *strategy)
{
    return execBound(m_db.query, QStringLiteral("DELETE FROM TAlarmConfigStrategy WHERE ID = ?"),
                     {strategy->ID});
}

QList<LUAlarmConfigStrategy *> AlarmConfigStrategyTable::selectAll()
{
    QList<LUAlarmConfigStrategy *> strategies;
    if (!execBound(m_db.query,
                   QStringLiteral("SELECT ID, Name FROM TAlarmConfigStrategy ORDER BY ID")))
        return strategies;
    while (m_db.query.next()) {
        auto *strategy = new LUAlarmConfigStrategy;
        strategy->ID = m_db.query.value(0).toLongLong();
        strategy->Name = m_db.query.value(1).toString();
        strategies.append(strategy);
    }
    return strategies;
}
