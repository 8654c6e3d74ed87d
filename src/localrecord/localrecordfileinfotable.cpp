/*
 * Stores the index of local record files in TLocalRecordFileInfo and reads it back as entries.
 * Times pass through timeText on the way in and timeOfText on the way out, so both must agree on
 * the one text form. All statements run on the same query object, whose result has to be used up
 * before the next statement starts. insert gives an entry the ID that updateTimes and removeById
 * later need.
 */
#include "localrecordfileinfotable.h"

#include "data/sqlstatement.h"
#include "lulocalrecordfileinfo.h"

namespace {
// Fixed width with the largest unit first, which lets ORDER BY on the text sort by time.
// timeOfText has the positions of this form built in.
const QString TimeFormat = QStringLiteral("yyyyMMdd hh:mm:ss");

// The number of the digits [from, from + count) of text; -1 when one is not
// a digit.
int digitsAt(const QString &text, int from, int count)
{
    // The caller makes sure that text reaches to from + count, as at() does not accept an index
    // past the end.
    int value = 0;
    for (int i = from; i < from + count; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// A stored time. The index is read whole at every start, 3 times per row:
// the fixed form is read by hand, as the general parser costs tens of
// microseconds a call; anything else still goes through it.
QDateTime timeOfText(const QString &text)
{
    // Length and separators are tested first, so all positions below exist. "20240131 08:05:09"
    // gives 2024, 1, 31, 8, 5 and 9.
    if (text.size() == 17 && text.at(8) == QLatin1Char(' ') && text.at(11) == QLatin1Char(':') &&
        text.at(14) == QLatin1Char(':')) {
        const int year = digitsAt(text, 0, 4);
        const int month = digitsAt(text, 4, 2);
        const int day = digitsAt(text, 6, 2);
        const int hour = digitsAt(text, 9, 2);
        const int minute = digitsAt(text, 12, 2);
        const int second = digitsAt(text, 15, 2);
        const QDate date(year, month, day);
        const QTime time(hour, minute, second);
        // The signs are tested apart from isValid because QDate accepts negative years: a -1 from
        // digitsAt could otherwise pass as a year.
        if (year >= 0 && month >= 0 && day >= 0 && hour >= 0 && minute >= 0 && second >= 0 &&
            date.isValid() && time.isValid())
            return QDateTime(date, time);
    }
    return QDateTime::fromString(text, TimeFormat);
}
} // namespace

QString LocalRecordFileInfoTable::timeText(const QDateTime &time)
{
    // Empty for a time not known yet; the text order is the time order.
    return time.isValid() ? time.toString(TimeFormat) : QStringLiteral("");
}

// On success the new row's ID is written into the caller's entry; on failure the entry stays as it
// was.
bool LocalRecordFileInfoTable::insert(LocalRecordFileEntry *entry)
{
    if (!execBound(m_db.query,
                   QStringLiteral("INSERT INTO TLocalRecordFileInfo(GroupDevId, ChannelId, "
                                  "filePath, SaveTime, StartTime, EndTime) "
                                  "VALUES (?, ?, ?, ?, ?, ?)"),
                   {entry->GroupDevId, entry->ChannelId, entry->filePath, timeText(entry->SaveTime),
                    timeText(entry->StartTime), timeText(entry->EndTime)}))
        return false;
    // Has to be read before the shared query runs another statement.
    entry->ID = m_db.query.lastInsertId().toLongLong();
    return true;
}

// Finds the row by entry.ID and changes only the two times; path and SaveTime stay. A time that is
// not valid is stored as empty text.
bool LocalRecordFileInfoTable::updateTimes(const LocalRecordFileEntry &entry)
{
    return execBound(m_db.query,
                     QStringLiteral("UPDATE TLocalRecordFileInfo SET StartTime = ?, EndTime = ? "
                                    "WHERE ID = ?"),
                     {timeText(entry.StartTime), timeText(entry.EndTime), entry.ID});
}

bool LocalRecordFileInfoTable::removeById(qint64 id)
{
    return execBound(m_db.query, QStringLiteral("DELETE FROM TLocalRecordFileInfo WHERE ID = ?"),
                     {id});
}

bool LocalRecordFileInfoTable::removeAll()
{
    return execBound(m_db.query, QStringLiteral("DELETE FROM TLocalRecordFileInfo"));
}

// Returns an empty list when the statement fails, just as for an empty table. Rows with the same
// SaveTime come in the order of their IDs.
QList<LocalRecordFileEntry> LocalRecordFileInfoTable::selectAll()
{
    QList<LocalRecordFileEntry> entries;
    if (!execBound(m_db.query, QStringLiteral("SELECT ID, GroupDevId, ChannelId, filePath, "
                                              "SaveTime, StartTime, EndTime FROM "
                                              "TLocalRecordFileInfo ORDER BY SaveTime, ID")))
        return entries;
    while (m_db.query.next()) {
        LocalRecordFileEntry entry;
        // The indexes follow the column order of the SELECT above, so the two change together.
        entry.ID = m_db.query.value(0).toLongLong();
        entry.GroupDevId = m_db.query.value(1).toLongLong();
        entry.ChannelId = m_db.query.value(2).toLongLong();
        entry.filePath = m_db.query.value(3).toString();
        entry.SaveTime = timeOfText(m_db.query.value(4).toString());
        entry.StartTime = timeOfText(m_db.query.value(5).toString());
        entry.EndTime = timeOfText(m_db.query.value(6).toString());
        // Not a column but derived: a record counts as closed once both its start and its end are
        // known.
        entry.closed = entry.StartTime.isValid() && entry.EndTime.isValid();
        entries.append(entry);
    }
    return entries;
}
