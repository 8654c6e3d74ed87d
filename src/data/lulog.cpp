/*
 * Builds alarm, operation and system log records and hands them to LULogWriter. Short functions
 * such as logAddGroup() choose the codes and the level and call a generic one, which allocates the
 * record; stampAndEmit() then fills in the user, the node IDs that the level allows and the time,
 * and submits it. System entries take a shorter path through logSystem(), without nodes. The LULog
 * object ties its writeLog signal to the same writer, but the functions here submit directly.
 */
#include "lulog.h"

#include "data/alarmlogtable.h"
#include "data/dataservices.h"
#include "data/logtypecatalogue.h"
#include "data/luclock.h"
#include "data/lulogstruct.h"
#include "data/lulogwriter.h"
#include "data/luuser.h"

#include <QAtomicPointer>

namespace {
QAtomicPointer<LULog> s_log;

// Operation log types and action codes as the entries use them.
enum OperationType {
    OpDevice = 1,
    OpGroup = 2,
    OpPreview = 3,
    OpGroupChannel = 7,
    OpPlayback = 9,
    OpGroupDevice = 12,
    OpLogQuery = 14,
    OpUser = 16,
};
// These codes go into the records unchanged, so renumbering one would make new entries disagree
// with those already stored.
enum OperationContent { OpAdd = 0, OpModify = 2, OpStart = 3, OpStop = 4, OpQuery = 5 };
enum SystemType { SysLogin = 1, SysLogout = 2, SysLock = 3, SysUnlock = 4 };
enum AlarmType { AlarmVideoLoss = 3, AlarmMotion = 4, AlarmIo = 12 };

// -1 marks an entry made while nobody is logged in.
qint64 currentUserId()
{
    const LUUser *user = Service::getCurUser();
    return user ? user->ID : -1;
}

// A clock other than the system's supplies the time itself; otherwise the current milliseconds
// since the epoch are turned into local text.
QString nowText()
{
    const LUClock *clock = LUClock::instance();
    if (!clock->isSystemClock())
        return logTimeText(clock->now());
    return localSecond(QDateTime::currentMSecsSinceEpoch()).text;
}

// The level decides which IDs are copied, whatever node holds: a group device record gets groupId
// and groupDeviceId but no channel. The >= tests need the level codes to rise from group to group
// device to channel.
template <class Record> void stampAndEmit(Record *log, const LogNodeIds &node, qint64 atMs = 0)
{
    log->userId = currentUserId();
    if (log->level >= LogLevelGroup)
        log->groupId = node.groupId;
    if (log->level >= LogLevelGroupDevice)
        log->groupDeviceId = node.groupDeviceId;
    if (log->level == LogLevelGroupChannel)
        log->groupChannelId = node.groupChannelId;
    log->happenTime = atMs > 0 && LUClock::instance()->isSystemClock() ? localSecond(atMs).text
                                                                         : nowText();
    // The record may pass to another thread here, so it must be complete before this call and is
    // not touched after it.
    LULogWriter::submit(log);
}

// Only an end sets content; a start keeps what the constructor gave.
void logChannelAlarmAt(const LogNodeIds &groupChannel, int type, qint64 atMs, bool ended)
{
    auto *log = new LUAlarmLog(type, LogLevelGroupChannel);
    if (ended)
        log->content = AlarmLogTable::AlarmEndContent;
    stampAndEmit(log, groupChannel, atMs);
}
} // namespace

LULog::LULog()
{
    // The record pointer crosses to the writer's thread as a queued argument.
    qRegisterMetaType<LULogStruct *>();
    connect(this, &LULog::writeLog, LULogWriter::instance(), &LULogWriter::writeLogs);
}

LULog *LULog::instance()
{
    LULog *log = s_log.loadAcquire();
    if (log)
        return log;
    auto *created = new LULog;
    // Two threads may both find no object and create one. The compare-and-swap lets one win; the
    // loser deletes its own, which also drops its connection to the writer, and returns the
    // winner's.
    if (!s_log.testAndSetOrdered(nullptr, created)) {
        delete created;
        return s_log.loadAcquire();
    }
    return created;
}

std::optional<LogViewer> currentLogViewer()
{
    const LUUser *user = Service::getCurUser();
    if (!user)
        return std::nullopt;
    return LogViewer{user->ID, user->Type == 0};
}

void logDeviceAlarm(const LogNodeIds &groupDevice, int type, int level)
{
    stampAndEmit(new LUAlarmLog(type, level), groupDevice);
}

void logChannelAlarm(const LogNodeIds &groupChannel, int type, int level)
{
    stampAndEmit(new LUAlarmLog(type, level), groupChannel);
}

// The default LogNodeIds holds -1 throughout, so no level can add a node here.
void logOperation(int type, int content, int level)
{
    stampAndEmit(new LUOperationLog(type, content, level), LogNodeIds());
}

void logGroupOperation(const LogNodeIds &group, int type, int content, int level)
{
    stampAndEmit(new LUOperationLog(type, content, level), group);
}

void logDeviceOperation(const LogNodeIds &groupDevice, int type, int content, int level)
{
    stampAndEmit(new LUOperationLog(type, content, level), groupDevice);
}

void logChannelOperation(const LogNodeIds &groupChannel, int type, int content, int level)
{
    stampAndEmit(new LUOperationLog(type, content, level), groupChannel);
}

void logSystem(int type)
{
    auto *log = new LUSystemLog(type);
    log->userId = currentUserId();
    log->happenTime = nowText();
    LULogWriter::submit(log);
}

void logVideoLossAlarm(const LogNodeIds &groupChannel, qint64 atMs, bool ended)
{
    logChannelAlarmAt(groupChannel, AlarmVideoLoss, atMs, ended);
}

void logMotionAlarm(const LogNodeIds &groupChannel, qint64 atMs, bool ended)
{
    logChannelAlarmAt(groupChannel, AlarmMotion, atMs, ended);
}

void logIoAlarm(const LogNodeIds &groupChannel, qint64 atMs, bool ended)
{
    logChannelAlarmAt(groupChannel, AlarmIo, atMs, ended);
}

void logAlarmOfKind(const LogNodeIds &groupChannel, int kind, qint64 atMs, bool ended)
{
    // The index is the kind: 0 gives code 4, 1 gives 12 and 2 gives 3. A longer table needs the
    // bound below raised with it.
    static constexpr int types[] = {AlarmMotion, AlarmIo, AlarmVideoLoss};
    if (kind >= 0 && kind < 3)
        logChannelAlarmAt(groupChannel, types[kind], atMs, ended);
}

void logDroppedAlarmReports(quint64 count)
{
    auto *log = new LUAlarmLog(AlarmLogTable::DroppedReportsType, LogLevelUser);
    // The count travels in content, capped to 32 bits instead of wrapped: 5000000000 is passed on
    // as 4294967295.
    log->content = quint32(qMin<quint64>(count, 0xffffffffu));
    stampAndEmit(log, LogNodeIds());
}

void logAddDevice()
{
    logOperation(OpDevice, OpAdd, LogLevelUser);
}

void logModifyDevice(const LogNodeIds &groupDevice)
{
    logDeviceOperation(groupDevice, OpDevice, OpModify, LogLevelGroupDevice);
}

void logAddGroup(const LogNodeIds &group)
{
    logGroupOperation(group, OpGroup, OpAdd, LogLevelGroup);
}

void logModifyGroup(const LogNodeIds &group)
{
    logGroupOperation(group, OpGroup, OpModify, LogLevelGroup);
}

void logStartPreview(const LogNodeIds &groupChannel)
{
    logChannelOperation(groupChannel, OpPreview, OpStart, LogLevelGroupChannel);
}

void logStopPreview(const LogNodeIds &groupChannel)
{
    logChannelOperation(groupChannel, OpPreview, OpStop, LogLevelGroupChannel);
}

void logAddGroupChannel(const LogNodeIds &groupChannel)
{
    logChannelOperation(groupChannel, OpGroupChannel, OpAdd, LogLevelGroupChannel);
}

void logModifyGroupChannel(const LogNodeIds &groupChannel)
{
    logChannelOperation(groupChannel, OpGroupChannel, OpModify, LogLevelGroupChannel);
}

void logStartPlayback(const LogNodeIds &groupChannel)
{
    logChannelOperation(groupChannel, OpPlayback, OpStart, LogLevelGroupChannel);
}

void logStopPlayback(const LogNodeIds &groupChannel)
{
    logChannelOperation(groupChannel, OpPlayback, OpStop, LogLevelGroupChannel);
}

void logAddGroupDevice(const LogNodeIds &groupDevice)
{
    logDeviceOperation(groupDevice, OpGroupDevice, OpAdd, LogLevelGroupDevice);
}

void logModifyGroupDevice(const LogNodeIds &groupDevice)
{
    logDeviceOperation(groupDevice, OpGroupDevice, OpModify, LogLevelGroupDevice);
}

void logTrustCertificate(const LogNodeIds &groupDevice, const QString &fingerprint)
{
    auto *log =
        new LUOperationLog(OperationDeviceType, OperationTrustCertificate, LogLevelGroupDevice);
    log->comment = fingerprint;
    stampAndEmit(log, groupDevice);
}

void logLogQuery()
{
    auto *log = new LUOperationLog(OpLogQuery, OpQuery, LogLevelUser);
    // Must be set before the submit, because after it the writer has the record.
    log->writeAtOnce = true;
    stampAndEmit(log, LogNodeIds());
}

void logAddUser()
{
    logOperation(OpUser, OpAdd, LogLevelUser);
}

void logModifyUser()
{
    logOperation(OpUser, OpModify, LogLevelUser);
}

// The user ID is read when the entry is made, so call this after the current user is set; before
// that the entry would carry -1.
void logLogin()
{
    logSystem(SysLogin);
}

// Call while the user is still the current one, or the entry carries -1.
void logLogout()
{
    logSystem(SysLogout);
}

void logLock()
{
    logSystem(SysLock);
}

void logUnlock()
{
    logSystem(SysUnlock);
}
