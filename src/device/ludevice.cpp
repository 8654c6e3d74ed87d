#include "ludevice.h"

#include "core/logcategories.h"
#include "deviceevents.h"
#include "luvirtualchannel.h"

#include <cstring>

LUDevice::LUDevice(QObject *parent) : LUModel_Base(KindDevice, parent) {}

LUDevice::~LUDevice()
{
    clearVirtualChannels();
}

LUDevice &LUDevice::operator=(const LUDevice &other)
{
    if (this == &other)
        return *this;
    Name = other.Name;
    Address = other.Address;
    DeviceID = other.DeviceID;
    IDType = other.IDType;
    Port = other.Port;
    User = other.User;
    Password = other.Password;
    ChannelNum = other.ChannelNum;
    FactoryType = other.FactoryType;
    secondAddress = other.secondAddress;
    IsVirtualDevice = other.IsVirtualDevice;
    m_loginState = other.m_loginState;
    m_session = other.m_session;
    channelRecords = other.channelRecords;
    std::memcpy(m_ability, other.m_ability, sizeof m_ability);
    clearVirtualChannels();
    for (const LUVirtualChannel *source : other.m_virtualChannels) {
        auto *copy = new LUVirtualChannel;
        copy->copyValues(*source);
        copy->handedOver = false;
        m_virtualChannels.append(copy);
    }
    return *this;
}

int LUDevice::channelConnectState(int channelNo) const
{
    const qsizetype at = qsizetype(channelNo) * ChannelRecordSize + ChannelRecordStateOffset;
    if (channelNo < 0 || at >= channelRecords.size())
        return -1;
    return quint8(channelRecords.at(at));
}

void LUDevice::setChannelConnectState(int channelNo, quint8 state)
{
    if (channelNo < 0)
        return;
    const qsizetype needed = qsizetype(channelNo + 1) * ChannelRecordSize;
    if (channelRecords.size() < needed)
        channelRecords.append(needed - channelRecords.size(), '\0');
    channelRecords[qsizetype(channelNo) * ChannelRecordSize + ChannelRecordStateOffset] =
        char(state);
}

bool LUDevice::hasExtendedRight(int kind, int channelNo) const
{
    if (kind < 0 || kind > 3 || channelNo < 32 || channelNo >= 256)
        return false;
    return extendedRights[kind][channelNo / 32] & (1u << (channelNo % 32));
}

int LUDevice::alarmBits(int channelNo) const
{
    if (channelNo < 0 || channelNo >= AlarmChannelCount)
        return 0;
    return m_alarmBits[channelNo];
}

void LUDevice::setAlarmBits(int channelNo, int bits)
{
    if (channelNo < 0 || channelNo >= AlarmChannelCount)
        return;
    m_alarmBits[channelNo] = bits;
}

void LUDevice::login()
{
    if (m_loginState == Online || IsVirtualDevice)
        return;
    // The device library is not part of the client yet, so no connection
    // can be made: the device stays offline rather than pretend to connect.
    qCDebug(lcDevice) << "device" << Name << "stays offline: no device library to log in with";
}

void LUDevice::logout(int reason)
{
    Q_UNUSED(reason)
    if (m_loginState == Offline)
        return;
    // Talk and the connection handle belong to the device library; without
    // it there is nothing open to close.
    m_talkHandle = nullptr;
    m_session = nullptr;
    m_loginState = Offline;
    emit DeviceEvents::instance()->loginStateChanged(this);
}

void LUDevice::requestDestroy()
{
    emit destroyedRequest(this);
}

void LUDevice::setLoginState(int state)
{
    if (m_loginState == state)
        return;
    m_loginState = state;
    // Asking for a new password after a login with the factory password
    // needs the device information, which only the device library reads.
}

void LUDevice::clearSession()
{
    m_talkHandle = nullptr;
    m_session = nullptr;
}

int LUDevice::queryDevInfo(void *session)
{
    if (!session)
        return 1;
    // A handle can only come from the device library, which is not there.
    return 1;
}

LUVirtualChannel *LUDevice::findVirtualChannel(qint64 virtualChannelId) const
{
    for (LUVirtualChannel *channel : m_virtualChannels) {
        if (channel->ID == virtualChannelId)
            return channel;
    }
    return nullptr;
}

void LUDevice::closeVirtualChannelViews(qint64 virtualChannelId, int reason)
{
    Q_UNUSED(virtualChannelId)
    Q_UNUSED(reason)
    // Live views exist only with a logged-in device; an offline device shows
    // none, and without the device library no device is logged in.
}

void LUDevice::renumberVirtualChannels()
{
    for (int i = 0; i < m_virtualChannels.size(); ++i) {
        m_virtualChannels[i]->RowNo = i;
        m_virtualChannels[i]->VirtualDeviceID = ID;
    }
}

void LUDevice::setVirtualChannels(const QList<LUVirtualChannel *> &channels)
{
    clearVirtualChannels();
    m_virtualChannels = channels;
    ChannelNum = quint32(m_virtualChannels.size());
}

void LUDevice::appendVirtualChannel(LUVirtualChannel *channel)
{
    if (channel)
        m_virtualChannels.append(channel);
}

void LUDevice::clearVirtualChannels()
{
    for (LUVirtualChannel *channel : std::as_const(m_virtualChannels)) {
        if (!channel->handedOver)
            delete channel;
    }
    m_virtualChannels.clear();
}
