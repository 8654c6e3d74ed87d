#pragma once

#include "data/logsearch.h"

#include <QObject>

class LULogStruct;

// IDs of the group-tree nodes an entry concerns: a group gives its own ID;
// a group device its ID and its group's; a channel its ID, its group
// device's and that device's group's. -1 where the level reaches no node.
struct LogNodeIds
{
    qint64 groupId = -1;
    qint64 groupDeviceId = -1;
    qint64 groupChannelId = -1;
};

// Hands log records from the thread that logs to the log writer. Nothing
// here touches the database.
class LULog : public QObject
{
    Q_OBJECT
public:
    // Created on first use, from any thread; lives until the process ends.
    static LULog *instance();

signals:
    // The receiver owns the record.
    void writeLog(LULogStruct *log);

private:
    LULog();
};

// The logged-in user as a log search sees him; nullopt when nobody is
// logged in.
std::optional<LogViewer> currentLogViewer();

// Generic entries: each builds one record stamped with the logged-in user
// (none when nobody is logged in) and the local time, and emits it.
void logDeviceAlarm(const LogNodeIds &groupDevice, int type, int level);
void logChannelAlarm(const LogNodeIds &groupChannel, int type, int level);
void logOperation(int type, int content, int level);
void logGroupOperation(const LogNodeIds &group, int type, int content, int level);
void logDeviceOperation(const LogNodeIds &groupDevice, int type, int content, int level);
void logChannelOperation(const LogNodeIds &groupChannel, int type, int content, int level);
void logSystem(int type);

// Entries the client writes.
// An alarm's start or end of a channel, at the time its report arrived (ms
// since the epoch; 0 or a test clock: now).
void logVideoLossAlarm(const LogNodeIds &groupChannel, qint64 atMs = 0, bool ended = false);
void logMotionAlarm(const LogNodeIds &groupChannel, qint64 atMs = 0, bool ended = false);
void logIoAlarm(const LogNodeIds &groupChannel, qint64 atMs = 0, bool ended = false);
// The same by the alarm list's kind (0 motion, 1 input, 2 video loss);
// other kinds log nothing.
void logAlarmOfKind(const LogNodeIds &groupChannel, int kind, qint64 atMs, bool ended);
// Alarm reports the client dropped in a storm, with their count.
void logDroppedAlarmReports(quint64 count);
void logAddDevice();
// Logged against the device's node in the tree (logIdsOf(const LUDevice *)),
// as the other entries of one device are.
void logModifyDevice(const LogNodeIds &groupDevice);
void logAddGroup(const LogNodeIds &group);
void logModifyGroup(const LogNodeIds &group);
void logStartPreview(const LogNodeIds &groupChannel);
void logStopPreview(const LogNodeIds &groupChannel);
void logAddGroupChannel(const LogNodeIds &groupChannel);
void logModifyGroupChannel(const LogNodeIds &groupChannel);
void logStartPlayback(const LogNodeIds &groupChannel);
void logStopPlayback(const LogNodeIds &groupChannel);
void logAddGroupDevice(const LogNodeIds &groupDevice);
void logModifyGroupDevice(const LogNodeIds &groupDevice);
// The operator trusted a device's new certificate (its SHA-256
// fingerprint): an entry of its own, logged against the device's node.
void logTrustCertificate(const LogNodeIds &groupDevice, const QString &fingerprint);
// Written at once; the writer then emits wrLogComplete().
void logLogQuery();
void logAddUser();
void logModifyUser();
void logLogin();
void logLogout();
void logLock();
void logUnlock();
