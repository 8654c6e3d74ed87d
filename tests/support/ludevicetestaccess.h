#pragma once

#include "device/ludevice.h"

// What the device tests read and set of a connection object beyond its
// interface; one definition for the whole test program.
class LUDeviceTestAccess
{
public:
    static bool asksForPage(const LUDevice &device) { return !device.m_probeReply.isNull(); }

    // The user value a report of the device's login carries. A device the
    // test never logged in (or whose login ended) is given a login of its
    // own first, as login() would give it, but without a library session.
    static qintptr reportValue(LUDevice &device)
    {
        if (!device.m_sessionSerial)
            device.m_sessionSerial = ++s_lastSerial;
        return device.m_sessionSerial;
    }

    // How long an online session must last before a device that closed
    // sessions right behind their login counts as behaving again.
    static void setHeldSpan(LUDevice &device, int ms) { device.m_heldTimer->setInterval(ms); }
    static bool closedBehindLogin(const LUDevice &device) { return device.m_closedBehindLogin; }
    // Online for the span, or not online: a loss now is an outage, not a
    // device closing its sessions at login.
    static bool sessionHeld(const LUDevice &device) { return !device.m_heldTimer->isActive(); }

private:
    // Far from the serials the client counts from 1, so that no login of a
    // test's device shares one.
    static inline qintptr s_lastSerial = qintptr(1) << 40;
};
