/*
 * Logs one device in and out through the device library and keeps the state that belongs to that
 * login. A login takes a fresh serial, builds the parameter block and holds the returned session
 * until it is released; the object that made the session logs it out, while copies merely drop
 * their pointer. State changes go out as notices of DeviceEvents, mostly after the members are
 * updated, so that receivers read the new values. Once the information block is in devInfo, it is
 * decoded into flags, the channel count and the per-channel record buffers, which the accessors
 * address by channel number times record size.
 */
#include "ludevice.h"

#include "core/languagetable.h"
#include "core/logcategories.h"
#include "core/settings.h"
#include "core/userprompt.h"
#include "deviceblocks.h"
#include "deviceevents.h"
#include "devicefacade.h"
#include "luinanalysis.h"
#include "luvirtualchannel.h"
#include "sessioncommands.h"

#include <QTimer>

#include <atomic>
#include <cstring>

namespace {
// Editions that ask for a new password after a login with the factory one.
constexpr int FlagFactoryPasswordA = 10;
constexpr int FlagFactoryPasswordB = 11;
constexpr int FlagP2PEdition = 9;
constexpr int FlagLoginModeStrict = 44;
constexpr int FlagLoginModeThree = 41;

const QString FactoryPasswordKey = QStringLiteral("function-customize/device_factory_password");
const QString P2PServerKey = QStringLiteral("function-customize/p2p_host_default");
const QString P2PServerEditionKey = QStringLiteral("function-customize/p2p_host_edition");
const QString P2PServerPrefixKey = QStringLiteral("function-customize/p2p_host_edition_second");
const QString P2PPrefixKey = QStringLiteral("function-customize/cloud_prefix_customer");

bool editionFlag(int n)
{
    return Settings::instance()->editionFlag(n);
}

// Never 0: a report with user value 0 names no login.
qintptr nextSessionSerial()
{
    // One counter serves all devices, so two logins do not share a serial even across objects; the
    // increment comes before the return, which makes the first serial 1.
    static std::atomic<qintptr> last{0};
    return ++last;
}
} // namespace

LUDevice::LUDevice(QObject *parent)
    : LUModel_Base(KindDevice, parent), m_loginTimer(new QTimer(this)), m_heldTimer(new QTimer(this))
{
    connect(m_loginTimer, &QTimer::timeout, this, &LUDevice::LoginTimeOut);
    m_heldTimer->setSingleShot(true);
    m_heldTimer->setInterval(HeldMs);
    connect(m_heldTimer, &QTimer::timeout, this, [this] { m_closedBehindLogin = false; });
}

// Delegating to the ordinary constructor gives the copy its own timers and no parent; the
// assignment then fills in the values.
LUDevice::LUDevice(const LUDevice &other) : LUDevice(nullptr)
{
    *this = other;
}

LUDevice::~LUDevice()
{
    releaseSession();
    dropProbeReply();
    clearVirtualChannels();
    clearAnalysis();
}

LUDevice &LUDevice::operator=(const LUDevice &other)
{
    // Without this check a self-assignment would empty the virtual channel list below before
    // copying from it.
    if (this == &other)
        return *this;
    // deviceType is still this object's old one here, as it is assigned further down. A target of
    // type 0 or 6 therefore takes the records whatever the source is, even empty ones, while a
    // target of another type takes them only from a source of type 3.
    if (other.deviceType == 3 || deviceType == 0 || deviceType == 6)
        channelRecords = other.channelRecords;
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
    // With the same session on both sides nothing is released, so an owner that is assigned from
    // its own copy stays the owner. Otherwise the old session goes first, while m_talkHandle still
    // holds the talk that belongs to it; releaseSession also clears the ownership, so the session
    // taken over is only shared.
    if (other.m_session != m_session) {
        releaseSession();
        m_session = other.m_session;
        m_sessionSerial = other.m_sessionSerial;
    }
    m_talkHandle = other.m_talkHandle;
    zeroChannel = other.zeroChannel;
    talkSupport = other.talkSupport;
    deviceType = other.deviceType;
    analogChannelNum = other.analogChannelNum;
    infoFlagA = other.infoFlagA;
    infoFlagB = other.infoFlagB;
    extraStatus = other.extraStatus;
    ftpUpgrade = other.ftpUpgrade;
    maxVirtualChannels = other.maxVirtualChannels;
    editedName = other.editedName;
    p2pServer = other.p2pServer;
    lastUpgradeProgress = -1;
    std::memcpy(m_ability, other.m_ability, sizeof m_ability);
    std::memcpy(extendedRights, other.extendedRights, sizeof extendedRights);
    clearVirtualChannels();
    // Each object owns its list entries, hence new ones here instead of shared pointers.
    for (const LUVirtualChannel *source : other.m_virtualChannels) {
        auto *copy = new LUVirtualChannel;
        copy->copyValues(*source);
        copy->handedOver = false;
        m_virtualChannels.append(copy);
    }
    return *this;
}

// --- Channel records -------------------------------------------------------

int LUDevice::channelConnectState(int channelNo) const
{
    // Channel 2 has its state byte at 2 * 48 + 28 = 124. The offset is only used once the checks
    // below have ruled out a negative channel and a buffer that ends before it.
    const qsizetype at = qsizetype(channelNo) * ChannelRecordSize + ChannelRecordStateOffset;
    if (channelNo < 0 || at >= channelRecords.size())
        return -1;
    return quint8(channelRecords.at(at));
}

void LUDevice::setChannelConnectState(int channelNo, quint8 state)
{
    if (channelNo < 0)
        return;
    // Grows the buffer to whole records, zero-filled: a state for channel 2 needs 3 * 48 = 144
    // bytes, and channels 0 and 1 then read as state 0 instead of -1 if they had no record.
    const qsizetype needed = qsizetype(channelNo + 1) * ChannelRecordSize;
    if (channelRecords.size() < needed)
        channelRecords.append(needed - channelRecords.size(), '\0');
    channelRecords[qsizetype(channelNo) * ChannelRecordSize + ChannelRecordStateOffset] =
        char(state);
}

void LUDevice::setChannelVideoLoss(int channelNo, bool lost)
{
    // Unlike the connection state, this does not grow the buffer: a flag for a channel without a
    // record, or beyond ChannelNum, is dropped.
    const qsizetype at = qsizetype(channelNo) * ChannelRecordSize + ChannelRecordVideoLossOffset;
    if (channelNo < 0 || quint32(channelNo) >= ChannelNum || at >= channelRecords.size())
        return;
    channelRecords[at] = char(lost ? 1 : 0);
}

bool LUDevice::channelVideoLost(int channelNo) const
{
    const qsizetype at = qsizetype(channelNo) * ChannelRecordSize + ChannelRecordVideoLossOffset;
    return channelNo >= 0 && DeviceBlocks::u8(channelRecords, at) != 0;
}

quint32 LUDevice::channelCapability(int channelNo) const
{
    const qsizetype at = qsizetype(channelNo) * ChannelRecordSize + ChannelRecordCapabilityOffset;
    return channelNo >= 0 ? DeviceBlocks::u32(channelRecords, at) : 0;
}

bool LUDevice::hasExtendedRight(int kind, int channelNo) const
{
    if (kind < 0 || kind > 3 || channelNo < 32 || channelNo >= 256)
        return false;
    // Channel 37 is bit 5 of word 1.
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

// --- Login and logout ------------------------------------------------------

void LUDevice::login()
{
    // A device that is still connecting passes this check, so calling login() again starts the
    // attempt afresh.
    if (m_loginState == Online || IsVirtualDevice)
        return;
    // A login already under way has its own session in the library; left
    // alone it would keep connecting and reporting to this object.
    if (m_session)
        closeSession();
    // Before the library is asked: a login refused at once reports through
    // this serial before DevLoginEx returns.
    m_sessionSerial = nextSessionSerial();
    // Ownership is set only when a session came back; it is what later allows this object to log
    // the session out.
    m_session = createLoginSession();
    m_ownsSession = m_session != nullptr;
    m_loginState = Connecting;
    m_reportFailure = true;
    m_refusal.clear();
    m_closedBehindLogin = false;
    m_heldTimer->stop();
    // The library retries a device that does not answer without a word
    // (for ever by default): until it answers, that is what its tip and the
    // device list read. Set before the state is announced.
    lastError = languageText(UnreachableText);
    emit DeviceEvents::instance()->loginStateChanged(this);
}

QLUFactory *LUDevice::createLoginSession()
{
    const QByteArray address = Address.toLocal8Bit();
    const QByteArray user = User.toLocal8Bit();
    const QByteArray password = Password.toLocal8Bit();
    QByteArray server;
    if (IDType == 1) {
        // The choice is made once and kept in p2pServer, so later logins of this object reuse it
        // even if the settings change. The default host comes first; under the edition flag the
        // edition's host replaces it, provided that one is not empty. Which of the two edition
        // keys is read depends on whether Address equals the configured prefix.
        if (p2pServer.isEmpty()) {
            p2pServer = Settings::distValue(P2PServerKey).toString();
            if (editionFlag(FlagP2PEdition)) {
                const QString prefix = Settings::distValue(P2PPrefixKey).toString();
                const QString key = !prefix.isEmpty() && Address == prefix ? P2PServerPrefixKey
                                                                           : P2PServerEditionKey;
                const QString edition = Settings::distValue(key).toString();
                if (!edition.isEmpty())
                    p2pServer = edition;
            }
        }
        server = p2pServer.toLatin1();
    }
    // The block points into the local byte arrays above, which must therefore stay alive until
    // DevLoginEx has returned.
    DevLoginBlockEx block{};
    block.basic.address = address.constData();
    block.basic.port = Port;
    block.basic.user = user.constData();
    block.basic.password = password.constData();
    block.basic.reconnect = 1;
    block.basic.reserved = 0;
    block.basic.userValue = m_sessionSerial;
    block.basic.receiver = this;
    block.addressKind = IDType;
    block.p2pServer = IDType == 1 ? server.constData() : nullptr;
    block.strictLogin = editionFlag(FlagLoginModeStrict) ? 1 : 0;
    // Flag 41 takes precedence: with both flags set the mode is 3 while strictLogin is still 1,
    // with flag 44 alone it is 2, and with neither it is 0.
    block.loginMode = editionFlag(FlagLoginModeThree) ? 3 : editionFlag(FlagLoginModeStrict) ? 2 : 0;
    return DevLoginEx(FactoryType, &block);
}

void LUDevice::releaseSession()
{
    // The talk runs on the session, so it is stopped before the logout. A copy skips both calls
    // and only forgets the pointers, leaving the owner's session running.
    if (m_ownsSession && m_session) {
        if (m_talkHandle)
            DevStopDualTalk(m_session, m_talkHandle);
        DevLogout(m_session);
    }
    m_ownsSession = false;
    m_session = nullptr;
    m_sessionSerial = 0;
    m_talkHandle = nullptr;
}

void LUDevice::closeSession()
{
    releaseSession();
    // Cleared so that the next session asks for the network parameters again. The status records
    // and devInfo are left as they were.
    m_networkAsked = false;
    deviceType = 0;
    infoFlagA = false;
    infoFlagB = false;
    channelRecords.clear();
}

void LUDevice::logout(bool rowKept)
{
    if (m_loginState == Offline)
        return;
    // Nothing tries the device any more: an error that says so would be
    // untrue. Why a login was given up stays.
    if (lastError == languageText(UnreachableText) ||
        lastError == languageText(ClosedBehindLoginText))
        lastError.clear();
    // Goes out while the session and the old login state are still in place, so directly connected
    // receivers can finish what they have running on it.
    emit DeviceEvents::instance()->loggingOut(this);
    if (!IsVirtualDevice && m_session)
        closeSession();
    // Set before the notices below, whose receivers would otherwise still read the old state. A
    // virtual device has no session to close but passes through the same steps.
    m_loginState = Offline;
    m_loginTimer->stop();
    emit DeviceEvents::instance()->viewsRefreshNeeded(this);
    emit DeviceEvents::instance()->loginStateChanged(this, rowKept);
    emit DeviceEvents::instance()->ftpUpgradeState(this, 0, 0, true);
    clearAnalysis();
}

void LUDevice::requestDestroy()
{
    emit destroyedRequest(this);
}

QString LUDevice::stateText(int state)
{
    switch (state) {
    case Online:
        return languageText(435);
    case Offline:
        return languageText(436);
    case Connecting:
        return languageText(437);
    default:
        return QString();
    }
}

void LUDevice::setLoginState(int state)
{
    // A repeated Online ends here, so m_loginCount rises once per change to Online and not with
    // each report of it.
    if (m_loginState == state)
        return;
    m_loginState = state;
    if (state == Online)
        ++m_loginCount;
    if (state != Online || !(editionFlag(FlagFactoryPasswordA) || editionFlag(FlagFactoryPasswordB)))
        return;
    const QString factory = Settings::distValue(FactoryPasswordKey).toString();
    // The device is asked only if the login used the configured factory password; an empty setting
    // switches the check off.
    if (factory.isEmpty() || Password != factory)
        return;
    QByteArray info;
    if (queryDevInfo(m_session, info) == 0 && DeviceBlocks::u8(info, DevInfo::NewPassword) != 0)
        askNewPassword = true;
}

void LUDevice::setConnecting()
{
    // Only type 3 has its state bytes reset, at offsets 28, 76, 124 and so on; the rest of each
    // record stays. The loop is bounded by the buffer size, so an incomplete last record is not
    // overrun.
    if (deviceType == 3 && hasChannelRecords()) {
        for (qsizetype at = ChannelRecordStateOffset; at < channelRecords.size();
             at += ChannelRecordSize)
            channelRecords[at] = 0;
    }
    m_networkAsked = false;
    const int before = m_loginState;
    m_loginState = Connecting;
    // Sent on each call, whereas the state notice below goes out only if the device was not
    // connecting already.
    emit loginSuccessful(false);
    if (before != Connecting)
        emit DeviceEvents::instance()->loginStateChanged(this);
}

void LUDevice::clearSession()
{
    releaseSession();
}

void LUDevice::commitName()
{
    if (editedName == Name)
        return;
    // The receiver answers through this pointer during the emit, so it has to be connected
    // directly; if nobody sets it, the name stays unchanged.
    bool stored = false;
    emit DeviceEvents::instance()->nameCommitted(this, editedName, &stored);
    if (stored)
        Name = editedName;
}

void LUDevice::saveChannelNum()
{
    // With a zero channel -2 is passed in place of the count, the same value that applyDeviceInfo
    // sends when the count has gone up.
    emit DeviceEvents::instance()->channelCountChanged(this, zeroChannel ? -2 : int(ChannelNum));
}

void LUDevice::channelNumStored(int announcement)
{
    emit updataChannelNum(announcement);
}

void LUDevice::LoginTimeOut()
{
    emit DeviceEvents::instance()->loginAnnounced(this);
    m_loginTimer->stop();
}

// --- Device information ----------------------------------------------------

int LUDevice::queryDevInfo(QLUFactory *session, QByteArray &buffer)
{
    // The buffer has its full size before anything can fail, so callers may read its fields even
    // after an error. On failure the talk support, capability block and rights keep their earlier
    // values.
    buffer = QByteArray(DevInfo::Size, '\0');
    if (!session)
        return 1;
    const int result = DevGetDevInfo(session, buffer.data(), int(buffer.size()));
    if (result == 0) {
        talkSupport = DeviceBlocks::u8(buffer, DevInfo::Talk) != 0;
        std::memcpy(m_ability, buffer.constData() + DevInfo::Ability, AbilitySize);
        // Without these, channels from 32 up would be refused every right.
        for (int kind = 0; kind < 4; ++kind)
            for (int word = 0; word < 8; ++word)
                extendedRights[kind][word] = DevInfo::extendedRightWord(buffer, kind, word);
    }
    return result;
}

int LUDevice::queryDevInfo(QLUFactory *session)
{
    QByteArray buffer;
    return queryDevInfo(session, buffer);
}

QByteArray LUDevice::idText() const
{
    return DeviceBlocks::text(devInfo, DevInfo::IdText, DevInfo::IdTextWidth);
}

void LUDevice::applyDeviceInfo()
{
    using namespace DeviceBlocks;
    // Works on devInfo, which must hold the block of the current login before this is called.
    deviceType = quint8(DevInfo::deviceKind(devInfo));
    infoFlagA = u8(devInfo, DevInfo::Flags229) & 0x10;
    infoFlagB = u8(devInfo, DevInfo::Flags230) & 0x20;
    extraStatus = u8(devInfo, DevInfo::Flags230) & 0x40;
    ftpUpgrade = (u8(devInfo, DevInfo::Flags231) & 0x40) && u8(devInfo, DevInfo::NewPassword);
    analogChannelNum = u8(devInfo, DevInfo::AnalogChannels);
    zeroChannel = (u8(devInfo, DevInfo::Flags247) & 0x02) ? 1 : 0;
    // The zero channel is added to the count inside devInfo itself, so 16 reported channels become
    // 17 for later readers of the block too. Running this twice on the same block would count it
    // twice.
    if (zeroChannel)
        devInfo[DevInfo::ChannelCount] = char(u8(devInfo, DevInfo::ChannelCount) + 1);

    // A count of 0 is ignored and the stored one kept. Going from 16 to 8 announces 8; going from
    // 8 to 16 announces -2, and receivers find the new number in ChannelNum, which is set first.
    const quint32 reported = u8(devInfo, DevInfo::ChannelCount);
    if (reported != 0 && reported != ChannelNum) {
        const bool down = reported < ChannelNum;
        ChannelNum = reported;
        emit DeviceEvents::instance()->channelCountChanged(this, down ? int(reported) : -2);
    }
    // Records that are already there are kept, as they may hold states; the status records below
    // start from zero at each call.
    if ((deviceType == 0 || deviceType == 3 || deviceType == 6) && !hasChannelRecords())
        channelRecords = QByteArray(qsizetype(ChannelNum) * ChannelRecordSize, '\0');
    statusRecords = QByteArray(qsizetype(ChannelNum) * StatusRecordSize, '\0');
    subscribeStatusReport(true);
    // Both commands are sent without waiting for an answer, so they do not hold up the login
    // handling.
    if (extraStatus && m_session) {
        DevSimpleCmdNoWait(m_session, 612, 890, 0, 0);
        DevSimpleCmdNoWait(m_session, 613, 890, 0, 0);
    }
}
