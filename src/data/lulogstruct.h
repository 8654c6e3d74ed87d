#pragma once

#include <QObject>
#include <QString>

// One log entry on its way from the front end to the writer, or a row read
// back by a log search. The log kinds are numbered 0 alarm, 1 operation,
// 2 system everywhere; times are local "yyyy-MM-dd hh:mm:ss" text.
class LULogStruct : public QObject
{
    Q_OBJECT
public:
    explicit LULogStruct(QObject *parent = nullptr);

    // Stores the record on the calling thread's connection; a plain entry
    // read back from a backup file has nothing to store.
    virtual void write();

    QString userName;
    QString groupName;
    QString groupDeviceName;
    QString groupChannelName;
    QString happenTime;
    QString contentText;
    QString comment;
    // The writer stores its whole queue as soon as such a record arrives.
    bool writeAtOnce = false;
};

// Log-in, log-out, lock and unlock of the client.
class LUSystemLog : public LULogStruct
{
    Q_OBJECT
public:
    explicit LUSystemLog(int type);
    explicit LUSystemLog(QObject *parent = nullptr);

    void write() override;

    // -1 when nobody was logged in; stored as NULL.
    qint64 userId = -1;
    quint32 content = 0;
    quint8 logType = 0;
};

// Scope levels of operation and alarm entries: which tree IDs the row
// carries. Any other level stores nothing.
enum LogScopeLevel : int {
    LogLevelUser = 1,
    LogLevelGroup = 2,
    LogLevelGroupDevice = 4,
    LogLevelGroupChannel = 5,
    LogLevelInvalid = 6,
};

// The fields of the two logs whose rows may name nodes of the group tree.
struct LUNodeLogFields
{
    // -1 when nobody was logged in; stored as NULL.
    qint64 userId = -1;
    qint64 groupId = -1;
    qint64 groupDeviceId = -1;
    qint64 groupChannelId = -1;
    quint32 content = 0;
    quint8 logType = 0;
    // Chooses which tree IDs the insert writes; not stored.
    int level = 0;
};

// What an operator did, optionally tied to a node of the group tree.
class LUOperationLog : public LULogStruct, public LUNodeLogFields
{
    Q_OBJECT
public:
    LUOperationLog(int type, int content, int level);
    explicit LUOperationLog(QObject *parent = nullptr);

    void write() override;
};

// Alarms of a device or a channel of the group tree.
class LUAlarmLog : public LULogStruct, public LUNodeLogFields
{
    Q_OBJECT
public:
    LUAlarmLog(int type, int level);
    explicit LUAlarmLog(QObject *parent = nullptr);

    void write() override;
};
