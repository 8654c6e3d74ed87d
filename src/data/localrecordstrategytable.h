#pragma once

#include "data/dbconnection.h"

#include <QList>

class LULocalRecordStrategy;

// TLocalRecordStrategy on the calling thread's connection.
class LocalRecordStrategyTable
{
public:
    // Stores a new row; its ID goes into the strategy.
    bool insert(LULocalRecordStrategy *strategy);
    bool update(const LULocalRecordStrategy *strategy);
    bool remove(qint64 id);
    // New strategies in row order, without channels; empty on failure.
    QList<LULocalRecordStrategy *> selectAll();

private:
    DbConnection m_db;
};
