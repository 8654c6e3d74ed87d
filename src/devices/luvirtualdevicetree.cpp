/*
 * Edits virtual devices on working copies and shows them as a tree. Entry i of m_devices and
 * top-level item i describe the same device, and child row k is channel k of that entry, so every
 * insertion or removal has to change both sides. A row loaded from the model points at the stored
 * device, a new row at its own entry. Renames and deletions also set marks on the stored objects,
 * which are remembered so that discardEdits can clear them.
 */
#include "luvirtualdevicetree.h"

#include "channelicons.h"
#include "lurealdevicetree.h"
#include "virtualdeviceedits.h"
#include "widget_device_group_input.h"

#include "core/languagetable.h"
#include "core/userprompt.h"
#include "data/dataservices.h"
#include "data/ludevicesmodel.h"
#include "device/ludevice.h"
#include "device/luvirtualchannel.h"

namespace {

const QString kDeviceIcon = QStringLiteral("device");
const QString kDeviceOffIcon = QStringLiteral("device-offline");
const QString kChannelIcon = QStringLiteral("channel");

// A result other than the named codes is the number of channels added: 1 has a text of its own,
// while 3 is put in front of the general text. For a missing real device, the text depends on
// whether a whole device (channel below 0) or one channel was asked for.
QString importReport(int result, int channel)
{
    switch (result) {
    case VirtualDeviceEdits::ChannelPresent:
        return languageText(595);
    case VirtualDeviceEdits::AllPresent:
        return languageText(594);
    case VirtualDeviceEdits::Full:
        return languageText(592) + QString::number(VirtualDeviceEdits::MaxChannels) +
               languageText(593);
    case VirtualDeviceEdits::NoRealDevice:
        return languageText(channel < 0 ? 590 : 591);
    case 1:
        return languageText(596);
    default:
        return QString::number(result) + languageText(597);
    }
}

} // namespace

LUVirtualDeviceTree::LUVirtualDeviceTree(QWidget *parent) : QTreeWidget(parent)
{
    setUpDeviceTree(this);
    const LUDevicesModel *model = Service::getDevicesModel();
    loadVirtualDevices(model ? model->devices() : QList<LUDevice *>());
}

// After takeDevices the entries belong to the caller and the marks must stay for the result to be
// applied, so nothing is undone here. Otherwise the marks are cleared and the copies freed.
LUVirtualDeviceTree::~LUVirtualDeviceTree()
{
    if (!m_ownsDevices)
        return;
    discardEdits();
    qDeleteAll(m_devices);
}

QString LUVirtualDeviceTree::channelText(const LUDevice *real, int number)
{
    if (!real)
        return languageText(1489) + QString::number(number);
    return QStringLiteral("%1(%2_%3)").arg(languageText(1489), real->Name).arg(number);
}

// Appends to the list and to the tree together, which keeps their indexes equal. The item data may
// name another object than the entry.
QTreeWidgetItem *LUVirtualDeviceTree::appendDeviceItem(LUDevice *entry, LUDevice *itemDevice,
                                                       const QString &icon)
{
    auto *item = new QTreeWidgetItem(QStringList(entry->Name));
    item->setIcon(0, cachedIcon(icon));
    item->setData(0, Qt::UserRole, QVariant::fromValue<QObject *>(itemDevice));
    m_devices << entry;
    addTopLevelItem(item);
    return item;
}

void LUVirtualDeviceTree::appendChannelItem(QTreeWidgetItem *parent, const LUDevice *real,
                                            int number, const QString &icon)
{
    auto *child = new QTreeWidgetItem(parent, QStringList(channelText(real, number)));
    child->setIcon(0, cachedIcon(icon));
}

void LUVirtualDeviceTree::loadVirtualDevices(const QList<LUDevice *> &all)
{
    for (LUDevice *stored : all) {
        if (!stored->IsVirtualDevice)
            continue;
        auto *copy = new LUDevice;
        *copy = *stored;
        // The copy has to carry the stored ID, because storedDeviceOf takes an entry with ID -1
        // for a new device.
        copy->ID = stored->ID;
        copy->clearSession();
        auto *item = new QTreeWidgetItem(QStringList(copy->Name));
        // The row refers to the stored device, not to the copy, so that later edits can find the
        // object to mark.
        item->setData(0, Qt::UserRole, QVariant::fromValue<QObject *>(stored));
        const bool online = stored->getLoginState() == LUDevice::Online;
        bool anyOn = false;
        for (const LUVirtualChannel *channel : copy->virtualChannels()) {
            const QString icon = channelIconName(ChannelIconRule::VirtualLoad, channel->realDevice,
                                                 channel->ChannelNo, online);
            // One channel with the normal icon is enough to show the whole device as available.
            anyOn = anyOn || icon == kChannelIcon;
            appendChannelItem(item, channel->realDevice, channel->ChannelNo + 1, icon);
        }
        item->setIcon(0, cachedIcon(anyOn ? kDeviceIcon : kDeviceOffIcon));
        m_devices << copy;
        addTopLevelItem(item);
    }
    // With no virtual device to show, a new one is offered, so that an import has a target from
    // the start.
    if (topLevelItemCount() == 0) {
        auto *device = new LUDevice;
        device->IsVirtualDevice = true;
        device->Name = languageText(584);
        appendDeviceItem(device, device, kDeviceIcon);
    }
    setCurrentItem(topLevelItem(0));
}

QList<LUDevice *> LUVirtualDeviceTree::takeDevices()
{
    m_ownsDevices = false;
    return m_devices;
}

void LUVirtualDeviceTree::discardEdits()
{
    // A device may be listed because of a rename, a deletion or both, so both marks are cleared
    // whatever was set.
    for (LUDevice *device : std::as_const(m_markedDevices)) {
        VirtualDeviceEdits::setDeleteMark(device, false);
        VirtualDeviceEdits::setPendingName(device, QString());
    }
    for (LUVirtualChannel *channel : std::as_const(m_markedChannels)) {
        if (channel)
            channel->removeMark = false;
    }
    m_markedDevices.clear();
    m_markedChannels.clear();
}

int LUVirtualDeviceTree::importChannels(LUDevice *real, int channel, bool report)
{
    QTreeWidgetItem *target = currentItem();
    if (!target) {
        // Whoever asked, the user learns why nothing happened.
        UserPrompt::tell(languageText(590));
        return VirtualDeviceEdits::NoRealDevice;
    }
    // With a channel row selected, the import goes into the device that row belongs to.
    if (target->parent())
        target = target->parent();
    LUDevice *device = m_devices.value(indexOfTopLevelItem(target));
    const VirtualDeviceEdits::Added added = VirtualDeviceEdits::addChannels(device, real, channel);
    // Rows are added only for the channels that were really taken over, so the children stay in
    // step with the entry's channels. For a real device with ChannelNum 5 and a zero channel,
    // ChannelNo 4 is labelled 0 in a whole import and 5 when picked alone.
    for (const LUVirtualChannel *entry : added.channels) {
        // The extra channel is the last one and is shown as number 0 when
        // the whole device comes along.
        const bool zero = channel < 0 && real->zeroChannel && real->ChannelNum > 0 &&
                          entry->ChannelNo == int(real->ChannelNum) - 1;
        appendChannelItem(
            target, real, zero ? 0 : entry->ChannelNo + 1,
            channelIconName(ChannelIconRule::VirtualImport, real, entry->ChannelNo, false));
    }
    if (report)
        UserPrompt::tell(importReport(added.code, channel));
    return added.code;
}

bool LUVirtualDeviceTree::nameTaken(const QString &name) const
{
    for (int i = 0; i < topLevelItemCount(); ++i) {
        if (topLevelItem(i)->text(0) == name)
            return true;
    }
    return false;
}

void LUVirtualDeviceTree::OnAddDev()
{
    QString name;
    if (!Widget_Device_Group_Input::askName(585, QString(), &name, this))
        return;
    if (nameTaken(name)) {
        UserPrompt::tell(languageText(586));
        return;
    }
    auto *device = new LUDevice;
    device->IsVirtualDevice = true;
    device->Name = name;
    // The new device becomes the current one, so the next import lands in it.
    setCurrentItem(appendDeviceItem(device, device, kDeviceIcon));
}

void LUVirtualDeviceTree::OnModify()
{
    QTreeWidgetItem *item = currentItem();
    if (!item || item->parent())
        return;
    QString name;
    if (!Widget_Device_Group_Input::askName(587, item->text(0), &name, this))
        return;
    if (nameTaken(name)) {
        UserPrompt::tell(languageText(586));
        return;
    }
    // The stored device only gets a pending name; the working copy and the row take the new one at
    // once. A new device has no stored counterpart to mark.
    if (LUDevice *stored = storedDeviceOf(item)) {
        VirtualDeviceEdits::setPendingName(stored, name);
        m_markedDevices << stored;
    }
    m_devices[indexOfTopLevelItem(item)]->Name = name;
    item->setText(0, name);
}

// Gives null for a device created in this tree. Its item points at the entry itself, which is not
// a stored device and must not be marked.
LUDevice *LUVirtualDeviceTree::storedDeviceOf(QTreeWidgetItem *item) const
{
    const LUDevice *entry = m_devices.value(indexOfTopLevelItem(item));
    if (!entry || entry->ID == -1)
        return nullptr;
    return qobject_cast<LUDevice *>(item->data(0, Qt::UserRole).value<QObject *>());
}

// The index is read once, before the row goes, and used for both the row and the entry.
void LUVirtualDeviceTree::removeDevice(QTreeWidgetItem *item)
{
    const int index = indexOfTopLevelItem(item);
    delete takeTopLevelItem(index);
    delete m_devices.takeAt(index);
}

void LUVirtualDeviceTree::OnDelete()
{
    QTreeWidgetItem *item = currentItem();
    if (!item)
        return;
    if (QTreeWidgetItem *deviceItem = item->parent())
        deleteChannel(deviceItem, deviceItem->indexOfChild(item));
    else
        deleteDevice(item);
}

void LUVirtualDeviceTree::deleteChannel(QTreeWidgetItem *deviceItem, int index)
{
    LUDevice *copy = m_devices.value(indexOfTopLevelItem(deviceItem));
    const LUVirtualChannel *channel = copy ? copy->virtualChannels().value(index) : nullptr;
    if (!channel)
        return;
    LUDevice *stored = storedDeviceOf(deviceItem);
    // A channel with ID -1 was added during this editing and has nothing stored behind it, so it
    // goes without a question. The question comes before any change, so that a refusal leaves row,
    // copy and marks as they were.
    if (stored && channel->ID != -1) {
        if (VirtualDeviceEdits::isVirtualChannelInUse(stored, channel) && !UserPrompt::ask(589))
            return;
        // The copy's channel is a different object from the stored one; the ID links the two.
        if (LUVirtualChannel *original = stored->findVirtualChannel(channel->ID)) {
            original->removeMark = true;
            m_markedChannels << original;
        }
    }
    delete deviceItem->takeChild(index);
    VirtualDeviceEdits::removeChannelAt(copy, index);
    // A virtual device does not stay without channels here: removing the last one removes the
    // device too, and a stored device is then marked for deletion.
    if (deviceItem->childCount() > 0)
        return;
    if (stored) {
        VirtualDeviceEdits::setDeleteMark(stored, true);
        m_markedDevices << stored;
    }
    removeDevice(deviceItem);
}

void LUVirtualDeviceTree::deleteDevice(QTreeWidgetItem *deviceItem)
{
    if (LUDevice *stored = storedDeviceOf(deviceItem)) {
        if (VirtualDeviceEdits::isVirtualDeviceInUse(stored) && !UserPrompt::ask(588))
            return;
        VirtualDeviceEdits::setDeleteMark(stored, true);
        // The mark is set and remembered before removeDevice frees the working copy; the stored
        // device itself stays until the result is applied.
        m_markedDevices << stored;
    }
    removeDevice(deviceItem);
}
