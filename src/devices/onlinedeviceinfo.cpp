#include "onlinedeviceinfo.h"

#include "data/luonlinedevicesmodel.h"
#include "device/devicerequests.h" // the library's record layouts

#include <cstring>

namespace {

// A text field up to its first zero byte, never past its width: a device
// that fills a field to the brim must not run into the next one.
template <size_t N> QString text(const char (&field)[N])
{
    return QString::fromLatin1(field, qsizetype(qstrnlen(field, N)));
}

} // namespace

std::optional<OnlineDeviceInfo> OnlineDeviceInfo::fromRecord(const QByteArray &record)
{
    if (record.size() != qsizetype(sizeof(DODivSearchRecord)))
        return std::nullopt;
    DODivSearchRecord r;
    std::memcpy(&r, record.constData(), sizeof r);
    OnlineDeviceInfo info;
    info.mac = text(r.mac);
    info.version = text(r.version);
    info.address = text(r.address);
    // The second family writes a 32-bit port here; its low half is the port.
    info.mediaPort = quint16(r.media_port & 0xffff);
    info.channelCount = r.channel_count;
    info.deviceType = text(r.device_type);
    info.secondName = text(r.second_name);
    info.netmask = text(r.netmask);
    info.webPort = QString::number(r.web_port);
    info.gateway = text(r.gateway);
    info.addressA = text(r.address_a);
    info.addressB = text(r.address_b);
    info.addressMode = r.address_mode;
    info.valueA = int(r.value_a);
    info.valueB = int(r.value_b);
    info.p2pId = text(r.p2p_id);
    return info;
}

bool OnlineDeviceInfo::isSecondFamily() const
{
    return deviceType.toLatin1() == LUOnlineDevicesModel::SecondFamilyType;
}

bool OnlineDeviceInfo::matches(const QString &rowAddress, quint16 rowPort, int rowChannels) const
{
    return address == rowAddress && mediaPort == rowPort && channelCount == rowChannels;
}
