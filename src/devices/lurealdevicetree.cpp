/*
 * Fills a tree with every device that is not virtual and has at least one channel, one child row
 * per channel. Each top-level item keeps its device pointer in Qt::UserRole; channel rows carry no
 * data, so deviceOf goes through their parent. The constructor applies the shared look first and
 * then loads whatever the devices model holds, if there is one.
 */
#include "lurealdevicetree.h"

#include "channelicons.h"

#include "core/languagetable.h"
#include "data/dataservices.h"
#include "data/ludevicesmodel.h"
#include "device/ludevice.h"

#include <QHeaderView>

void setUpDeviceTree(QTreeWidget *tree)
{
    tree->setObjectName(QStringLiteral("TreeView"));
    tree->setHeaderHidden(true);
    tree->setAnimated(true);
    tree->setDragEnabled(false);
    tree->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    tree->setIconSize(QSize(25, 25));
    // Every row has the same height: the view need not ask each item.
    tree->setUniformRowHeights(true);
}

LURealDeviceTree::LURealDeviceTree(QWidget *parent) : QTreeWidget(parent)
{
    setUpDeviceTree(this);
    if (const LUDevicesModel *devices = Service::getDevicesModel())
        load(devices->devices());
}

void LURealDeviceTree::load(const QList<LUDevice *> &devices)
{
    clear();
    const QString channelText = languageText(1489);
    QList<QTreeWidgetItem *> items;
    for (LUDevice *device : devices) {
        if (device->IsVirtualDevice || device->ChannelNum == 0)
            continue;
        auto *item = new QTreeWidgetItem(QStringList(device->Name));
        item->setIcon(0, cachedIcon(device->getLoginState() == LUDevice::Online
                                        ? QStringLiteral("device")
                                        : QStringLiteral("device-offline")));
        // The item only refers to the device and does not own it, so the device has to outlive the
        // row.
        item->setData(0, Qt::UserRole, QVariant::fromValue<QObject *>(device));
        const int count = int(device->ChannelNum);
        for (int n = 0; n < count; ++n) {
            // Row n stands for channel index n, but the last one is labelled 0 if the device has a
            // zero channel: with ChannelNum 5 the labels run 1, 2, 3, 4, 0.
            const bool zero = device->zeroChannel && n == count - 1;
            auto *child = new QTreeWidgetItem(
                item, QStringList(channelText + QString::number(zero ? 0 : n + 1)));
            child->setIcon(
                0, cachedIcon(channelIconName(ChannelIconRule::RealTree, device, n, false)));
        }
        items << item;
    }
    addTopLevelItems(items);
}

LUDevice *LURealDeviceTree::deviceOf(const QTreeWidgetItem *item)
{
    if (item && item->parent())
        item = item->parent();
    return item ? qobject_cast<LUDevice *>(item->data(0, Qt::UserRole).value<QObject *>())
                : nullptr;
}
