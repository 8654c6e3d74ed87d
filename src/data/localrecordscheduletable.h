#pragma once

#include "data/dbconnection.h"

#include <QList>

struct LULocalRecordSchedule;

// TLocalRecordSchedule on the calling thread's connection: which channel
// node records under which strategy.
class LocalRecordScheduleTable
{
public:
    LocalRecordScheduleTable() = default;

    bool removeAll();
    bool removeChannel(qint64 channelId);
    bool removeStrategy(qint64 strategyId);
    bool insert(qint64 channelId, qint64 strategyId, bool isChecked, bool isStart);
    // Every row, without the strategy objects.
    QList<LULocalRecordSchedule> loadAll();

private:
    DbConnection m_db;
};
