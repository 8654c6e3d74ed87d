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
    static QString endText(int type);

    // The Content of a row that ends an alarm; a start's holds its type.
    static constexpr int AlarmEndContent = 0;
    // A row of the client's own: alarm reports dropped in a storm, their
    // count in Content. Beyond the catalogue's types, so listed under all
    // types only.
    static constexpr int DroppedReportsType = 14;
};
