/*
 * Keeps the weekday rows of record strategies, whose three slot masks are bit arrays in memory and
 * number strings in the table. insert converts them with slotsToNumberString and selectAll
 * converts them back with numberToSlots, so the two must stay a matching pair. StrategyID ties a
 * row to its strategy and is what removeByStrategy selects on.
 */
#include "localrecordstrategytimetable.h"

#include "core/logcategories.h"
#include "data/sqlstatement.h"
#include "lulocalrecordstrategytime.h"

bool LocalRecordStrategyTimeTable::insert(LULocalRecordStrategyTime *time)
{
    if (!execBound(m_db.query,
                   QStringLiteral("INSERT INTO TLocalRecordStrategyTime(weekDay, NomalRecord, "
                                  "MotionRecord, AlarmRecord, StrategyID) VALUES (?, ?, ?, ?, ?)"),
                   {time->weekDay, slotsToNumberString(time->NomalRecord),
                    slotsToNumberString(time->MotionRecord), slotsToNumberString(time->AlarmRecord),
                    time->StrategyID}))
        return false;
    time->ID = m_db.query.lastInsertId().toLongLong();
    return true;
}

bool LocalRecordStrategyTimeTable::removeByStrategy(qint64 strategyId)
{
    return execBound(m_db.query,
                     QStringLiteral("DELETE FROM TLocalRecordStrategyTime WHERE StrategyID = ?"),
                     {strategyId});
}

bool LocalRecordStrategyTimeTable::removeAll()
{
    return execBound(m_db.query, QStringLiteral("DELETE FROM TLocalRecordStrategyTime"));
}

QList<LULocalRecordStrategyTime *> LocalRecordStrategyTimeTable::selectAll()
{
    QList<LULocalRecordStrategyTime *> times;
    if (!execBound(m_db.query, QStringLiteral("SELECT ID, weekDay, NomalRecord, MotionRecord, "
                                              "AlarmRecord, StrategyID FROM "
                                              "TLocalRecordStrategyTime ORDER BY ID")))
        return times;
    while (m_db.query.next()) {
        auto *time = new LULocalRecordStrategyTime;
        time->ID = m_db.query.value(0).toLongLong();
        time->weekDay = m_db.query.value(1).toInt();
        // The order matches columns 2, 3 and 4 of the SELECT: i = 1 reads column 3 into
        // MotionRecord. Reordering one list alone would swap masks without any error.
        QBitArray *masks[] = {&time->NomalRecord, &time->MotionRecord, &time->AlarmRecord};
        for (int i = 0; i < 3; ++i) {
            bool ok = false;
            *masks[i] = numberToSlots(m_db.query.value(2 + i), &ok);
            // A bad mask is only logged; the row is still returned with its other masks.
            if (!ok)
                qCDebug(lcData).noquote()
                    << "record time row" << time->ID << ": mask"
                    << m_db.query.value(2 + i).toString() << "is not a number, read as no slot";
        }
        time->StrategyID = m_db.query.value(5).toLongLong();
        times.append(time);
    }
    return times;
}
