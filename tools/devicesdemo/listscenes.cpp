/*
 * Builds two scenes from the device and group models and leaves their windows open for the
 * caller's event loop. showListScene() picks the scene by name and reports whether it knew it, so
 * the caller can try other scenes on false. The models must exist and hold devices 1 to 5 before
 * the call, since the scenes fetch them by ID.
 */
#include "listscenes.h"

#include "data/dataservices.h"
#include "data/ludevicesmodel.h"
#include "data/lugroup.h"
#include "data/lugroupsmodel.h"
#include "data/luuser.h"
#include "device/ludevice.h"
#include "devices/groupview.h"
#include "devices/widget_device_item.h"
#include "devices/widget_device_items.h"

#include <QHBoxLayout>
#include <QScrollArea>

namespace {

void showItems()
{
    auto *area = new QScrollArea;
    // No pointer to the window is kept, so closing it has to free it; the list goes with it, as
    // setWidget() hands it to the scroll area.
    area->setAttribute(Qt::WA_DeleteOnClose);
    area->setWidgetResizable(true);
    auto *list = new Widget_Device_Items;
    list->setObjectName(QStringLiteral("deviceitems"));
    list->addDeviceItems(Service::getDevicesModel()->devices());
    area->setWidget(list);
    area->setGeometry(80, 60, 420, 560);
    area->show();
    LUDevicesModel *devices = Service::getDevicesModel();
    list->itemById(1)->show();
    // Channel 3 must exist on device 2; the demo seeds that device with 16 channels.
    list->selectDeviceChannel(devices->deviceById(2), 3);
    list->itemById(5)->show();
}

void showTreeMidDrag()
{
    // Only a user with the group right may build groups.
    auto *user = new LUUser;
    user->Type = LUUser::SuperUser;
    Service::setCurUser(user);
    LUGroupsModel *groups = Service::getGroupsModel();
    LUDevicesModel *devices = Service::getDevicesModel();
    LUGroup *front = groups->addGroup(QStringLiteral("Front"));
    groups->addGroup(QStringLiteral("Spare"));
    LUGroup *back = groups->addGroup(QStringLiteral("Back"));
    // Without both groups no tree is shown, yet showListScene() still returns true and the caller
    // builds no other dialog.
    if (!front || !back)
        return;
    // Devices 1 and 3 go to "Front", 2 and 4 to "Back", and "Spare" stays empty. The group index
    // is asked for anew each time, because a plain QModelIndex should not be held across model
    // changes.
    groups->importDevice(devices->deviceById(1), groups->groupIndex(front));
    groups->importDevice(devices->deviceById(3), groups->groupIndex(front));
    groups->importDevice(devices->deviceById(2), groups->groupIndex(back));
    groups->importDevice(devices->deviceById(4), groups->groupIndex(back));

    auto *view = new GroupView;
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->setGeometry(80, 60, 320, 420);
    view->show();
    // The tree as a device drag folds it: groups open, devices closed, the
    // line above "Back" where the dragged device would join "Spare".
    for (const QModelIndex &group : groups->groupIndexes())
        view->expand(group);
    const QModelIndex dragged = groups->groupDeviceIndex(back->groupDevices().value(1));
    // No drag is running: the current row and the drop marker are set by hand to give the same
    // picture.
    view->setCurrentIndex(dragged);
    groups->setDropMarker(groups->groupIndex(back), true);
}

} // namespace

bool showListScene(const QString &scene)
{
    if (scene == QLatin1String("items")) {
        showItems();
        return true;
    }
    if (scene == QLatin1String("tree-drag")) {
        showTreeMidDrag();
        return true;
    }
    return false;
}
