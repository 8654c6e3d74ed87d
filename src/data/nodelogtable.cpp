/*
 * Writes, searches and purges the rows of one log table, whose name is fixed at construction.
 * insertRow picks its columns from the level, while queryRows takes its condition and bound values
 * from buildLogWhere and joins in the names of the user and the nodes. The statements share the
 * query object in m_db, so starting one ends the result of the one before.
 */
#include "nodelogtable.h"

#include "data/logsearchsql.h"

namespace {
QVariant idValue(qint64 id)
{
    // An entry made while nobody is logged in belongs to no user.
    return id < 0 ? QVariant(QMetaType(QMetaType::LongLong)) : QVariant(id);
}
} // namespace

NodeLogTable::NodeLogTable(const char *table, int allTypesCode)
    : m_table(QString::fromLatin1(table)), m_allTypes(allTypesCode)
{}

void NodeLogTable::insertRow(int level, qint64 userId, qint64 groupId, qint64 groupDeviceId,
                             qint64 groupChannelId, const QString &happenTime, int logType,
                             const QVariant &content, const QString &comment)
{
    QStringList columns{QStringLiteral("UserID")};
    QVariantList values{idValue(userId)};
    // The cases fall through from the deepest node upwards, so a row also names the ancestors of
    // its node: level 5 stores channel, device and group, level 4 device and group, level 2 the
    // group and level 1 just the user. Each column is added together with its value, which keeps
    // both lists in step for the positional binding.
    switch (level) {
    case 5:
        columns << QStringLiteral("GroupChannelID");
        values << groupChannelId;
        [[fallthrough]];
    case 4:
        columns << QStringLiteral("GroupDeviceID");
        values << groupDeviceId;
        [[fallthrough]];
    case 2:
        columns << QStringLiteral("GroupID");
        values << groupId;
        [[fallthrough]];
    case 1:
        break;
    default:
        return;
    }
    columns << QStringLiteral("HappenTime") << QStringLiteral("LogType")
            << QStringLiteral("Content") << QStringLiteral("Comment");
    // Qt binds a null QString as SQL NULL, so a missing comment is turned into empty text first.
    values << happenTime << logType << content << (comment.isNull() ? QStringLiteral("") : comment);
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    execBound(
        m_db.query,
        QStringLiteral("INSERT INTO %1(%2) VALUES(%3)")
            .arg(m_table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
        values);
}

QList<NodeLogTable::Row> NodeLogTable::queryRows(const LogSearch &search)
{
    QList<Row> rows;
    QString where;
    QVariantList values;
    if (!buildLogWhere(search, true, m_allTypes, where, values))
        return rows;
    // One statement with the names joined in, rather than four look-ups per
    // row: a day of a busy log has thousands of rows.
    const QString sql =
        QStringLiteral("SELECT L.UserID, L.GroupID, L.GroupDeviceID, L.GroupChannelID, "
                       "L.HappenTime, L.LogType, L.Content, L.Comment, U.Name, G.Name, D.Name, "
                       "C.Name FROM %1 L LEFT JOIN TUser U ON U.ID = L.UserID "
                       "LEFT JOIN TGroup G ON G.ID = L.GroupID "
                       "LEFT JOIN TGroupDevice D ON D.ID = L.GroupDeviceID "
                       "LEFT JOIN TGroupChannel C ON C.ID = L.GroupChannelID")
            .arg(m_table) +
        where + QStringLiteral(" ORDER BY L.HappenTime DESC");
    QSqlQuery &q = m_db.query;
    // The rows are read once from front to back, so they need no caching; this has to be set
    // before the statement runs.
    q.setForwardOnly(true);
    if (!execBound(q, sql, values))
        return rows;
    // Turns the NULL that idValue stored for a missing ID back into -1.
    auto id = [&q](int column) {
        return q.value(column).isNull() ? -1 : q.value(column).toLongLong();
    };
    while (q.next()) {
        // The joins are outer ones, so a row whose user or node is gone still appears, with an
        // empty name.
        rows.append({id(0), id(1), id(2), id(3), q.value(4).toString(), quint8(q.value(5).toUInt()),
                     q.value(6).toUInt(), q.value(7).toString(), q.value(8).toString(),
                     q.value(9).toString(), q.value(10).toString(), q.value(11).toString()});
    }
    // Closes the result so that the SELECT does not stay active on the shared query.
    q.finish();
    return rows;
}

void NodeLogTable::deleteLogsUntil(const QDateTime &cutOff)
{
    execBound(m_db.query, QStringLiteral("DELETE FROM %1 WHERE HappenTime <= ?").arg(m_table),
              {logTimeText(cutOff)});
}

int NodeLogTable::scopeLevel(const LogSearch &search)
{
    return logScopeLevel(search.groupId.has_value(), search.groupDeviceId.has_value(),
                         search.groupChannelId.has_value());
}
