/*
 * Stores which recording strategy applies to a channel, as rows of TLocalRecordSchedule. Rows are
 * added and removed but not updated here, so changing one means removing it and inserting it
 * again.
 */
#include "localrecordscheduletable.h"

#include "data/sqlstatement.h"
#include "lulocalrecordschedule.h"

bool LocalRecordScheduleTable::removeAll()
{
    return execBound(m_db.query, QStringLiteral("DELETE FROM TLocalRecordSchedule"));
}

bool LocalRecordScheduleTable::removeChannel(qint64 channelId)
{
    return execBound(m_db.query,
                     QStringLiteral("DELETE FROM TLocalRecordSchedule WHERE ChannelID = ?"),
                     {channelId});
}

bool LocalRecordScheduleTable::insert(qint64 channelId, qint64 strategyId, bool isChecked,
                                      bool isStart)
{
    // Adds a row without looking for an existing one of the channel. The flags are stored as 0 or
    // 1.
    return execBound(m_db.query,
                     QStringLiteral("INSERT INTO TLocalRecordSchedule(ChannelID, StrategyID, "
                                    "IsChecked, IsStart) VALUES (?, ?, ?, ?)"),
                     {channelId, strategyId, int(isChecked), int(isStart)});
}

QList<LULocalRecordSchedule> LocalRecordScheduleTable::loadAll()
{
    QList<LULocalRecordSchedule> rows;
    // No order is asked for, so callers must not rely on one. An error gives an empty list.
    if (!execBound(m_db.query, QStringLiteral("SELECT ChannelID, StrategyID, IsChecked, IsStart "
                                              "FROM TLocalRecordSchedule")))
        return rows;
    while (m_db.query.next()) {
        LULocalRecordSchedule row;
        row.ChannelID = m_db.query.value(0).toLongLong();
        row.StrategyID = m_db.query.value(1).toLongLong();
        row.IsChecked = m_db.query.value(2).toInt() != 0;
        row.IsStart = m_db.query.value(3).toInt() != 0;
        rows.append(row);
    }
    return rows;
}

bool LocalRecordScheduleTable::removeStrategy(qint64 strategyId)
{
    // Removes the strategy's rows for every channel that uses it.
    return execBound(m_db.query,
                     QStringLiteral("DELETE FROM TLocalRecordSchedule WHERE StrategyID = ?"),
                     {strategyId});
}
