/*
 * Keeps the pairs of channel and strategy, which can be deleted by either ID or all at once. Each
 * write runs one statement and then raises the count shared with the alarm configuration table,
 * whether it succeeded or not, so that readers know to load again. No transaction is opened here:
 * a caller that replaces a channel's row with removeChannel and insert groups the two itself if
 * they must land together.
 */
#include "channelalarmstrategytable.h"

#include "data/alarmconfigtable.h"
#include "data/sqlstatement.h"
#include "luchannelalarmstrategy.h"

bool ChannelAlarmStrategyTable::removeAll()
{
    const bool done = execBound(m_db.query, QStringLiteral("DELETE FROM TChannelAlarmStrategy"));
    countAlarmTablesWrite();
    return done;
}

bool ChannelAlarmStrategyTable::removeChannel(qint64 channelId)
{
    const bool done = execBound(
        m_db.query, QStringLiteral("DELETE FROM TChannelAlarmStrategy WHERE ChannelID = ?"),
        {channelId});
    countAlarmTablesWrite();
    return done;
}

bool ChannelAlarmStrategyTable::insert(qint64 channelId, qint64 strategyId)
{
    const bool done = execBound(
        m_db.query,
        QStringLiteral("INSERT INTO TChannelAlarmStrategy(ChannelID, StrategyID) VALUES(?, ?)"),
        {channelId, strategyId});
    countAlarmTablesWrite();
    return done;
}

QList<LUChannelAlarmStrategy> ChannelAlarmStrategyTable::loadAll()
{
    QList<LUChannelAlarmStrategy> rows;
    // A failed read returns the same empty list as an empty table.
    if (!execBound(m_db.query,
                   QStringLiteral("SELECT ChannelID, StrategyID FROM TChannelAlarmStrategy")))
        return rows;
    while (m_db.query.next())
        rows.append({m_db.query.value(0).toLongLong(), m_db.query.value(1).toLongLong()});
    return rows;
}

bool ChannelAlarmStrategyTable::removeStrategy(qint64 strategyId)
{
    const bool done = execBound(
        m_db.query, QStringLiteral("DELETE FROM TChannelAlarmStrategy WHERE StrategyID = ?"),
        {strategyId});
    countAlarmTablesWrite();
    return done;
}
