#pragma once

class LUDevice;

// What the device lists' remote-configuration buttons open. The password
// change comes first for a device that still has its factory password;
// otherwise the device's remote configuration dialog runs modally.
namespace RemoteConfigLauncher {

// Asks for the device's new password; a toast tells how it went. The
// configuration does not open either way.
void askNewPassword(LUDevice *device);
// Runs the remote configuration dialog of the device (the caller has
// checked the right and that the device is online) and destroys it.
void open(LUDevice *device);

} // namespace RemoteConfigLauncher
