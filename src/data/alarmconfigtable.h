#pragma once

#include "data/dbconnection.h"

#include <QList>

class LUAlarmConfig;

// Writes so far to TAlarmConfig and TChannelAlarmStrategy, from any
// thread: a reader may keep what it read of the two tables while this
// stays the same.
quint64 alarmTablesWrites();
void countAlarmTablesWrite();

// TAlarmConfig on the calling thread's connection. A row is addressed by
// its strategy and alarm kind, never by its ID.
class AlarmConfigTable
{
public:
    // Stores a new row; its ID goes into the record.
    bool insert(LUAlarmConfig *config);
    // Writes the record's values into the rows of its (StrategyID,
    // AlarmType); true also when there is no such row.
    bool update(const LUAlarmConfig *config);
    // New records in ID order, owned by the caller; empty on failure.
    QList<LUAlarmConfig *> selectAll();

private:
    DbConnection m_db;
};
