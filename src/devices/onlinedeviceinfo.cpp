#include "onlinedeviceinfo.h"

#include "core/logcategories.h"
#include "data/luonlinedevicesmodel.h"
#include "device/devicerequests.h" // the library's record layouts

#include <QStringList>

#include <cstring>

namespace {

// A text field up to its first zero byte, never past its width: a device
// that fills a field to the brim must not run into the next one.
template <size_t N> QString text(const char (&field)[N])
{
    return QString::fromLatin1(field, qsizetype(qstrnlen(field, N)));
}

// Four decimal numbers of 0 to 255 with dots between, nothing else: what
// a device on the LAN answers with. "999.1.1.1" or "1.2.3" would be taken by
// an address parser as something else or as a name.
bool isDottedQuad(const QString &address)
{
    const QStringList parts = address.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString &part : parts) {
        if (part.isEmpty() || part.size() > 3)
            return false;
        for (const QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        }
        if (part.toInt() > 255)
            return false;
    }
    return true;
}

} // namespace

std::optional<OnlineDeviceInfo> OnlineDeviceInfo::fromRecord(const QByteArray &record)
{
    if (record.size() != qsizetype(sizeof(DODivSearchRecord)))
        return std::nullopt;
    DODivSearchRecord r;
    std::memcpy(&r, record.constData(), sizeof r);
    const QString address = text(r.address);
    if (!isDottedQuad(address) || (r.media_port & 0xffff) == 0) {
        qCDebug(lcDevice).nospace() << "search answer with address " << address << " and port "
                                    << (r.media_port & 0xffff) << " dropped";
        return std::nullopt;
    }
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

QString OnlineDeviceInfo::identity() const
{
    const QString hardware = mac.trimmed().toUpper();
    if (!hardware.isEmpty())
        return hardware;
    return address + QLatin1Char(':') + QString::number(mediaPort);
}

bool OnlineDeviceInfo::isSecondFamily() const
{
    return deviceType.toLatin1() == LUOnlineDevicesModel::SecondFamilyType;
}

bool OnlineDeviceInfo::matches(const QString &rowAddress, quint16 rowPort, int rowChannels) const
{
    return address == rowAddress && mediaPort == rowPort && channelCount == rowChannels;
}
