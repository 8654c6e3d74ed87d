#pragma once

#include <QIcon>
#include <QString>

class LUDevice;

// Where a channel item of the virtual-device dialog is made; each place
// judges a channel's state by its own rule.
enum class ChannelIconRule {
    RealTree,      // the real device's own list
    VirtualLoad,   // a stored virtual device's channel, shown at opening
    VirtualImport, // a channel just copied into a virtual device
};

// "channel" or "channel-disconnect". real may be null (a channel whose real
// device is gone); virtualOnline is the virtual device's state, read only
// when loading.
QString channelIconName(ChannelIconRule rule, const LUDevice *real, int channelNo,
                        bool virtualOnline);

// The icon of a name, made once per process (sharedIcon): thousands of
// items share it.
QIcon cachedIcon(const QString &name);
