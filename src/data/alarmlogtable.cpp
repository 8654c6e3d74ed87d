#include "alarmlogtable.h"

#include "core/languagetable.h"
#include "data/logtypecatalogue.h"
#include "data/lulogstruct.h"

AlarmLogTable::AlarmLogTable() : NodeLogTable("TAlarmLog", AlarmLogAllTypes) {}

void AlarmLogTable::insertLog(const LUAlarmLog &log, int level)
{
    // The Content column of this table is an integer.
    insertRow(level, log.userId, log.groupId, log.groupDeviceId, log.groupChannelId, log.happenTime,
              log.logType, log.content, log.comment);
}

QList<LULogStruct *> AlarmLogTable::queryLogs(const LogSearch &search)
{
    return recordsOf<LUAlarmLog>(queryRows(search),
                                 [](const Row &row) { return typeText(row.logType); });
}

QString AlarmLogTable::typeText(int type)
{
    const int id = alarmLogTextId(type);
    return id < 0 ? QString() : languageText(id);
}
