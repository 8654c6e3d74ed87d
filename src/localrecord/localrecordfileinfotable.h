#pragma once

#include "data/dbconnection.h"

#include <QList>

struct LocalRecordFileEntry;

// TLocalRecordFileInfo on the calling thread's connection.
class LocalRecordFileInfoTable
{
public:
    // Stores a new row; its ID goes into the entry.
    bool insert(LocalRecordFileEntry *entry);
    bool updateTimes(const LocalRecordFileEntry &entry);
    bool removeById(qint64 id);
    bool removeAll();
    // The rows by SaveTime, then by ID; empty on failure.
    QList<LocalRecordFileEntry> selectAll();

    static QString timeText(const QDateTime &time);

private:
    DbConnection m_db;
};
