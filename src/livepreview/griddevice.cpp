/*
 * Answers questions about a device from its fields or its session's information block, with a
 * harmless default when the channel, device or session is null.
 */
#include "livepreview/griddevice.h"

#include "livepreview/panesessions.h"

#include "data/lugroupchannel.h"
#include "device/devicefacade.h"
#include "device/ludevice.h"


namespace griddevice {

bool relayMode(const LUDevice *device)
{
    return device && device->relayMode;
}

bool needsPasswordChange(const LUDevice *device)
{
    return device && device->askNewPassword;
}

bool readInfoBlock(const LUDevice *device, QByteArray &block)
{
    QLUFactory *session = device ? PaneSessions::of(device) : nullptr;
    if (!session)
        return false;
    // Read into a scratch buffer and handed over only on a zero return, so a failed read cannot
    // leave a partial block.
    QByteArray read(InfoBlockSize, '\0');
    if (DevGetDevInfo(session, read.data(), InfoBlockSize) != 0)
        return false;
    block = read;
    return true;
}

quint8 infoByte(const QByteArray &block, int offset)
{
    // The cast keeps high bytes positive: 0xFF reads as 255, not -1.
    return offset >= 0 && offset < block.size() ? quint8(block.at(offset)) : 0;
}

LUDevice *deviceOf(const LUGroupChannel *channel)
{
    return channel ? channel->realDevice.data() : nullptr;
}

int openingStreamType(const LUGroupChannel *channel)
{
    const LUDevice *device = deviceOf(channel);
    return device && (device->deviceType == 3 || device->deviceType == 4) ? 2 : 1;
}

} // namespace griddevice
