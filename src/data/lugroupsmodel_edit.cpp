// Editing of the group tree: groups, devices and channels come and go, get
// new names, and follow changes of the device list.

#include "lugroupsmodel.h"

#include "core/languagetable.h"
#include "core/logcategories.h"
#include "data/dataservices.h"
#include "data/dbatomicwrite.h"
#include "data/dbtransaction.h"
#include "data/groupchanneltable.h"
#include "data/groupdevicetable.h"
#include "data/grouplogids.h"
#include "data/grouptable.h"
#include "data/luchannelright.h"
#include "data/lucuruserright.h"
#include "data/lugroup.h"
#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"
#include "data/lulocalrecordstrategy.h"
#include "data/lurecordschemodelmanager.h"
#include "data/luuser.h"
#include "data/modelevents.h"
#include "device/ludevice.h"
#include "device/luvirtualchannel.h"

#include <QMutexLocker>

namespace {
// The number is the one shown to the user: callers pass the zero-based channel number plus one,
// and 0 for the zero channel.
QString channelName(int number)
{
    return languageText(477).arg(number);
}

// A missing real device gives an empty device name here instead of a null access.
QString borrowedChannelName(const LUDevice *realDevice, int number)
{
    return languageText(478).arg(realDevice ? realDevice->Name : QString()).arg(number);
}

// The zero channel takes the last channel number: with zeroChannel set and ChannelNum 33,
// channelNo 32 matches and 31 does not. ChannelNum is tested against 0 first because the unsigned
// subtraction would otherwise wrap to 4294967295, which a channelNo of -1 would match.
bool isZeroChannel(const LUDevice *device, int channelNo)
{
    return device && device->zeroChannel && device->ChannelNum > 0 &&
           quint32(channelNo) == device->ChannelNum - 1;
}

// Looks a device up by its ID within one group, which must not be null. The import paths use the
// result to choose between filling up a present node and placing a new one.
LUGroupDevice *nodeOfDevice(LUGroup *group, qint64 deviceId)
{
    for (LUGroupDevice *node : group->groupDevices()) {
        if (node->DeviceID == deviceId)
            return node;
    }
    return nullptr;
}
} // namespace

// Cuts the ties other parts hold to a channel before it is deleted. The signal goes out while the
// channel still has its strategy and ID, so receivers can read them. Afterwards the strategy, the
// playback list and the current user's rights no longer refer to it.
void LUGroupsModel::releaseChannel(LUGroupChannel *channel)
{
    // Its record and alarm process end first.
    emit ModelEvents::instance()->channelLeaving(channel);
    if (channel->recordStrategy) {
        // The strategy drops the channel before the pointer is cleared, as the pointer is the way
        // to reach the strategy.
        channel->recordStrategy->removeChannel(channel);
        channel->recordStrategy = nullptr;
    }
    if (LUGroupsModel *model = modelOf(channel))
        model->dropFromPlayback(channel);
    if (LUCurUserRight *rights = Service::getCurUserRight())
        rights->removeChannelRight(channel->ID);
}

// Takes out all entries for the channel, so the playback list keeps no pointer to an object about
// to be deleted.
void LUGroupsModel::dropFromPlayback(LUGroupChannel *channel)
{
    m_playbackList.removeAll(channel);
}

// Gives a logged-in administrator access to a channel just added, by extending the rights list in
// memory. For another user type, or with no user or rights present, it does nothing. The right is
// keyed by channel->ID, so attachChannel calls this after the record is stored.
void LUGroupsModel::grantChannelRight(LUGroupChannel *channel)
{
    const LUUser *user = Service::getCurUser();
    LUCurUserRight *rights = Service::getCurUserRight();
    if (!channel || !user || !rights || user->Type != LUUser::Administrator)
        return;
    auto *right = new LUChannelRight;
    right->setAllowed(user->ID, channel->ID);
    rights->channelRightList().append(right);
}

// --- Groups ----------------------------------------------------------------

LUGroup *LUGroupsModel::addGroup(const QString &name)
{
    if (!hasGroupRight())
        return nullptr;
    if (hasGroupName(name)) {
        notify(languageText(475));
        return nullptr;
    }
    // The order number equals the present group count, so the new group comes last: with three
    // groups it gets OrderNum 3 and row 3.
    auto *group = new LUGroup(name, quint16(m_groups.size()), nullptr);
    // The record is stored before the tree changes. If that fails, the group was not yet shown to
    // a view and can simply be deleted.
    if (!GroupTable().insertGroup(group)) {
        delete group;
        notify(languageText(476));
        return nullptr;
    }
    logAddGroup(logIdsOf(group));
    wireGroup(group);
    const int row = int(m_groups.size());
    beginInsertRows(QModelIndex(), row, row);
    m_groups.append(group);
    endInsertRows();
    return group;
}

// Returns 0 when renamed, -1 when refused or not stored, -2 for an invalid index and -3 for an
// item type it does not handle. The new name goes to the database first and into the object
// afterwards, so a failed write leaves the tree with the old name.
int LUGroupsModel::renameItem(const QModelIndex &index, const QString &name)
{
    if (!index.isValid()) {
        notify(languageText(486));
        return -2;
    }
    if (!hasGroupRight())
        return -1;
    switch (itemType(index)) {
    case ItemGroup: {
        auto *group = static_cast<LUGroup *>(index.internalPointer());
        if (hasGroupName(name)) {
            notify(languageText(475));
            return -1;
        }
        // The new name is passed beside the group, which keeps its old Name until the update has
        // succeeded.
        if (!GroupTable().updateGroupAs(group, name, group->OrderNum)) {
            notify(languageText(487));
            return -1;
        }
        group->Name = name;
        emit dataChanged(index, index);
        emit modifyItemRequest(OBJECT_GROUP, group->ID, name);
        logModifyGroup(logIdsOf(group));
        return 0;
    }
    case ItemGroupDevice: {
        auto *node = static_cast<LUGroupDevice *>(index.internalPointer());
        // The node itself is skipped in the comparison, so entering its present name again is not
        // reported as a duplicate.
        for (const LUGroupDevice *other : node->group()->groupDevices()) {
            if (other != node && other->Name == name) {
                notify(languageText(488));
                return -1;
            }
        }
        // A group device carries its device's name, so the rename goes by DeviceID and reaches the
        // nodes of that device in the other groups too.
        return applyDeviceNameWalk(node->DeviceID, name);
    }
    case ItemChannel: {
        auto *channel = static_cast<LUGroupChannel *>(index.internalPointer());
        LUGroupDevice *owner = channel->groupDevice();
        // Channel names have to differ among the channels of one group device; the same name under
        // another node is accepted.
        for (const LUGroupChannel *other : owner->channels()) {
            if (other != channel && other->Name == name) {
                notify(QStringLiteral("Channel Name already exists"));
                return -1;
            }
        }
        if (!GroupChannelTable().updateChannelAs(channel, name, channel->OrderNum))
            return -1;
        channel->Name = name;
        emit dataChanged(index, index);
        logModifyGroupChannel(logIdsOf(channel));
        emit modifyItemRequest(OBJECT_CHANNEL, channel->ID, name);
        return 0;
    }
    default:
        return -3;
    }
}

// Entry for callers that hold a device ID and no tree index. IDs of 0 or below are turned away
// before the walk; otherwise the result is that of applyDeviceNameWalk, 0 or -1.
int LUGroupsModel::applyDeviceName(qint64 deviceId, const QString &name)
{
    if (deviceId <= 0)
        return -1;
    return applyDeviceNameWalk(deviceId, name);
}

int LUGroupsModel::applyDeviceNameWalk(qint64 deviceId, const QString &name)
{
    // Every node of the device, in every group, changes together: all rows
    // are written first, and only when all are stored does the tree follow.
    QList<LUGroupDevice *> nodes;
    // channels and channelNames run in parallel: entry i of one belongs to entry i of the other.
    // The names are built up front so that the same text is written to the database and later
    // shown.
    QList<LUGroupChannel *> channels;
    QStringList channelNames;
    for (LUGroup *group : std::as_const(m_groups)) {
        for (LUGroupDevice *node : group->groupDevices()) {
            if (node->DeviceID == deviceId)
                nodes.append(node);
            // Channels borrowed by virtual devices carry the real device's name inside their own,
            // so they have to be renamed along with it. Nodes that are not virtual have no such
            // channels to look through.
            if (!node->isVirtual)
                continue;
            for (LUGroupChannel *channel : node->channels()) {
                if (channel->realDevice && channel->realDevice->ID == deviceId) {
                    channels.append(channel);
                    // The three-argument arg() fills all places in one pass, so a device name that
                    // contains "%3" is not expanded again. A channel with NO 3 on a device named
                    // Gate ends in "(Gate_4)".
                    channelNames.append(
                        QStringLiteral("%1(%2_%3)")
                            .arg(languageText(1489), name, QString::number(channel->NO + 1)));
                }
            }
        }
    }
    {
        // Covers the channel and device rows together. The tree is touched after commit()
        // succeeds, so an early return leaves the names in memory as they were.
        DbAtomicWrite write;
        GroupChannelTable channelTable;
        bool ok = write.started();
        for (int i = 0; ok && i < channels.size(); ++i) {
            ok = channelTable.updateChannelAs(channels[i], channelNames[i], channels[i]->OrderNum);
        }
        ok = ok && writeGroupDeviceNames(nodes, name);
        if (!ok || !write.commit()) {
            notify(languageText(489));
            return -1;
        }
    }
    // From here the new names are stored, so the objects, views, log and listeners can follow
    // without a way back.
    for (int i = 0; i < channels.size(); ++i) {
        channels[i]->Name = channelNames[i];
        updateChannelItem(channels[i]);
        logModifyGroupChannel(logIdsOf(channels[i]));
        emit modifyItemRequest(OBJECT_CHANNEL, channels[i]->ID, channelNames[i]);
    }
    showGroupDeviceNames(nodes, name);
    return 0;
}

// Stops at the first row that fails and leaves earlier rows written, so it has to run inside the
// caller's DbAtomicWrite, which must not be committed after a false. An empty list counts as
// success.
bool LUGroupsModel::writeGroupDeviceNames(const QList<LUGroupDevice *> &nodes, const QString &name)
{
    GroupDeviceTable table;
    for (LUGroupDevice *node : nodes) {
        if (!table.updateGroupDeviceAs(node, name, node->GroupID, node->OrderNum))
            return false;
    }
    return true;
}

// The second half of a rename: call it after the write has been committed, since it changes the
// nodes and announces them without checking anything.
void LUGroupsModel::showGroupDeviceNames(const QList<LUGroupDevice *> &nodes, const QString &name)
{
    for (LUGroupDevice *node : nodes) {
        node->Name = name;
        const QModelIndex at = groupDeviceIndex(node);
        emit dataChanged(at, at);
        emit modifyItemRequest(OBJECT_GROUP_DEVICE, node->ID, name);
        logModifyGroupDevice(logIdsOf(node));
    }
}

// Renames the nodes of a virtual device, found by device pointer and not by ID. Unlike
// applyDeviceNameWalk it leaves channel names alone, as those are built from the real devices'
// names. With no matching node it still returns 0 if the empty write commits.
int LUGroupsModel::renameDevice(LUDevice *virtualDevice, const QString &name)
{
    if (!virtualDevice)
        return -1;
    QList<LUGroupDevice *> nodes;
    for (LUGroup *group : std::as_const(m_groups)) {
        for (LUGroupDevice *node : group->groupDevices()) {
            if (node->isVirtual && node->device() == virtualDevice)
                nodes.append(node);
        }
    }
    {
        DbAtomicWrite write;
        if (!write.started() || !writeGroupDeviceNames(nodes, name) || !write.commit()) {
            notify(languageText(489));
            return -1;
        }
    }
    showGroupDeviceNames(nodes, name);
    return 0;
}

// Returns 0 when removed and a negative value otherwise. In each case the database record is
// deleted first; when that fails the tree stays as it was.
int LUGroupsModel::removeItem(const QModelIndex &index)
{
    if (!index.isValid()) {
        notify(languageText(486));
        return -2;
    }
    if (!hasGroupRight())
        return -1;
    clearDropMarker();
    switch (itemType(index)) {
    case ItemGroup: {
        auto *group = static_cast<LUGroup *>(index.internalPointer());
        const int row = index.row();
        if (!GroupTable().deleteGroup(group))
            return -1;
        beginRemoveRows(QModelIndex(), row, row);
        // The channel IDs are collected while the nodes still have their channels, because the
        // loop below empties them.
        emit deleteItemForhotSpotDeleted(channelIdsOfGroup(group));
        // The database removed the rows below the group with it.
        const QList<LUGroupDevice *> nodes = group->groupDevices();
        for (int i = int(nodes.size()) - 1; i >= 0; --i) {
            if (!nodes[i]->channels().isEmpty())
                nodes[i]->removeAllChannels();
            nodes[i]->alarmEnabled = false;
            unhashGroupDevice(nodes[i]);
        }
        m_groups.removeAt(row);
        endRemoveRows();
        group->setParent(nullptr);
        delete group;
        return 0;
    }
    case ItemGroupDevice: {
        auto *node = static_cast<LUGroupDevice *>(index.internalPointer());
        LUGroup *group = node->group();
        const int row = index.row();
        if (!GroupDeviceTable().deleteGroupDevice(node))
            return -2;
        takeGroupDeviceOut(group, row);
        return 0;
    }
    case ItemChannel: {
        auto *channel = static_cast<LUGroupChannel *>(index.internalPointer());
        return removeChannelNode(channel->groupDevice(), index.row()) ? 0 : -1;
    }
    default:
        return -1;
    }
}

// Takes a node out of the tree and deletes it. The database record is the caller's business and
// should be dealt with first. Returns false when the row holds no node.
bool LUGroupsModel::takeGroupDeviceOut(LUGroup *group, int row)
{
    LUGroupDevice *node = group->groupDeviceAt(row);
    if (!node)
        return false;
    unhashGroupDevice(node);
    node->alarmEnabled = false;
    beginRemoveRows(groupIndex(group), row, row);
    if (!node->channels().isEmpty()) {
        // Sent before removeAllChannels(), after which the node would have no channel IDs left to
        // report.
        emit deleteItemForhotSpotDeleted(channelIdsOfGroupDevice(node));
        node->removeAllChannels();
    }
    // The node leaves the group's list between beginRemoveRows and endRemoveRows, as Qt requires,
    // and is deleted after views have dropped the row.
    group->detachGroupDevice(node);
    endRemoveRows();
    node->setParent(nullptr);
    delete node;
    return true;
}

// Removes one channel: record, outside ties, row, then the object. The channel pointer is invalid
// after a true result. A null node, a row out of range or a failed delete returns false with the
// tree unchanged.
bool LUGroupsModel::removeChannelNode(LUGroupDevice *node, int row)
{
    // value() yields nullptr for a row outside the list, where at() would not tolerate it.
    LUGroupChannel *channel = node ? node->channels().value(row) : nullptr;
    if (!channel || !GroupChannelTable().deleteChannel(channel))
        return false;
    {
        // releaseChannel takes the channel out of its record strategy, so it runs under the same
        // mutex that removeDevice holds.
        QMutexLocker locker(&LURecordScheModelManager::instance()->mutex);
        releaseChannel(channel);
    }
    beginRemoveRows(groupDeviceIndex(node), row, row);
    emit deleteItemForhotSpotDeleted({int(channel->ID)});
    node->channels().removeAt(row);
    endRemoveRows();
    channel->setParent(nullptr);
    delete channel;
    return true;
}

// --- Devices and channels placed from the import page ----------------------

LUGroupChannel *LUGroupsModel::makeDeviceChannel(LUDevice *device, int channelNo,
                                                 LUGroupDevice *node, quint16 order) const
{
    QString name;
    quint16 no = quint16(channelNo);
    if (isZeroChannel(device, channelNo)) {
        name = channelName(0);
        no = LUGroupChannel::ZeroChannelNo;
    } else {
        name = channelName(channelNo + 1);
        // On such a device the numbers from analogChannelNum upward get the prefix: with
        // analogChannelNum 16, channelNo 15 has none and channelNo 16, shown as 17, has it.
        if (device->deviceType == 6 && channelNo >= device->analogChannelNum)
            name.prepend(QStringLiteral("IP - "));
    }
    auto *channel = new LUGroupChannel(name, no, node->ID, order, nullptr);
    channel->realDevice = device;
    return channel;
}

// Takes over the channel: on success the node has it, on failure it is deleted here, so callers
// must not use the pointer after a false. sourceNo is the channel's number on its real device,
// needed separately because NO may hold ZeroChannelNo.
bool LUGroupsModel::attachChannel(LUGroupDevice *node, int row, LUGroupChannel *channel,
                                  int sourceNo, bool recordsOfKind6)
{
    if (!GroupChannelTable().insertChannel(channel)) {
        delete channel;
        return false;
    }
    grantChannelRight(channel);
    if (const LUDevice *source = channel->realDevice.data()) {
        // For recorders with channel records the state comes from the single channel, so one can
        // be offline while the device is online. Other devices, and recorders without such
        // records, pass on their own login state. Type 6 counts as a recorder only if the caller
        // asks for it.
        const bool recorder =
            source->deviceType == 3 || (recordsOfKind6 && source->deviceType == 6);
        if (recorder && source->hasChannelRecords())
            channel->applyLoginState(source->channelConnectState(sourceNo) ==
                                             LUDevice::ChannelConnected
                                         ? LUDevice::Online
                                         : LUDevice::Offline);
        else
            channel->applyLoginState(source->getLoginState());
    }
    // Keeps the row within the list, so the row announced to the views is the one really used:
    // with 3 channels, row 7 becomes 3 and row -1 becomes 0.
    row = qBound(0, row, int(node->channels().size()));
    beginInsertRows(groupDeviceIndex(node), row, row);
    node->insertChannel(row, channel);
    endInsertRows();
    logAddGroupChannel(logIdsOf(channel));
    return true;
}

// Stores a node for the device and shows it without channels; callers attach those afterwards,
// since channels need the node's ID. Its OrderNum is the former node count even when the row is
// further up, so callers follow with writeGroupDeviceOrder. Returns nullptr when the record cannot
// be stored.
LUGroupDevice *LUGroupsModel::placeNewGroupDevice(LUDevice *device, LUGroup *group, int row)
{
    auto *node = new LUGroupDevice(device, quint16(group->groupDevices().size()), group);
    node->isVirtual = device->IsVirtualDevice;
    if (!GroupDeviceTable().insertGroupDevice(node)) {
        delete node;
        return nullptr;
    }
    hashGroupDevice(node);
    logAddGroupDevice(logIdsOf(node));
    row = qBound(0, row, int(group->groupDevices().size()));
    beginInsertRows(groupIndex(group), row, row);
    group->insertGroupDevice(row, node);
    wireGroupDevice(group, node);
    node->setAlarmEnabled(true);
    endInsertRows();
    return node;
}

// Returns 1 when something was added, 0 when nothing was done, 2 for a drop on a channel and a
// negative value when the import could not be carried out. The transaction object lives until the
// import returns, so it spans the node and its channels.
int LUGroupsModel::importDevice(LUDevice *device, const QModelIndex &dropIndex)
{
    if (!dropIndex.isValid() || !device)
        return 0;
    if (!hasGroupRight())
        return 0;
    DbTransaction transaction;
    const int type = itemType(dropIndex);
    if (type == ItemChannel) {
        notify(languageText(479));
        return 2;
    }
    LUGroup *group = groupOfIndex(dropIndex);
    if (!group)
        return 0;
    if (device->IsVirtualDevice)
        return addVirtualDeviceToGroup(device, dropIndex, group);
    return addDeviceToGroup(device, dropIndex, group);
}

namespace {
// Row for a new group device dropped on the group itself (its end) or on
// one of its group devices (that one's row); -1 when the drop row is lost.
int dropRowIn(LUGroup *group, const QModelIndex &dropIndex)
{
    // A drop on the group gives the row after its last node. A drop on a node gives that node's
    // row, so the new one takes its place and pushes it down. indexOf compares pointers and gives
    // -1 for a node no longer in the group.
    if (dropIndex.internalPointer() == group)
        return int(group->groupDevices().size());
    return int(
        group->groupDevices().indexOf(static_cast<LUGroupDevice *>(dropIndex.internalPointer())));
}
} // namespace

int LUGroupsModel::addDeviceToGroup(LUDevice *device, const QModelIndex &dropIndex, LUGroup *group)
{
    if (!device || !group)
        return 0;
    // The device is already in the group, so the drop position is ignored and the present node is
    // filled up with the channels it lacks. If none is lacking, the user is told and the result is
    // 0.
    if (LUGroupDevice *node = nodeOfDevice(group, device->ID)) {
        int attached = 0;
        for (int j = 0; j < int(device->ChannelNum); ++j) {
            LUGroupChannel *channel = makeDeviceChannel(device, j, node, quint16(j));
            if (node->findChannelConflict(channel, LUGroupDevice::ChannelSameNo)) {
                delete channel;
                continue;
            }
            if (attachChannel(node, int(node->channels().size()), channel, j, false))
                ++attached;
        }
        if (attached == 0) {
            notify(languageText(480));
            return 0;
        }
        // Added channels carry their device position as order number but stand at the end of the
        // list, so the order is written anew. With channel 2 of 0 to 3 missing before, it now
        // comes last.
        writeChannelOrder(node->channels());
        return 1;
    }
    if (device->ChannelNum == 0) {
        notify(languageText(481));
        return -3;
    }
    // Checked before anything is written, so a lost drop row leaves no row.
    const int row = dropRowIn(group, dropIndex);
    if (row < 0) {
        notify(languageText(482));
        return -100;
    }
    LUGroupDevice *node = placeNewGroupDevice(device, group, row);
    if (!node)
        return -1;
    // The node is new and empty, so no check for duplicates is needed. A channel that cannot be
    // stored is left out and the rest still follow.
    for (int j = 0; j < int(device->ChannelNum); ++j)
        attachChannel(node, int(node->channels().size()),
                      makeDeviceChannel(device, j, node, quint16(j)), j, true);
    writeGroupDeviceOrder(group->groupDevices(), group);
    return 1;
}

int LUGroupsModel::addVirtualDeviceToGroup(LUDevice *device, const QModelIndex &dropIndex,
                                           LUGroup *group)
{
    if (!device || !group)
        return 0;
    // At most ChannelNum entries are used: with ChannelNum 4 and a list of 6 the first four are
    // taken. mid() copes with a shorter list by returning what there is.
    const QList<LUVirtualChannel *> borrowed =
        device->virtualChannels().mid(0, qsizetype(device->ChannelNum));
    if (device->ChannelNum == 0 || borrowed.isEmpty()) {
        notify(languageText(481));
        return 0;
    }
    LUGroupDevice *node = nodeOfDevice(group, device->ID);
    const bool existing = node != nullptr;
    if (!existing) {
        const int row = dropRowIn(group, dropIndex);
        if (row < 0) {
            notify(languageText(482));
            return -100;
        }
        node = placeNewGroupDevice(device, group, row);
        if (!node)
            return -1;
    }
    int attached = 0;
    for (const LUVirtualChannel *source : borrowed) {
        LUDevice *real = source->realDevice;
        QString name;
        quint16 no = quint16(source->ChannelNo);
        // Zero channel and number are judged by the real device the channel is borrowed from, not
        // by the virtual device that gathers them.
        if (isZeroChannel(real, source->ChannelNo)) {
            name = borrowedChannelName(real, 0);
            no = LUGroupChannel::ZeroChannelNo;
        } else {
            name = borrowedChannelName(real, source->ChannelNo + 1);
        }
        auto *channel =
            new LUGroupChannel(name, no, node->ID, quint16(node->channels().size()), nullptr);
        channel->VirtualChID = source->ID;
        channel->realDevice = real;
        channel->virtualDevice = device;
        channel->isVirtual = true;
        // For borrowed channels the virtual channel counts and not the number, as two real devices
        // can both supply a channel with the same NO. A node placed just now is not checked.
        if (existing &&
            node->findChannelConflict(channel, LUGroupDevice::ChannelSameVirtualChannel)) {
            delete channel;
            continue;
        }
        if (attachChannel(node, int(node->channels().size()), channel, source->ChannelNo, false))
            ++attached;
    }
    if (existing && attached == 0) {
        notify(languageText(480));
        return 0;
    }
    if (!existing)
        writeGroupDeviceOrder(group->groupDevices(), group);
    return 1;
}

// Takes ownership of the channel in all cases: it ends up in the tree or is deleted, so the caller
// must not use it after a failure. Returns 0 when placed, 1 when it could not be placed or stored,
// and other negative codes for a wrong device or a duplicate.
int LUGroupsModel::importChannel(LUGroupChannel *channel, const QModelIndex &dropIndex)
{
    if (!channel)
        return 1;
    if (!dropIndex.isValid() || !hasGroupRight()) {
        delete channel;
        return 1;
    }
    LUDevice *real = channel->realDevice;
    // Kept before NO may be replaced by the zero channel marker, because attachChannel asks the
    // real device for the state by this number.
    const int sourceNo = channel->NO;
    int number = channel->NO + 1;
    // number is already one higher than NO, so it is compared with ChannelNum itself: ChannelNum
    // 33 and NO 32 give number 33, which makes it the zero channel and resets number to 0.
    if (real && real->zeroChannel && quint32(number) == real->ChannelNum) {
        channel->NO = LUGroupChannel::ZeroChannelNo;
        number = 0;
    }
    channel->Name =
        (channel->isVirtual && real) ? borrowedChannelName(real, number) : channelName(number);
    channel->StreamType = 0;
    channel->StreamContent = 0;
    channel->StreamProtocol = 0;

    // Whether a node (or a channel's own devices) stands for the channel's device.
    const auto belongs = [channel, real](const LUDevice *nodeDevice) {
        if (channel->isVirtual)
            return nodeDevice && nodeDevice == channel->virtualDevice;
        return LUGroup::sameDevice(nodeDevice, real);
    };
    const auto duplicateIn = [channel](const LUGroupDevice *node) {
        return node->findChannelConflict(channel, channel->isVirtual
                                                      ? LUGroupDevice::ChannelSameVirtualChannel
                                                      : LUGroupDevice::ChannelSameNo) != 0;
    };
    // Binds the channel to its node, stores it and writes the order again, as row may lie in the
    // middle. There is no delete on failure because attachChannel has done it already.
    const auto attachAt = [&](LUGroupDevice *node, int row) {
        channel->GroupDeviceID = node->ID;
        channel->OrderNum = quint16(node->channels().size());
        if (!attachChannel(node, row, channel, sourceNo, false)) {
            notify(languageText(484));
            return 1;
        }
        writeChannelOrder(node->channels());
        return 0;
    };

    switch (itemType(dropIndex)) {
    case ItemGroup: {
        auto *group = static_cast<LUGroup *>(dropIndex.internalPointer());
        // The first node that stands for the device decides: the channel joins it or is refused as
        // a duplicate. Only without such a node is a new one placed at the end of the group.
        for (LUGroupDevice *node : group->groupDevices()) {
            if (!belongs(node->device()))
                continue;
            if (duplicateIn(node)) {
                delete channel;
                notify(languageText(483));
                return -2;
            }
            return attachAt(node, int(node->channels().size()));
        }
        // A borrowed channel belongs under its virtual device, another one under its real device.
        // Without that device no node can be made.
        LUDevice *owner = channel->isVirtual ? channel->virtualDevice.data() : real;
        if (!owner) {
            delete channel;
            return 1;
        }
        LUGroupDevice *node = placeNewGroupDevice(owner, group, int(group->groupDevices().size()));
        if (!node) {
            delete channel;
            return 1;
        }
        writeGroupDeviceOrder(group->groupDevices(), group);
        return attachAt(node, 0);
    }
    case ItemGroupDevice: {
        auto *node = static_cast<LUGroupDevice *>(dropIndex.internalPointer());
        if (!belongs(node->device())) {
            delete channel;
            notify(languageText(485));
            return -2;
        }
        if (duplicateIn(node)) {
            delete channel;
            notify(languageText(483));
            return -4;
        }
        return attachAt(node, int(node->channels().size()));
    }
    case ItemChannel: {
        auto *target = static_cast<LUGroupChannel *>(dropIndex.internalPointer());
        LUGroupDevice *node = target->groupDevice();
        const bool same = channel->isVirtual ? (channel->virtualDevice &&
                                                target->virtualDevice == channel->virtualDevice)
                                             : LUGroup::sameDevice(target->realDevice, real);
        if (!same) {
            delete channel;
            notify(languageText(485));
            return -3;
        }
        if (duplicateIn(node)) {
            delete channel;
            notify(languageText(483));
            return -5;
        }
        // The channel takes the row of the one it was dropped on, which moves down by one.
        return attachAt(node, dropIndex.row());
    }
    default:
        delete channel;
        return 1;
    }
}

// --- Following the device list ---------------------------------------------

void LUGroupsModel::removeDevice(LUDevice *device)
{
    if (!device)
        return;
    QMutexLocker locker(&LURecordScheModelManager::instance()->mutex);
    removeDeviceLocked(device);
}

void LUGroupsModel::removeDeviceLocked(LUDevice *device)
{
    if (!device)
        return;
    clearDropMarker();
    for (LUGroup *group : std::as_const(m_groups)) {
        // A copy of the list is walked, because destroyDevResponse takes nodes out of the group's
        // own list during the loop.
        const QList<LUGroupDevice *> nodes = group->groupDevices();
        for (LUGroupDevice *node : nodes) {
            // The ID is compared as well, so a node whose device pointer differs or is gone is
            // still found.
            if (node->device() == device || node->DeviceID == device->ID)
                destroyDevResponse(node);
        }
    }
}

// Checks that the node's group is in this model and that the node is in the group, then removes
// it. The node is deleted on success, so the caller must not touch it again.
void LUGroupsModel::destroyDevResponse(LUGroupDevice *node)
{
    LUGroup *group = node ? node->group() : nullptr;
    if (!group || !m_groups.contains(group)) {
        qCDebug(lcData) << "invalid group";
        return;
    }
    const int row = int(group->groupDevices().indexOf(node));
    if (row < 0) {
        qCDebug(lcData) << "invalid device";
        return;
    }
    // The row normally went with the device's own row already; the node
    // leaves the tree in any case, as its device is going away.
    GroupDeviceTable().deleteGroupDevice(node);
    takeGroupDeviceOut(group, row);
}

// An ID of -1 stands for none and ends the call, so such a value is not matched against nodes.
void LUGroupsModel::removeVirtualChannelNodes(qint64 virtualDeviceId, qint64 virtualChannelId)
{
    if (virtualDeviceId == -1 || virtualChannelId == -1)
        return;
    QMutexLocker locker(&LURecordScheModelManager::instance()->mutex);
    for (LUGroup *group : std::as_const(m_groups)) {
        for (LUGroupDevice *node : group->groupDevices()) {
            if (!node->isVirtual || node->DeviceID != virtualDeviceId)
                continue;
            int row;
            // Rows shift with each removal, so the channel is looked up again until none is left.
            // The break on failure matters: the same row would be found again and the loop would
            // not end.
            while ((row = node->indexOfVirtualChannel(virtualChannelId)) != -1) {
                if (!removeChannelNode(node, row))
                    break;
            }
        }
    }
}

// Call it after the device has its new channel count. When ChannelNum went from 16 to 8, channels
// with NO 8 to 15 go and 0 to 7 stay. Virtual nodes are skipped, as their channels carry numbers
// of other devices.
void LUGroupsModel::removeChannelsBeyond(LUDevice *device)
{
    if (!device)
        return;
    DbTransaction transaction;
    for (LUGroup *group : std::as_const(m_groups)) {
        for (LUGroupDevice *node : group->groupDevices()) {
            if (node->DeviceID != device->ID || node->isVirtual)
                continue;
            // Goes from the last row up, so a removal does not shift the rows still to be looked
            // at.
            for (int row = int(node->channels().size()) - 1; row >= 0; --row) {
                const LUGroupChannel *channel = node->channels().at(row);
                // A zero channel stays while the device still has one.
                const bool beyond = channel->NO == LUGroupChannel::ZeroChannelNo
                                        ? !device->zeroChannel
                                        : channel->NO >= device->ChannelNum;
                if (beyond)
                    removeChannelNode(node, row);
            }
        }
    }
}
