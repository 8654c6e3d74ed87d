#pragma once

#include <QString>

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
// installed, or when the device is of the second family, which has no
// remote configuration here: a toast says so.
bool open(LUDevice *device);

inline QString noConfigurationText()
{
    return QStringLiteral("This device's family has no remote configuration in this client.");
}

} // namespace RemoteConfigOpener
