#pragma once

#include "data/dbconnection.h"
#include "data/logsearch.h"
#include "data/lulogstruct.h"

// Shared SQL of the two logs whose rows may name a node of the group tree
// (TOperationLog, TAlarmLog).
class NodeLogTable
{
public:
    void deleteLogsUntil(const QDateTime &cutOff);

    static int scopeLevel(const LogSearch &search);

protected:
    struct Row
    {
        qint64 userId, groupId, groupDeviceId, groupChannelId;
        QString happenTime;
        quint8 logType;
        quint32 content;
        QString comment;
        QString userName, groupName, groupDeviceName, groupChannelName;
    };

    explicit NodeLogTable(const char *table, int allTypesCode);

    // Stores one row; levels other than 1, 2, 4 and 5 store nothing.
    // The content goes in as the column's own type (text or integer).
    void insertRow(int level, qint64 userId, qint64 groupId, qint64 groupDeviceId,
                   qint64 groupChannelId, const QString &happenTime, int logType,
                   const QVariant &content, const QString &comment);
    // Rows found, newest first; empty on failure or without a valid scope.
    QList<Row> queryRows(const LogSearch &search);

    // New records of a kind (LUOperationLog, LUAlarmLog) from found rows.
    template <class Record, class TextFn>
    static QList<LULogStruct *> recordsOf(const QList<Row> &rows, TextFn text)
    {
        QList<LULogStruct *> result;
        result.reserve(rows.size());
        for (const Row &row : rows) {
            auto *log = new Record(static_cast<QObject *>(nullptr));
            log->userId = row.userId;
            log->userName = row.userName;
            log->groupId = row.groupId;
            log->groupDeviceId = row.groupDeviceId;
            log->groupChannelId = row.groupChannelId;
            log->groupName = row.groupName;
            log->groupDeviceName = row.groupDeviceName;
            log->groupChannelName = row.groupChannelName;
            log->happenTime = row.happenTime;
            log->logType = row.logType;
            log->content = row.content;
            log->contentText = text(row);
            log->comment = row.comment;
            result.append(log);
        }
        return result;
    }

    DbConnection m_db;

private:
    QString m_table;
    int m_allTypes;
};
