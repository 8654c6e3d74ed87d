/*
 * Writes and reads alarm configuration rows and keeps one process-wide count of write attempts.
 * insert and update run their statement and then raise the count, so a reader that compares it
 * with the value it noted earlier learns that its copy may be stale. Flags are written as 0 or 1
 * and read back as a test for non-zero.
 */
#include "alarmconfigtable.h"

#include "data/lualarmconfig.h"
#include "data/sqlstatement.h"

#include <atomic>

namespace {
// Shared by all threads, since each has its own connection to the same tables; atomic so that
// increments made at the same time are not lost.
std::atomic<quint64> s_alarmTablesWrites{0};
} // namespace

quint64 alarmTablesWrites()
{
    return s_alarmTablesWrites.load();
}

void countAlarmTablesWrite()
{
    ++s_alarmTablesWrites;
}

bool AlarmConfigTable::insert(LUAlarmConfig *config)
{
    const bool done =
        execBound(m_db.query,
                  QStringLiteral("INSERT INTO TAlarmConfig(StrategyID, TriggerCapture, "
                                 "TriggerRecord, TriggerRecordTime, TriggerPopup, "
                                 "TriggerPopupTime, TriggerSound, SoundFilePath, "
                                 "CapturePicCount, AlarmType) "
                                 "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {config->StrategyID, int(config->TriggerCapture), int(config->TriggerRecord),
                   config->TriggerRecordTime, int(config->TriggerPopup), config->TriggerPopupTime,
                   int(config->TriggerSound), config->SoundFilePath, config->CapturePicCount,
                   config->AlarmType});
    // Counted after the statement: a count raised before it would let a reader note the new value,
    // read the old rows and keep them as current. A failed write counts too, which costs a reader
    // one needless reload at most.
    countAlarmTablesWrite();
    if (!done)
        return false;
    config->ID = m_db.query.lastInsertId().toLongLong();
    return true;
}

// StrategyID and AlarmType only select the row here. Changing either in the record addresses
// another row instead of moving this one, and the record's ID plays no part.
bool AlarmConfigTable::update(const LUAlarmConfig *config)
{
    const bool done = execBound(
        m_db.query,
        QStringLiteral("UPDATE TAlarmConfig SET TriggerCapture = ?, TriggerRecord = ?, "
                       "TriggerRecordTime = ?, TriggerPopup = ?, "
                       "TriggerPopupTime = ?, TriggerSound = ?, SoundFilePath = ?, "
                       "CapturePicCount = ? WHERE StrategyID = ? AND AlarmType = ?"),
        {int(config->TriggerCapture), int(config->TriggerRecord), config->TriggerRecordTime,
         int(config->TriggerPopup), config->TriggerPopupTime, int(config->TriggerSound),
         config->SoundFilePath, config->CapturePicCount, config->StrategyID, config->AlarmType});
    countAlarmTablesWrite();
    return done;
}

QList<LUAlarmConfig *> AlarmConfigTable::selectAll()
{
    QList<LUAlarmConfig *> configs;
    if (!execBound(m_db.query,
                   QStringLiteral("SELECT ID, StrategyID, TriggerCapture, TriggerRecord, "
                                  "TriggerRecordTime, TriggerPopup, TriggerPopupTime, "
                                  "TriggerSound, SoundFilePath, CapturePicCount, AlarmType "
                                  "FROM TAlarmConfig ORDER BY ID")))
        return configs;
    while (m_db.query.next()) {
        // The indexes below follow the order of the SELECT list, so a column added in its middle
        // shifts those after it.
        const QSqlQuery &q = m_db.query;
        auto *config = new LUAlarmConfig;
        config->ID = q.value(0).toLongLong();
        config->StrategyID = q.value(1).toLongLong();
        config->TriggerCapture = q.value(2).toInt() != 0;
        config->TriggerRecord = q.value(3).toInt() != 0;
        config->TriggerRecordTime = q.value(4).toInt();
        config->TriggerPopup = q.value(5).toInt() != 0;
        config->TriggerPopupTime = q.value(6).toInt();
        config->TriggerSound = q.value(7).toInt() != 0;
        config->SoundFilePath = q.value(8).toString();
        config->CapturePicCount = q.value(9).toInt();
        config->AlarmType = q.value(10).toInt();
        configs.append(config);
    }
    return configs;
}
