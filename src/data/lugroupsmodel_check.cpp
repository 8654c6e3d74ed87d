// Check boxes of the group tree: channels chosen for playback, and the
// membership of channels in local-record and alarm strategies. Membership
// changes are written when they happen, all rows of one change together.

#include "lugroupsmodel.h"

#include "core/appglobals.h"
#include "core/languagetable.h"
#include "data/channelalarmstrategytable.h"
#include "data/dataservices.h"
#include "data/dbatomicwrite.h"
#include "data/localrecordscheduletable.h"
#include "data/luchannelalarmstrategy.h"
#include "data/lucuruserright.h"
#include "data/lugroup.h"
#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"
#include "data/lulocalrecordschedule.h"
#include "data/lulocalrecordstrategy.h"
#include "data/lurecordschemodelmanager.h"
#include "data/modelevents.h"
#include "device/ludevice.h"

#include <QMutexLocker>

// Check values arrive here and go by role to the playback list or to the record or alarm
// membership. Record and alarm checks share one path: visitChannels expands the row into channels,
// their table rows are written in one database write, and only then do the channels and check
// states in memory change. Summaries run upwards: childCheckState counts a device's channels, and
// updateGroupCheckState adds up stored device states, so devices must be current before their
// group. The selected strategies are shared state: a check assigns them and the summaries count
// against them. The apply methods fill the tree from rows and set the flags saveStrategyMembership
// depends on.
bool LUGroupsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.column() != 0)
        return false;
    const int v = value.toInt();
    switch (role) {
    case PlaybackCheckRole:
    case LocalPlaybackCheckRole:
        if (itemType(index) != ItemChannel)
            return true;
        return setPlaybackCheck(static_cast<LUGroupChannel *>(index.internalPointer()), v, role);
    case RecordScheduleCheckRole:
        return setRecordCheck(index, v);
    case AlarmStrategyCheckRole:
        return setAlarmCheck(index, v);
    default:
        return true;
    }
}

// Keeps m_playbackList free of duplicates and within appMaxPlaybackChannels(). False comes back
// only when a channel to be unchecked is not in the list; a check refused for lack of room still
// returns true, after a notice.
bool LUGroupsModel::setPlaybackCheck(LUGroupChannel *channel, int value, int role)
{
    // The local playback role, and any value other than 0 or 2, changes nothing here and only
    // sends the signal.
    if (role == LocalPlaybackCheckRole || (value != Qt::Checked && value != Qt::Unchecked)) {
        emit modelCheckBoxChange();
        return true;
    }
    if (value == Qt::Unchecked) {
        if (!m_playbackList.removeOne(channel))
            return false;
        channel->setChecked(Qt::Unchecked);
        emit modelCheckBoxChange();
        return true;
    }
    // Checking a channel twice must not list it twice, since removeOne would then take out just
    // one of the entries.
    if (m_playbackList.contains(channel)) {
        emit modelCheckBoxChange();
        return true;
    }
    // The size is compared before the append. With a limit of 4, a list of 3 takes one more
    // channel and becomes 4; the next check finds 4 < 4 false and gets the notice, with the
    // channel's check state untouched.
    if (m_playbackList.size() < appMaxPlaybackChannels()) {
        if (LUDevice *device = channel->realDevice.data())
            device->queryDevInfo(device->getSession());
        m_playbackList.append(channel);
        channel->setChecked(Qt::Checked);
    } else {
        notify(QStringLiteral("Only support %1 channel payback at the same time")
                   .arg(appMaxPlaybackChannels()));
    }
    // Sent for a refused channel as well as for an accepted one.
    emit modelCheckBoxChange();
    return true;
}

// --- Local-record strategy -------------------------------------------------

void LUGroupsModel::visitChannels(const QModelIndex &index,
                                  const std::function<void(LUGroupChannel *, int)> &visit) const
{
    // The level handed to visit is the kind of the row that was checked, not that of the channel,
    // so callers can apply different rules to the same channel. An index of no known kind visits
    // nothing.
    const int type = itemType(index);
    if (type == ItemGroup) {
        for (LUGroupDevice *node :
             static_cast<LUGroup *>(index.internalPointer())->groupDevices()) {
            for (LUGroupChannel *channel : node->channels())
                visit(channel, ItemGroup);
        }
    } else if (type == ItemGroupDevice) {
        for (LUGroupChannel *channel :
             static_cast<LUGroupDevice *>(index.internalPointer())->channels())
            visit(channel, ItemGroupDevice);
    } else if (type == ItemChannel) {
        visit(static_cast<LUGroupChannel *>(index.internalPointer()), ItemChannel);
    }
}

// The two lists run in parallel: strategies[i] belongs to channels[i], and null there means the
// channel only loses its row. The result is true only after a successful commit, or when there is
// nothing to write.
bool LUGroupsModel::writeRecordRows(const QList<LUGroupChannel *> &channels,
                                    const QList<LULocalRecordStrategy *> &strategies)
{
    if (channels.isEmpty())
        return true;
    DbAtomicWrite write;
    LocalRecordScheduleTable table;
    bool ok = write.started();
    for (int i = 0; ok && i < channels.size(); ++i) {
        const LUGroupChannel *channel = channels[i];
        // The old row goes first, so that a channel moving from one strategy to another ends up
        // with a single row.
        ok = table.removeChannel(channel->ID);
        if (ok && strategies[i])
            ok = table.insert(channel->ID, strategies[i]->ID, channel->IsChecked,
                              channel->IsStart);
    }
    return ok && write.commit();
}

// Needs a selected strategy and the schedule lock, both of which setRecordCheck ensures. The row
// must already be written, as this changes only the tree and the strategies' channel lists.
void LUGroupsModel::assignRecord(LUGroupChannel *channel)
{
    ModelEvents *events = ModelEvents::instance();
    // The stopping signal goes out while the channel still points to its old strategy. Leaving the
    // old list before the append below also covers a channel assigned again to the same strategy,
    // which would otherwise be listed twice.
    if (channel->recordStrategy) {
        emit events->channelRecordStopping(channel);
        channel->recordStrategy->removeChannel(channel);
    }
    emit events->channelRecordStatus(channel, 2);
    channel->recordStrategy = m_selectedRecordStrategy;
    m_selectedRecordStrategy->channels.append(channel);
}

// Takes the channel out of whichever strategy it has, selected or not. The signal comes first so
// that directly connected receivers can still see that strategy; the pointer is cleared last
// because removeChannel is reached through it.
void LUGroupsModel::unassignRecord(LUGroupChannel *channel)
{
    if (!channel->recordStrategy)
        return;
    emit ModelEvents::instance()->channelLeaving(channel);
    channel->recordStrategy->removeChannel(channel);
    channel->recordStrategy = nullptr;
}

// Returns false with the memberships unchanged when no strategy is selected, the right is missing
// or the write fails. The schedule lock is held from the collection of channels to the return, so
// it also covers the signals sent by assignRecord and unassignRecord.
bool LUGroupsModel::setRecordCheck(const QModelIndex &index, int v)
{
    if (!m_selectedRecordStrategy)
        return false;
    const LUCurUserRight *rights = Service::getCurUserRight();
    if (!rights || !rights->hasLocalRecordScheduleRight()) {
        notify(languageText(1482));
        return false;
    }
    // The record operator's thread walks the strategies' channel lists at
    // every tick; they change only under the schedule lock.
    QMutexLocker schedule(&LURecordScheModelManager::instance()->mutex);
    const int type = itemType(index);
    LULocalRecordStrategy *selected = m_selectedRecordStrategy;
    // The channels whose membership this check changes, and what it becomes.
    // A group device takes every channel anew; a group only those that are
    // not in the strategy yet; a channel only for 2 or 0.
    QList<LUGroupChannel *> changed;
    QList<LULocalRecordStrategy *> targets;
    // Collects first and changes nothing, so that a failed write leaves nothing to undo. Example:
    // a group has channels A in the selected strategy, B in another and C in none. Checking the
    // group collects B and C; unchecking it collects A and B, because clearing does not ask which
    // strategy a channel is in.
    visitChannels(index, [&](LUGroupChannel *channel, int level) {
        if (v == Qt::Checked) {
            if (level != ItemGroup || channel->recordStrategy != selected) {
                changed.append(channel);
                targets.append(selected);
            }
        } else if ((level != ItemChannel || v == Qt::Unchecked) && channel->recordStrategy) {
            changed.append(channel);
            targets.append(nullptr);
        }
    });
    // The database goes first: the tree and the strategies' lists follow only a committed write.
    // An empty collection counts as success, so the check states below are still brought up to
    // date.
    if (!writeRecordRows(changed, targets))
        return false;

    if (type == ItemGroup) {
        auto *group = static_cast<LUGroup *>(index.internalPointer());
        group->recordCheckState = v;
        for (LUGroupDevice *node : group->groupDevices()) {
            refreshGroupDevice(group, node);
            node->recordCheckState = v;
            for (LUGroupChannel *channel : node->channels()) {
                // The same test as in the collection above, so memory changes just where rows were
                // written. Channels already in the selected strategy get no stopping signal.
                if (v == Qt::Checked && channel->recordStrategy != selected)
                    assignRecord(channel);
                else if (v != Qt::Checked)
                    unassignRecord(channel);
                refreshChannel(node, channel);
            }
        }
        refreshGroup(group);
    } else if (type == ItemGroupDevice) {
        auto *node = static_cast<LUGroupDevice *>(index.internalPointer());
        // A group device row stores only 0 or 2 here; the partial state comes from
        // childCheckState.
        node->recordCheckState = v == Qt::Checked ? Qt::Checked : Qt::Unchecked;
        refreshGroupDevice(node->group(), node);
        for (LUGroupChannel *channel : node->channels()) {
            // Every channel is assigned anew, even one already in the strategy, which matches the
            // rows written above. Such a channel gets the stopping signal and then status 2 again.
            if (v == Qt::Checked)
                assignRecord(channel);
            else
                unassignRecord(channel);
            refreshChannel(node, channel);
        }
        // The device's new state is already stored, and the group's state is added up from such
        // stored states.
        updateGroupCheckState(node->group(), true);
    } else if (type == ItemChannel) {
        auto *channel = static_cast<LUGroupChannel *>(index.internalPointer());
        if (v == Qt::Checked)
            assignRecord(channel);
        else if (v == Qt::Unchecked)
            unassignRecord(channel);
        // A single channel can move its device between off, partial and full, so the device is
        // counted again, and that call goes on to the group.
        if (LUGroupDevice *node = channel->groupDevice())
            updateGroupDeviceCheckState(node, true);
    }
    return true;
}

// --- Alarm strategy --------------------------------------------------------

bool LUGroupsModel::writeAlarmRows(const QList<LUGroupChannel *> &channels,
                                   const QList<qint64> &strategies)
{
    if (channels.isEmpty())
        return true;
    DbAtomicWrite write;
    ChannelAlarmStrategyTable table;
    bool ok = write.started();
    for (int i = 0; ok && i < channels.size(); ++i) {
        ok = table.removeChannel(channels[i]->ID);
        if (ok && strategies[i] != -1)
            ok = table.insert(channels[i]->ID, strategies[i]);
    }
    return ok && write.commit();
}

// Resets the channel to the -1 that stands for no alarm strategy and drops the device's cached
// alarm bits for its number. It does not touch the table; callers delete the rows themselves.
void LUGroupsModel::clearAlarm(LUGroupChannel *channel)
{
    channel->alarmStrategyID = -1;
    channel->alarmStrategyChanged = -1;
    // Only channels 0 to 63 have cached alarm bits; a zero channel has none.
    if (LUDevice *device = channel->realDevice.data())
        device->setAlarmBits(channel->NO, 0);
}

// Follows the same order as setRecordCheck: right, collection, write, then memory. A missing right
// or a failed write returns false and leaves the tree as it was.
bool LUGroupsModel::setAlarmCheck(const QModelIndex &index, int v)
{
    const LUCurUserRight *rights = Service::getCurUserRight();
    if (!rights || !rights->hasAlarmConfigRight()) {
        notify(languageText(1482));
        return false;
    }
    const int type = itemType(index);
    const qint64 selected = m_selectedAlarmStrategyId;
    // 2 sets, 0 clears; on a group device any other value clears as well.
    QList<LUGroupChannel *> changed;
    QList<qint64> targets;
    visitChannels(index, [&](LUGroupChannel *channel, int level) {
        if (v == Qt::Checked || v == Qt::Unchecked || level == ItemGroupDevice) {
            changed.append(channel);
            // With no alarm strategy selected the target is -1 even for a check, so the channel's
            // row is deleted and none is inserted.
            targets.append(v == Qt::Checked ? selected : -1);
        }
    });
    if (!writeAlarmRows(changed, targets))
        return false;
    // Runs over the collected lists rather than the tree, so it touches exactly the channels whose
    // rows were written.
    for (int i = 0; i < changed.size(); ++i) {
        if (targets[i] == -1)
            clearAlarm(changed[i]);
        else {
            changed[i]->alarmStrategyID = targets[i];
            changed[i]->alarmStrategyChanged = 1;
        }
    }

    if (type == ItemGroup) {
        auto *group = static_cast<LUGroup *>(index.internalPointer());
        group->alarmCheckState = char(v);
        for (LUGroupDevice *node : group->groupDevices()) {
            node->alarmCheckState = char(v);
            refreshGroupDevice(group, node);
        }
        refreshGroup(group);
    } else if (type == ItemGroupDevice) {
        auto *node = static_cast<LUGroupDevice *>(index.internalPointer());
        node->alarmCheckState = v == Qt::Checked ? Qt::Checked : Qt::Unchecked;
        refreshGroupDevice(node->group(), node);
        // Must follow the assignment of the device's state, because the group is added up from
        // stored device states.
        updateGroupCheckState(node->group(), false);
    } else if (type == ItemChannel) {
        auto *channel = static_cast<LUGroupChannel *>(index.internalPointer());
        if (LUGroupDevice *node = channel->groupDevice()) {
            refreshChannel(node, channel);
            updateGroupDeviceCheckState(node, false);
        }
    }
    return true;
}

// --- Summaries -------------------------------------------------------------

int LUGroupsModel::childCheckState(const LUGroupDevice *node, bool record) const
{
    int in = 0;
    for (const LUGroupChannel *channel : node->channels()) {
        // Null and -1 mean no strategy on both sides of the comparison. Without the extra tests,
        // channels without a strategy would count as members whenever nothing is selected.
        if (record
                ? (m_selectedRecordStrategy && channel->recordStrategy == m_selectedRecordStrategy)
                : (channel->alarmStrategyID != -1 &&
                   channel->alarmStrategyID == m_selectedAlarmStrategyId))
            ++in;
    }
    // Tested before the comparison with the size, so that a device without channels is off; 0 of 0
    // would otherwise read as full.
    if (in == 0)
        return Qt::Unchecked;
    return in == node->channels().size() ? Qt::Checked : Qt::PartiallyChecked;
}

void LUGroupsModel::updateGroupDeviceCheckState(LUGroupDevice *node, bool record)
{
    LUGroup *group = node ? node->group() : nullptr;
    // A node that is no longer in its group's list has no row to repaint and no part in the
    // group's sum, so it is passed over.
    if (!group || !group->groupDevices().contains(node))
        return;
    const int state = childCheckState(node, record);
    if (record)
        node->recordCheckState = state;
    else
        node->alarmCheckState = char(state);
    refreshGroupDevice(group, node);
    // The device's state has to be stored before this call, which reads it back.
    updateGroupCheckState(group, record);
}

// Adds up the stored states of the group's devices without looking at their channels, so any
// device whose channels changed must be counted first.
void LUGroupsModel::updateGroupCheckState(LUGroup *group, bool record)
{
    if (!group || !m_groups.contains(group))
        return;
    int full = 0;
    int part = 0;
    for (const LUGroupDevice *node : group->groupDevices()) {
        const int state = record ? node->recordCheckState : int(node->alarmCheckState);
        full += state == Qt::Checked ? 1 : 0;
        part += state == Qt::PartiallyChecked ? 1 : 0;
    }
    int state = Qt::Unchecked;
    // Example with three devices: states 2, 2, 2 give full = 3 and a full group; 2, 2, 1 give full
    // = 2, part = 1 and a partial one. The test for full > 0 keeps a group without devices off. A
    // device counted as off because it has no channels also holds its group at partial.
    if (full > 0 && full == group->groupDevices().size())
        state = Qt::Checked;
    else if (full > 0 || part > 0)
        state = Qt::PartiallyChecked;
    if (record)
        group->recordCheckState = state;
    else
        group->alarmCheckState = char(state);
    const QModelIndex at = groupIndex(group);
    emit dataChanged(at, at);
}

// Changes what the check boxes are measured against, not any membership. Null is allowed and turns
// every device and group off.
void LUGroupsModel::setRecordStrategy(LULocalRecordStrategy *strategy)
{
    m_selectedRecordStrategy = strategy;
    for (LUGroup *group : std::as_const(m_groups)) {
        for (LUGroupDevice *node : group->groupDevices()) {
            for (LUGroupChannel *channel : node->channels()) {
                // A channel without a strategy is in neither the old nor the new selection, so its
                // box cannot change and needs no repaint.
                if (channel->recordStrategy)
                    refreshChannel(node, channel);
            }
            node->recordCheckState = childCheckState(node, true);
            refreshGroupDevice(group, node);
        }
        // Comes after the loop over the devices, since it sums the states stored there.
        updateGroupCheckState(group, true);
    }
}

// The alarm counterpart of setRecordStrategy; -1 selects nothing and turns every device and group
// off.
void LUGroupsModel::setAlarmStrategy(qint64 strategyId)
{
    m_selectedAlarmStrategyId = strategyId;
    for (LUGroup *group : std::as_const(m_groups)) {
        for (LUGroupDevice *node : group->groupDevices()) {
            for (LUGroupChannel *channel : node->channels()) {
                if (channel->alarmStrategyID != -1)
                    refreshChannel(node, channel);
            }
            node->alarmCheckState = char(childCheckState(node, false));
            refreshGroupDevice(group, node);
        }
        updateGroupCheckState(group, false);
    }
}

// Clears the pointers to the strategy from the channels and from the selection. The save methods
// read the ID through a channel's recordStrategy, so no channel in the tree may keep a pointer to
// a strategy that goes away.
void LUGroupsModel::removeRecordStrategy(LULocalRecordStrategy *strategy)
{
    if (!strategy)
        return;
    LocalRecordScheduleTable().removeStrategy(strategy->ID);
    for (LUGroup *group : std::as_const(m_groups)) {
        for (LUGroupDevice *node : group->groupDevices()) {
            for (LUGroupChannel *channel : node->channels()) {
                if (channel->recordStrategy == strategy)
                    channel->recordStrategy = nullptr;
            }
        }
    }
    if (m_selectedRecordStrategy == strategy)
        m_selectedRecordStrategy = nullptr;
}

void LUGroupsModel::removeAlarmStrategy(qint64 strategyId)
{
    // -1 is the mark of channels without a strategy, so letting it through would match and clear
    // all of those.
    if (strategyId == -1)
        return;
    ChannelAlarmStrategyTable().removeStrategy(strategyId);
    for (LUGroup *group : std::as_const(m_groups)) {
        for (LUGroupDevice *node : group->groupDevices()) {
            for (LUGroupChannel *channel : node->channels()) {
                // A channel that leaves a strategy no longer sounds by it.
                if (channel->alarmStrategyID == strategyId)
                    clearAlarm(channel);
            }
        }
    }
}

// Joins the rows read from the table to the channels by ID. Each match is appended to the
// strategy's list without a look at what is already there, so applying the same rows twice would
// list the channels twice.
void LUGroupsModel::applyRecordSchedule(const QList<LULocalRecordSchedule *> &rows)
{
    // Set even when rows is empty: a table that was read and found empty may be rewritten later,
    // one that was not read may not.
    m_recordScheduleLoaded = true;
    for (LUGroup *group : std::as_const(m_groups)) {
        for (LUGroupDevice *node : group->groupDevices()) {
            for (LUGroupChannel *channel : node->channels()) {
                for (const LULocalRecordSchedule *row : rows) {
                    if (row->ChannelID != channel->ID)
                        continue;
                    channel->recordStrategy = row->strategy;
                    channel->IsChecked = row->IsChecked;
                    channel->IsStart = row->IsStart;
                    if (row->strategy)
                        row->strategy->channels.append(channel);
                    // The first row for a channel wins and later ones with the same ID are
                    // ignored, so a channel enters one strategy's list at most once per call.
                    break;
                }
            }
        }
    }
}

// Needs no list on the strategy's side, as alarm membership is held only as an ID in the channel.
// Channels without a row keep the value they had.
void LUGroupsModel::applyAlarmStrategies(const QList<LUChannelAlarmStrategy *> &rows)
{
    m_alarmStrategiesLoaded = true;
    for (LUGroup *group : std::as_const(m_groups)) {
        for (LUGroupDevice *node : group->groupDevices()) {
            for (LUGroupChannel *channel : node->channels()) {
                for (const LUChannelAlarmStrategy *row : rows) {
                    if (row->ChannelID == channel->ID) {
                        channel->alarmStrategyID = row->StrategyID;
                        break;
                    }
                }
            }
        }
    }
}

// Replaces the whole table with what the tree holds, so the memberships must have been read into
// the tree before the call.
bool LUGroupsModel::saveRecordSchedule()
{
    DbAtomicWrite write;
    LocalRecordScheduleTable table;
    // Once ok is false it stays false: the loops run on without inserting, and the commit is
    // skipped.
    bool ok = write.started() && table.removeAll();
    for (LUGroup *group : std::as_const(m_groups)) {
        for (LUGroupDevice *node : group->groupDevices()) {
            for (LUGroupChannel *channel : node->channels()) {
                if (ok && channel->recordStrategy)
                    ok = table.insert(channel->ID, channel->recordStrategy->ID,
                                      channel->IsChecked, channel->IsStart);
            }
        }
    }
    return ok && write.commit();
}

// Like saveRecordSchedule, this replaces the whole table and relies on applyAlarmStrategies having
// run before.
bool LUGroupsModel::saveAlarmStrategy()
{
    DbAtomicWrite write;
    ChannelAlarmStrategyTable table;
    bool ok = write.started() && table.removeAll();
    for (LUGroup *group : std::as_const(m_groups)) {
        for (LUGroupDevice *node : group->groupDevices()) {
            for (LUGroupChannel *channel : node->channels()) {
                if (ok && channel->alarmStrategyID != -1)
                    ok = table.insert(channel->ID, channel->alarmStrategyID);
            }
        }
    }
    return ok && write.commit();
}

// Unlike the two methods above, it opens no DbAtomicWrite of its own. The deletes and inserts form
// one unit only inside a write held by the caller, which must act on a false result.
bool LUGroupsModel::saveStrategyMembership()
{
    // Memberships that were never read in this run are not in the tree;
    // rewriting their table from it would wipe them.
    LocalRecordScheduleTable records;
    ChannelAlarmStrategyTable alarms;
    // Each table is emptied only if its flag is set; a table that was not loaded counts as success
    // and is left alone. If emptying the first fails, the second is not touched.
    bool ok = (!m_recordScheduleLoaded || records.removeAll()) &&
              (!m_alarmStrategiesLoaded || alarms.removeAll());
    for (LUGroup *group : std::as_const(m_groups)) {
        for (LUGroupDevice *node : group->groupDevices()) {
            for (LUGroupChannel *channel : node->channels()) {
                if (ok && m_recordScheduleLoaded && channel->recordStrategy)
                    ok = records.insert(channel->ID, channel->recordStrategy->ID,
                                        channel->IsChecked, channel->IsStart);
                if (ok && m_alarmStrategiesLoaded && channel->alarmStrategyID != -1)
                    ok = alarms.insert(channel->ID, channel->alarmStrategyID);
            }
        }
    }
    return ok;
}

// --- Playback list ---------------------------------------------------------

QList<LUGroupChannel *> LUGroupsModel::takePlaybackChannels()
{
    for (LUGroupChannel *channel : std::as_const(m_playbackList))
        channel->checkState = Qt::Unchecked;
    refreshAll();
    QList<LUGroupChannel *> taken;
    taken.swap(m_playbackList);
    return taken;
}

void LUGroupsModel::removeDeviceFromPlayback(LUDevice *device)
{
    if (!device)
        return;
    // Runs from the end so that removeAt moves only entries already looked at. In a list of 3,
    // removing index 1 shifts the former index 2, which has been checked; going upwards would skip
    // it.
    for (int i = int(m_playbackList.size()) - 1; i >= 0; --i) {
        const LUDevice *owner = m_playbackList[i]->ownerDevice();
        // Devices are matched by ID, so a different object for the same device matches too.
        if (owner && owner->ID == device->ID)
            m_playbackList.removeAt(i);
    }
}

void LUGroupsModel::removeVirtualChannelFromPlayback(qint64 virtualChannelId)
{
    if (virtualChannelId == -1)
        return;
    for (int i = int(m_playbackList.size()) - 1; i >= 0; --i) {
        // VirtualChID is compared only for channels marked as virtual, so an ordinary channel
        // stays in the list whatever number it holds there.
        if (m_playbackList[i]->isVirtual && m_playbackList[i]->VirtualChID == virtualChannelId)
            m_playbackList.removeAt(i);
    }
}
