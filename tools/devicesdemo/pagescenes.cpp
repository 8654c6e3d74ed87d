/*
 * Shows the import page, the device page or the wizard at a given step, chosen by scene name. Each
 * scene puts a super user in place first, fills groups where it needs them, then builds its window
 * and drives it to the wanted state. The result tells the caller whether the name was known. The
 * device and group models must exist beforehand.
 */
#include "pagescenes.h"

#include "core/languagetable.h"
#include "data/dataservices.h"
#include "data/ludevicesmodel.h"
#include "data/lugroup.h"
#include "data/lugroupsmodel.h"
#include "data/luuser.h"
#include "device/ludevice.h"
#include "devices/groupview.h"
#include "devices/widget_devicemanagement.h"
#include "devices/widget_wizard.h"
#include "devices/widget_wizard_importgroup.h"
#include "widgets/dialog_base.h"
#include "widgets/lutableview.h"

#include <QPushButton>

namespace {

// Two groups: the recorders in one, the camera and the virtual device in
// the other.
void fillGroups()
{
    LUGroupsModel *groups = Service::getGroupsModel();
    LUDevicesModel *devices = Service::getDevicesModel();
    LUGroup *recorders = groups->addGroup(QStringLiteral("Recorders"));
    LUGroup *others = groups->addGroup(QStringLiteral("Front office"));
    for (LUDevice *device : devices->devices()) {
        // The virtual test matters: the demo's virtual device has 4 channels and would otherwise
        // count as a recorder. Devices 1, 2 and 4 go to the recorders, 3 and 5 to the other group.
        const bool recorder = device->ChannelNum > 1 && !device->IsVirtualDevice;
        groups->importDevice(device, groups->groupIndex(recorder ? recorders : others));
    }
}

// The page frees itself on close; the returned pointer serves to set it up before the event loop
// runs.
template<typename Page>
Page *showPage()
{
    auto *page = new Page;
    page->setAttribute(Qt::WA_DeleteOnClose);
    page->resize(1180, 700);
    page->move(40, 40);
    page->show();
    return page;
}

} // namespace

bool showPageScene(const QString &scene)
{
    // The pages enable their buttons by the rights of who is logged in.
    auto *user = new LUUser;
    user->Type = LUUser::SuperUser;
    // This happens before the name is looked at, so the super user stays current even when false
    // is returned and the caller shows another dialog.
    Service::setCurUser(user);
    if (scene == QLatin1String("import")) {
        fillGroups();
        auto *page = showPage<Widget_Wizard_ImportGroup>();
        page->groupTree()->expandAll();
        page->showall();
        return true;
    }
    if (scene == QLatin1String("devicepage")) {
        auto *page = showPage<Widget_DeviceManagement>();
        page->deviceTable()->selectRow(1);
        return true;
    }
    if (scene.startsWith(QLatin1String("wizard"))) {
        // Drops the six letters of "wizard": "wizard2" gives 2, and a bare "wizard" gives 0.
        const int step = scene.mid(6).toInt();
        if (step == 1)
            fillGroups();
        auto *wizard = new Widget_Wizard;
        auto *dialog = new Dialog_Base(wizard, languageText(1345));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->move(40, 40);
        dialog->show();
        // Steps forward as a user would, so "wizard2" clicks twice. click() does nothing on a
        // disabled button, so each step must leave Next enabled to get further.
        for (int i = 0; i < step; ++i)
            wizard->nextButton()->click();
        return true;
    }
    return false;
}
