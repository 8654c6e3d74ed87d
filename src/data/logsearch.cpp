/*
 * Turns a log search into a WHERE clause with positional placeholders and the values to bind to
 * them. buildLogWhere adds both in step: user or viewer, tree nodes, type, then time range. On
 * false, where is untouched but values may already hold entries, so neither may be used.
 */
#include "logsearch.h"

#include "data/logsearchsql.h"

#include <QSqlError>
#include <QSqlQuery>

int logScopeLevel(bool group, bool groupDevice, bool groupChannel)
{
    // Level 6 marks a gap in the chain: a group and a channel without a device give 6, a group and
    // a device give 4.
    if (!group)
        return groupDevice || groupChannel ? 6 : 1;
    if (!groupDevice)
        return groupChannel ? 6 : 2;
    return groupChannel ? 5 : 4;
}

QString logTimeText(const QDateTime &time)
{
    // Fixed width from year down to second makes text order equal time order: 09:59:59 sorts
    // before 10:00:00.
    return time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

bool buildLogWhere(const LogSearch &search, bool withNodes, int allTypesCode, QString &where,
                   QVariantList &values)
{
    QStringList conditions;
    if (search.userId) {
        conditions << QStringLiteral("L.UserID = ?");
        values << *search.userId;
    } else if (!search.viewer) {
        return false;
    } else if (!search.viewer->superUser) {
        conditions << QStringLiteral(
            "L.UserID IN (SELECT ID FROM TUser WHERE ID = ? OR ParentUserID = ?)");
        values << search.viewer->userId << search.viewer->userId;
    }
    if (withNodes) {
        const int level =
            logScopeLevel(search.groupId.has_value(), search.groupDeviceId.has_value(),
                          search.groupChannelId.has_value());
        if (level == 6)
            return false;
        // Levels build on each other, so the optionals read below are set: level 5 binds group,
        // device and channel.
        if (level >= 2) {
            conditions << QStringLiteral("L.GroupID = ?");
            values << *search.groupId;
        }
        if (level >= 4) {
            conditions << QStringLiteral("L.GroupDeviceID = ?");
            values << *search.groupDeviceId;
        }
        if (level == 5) {
            conditions << QStringLiteral("L.GroupChannelID = ?");
            values << *search.groupChannelId;
        }
    }
    if (search.type != allTypesCode) {
        conditions << QStringLiteral("L.LogType = ?");
        values << search.type;
    }
    conditions << QStringLiteral("L.HappenTime >= ?") << QStringLiteral("L.HappenTime <= ?");
    values << logTimeText(search.from) << logTimeText(search.to);
    where = QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    return true;
}
