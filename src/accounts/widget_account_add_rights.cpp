// The user editor's channel and device rights: the entries behind the tree
// and the device list, how a right is shown, ticked, defaulted and taken
// back from the view, and the writing of the user with his rights.
#include "accounts/widget_account_add.h"

#include "accounts/lurightlistwidget.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "data/channelrighttable.h"
#include "data/dataservices.h"
#include "data/devicerighttable.h"
#include "data/luchannelright.h"
#include "data/ludeviceright.h"
#include "data/ludevicesmodel.h"
#include "data/lugroup.h"
#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"
#include "data/lugroupsmodel.h"
#include "data/luuser.h"
#include "data/luuserbaseright.h"
#include "data/luusersmodel.h"
#include "data/userbaserighttable.h"
#include "device/ludevice.h"
#include "widgets/lucombobox.h"
#include "widgets/widget_playback_grouptree.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolTip>

#include <memory>

namespace {

// These numbers repeat those in widget_account_add.cpp and have to change together with them,
// since the rows there and the commit here index the same flag lists.
constexpr int PlaybackFlag = 4;
constexpr int DownloadRecordFlag = 5;
constexpr int CombinedPlaybackEdition = 31;
constexpr int NameRefusedText = 772;

// Keeps a plain pointer on the items of both views. On channels and on the device list it is a
// RightEntry owned by m_entries; on the tree's group and device nodes it points to another type,
// so storedEntry must not be used on those.
const int EntryRole = Qt::UserRole;

RightEntry *storedEntry(const QTreeWidgetItem *item)
{
    return item ? static_cast<RightEntry *>(item->data(0, EntryRole).value<void *>()) : nullptr;
}

RightEntry *storedEntry(const QListWidgetItem *item)
{
    return item ? static_cast<RightEntry *>(item->data(EntryRole).value<void *>()) : nullptr;
}

QList<bool> allFlags(int count, bool on)
{
    return QList<bool>(count, on);
}

// A user's rows of one rights table as (key, flags), in table order.
struct Row
{
    // The GroupChannelID for channel rights, the DeviceID for device rights.
    qint64 key;
    QList<bool> flags;
};

// The rights arrive as objects that this function has to delete, so key and flags are copied out
// first.
QList<Row> channelRows(const LUUser &user)
{
    QList<Row> rows;
    const QList<LUChannelRight *> rights = user.channelRights();
    for (const LUChannelRight *r : rights)
        rows << Row{r->GroupChannelID, r->flags()};
    qDeleteAll(rights);
    return rows;
}

QList<Row> deviceRows(const LUUser &user)
{
    QList<Row> rows;
    const QList<LUDeviceRight *> rights = user.deviceRights();
    for (const LUDeviceRight *r : rights)
        rows << Row{r->DeviceID, r->flags()};
    qDeleteAll(rights);
    return rows;
}

// The flags of the first or the last row for the key; null when none.
const QList<bool> *findRow(const QList<Row> &rows, qint64 key, bool last)
{
    // The result points into rows, so the list must outlive it. With rows for the keys 7, 9, 7 and
    // a search for 7, the first row is found when last is false and the third when it is true.
    const QList<bool> *found = nullptr;
    for (const Row &row : rows) {
        if (row.key != key)
            continue;
        found = &row.flags;
        if (!last)
            break;
    }
    return found;
}

// The function rights of a user; empty when they cannot be read.
QList<bool> baseFlagsOf(const LUUser &user)
{
    std::unique_ptr<LUUserBaseRight> rights(UserBaseRightTable().getRight(user));
    return rights ? rights->flags() : QList<bool>();
}

// Also serves as the test for the kind of an entry: callers compare the result with
// LUDeviceRight::FlagCount. That works only while the device and channel counts differ. The object
// is read here, so it must still be alive.
int flagCount(const RightEntry &entry)
{
    return qobject_cast<LUDevice *>(entry.object) ? LUDeviceRight::FlagCount
                                                   : LUChannelRight::FlagCount;
}

void enableItem(QTreeWidgetItem *item, bool enabled)
{
    if (!item)
        return;
    const Qt::ItemFlags flags = enabled ? item->flags() | Qt::ItemIsEnabled
                                        : item->flags() & ~Qt::ItemIsEnabled;
    // Setting flags reports an item change even when they are the same, and for the tree that
    // would run itemChangedResponse for nothing.
    if (flags != item->flags())
        item->setFlags(flags);
}

void enableItem(QListWidgetItem *item, bool enabled)
{
    const Qt::ItemFlags flags = enabled ? item->flags() | Qt::ItemIsEnabled
                                        : item->flags() & ~Qt::ItemIsEnabled;
    if (flags != item->flags())
        item->setFlags(flags);
}

void setState(QTreeWidgetItem *item, Qt::CheckState state)
{
    item->setCheckState(0, state);
}

void setState(QListWidgetItem *item, Qt::CheckState state)
{
    item->setCheckState(state);
}

bool twoLevelPermission()
{
    return Service::getSettings()->twoLevelPermission.value();
}

template <typename Item> void setTicked(Item *item, bool ticked)
{
    setState(item, ticked ? Qt::Checked : Qt::Unchecked);
}

} // namespace

// Only a leaf two levels down is a channel. The depth test keeps group and device nodes out, whose
// stored pointer is no RightEntry. A device without channels is a leaf as well, but has no
// grandparent. Items in channelItems pass the test, which is why callers dereference the result
// for them directly.
RightEntry *Widget_Account_Add::entryOf(const QTreeWidgetItem *channelItem)
{
    return channelItem && channelItem->childCount() == 0 && channelItem->parent() &&
                   channelItem->parent()->parent()
               ? storedEntry(channelItem)
               : nullptr;
}

RightEntry *Widget_Account_Add::entryOf(const QListWidgetItem *deviceItem)
{
    return storedEntry(deviceItem);
}

// Builds group, device and channel levels from the groups model and makes one entry per channel.
// Values and limits stay empty until prepareRights or loadEditedRights fills them.
void Widget_Account_Add::buildRightTree()
{
    m_pTreeGroup->setHeaderHidden(true);
    const LUGroupsModel *groups = Service::getGroupsModel();
    if (!groups)
        return;
    const Qt::ItemFlags flags = Qt::ItemIsUserCheckable | Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    auto makeItem = [&](QTreeWidgetItem *item, const QString &name, void *data) {
        item->setText(0, name);
        item->setFlags(flags);
        item->setCheckState(0, Qt::Unchecked);
        item->setData(0, EntryRole, QVariant::fromValue(data));
        return item;
    };
    for (LUGroup *group : groups->groups()) {
        QTreeWidgetItem *groupItem = makeItem(new QTreeWidgetItem, group->Name, group);
        groupItems << groupItem;
        for (LUGroupDevice *node : group->groupDevices()) {
            QTreeWidgetItem *nodeItem =
                makeItem(new QTreeWidgetItem(groupItem), node->Name, node);
            deviceNodeItems << nodeItem;
            for (LUGroupChannel *channel : node->channels()) {
                auto entry = std::make_unique<RightEntry>();
                entry->object = channel;
                entry->objectId = channel->ID;
                channelItems << makeItem(new QTreeWidgetItem(nodeItem), channel->Name,
                                         entry.get());
                // Moving the unique_ptr leaves the entry itself where it is, so the pointer stored
                // on the item stays valid, also when the vector grows.
                m_entries.push_back(std::move(entry));
            }
        }
    }
    // The group items were made without a parent, so they and their branches join the tree only
    // here.
    m_pTreeGroup->addTopLevelItems(groupItems);
}

void Widget_Account_Add::fillDeviceList()
{
    const LUDevicesModel *devices = Service::getDevicesModel();
    if (!devices)
        return;
    for (LUDevice *device : devices->devices()) {
        auto entry = std::make_unique<RightEntry>();
        entry->object = device;
        entry->objectId = device->ID;
        auto *item = new QListWidgetItem(device->Name, deviceList);
        item->setData(EntryRole, QVariant::fromValue<void *>(entry.get()));
        // Items start disabled; showRight enables those whose right may be granted once a device
        // right becomes current.
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
        item->setSizeHint(QSize(0, 20));
        deviceItems << item;
        m_entries.push_back(std::move(entry));
    }
}

// Fills the entries from one user's own rights, either as the creator of a new user or, with
// passwordOnly set, to show a user his own. The flag must therefore be set before the call. Where
// a creator has several rows for a key, the last one counts.
void Widget_Account_Add::prepareRights(const LUUser &user)
{
    const bool super = user.Type == LUUser::SuperUser;
    const QList<Row> channels = super ? QList<Row>() : channelRows(user);
    const QList<Row> devices = super ? QList<Row>() : deviceRows(user);
    for (const auto &entry : m_entries) {
        const int count = flagCount(*entry);
        if (super) {
            // A super user holds every channel and device flag without a stored row, so his tables
            // are not even read.
            entry->value = entry->limit = allFlags(count, true);
            continue;
        }
        const bool isDevice = count == LUDeviceRight::FlagCount;
        const QList<bool> *row = findRow(isDevice ? devices : channels, entry->objectId, true);
        if (passwordOnly) {
            // Only shown: the user's own rights as he holds them.
            entry->value = row ? *row : allFlags(count, false);
            // The full limit lets showChannelItem and showRight display the ticks as they are;
            // passwordOnly keeps the items disabled.
            entry->limit = allFlags(count, true);
            continue;
        }
        // Nobody hands on what he does not hold himself: without a row the
        // creator holds nothing there, and the writers would drop it anyway.
        entry->value = row ? *row : allFlags(count, false);
        entry->limit = row ? *row : QList<bool>();
    }
    // Function rights are read from the table for a super user too; unlike channel and device
    // rights they are not assumed.
    baseRights.value = baseFlagsOf(user);
    baseRights.limit = baseRights.value;
    if (baseRights.value.isEmpty())
        baseRights.value = allFlags(LUUserBaseRight::FlagCount, false);
}

// Values come from the edited user and limits from his parent, not from whoever is logged in.
// Editing oneself is the exception: there are no changes to limit, so the user's own rights are
// just loaded for display.
void Widget_Account_Add::loadEditedRights(const LUUser &edited)
{
    const LUUser *current = Service::getCurUser();
    if (current && edited.ID == current->ID) {
        passwordOnly = true;
        prepareRights(edited);
        return;
    }
    // The unique_ptr deletes the parent object on return; its rows are copied into local lists
    // below.
    std::unique_ptr<LUUser> parent(edited.parentUser());
    const bool parentIsSuper = parent && parent->Type == LUUser::SuperUser;
    const QList<Row> parentChannels =
        parent && !parentIsSuper ? channelRows(*parent) : QList<Row>();
    const QList<Row> parentDevices = parent && !parentIsSuper ? deviceRows(*parent) : QList<Row>();
    const QList<Row> ownChannels = channelRows(edited);
    const QList<Row> ownDevices = deviceRows(edited);
    for (const auto &entry : m_entries) {
        const int count = flagCount(*entry);
        const bool isDevice = count == LUDeviceRight::FlagCount;
        // The user's own value comes from the first matching row, while the parent's limit further
        // down comes from the last one.
        const QList<bool> *own = findRow(isDevice ? ownDevices : ownChannels, entry->objectId, false);
        entry->value = own ? *own : allFlags(count, false);
        if (parentIsSuper) {
            entry->limit = allFlags(count, true);
        } else {
            // A parent without a row (or none at all) may grant nothing here.
            const QList<bool> *limit =
                findRow(isDevice ? parentDevices : parentChannels, entry->objectId, true);
            // With own flags 1, 1, 0 and a parent's 1, 0, 1 the first right shows ticked, the
            // second disabled and unticked, and the third free to tick. Left alone, grantable
            // writes 1, 0, 0.
            entry->limit = limit ? *limit : QList<bool>();
        }
    }
    baseRights.value = baseFlagsOf(edited);
    // The parent may well grant rights although the user's own could not be read. commitRight then
    // writes by index, which needs a list of full length.
    if (baseRights.value.isEmpty())
        baseRights.value = allFlags(LUUserBaseRight::FlagCount, false);
    baseRights.limit = parent ? baseFlagsOf(*parent) : QList<bool>();
}

void Widget_Account_Add::setChannelItemEnabled(QTreeWidgetItem *item, bool enabled)
{
    enableItem(item, enabled);
    if (!enabled && passwordOnly) {
        // Nothing can be ticked at all: neither may the device or the group.
        enableItem(item->parent(), false);
        enableItem(item->parent() ? item->parent()->parent() : nullptr, false);
    }
}

void Widget_Account_Add::showChannelItem(QTreeWidgetItem *item, const RightEntry &entry, int flag)
{
    if (entry.mayGrant(flag)) {
        // The tick still shows what the user holds; only the means to change it is taken away.
        if (passwordOnly)
            setChannelItemEnabled(item, false);
        else
            enableItem(item, true);
        setTicked(item, entry.value.value(flag));
    } else {
        enableItem(item, false);
        // Just the view loses the tick. The entry keeps its value, and grantable masks it when the
        // rights are written.
        setTicked(item, false);
    }
}

void Widget_Account_Add::summarizeRights()
{
    for (int row = 0; row < m_pListPrivilege->count(); ++row) {
        const int category = categoryOf(row);
        if (category == FunctionRight)
            continue;
        const int flag = flagOf(row);
        bool any = false;
        // A row is ticked as soon as one entry of its kind holds the flag, whatever the limit
        // says. The comparison pairs device entries with device rows and channel entries with
        // channel rows.
        for (const auto &entry : m_entries)
            if ((flagCount(*entry) == LUDeviceRight::FlagCount) == (category == DeviceRight) &&
                entry->value.value(flag))
                any = true;
        setTicked(m_pListPrivilege->item(row), any);
    }
    // The signals are not connected yet, so selecting the row does not show its right. The loop
    // does that by hand, and the 0 it passes is the flag of row 0.
    m_pListPrivilege->setCurrentRow(0);
    for (QTreeWidgetItem *item : std::as_const(channelItems))
        showChannelItem(item, *entryOf(item), 0);
    showPane(ChannelRight);
    // Rows can still be selected to look at their rights, but a release no longer toggles a tick.
    if (editedUser && passwordOnly)
        m_pListPrivilege->clickable = false;
}

// Loads the views from the entries for one right and overwrites the ticks they held. Ticks of the
// previous row must have been committed before.
void Widget_Account_Add::showRight(QListWidgetItem *row)
{
    const int rowIndex = m_pListPrivilege->row(row);
    const int category = categoryOf(rowIndex);
    const int flag = flagOf(rowIndex);
    m_pTreeGroup->expandAll();
    showPane(category);
    if (category == FunctionRight) {
        showFunctionRight(row, flag);
        return;
    }
    if (category == ChannelRight) {
        for (QTreeWidgetItem *item : std::as_const(channelItems)) {
            showChannelItem(item, *entryOf(item), flag);
            item->setHidden(false);
        }
        return;
    }
    for (QListWidgetItem *item : std::as_const(deviceItems)) {
        const RightEntry &entry = *entryOf(item);
        const bool may = entry.mayGrant(flag);
        // In password-only mode the items stay disabled but keep showing the rights held.
        enableItem(item, may && !passwordOnly);
        setTicked(item, may && entry.value.value(flag));
    }
}

// Spreads a state over all items of a right. Ticking changes just the views and leaves storing to
// commitRight; Defaults also writes the entries, since the next row of the loop in
// defaultUserRight reuses the same tree items.
void Widget_Account_Add::applyRightState(Qt::CheckState state, QListWidgetItem *row,
                                         ApplyMode mode)
{
    const int rowIndex = m_pListPrivilege->row(row);
    const int category = categoryOf(rowIndex);
    const int flag = flagOf(rowIndex);
    if (category == FunctionRight) {
        // A function right has no items to spread to. When ticked by hand, its row already holds
        // the new state and commitRight reads it from there.
        if (mode == ApplyMode::Defaults)
            applyFunctionDefault(row, flag);
        return;
    }
    showPane(category);
    const bool defaults = mode == ApplyMode::Defaults;
    bool granted = false;
    auto apply = [&](auto *item, RightEntry &entry, auto enable) {
        // Ticking skips items that may not be granted, which showRight has left disabled and
        // unticked. Defaults has to set that itself, because the items may still show another
        // right.
        if (!entry.mayGrant(flag)) {
            if (defaults) {
                enable(item, false);
                setTicked(item, false);
            }
            return;
        }
        if (defaults) {
            enable(item, true);
            entry.value[flag] = true;
            granted = true;
        }
        // For channels this runs itemChangedResponse, which may change the tick of the current row
        // midway. Unticking three channels of a device gives counts of 2, 1 and 0, so the row goes
        // back to ticked before it ends unticked. The state applied is a copy and does not follow
        // that.
        setState(item, state);
    };
    if (category == ChannelRight) {
        for (QTreeWidgetItem *item : std::as_const(channelItems))
            apply(item, *entryOf(item), [](QTreeWidgetItem *i, bool on) { enableItem(i, on); });
    } else {
        for (QListWidgetItem *item : std::as_const(deviceItems))
            apply(item, *entryOf(item), [](QListWidgetItem *i, bool on) { enableItem(i, on); });
    }
    // The row is ticked if at least one item could be granted; with none its tick is left alone.
    if (granted)
        setTicked(row, true);
}

// Reads the ticks of the shared views back into the entries for this row's flag. It is correct
// only while the views still show this right, so it has to run before showRight loads another one.
void Widget_Account_Add::commitRight(QListWidgetItem *row)
{
    if (passwordOnly)
        return;
    const int rowIndex = m_pListPrivilege->row(row);
    const int category = categoryOf(rowIndex);
    const int flag = flagOf(rowIndex);
    if (category == FunctionRight) {
        if (baseRights.mayGrant(flag))
            baseRights.value[flag] = row->checkState() == Qt::Checked;
        return;
    }
    // This edition shows one row for playback and download, so its tick has to be stored under
    // both flags.
    const bool combined = category == ChannelRight && flag == PlaybackFlag &&
                          Service::getSettings()->editionFlag(CombinedPlaybackEdition);
    auto take = [&](RightEntry &entry, Qt::CheckState state) {
        // An item that may not be granted is shown unticked whatever its value, so its tick says
        // nothing about the stored right and is not taken.
        if (!entry.mayGrant(flag))
            return;
        entry.value[flag] = state == Qt::Checked;
        // Written without asking for the download limit; grantable still removes it if only
        // playback may be granted.
        if (combined)
            entry.value[DownloadRecordFlag] = state == Qt::Checked;
    };
    if (category == ChannelRight) {
        for (QTreeWidgetItem *item : std::as_const(channelItems))
            take(*entryOf(item), item->checkState(0));
    } else {
        for (QListWidgetItem *item : std::as_const(deviceItems))
            take(*entryOf(item), item->checkState());
    }
}

void Widget_Account_Add::itemChangedResponse(QTreeWidgetItem *item, int)
{
    const RightEntry *changed = entryOf(item);
    // Changes of group and device nodes end here, as they have no entry.
    if (!changed)
        return;
    const int row = m_pListPrivilege->currentRow();
    if (categoryOf(row) != ChannelRight || passwordOnly)
        return;
    const int flag = flagOf(row);
    // Only the channels of the changed one's device count.
    int ticked = 0;
    QTreeWidgetItem *device = item->parent();
    // The row follows this device: with two of its four channels ticked, unticking one leaves a
    // count of 1 and the row ticked, unticking the other gives 0 and clears it. Channels that may
    // not be granted are not counted.
    for (int i = 0; i < device->childCount(); ++i) {
        const QTreeWidgetItem *sibling = device->child(i);
        const RightEntry *entry = entryOf(sibling);
        if (entry && entry->mayGrant(flag) && sibling->checkState(0) == Qt::Checked)
            ++ticked;
    }
    if (QListWidgetItem *current = m_pListPrivilege->currentItem()) {
        const Qt::CheckState state = ticked > 0 ? Qt::Checked : Qt::Unchecked;
        // A state set by code raises no itemStateChanged, so this does not spread back over the
        // channels.
        if (current->checkState() != state)
            current->setCheckState(state);
    }
}

// The counterpart of offerTypes, with -1 for no valid choice. Position 0 means Administrator to a
// super user but Operator to an administrator; position 1 exists only in the super user's list. A
// change to the order of the entries there has to be repeated here.
int Widget_Account_Add::newUserType() const
{
    const int position = m_pCbUserType->currentIndex();
    if (twoLevelPermission())
        return position == 0 && m_pCbUserType->count() > 0 ? LUUser::Operator : -1;
    const LUUser *current = Service::getCurUser();
    if (position == 0 && current && m_pCbUserType->count() > 0) {
        if (current->Type == LUUser::SuperUser)
            return LUUser::Administrator;
        if (current->Type == LUUser::Administrator)
            return LUUser::Operator;
        return -1;
    }
    return position == 1 ? LUUser::Operator : -1;
}

// Runs as the callback of addUser and modifyUser and uses the ID of the user they pass in. It
// stops at the first table that fails and returns false.
bool Widget_Account_Add::writeRights(const LUUser &user)
{
    LUUserBaseRight base;
    base.setFlags(baseRights.grantable());
    if (twoLevelPermission()) {
        // Under the two-level setting only the super user manages devices
        // and groups.
        base.DeviceOP = false;
        base.GroupOP = false;
    }
    if (!UserBaseRightTable().updateRight(user, base))
        return false;

    // Every entry is written within its limit, so an entry that may not be
    // granted is stored as denied rather than left as it was.
    std::vector<std::unique_ptr<LUChannelRight>> ownedChannels;
    std::vector<std::unique_ptr<LUDeviceRight>> ownedDevices;
    // The writers take lists of plain pointers. The two vectors above own the rows and keep them
    // alive until both writers have returned.
    QList<LUChannelRight *> channels;
    QList<LUDeviceRight *> devices;
    for (const auto &entry : m_entries) {
        if (flagCount(*entry) == LUDeviceRight::FlagCount) {
            auto row = std::make_unique<LUDeviceRight>();
            row->UserID = user.ID;
            row->DeviceID = entry->objectId;
            row->setFlags(entry->grantable());
            devices << row.get();
            ownedDevices.push_back(std::move(row));
        } else {
            auto row = std::make_unique<LUChannelRight>();
            row->UserID = user.ID;
            row->GroupChannelID = entry->objectId;
            row->setFlags(entry->grantable());
            channels << row.get();
            ownedChannels.push_back(std::move(row));
        }
    }
    // If the channel rights fail, the device rights are not attempted.
    return ChannelRightTable().writeRights(user, channels) &&
           DeviceRightTable().writeRights(user, devices);
}

void Widget_Account_Add::writeNewUser(int type)
{
    // The current row's ticks are still only in the views, because a row is otherwise committed
    // when another becomes current. Without this the last right edited would be written with its
    // old value.
    if (QListWidgetItem *current = m_pListPrivilege->currentItem())
        commitRight(current);
    const LUUser *creator = Service::getCurUser();
    auto *user = new LUUser;
    user->Name = m_pEdtUserName->text();
    user->setPassword(m_pEdtPassword->text());
    user->Type = quint8(type);
    // The creator becomes the parent; -1 stands for none when nobody is logged in.
    user->ParentUserID = creator ? creator->ID : -1;
    const int result = Service::getUsersModel()->addUser(
        user, [this](const LUUser &written) { return writeRights(written); });
    // A result of -2 is shown at the name field, where the user can correct it; other failures get
    // the general message. In both cases the form stays open with its input.
    if (result == -2) {
        QToolTip::showText(m_pEdtUserName->mapToGlobal(QPoint(0, 0)),
                           languageText(NameRefusedText), m_pEdtUserName);
        m_pEdtUserName->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (result != 0) {
        reportNotSaved();
        return;
    }
    emit doneRequest(RESULT_YES, nullptr);
}

void Widget_Account_Add::writeEditedUser()
{
    if (QListWidgetItem *current = m_pListPrivilege->currentItem())
        commitRight(current);
    // Works on a separate object, so a failed write does not put the new password on editedUser.
    LUUser edited;
    edited.assign(*editedUser);
    // An empty field leaves the password taken over by assign; validate has already made sure that
    // the confirm field is empty too.
    if (!m_pEdtPassword->text().isEmpty())
        edited.setPassword(m_pEdtPassword->text());
    // The user and his rights go through one call, so a failure reported for either ends in the
    // same message and the editor stays open.
    const int result = Service::getUsersModel()->modifyUser(
        edited, [this](const LUUser &written) { return writeRights(written); });
    if (result != 0) {
        reportNotSaved();
        return;
    }
    emit doneRequest(RESULT_YES, nullptr);
}
