#pragma once

#include <QtGlobal>

class LUDevice;
class LUGroup;
class LUGroupChannel;
class LUGroupDevice;

// What the models must know of the live views and playbacks that show
// channels before they change or delete what is shown, and the one thing
// they may ask of them. Start-up installs the device-message distributor;
// with none installed nothing is open.
class OpenViews
{
public:
    virtual ~OpenViews() = default;

    // True when a channel that this device carries is open live or in
    // playback, in any group.
    virtual bool isDeviceInUse(LUDevice *device) const = 0;
    // True when a channel of the group is open live or in playback.
    virtual bool isGroupInUse(LUGroup *group) const = 0;
    virtual bool isGroupDeviceInUse(const LUGroupDevice *node) const = 0;
    virtual bool isChannelInUse(const LUGroupChannel *channel) const = 0;
    // True when the virtual device's entry for that channel of that real
    // device is open live or in playback.
    virtual bool isVirtualChannelInUse(qint64 virtualDeviceId, qint64 realDeviceId,
                                       int channelNo) const = 0;
    // Closes the live views and playbacks of every channel of the group.
    virtual void closeGroup(LUGroup *group) = 0;
    virtual void closeGroupDevice(LUGroupDevice *node) = 0;
    virtual void closeChannel(LUGroupChannel *channel) = 0;

    // Not owned; null removes it.
    static void install(OpenViews *views);
    static OpenViews *installed();
};
