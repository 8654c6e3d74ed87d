#pragma once

class LUDevice;
class QLUFactory;

// Where live panes take a device's facade session. The device connection
// object keeps it (LUDevice::getSession); a program that logs devices in
// through the facade by itself (tests, the demo) installs its own source.
class PaneSessions
{
public:
    virtual ~PaneSessions() = default;
    virtual QLUFactory *sessionOf(const LUDevice *device) = 0;

    // Null restores the device's own session; the source is not owned.
    static void install(PaneSessions *sessions);
    static QLUFactory *of(const LUDevice *device);
};
