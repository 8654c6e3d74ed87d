#include "channelalarmstrategytable.h"

#include "data/sqlstatement.h"
#include "luchannelalarmstrategy.h"

bool ChannelAlarmStrategyTable::removeAll()
{
    return execBound(m_db.query, QStringLiteral("DELETE FROM TChannelAlarmStrategy"));
}

bool ChannelAlarmStrategyTable::removeChannel(qint64 channelId)
{
    return execBound(m_db.query,
                     QStringLiteral("DELETE FROM TChannelAlarmStrategy WHERE ChannelID = ?"),
                     {channelId});
}

bool ChannelAlarmStrategyTable::insert(qint64 channelId, qint64 strategyId)
{
    return execBound(
        m_db.query,
        QStringLiteral("INSERT INTO TChannelAlarmStrategy(ChannelID, StrategyID) VALUES(?, ?)"),
        {channelId, strategyId});
}

QList<LUChannelAlarmStrategy> ChannelAlarmStrategyTable::loadAll()
{
    QList<LUChannelAlarmStrategy> rows;
    if (!execBound(m_db.query,
                   QStringLiteral("SELECT ChannelID, StrategyID FROM TChannelAlarmStrategy")))
        return rows;
    while (m_db.query.next())
        rows.append({m_db.query.value(0).toLongLong(), m_db.query.value(1).toLongLong()});
    return rows;
}

bool ChannelAlarmStrategyTable::removeStrategy(qint64 strategyId)
{
    return execBound(m_db.query,
                     QStringLiteral("DELETE FROM TChannelAlarmStrategy WHERE StrategyID = ?"),
                     {strategyId});
}
