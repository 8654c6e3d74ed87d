#pragma once

#include "data/nodelogtable.h"

class LUOperationLog;

// All SQL of TOperationLog.
class OperationLogTable : public NodeLogTable
{
public:
    OperationLogTable();

    void insertLog(const LUOperationLog &log, int level);
    // New records (LUOperationLog), newest first; the caller owns them.
    QList<LULogStruct *> queryLogs(const LogSearch &search);

    static QString typeText(int type, quint32 content);
};
