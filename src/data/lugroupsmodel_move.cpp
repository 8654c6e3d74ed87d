// Moves by drag and drop, sorting by name, and the order numbers that keep
// the tree's order in the database. An order change is written before the
// tree changes, all rows of it together; when the write fails nothing moves.

#include "lugroupsmodel.h"

#include "core/languagetable.h"
#include "core/logcategories.h"
#include "data/dbatomicwrite.h"
#include "data/groupchanneltable.h"
#include "data/groupdevicetable.h"
#include "data/grouplogids.h"
#include "data/grouptable.h"
#include "data/lugroup.h"
#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>
#include <QRect>

#include <algorithm>

// mimeData() writes its payload under this name and indexesFromMimeData() accepts no other, so the
// two must keep sharing it.
const QString LUGroupsModel::NodeMimeType = QStringLiteral("application/x-ocellus-group-nodes");

namespace {
// Rows whose order number (or group) differs from the position are written;
// nothing in memory changes here.
bool writeGroupRows(const QList<LUGroup *> &order)
{
    GroupTable table;
    for (int i = 0; i < order.size(); ++i) {
        if (order[i]->OrderNum == i)
            continue;
        if (!table.updateGroupAs(order[i], order[i]->Name, quint16(i)))
            return false;
    }
    return true;
}

bool writeGroupDeviceRows(const QList<LUGroupDevice *> &order, const LUGroup *group)
{
    GroupDeviceTable table;
    for (int i = 0; i < order.size(); ++i) {
        // The group is compared too, because a device that arrives from another group may already
        // carry the right number and must still be written.
        if (order[i]->OrderNum == i && order[i]->GroupID == group->ID)
            continue;
        if (!table.updateGroupDeviceAs(order[i], order[i]->Name, group->ID, quint16(i)))
            return false;
    }
    return true;
}

bool writeChannelRows(const QList<LUGroupChannel *> &order)
{
    GroupChannelTable table;
    for (int i = 0; i < order.size(); ++i) {
        const LUGroupChannel *channel = order[i];
        if (channel->OrderNum == i)
            continue;
        if (!table.updateChannelAs(channel, channel->Name, quint16(i)))
            return false;
    }
    return true;
}

// Call only after the matching rows are written. writeGroupRows() takes OrderNum to mirror the
// database, so numbering early would make the next write skip rows that are still out of date.
void numberGroups(const QList<LUGroup *> &order)
{
    for (int i = 0; i < order.size(); ++i)
        order[i]->OrderNum = quint16(i);
}

// Sets the group as well, so that a device moved in from another group counts as stored there and
// is not written again at the next renumbering.
void numberGroupDevices(const QList<LUGroupDevice *> &order, const LUGroup *group)
{
    for (int i = 0; i < order.size(); ++i) {
        order[i]->OrderNum = quint16(i);
        order[i]->GroupID = group->ID;
    }
}

void numberChannels(const QList<LUGroupChannel *> &order)
{
    for (int i = 0; i < order.size(); ++i)
        order[i]->OrderNum = quint16(i);
}

// Qt refuses a one-row move onto itself or directly after itself.
bool moveRefused(bool sameParent, int from, int to)
{
    return sameParent && (to == from || to == from + 1);
}

// Here to is the row to insert before, counted while the moved item is still in the list, as
// beginMoveRows() counts it. QList::move() wants the final index instead, one less when moving
// down. With A B C D, from 0 and to 3, it calls move(0, 2) and gives B C A D.
template <typename T> QList<T> moved(QList<T> list, int from, int to)
{
    list.move(from, to > from ? to - 1 : to);
    return list;
}
} // namespace

// The steps run left to right and stop at the first failure, so the commit is reached only when
// all rows were written, and OrderNum changes only after the commit. Callers pass a reordered copy
// and leave their own list alone until this returns true.
bool LUGroupsModel::writeGroupOrder(const QList<LUGroup *> &order)
{
    DbAtomicWrite write;
    if (!write.started() || !writeGroupRows(order) || !write.commit())
        return false;
    numberGroups(order);
    return true;
}

bool LUGroupsModel::writeGroupDeviceOrder(const QList<LUGroupDevice *> &order, LUGroup *group)
{
    DbAtomicWrite write;
    if (!write.started() || !writeGroupDeviceRows(order, group) || !write.commit())
        return false;
    numberGroupDevices(order, group);
    return true;
}

bool LUGroupsModel::writeChannelOrder(const QList<LUGroupChannel *> &order)
{
    DbAtomicWrite write;
    if (!write.started() || !writeChannelRows(order) || !write.commit())
        return false;
    numberChannels(order);
    return true;
}

// Writes the tree's current order top down: groups, then each group's devices, then each device's
// channels. It starts no DbAtomicWrite of its own, and each list is numbered in memory as soon as
// its rows are written, so a false return can leave earlier lists already renumbered.
bool LUGroupsModel::renumberOrder()
{
    if (!writeGroupRows(m_groups))
        return false;
    numberGroups(m_groups);
    for (LUGroup *group : std::as_const(m_groups)) {
        if (!writeGroupDeviceRows(group->groupDevices(), group))
            return false;
        numberGroupDevices(group->groupDevices(), group);
        for (LUGroupDevice *node : group->groupDevices()) {
            if (!writeChannelRows(node->channels()))
                return false;
            numberChannels(node->channels());
        }
    }
    return true;
}

// Dispatches by the type of the dragged node. Only a missing target gives -2, and the source is
// tested first, so with both invalid the result is -1. Device and channel moves return 1 on
// success.
int LUGroupsModel::moveItem(const QModelIndex &source, const QModelIndex &target, bool above)
{
    if (!source.isValid())
        return -1;
    if (!target.isValid())
        return -2;
    if (!hasGroupRight())
        return -1;
    switch (itemType(source)) {
    case ItemGroup:
        return moveGroup(static_cast<LUGroup *>(source.internalPointer()), source.row(), target,
                         above);
    case ItemGroupDevice:
        return moveGroupDevice(static_cast<LUGroupDevice *>(source.internalPointer()), target,
                               above);
    case ItemChannel:
        return moveChannel(static_cast<LUGroupChannel *>(source.internalPointer()), target, above);
    default:
        return -1;
    }
}

// Works out the row to insert before. Over a group that is its own row or the one after; over a
// device or a channel it is the row after the group holding it, whatever above says. Dragging
// group 0 below group 2 gives destination 3, and the group ends at index 2.
int LUGroupsModel::moveGroup(LUGroup *group, int sourceRow, const QModelIndex &target, bool above)
{
    int destination = -1;
    switch (itemType(target)) {
    case ItemGroup:
        destination = target.row() + (above ? 0 : 1);
        break;
    case ItemGroupDevice: {
        const int row =
            int(m_groups.indexOf(static_cast<LUGroupDevice *>(target.internalPointer())->group()));
        if (row < 0) {
            notify(languageText(491));
            return -1;
        }
        destination = row + 1;
        break;
    }
    case ItemChannel: {
        const LUGroupDevice *owner =
            static_cast<LUGroupChannel *>(target.internalPointer())->groupDevice();
        const int row = owner ? int(m_groups.indexOf(owner->group())) : -1;
        if (row < 0)
            return -1;
        destination = row + 1;
        break;
    }
    default:
        return -1;
    }
    if (moveRefused(true, sourceRow, destination)) {
        qCDebug(lcData) << "beginMoveRows fail";
        return -1;
    }
    const QList<LUGroup *> order = moved(m_groups, sourceRow, destination);
    if (!writeGroupOrder(order))
        return -1;
    beginMoveRows(QModelIndex(), sourceRow, sourceRow, QModelIndex(), destination);
    m_groups = order;
    endMoveRows();
    Q_UNUSED(group)
    return -1;
}

// Finds the target group and the row to insert before, then checks for a conflicting device, then
// for a move that changes nothing, and only then writes.
int LUGroupsModel::moveGroupDevice(LUGroupDevice *node, const QModelIndex &target, bool above)
{
    LUGroup *from = node->group();
    const int sourceRow = int(from->groupDevices().indexOf(node));
    LUGroup *to = nullptr;
    int position = 0;
    const char *refusal = nullptr;
    switch (itemType(target)) {
    case ItemGroup: {
        auto *group = static_cast<LUGroup *>(target.internalPointer());
        // The upper edge of a group means the end of the group before it; without a previous group
        // the drop is refused. Dropped on the group itself, the device becomes its first row.
        if (above) {
            to = previousGroup(group);
            if (!to)
                return -1;
            position = int(to->groupDevices().size());
        } else {
            to = group;
            position = 0;
        }
        refusal = "dest is group ,move fail";
        break;
    }
    case ItemGroupDevice: {
        auto *other = static_cast<LUGroupDevice *>(target.internalPointer());
        to = other->group();
        position = qMin(target.row() + (above ? 0 : 1), int(to->groupDevices().size()));
        refusal = "dest is device ,move fail";
        break;
    }
    case ItemChannel: {
        LUGroupDevice *other =
            static_cast<LUGroupChannel *>(target.internalPointer())->groupDevice();
        to = other ? other->group() : nullptr;
        if (!to)
            return -1;
        position = int(to->groupDevices().indexOf(other)) + 1;
        refusal = "dest channel move fail";
        break;
    }
    default:
        return -1;
    }
    if (to->findDeviceConflict(node, LUGroup::DeviceSameDevice)) {
        notify(languageText(492));
        return -1;
    }
    // Rows of different groups are not comparable: from row 2 to position 2 of another group is a
    // real move, so only a shared parent can refuse.
    if (moveRefused(to == from, sourceRow, position)) {
        qCDebug(lcData) << refusal;
        return -1;
    }
    if (to == from) {
        const QList<LUGroupDevice *> order = moved(from->groupDevices(), sourceRow, position);
        if (!writeGroupDeviceOrder(order, from))
            return -1;
        beginMoveRows(groupIndex(from), sourceRow, sourceRow, groupIndex(from), position);
        from->groupDevices() = order;
        endMoveRows();
    } else {
        // Both new lists are built as copies and written in one atomic write, so a failure in
        // either group leaves both groups in memory as they were.
        QList<LUGroupDevice *> left = from->groupDevices();
        left.removeAt(sourceRow);
        QList<LUGroupDevice *> joined = to->groupDevices();
        joined.insert(position, node);
        {
            DbAtomicWrite write;
            if (!write.started() || !writeGroupDeviceRows(left, from) ||
                !writeGroupDeviceRows(joined, to) || !write.commit())
                return -1;
        }
        numberGroupDevices(left, from);
        numberGroupDevices(joined, to);
        beginMoveRows(groupIndex(from), sourceRow, sourceRow, groupIndex(to), position);
        from->detachGroupDevice(node);
        to->insertGroupDevice(position, node);
        wireGroupDevice(to, node);
        endMoveRows();
    }
    logModifyGroupDevice(logIdsOf(node));
    return 1;
}

// A channel can only change its place within its own device. Besides a sibling channel, a target
// counts when it borders the device's channel list: the device itself, not above, for the first
// place; the upper edge of the next device, or of the next group if this is the last device, for
// the last place.
int LUGroupsModel::moveChannel(LUGroupChannel *channel, const QModelIndex &target, bool above)
{
    LUGroupDevice *owner = channel->groupDevice();
    if (!owner)
        return -1;
    const int sourceRow = int(owner->channels().indexOf(channel));
    const int count = int(owner->channels().size());
    int position = -1;
    const char *refusal = nullptr;
    switch (itemType(target)) {
    case ItemChannel: {
        if (static_cast<LUGroupChannel *>(target.internalPointer())->groupDevice() != owner)
            return -1;
        position = qMin(target.row() + (above ? 0 : 1), count);
        refusal = "dest is channel move fail";
        break;
    }
    case ItemGroupDevice: {
        auto *node = static_cast<LUGroupDevice *>(target.internalPointer());
        if (node == owner && !above) {
            position = 0;
            refusal = "dest is device move fail!";
        } else if (above && node->previousSibling() == owner) {
            position = count;
            refusal = "dest is next device move fail!";
        } else {
            return -1;
        }
        break;
    }
    case ItemGroup: {
        auto *group = static_cast<LUGroup *>(target.internalPointer());
        LUGroup *ownGroup = owner->group();
        if (!above || previousGroup(group) != ownGroup || lastGroupDevice(ownGroup) != owner)
            return -1;
        position = count;
        break;
    }
    default:
        return -1;
    }
    if (moveRefused(true, sourceRow, position)) {
        if (refusal)
            qCDebug(lcData) << refusal;
        return -1;
    }
    const QList<LUGroupChannel *> order = moved(owner->channels(), sourceRow, position);
    if (!writeChannelOrder(order))
        return -1;
    const QModelIndex parent = groupDeviceIndex(owner);
    beginMoveRows(parent, sourceRow, sourceRow, parent, position);
    owner->channels() = order;
    endMoveRows();
    return 1;
}

// Sorts the groups and the devices inside each; channels keep their order. Sorting is done on
// copies, all changed rows go into one atomic write, and the tree changes only after the commit.
// The stable sort leaves equal names in their present order.
bool LUGroupsModel::sortByName()
{
    if (!hasGroupRight())
        return false;
    const auto byName = [](const auto *a, const auto *b) { return a->Name < b->Name; };
    QList<LUGroup *> groups = m_groups;
    std::stable_sort(groups.begin(), groups.end(), byName);
    // nodes[g] belongs to groups[g] in the sorted order, not to the old m_groups[g], so the later
    // loops must index both lists together.
    QList<QList<LUGroupDevice *>> nodes;
    for (LUGroup *group : std::as_const(groups)) {
        QList<LUGroupDevice *> sorted = group->groupDevices();
        std::stable_sort(sorted.begin(), sorted.end(), byName);
        nodes.append(sorted);
    }
    {
        DbAtomicWrite write;
        bool ok = write.started() && writeGroupRows(groups);
        for (int g = 0; ok && g < groups.size(); ++g)
            ok = writeGroupDeviceRows(nodes[g], groups[g]);
        if (!ok || !write.commit())
            return false;
    }
    emit layoutAboutToBeChanged();
    // Taken after layoutAboutToBeChanged() and before the lists change: these indexes still carry
    // the old rows, while their internal pointers identify the nodes after sorting.
    const QModelIndexList before = persistentIndexList();
    m_groups = groups;
    numberGroups(m_groups);
    for (int g = 0; g < groups.size(); ++g) {
        groups[g]->groupDevices() = nodes[g];
        numberGroupDevices(nodes[g], groups[g]);
    }
    QModelIndexList after;
    after.reserve(before.size());
    // Each old index appends exactly one new one, since changePersistentIndexList() pairs the two
    // lists by position. Channels keep their row and pointer, so their index is reused.
    for (const QModelIndex &old : before) {
        auto *node = static_cast<LUModel_Base *>(old.internalPointer());
        if (node->objectKind == LUModel_Base::KindGroup)
            after.append(createIndex(int(m_groups.indexOf(static_cast<LUGroup *>(node))),
                                     old.column(), node));
        else if (node->objectKind == LUModel_Base::KindDevice)
            after.append(
                createIndex(int(groupDeviceIndex(static_cast<LUGroupDevice *>(node)).row()),
                            old.column(), node));
        else
            after.append(old);
    }
    changePersistentIndexList(before, after);
    emit layoutChanged();
    return true;
}

// --- Drag and drop ---------------------------------------------------------

void LUGroupsModel::setDropMarker(const QModelIndex &index, bool above)
{
    // The fields are set before the signals, so a view that reacts at once reads the new marker.
    // If only the half changes on the same row, that row is signalled once.
    const QModelIndex old = dropMarkerIndex;
    dropMarkerIndex = index;
    dropAbove = above;
    if (old.isValid() && old != index)
        emit dataChanged(old, old, {DropAboveRole});
    if (index.isValid())
        emit dataChanged(index, index, {DropAboveRole});
}

void LUGroupsModel::clearDropMarker()
{
    setDropMarker(QModelIndex(), false);
}

// Returns 1 for the upper half, 0 for the lower and -1 for the middle line of a row with odd
// height. QRect::bottom() is top plus height minus 1, hence the + 1. For top 0 and bottom 20, half
// is 10: y 0 to 9 gives 1, 10 gives -1, 11 to 20 gives 0.
int LUGroupsModel::dropZone(const QRect &rowRect, int y)
{
    const int half = (rowRect.bottom() - rowRect.top() + 1) / 2;
    if (y - rowRect.top() < half)
        return 1;
    if (rowRect.bottom() - y < half)
        return 0;
    return -1;
}

bool LUGroupsModel::isOwnDragSource(const QObject *source, const char *className)
{
    return source && source->isWidgetType() && source->inherits(className);
}

QStringList LUGroupsModel::mimeTypes() const
{
    return {NodeMimeType};
}

// Packs each node as a 32-bit type and a 64-bit ID, 12 bytes, in the order indexesFromMimeData()
// reads them. With IDs instead of pointers, a node removed during the drag is simply not found
// later.
QMimeData *LUGroupsModel::mimeData(const QModelIndexList &indexes) const
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    for (const QModelIndex &index : indexes) {
        const int type = itemType(index);
        qint64 id = -1;
        if (type == ItemGroup)
            id = static_cast<LUGroup *>(index.internalPointer())->ID;
        else if (type == ItemGroupDevice)
            id = static_cast<LUGroupDevice *>(index.internalPointer())->ID;
        else if (type == ItemChannel)
            id = static_cast<LUGroupChannel *>(index.internalPointer())->ID;
        else
            continue;
        out << qint32(type) << id;
    }
    auto *data = new QMimeData;
    data->setData(NodeMimeType, payload);
    return data;
}

// Looks each pair up in the present tree. Results follow the order of the payload, and a pair
// without a matching node adds nothing.
QModelIndexList LUGroupsModel::indexesFromMimeData(const QMimeData *data) const
{
    QModelIndexList found;
    if (!data || !data->hasFormat(NodeMimeType))
        return found;
    const QByteArray payload = data->data(NodeMimeType);
    QDataStream in(payload);
    while (!in.atEnd()) {
        qint32 type = 0;
        qint64 id = -1;
        in >> type >> id;
        // A payload cut off in the middle of a pair ends the loop but keeps the indexes found so
        // far.
        if (in.status() != QDataStream::Ok)
            break;
        for (LUGroup *group : m_groups) {
            if (type == ItemGroup && group->ID == id) {
                found.append(groupIndex(group));
                break;
            }
            for (LUGroupDevice *node : group->groupDevices()) {
                if (type == ItemGroupDevice && node->ID == id)
                    found.append(groupDeviceIndex(node));
                if (type != ItemChannel)
                    continue;
                for (LUGroupChannel *channel : node->channels()) {
                    if (channel->ID == id)
                        found.append(channelIndex(channel));
                }
            }
        }
    }
    return found;
}
