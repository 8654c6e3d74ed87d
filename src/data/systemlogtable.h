#pragma once

#include "data/dbconnection.h"
#include "data/logsearch.h"

class LUSystemLog;

// All SQL of TSystemLog. Made on the stack for one operation, on the calling
// thread's connection.
class SystemLogTable
{
public:
    void insertLog(const LUSystemLog &log);
    // New records (LUSystemLog), newest first; the caller owns them. Tree
    // IDs of the search are ignored.
    QList<LULogStruct *> queryLogs(const LogSearch &search);
    void deleteLogsUntil(const QDateTime &cutOff);

    static QString typeText(int type);

private:
    DbConnection m_db;
};
