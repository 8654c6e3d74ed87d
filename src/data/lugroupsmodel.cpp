/*
 * Presents groups, their device nodes and the nodes' channels as a three-level item model with one
 * column. Loading reads the tables for the whole tree, hangs the nodes below their groups by
 * QObject parentage and binds them to devices; parent() and modelOf() climb that same parentage.
 * An index carries the bare node pointer, and objectKind tells which class it is before a cast.
 * Views read through data(), while the refresh methods turn a changed node back into its row and
 * emit dataChanged. A hash from ID to device node serves lookups by ID and is kept apart from the
 * tree, so it has to be updated along with it.
 */
#include "lugroupsmodel.h"
#include "localplaybackmarks.h"

#include "core/iconpath.h"
#include "core/languagetable.h"
#include "core/logcategories.h"
#include "core/userprompt.h"
#include "data/channelalarmstrategytable.h"
#include "data/dataservices.h"
#include "data/dbatomicwrite.h"
#include "data/groupchanneltable.h"
#include "data/groupdevicetable.h"
#include "data/grouptable.h"
#include "data/localrecordscheduletable.h"
#include "data/lucuruserright.h"
#include "data/ludevicesmodel.h"
#include "data/lugroup.h"
#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"
#include "data/lurecordschemodelmanager.h"
#include "device/ludevice.h"

// Answered by the playback check roles on group and device rows. It is a string where channels
// answer a number, so the two can be told apart.
const QString LUGroupsModel::UnShowCheckBox = QStringLiteral("UnShowCheckBox");

// load() builds the tree but not the hash, so the hash is filled afterwards. A reload needs the
// same step, because it replaces the nodes the hash points to.
LUGroupsModel::LUGroupsModel(QObject *parent) : QAbstractItemModel(parent)
{
    load();
    m_groupDeviceHash.clear();
    for (LUGroup *group : std::as_const(m_groups)) {
        for (LUGroupDevice *node : group->groupDevices())
            hashGroupDevice(node);
    }
}

// The order matters: membership and row order are saved while the tree still exists, then the
// strategies are deleted, and the nodes go last.
LUGroupsModel::~LUGroupsModel()
{
    {
        // Both saves share one atomic write. If the first fails the second is skipped and commit()
        // is not called. The inner block ends the write before anything is deleted.
        DbAtomicWrite write;
        bool ok = saveStrategyMembership() && renumberOrder();
        if (!ok || !write.commit())
            qCDebug(lcData) << "the group tree's order and strategies were not saved at the end";
    }
    LURecordScheModelManager::instance()->deleteAllStrategies();
    for (int i = m_groups.size() - 1; i >= 0; --i) {
        // With the parent taken away first, modelOf() finds no model from the nodes below, so
        // their deletion cannot reach this one by that way.
        m_groups[i]->setParent(nullptr);
        delete m_groups[i];
    }
    m_groups.clear();
}

void LUGroupsModel::load()
{
    m_playbackList.clear();
    for (int i = m_groups.size() - 1; i >= 0; --i) {
        m_groups[i]->setParent(nullptr);
        delete m_groups[i];
    }
    m_groups = GroupTable().loadGroups();
    // Three statements for the whole tree rather than one per node.
    QHash<qint64, QList<LUGroupDevice *>> nodesByGroup = GroupDeviceTable().loadAllGroupDevices();
    QHash<qint64, QList<LUGroupChannel *>> channelsByNode = GroupChannelTable().loadAllChannels();
    LUDevicesModel *devices = Service::getDevicesModel();
    for (LUGroup *group : std::as_const(m_groups)) {
        // The group gets its parent before nodes are hung below it, so modelOf() can climb from
        // them to this model at once.
        wireGroup(group);
        // take() removes what it hands out, so whatever is left in the two hashes after the loop
        // belongs to no parent in the tree.
        const QList<LUGroupDevice *> nodes = nodesByGroup.take(group->ID);
        for (LUGroupDevice *node : nodes) {
            group->insertGroupDevice(int(group->groupDevices().size()), node);
            // The device and isVirtual must be in place before adoptChannels(), which copies both
            // into the channels. A DeviceID without a device leaves the node with a null one, and
            // it shows as connecting.
            node->setDevice(devices ? devices->deviceById(node->DeviceID) : nullptr);
            if (node->device() && node->device()->IsVirtualDevice)
                node->isVirtual = true;
            node->adoptChannels(channelsByNode.take(node->ID));
        }
    }
    // Rows whose parent row is gone are not part of the tree.
    for (const QList<LUGroupDevice *> &orphans : std::as_const(nodesByGroup))
        qDeleteAll(orphans);
    // This also covers the channels of the orphaned nodes just deleted: no node adopted them, so
    // nothing else would free them.
    for (const QList<LUGroupChannel *> &orphans : std::as_const(channelsByNode))
        qDeleteAll(orphans);
    makeIcons();
}

// Entry i of the names becomes m_icons[i], so the list and the icon constants must change
// together. IconMap0 must not exceed the eight names, or the first loop would read past them.
void LUGroupsModel::makeIcons()
{
    static const char *const names[] = {
        "addgroup",           "device",  "device-offline",  "device-logout",
        "channel-disconnect", "channel", "channel-preview", "channel-offline-on-preview"};
    for (int i = 0; i < IconMap0; ++i)
        m_icons[i] = QIcon(iconPath(QLatin1String(names[i])));
    // The map slots share one picture but stay separate, so that data() can address them by state.
    for (int i = IconMap0; i < IconCount; ++i)
        m_icons[i] = QIcon(iconPath(QStringLiteral("channle-alarm")));
}

// Makes the model the parent, which modelOf() relies on. A second call for the same group does no
// harm, as the connection is unique.
void LUGroupsModel::wireGroup(LUGroup *group)
{
    group->setParent(this);
    connect(group, &LUGroup::checkStateChange, this, &LUGroupsModel::checkStateChangeResponce,
            Qt::UniqueConnection);
}

// Links the middle of the upward path of a check: channel to node, node to group, and by
// wireGroup() from the group to this model.
void LUGroupsModel::wireGroupDevice(LUGroup *group, LUGroupDevice *node)
{
    connect(node, &LUModel_Base::destroyedRequest, group, &LUGroup::destroyedResponse,
            Qt::UniqueConnection);
    connect(node, &LUGroupDevice::checkStateChange, group, &LUGroup::checkStateChangeResponse,
            Qt::UniqueConnection);
}

// The 64-bit ID is narrowed to the int key that groupDeviceById() takes. A node with an ID already
// present replaces the earlier entry.
void LUGroupsModel::hashGroupDevice(LUGroupDevice *node)
{
    m_groupDeviceHash.insert(int(node->ID), node);
}

// The entry is erased only if it still points to this node; another node may have taken over the
// ID, and its entry must stay.
void LUGroupsModel::unhashGroupDevice(LUGroupDevice *node)
{
    const auto it = m_groupDeviceHash.constFind(int(node->ID));
    if (it != m_groupDeviceHash.cend() && it.value() == node)
        m_groupDeviceHash.erase(it);
}

// The climb starts at the parent, so the model itself passed as the node does not count. A node
// outside any tree gives null.
LUGroupsModel *LUGroupsModel::modelOf(const QObject *node)
{
    for (QObject *up = node ? node->parent() : nullptr; up; up = up->parent()) {
        if (auto *model = qobject_cast<LUGroupsModel *>(up))
            return model;
    }
    return nullptr;
}

void LUGroupsModel::notify(const QString &text) const
{
    UserPrompt::tell(text);
}

// More than a query: a refusal also shows the user a message, so ask once per action. A missing
// rights object counts as a refusal.
bool LUGroupsModel::hasGroupRight() const
{
    const LUCurUserRight *rights = Service::getCurUserRight();
    if (rights && rights->hasGroupRight())
        return true;
    notify(languageText(1482));
    return false;
}

// --- Structure -------------------------------------------------------------

QModelIndex LUGroupsModel::index(int row, int column, const QModelIndex &parent) const
{
    // hasIndex() checks against rowCount() and columnCount(), so a row out of range ends here, as
    // does any child of a channel.
    if (!hasIndex(row, column, parent))
        return QModelIndex();
    // The index stores this QObject pointer as void and other methods read it back as
    // LUModel_Base. That works only while QObject is the first base of the node classes, so that
    // both have the same address.
    QObject *node = nullptr;
    if (!parent.isValid()) {
        node = m_groups.value(row);
    } else {
        auto *up = static_cast<LUModel_Base *>(parent.internalPointer());
        if (up->objectKind == LUModel_Base::KindGroup)
            node = static_cast<LUGroup *>(up)->groupDeviceAt(row);
        else if (up->objectKind == LUModel_Base::KindDevice)
            node = static_cast<LUGroupDevice *>(up)->channels().value(row);
    }
    return node ? createIndex(row, column, node) : QModelIndex();
}

// The row in the answer is the parent's own place among its siblings, not that of the index passed
// in. Groups are top level and give an invalid index.
QModelIndex LUGroupsModel::parent(const QModelIndex &index) const
{
    if (!index.isValid())
        return QModelIndex();
    auto *node = static_cast<LUModel_Base *>(index.internalPointer());
    if (node->objectKind == LUModel_Base::KindDevice) {
        auto *group = qobject_cast<LUGroup *>(node->parent());
        const int row = int(m_groups.indexOf(group));
        return row >= 0 ? createIndex(row, 0, group) : QModelIndex();
    }
    if (node->objectKind == LUModel_Base::KindChannel) {
        auto *owner = qobject_cast<LUGroupDevice *>(node->parent());
        LUGroup *group = owner ? owner->group() : nullptr;
        // A channel below a group that is no longer listed gets no parent index, since its row
        // would mean nothing to a view.
        if (!group || !m_groups.contains(group))
            return QModelIndex();
        const int row = int(group->groupDevices().indexOf(owner));
        return row >= 0 ? createIndex(row, 0, owner) : QModelIndex();
    }
    return QModelIndex();
}

int LUGroupsModel::rowCount(const QModelIndex &parent) const
{
    // By Qt's convention only column 0 has children.
    if (parent.column() > 0)
        return 0;
    if (!parent.isValid())
        return int(m_groups.size());
    auto *node = static_cast<LUModel_Base *>(parent.internalPointer());
    if (node->objectKind == LUModel_Base::KindGroup)
        return int(static_cast<LUGroup *>(node)->groupDevices().size());
    if (node->objectKind == LUModel_Base::KindDevice)
        return int(static_cast<LUGroupDevice *>(node)->channels().size());
    return 0;
}

int LUGroupsModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant LUGroupsModel::headerData(int, Qt::Orientation, int) const
{
    return QVariant();
}

Qt::DropActions LUGroupsModel::supportedDropActions() const
{
    return Qt::MoveAction;
}

Qt::ItemFlags LUGroupsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // The same for groups, devices and channels; whether a certain drop makes sense is not decided
    // here.
    return Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled |
           Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
}

// --- Display ---------------------------------------------------------------

QIcon LUGroupsModel::deviceIcon(const LUGroupDevice *node) const
{
    // Connecting, which is also the answer of a node without a device, falls to the default
    // together with any other state.
    switch (node->loginState()) {
    case LUDevice::Online:
        return m_icons[IconDeviceOnline];
    case LUDevice::Offline:
        return m_icons[IconDeviceOffline];
    default:
        return m_icons[IconDeviceConnecting];
    }
}

QIcon LUGroupsModel::channelIcon(int state) const
{
    // The four channel icons must lie in a row from IconChannel0, since the state 0 to 3 is added
    // as an offset. Any other state gives an empty icon.
    return (state >= 0 && state < 4) ? m_icons[IconChannel0 + state] : QIcon();
}

QVariant LUGroupsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    // Answered before the kinds are told apart, because the marker may sit on a row of any level.
    // Rows other than the marked one answer an empty value.
    if (role == DropAboveRole)
        return index == dropMarkerIndex ? QVariant(dropAbove) : QVariant();
    auto *base = static_cast<LUModel_Base *>(index.internalPointer());
    // The kind must be known before the cast, as the pointer in the index carries no type. A role
    // that a kind does not handle answers an empty value.
    switch (base->objectKind) {
    case LUModel_Base::KindGroup: {
        auto *group = static_cast<LUGroup *>(base);
        switch (role) {
        case Qt::DisplayRole:
            return group->Name;
        case Qt::ToolTipRole:
            return QStringLiteral("%1").arg(group->Name);
        case Qt::DecorationRole:
        case PreviewIconRole:
        case MapIconRole:
            return m_icons[IconGroup];
        case PlaybackCheckRole:
        case LocalPlaybackCheckRole:
            return UnShowCheckBox;
        case RecordScheduleCheckRole:
            return group->recordCheckState;
        case AlarmStrategyCheckRole:
            return int(group->alarmCheckState);
        default:
            return QVariant();
        }
    }
    case LUModel_Base::KindDevice: {
        auto *node = static_cast<LUGroupDevice *>(base);
        switch (role) {
        case Qt::DisplayRole:
            return node->Name;
        case Qt::ToolTipRole: {
            // Why a device stays away (a changed certificate, a refused
            // login) is read on hover, where the entry shows it is away.
            const LUDevice *device = node->device();
            if (device && device->getLoginState() != LUDevice::Online && !device->lastError.isEmpty())
                return node->Name + device->lastError;
            return QStringLiteral("%1").arg(node->Name);
        }
        case Qt::DecorationRole:
        case PreviewIconRole:
            return deviceIcon(node);
        case PlaybackCheckRole:
        case LocalPlaybackCheckRole:
            return UnShowCheckBox;
        case RecordScheduleCheckRole:
            return node->recordCheckState;
        case AlarmStrategyCheckRole:
            return int(node->alarmCheckState);
        default:
            return QVariant();
        }
    }
    case LUModel_Base::KindChannel: {
        auto *channel = static_cast<LUGroupChannel *>(base);
        switch (role) {
        case Qt::DisplayRole:
            return channel->Name;
        case Qt::ToolTipRole:
            // NO counts from 0 while the number shown counts from 1, so NO 0 is shown as 1.
            return QStringLiteral("%1(%2)").arg(channel->Name, QString::number(channel->NO + 1));
        case Qt::DecorationRole:
            return channelIcon(channel->playbackState());
        case PreviewIconRole:
            return channelIcon(channel->previewState());
        case MapIconRole: {
            const int state = channel->previewState();
            // A channel with onEmap set takes the map slot of its state, state 2 giving IconMap0 +
            // 2. Otherwise the role shows the same icon as the preview.
            if (channel->onEmap && state >= 0 && state < 4)
                return m_icons[IconMap0 + state];
            return channelIcon(state);
        }
        case PlaybackCheckRole:
            return int(channel->checkState);
        case RecordScheduleCheckRole:
            // 2 and 0 are the values of Qt::Checked and Qt::Unchecked. The first test is needed
            // because with nothing selected, a channel without a strategy would match null against
            // null and appear checked.
            return (m_selectedRecordStrategy && channel->recordStrategy == m_selectedRecordStrategy)
                       ? 2
                       : 0;
        case LocalPlaybackCheckRole: {
            // The marks come from an object that need not be installed; without one the channel
            // shows unchecked.
            const LocalPlaybackMarks *marks = LocalPlaybackMarks::installed();
            return marks ? marks->localPlaybackMark(channel->ID) : 0;
        }
        case AlarmStrategyCheckRole:
            // -1 means no strategy. Without this test a selected ID of -1 would tick the channels
            // that have none.
            return (channel->alarmStrategyID != -1 &&
                    channel->alarmStrategyID == m_selectedAlarmStrategyId)
                       ? 2
                       : 0;
        default:
            return QVariant();
        }
    }
    default:
        return QVariant();
    }
}

// --- Lookups ---------------------------------------------------------------

QObject *LUGroupsModel::itemFromIndex(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<QObject *>(index.internalPointer()) : nullptr;
}

// The node must still be alive, since its kind is read first. Groups and devices must also be
// found in the tree as it is now, so one taken out but not yet deleted is ItemInvalid. Channels
// are judged by kind alone.
int LUGroupsModel::itemType(const QModelIndex &index) const
{
    if (!index.isValid())
        return ItemInvalid;
    auto *node = static_cast<LUModel_Base *>(index.internalPointer());
    switch (node->objectKind) {
    case LUModel_Base::KindGroup:
        return m_groups.contains(static_cast<LUGroup *>(node)) ? ItemGroup : ItemInvalid;
    case LUModel_Base::KindDevice: {
        auto *group = qobject_cast<LUGroup *>(node->parent());
        return (group && m_groups.contains(group) &&
                group->groupDevices().contains(static_cast<LUGroupDevice *>(node)))
                   ? ItemGroupDevice
                   : ItemInvalid;
    }
    case LUModel_Base::KindChannel:
        return ItemChannel;
    default:
        return ItemInvalid;
    }
}

// A channel index gives null, not the group above it.
LUGroup *LUGroupsModel::groupOfIndex(const QModelIndex &index) const
{
    switch (itemType(index)) {
    case ItemGroup:
        return static_cast<LUGroup *>(index.internalPointer());
    case ItemGroupDevice:
        return static_cast<LUGroupDevice *>(index.internalPointer())->group();
    default:
        return nullptr;
    }
}

// A null group and an unlisted one both end up as row -1 and give an invalid index; the two
// methods after this work the same way.
QModelIndex LUGroupsModel::groupIndex(LUGroup *group) const
{
    const int row = group ? int(m_groups.indexOf(group)) : -1;
    return row >= 0 ? createIndex(row, 0, group) : QModelIndex();
}

// Looks for the node in its own group's list and does not check that the group belongs to this
// model.
QModelIndex LUGroupsModel::groupDeviceIndex(LUGroupDevice *node) const
{
    LUGroup *group = node ? node->group() : nullptr;
    const int row = group ? int(group->groupDevices().indexOf(node)) : -1;
    return row >= 0 ? createIndex(row, 0, node) : QModelIndex();
}

QModelIndex LUGroupsModel::channelIndex(LUGroupChannel *channel) const
{
    LUGroupDevice *node = channel ? channel->groupDevice() : nullptr;
    const int row = node ? int(node->channels().indexOf(channel)) : -1;
    return row >= 0 ? createIndex(row, 0, channel) : QModelIndex();
}

// Searches level by level, first the groups, then the device nodes, then the channels, so a
// channel takes longest. Where the kind is known, groupIndex(), groupDeviceIndex() and
// channelIndex() go straight to the right list.
QModelIndex LUGroupsModel::indexOfItem(QObject *node) const
{
    if (!node)
        return QModelIndex();
    for (int g = 0; g < m_groups.size(); ++g) {
        if (m_groups[g] == node)
            return createIndex(g, 0, m_groups[g]);
    }
    // The node may be of any kind: compared as an object, never cast to a
    // kind it may not be.
    const auto rowIn = [node](const auto &list) {
        for (qsizetype row = 0; row < list.size(); ++row) {
            if (static_cast<const QObject *>(list[row]) == node)
                return int(row);
        }
        return -1;
    };
    for (LUGroup *group : m_groups) {
        if (const int row = rowIn(group->groupDevices()); row >= 0)
            return createIndex(row, 0, node);
    }
    for (LUGroup *group : m_groups) {
        for (LUGroupDevice *owner : group->groupDevices()) {
            if (const int row = rowIn(owner->channels()); row >= 0)
                return createIndex(row, 0, node);
        }
    }
    return QModelIndex();
}

QModelIndexList LUGroupsModel::groupIndexes() const
{
    QModelIndexList list;
    for (int g = 0; g < m_groups.size(); ++g)
        list.append(createIndex(g, 0, m_groups[g]));
    return list;
}

QModelIndexList LUGroupsModel::allGroupDeviceIndexes() const
{
    QModelIndexList list;
    for (LUGroup *group : m_groups) {
        const QList<LUGroupDevice *> &nodes = group->groupDevices();
        for (int d = 0; d < nodes.size(); ++d)
            list.append(createIndex(d, 0, nodes[d]));
    }
    return list;
}

// A group gives its device nodes and a device node gives itself, so a caller can loop over either.
// A channel or a stale index gives an empty list.
QModelIndexList LUGroupsModel::groupDeviceIndexesOf(const QModelIndex &index) const
{
    QModelIndexList list;
    const int type = itemType(index);
    if (type == ItemGroup) {
        const QList<LUGroupDevice *> &nodes =
            static_cast<LUGroup *>(index.internalPointer())->groupDevices();
        for (int d = 0; d < nodes.size(); ++d)
            list.append(createIndex(d, 0, nodes[d]));
    } else if (type == ItemGroupDevice) {
        list.append(index);
    }
    return list;
}

// Unlike index(), it asks itemType() first, so a parent that has left the tree gives an invalid
// index.
QModelIndex LUGroupsModel::nthChildIndex(const QModelIndex &index, int n) const
{
    const int type = itemType(index);
    if (type == ItemGroup) {
        LUGroupDevice *node = static_cast<LUGroup *>(index.internalPointer())->groupDeviceAt(n);
        return node ? createIndex(n, 0, node) : QModelIndex();
    }
    if (type == ItemGroupDevice) {
        // value() answers null for a row out of range, so n needs no check of its own.
        LUGroupChannel *channel =
            static_cast<LUGroupDevice *>(index.internalPointer())->channels().value(n);
        return channel ? createIndex(n, 0, channel) : QModelIndex();
    }
    return QModelIndex();
}

QModelIndex LUGroupsModel::firstGroupIndex() const
{
    return m_groups.isEmpty() ? QModelIndex() : createIndex(0, 0, m_groups.first());
}

LUGroup *LUGroupsModel::previousGroup(LUGroup *group) const
{
    const int row = int(m_groups.indexOf(group));
    // The first group (0) and one that is not listed (-1) fail the same test.
    return row > 0 ? m_groups.at(row - 1) : nullptr;
}

LUGroupDevice *LUGroupsModel::lastGroupDevice(LUGroup *group) const
{
    if (!group || group->groupDevices().isEmpty())
        return nullptr;
    return group->groupDevices().last();
}

bool LUGroupsModel::hasGroupName(const QString &name) const
{
    for (const LUGroup *group : m_groups) {
        if (group->Name == name)
            return true;
    }
    return false;
}

// Names need not be unique: if a matching device lacks the channel, the search goes on through
// later nodes and groups of the same names. The first full match in tree order wins.
LUGroupChannel *LUGroupsModel::findChannel(const QString &groupName, const QString &deviceName,
                                           const QString &channelName) const
{
    for (const LUGroup *group : m_groups) {
        if (group->Name != groupName)
            continue;
        for (const LUGroupDevice *node : group->groupDevices()) {
            if (node->Name != deviceName)
                continue;
            for (LUGroupChannel *channel : node->channels()) {
                if (channel->Name == channelName)
                    return channel;
            }
        }
    }
    return nullptr;
}

LUGroupChannel *LUGroupsModel::channelById(LUGroupDevice *node, qint64 channelId) const
{
    if (!node)
        return nullptr;
    for (LUGroupChannel *channel : node->channels()) {
        if (channel->ID == channelId)
            return channel;
    }
    return nullptr;
}

LUGroupDevice *LUGroupsModel::groupDeviceById(int id) const
{
    // Reads the hash alone, so a node is found here only after hashGroupDevice() has taken it in.
    return m_groupDeviceHash.value(id, nullptr);
}

// More than a lookup: each channel found gets onEmap set and its row repainted, so that its map
// icon appears. IDs without a channel are simply absent from the result.
QMap<int, LUGroupChannel *> LUGroupsModel::channelsByIds(const QList<int> &ids)
{
    QMap<int, LUGroupChannel *> found;
    if (ids.isEmpty())
        return found;
    for (LUGroup *group : std::as_const(m_groups)) {
        for (LUGroupDevice *node : group->groupDevices()) {
            for (LUGroupChannel *channel : node->channels()) {
                // The channel's ID has 64 bits but the wanted ones are ints. Without the range
                // test an ID of 4294967301 would be cut to 5 and pass for another channel.
                if (channel->ID < INT_MIN || channel->ID > INT_MAX ||
                    !ids.contains(int(channel->ID)))
                    continue;
                found.insert(int(channel->ID), channel);
                channel->onEmap = true;
                updateChannelItem(channel);
                // Ends the walk once as many channels are found as were asked for. If ids holds 7
                // twice, the map reaches one entry, not two, so the whole tree is walked, with the
                // same result.
                if (found.size() >= ids.size())
                    return found;
            }
        }
    }
    return found;
}

QList<int> LUGroupsModel::channelIdsOfGroup(LUGroup *group) const
{
    QList<int> ids;
    if (!group)
        return ids;
    for (LUGroupDevice *node : group->groupDevices())
        ids += channelIdsOfGroupDevice(node);
    return ids;
}

QList<int> LUGroupsModel::channelIdsOfGroupDevice(LUGroupDevice *node) const
{
    QList<int> ids;
    if (!node)
        return ids;
    for (const LUGroupChannel *channel : node->channels())
        ids.append(int(channel->ID));
    return ids;
}

// --- Repaints --------------------------------------------------------------

int LUGroupsModel::updateChannelItem(LUGroupChannel *channel)
{
    // A null channel, or one outside a node, gives an invalid index and no signal. The result is 0
    // either way.
    const QModelIndex at = channelIndex(channel);
    if (at.isValid())
        emit dataChanged(at, at);
    return 0;
}

void LUGroupsModel::updateChannelItems(const QList<LUGroupChannel *> &channels)
{
    for (LUGroupChannel *channel : channels)
        updateChannelItem(channel);
}

// Takes the node from the caller, which spares the climb that updateChannelItem() makes through
// the channel. A channel that is not in this node is ignored.
void LUGroupsModel::refreshChannel(LUGroupDevice *node, LUGroupChannel *channel)
{
    if (!node)
        return;
    const int row = int(node->channels().indexOf(channel));
    if (row < 0)
        return;
    const QModelIndex at = createIndex(row, 0, channel);
    emit dataChanged(at, at);
}

// Device nodes call this after a state change. The channels are repainted too, since their icons
// follow the state just written into them.
void LUGroupsModel::refreshGroupDevice(LUGroup *group, LUGroupDevice *node)
{
    if (!group || !node)
        return;
    const int row = int(group->groupDevices().indexOf(node));
    if (row < 0)
        return;
    const QModelIndex at = createIndex(row, 0, node);
    emit dataChanged(at, at);
    const QList<LUGroupChannel *> &channels = node->channels();
    // A range may span rows of one parent only, hence a second signal for the channels. The test
    // keeps first() and last() off an empty list.
    if (!channels.isEmpty())
        emit dataChanged(createIndex(0, 0, channels.first()),
                         createIndex(int(channels.size()) - 1, 0, channels.last()));
}

// A group with two devices of four channels each sends four signals: one for itself, one for both
// devices and one for the channels of each device.
void LUGroupsModel::refreshGroup(LUGroup *group)
{
    // The group's row down to its last descendant, as one range per parent
    // so that proxies and views see well-formed ranges.
    const QModelIndex top = groupIndex(group);
    if (!top.isValid())
        return;
    emit dataChanged(top, top);
    const QList<LUGroupDevice *> &nodes = group->groupDevices();
    // Without devices there are no channels either, and first() and last() need a list that is not
    // empty.
    if (nodes.isEmpty())
        return;
    emit dataChanged(createIndex(0, 0, nodes.first()),
                     createIndex(int(nodes.size()) - 1, 0, nodes.last()));
    for (LUGroupDevice *node : nodes) {
        const QList<LUGroupChannel *> &channels = node->channels();
        if (!channels.isEmpty())
            emit dataChanged(createIndex(0, 0, channels.first()),
                             createIndex(int(channels.size()) - 1, 0, channels.last()));
    }
}

void LUGroupsModel::refreshAll()
{
    for (LUGroup *group : std::as_const(m_groups))
        refreshGroup(group);
}

// sender() is set only while a signal is being delivered. In a plain call it is null, which
// groupIndex() turns into an invalid index, so nothing is repainted.
void LUGroupsModel::checkStateChangeResponce()
{
    refreshGroup(qobject_cast<LUGroup *>(sender()));
}

// Changes no state; it asks the views to read the row again through data(). The index must come
// from this model, not from a proxy on top of it.
void LUGroupsModel::localRecordScheduleStateChangeRes(QModelIndex index)
{
    if (index.isValid())
        emit dataChanged(index, index);
}
