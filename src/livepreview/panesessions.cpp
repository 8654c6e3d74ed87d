/*
 * Chooses the session for a device: the installed source answers if there is one, otherwise the
 * device's own connection does.
 */
#include "livepreview/panesessions.h"

#include "device/ludevice.h"

namespace {
PaneSessions *g_sessions = nullptr;
}

void PaneSessions::install(PaneSessions *sessions)
{
    g_sessions = sessions;
}

QLUFactory *PaneSessions::of(const LUDevice *device)
{
    if (!device)
        return nullptr;
    if (g_sessions)
        return g_sessions->sessionOf(device);
    return static_cast<QLUFactory *>(device->getSession());
}
