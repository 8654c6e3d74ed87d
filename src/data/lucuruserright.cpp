/*
 * Answers what the logged-in user may do from rows read once in the constructor. Each check lets a
 * super user through first, then wants a current user, then looks at the cached base, device or
 * channel row. The lists are live: removals and rows appended by the models change the answers at
 * once. Who is logged in is asked anew at every check, while the rows stay those of the user given
 * at construction.
 */
#include "lucuruserright.h"

#include "channelrighttable.h"
#include "devicerighttable.h"
#include "luchannelright.h"
#include "ludeviceright.h"
#include "luuser.h"
#include "luuserbaseright.h"
#include "userbaserighttable.h"

#include "data/dataservices.h"

namespace {
// Positions in the list from LUChannelRight::flags(); a new order there needs the same order here.
enum ChannelFlag {
    LiveView,
    PTZControl,
    Capture,
    Record,
    Playback,
    DownloadRecord,
    RemoteRecord,
    LocalPlayBack
};
// Positions in the list from LUUserBaseRight::flags(), bound to its order in the same way.
enum BaseFlag { DeviceOP, GroupOP, LogOP, EmapOP, LocalRecordSchuOP, AlarmConfig, GetReportOP };
} // namespace

LUCurUserRight::LUCurUserRight(const LUUser *user, QObject *parent) : QObject(parent)
{
    // Nothing is read for a super user, whose checks pass before a row is needed. Without a user
    // the lists stay empty and m_baseRights stays null.
    if (!user || user->Type == LUUser::SuperUser)
        return;
    m_baseRights = UserBaseRightTable().getRight(*user);
    m_channelRights = ChannelRightTable().rightsOfUser(*user);
    m_deviceRights = DeviceRightTable().rightsOfUser(*user);
}

LUCurUserRight::~LUCurUserRight()
{
    qDeleteAll(m_channelRights);
    qDeleteAll(m_deviceRights);
    delete m_baseRights;
}

bool LUCurUserRight::isSuperUser() const
{
    const LUUser *current = Service::getCurUser();
    return current && current->Type == LUUser::SuperUser;
}

bool LUCurUserRight::baseFlag(int index) const
{
    if (isSuperUser())
        return true;
    // value() gives false for an index past the end of the list, so a short list denies.
    return Service::getCurUser() && m_baseRights && m_baseRights->flags().value(index);
}

bool LUCurUserRight::hasDeviceRight() const
{
    return baseFlag(DeviceOP);
}
bool LUCurUserRight::hasGroupRight() const
{
    return baseFlag(GroupOP);
}
bool LUCurUserRight::hasLogRight() const
{
    return baseFlag(LogOP);
}
bool LUCurUserRight::hasEmapRight() const
{
    return baseFlag(EmapOP);
}
bool LUCurUserRight::hasLocalRecordScheduleRight() const
{
    return baseFlag(LocalRecordSchuOP);
}
bool LUCurUserRight::hasAlarmConfigRight() const
{
    return baseFlag(AlarmConfig);
}
bool LUCurUserRight::hasReportRight() const
{
    return baseFlag(GetReportOP);
}

bool LUCurUserRight::canAddUser() const
{
    const LUUser *current = Service::getCurUser();
    // Goes by the user's type alone; no right row is consulted.
    return current && current->Type != LUUser::Operator;
}

bool LUCurUserRight::canModifyUser() const
{
    return canAddUser();
}

bool LUCurUserRight::canConfigDevice(qint64 deviceId) const
{
    if (isSuperUser())
        return true;
    const LUDeviceRight *row = deviceRight(deviceId);
    // A device without a row is denied.
    return Service::getCurUser() && row && row->DeviceConfig;
}

bool LUCurUserRight::channelFlag(qint64 groupChannelId, int index, bool withoutRow) const
{
    if (isSuperUser())
        return true;
    if (!Service::getCurUser())
        return false;
    const LUChannelRight *row = channelRight(groupChannelId);
    // withoutRow counts only when the channel has no row. A row with LocalPlayBack off still
    // denies local playback, although a missing row allows it.
    return row ? row->flags().value(index) : withoutRow;
}

bool LUCurUserRight::canLiveView(qint64 id) const
{
    return channelFlag(id, LiveView, false);
}
bool LUCurUserRight::canControlPtz(qint64 id) const
{
    return channelFlag(id, PTZControl, false);
}
bool LUCurUserRight::canCapture(qint64 id) const
{
    return channelFlag(id, Capture, false);
}
bool LUCurUserRight::canRecord(qint64 id) const
{
    return channelFlag(id, Record, false);
}
bool LUCurUserRight::canPlayback(qint64 id) const
{
    return channelFlag(id, Playback, false);
}
bool LUCurUserRight::canDownloadRecord(qint64 id) const
{
    return channelFlag(id, DownloadRecord, false);
}
bool LUCurUserRight::canLocalPlayback(qint64 id) const
{
    return channelFlag(id, LocalPlayBack, true);
}

LUDeviceRight *LUCurUserRight::deviceRight(qint64 deviceId) const
{
    for (LUDeviceRight *row : m_deviceRights)
        if (row->DeviceID == deviceId)
            return row;
    return nullptr;
}

LUChannelRight *LUCurUserRight::channelRight(qint64 groupChannelId) const
{
    for (LUChannelRight *row : m_channelRights)
        if (row->GroupChannelID == groupChannelId)
            return row;
    return nullptr;
}

void LUCurUserRight::removeDeviceRight(qint64 deviceId)
{
    if (LUDeviceRight *row = deviceRight(deviceId)) {
        // The row leaves the list before it is deleted, as the destructor deletes whatever is
        // still listed. Pointers from an earlier deviceRight() call end here.
        m_deviceRights.removeOne(row);
        delete row;
    }
}

void LUCurUserRight::removeChannelRight(qint64 groupChannelId)
{
    if (LUChannelRight *row = channelRight(groupChannelId)) {
        m_channelRights.removeOne(row);
        delete row;
    }
}

QList<LUDeviceRight *> &LUCurUserRight::deviceRightList()
{
    return m_deviceRights;
}

QList<LUChannelRight *> &LUCurUserRight::channelRightList()
{
    return m_channelRights;
}

QList<bool> LUCurUserRight::baseFlags() const
{
    QList<bool> out;
    // Going through baseFlag() gives a super user a list of all true and a missing current user
    // one of all false.
    for (int i = 0; i < LUUserBaseRight::FlagCount; ++i)
        out << baseFlag(i);
    return out;
}

QList<bool> LUCurUserRight::deviceFlags(qint64 deviceId) const
{
    if (isSuperUser())
        return QList<bool>(LUDeviceRight::FlagCount, true);
    const LUDeviceRight *row = deviceRight(deviceId);
    if (!Service::getCurUser() || !row)
        return QList<bool>(LUDeviceRight::FlagCount, false);
    return row->flags();
}

QList<bool> LUCurUserRight::channelFlags(qint64 groupChannelId) const
{
    QList<bool> out;
    // Only LocalPlayBack passes without a row, as in canLocalPlayback(): for an ordinary user a
    // channel without a row gives seven false flags and a final true.
    for (int i = 0; i < LUChannelRight::FlagCount; ++i)
        out << channelFlag(groupChannelId, i, i == LocalPlayBack);
    return out;
}
