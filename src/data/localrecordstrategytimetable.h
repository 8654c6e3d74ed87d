#pragma once

#include "data/dbconnection.h"

#include <QList>

struct LULocalRecordStrategyTime;

// TLocalRecordStrategyTime on the calling thread's connection.
class LocalRecordStrategyTimeTable
{
public:
    // Stores a new row; its ID goes into the time.
    bool insert(LULocalRecordStrategyTime *time);
    bool removeByStrategy(qint64 strategyId);
    bool removeAll();
    // New times in row order; a mask that is not a number reads as no slot.
    QList<LULocalRecordStrategyTime *> selectAll();

private:
    DbConnection m_db;
};
