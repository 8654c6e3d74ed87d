#pragma once

#include "data/nodelogtable.h"

class LUAlarmLog;

// All SQL of TAlarmLog.
class AlarmLogTable : public NodeLogTable
{
public:
    AlarmLogTable();

    void insertLog(const LUAlarmLog &log, int level);
    // New records (LUAlarmLog), newest first; the caller owns them.
    QList<LULogStruct *> queryLogs(const LogSearch &search);

    static QString typeText(int type);
};
