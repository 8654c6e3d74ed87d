/*
 * Declares access to the rows that link a channel to an alarm strategy.
 */
#pragma once

#include "data/dbconnection.h"

#include <QList>

struct LUChannelAlarmStrategy;

// TChannelAlarmStrategy on the calling thread's connection.
class ChannelAlarmStrategyTable
{
public:
    ChannelAlarmStrategyTable() = default;

    bool removeAll();
    bool removeChannel(qint64 channelId);
    bool removeStrategy(qint64 strategyId);
    bool insert(qint64 channelId, qint64 strategyId);
    // Empty also when the read failed; the rows come in no guaranteed order.
    QList<LUChannelAlarmStrategy> loadAll();

private:
    DbConnection m_db;
};
