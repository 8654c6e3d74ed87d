#include "localrecordfileinfotable.h"

#include "data/sqlstatement.h"
#include "lulocalrecordfileinfo.h"

namespace {
const QString TimeFormat = QStringLiteral("yyyyMMdd hh:mm:ss");
}

QString LocalRecordFileInfoTable::timeText(const QDateTime &time)
{
    // Empty for a time not known yet; the text order is the time order.
    return time.isValid() ? time.toString(TimeFormat) : QStringLiteral("");
}

bool LocalRecordFileInfoTable::insert(LULocalRecordFileInfo *entry)
{
    if (!execBound(m_db.query,
                   QStringLiteral("INSERT INTO TLocalRecordFileInfo(GroupDevId, ChannelId, "
                                  "filePath, SaveTime, StartTime, EndTime) "
                                  "VALUES (?, ?, ?, ?, ?, ?)"),
                   {entry->GroupDevId, entry->ChannelId, entry->filePath, timeText(entry->SaveTime),
                    timeText(entry->StartTime), timeText(entry->EndTime)}))
        return false;
    entry->ID = m_db.query.lastInsertId().toLongLong();
    return true;
}

bool LocalRecordFileInfoTable::updateTimes(const LULocalRecordFileInfo *entry)
{
    return execBound(m_db.query,
                     QStringLiteral("UPDATE TLocalRecordFileInfo SET StartTime = ?, EndTime = ? "
                                    "WHERE ID = ?"),
                     {timeText(entry->StartTime), timeText(entry->EndTime), entry->ID});
}

bool LocalRecordFileInfoTable::removeById(const LULocalRecordFileInfo *entry)
{
    return execBound(m_db.query, QStringLiteral("DELETE FROM TLocalRecordFileInfo WHERE ID = ?"),
                     {entry->ID});
}

bool LocalRecordFileInfoTable::removeAll()
{
    return execBound(m_db.query, QStringLiteral("DELETE FROM TLocalRecordFileInfo"));
}

QList<LULocalRecordFileInfo *> LocalRecordFileInfoTable::selectAll()
{
    QList<LULocalRecordFileInfo *> entries;
    if (!execBound(m_db.query, QStringLiteral("SELECT ID, GroupDevId, ChannelId, filePath, "
                                              "SaveTime, StartTime, EndTime FROM "
                                              "TLocalRecordFileInfo ORDER BY SaveTime, ID")))
        return entries;
    while (m_db.query.next()) {
        auto *entry = new LULocalRecordFileInfo;
        entry->ID = m_db.query.value(0).toLongLong();
        entry->GroupDevId = m_db.query.value(1).toLongLong();
        entry->ChannelId = m_db.query.value(2).toLongLong();
        entry->filePath = m_db.query.value(3).toString();
        entry->SaveTime = QDateTime::fromString(m_db.query.value(4).toString(), TimeFormat);
        entry->StartTime = QDateTime::fromString(m_db.query.value(5).toString(), TimeFormat);
        entry->EndTime = QDateTime::fromString(m_db.query.value(6).toString(), TimeFormat);
        entry->closed = entry->StartTime.isValid() && entry->EndTime.isValid();
        entries.append(entry);
    }
    return entries;
}
