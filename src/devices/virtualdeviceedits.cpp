#include "virtualdeviceedits.h"

#include "data/dataservices.h"
#include "data/lugroup.h"
#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"
#include "data/lugroupsmodel.h"
#include "data/openviews.h"
#include "device/ludevice.h"
#include "device/luvirtualchannel.h"

#include <QSet>
#include <QVariant>

namespace VirtualDeviceEdits {

namespace {

// LUDevice has no members for the dialog's marks yet; they ride on the
// object itself so they live and die with it.
const char *const kDeleteMark = "ocellusDeleteMark";
const char *const kPendingName = "ocellusPendingName";

bool isOpen(int state)
{
    return state == LUGroupChannel::Open || state == LUGroupChannel::OfflineWaiting;
}

LUVirtualChannel *newChannel(LUDevice *virtualDevice, LUDevice *real, int number)
{
    auto *channel = new LUVirtualChannel;
    channel->ChannelNo = number;
    channel->VirtualDeviceID = virtualDevice->ID;
    channel->RealDeviceID = real->ID;
    channel->realDevice = real;
    virtualDevice->appendVirtualChannel(channel);
    ++virtualDevice->ChannelNum;
    return channel;
}

} // namespace

Added addChannels(LUDevice *virtualDevice, LUDevice *real, int channel)
{
    Added result;
    if (!virtualDevice || !real)
        return result;
    const QList<LUVirtualChannel *> held = virtualDevice->virtualChannels();
    if (held.size() >= MaxChannels) {
        result.code = Full;
        return result;
    }
    QSet<int> present;
    for (const LUVirtualChannel *entry : held) {
        if (entry->RealDeviceID == real->ID)
            present.insert(entry->ChannelNo);
    }
    const int count = int(real->ChannelNum);
    if (channel >= 0) {
        // The asked channel's own answer is the more useful one, even when
        // every other channel is in as well.
        if (channel >= count)
            return result;
        if (present.contains(channel)) {
            result.code = ChannelPresent;
            return result;
        }
        result.channels << newChannel(virtualDevice, real, channel);
        result.code = 1;
        return result;
    }
    for (int n = 0; n < count && held.size() + result.channels.size() < MaxChannels; ++n) {
        if (!present.contains(n))
            result.channels << newChannel(virtualDevice, real, n);
    }
    if (result.channels.isEmpty()) {
        result.code = AllPresent;
        return result;
    }
    result.code = int(result.channels.size());
    return result;
}

void removeChannelAt(LUDevice *virtualDevice, int index)
{
    if (!virtualDevice)
        return;
    QList<LUVirtualChannel *> kept = virtualDevice->virtualChannels();
    if (index < 0 || index >= kept.size())
        return;
    LUVirtualChannel *gone = kept.takeAt(index);
    // setVirtualChannels deletes the list it replaces except the channels
    // marked handed over: mark them for the swap, then restore the marks.
    QList<bool> marks;
    for (LUVirtualChannel *entry : kept) {
        marks << entry->handedOver;
        entry->handedOver = true;
    }
    gone->handedOver = true;
    virtualDevice->setVirtualChannels(kept);
    for (int i = 0; i < kept.size(); ++i)
        kept[i]->handedOver = marks[i];
    delete gone;
}

void setDeleteMark(LUDevice *device, bool on)
{
    if (device)
        device->setProperty(kDeleteMark, on ? QVariant(true) : QVariant());
}

bool deleteMark(const LUDevice *device)
{
    return device && device->property(kDeleteMark).toBool();
}

void setPendingName(LUDevice *device, const QString &name)
{
    if (device)
        device->setProperty(kPendingName, name.isEmpty() ? QVariant() : QVariant(name));
}

bool renameMark(const LUDevice *device)
{
    return device && device->property(kPendingName).isValid();
}

QString pendingName(const LUDevice *device)
{
    return device ? device->property(kPendingName).toString() : QString();
}

bool isVirtualDeviceInUse(LUDevice *storedDevice)
{
    const OpenViews *views = OpenViews::installed();
    return storedDevice && views && views->isDeviceInUse(storedDevice);
}

bool isVirtualChannelInUse(const LUDevice *storedDevice, const LUVirtualChannel *channel)
{
    const LUGroupsModel *groups = Service::getGroupsModel();
    if (!storedDevice || !channel || channel->ID == -1 || !groups)
        return false;
    for (const LUGroup *group : groups->groups()) {
        for (const LUGroupDevice *node : group->groupDevices()) {
            if (!node->isVirtual || node->DeviceID != storedDevice->ID)
                continue;
            for (const LUGroupChannel *shown : node->channels()) {
                if (shown->VirtualChID == channel->ID &&
                    (isOpen(shown->previewState()) || isOpen(shown->playbackState())))
                    return true;
            }
        }
    }
    return false;
}

} // namespace VirtualDeviceEdits
