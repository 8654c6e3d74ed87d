#include "remoteconfiglauncher.h"

#include "deviceprompts.h"

#include "accounts/widget_changepwd.h"
#include "core/languagetable.h"
#include "data/dataservices.h"
#include "data/ludevicesmodel.h"
#include "device/ludevice.h"
#include "remoteconfig/remoteconfigdialogbase.h"
#include "widgets/dialog_base.h"

namespace RemoteConfigLauncher {

void askNewPassword(LUDevice *device)
{
    auto *content = new Widget_ChangePwd(device);
    Dialog_Base dialog(content, languageText(985));
    dialog.raise();
    dialog.activateWindow();
    content->setNewPasswordFocus();
    const int result = dialog.exec();
    auto *changed = qobject_cast<LUDevice *>(dialog.resultObject());
    if (result == RESULT_ACCEPTED && changed) {
        DevicePrompts::tell(986);
        if (LUDevicesModel *devices = Service::getDevicesModel())
            devices->modifyDevice(changed);
    } else {
        DevicePrompts::tell(987);
    }
    delete changed;
}

void open(LUDevice *device)
{
    // Its result means nothing to the lists: whatever was changed is on
    // the device.
    RemoteConfigDialogBase dialog(device);
    dialog.exec();
}

} // namespace RemoteConfigLauncher
