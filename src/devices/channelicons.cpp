#include "channelicons.h"

#include "core/iconpath.h"
#include "device/ludevice.h"
#include "widgets/sharedicon.h"


namespace {

// Only recorders of this kind report each channel's connection; the state
// of any other device's channel is that of the device.
constexpr quint8 KindReportingChannels = 3;

const QString kOn = QStringLiteral("channel");
const QString kOff = QStringLiteral("channel-disconnect");

} // namespace

QString channelIconName(ChannelIconRule rule, const LUDevice *real, int channelNo,
                        bool virtualOnline)
{
    const bool reports = real && real->deviceType == KindReportingChannels;
    if (reports && real->hasChannelRecords())
        return real->channelConnectState(channelNo) == LUDevice::ChannelConnected ? kOn : kOff;
    const bool realOnline = real && real->getLoginState() == LUDevice::Online;
    switch (rule) {
    case ChannelIconRule::RealTree:
        return reports || realOnline ? kOn : kOff;
    case ChannelIconRule::VirtualLoad:
        return virtualOnline ? kOn : kOff;
    case ChannelIconRule::VirtualImport:
        return !reports && realOnline ? kOn : kOff;
    }
    return kOff;
}

QIcon cachedIcon(const QString &name)
{
    return sharedIcon(iconPath(name));
}
