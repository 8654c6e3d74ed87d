#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class LUDevice;
class QVBoxLayout;
class Widget_Device_Item;

// The device list of the import page: one collapsible item per configured
// device, in display order. Holds no device data; every item points to a
// device of the devices model, and every change goes through that model.
class Widget_Device_Items : public QWidget
{
    Q_OBJECT
public:
    explicit Widget_Device_Items(QWidget *parent = nullptr);
    ~Widget_Device_Items() override;

    // In display order; the list owns the items. The page walks it for
    // import and export.
    QList<Widget_Device_Item *> m_DeviceItems;

    void addDeviceItem(LUDevice *device);
    void addDeviceItems(const QList<LUDevice *> &devices);
    void clearItems();
    void showAllChannels();
    void hideAllChannels();

    void removeItemAt(int position);
    void removeItemById(qint64 id);
    void removeItemByAddress(const QString &address, quint16 port);
    void removeItemByDeviceId(const QString &deviceId);
    Widget_Device_Item *itemById(qint64 id) const;
    // Items of removed devices, and what the removal takes from virtual
    // devices that borrowed their channels.
    void removeDeviceItems(const QList<LUDevice *> &devices);
    // Picks a device (row -1) or one of its channel rows from outside.
    void selectDeviceChannel(LUDevice *device, int row);
    void sortByName();
    // Applies a confirmed virtual-device dialog: deletes the devices it
    // marked, stores the new ones (taken out of the list: the list keeps
    // only what its owner frees) and hands each edited copy to its device.
    void applyVirtualDevices(QList<LUDevice *> &devices);

    Widget_Device_Item *currentItem() const;
    void setCurrentItem(Widget_Device_Item *item);

signals:
    void modifyVirtualDevRequest();

public slots:
    // A real device was deleted from one of the items.
    void deleteDeviceResponse(LUDevice *device);
    void deleteVirtualDeviceResponse(LUDevice *device);

private:
    template<typename Match>
    void removeFirst(Match match);
    // Takes the item out and destroys it once control is back in the event
    // loop: it may be the one whose button is being handled.
    void discardItem(Widget_Device_Item *item);
    void removeVirtualItemsOf(const QList<LUDevice *> &devices);
    void deleteVirtualDevice(LUDevice *device);
    void applyVirtualDeviceEdit(LUDevice *edited);

    QVBoxLayout *m_layout = nullptr;
    QPointer<Widget_Device_Item> m_currentItem;
};
