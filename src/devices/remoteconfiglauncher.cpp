/*
 * Hands a device on to the new-password prompt, with three numbers and a tell callback, or to
 * RemoteConfigOpener.
 */
#include "remoteconfiglauncher.h"

#include "deviceprompts.h"

#include "mediaui/passwordgate.h"
#include "mediaui/remoteconfigopener.h"

namespace RemoteConfigLauncher {

void askNewPassword(LUDevice *device)
{
    askNewDevicePassword(device, {985, 986, 987, &DevicePrompts::tell});
}

void open(LUDevice *device)
{
    RemoteConfigOpener::open(device);
}

} // namespace RemoteConfigLauncher
