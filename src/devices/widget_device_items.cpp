/*
 * Keeps a vertical list of device items in step with the devices model. Each item is built around
 * a model device, and m_DeviceItems and the layout hold the items in the same order. Removals go
 * through discardItem, which unhooks an item at once and deletes it later. Removing a real device
 * also strips the channels it fed from virtual devices, and a virtual device left with none is
 * dropped from both list and model. Code that deletes a device takes its item out first, because
 * the items read their device through a plain pointer.
 */
#include "widget_device_items.h"

#include "deviceprompts.h"
#include "widget_device_item.h"
#include "widget_device_item_titlebar.h"

#include "data/dataservices.h"
#include "data/ludevicesmodel.h"
#include "data/openviews.h"
#include "device/ludevice.h"
#include "device/luvirtualchannel.h"

#include <QVBoxLayout>

#include <algorithm>

Widget_Device_Items::Widget_Device_Items(QWidget *parent) : QWidget(parent)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(1, 1, 1, 1);
    // The trailing stretch stays behind the last item and takes the spare height, so a few items
    // sit at the top instead of spreading out.
    m_layout->addStretch(1);
}

Widget_Device_Items::~Widget_Device_Items() = default;

Widget_Device_Item *Widget_Device_Items::currentItem() const
{
    return m_currentItem;
}

void Widget_Device_Items::setCurrentItem(Widget_Device_Item *item)
{
    m_currentItem = item;
}

void Widget_Device_Items::addDeviceItem(LUDevice *device)
{
    if (!device)
        return;
    // Made as a child of the list: moving a built item under the list
    // walks the list's whole focus chain, which made filling quadratic.
    auto *item = new Widget_Device_Item(device, this, this);
    connect(item, &Widget_Device_Item::deleteVirtualDeviceRequest, this,
            &Widget_Device_Items::deleteVirtualDeviceResponse, Qt::QueuedConnection);
    connect(item, &Widget_Device_Item::modifyVirtualDeviceRequest, this,
            &Widget_Device_Items::modifyVirtualDevRequest);
    // The list size before the append is the layout index just in front of the stretch: with three
    // items at 0 to 2 and the stretch at 3, the new one goes in at 3 and the stretch moves to 4.
    // This holds only while layout and m_DeviceItems change together.
    m_layout->insertWidget(int(m_DeviceItems.size()), item);
    m_DeviceItems.append(item);
}

void Widget_Device_Items::addDeviceItems(const QList<LUDevice *> &devices)
{
    // One layout pass for the whole batch instead of one per item.
    setUpdatesEnabled(false);
    for (LUDevice *device : devices)
        addDeviceItem(device);
    setUpdatesEnabled(true);
}

void Widget_Device_Items::discardItem(Widget_Device_Item *item)
{
    if (m_currentItem == item)
        m_currentItem = nullptr;
    m_DeviceItems.removeOne(item);
    m_layout->removeWidget(item);
    item->retire();
    // Taking a widget out of a layout does not hide it, so without this it would stay painted at
    // its old place until the deferred deletion runs. The qualified name picks QWidget's hide
    // whatever the item class declares itself.
    item->QWidget::hide();
    // The item may be the one whose delete button is being handled.
    item->deleteLater();
}

void Widget_Device_Items::clearItems()
{
    m_currentItem = nullptr;
    // Walks a copy, since discardItem removes each item from m_DeviceItems.
    const QList<Widget_Device_Item *> items = m_DeviceItems;
    for (Widget_Device_Item *item : items)
        discardItem(item);
}

void Widget_Device_Items::showAllChannels()
{
    for (Widget_Device_Item *item : std::as_const(m_DeviceItems))
        item->show();
}

void Widget_Device_Items::hideAllChannels()
{
    for (Widget_Device_Item *item : std::as_const(m_DeviceItems))
        item->hide();
}

void Widget_Device_Items::removeItemAt(int position)
{
    if (position >= 0 && position < m_DeviceItems.size())
        discardItem(m_DeviceItems.at(position));
}

// Discards the first item whose device satisfies match, and nothing when none does. Items without
// a device are passed over, so match never sees null.
template<typename Match>
void Widget_Device_Items::removeFirst(Match match)
{
    for (Widget_Device_Item *item : std::as_const(m_DeviceItems)) {
        if (item->device() && match(item->device())) {
            discardItem(item);
            // Has to leave at once: discardItem has just changed the list this loop is iterating
            // over.
            return;
        }
    }
}

void Widget_Device_Items::removeItemById(qint64 id)
{
    removeFirst([id](const LUDevice *d) { return d->ID == id; });
}

void Widget_Device_Items::removeItemByAddress(const QString &address, quint16 port)
{
    removeFirst([&](const LUDevice *d) { return d->Address == address && d->Port == port; });
}

void Widget_Device_Items::removeItemByDeviceId(const QString &deviceId)
{
    // Without this an empty id would match the first device that has no DeviceID and remove an
    // unrelated item.
    if (deviceId.isEmpty())
        return;
    removeFirst([&](const LUDevice *d) { return d->DeviceID == deviceId; });
}

Widget_Device_Item *Widget_Device_Items::itemById(qint64 id) const
{
    for (Widget_Device_Item *item : m_DeviceItems) {
        if (item->device() && item->device()->ID == id)
            return item;
    }
    return nullptr;
}

// Finds the item by DeviceID when there is one and by address and port otherwise. The device must
// still exist during the call, as its fields are read here and in removeVirtualItemsOf.
void Widget_Device_Items::deleteDeviceResponse(LUDevice *device)
{
    if (!device)
        return;
    if (!device->DeviceID.isEmpty())
        removeItemByDeviceId(device->DeviceID);
    else
        removeItemByAddress(device->Address, device->Port);
    removeVirtualItemsOf({device});
}

void Widget_Device_Items::removeDeviceItems(const QList<LUDevice *> &devices)
{
    for (const LUDevice *device : devices)
        removeItemById(device->ID);
    removeVirtualItemsOf(devices);
}

// A virtual device that loses every channel goes with the real device,
// silently: it would be an empty shell. One that keeps some loses the rest.
void Widget_Device_Items::removeVirtualItemsOf(const QList<LUDevice *> &devices)
{
    QList<LUDevice *> emptied;
    // A copy again, because discardItem may shorten m_DeviceItems during the walk.
    const QList<Widget_Device_Item *> items = m_DeviceItems;
    for (Widget_Device_Item *item : items) {
        LUDevice *virtualDevice = item->device();
        if (!virtualDevice || !virtualDevice->IsVirtualDevice)
            continue;
        const QList<LUVirtualChannel *> entries = virtualDevice->virtualChannels();
        int marked = 0;
        for (int i = 0; i < entries.size(); ++i) {
            const LUVirtualChannel *entry = entries.at(i);
            // An entry counts as fed by a removed device when either its pointer or its stored ID
            // matches, so an entry whose realDevice is not set is still found by ID.
            const bool fed = std::any_of(devices.begin(), devices.end(), [&](const LUDevice *d) {
                return d && (entry->realDevice == d || entry->RealDeviceID == d->ID);
            });
            if (fed) {
                virtualDevice->markVirtualChannel(i, true);
                ++marked;
            }
        }
        if (marked == 0)
            continue;
        // With four entries, four marked drops the whole device, while two marked leaves it with
        // the other two. A virtual device without entries has already been skipped, since nothing
        // was marked.
        if (marked == entries.size()) {
            discardItem(item);
            emptied << virtualDevice;
            continue;
        }
        virtualDevice->removeMarkedVirtualChannels();
        item->refreshFromDevice();
    }
    // The model is told once, after the loop, when no item for these devices is left in the list.
    if (!emptied.isEmpty())
        if (LUDevicesModel *model = Service::getDevicesModel())
            model->removeDevices(emptied, false);
}

void Widget_Device_Items::deleteVirtualDeviceResponse(LUDevice *device)
{
    deleteVirtualDevice(device);
}

void Widget_Device_Items::deleteVirtualDevice(LUDevice *device)
{
    // Queued: the device may have gone since the button was pressed.
    LUDevicesModel *model = Service::getDevicesModel();
    // The contains test compares pointer values only, so it can be asked about a device that has
    // already been destroyed. Nothing may be read through device before it.
    if (!device || !model || !model->devices().contains(device))
        return;
    // Each question can leave time for the device to be destroyed elsewhere. The guard then turns
    // null, and it is tested after every answer before device is used again.
    QPointer<LUDevice> guard(device);
    if (!DevicePrompts::askYes(989, 990) || !guard)
        return;
    const OpenViews *views = OpenViews::installed();
    if (views && views->isDeviceInUse(device) && (!DevicePrompts::askYes(991, 1630) || !guard))
        return;
    // The item goes before the device, and the ID is read while the device still exists.
    removeItemById(device->ID);
    model->removeDevices({device}, false);
}

void Widget_Device_Items::selectDeviceChannel(LUDevice *device, int row)
{
    if (!device)
        return;
    for (Widget_Device_Item *item : std::as_const(m_DeviceItems)) {
        // Matched by ID and not by pointer, so another object carrying the same ID also finds the
        // item.
        if (item->device() && item->device()->ID == device->ID) {
            item->titleBar()->selectItem(row);
            return;
        }
    }
}

void Widget_Device_Items::sortByName()
{
    QList<LUDevice *> devices;
    for (Widget_Device_Item *item : std::as_const(m_DeviceItems)) {
        if (item->device())
            devices << item->device();
    }
    // QString's operator< compares UTF-16 code units: case-sensitive, by
    // character code. Stable, so equal names keep their order.
    std::stable_sort(devices.begin(), devices.end(),
                     [](const LUDevice *a, const LUDevice *b) { return a->Name < b->Name; });
    // The items are rebuilt rather than moved, so the current item is lost. The devices belong to
    // the model and outlive their items. As an example of the order, "Zoo" comes before "apple",
    // because Z is 90 and a is 97.
    clearItems();
    addDeviceItems(devices);
}

void Widget_Device_Items::applyVirtualDevices(QList<LUDevice *> &devices)
{
    LUDevicesModel *model = Service::getDevicesModel();
    if (!model)
        return;
    for (LUDevice *stored : model->devices()) {
        // Deletions come first, and they are read from the marks on the stored devices, not from
        // the caller's list.
        if (stored->IsVirtualDevice && stored->deleteMark) {
            removeItemById(stored->ID);
            model->removeDevices({stored}, false);
        }
    }
    for (auto it = devices.begin(); it != devices.end();) {
        LUDevice *edited = *it;
        // An ID of -1 means the device is not stored yet. Any other entry, null included, goes to
        // applyVirtualDeviceEdit, which ignores what it cannot find, and stays in the caller's
        // list.
        if (!edited || edited->ID != -1) {
            applyVirtualDeviceEdit(edited);
            ++it;
            continue;
        }
        // A refused device stays with the caller's list, which frees it.
        if (model->addDevice(edited, false) != 0) {
            ++it;
            continue;
        }
        addDeviceItem(edited);
        it = devices.erase(it);
    }
}

// The edit goes to the stored device whether or not an item shows it (a
// page that shows a single device has none for the others).
void Widget_Device_Items::applyVirtualDeviceEdit(LUDevice *edited)
{
    LUDevicesModel *model = Service::getDevicesModel();
    LUDevice *stored = edited && model ? model->deviceById(edited->ID) : nullptr;
    // Also ends here when edited is null or its ID is unknown to the model, and a real device is
    // never changed through this path.
    if (!stored || !stored->IsVirtualDevice)
        return;
    // The entries marked on the stored device are dropped before the edited copy's channels are
    // saved into it.
    stored->removeMarkedVirtualChannels();
    stored->saveVirtualChannels(edited);
    // The new name waits on the stored device, not on the edited copy. Mark and pending name are
    // reset afterwards so that the next edit does not apply the same rename again.
    if (stored->renameMark) {
        stored->editedName = stored->pendingName;
        stored->commitName();
        stored->renameMark = false;
        stored->pendingName.clear();
    }
    if (Widget_Device_Item *item = itemById(stored->ID))
        item->refreshFromDevice();
}
