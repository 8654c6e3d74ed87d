#pragma once

#include "data/dbconnection.h"

#include <QList>

class LUAlarmConfigStrategy;

// TAlarmConfigStrategy on the calling thread's connection.
class AlarmConfigStrategyTable
{
public:
    // Stores a new row; its ID goes into the strategy.
    bool insert(LUAlarmConfigStrategy *strategy);
    // The schema takes the strategy's configurations and channel rows along.
    bool remove(const LUAlarmConfigStrategy *strategy);
    // New records in ID order, owned by the caller; empty on failure.
    QList<LUAlarmConfigStrategy *> selectAll();

private:
    DbConnection m_db;
};
