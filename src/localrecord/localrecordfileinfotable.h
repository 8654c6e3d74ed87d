#pragma once

#include "data/dbconnection.h"

#include <QList>

class LULocalRecordFileInfo;

// TLocalRecordFileInfo on the calling thread's connection.
class LocalRecordFileInfoTable
{
public:
    // Stores a new row; its ID goes into the entry.
    bool insert(LULocalRecordFileInfo *entry);
    bool updateTimes(const LULocalRecordFileInfo *entry);
    bool removeById(const LULocalRecordFileInfo *entry);
    bool removeAll();
    // New entries by SaveTime, then by row; empty on failure.
    QList<LULocalRecordFileInfo *> selectAll();

    static QString timeText(const QDateTime &time);

private:
    DbConnection m_db;
};
