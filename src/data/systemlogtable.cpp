/*
 * Writes, searches and purges the system log, whose rows name a user but no node of the group
 * tree. A search gets its condition and bound values from buildLogWhere, joins in the user's name
 * and turns each row into a new record with its display text. All statements run on the query
 * object in m_db, so one result must be read to its end before the next statement starts.
 */
#include "systemlogtable.h"

#include "core/languagetable.h"
#include "data/logsearchsql.h"
#include "data/logtypecatalogue.h"
#include "data/lulogstruct.h"

namespace {
// The NULL is typed as a 64-bit integer; queryLogs turns it back into -1.
QVariant userIdValue(qint64 id)
{
    // An entry made while nobody is logged in belongs to no user.
    return id < 0 ? QVariant(QMetaType(QMetaType::LongLong)) : QVariant(id);
}
} // namespace

void SystemLogTable::insertLog(const LUSystemLog &log)
{
    execBound(m_db.query,
              QStringLiteral("INSERT INTO TSystemLog(UserID, HappenTime, LogType, Content, "
                             "Comment) VALUES(?, ?, ?, ?, ?)"),
              {userIdValue(log.userId), log.happenTime, int(log.logType),
               QString::number(log.content), log.comment.isNull() ? QString("") : log.comment});
}

QList<LULogStruct *> SystemLogTable::queryLogs(const LogSearch &search)
{
    QList<LULogStruct *> result;
    QString where;
    QVariantList values;
    // The second argument is false here because this table has no node columns to filter by. When
    // no condition can be built, the result is empty and no statement runs.
    if (!buildLogWhere(search, false, SystemLogAllTypes, where, values))
        return result;
    const QString sql =
        QStringLiteral("SELECT L.UserID, L.HappenTime, L.LogType, L.Content, L.Comment, U.Name "
                       "FROM TSystemLog L LEFT JOIN TUser U ON U.ID = L.UserID") +
        where + QStringLiteral(" ORDER BY L.HappenTime DESC");
    QSqlQuery &q = m_db.query;
    q.setForwardOnly(true);
    if (!execBound(q, sql, values))
        return result;
    while (q.next()) {
        auto *log = new LUSystemLog(static_cast<QObject *>(nullptr));
        log->userId = q.value(0).isNull() ? -1 : q.value(0).toLongLong();
        // The user's name is the last selected column; it is empty when the join finds no user.
        log->userName = q.value(5).toString();
        log->happenTime = q.value(1).toString();
        log->logType = quint8(q.value(2).toUInt());
        log->content = q.value(3).toUInt();
        log->contentText = typeText(log->logType);
        log->comment = q.value(4).toString();
        result.append(log);
    }
    // Ends the SELECT so that it does not stay active on the member query.
    q.finish();
    return result;
}

void SystemLogTable::deleteLogsUntil(const QDateTime &cutOff)
{
    execBound(m_db.query, QStringLiteral("DELETE FROM TSystemLog WHERE HappenTime <= ?"),
              {logTimeText(cutOff)});
}

QString SystemLogTable::typeText(int type)
{
    // A type without a text has a negative ID and gives an empty string.
    const int id = systemLogTextId(type);
    return id < 0 ? QString() : languageText(id);
}
