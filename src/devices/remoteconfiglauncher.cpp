#include "remoteconfiglauncher.h"

#include "deviceprompts.h"

#include "accounts/passwordgate.h"
#include "remoteconfig/remoteconfigdialogbase.h"

namespace RemoteConfigLauncher {

void askNewPassword(LUDevice *device)
{
    askNewDevicePassword(device, {985, 986, 987, &DevicePrompts::tell});
}

void open(LUDevice *device)
{
    // Its result means nothing to the lists: whatever was changed is on
    // the device.
    RemoteConfigDialogBase dialog(device);
    dialog.exec();
}

} // namespace RemoteConfigLauncher
