/*
 * Stands between a group in the tree and the device behind it: it holds the channel nodes of one
 * device entry and spreads device state over them. Channels arrive by loading, adoption or
 * insertion. Adoption binds each one to the device that really serves it, which for a virtual
 * device is a borrowed one. State reports are written into the channels first, then the groups
 * model found through the parent chain is asked to repaint. Check changes run the other way, from
 * the channels up into the node's own check state. Device pointers are borrowed, so watched
 * devices announce their end and the pointers to them are cleared.
 */
#include "lugroupdevice.h"

#include "core/logcategories.h"
#include "data/dataservices.h"
#include "data/groupchanneltable.h"
#include "data/ludevicesmodel.h"
#include "data/lugroup.h"
#include "data/lugroupchannel.h"
#include "data/lugroupsmodel.h"
#include "data/lulog.h"
#include "data/lurecordschemodelmanager.h"
#include "data/modelevents.h"
#include "device/ludevice.h"
#include "device/luvirtualchannel.h"

#include <QMutexLocker>

#include <cstring>

namespace {
// A channel of the device counts as online: by its connection record for a
// recorder that reports them, else by the device's login state.
bool channelOnline(const LUDevice *device, int channelNo)
{
    if (!device)
        return false;
    if (device->deviceType == 3 && device->hasChannelRecords())
        return device->channelConnectState(channelNo) == LUDevice::ChannelConnected;
    return device->getLoginState() == LUDevice::Online;
}

// Enable flag and channel mask offsets of the capability block, per kind.
struct AbilityField
{
    int flag;
    int mask;
};
// Indexed by kind: kind 2, for example, reads its flag at byte 23 and its mask from bytes 16 to
// 19.
constexpr AbilityField abilityFields[4] = {{20, 4}, {21, 8}, {23, 16}, {22, 12}};
} // namespace

LUGroupDevice::LUGroupDevice(QObject *parent) : LUModel_Base(KindDevice, parent) {}

// ID keeps its default of -1 and ownerGroup stays null here; group() finds the group through the
// parent instead.
LUGroupDevice::LUGroupDevice(LUDevice *device, quint16 order, LUGroup *group)
    : LUModel_Base(KindDevice, group), DeviceID(device ? device->ID : -1),
      GroupID(group ? group->ID : -1), OrderNum(order)
{
    if (device)
        Name = device->Name;
    setDevice(device);
    qCDebug(lcData) << "addGroupDevice" << Name;
}

// Binds no device, so loginState() answers Connecting and session() null until setDevice() is
// called.
LUGroupDevice::LUGroupDevice(const QString &name, int id, LUGroup *group)
    : LUModel_Base(KindDevice, group), ID(id), Name(name), GroupID(group ? group->ID : -1),
      ownerGroup(group)
{}

LUGroupDevice::~LUGroupDevice()
{
    // The channels are deleted here while the node is still whole. Left to QObject's destructor,
    // they would go after m_channels has been destroyed.
    for (int i = m_channels.size() - 1; i >= 0; --i) {
        m_channels[i]->setParent(nullptr);
        delete m_channels[i];
    }
    m_channels.clear();
    m_device = nullptr;
    ownerGroup = nullptr;
}

bool LUGroupDevice::setChecked(char state)
{
    if (m_channels.isEmpty())
        return false;
    for (LUGroupChannel *channel : std::as_const(m_channels))
        channel->setChecked(state);
    // Written after the loop: a channel's change signal runs channelcheckStateChangeresponse(),
    // which may have set a partial state halfway through.
    checkState = state;
    emit checkStateChange();
    return true;
}

// An earlier device stays connected. deviceGoing() compares pointers, so a later signal from it
// touches just those that still name it.
void LUGroupDevice::setDevice(LUDevice *device)
{
    m_device = device;
    watchDevice(device);
}

void *LUGroupDevice::session() const
{
    return m_device ? m_device->getSession() : nullptr;
}

int LUGroupDevice::loginState() const
{
    return m_device ? m_device->getLoginState() : LUDevice::Connecting;
}

// The flag byte switches a whole kind on or off, then the bit numbered NO decides for the channel:
// NO 5 tests mask & 0x20.
bool LUGroupDevice::hasDeviceChannelRight(int kind, const LUGroupChannel *channel) const
{
    if (!channel || kind < 0 || kind > 3)
        return false;
    const LUDevice *device = m_device.data();
    // A virtual device borrows its channels, so the right is read from the real device behind this
    // one. Without a real device there is no right.
    if (device && device->IsVirtualDevice)
        device = channel->realDevice.data();
    if (!device)
        return false;
    const unsigned char *ability = device->getAbility();
    const AbilityField field = abilityFields[kind];
    if (!ability[field.flag])
        return false;
    // The mask covers channels 0 to 31, and shifting a 32-bit value by 32 or more is undefined, so
    // higher numbers are put to the device.
    if (channel->NO >= 32)
        return device->hasExtendedRight(kind, channel->NO);
    quint32 mask = 0;
    // Copied rather than cast, because a byte block promises no alignment for a quint32.
    std::memcpy(&mask, ability + field.mask, sizeof mask);
    return mask & (1u << channel->NO);
}

void LUGroupDevice::setAlarmEnabled(bool enabled)
{
    if (alarmEnabled == enabled)
        return;
    // Stored before the signal, so that a listener reading the flag sees the new value.
    alarmEnabled = enabled;
    emit ModelEvents::instance()->alarmSubscriptionChanged(this);
}

void LUGroupDevice::reportAlarm(int channelNo, int kind, int status)
{
    if (!alarmEnabled)
        return;
    emit ModelEvents::instance()->alarmRaised(this, channelNo, kind, status);
}

// The first channel with the number takes the entry and ends the search; a number that no channel
// has logs nothing.
void LUGroupDevice::logAlarm(int channelNo, int kind, int status, qint64 arrivedMs) const
{
    if (!alarmEnabled)
        return;
    for (const LUGroupChannel *channel : m_channels) {
        if (!channel || channel->NO != channelNo)
            continue;
        LogNodeIds ids;
        ids.groupId = GroupID;
        ids.groupDeviceId = ID;
        ids.groupChannelId = channel->ID;
        logAlarmOfKind(ids, kind, arrivedMs, status == 0);
        return;
    }
}

// The device and isVirtual are settled before the channels are read, because adoptChannels()
// copies both into the new nodes.
void LUGroupDevice::loadChannels()
{
    for (int i = m_channels.size() - 1; i >= 0; --i)
        delete m_channels[i];
    m_channels.clear();
    LUDevicesModel *devices = Service::getDevicesModel();
    setDevice(devices ? devices->deviceById(DeviceID) : nullptr);
    if (m_device && m_device->IsVirtualDevice)
        isVirtual = true;
    GroupChannelTable table;
    adoptChannels(table.loadChannels(this));
}

// Appends to the channels already there, which is why loadChannels() empties the list first. A
// channel must be adopted just once, as its check signal is connected without the unique flag.
void LUGroupDevice::adoptChannels(const QList<LUGroupChannel *> &loaded)
{
    m_channels.reserve(m_channels.size() + loaded.size());
    for (LUGroupChannel *channel : loaded) {
        channel->setParent(this);
        channel->isVirtual = isVirtual;
        if (isVirtual) {
            channel->virtualDevice = m_device;
            // A channel whose virtual channel is gone keeps its stored number
            // and has no real device: it shows offline.
            const LUVirtualChannel *borrowed =
                m_device ? m_device->findVirtualChannel(channel->VirtualChID) : nullptr;
            // The stored number gives way to the one on the real device, since rights and state
            // reports are matched by it: a channel stored as 0 that borrows channel 6 gets NO 6.
            if (borrowed) {
                channel->realDevice = borrowed->realDevice;
                channel->NO = quint16(borrowed->ChannelNo);
            }
            // Several channels may share one real device; watchDevice() connects to it once and
            // ignores null.
            watchDevice(channel->realDevice);
        } else {
            channel->realDevice = m_device;
        }
        connect(channel, &LUGroupChannel::checkStateChange, this,
                &LUGroupDevice::channelcheckStateChangeresponse);
        m_channels.append(channel);
    }
}

// Leaves realDevice, virtualDevice and NO as the caller set them, unlike adoptChannels(). The row
// is clamped: with three channels, -1 becomes 0 and 9 becomes 3, an append.
void LUGroupDevice::insertChannel(int row, LUGroupChannel *channel)
{
    channel->setParent(this);
    m_channels.insert(qBound(0, row, int(m_channels.size())), channel);
    connect(channel, &LUGroupChannel::checkStateChange, this,
            &LUGroupDevice::channelcheckStateChangeresponse);
    if (isVirtual)
        watchDevice(channel->realDevice);
}

// The first hit in list order decides. Kinds count from 2 but results from 1, so ChannelSameName,
// which is 3, answers 2.
int LUGroupDevice::findChannelConflict(const LUGroupChannel *candidate, int kind) const
{
    if (!candidate)
        return 0;
    for (const LUGroupChannel *channel : m_channels) {
        if (channel == candidate)
            continue;
        if (kind == ChannelSameNo && channel->NO == candidate->NO)
            return 1;
        if (kind == ChannelSameName && channel->Name == candidate->Name)
            return 2;
        if (kind == ChannelSameVirtualChannel && channel->VirtualChID == candidate->VirtualChID)
            return 3;
    }
    return 0;
}

// The IDs come back last row first, and each is read before its channel is deleted.
QList<int> LUGroupDevice::removeAllChannels()
{
    QList<int> ids;
    {
        // Held from the first release to the last deletion, so code that takes the same mutex does
        // not meet a channel half let go.
        QMutexLocker locker(&LURecordScheModelManager::instance()->mutex);
        for (int i = m_channels.size() - 1; i >= 0; --i) {
            LUGroupChannel *channel = m_channels[i];
            LUGroupsModel::releaseChannel(channel);
            ids.append(int(channel->ID));
            channel->setParent(nullptr);
            delete channel;
        }
    }
    m_channels.clear();
    return ids;
}

int LUGroupDevice::indexOfVirtualChannel(qint64 virtualChannelId) const
{
    for (int i = 0; i < m_channels.size(); ++i) {
        if (m_channels[i]->VirtualChID == virtualChannelId)
            return i;
    }
    return -1;
}

// Looks at the real devices and compares IDs, so a virtual node contains the devices it borrows
// from, not the virtual device itself.
bool LUGroupDevice::containsChannel(const LUDevice *device) const
{
    if (!device)
        return false;
    for (const LUGroupChannel *channel : m_channels) {
        if (channel->realDevice && channel->realDevice->ID == device->ID)
            return true;
    }
    return false;
}

LUGroupDevice *LUGroupDevice::previousSibling() const
{
    const LUGroup *owner = group();
    if (!owner)
        return nullptr;
    const int at = owner->groupDevices().indexOf(const_cast<LUGroupDevice *>(this));
    // The first node (0) and a node missing from the list (-1) both have no predecessor.
    return at > 0 ? owner->groupDevices().at(at - 1) : nullptr;
}

LUGroup *LUGroupDevice::group() const
{
    return qobject_cast<LUGroup *>(parent());
}

int LUGroupDevice::setAnalysisSupport(quint16 code)
{
    setChannelAnalysis(nullptr, code);
    return int(m_channels.size());
}

// A null device means every channel. Marks are set here but not cleared, and a code other than 566
// and 568 changes nothing.
void LUGroupDevice::setChannelAnalysis(const LUDevice *device, quint16 code)
{
    for (LUGroupChannel *channel : std::as_const(m_channels)) {
        if (device && channel->realDevice != device)
            continue;
        if (code == 566)
            channel->analysis566 = true;
        else if (code == 568)
            channel->analysis568 = true;
    }
}

void LUGroupDevice::updateChannelStates()
{
    const int code = loginState();
    for (LUGroupChannel *channel : std::as_const(m_channels))
        channel->applyLoginState(code);
    refreshInModel();
}

void LUGroupDevice::updateChannelOnline(const quint32 *bitmap, int words)
{
    for (int i = 0; i < m_channels.size(); ++i) {
        LUGroupChannel *channel = m_channels[i];
        // NO 37 reads bit 5 of word 1. A null bitmap, or a word past its end, counts as offline.
        const int word = channel->NO / 32;
        const bool online =
            bitmap && word < words && (bitmap[word] & (1u << (channel->NO % 32))) != 0;
        channel->applyLoginState(online ? LUDevice::Online : LUDevice::Offline);
        qCDebug(lcData) << "updateDevStatus ch:" << i << (online ? "online" : "offline");
    }
    refreshInModel();
}

// The position is the row in m_channels, not NO. Only the channel's row is repainted, as the
// node's own state is not touched.
void LUGroupDevice::updateChannelState(int position, int report)
{
    if (position < 0 || position >= m_channels.size())
        return;
    LUGroupChannel *channel = m_channels[position];
    channel->applyLoginState(report == 2 ? LUDevice::Online : LUDevice::Offline);
    if (LUGroupsModel *model = LUGroupsModel::modelOf(this))
        model->refreshChannel(this, channel);
}

// Writes the state of the given device into its channels and finds out whether the node is online
// as a whole, for which one online channel is enough. Channels of other devices keep their state
// and are consulted only while none has been found online.
void LUGroupDevice::updateFromDevice(LUDevice *device)
{
    int online = 0;
    for (LUGroupChannel *channel : std::as_const(m_channels)) {
        if (device && channel->realDevice == device) {
            // Connection records can differ from channel to channel; without them the device's
            // login state holds for all its channels.
            if (device->deviceType == 3 && device->hasChannelRecords()) {
                const bool up = channelOnline(device, channel->NO);
                channel->applyLoginState(up ? LUDevice::Online : LUDevice::Offline);
                online += up ? 1 : 0;
            } else {
                channel->applyLoginState(device->getLoginState());
                online += device->getLoginState() == LUDevice::Online ? 1 : 0;
            }
        } else if (online == 0 && channelOnline(channel->realDevice, channel->NO)) {
            online = 1;
        }
    }
    // Set after the loop, because in a plain node m_device is the very device whose login state
    // the loop reads.
    if (m_device)
        m_device->setLoginState(online > 0 ? LUDevice::Online : LUDevice::Offline);
    refreshInModel();
}

// The counterpart of updateFromDevice() for a single channel number. Other channels of the same
// device are not written, but they can still keep the node online.
void LUGroupDevice::updateChannelsOfDevice(LUDevice *device, int channelNo, int online)
{
    int count = 0;
    for (LUGroupChannel *channel : std::as_const(m_channels)) {
        if (device && channel->realDevice == device && channel->NO == channelNo) {
            channel->applyLoginState(online ? LUDevice::Online : LUDevice::Offline);
            count += online ? 1 : 0;
        } else if (count == 0 && channelOnline(channel->realDevice, channel->NO)) {
            count = 1;
        }
    }
    if (m_device)
        m_device->setLoginState(count > 0 ? LUDevice::Online : LUDevice::Offline);
    refreshInModel();
}

// With four channels, two checked give PartiallyChecked, none Unchecked and four Checked. A
// channel that is itself partially checked does not count as checked.
void LUGroupDevice::channelcheckStateChangeresponse()
{
    const int n = int(m_channels.size());
    int c = 0;
    for (const LUGroupChannel *channel : std::as_const(m_channels))
        c += channel->checkState == Qt::Checked ? 1 : 0;
    if (c > 0 && c < n)
        checkState = Qt::PartiallyChecked;
    if (c == 0)
        checkState = Qt::Unchecked;
    if (c == n)
        checkState = Qt::Checked;
    emit checkStateChange();
}

void LUGroupDevice::destoryResponse()
{
    qCDebug(lcData) << "destoryResponse()";
    // Cleared before the signal, so that a listener asking this node for its device or state no
    // longer reaches the one that is going.
    m_device = nullptr;
    emit destroyedRequest(this);
}

// When a real device goes, a virtual node loses the pointers to it but stays. The node announces
// its own end only when m_device goes, and does so last, since a listener may delete it.
void LUGroupDevice::deviceGoing(QObject *going)
{
    for (LUGroupChannel *channel : std::as_const(m_channels)) {
        if (channel->realDevice == going)
            channel->realDevice = nullptr;
        if (channel->virtualDevice == going)
            channel->virtualDevice = nullptr;
    }
    if (going && m_device == going)
        destoryResponse();
}

// Called again for the same device on reloads and for shared real devices; without the unique flag
// deviceGoing() would run once per call.
void LUGroupDevice::watchDevice(LUDevice *device)
{
    if (device)
        connect(device, &LUModel_Base::destroyedRequest, this, &LUGroupDevice::deviceGoing,
                Qt::UniqueConnection);
}

void LUGroupDevice::refreshInModel()
{
    if (LUGroupsModel *model = LUGroupsModel::modelOf(this))
        model->refreshGroupDevice(group(), this);
}
