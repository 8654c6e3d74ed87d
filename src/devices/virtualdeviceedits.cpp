/*
 * Puts null checks in front of a virtual device's channel list and marks and of the questions to
 * the installed OpenViews. The state stays in the LUDevice objects; nothing is kept here between
 * calls.
 */
#include "virtualdeviceedits.h"

#include "data/openviews.h"
#include "device/ludevice.h"
#include "device/luvirtualchannel.h"

namespace VirtualDeviceEdits {

Added addChannels(LUDevice *virtualDevice, LUDevice *real, int channel)
{
    Added result;
    // A null virtual device reports NoRealDevice with an empty channel list, the defaults of
    // Added.
    if (virtualDevice)
        result.code = virtualDevice->addVirtualChannels(real, channel, &result.channels);
    return result;
}

void removeChannelAt(LUDevice *virtualDevice, int index)
{
    if (virtualDevice)
        virtualDevice->removeVirtualChannel(index);
}

void setDeleteMark(LUDevice *device, bool on)
{
    if (device)
        device->deleteMark = on;
}

bool deleteMark(const LUDevice *device)
{
    return device && device->deleteMark;
}

void setPendingName(LUDevice *device, const QString &name)
{
    if (!device)
        return;
    // The mark is derived from the name, so the two stay in step: "Hall" sets it, an empty name
    // clears it.
    device->renameMark = !name.isEmpty();
    device->pendingName = name;
}

bool renameMark(const LUDevice *device)
{
    return device && device->renameMark;
}

QString pendingName(const LUDevice *device)
{
    return device ? device->pendingName : QString();
}

// A virtual device's group devices are its direct ones, so the device
// question answers for it.
bool isVirtualDeviceInUse(LUDevice *storedDevice)
{
    const OpenViews *views = OpenViews::installed();
    return storedDevice && views && views->isDeviceInUse(storedDevice);
}

bool isVirtualChannelInUse(const LUDevice *storedDevice, const LUVirtualChannel *channel)
{
    const OpenViews *views = OpenViews::installed();
    // An ID of -1 counts as not in use, without asking the views.
    if (!storedDevice || !channel || channel->ID == -1 || !views)
        return false;
    return views->isVirtualChannelInUse(storedDevice->ID, channel->RealDeviceID,
                                        channel->ChannelNo);
}

} // namespace VirtualDeviceEdits
