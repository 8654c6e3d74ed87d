#include "virtualdeviceedits.h"

#include "data/dataservices.h"
#include "data/lugroup.h"
#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"
#include "data/lugroupsmodel.h"
#include "data/openviews.h"
#include "device/ludevice.h"
#include "device/luvirtualchannel.h"

namespace VirtualDeviceEdits {

namespace {

bool isOpen(int state)
{
    return state == LUGroupChannel::Open || state == LUGroupChannel::OfflineWaiting;
}

// Whether a channel node of the virtual device that matches is open live
// or in playback.
template<typename Match>
bool anyShownChannel(const LUDevice *storedDevice, Match match)
{
    const LUGroupsModel *groups = Service::getGroupsModel();
    if (!groups)
        return false;
    for (const LUGroup *group : groups->groups()) {
        for (const LUGroupDevice *node : group->groupDevices()) {
            if (!node->isVirtual || node->DeviceID != storedDevice->ID)
                continue;
            for (const LUGroupChannel *shown : node->channels()) {
                if (match(shown) &&
                    (isOpen(shown->previewState()) || isOpen(shown->playbackState())))
                    return true;
            }
        }
    }
    return false;
}

} // namespace

Added addChannels(LUDevice *virtualDevice, LUDevice *real, int channel)
{
    Added result;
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

// The distributor's device question walks real devices' nodes only; a
// virtual device's own nodes are virtual, so the walk is done here.
bool isVirtualDeviceInUse(LUDevice *storedDevice)
{
    // The distributor's own question: a virtual device's nodes are its
    // direct ones.
    const OpenViews *views = OpenViews::installed();
    return storedDevice && views && views->isDeviceInUse(storedDevice);
}

bool isVirtualChannelInUse(const LUDevice *storedDevice, const LUVirtualChannel *channel)
{
    if (!storedDevice || !channel || channel->ID == -1)
        return false;
    return anyShownChannel(storedDevice, [channel](const LUGroupChannel *shown) {
        return shown->VirtualChID == channel->ID;
    });
}

} // namespace VirtualDeviceEdits
