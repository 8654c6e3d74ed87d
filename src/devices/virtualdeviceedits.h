#pragma once

#include <QList>
#include <QString>

class LUDevice;
class LUVirtualChannel;

// What the virtual-device dialog needs of a virtual device and of the open
// views, kept in one place until the device connection object and the
// message distributor offer it themselves (then these forward to them).
namespace VirtualDeviceEdits {

constexpr int MaxChannels = 64;

// Codes of addChannels besides the number of channels added.
constexpr int NoRealDevice = -1;
constexpr int Full = -2;
constexpr int AllPresent = -3;
constexpr int ChannelPresent = -4;

struct Added
{
    int code = NoRealDevice;
    // The channels appended to the virtual device, in that order.
    QList<LUVirtualChannel *> channels;
};

// Appends one channel of real (channel >= 0) or every channel it does not
// yet hold, in increasing number, until the device holds MaxChannels.
// Channel numbers of any size are handled: no 64-bit masks.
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
