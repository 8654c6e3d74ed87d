/*
 * Shows the channels that have local record files as a tree of groups, devices and channels, and
 * prepares the files of the chosen channels for playback. The nodes are the model's own, made from
 * the file index with names from the groups model; m_channelFiles holds the files by channel ID.
 * reload() connects the recorder's signals and fills both, and the handlers here then keep them in
 * step. Ticked channels go to m_chosen, loadDay() puts their files of one day into m_slots, and
 * m_windowSlots says which slot a window uses.
 */
#include "localrecord/lutreemodel.h"

#include "core/iconpath.h"
#include "core/languagetable.h"
#include "core/logcategories.h"
#include "core/userprompt.h"
#include "data/dataservices.h"
#include "data/lucuruserright.h"
#include "data/lugroup.h"
#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"
#include "data/lugroupsmodel.h"
#include "localrecord/filesearch.h"
#include "localrecord/lulocalrecordfileinfosmng.h"
#include "localrecord/lulocalrecordfilemng.h"
#include "localrecord/lulocalrecordoperator.h"

#include <QFileInfo>
#include <QSet>
#include <QIcon>

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace {

// Answered for CheckRole on groups and devices, in place of the number a channel gives.
const QString UnShowCheckBox = QStringLiteral("UnShowCheckBox");
// The root for devices that have no group in the groups model any more.
constexpr qint64 DeletedGroupId = -1;
// The number given to a channel node its device no longer has.
constexpr quint16 UnknownChannelNo = std::numeric_limits<quint16>::max();

// A node's QObject parent is the level above it; indexes and removal both rest on that.
LUGroupDevice *deviceOf(const LUGroupChannel *channel)
{
    return qobject_cast<LUGroupDevice *>(channel->parent());
}

LUGroup *groupOf(const LUGroupDevice *device)
{
    return qobject_cast<LUGroup *>(device->parent());
}

} // namespace

LUTreeModel *LUTreeModel::instance()
{
    static auto *const s_model = new LUTreeModel;
    return s_model;
}

LUTreeModel::LUTreeModel()
{
    LocalPlaybackMarks::install(this);
}

LUTreeModel::~LUTreeModel()
{
    LocalPlaybackMarks::install(nullptr);
    // Deleting a group also deletes its devices and channels, which are its QObject children.
    qDeleteAll(m_roots);
}

void LUTreeModel::reload()
{
    // Connected once however often reload() runs; a second connection would add each new file
    // twice.
    if (!m_connected) {
        m_connected = true;
        // Copies cross from the record thread; queued into this thread.
        LULocalRecordOperator *recorder = LULocalRecordOperator::instance();
        connect(recorder, &LULocalRecordOperator::addRecordFileReq, this,
                &LUTreeModel::addRecordFile, Qt::QueuedConnection);
        connect(recorder, &LULocalRecordOperator::recordFileClosed, this,
                &LUTreeModel::recordFileClosed, Qt::QueuedConnection);
        connect(recorder, &LULocalRecordOperator::recordFileDropped, this,
                &LUTreeModel::delRecordFile, Qt::QueuedConnection);
        connect(LULocalRecordFileMng::instance(), &LULocalRecordFileMng::recordFileDeleted, this,
                &LUTreeModel::delRecordFile, Qt::QueuedConnection);
        if (LUGroupsModel *groups = Service::getGroupsModel()) {
            connect(groups, &LUGroupsModel::modifyItemRequest, this,
                    [this](OBJECT_TYPE_E kind, qint64 id, const QString &name) {
                        modifyItemResponse(int(kind), id, name);
                    });
        }
    }
    beginResetModel();
    // The choice may point at nodes that the next line deletes, so it is emptied first.
    m_chosen.clear();
    qDeleteAll(m_roots);
    m_roots.clear();
    m_channelFiles.clear();
    endResetModel();
    // Nodes are added after the reset has ended, because each insertion announces its own rows.
    addAllEntryNodes();
    if (LULocalRecordFileInfosMng *index = Service::getLocalRecordFileInfosMng()) {
        // Filled directly and not through addRecordFile(), which would insert a second node for
        // each channel just added.
        for (const LocalRecordFileEntry &info : index->fileInfos())
            m_channelFiles[info.ChannelId].append(info);
    }
}

void LUTreeModel::clearTree()
{
    beginResetModel();
    qDeleteAll(m_roots);
    m_roots.clear();
    endResetModel();
}

void LUTreeModel::addAllEntryNodes()
{
    if (LULocalRecordFileInfosMng *index = Service::getLocalRecordFileInfosMng()) {
        for (const LocalRecordFileEntry &info : index->fileInfos())
            addEntryNodes(info);
    }
}

// --- nodes --------------------------------------------------------------------

LUGroup *LUTreeModel::rootGroupFor(qint64 groupId, const QString &name)
{
    for (LUGroup *root : std::as_const(m_roots)) {
        if (root->ID == groupId)
            return root;
    }
    // The name is used for a new root only; a root that exists gets a new name through
    // modifyItemResponse().
    auto *root = new LUGroup(nullptr, nullptr);
    root->ID = groupId;
    root->Name = name;
    beginInsertRows({}, int(m_roots.size()), int(m_roots.size()));
    m_roots.append(root);
    endInsertRows();
    return root;
}

LUGroupDevice *LUTreeModel::deviceNode(qint64 id) const
{
    // Looks through every group, as the caller knows the device's ID but not the root it was
    // placed under.
    for (LUGroup *root : m_roots) {
        for (LUGroupDevice *device : root->groupDevices()) {
            if (device->ID == id)
                return device;
        }
    }
    return nullptr;
}

LUGroupDevice *LUTreeModel::appendDevice(LUGroup *root, qint64 id, const QString &name)
{
    auto *device = new LUGroupDevice(name, int(id), root);
    const int row = int(root->groupDevices().size());
    // The view must hear of the row before the list grows. rootGroupFor() and insertChannel() keep
    // the same order.
    beginInsertRows(indexOfNode(root), row, row);
    root->groupDevices().append(device);
    endInsertRows();
    return device;
}

LUGroupChannel *LUTreeModel::insertChannel(LUGroupDevice *device, qint64 id,
                                           const LUGroupChannel *source, const QString &name)
{
    auto *channel = new LUGroupChannel(name, int(id), device);
    channel->ID = id;
    // The index lists files in the order they were written, which is no
    // order of channels: a device's channels are kept by their number, as
    // everywhere else in the client; channels the device no longer has go
    // last, by ID.
    channel->NO = source ? source->NO : UnknownChannelNo;
    // Beside channels numbered 1 and 3 a new number 2 gets row 1. Channels without a source are
    // numbered 65535 and sort among themselves by ID. When no sibling comes after, find_if() gives
    // the end and the channel is appended.
    const auto before = [channel](const LUGroupChannel *other) {
        return std::pair(channel->NO, channel->ID) < std::pair(other->NO, other->ID);
    };
    const QList<LUGroupChannel *> &channels = device->channels();
    const int row = int(std::find_if(channels.cbegin(), channels.cend(), before) - channels.cbegin());
    beginInsertRows(indexOfNode(device), row, row);
    device->channels().insert(row, channel);
    endInsertRows();
    return channel;
}

// Adds the missing nodes for one indexed file and leaves present ones alone, so it can run for
// every file of a channel and again later. A device or channel the groups model lacks gets a text
// with its ID as its name.
void LUTreeModel::addEntryNodes(const LocalRecordFileEntry &entry)
{
    LUGroupsModel *groups = Service::getGroupsModel();
    LUGroupDevice *source = groups ? groups->groupDeviceById(int(entry.GroupDevId)) : nullptr;
    const LUGroup *sourceGroup = source ? qobject_cast<LUGroup *>(source->parent()) : nullptr;
    LUGroup *root = sourceGroup ? rootGroupFor(sourceGroup->ID, sourceGroup->Name)
                                : rootGroupFor(DeletedGroupId, QStringLiteral("AlreadyDeletedGroup"));
    LUGroupDevice *device = deviceNode(entry.GroupDevId);
    if (!device)
        device = appendDevice(root, entry.GroupDevId,
                              source ? source->Name
                                     : languageText(541).arg(entry.GroupDevId));
    // source is set only when groups is, so this one test covers both.
    const LUGroupChannel *sourceChannel = source ? groups->channelById(source, entry.ChannelId)
                                                 : nullptr;
    for (const LUGroupChannel *channel : device->channels()) {
        if (channel->ID == entry.ChannelId)
            return;
    }
    insertChannel(device, entry.ChannelId, sourceChannel,
                  sourceChannel ? sourceChannel->Name : languageText(542).arg(entry.ChannelId));
}

// Only the first file of a channel touches the tree; later ones just join the channel's list.
void LUTreeModel::addRecordFile(const LocalRecordFileEntry &entry)
{
    auto found = m_channelFiles.find(entry.ChannelId);
    if (found != m_channelFiles.end()) {
        found->append(entry);
        return;
    }
    m_channelFiles.insert(entry.ChannelId, {entry});
    addRecordFileUpdateTree(entry);
}

// Replaces the held entry of the same path and passes the final end on to files already loaded
// into slots. A channel without a file list is ignored.
void LUTreeModel::recordFileClosed(const LocalRecordFileEntry &entry)
{
    auto found = m_channelFiles.find(entry.ChannelId);
    if (found == m_channelFiles.end())
        return;
    for (LocalRecordFileEntry &held : *found) {
        if (held.filePath == entry.filePath)
            held = entry;
    }
    if (entry.closed && updateLoadedEnd(entry))
        emit loadedFilesGrew();
}

// The loaded items are copies made by loadChannelDay(), so a new end in m_channelFiles does not
// reach them by itself. The result tells whether a time really changed, which keeps
// loadedFilesGrew from being emitted for nothing.
bool LUTreeModel::updateLoadedEnd(const LocalRecordFileEntry &entry)
{
    bool changed = false;
    for (LocalPlaySlot &slot : m_slots) {
        if (!slot.filled || slot.channelId != entry.ChannelId)
            continue;
        for (LocalPlayFileItem &item : slot.files) {
            if (item.filePath == entry.filePath && item.endTime != entry.EndTime) {
                item.endTime = entry.EndTime;
                changed = true;
            }
        }
    }
    return changed;
}

// Serves files still being written. Only those loaded in a slot are read from the disk again; the
// new times go into m_channelFiles and the new end into the slots. One signal covers all changes
// of a round.
void LUTreeModel::refreshGrowingFiles()
{
    bool changed = false;
    for (const LocalPlaySlot &slot : m_slots) {
        if (!slot.filled)
            continue;
        auto found = m_channelFiles.find(slot.channelId);
        if (found == m_channelFiles.end())
            continue;
        for (LocalRecordFileEntry &entry : *found) {
            if (entry.closed)
                continue;
            const bool loaded = std::any_of(slot.files.cbegin(), slot.files.cend(),
                                            [&entry](const LocalPlayFileItem &item) {
                                                return item.filePath == entry.filePath;
                                            });
            // A file that cannot be read just now keeps the end it had.
            if (loaded && readOpenSpan(entry) && updateLoadedEnd(entry))
                changed = true;
        }
    }
    if (changed)
        emit loadedFilesGrew();
}

// Does not look for an existing node of the channel: addRecordFile() comes here only when the
// channel had no file list, and delRecordFile() removes the node together with the last file.
void LUTreeModel::addRecordFileUpdateTree(const LocalRecordFileEntry &entry)
{
    LUGroupsModel *groups = Service::getGroupsModel();
    LUGroupDevice *source = groups ? groups->groupDeviceById(int(entry.GroupDevId)) : nullptr;
    if (!source)
        return; // placed under the deleted group at the next start
    const LUGroupChannel *sourceChannel = groups->channelById(source, entry.ChannelId);
    if (LUGroupDevice *device = deviceNode(entry.GroupDevId)) {
        if (sourceChannel)
            insertChannel(device, entry.ChannelId, sourceChannel, sourceChannel->Name);
        return;
    }
    const LUGroup *sourceGroup = qobject_cast<LUGroup *>(source->parent());
    LUGroup *root = sourceGroup ? rootGroupFor(sourceGroup->ID, sourceGroup->Name)
                                : rootGroupFor(DeletedGroupId, QStringLiteral("AlreadyDeletedGroup"));
    LUGroupDevice *device = appendDevice(root, entry.GroupDevId, source->Name);
    if (sourceChannel)
        insertChannel(device, entry.ChannelId, sourceChannel, sourceChannel->Name);
}

void LUTreeModel::delRecordFile(const LocalRecordFileEntry &entry)
{
    auto found = m_channelFiles.find(entry.ChannelId);
    if (found == m_channelFiles.end())
        return;
    for (qsizetype i = 0; i < found->size(); ++i) {
        if (found->at(i).filePath == entry.filePath) {
            found->removeAt(i);
            break;
        }
    }
    qCDebug(lcRecord).noquote() << "del m_channelId2Path" << entry.ChannelId << entry.filePath;
    if (!found->isEmpty())
        return;
    // The list must go with its last file, because hasRecordFiles() only asks whether the channel
    // has one; an empty list would still mark the channel.
    m_channelFiles.erase(found);
    removeChannelNode(entry);
}

void LUTreeModel::removeChannelNode(const LocalRecordFileEntry &entry)
{
    LUGroupDevice *device = deviceNode(entry.GroupDevId);
    if (!device)
        return;
    QList<LUGroupChannel *> &channels = device->channels();
    qsizetype row = -1;
    for (qsizetype i = channels.size() - 1; i >= 0; --i) {
        if (channels[i]->ID == entry.ChannelId) {
            row = i;
            break;
        }
    }
    if (row < 0)
        return;
    LUGroupChannel *channel = channels[row];
    // Taken out of the choice before the node is deleted, else m_chosen would keep a dead pointer.
    m_chosen.removeAll(channel);
    // The last channel takes its device with it in a single removal, and deleting the device
    // deletes the channel as its child. The group stays, even when it has no device left.
    if (channels.size() == 1) {
        LUGroup *root = groupOf(device);
        const int deviceRow = int(root->groupDevices().indexOf(device));
        beginRemoveRows(indexOfNode(root), deviceRow, deviceRow);
        root->groupDevices().removeAt(deviceRow);
        endRemoveRows();
        delete device;
        return;
    }
    beginRemoveRows(indexOfNode(device), int(row), int(row));
    channels.removeAt(row);
    endRemoveRows();
    // Freed only after endRemoveRows(), as the view may follow the pointer in its indexes until
    // then.
    delete channel;
}

void LUTreeModel::modifyItemResponse(int kind, qint64 id, const QString &name)
{
    const auto rename = [this, &name](LUModel_Base *node, QString &field) {
        field = name;
        const QModelIndex at = indexOfNode(node);
        emit dataChanged(at, at);
    };
    // Kinds 1, 2 and 3 are group, device and channel, the same numbers nodeKind() gives. The nodes
    // hold their own copy of the name, so a rename in the groups model has to be carried over
    // here. An ID that is not in the tree changes nothing.
    if (kind == 1) {
        for (LUGroup *root : std::as_const(m_roots)) {
            if (root->ID == id)
                return rename(root, root->Name);
        }
    } else if (kind == 2) {
        if (LUGroupDevice *device = deviceNode(id))
            rename(device, device->Name);
    } else if (kind == 3) {
        for (LUGroup *root : std::as_const(m_roots)) {
            for (LUGroupDevice *device : root->groupDevices()) {
                for (LUGroupChannel *channel : device->channels()) {
                    if (channel->ID == id)
                        rename(channel, channel->Name);
                }
            }
        }
    }
}

void LUTreeModel::recordVideoFilePathChange()
{
    const QList<LUGroupChannel *> chosen = m_chosen;
    // Nodes already in the tree stay, as addEntryNodes() adds only what is missing. The choice is
    // emptied before the groups model gets the old list, so by then localPlaybackMark() no longer
    // answers 2 for these channels.
    m_chosen.clear();
    addAllEntryNodes();
    if (LUGroupsModel *groups = Service::getGroupsModel())
        groups->updateChannelItems(chosen);
}

// --- item model -----------------------------------------------------------------

QModelIndex LUTreeModel::indexOfNode(LUModel_Base *node) const
{
    if (!node)
        return {};
    // The pointer stored in an index is read back as LUModel_Base *, which holds only while that
    // class is the first base of the node classes. A node missing from its parent's list gives an
    // invalid index.
    if (auto *root = qobject_cast<LUGroup *>(node)) {
        const int row = int(m_roots.indexOf(root));
        return row < 0 ? QModelIndex() : createIndex(row, 0, root);
    }
    if (auto *device = qobject_cast<LUGroupDevice *>(node)) {
        const LUGroup *root = groupOf(device);
        const int row = root ? int(root->groupDevices().indexOf(device)) : -1;
        return row < 0 ? QModelIndex() : createIndex(row, 0, device);
    }
    // A node of another kind casts to null, which channelIndex() turns into an invalid index.
    return channelIndex(qobject_cast<LUGroupChannel *>(node));
}

QModelIndex LUTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column != 0)
        return {};
    // Each level tests the row against its own list. A channel has no children, so a parent of
    // that kind falls through to the invalid index.
    if (!parent.isValid())
        return row < m_roots.size() ? createIndex(row, 0, m_roots[row]) : QModelIndex();
    auto *node = static_cast<LUModel_Base *>(parent.internalPointer());
    if (auto *root = qobject_cast<LUGroup *>(node))
        return row < root->groupDevices().size() ? createIndex(row, 0, root->groupDevices()[row])
                                                 : QModelIndex();
    if (auto *device = qobject_cast<LUGroupDevice *>(node))
        return row < device->channels().size() ? createIndex(row, 0, device->channels()[row])
                                               : QModelIndex();
    return {};
}

QModelIndex LUTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    auto *node = static_cast<LUModel_Base *>(child.internalPointer());
    if (auto *device = qobject_cast<LUGroupDevice *>(node))
        return indexOfNode(groupOf(device));
    if (auto *channel = qobject_cast<LUGroupChannel *>(node))
        return indexOfNode(deviceOf(channel));
    // Groups end here: an invalid parent marks the top level.
    return {};
}

int LUTreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    if (!parent.isValid())
        return int(m_roots.size());
    auto *node = static_cast<LUModel_Base *>(parent.internalPointer());
    if (auto *root = qobject_cast<LUGroup *>(node))
        return int(root->groupDevices().size());
    if (auto *device = qobject_cast<LUGroupDevice *>(node))
        return int(device->channels().size());
    return 0;
}

int LUTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant LUTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    auto *node = static_cast<LUModel_Base *>(index.internalPointer());
    // At most one of the three casts is set, and it decides the name, the icon and the tick.
    auto *root = qobject_cast<LUGroup *>(node);
    auto *device = qobject_cast<LUGroupDevice *>(node);
    auto *channel = qobject_cast<LUGroupChannel *>(node);
    switch (role) {
    case Qt::DisplayRole:
        return root ? root->Name : device ? device->Name : channel ? channel->Name : QString();
    case Qt::DecorationRole:
        return QIcon(iconPath(root ? QStringLiteral("addgroup")
                                   : device ? QStringLiteral("device") : QStringLiteral("channel")));
    case CheckRole:
        return channel ? QVariant(int(channel->checkState)) : QVariant(UnShowCheckBox);
    default:
        return {};
    }
}

bool LUTreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != CheckRole || index.column() != 0)
        return false;
    auto *channel =
        qobject_cast<LUGroupChannel *>(static_cast<LUModel_Base *>(index.internalPointer()));
    if (!channel)
        return true;
    // Without the right to play this channel back the person is told (text 1482) and the tick
    // stays as it was. A missing rights object counts as no right.
    const LUCurUserRight *right = Service::getCurUserRight();
    if (!right || !right->canLocalPlayback(channel->ID)) {
        UserPrompt::tell(languageText(1482));
        return false;
    }
    const int state = value.toInt();
    if (state == Qt::Unchecked) {
        if (!m_chosen.removeOne(channel))
            return false;
        channel->checkState = 0;
    } else if (state == Qt::Checked && m_chosen.size() < SlotCount) {
        m_chosen.append(channel);
        channel->checkState = 2;
    }
    // Sent even when SlotCount channels are chosen already and the tick was not taken, so that the
    // view reads the old state again.
    emit dataChanged(index, index);
    emit LocalRecordChannleCheckBoxChange();
    return true;
}

QVariant LUTreeModel::headerData(int, Qt::Orientation, int) const
{
    return {};
}

Qt::ItemFlags LUTreeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
}

// The row is searched in the device's list. A null channel, one without a device or one not in the
// list gives an invalid index.
QModelIndex LUTreeModel::channelIndex(LUGroupChannel *channel) const
{
    const LUGroupDevice *device = channel ? deviceOf(channel) : nullptr;
    const int row = device ? int(device->channels().indexOf(channel)) : -1;
    return row < 0 ? QModelIndex() : createIndex(row, 0, channel);
}

LUGroupChannel *LUTreeModel::channelById(qint64 channelId) const
{
    for (const LUGroup *root : m_roots) {
        for (const LUGroupDevice *device : root->groupDevices()) {
            for (LUGroupChannel *channel : device->channels()) {
                if (channel->ID == channelId)
                    return channel;
            }
        }
    }
    return nullptr;
}

LUModel_Base *LUTreeModel::itemOfIndex(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<LUModel_Base *>(index.internalPointer()) : nullptr;
}

// 0 stands for an invalid index; the other values match the kinds of modifyItemResponse().
int LUTreeModel::nodeKind(const QModelIndex &index) const
{
    LUModel_Base *node = itemOfIndex(index);
    if (!node)
        return 0;
    if (qobject_cast<LUGroup *>(node))
        return 1;
    return qobject_cast<LUGroupDevice *>(node) ? 2 : 3;
}

// --- marks and choice --------------------------------------------------------------

int LUTreeModel::localPlaybackMark(qint64 channelId) const
{
    // The answer is 2 for a chosen channel, 1 for one that merely has files and 0 for neither. IDs
    // are compared, since the caller has no node to give.
    for (const LUGroupChannel *channel : m_chosen) {
        if (channel->ID == channelId)
            return 2;
    }
    return hasRecordFiles(channelId) ? 1 : 0;
}

bool LUTreeModel::containsChannel(LUGroupChannel *channel) const
{
    return m_chosen.contains(channel);
}

bool LUTreeModel::hasRecordFiles(qint64 channelId) const
{
    return m_channelFiles.contains(channelId);
}

QList<LocalRecordFileEntry> LUTreeModel::filesOfChannel(qint64 channelId) const
{
    // A copy, empty for an unknown channel; later changes to the model's own list do not show in
    // it.
    return m_channelFiles.value(channelId);
}

bool LUTreeModel::addChosenChannel(LUGroupChannel *channel)
{
    if (!channel || m_chosen.size() >= SlotCount)
        return false;
    // Below the limit a channel already chosen counts as success, with no second entry and no
    // signal.
    if (m_chosen.contains(channel))
        return true;
    m_chosen.append(channel);
    emit LocalRecordChannleCheckBoxChange();
    return true;
}

void LUTreeModel::uncheckAllChosen()
{
    // Each channel's row is announced, but LocalRecordChannleCheckBoxChange is not emitted, and
    // the slots and windows stay as they are.
    for (LUGroupChannel *channel : std::as_const(m_chosen)) {
        channel->checkState = 0;
        const QModelIndex at = channelIndex(channel);
        emit dataChanged(at, at);
    }
    m_chosen.clear();
}

bool LUTreeModel::readOpenSpan(LocalRecordFileEntry &entry)
{
    qint64 start = 0;
    qint64 end = 0;
    // A time of 0 counts as unknown. The entry is changed only when both ends were read, so a
    // failed read leaves its earlier times in place.
    if (!LULocalRecordFileInfosMng::spanOfFile(entry.filePath, &start, &end) || start == 0 ||
        end == 0)
        return false;
    entry.StartTime = dateTimeFromMicroseconds(quint64(start));
    entry.EndTime = dateTimeFromMicroseconds(quint64(end));
    return true;
}

QList<QDate> LUTreeModel::recordDaysOfChannel(LUGroupChannel *channel)
{
    QList<QDate> days;
    if (!channel)
        return days;
    auto found = m_channelFiles.find(channel->ID);
    if (found == m_channelFiles.end())
        return days;
    // One existing file marks its day: the files of a day already marked
    // are not looked for on the disk again.
    QSet<QDate> marked;
    // Three closed files of one day cost a single look at the disk when the first exists; when it
    // is missing the next one is tried. Open files take their times from the file itself on each
    // call. The days come in the order of the files, not sorted.
    for (LocalRecordFileEntry &entry : *found) {
        if (entry.closed && marked.contains(entry.StartTime.date()))
            continue;
        if (!QFileInfo::exists(entry.filePath))
            continue;
        if (!entry.closed && !readOpenSpan(entry))
            continue;
        const QDate day = entry.StartTime.date();
        // Asked again, because an open file gets here without the test at the top of the loop.
        if (!marked.contains(day)) {
            marked.insert(day);
            days.append(day);
        }
    }
    return days;
}

// --- slots and windows ----------------------------------------------------------------

int LUTreeModel::freeSlotFor(qint64 channelId) const
{
    // A channel's own slot comes before an empty one, so that it is not loaded twice. With channel
    // 7 in slot 0 and slot 1 empty, 7 gives 0 and 9 gives 1; -1 means that other channels hold
    // every slot.
    for (int i = 0; i < SlotCount; ++i) {
        if (m_slots[i].filled && m_slots[i].channelId == channelId)
            return i;
    }
    for (int i = 0; i < SlotCount; ++i) {
        if (!m_slots[i].filled)
            return i;
    }
    return -1;
}

// Loads one chosen channel's files of a day into a slot and ties the window to it, unless the
// window has a slot already. Several windows may share a slot.
void LUTreeModel::loadChannelDay(LUGroupChannel *channel, const QDate &day, int window)
{
    if (!channel || !m_chosen.contains(channel))
        return;
    // All slots hold the same day, so a different day empties them all, window mappings included.
    if (day != m_currentDay) {
        clearSlots();
        m_currentDay = day;
    }
    const int slot = freeSlotFor(channel->ID);
    if (slot < 0)
        return;
    LocalPlaySlot &target = m_slots[slot];
    // The channel is loaded for this day already; only the window may still lack its mapping.
    if (target.filled) {
        if (!m_windowSlots.contains(window))
            m_windowSlots.insert(window, slot);
        return;
    }
    auto found = m_channelFiles.find(channel->ID);
    if (found == m_channelFiles.end() || found->isEmpty())
        return;
    // Filled even if no file turns out to be of this day: the channel then keeps the slot with an
    // empty list.
    target.filled = true;
    target.channelId = channel->ID;
    target.files.clear();
    if (!m_windowSlots.contains(window))
        m_windowSlots.insert(window, slot);
    for (LocalRecordFileEntry &entry : *found) {
        // The other days' files are not looked for on the disk.
        if (entry.closed && entry.StartTime.date() != day)
            continue;
        if (!QFileInfo::exists(entry.filePath))
            continue;
        if (!entry.closed && !readOpenSpan(entry))
            continue;
        // Tested again for open files, whose start is known only after readOpenSpan().
        if (entry.StartTime.date() != day)
            continue;
        insertPlayFile(target.files, {entry.filePath, entry.StartTime, entry.EndTime});
    }
}

// Keeps the list in order of start and refuses a file that lies wholly inside a held one: with
// 10:00 to 11:00 held, 10:15 to 10:30 is refused but 10:30 to 11:30 goes in behind it. Files with
// equal starts keep their order of arrival.
bool LUTreeModel::insertPlayFile(QList<LocalPlayFileItem> &list, const LocalPlayFileItem &item)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        const LocalPlayFileItem &held = list[i];
        if (held.startTime < item.startTime && item.endTime < held.endTime)
            return false;
        // By now every held file that starts earlier has been compared, and one that starts later
        // cannot contain the item, so the search can end here.
        if (held.startTime > item.startTime) {
            list.insert(i, item);
            return true;
        }
    }
    list.append(item);
    return true;
}

void LUTreeModel::loadDay(const QDate &day)
{
    clearSlots();
    m_currentDay = day;
    // A channel's place in m_chosen serves as its window number.
    for (int i = 0; i < m_chosen.size(); ++i)
        loadChannelDay(m_chosen[i], day, i);
}

void LUTreeModel::clearSlots()
{
    for (LocalPlaySlot &slot : m_slots)
        slot = LocalPlaySlot();
    // The mappings name slots that have just been emptied, so they go too; m_currentDay is left
    // for the caller to set.
    m_windowSlots.clear();
}

void LUTreeModel::setWindowSlot(int window, int slot)
{
    // Numbers out of range are ignored. The slot need not be filled, as filesOfWindow() tests that
    // when asked.
    if (window < 0 || window >= SlotCount || slot < 0 || slot >= SlotCount)
        return;
    m_windowSlots.insert(window, slot);
}

void LUTreeModel::removeWindowMapping(int window, int slot)
{
    // -1 skips that half of the work. By slot only the first mapping found goes, and other windows
    // on the same slot keep theirs; the iterator is not used after erase().
    if (window != -1)
        m_windowSlots.remove(window);
    if (slot == -1)
        return;
    for (auto it = m_windowSlots.begin(); it != m_windowSlots.end(); ++it) {
        if (it.value() == slot) {
            m_windowSlots.erase(it);
            return;
        }
    }
}

void LUTreeModel::rebindWindow(LUGroupChannel *channel, int window)
{
    // The window must have a mapping already. When the channel has no filled slot, the old mapping
    // stays.
    if (!channel || !m_chosen.contains(channel) || !m_windowSlots.contains(window))
        return;
    for (int i = 0; i < SlotCount; ++i) {
        if (m_slots[i].filled && m_slots[i].channelId == channel->ID) {
            m_windowSlots.insert(window, i);
            return;
        }
    }
}

void LUTreeModel::freeWindowSlot(int window)
{
    const int slot = m_windowSlots.value(window, -1);
    if (slot < 0 || slot >= SlotCount)
        return;
    // With windows 0 and 2 both on slot 1 the count is 2 and the files stay for the other window.
    // A sole user's slot is emptied; the mapping itself is not touched here.
    int users = 0;
    for (int mapped : std::as_const(m_windowSlots))
        users += mapped == slot ? 1 : 0;
    if (users > 1)
        return;
    m_slots[slot] = LocalPlaySlot();
}

bool LUTreeModel::removeChannelFromWindow(int window, LUGroupChannel *channel)
{
    if (!channel || !m_chosen.removeOne(channel))
        return false;
    // Comes before the mapping is removed, because freeWindowSlot() finds the slot through it.
    freeWindowSlot(window);
    removeWindowMapping(window, -1);
    emit LocalRecordChannleCheckBoxChange();
    return true;
}

// Null means that the window has no filled slot, while a filled slot without files gives an empty
// list. The pointer leads into m_slots, so the next load or clear changes what it shows.
const QList<LocalPlayFileItem> *LUTreeModel::filesOfWindow(int window) const
{
    if (window < 0 || window >= SlotCount)
        return nullptr;
    const int slot = m_windowSlots.value(window, -1);
    if (slot < 0 || slot >= SlotCount || !m_slots[slot].filled)
        return nullptr;
    return &m_slots[slot].files;
}

const LocalPlaySlot *LUTreeModel::slotOfChannel(LUGroupChannel *channel) const
{
    // A channel that has left the choice gives null, even if its slot is still filled because a
    // second window shares it.
    if (!channel || !m_chosen.contains(channel))
        return nullptr;
    for (const LocalPlaySlot &slot : m_slots) {
        if (slot.filled && slot.channelId == channel->ID)
            return &slot;
    }
    return nullptr;
}

// The caller owns the array and must free it with delete[]. Without files it gets null and a count
// of 0; count itself must not be null.
LocalPlayFileBlock *LUTreeModel::fileBlocksOfSlot(const LocalPlaySlot *slot, int *count)
{
    *count = 0;
    if (!slot || !slot->filled || slot->files.isEmpty())
        return nullptr;
    auto *blocks = new LocalPlayFileBlock[slot->files.size()];
    // new[] may leave plain fields unset, so the blocks are zeroed before the paths and times go
    // in.
    std::memset(blocks, 0, sizeof(LocalPlayFileBlock) * size_t(slot->files.size()));
    for (const LocalPlayFileItem &item : slot->files) {
        // *count is the next free block during the loop and the number of blocks at the end.
        LocalPlayFileBlock &block = blocks[*count];
        copyStringToBuffer(block.path, item.filePath, int(sizeof block.path));
        block.startUs = qint64(dateTimeToMicroseconds(item.startTime));
        block.endUs = qint64(dateTimeToMicroseconds(item.endTime));
        ++*count;
    }
    return blocks;
}

void LUTreeModel::recomputeDayRange()
{
    // Starts from reversed extremes, so that the times of the files replace them. Files from 08:00
    // to 09:00 and from 07:30 to 08:15 give 07:30 and 09:00. With no file loaded dayStart stays
    // later than dayEnd.
    dayStart = QTime(23, 59, 59);
    dayEnd = QTime(0, 0, 0);
    for (const LocalPlaySlot &slot : m_slots) {
        for (const LocalPlayFileItem &item : slot.files) {
            dayStart = std::min(dayStart, item.startTime.time());
            dayEnd = std::max(dayEnd, item.endTime.time());
        }
    }
}

// Counts matches and not distinct files: a path that stands twice in paths, or is loaded in two
// slots, counts each time.
int LUTreeModel::countOpenedFiles(const QStringList &paths) const
{
    int count = 0;
    for (const LocalPlaySlot &slot : m_slots) {
        for (const LocalPlayFileItem &item : slot.files)
            count += int(paths.count(item.filePath));
    }
    return count;
}
