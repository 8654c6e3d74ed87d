/*
 * Stores record strategies as rows of TLocalRecordStrategy. The methods share one query object,
 * m_db.query, so each statement replaces the result of the one before. Values are bound by
 * position, and selectAll builds heap objects that nothing here deletes.
 */
#include "localrecordstrategytable.h"

#include "data/sqlstatement.h"
#include "lulocalrecordstrategy.h"

bool LocalRecordStrategyTable::insert(LULocalRecordStrategy *strategy)
{
    if (!execBound(
            m_db.query,
            QStringLiteral("INSERT INTO TLocalRecordStrategy(Name, LocalRecordStreamType, "
                           "SwitchFileTime) VALUES (?, ?, ?)"),
            {strategy->Name, int(strategy->LocalRecordStreamType), int(strategy->SwitchFileTime)}))
        return false;
    // Read before m_db.query runs anything else. After a failed insert the strategy keeps the ID
    // it had.
    strategy->ID = m_db.query.lastInsertId().toLongLong();
    return true;
}

bool LocalRecordStrategyTable::update(const LULocalRecordStrategy *strategy)
{
    // The ID is bound last, for the WHERE. An ID that matches no row is no error in SQL.
    return execBound(m_db.query,
                     QStringLiteral("UPDATE TLocalRecordStrategy SET Name = ?, "
                                    "LocalRecordStreamType = ?, SwitchFileTime = ? WHERE ID = ?"),
                     {strategy->Name, int(strategy->LocalRecordStreamType),
                      int(strategy->SwitchFileTime), strategy->ID});
}

bool LocalRecordStrategyTable::remove(qint64 id)
{
    return execBound(m_db.query, QStringLiteral("DELETE FROM TLocalRecordStrategy WHERE ID = ?"),
                     {id});
}

QList<LULocalRecordStrategy *> LocalRecordStrategyTable::selectAll()
{
    QList<LULocalRecordStrategy *> strategies;
    if (!execBound(m_db.query, QStringLiteral("SELECT ID, Name, LocalRecordStreamType, "
                                              "SwitchFileTime FROM TLocalRecordStrategy "
                                              "ORDER BY ID")))
        return strategies;
    while (m_db.query.next()) {
        auto *strategy = new LULocalRecordStrategy;
        strategy->ID = m_db.query.value(0).toLongLong();
        strategy->Name = m_db.query.value(1).toString();
        // The column is read as int and narrowed, so only values from -32768 to 32767 come back
        // unchanged.
        strategy->LocalRecordStreamType = qint16(m_db.query.value(2).toInt());
        strategy->SwitchFileTime = qint16(m_db.query.value(3).toInt());
        strategies.append(strategy);
    }
    return strategies;
}
