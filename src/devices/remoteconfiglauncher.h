#pragma once

#include <functional>

class LUDevice;

// What the device list's remote-configuration button opens. The password
// change comes first for a device that still has its factory password; the
// configuration dialog belongs to the remote configuration, which installs
// its opener at start-up.
namespace RemoteConfigLauncher {

using Opener = std::function<void(LUDevice *device)>;

// Asks for the device's new password; a toast tells how it went. The
// configuration does not open either way.
void askNewPassword(LUDevice *device);
// Runs the installed opener; without one the person is told that this
// build cannot configure devices.
void open(LUDevice *device);
void installOpener(Opener opener);

} // namespace RemoteConfigLauncher
