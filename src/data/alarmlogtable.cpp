/*
 * Writes alarm log rows and turns stored rows back into records with a readable text. queryLogs
 * chooses that text row by row from the type and the number in Content, through typeText or
 * endText.
 */
#include "alarmlogtable.h"

#include "core/languagetable.h"
#include "data/logtypecatalogue.h"
#include "data/lulogstruct.h"

namespace {
constexpr int DroppedReportsText = 93202;
} // namespace

AlarmLogTable::AlarmLogTable() : NodeLogTable("TAlarmLog", AlarmLogAllTypes) {}

void AlarmLogTable::insertLog(const LUAlarmLog &log, int level)
{
    // The Content column of this table is an integer.
    insertRow(level, log.userId, log.groupId, log.groupDeviceId, log.groupChannelId, log.happenTime,
              log.logType, log.content, log.comment);
}

QList<LULogStruct *> AlarmLogTable::queryLogs(const LogSearch &search)
{
    return recordsOf<LUAlarmLog>(queryRows(search), [](const Row &row) {
        // Tested first because Content is a count for this type; a count of 0 would otherwise be
        // taken for AlarmEndContent.
        if (row.logType == DroppedReportsType)
            return languageText(DroppedReportsText).arg(row.content);
        return row.content == AlarmEndContent ? endText(row.logType) : typeText(row.logType);
    });
}

// The end of an alarm reads as the alarm list's end row does.
QString AlarmLogTable::endText(int type)
{
    switch (type) {
    case 3:
        return languageText(329);
    case 4:
        return languageText(325);
    case 12:
        return languageText(327);
    // Other types have no end text of their own and read the same at start and end.
    default:
        return typeText(type);
    }
}

QString AlarmLogTable::typeText(int type)
{
    const int id = alarmLogTextId(type);
    return id < 0 ? QString() : languageText(id);
}
