#pragma once

class LUDevice;

// How a page opens a device's remote configuration without naming the
// remote-configuration pages, which sit on the same floor as the page. The
// composition root installs the opener; with none installed nothing opens
// and a debug line says so. GUI thread only.
namespace RemoteConfigOpener {

using Opener = void (*)(LUDevice *device);

// Null removes the opener.
void install(Opener opener);
// Runs the installed opener for the device (the caller has checked the
// right, that the device is online and its password); false when none is
// installed.
bool open(LUDevice *device);

} // namespace RemoteConfigOpener
