#pragma once

#include "device/ludevice.h"

#include <QList>
#include <QString>

class LUVirtualChannel;

// What the virtual-device dialog needs of a virtual device and of the open
// views, in one place: the channel list and marks are the device connection
// object's own; the in-use questions go to the open views (the message
// distributor).
namespace VirtualDeviceEdits {

constexpr int MaxChannels = LUDevice::DefaultMaxVirtualChannels;

// Codes of addChannels besides the number of channels added.
constexpr int NoRealDevice = LUDevice::NoRealDevice;
constexpr int Full = LUDevice::VirtualListFull;
constexpr int AllPresent = LUDevice::AllChannelsPresent;
constexpr int ChannelPresent = LUDevice::ChannelPresent;

struct Added
{
    int code = NoRealDevice;
    // The channels appended to the virtual device, in that order.
    QList<LUVirtualChannel *> channels;
};

// Appends one channel of real (channel >= 0) or every channel it does not
// yet hold, in increasing number, until the device holds MaxChannels.
Added addChannels(LUDevice *virtualDevice, LUDevice *real, int channel);
// Removes and deletes the channel at the index; nothing out of range.
void removeChannelAt(LUDevice *virtualDevice, int index);

// Marks on stored virtual devices that the apply step acts on.
void setDeleteMark(LUDevice *device, bool on);
bool deleteMark(const LUDevice *device);
// Sets renameMark with the pending name; an empty name clears both.
void setPendingName(LUDevice *device, const QString &name);
bool renameMark(const LUDevice *device);
QString pendingName(const LUDevice *device);

// True when a channel of the stored virtual device is open live or in
// playback.
bool isVirtualDeviceInUse(LUDevice *storedDevice);
// True when that stored channel of the stored virtual device is open.
bool isVirtualChannelInUse(const LUDevice *storedDevice, const LUVirtualChannel *channel);

} // namespace VirtualDeviceEdits
