/*
 * Shows the group tree and lets the user add, rename, delete, fold, sort and drag its nodes.
 * Rename and delete share one path: check the group right, ask the user, test that the node still
 * exists, then change the groups model; renaming a group device also renames its device in the
 * devices model. During a drag, move events fold the tree to suit the dragged kind and mark a
 * target in the model, and the drop works the target out again before moving the node.
 * m_dragPreparation remembers the last folding between events.
 */
#include "groupview.h"

#include "deviceprompts.h"
#include "widget_device_group_input.h"

#include "core/languagetable.h"
#include "data/dataservices.h"
#include "data/lucuruserright.h"
#include "data/ludevicesmodel.h"
#include "data/lugroup.h"
#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"
#include "data/lugroupsmodel.h"
#include "data/lurecordschemodelmanager.h"
#include "data/openviews.h"
#include "device/ludevice.h"
#include "widgets/qindicatorlinedelegate.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QScrollBar>

namespace {

constexpr int NoRightText = 1482;
// Within this distance of the top or bottom edge a drag scrolls the tree.
constexpr int ScrollMargin = 20;

int kindOf(const QModelIndex &index)
{
    const auto *model = qobject_cast<const LUGroupsModel *>(index.model());
    return model ? model->itemType(index) : LUGroupsModel::ItemInvalid;
}

} // namespace

GroupView::GroupView(QWidget *parent) : QTreeView(parent)
{
    m_groups = Service::getGroupsModel();
    m_menu = new QMenu(this);
    connect(m_menu->addAction(languageText(1625)), &QAction::triggered, this,
            &GroupView::expandGroup);
    connect(m_menu->addAction(languageText(1626)), &QAction::triggered, this,
            &GroupView::collapseGroup);
    connect(m_menu->addAction(languageText(1628)), &QAction::triggered, this,
            qOverload<>(&GroupView::modifyItem));
    connect(m_menu->addAction(languageText(1629)), &QAction::triggered, this,
            &GroupView::deleteItem);

    header()->hide();
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &GroupView::slotCustomContextMenu);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    setItemDelegate(new QIndicatorLineDelegate(this));
    setModel(m_groups);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIconSize(QSize(25, 25));
    // Needs the model set above, since setModel replaces the selection model that holds the
    // current index.
    if (m_groups)
        setCurrentIndex(m_groups->firstGroupIndex());
}

bool GroupView::mayEdit() const
{
    const LUCurUserRight *rights = Service::getCurUserRight();
    return rights && rights->hasGroupRight();
}

// --- editing ---------------------------------------------------------------

void GroupView::addGroup()
{
    if (!m_groups)
        return;
    if (!mayEdit()) {
        DevicePrompts::tell(NoRightText);
        return;
    }
    QString name;
    if (!Widget_Device_Group_Input::askName(159, QString(), &name, this))
        return;
    if (LUGroup *group = m_groups->addGroup(name))
        setCurrentIndex(m_groups->groupIndex(group));
}

void GroupView::modifyItem()
{
    modifyItem(currentIndex());
}

void GroupView::modifyItem(const QModelIndex &index)
{
    if (!m_groups || !index.isValid())
        return;
    if (!mayEdit()) {
        DevicePrompts::tell(NoRightText);
        return;
    }
    // The node may go while the prompt is open, so it is held as a persistent index, which turns
    // invalid when the node is removed; it is tested before the name is used.
    const QPersistentModelIndex node(index);
    QString name;
    if (!Widget_Device_Group_Input::askName(1628, index.data(Qt::DisplayRole).toString(), &name,
                                            this) ||
        !node.isValid())
        return;
    if (m_groups->itemType(node) != LUGroupsModel::ItemGroupDevice) {
        m_groups->renameItem(node, name);
        return;
    }
    // The device takes the name too, so it is checked against the other
    // devices before anything is renamed.
    const auto *groupDevice = qobject_cast<LUGroupDevice *>(m_groups->itemFromIndex(node));
    LUDevicesModel *devices = Service::getDevicesModel();
    LUDevice *device =
        groupDevice && devices ? devices->deviceById(groupDevice->DeviceID) : nullptr;
    if (device && devices->isNameUsed(device->ID, name, true)) {
        DevicePrompts::tell(980);
        return;
    }
    if (m_groups->renameItem(node, name) != 0 || !device || device->Name == name)
        return;
    // The new name goes to the model in a working copy with its session cleared. The listed device
    // is not written here, and refresh names that listed one, not the copy, which ends with this
    // function.
    LUDevice renamed;
    renamed = *device;
    renamed.ID = device->ID;
    renamed.Name = name;
    renamed.clearSession();
    if (devices->modifyDevice(&renamed) == 0)
        emit refresh({device}, LUDevicesModel::RefreshChanged);
}

void GroupView::deleteItem()
{
    const QPersistentModelIndex node(currentIndex());
    if (!m_groups || !node.isValid()) {
        DevicePrompts::tell(155);
        return;
    }
    if (!mayEdit()) {
        DevicePrompts::tell(NoRightText);
        return;
    }
    OpenViews *views = OpenViews::installed();
    // Plain pointers, used after the prompt only behind a fresh test of node. The kind decides
    // which of the three below is set, so at most one is non-null.
    QObject *item = m_groups->itemFromIndex(node);
    const int kind = m_groups->itemType(node);
    auto *group = kind == LUGroupsModel::ItemGroup ? qobject_cast<LUGroup *>(item) : nullptr;
    auto *groupDevice =
        kind == LUGroupsModel::ItemGroupDevice ? qobject_cast<LUGroupDevice *>(item) : nullptr;
    auto *channel =
        kind == LUGroupsModel::ItemChannel ? qobject_cast<LUGroupChannel *>(item) : nullptr;
    int message = 158;
    if (views) {
        if ((group && views->isGroupInUse(group)) ||
            (groupDevice && views->isGroupDeviceInUse(groupDevice)))
            message = 156;
        else if (channel && views->isChannelInUse(channel))
            message = 157;
    }
    if (!DevicePrompts::askYes(message, 1630) || !node.isValid())
        return;
    // The views let go of the channels before the nodes go.
    if (views) {
        if (group)
            views->closeGroup(group);
        else if (groupDevice)
            views->closeGroupDevice(groupDevice);
        else if (channel)
            views->closeChannel(channel);
    }
    // Closing the views may have changed the tree, so the node is tested once more.
    if (!node.isValid())
        return;
    // Locked after the prompt and the closing of the views, so the mutex is held for the removal
    // and not while the user decides.
    QMutexLocker locker(&LURecordScheModelManager::instance()->mutex);
    m_groups->removeItem(node);
}

void GroupView::setExpandedWithDevices(bool expanded)
{
    const QModelIndex index = currentIndex();
    if (!m_groups || !index.isValid())
        return;
    setExpanded(index, expanded);
    for (const QModelIndex &node : m_groups->groupDeviceIndexesOf(index))
        setExpanded(node, expanded);
}

void GroupView::expandGroup()
{
    setExpandedWithDevices(true);
}

void GroupView::collapseGroup()
{
    setExpandedWithDevices(false);
}

void GroupView::slotCustomContextMenu(const QPoint &pos)
{
    Q_UNUSED(pos);
    // The menu's actions work on the current index, so its kind decides and not what lies under
    // pos. The range test relies on ItemGroup to ItemChannel spanning just the kinds that have a
    // menu.
    const int kind = kindOf(currentIndex());
    if (kind >= LUGroupsModel::ItemGroup && kind <= LUGroupsModel::ItemChannel)
        m_menu->popup(QCursor::pos());
}

void GroupView::sortGroups()
{
    if (!m_groups)
        return;
    m_groups->sortByName();
    // The reset makes the view read the new order; it also drops the expansion and the selection,
    // so the tree comes back folded.
    reset();
    viewport()->update();
}

// --- mouse -----------------------------------------------------------------

void GroupView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    if (!viewport()->rect().contains(pos) || !index.isValid())
        return;
    // visualRect leaves out the indentation, so a double click there, or by a user without the
    // group right, toggles the node instead of renaming it.
    if (visualRect(index).contains(pos) && mayEdit())
        modifyItem(index);
    else
        setExpanded(index, !isExpanded(index));
}

// --- dragging --------------------------------------------------------------

bool GroupView::isOwnMoveDrag(const QDropEvent *event) const
{
    return LUGroupsModel::isOwnDragSource(event->source(), "GroupView") &&
           event->source() == this && (event->possibleActions() & Qt::MoveAction) &&
           event->mimeData()->hasFormat(LUGroupsModel::NodeMimeType);
}

QModelIndex GroupView::draggedIndex(const QDropEvent *event) const
{
    const QModelIndexList dragged = m_groups->indexesFromMimeData(event->mimeData());
    return dragged.size() == 1 ? dragged.first() : QModelIndex();
}

// Opens each group that has rows and closes the group devices, so the devices stay visible as drop
// places and their channels are out of the way.
void GroupView::foldForDevices()
{
    for (const QModelIndex &group : m_groups->groupIndexes()) {
        if (m_groups->rowCount(group) > 0)
            expand(group);
    }
    for (const QModelIndex &node : m_groups->allGroupDeviceIndexes())
        collapse(node);
}

// Folds at most once per kind until the state is reset or the other kind is dragged, so repeated
// move events do not undo expansions made in between. A dragged channel changes nothing.
void GroupView::prepareFor(int draggedKind)
{
    if (draggedKind == LUGroupsModel::ItemGroup && m_dragPreparation != PreparedForGroup) {
        for (const QModelIndex &group : m_groups->groupIndexes())
            collapse(group);
        m_dragPreparation = PreparedForGroup;
    } else if (draggedKind == LUGroupsModel::ItemGroupDevice &&
               m_dragPreparation != PreparedForDevice) {
        foldForDevices();
        m_dragPreparation = PreparedForDevice;
    }
}

// Where a group device lands when the pointer is over a group or a group
// device: the line goes where the device will appear.
QModelIndex GroupView::deviceReference(const QModelIndex &hovered, int zone) const
{
    const int kind = m_groups->itemType(hovered);
    if (kind == LUGroupsModel::ItemChannel)
        return hovered.parent();
    if (kind == LUGroupsModel::ItemGroupDevice) {
        // Zone 1 is the one dropTargetAt turns into above. With device row 1 expanded, its
        // channels lie between it and row 2, so pointing at zone 1 of row 2 gives row 1; with row
        // 1 folded, row 2 itself is the reference.
        if (zone == 1 && hovered.row() > 0) {
            const QModelIndex previous = hovered.sibling(hovered.row() - 1, 0);
            if (isExpanded(previous))
                return previous;
        }
        return hovered;
    }
    // Zone 1 of a group means the end of the group before it: that group's last device, if it is
    // expanded and has one. The first group has none before it, so the result is invalid and
    // nothing can be dropped there.
    if (zone == 1) {
        auto *group = qobject_cast<LUGroup *>(m_groups->itemFromIndex(hovered));
        LUGroup *previous = m_groups->previousGroup(group);
        if (!previous)
            return {};
        const QModelIndex previousIndex = m_groups->groupIndex(previous);
        LUGroupDevice *last = m_groups->lastGroupDevice(previous);
        if (last && isExpanded(previousIndex))
            return m_groups->groupDeviceIndex(last);
        return hovered;
    }
    // Outside zone 1 an expanded group offers its first device; a folded or empty one stands for
    // itself.
    if (m_groups->rowCount(hovered) > 0 && isExpanded(hovered))
        return m_groups->nthChildIndex(hovered, 0);
    return hovered;
}

GroupView::DropTarget GroupView::dropTargetAt(const QModelIndex &dragged, const QPoint &pos) const
{
    const QModelIndex hovered = indexAt(pos);
    if (!m_groups || !dragged.isValid() || !hovered.isValid())
        return {};
    const int hoveredKind = m_groups->itemType(hovered);
    QModelIndex reference;
    switch (m_groups->itemType(dragged)) {
    case LUGroupsModel::ItemGroup:
        reference = hoveredKind == LUGroupsModel::ItemGroup         ? hovered
                    : hoveredKind == LUGroupsModel::ItemGroupDevice ? hovered.parent()
                                                                    : hovered.parent().parent();
        break;
    case LUGroupsModel::ItemGroupDevice: {
        const int zone = LUGroupsModel::dropZone(visualRect(hovered), pos.y());
        if (zone < 0)
            return {};
        reference = deviceReference(hovered, zone);
        break;
    }
    case LUGroupsModel::ItemChannel:
        // A channel stays in its own group device.
        if (hoveredKind == LUGroupsModel::ItemChannel && hovered.parent() == dragged.parent())
            reference = hovered;
        else if (hovered == dragged.parent())
            reference = m_groups->nthChildIndex(hovered, 0);
        break;
    default:
        break;
    }
    if (!reference.isValid())
        return {};
    // Measured again, because the reference can be another row than the hovered one, and above or
    // below must relate to the row that carries the line.
    const int zone = LUGroupsModel::dropZone(visualRect(reference), pos.y());
    if (zone < 0)
        return {};
    return {reference, zone == 1};
}

void GroupView::autoScroll(const QPoint &pos)
{
    // Moves one step per drag move event. In a viewport 300 high, y 19 scrolls up and y 281 down,
    // while 20 to 280 stay still.
    QScrollBar *bar = verticalScrollBar();
    if (pos.y() < ScrollMargin)
        bar->setValue(bar->value() - bar->singleStep());
    else if (pos.y() > viewport()->height() - ScrollMargin)
        bar->setValue(bar->value() + bar->singleStep());
}

void GroupView::dragEnterEvent(QDragEnterEvent *event)
{
    if (m_groups && isOwnMoveDrag(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void GroupView::dragMoveEvent(QDragMoveEvent *event)
{
    // Refused until a target is found; the old marker is cleared before the search, so a position
    // without a target shows no stale line.
    event->ignore();
    if (!m_groups)
        return;
    m_groups->clearDropMarker();
    const QPoint pos = event->position().toPoint();
    const QModelIndex dragged = draggedIndex(event);
    if (isOwnMoveDrag(event) && dragged.isValid() && indexAt(pos).isValid() &&
        viewport()->rect().contains(pos)) {
        // Folding shifts the rows, so it must come before the target is worked out; dropTargetAt
        // looks up the row under the pointer afresh.
        prepareFor(m_groups->itemType(dragged));
        const DropTarget target = dropTargetAt(dragged, pos);
        if (target.reference.isValid()) {
            event->accept();
            m_groups->setDropMarker(target.reference, target.above);
        }
        autoScroll(pos);
    }
    viewport()->update();
}

void GroupView::dragLeaveEvent(QDragLeaveEvent *event)
{
    if (m_groups)
        m_groups->clearDropMarker();
    viewport()->update();
    event->accept();
}

void GroupView::dropEvent(QDropEvent *event)
{
    event->ignore();
    if (!m_groups)
        return;
    m_groups->clearDropMarker();
    const QPoint pos = event->position().toPoint();
    const QModelIndex dragged = draggedIndex(event);
    if (!isOwnMoveDrag(event) || !dragged.isValid() || !viewport()->rect().contains(pos)) {
        viewport()->update();
        return;
    }
    const int kind = m_groups->itemType(dragged);
    const DropTarget target = dropTargetAt(dragged, pos);
    if (target.reference.isValid()) {
        // Set before accept, which keeps the chosen action; acceptProposedAction would put the
        // proposed one back.
        event->setDropAction(Qt::MoveAction);
        event->accept();
        // The move can shift rows or replace nodes, so both ends are held as persistent indexes;
        // the kind was read before it for the same reason.
        const QPersistentModelIndex source(dragged), reference(target.reference);
        m_groups->moveItem(source, reference, target.above);
        if (kind == LUGroupsModel::ItemGroup) {
            m_dragPreparation = NotPrepared;
        } else if (kind == LUGroupsModel::ItemGroupDevice &&
                   (!source.isValid() || source.parent() != reference.parent())) {
            // Reached when the move made the source index invalid or left it under another parent
            // than the reference; a device that ends beside its reference keeps the folding as it
            // is.
            foldForDevices();
            m_dragPreparation = NotPrepared;
        }
    }
    viewport()->update();
}
