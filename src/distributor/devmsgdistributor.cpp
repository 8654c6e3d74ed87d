/*
 * Carries what device connections report to the group tree, the open views and the database.
 * listenTo wires an event source to the handlers, many of which use groupDevicesOf to find the
 * tree nodes that show the device and then update or close them. Closing runs down from group to
 * node to channel and ends at the open views. Two pieces of state live between calls: the alarm
 * tables, kept for one turn of the event loop, and the queue of channel counts, which a timer
 * writes in batches and the destructor flushes.
 */
#include "devmsgdistributor.h"

#include "core/languagetable.h"
#include "core/logcategories.h"
#include "core/settings.h"
#include "core/userprompt.h"
#include "data/alarmconfigtable.h"
#include "data/channelalarmstrategytable.h"
#include "data/lualarmconfig.h"
#include "data/luchannelalarmstrategy.h"
#include "data/dataservices.h"
#include "data/dbtransaction.h"
#include "data/devicetable.h"
#include "data/ludevicesmodel.h"
#include "data/lugroup.h"
#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"
#include "data/lugroupsmodel.h"
#include "data/virtualchanneltable.h"
#include "device/devicefacade.h"
#include "device/deviceevents.h"
#include "device/ludevice.h"
#include "device/luvirtualchannel.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

namespace {
// OfflineWaiting counts as use just as Open does, so a channel in that state is also reported as
// in use.
bool busy(int state)
{
    return state == LUGroupChannel::Open || state == LUGroupChannel::OfflineWaiting;
}

void toast(const QString &text)
{
    UserPrompt::tell(text);
}
} // namespace

// The timers are children of this object and go with it. Only the alarm cache timer is started
// here and repeats; the others are merely set up and connected.
DevMsgDistributor::DevMsgDistributor(QObject *parent)
    : QObject(parent), mAlarmCacheTimer(new QTimer(this)), mHandOnTimer(new QTimer(this)),
      mCountTimer(new QTimer(this)), mSwitchTimer(new QTimer(this)),
      mDropsQuietTimer(new QTimer(this))
{
    mDropsQuietTimer->setSingleShot(true);
    connect(mDropsQuietTimer, &QTimer::timeout, this, &DevMsgDistributor::tellDrops);
    // A client that ends in a storm still tells what it dropped.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &DevMsgDistributor::tellDrops);
    mCountTimer->setSingleShot(true);
    mCountTimer->setInterval(ChannelCountBatchMs);
    // This attempt does not wait for the database, so the GUI thread is not held. When the
    // database is busy the queue is left as it was and the timer is started for another interval.
    connect(mCountTimer, &QTimer::timeout, this, [this] {
        if (!writeQueuedChannelCounts(false, true))
            mCountTimer->start();
    });
    mHandOnTimer->setSingleShot(true);
    connect(mHandOnTimer, &QTimer::timeout, this, &DevMsgDistributor::handOnSlice);
    connect(mSwitchTimer, &QTimer::timeout, this, &DevMsgDistributor::processScreenSwitch);
    connect(mAlarmCacheTimer, &QTimer::timeout, this, &DevMsgDistributor::processAlarmCache);
    mAlarmCacheTimer->start(AlarmCacheIntervalMs);
}

DevMsgDistributor::~DevMsgDistributor()
{
    // The devices may be on their way out too: the rows are written, nobody
    // is told.
    writeQueuedChannelCounts(true, false);
    // Withdraws only its own registration; if another object has been installed since, that one
    // stays.
    if (OpenViews::installed() == this)
        OpenViews::install(nullptr);
}

void DevMsgDistributor::listenTo(DeviceEvents *events)
{
    // Direct connections run the handler inside the emit. Several signals pass a pointer for the
    // answer (stored, removed, the channel list), which the sender can read as soon as the emit
    // returns; a queued call would fill it too late. Connections are not unique, so listening
    // twice to one source would run each handler twice.
    const auto direct = Qt::DirectConnection;
    connect(events, &DeviceEvents::loginStateChanged, this,
            &DevMsgDistributor::deviceStatusChanged, direct);
    connect(events, &DeviceEvents::viewsRefreshNeeded, this,
            &DevMsgDistributor::refreshDeviceViews, direct);
    connect(events, &DeviceEvents::loggingOut, this, &DevMsgDistributor::deviceLoggingOut, direct);
    connect(events, &DeviceEvents::loginAnnounced, this, &DevMsgDistributor::notifyLoginSuccess,
            direct);
    connect(events, &DeviceEvents::channelsOnline, this, &DevMsgDistributor::applyChannelOnline,
            direct);
    connect(events, &DeviceEvents::channelStateReported, this,
            &DevMsgDistributor::applyChannelState, direct);
    connect(events, &DeviceEvents::analysisReported, this, &DevMsgDistributor::setAnalysisKind,
            direct);
    connect(events, &DeviceEvents::alarmReported, this, &DevMsgDistributor::alarmReport, direct);
    connect(events, &DeviceEvents::deviceEventReported, this,
            &DevMsgDistributor::cacheDeviceEvent, direct);
    connect(events, &DeviceEvents::alarmReportsDropped, this,
            &DevMsgDistributor::countDroppedBeforeRead, direct);
    connect(
        events, &DeviceEvents::statusMarksReported, this,
        [this](LUDevice *device, const QByteArray &block) { showStatusMarks(block, device); },
        direct);
    connect(
        events, &DeviceEvents::statusReportBlock, this,
        [this](LUDevice *device, const QByteArray &block) { collectStatusReport(block, device); },
        direct);
    connect(
        events, &DeviceEvents::statusRecordsReported, this,
        [this](LUDevice *device) { countStatusReply(device); }, direct);
    // Two codes are acted on, 306 for the given device and 307 without regard to it; other codes
    // are ignored.
    connect(
        events, &DeviceEvents::playNotice, this,
        [this](LUDevice *device, int code) {
            if (code == 306)
                stopMainStreamViews(device);
            else if (code == 307)
                stopRemotePlayback();
        },
        direct);
    connect(events, &DeviceEvents::virtualChannelClosing, this,
            &DevMsgDistributor::closeVirtualChannel, direct);
    connect(events, &DeviceEvents::channelCountChanged, this,
            &DevMsgDistributor::storeChannelCount, direct);
    // The result goes back through the pointer, so the sender learns whether the name reached the
    // database.
    connect(
        events, &DeviceEvents::nameCommitted, this,
        [this](LUDevice *device, const QString &name, bool *stored) {
            *stored = storeName(device, name);
        },
        direct);
    connect(events, &DeviceEvents::virtualChannelsLoading, this,
            &DevMsgDistributor::loadVirtualChannels, direct);
    connect(
        events, &DeviceEvents::virtualChannelStoring, this,
        [](LUVirtualChannel *channel, bool *stored) { *stored = storeVirtualChannel(channel); },
        direct);
    connect(
        events, &DeviceEvents::virtualChannelRemoving, this,
        [](LUDevice *device, LUVirtualChannel *channel, bool *removed) {
            *removed = removeVirtualChannel(device, channel);
        },
        direct);
}

// --- Walks -----------------------------------------------------------------

namespace {

// Whether NODE stands for DEVICE: its own node, or with WITHVIRTUAL a
// virtual device holding one of its channels (a virtual device's own nodes
// are its direct ones too).
bool isNodeOf(const LUGroupDevice *node, const LUDevice *device, bool withVirtual)
{
    // For a recorder whose channel is borrowed by a virtual device, its own node matches either
    // way, and the virtual node matches only when withVirtual is set.
    return node->device() == device ||
           (withVirtual && node->isVirtual && node->containsChannel(device));
}

} // namespace

// A device can stand in several groups, so the result may hold several nodes. A null device or an
// absent groups model gives an empty list, which lets callers loop without checks of their own.
QList<LUGroupDevice *> DevMsgDistributor::groupDevicesOf(const LUDevice *device, bool withVirtual)
{
    QList<LUGroupDevice *> nodes;
    LUGroupsModel *groups = Service::getGroupsModel();
    if (!device || !groups)
        return nodes;
    for (LUGroup *group : groups->groups()) {
        for (LUGroupDevice *node : group->groupDevices()) {
            if (isNodeOf(node, device, withVirtual))
                nodes.append(node);
        }
    }
    return nodes;
}

// One enabled node is enough, and a virtual device that borrows a channel counts too, so alarms
// can be on for a device whose own nodes have them off.
bool DevMsgDistributor::alarmsEnabledFor(const LUDevice *device)
{
    LUGroupsModel *groups = Service::getGroupsModel();
    if (!device || !groups)
        return false;
    for (const LUGroup *group : groups->groups()) {
        for (const LUGroupDevice *node : group->groupDevices()) {
            if (node->alarmEnabled && isNodeOf(node, device, true))
                return true;
        }
    }
    return false;
}

void DevMsgDistributor::deviceStatusChanged(LUDevice *device, bool skipRow)
{
    if (!device)
        return;
    // skipRow spares only the row update in the devices model; the alarm masks below are reloaded
    // regardless.
    if (LUDevicesModel *devices = Service::getDevicesModel(); devices && !skipRow)
        devices->updateDeviceRow(device);
    if (Service::getGroupsModel())
        loadAlarmMasks(device);
}

// Thousands of devices logging in change their status many times in one
// turn: reading both tables whole for each of them held the GUI thread.
const DevMsgDistributor::AlarmTables &DevMsgDistributor::alarmTables()
{
    // The write counter tells whether the kept copy still holds: the same count means neither a
    // new read nor a rebuild, a changed count means both tables are read again within the same
    // turn.
    const quint64 writes = alarmTablesWrites();
    if (mAlarmTables.read && mAlarmTables.writes == writes)
        return mAlarmTables;
    // Only the first read of a turn plans the clearing, which runs once control is back in the
    // event loop. A second read after a write relies on the one already planned. The returned
    // reference points at this member, so use it before returning to the loop.
    if (!mAlarmTables.read)
        QTimer::singleShot(0, this, [this] { mAlarmTables = AlarmTables(); });
    mAlarmTables.read = true;
    mAlarmTables.writes = writes;
    mAlarmTables.strategyOfChannel.clear();
    // The first row of a channel wins: with rows (7, 2) and (7, 5), channel 7 keeps strategy 2.
    for (const LUChannelAlarmStrategy &row : ChannelAlarmStrategyTable().loadAll()) {
        if (!mAlarmTables.strategyOfChannel.contains(row.ChannelID))
            mAlarmTables.strategyOfChannel.insert(row.ChannelID, row.StrategyID);
    }
    // Per strategy, the kinds that sound: the bits of its configurations.
    mAlarmTables.soundBits.clear();
    // The configurations arrive as plain pointers that are deleted below, so only their bits may
    // be kept. Bits of one strategy are joined: 0x1 and 0x4 give 0x5.
    const QList<LUAlarmConfig *> configs = AlarmConfigTable().selectAll();
    for (const LUAlarmConfig *config : configs) {
        if (config->TriggerSound)
            mAlarmTables.soundBits[config->StrategyID] |=
                LUAlarmConfig::soundBitOf(config->AlarmType);
    }
    qDeleteAll(configs);
    return mAlarmTables;
}

void DevMsgDistributor::loadAlarmMasks(LUDevice *device)
{
    const AlarmTables &tables = alarmTables();
    const QHash<qint64, qint64> &strategyOfChannel = tables.strategyOfChannel;
    const QHash<qint64, int> &soundBits = tables.soundBits;
    // The device keeps a mask entry per channel of its own, which several
    // nodes may show (a group of its own, a virtual device borrowing it):
    // the entry sounds what any of them asks for, and nothing left over
    // from a strategy its channels no longer use. Entries of other devices
    // shown by the same virtual nodes are rebuilt when those refresh.
    QHash<int, int> masks;
    for (LUGroupDevice *node : groupDevicesOf(device, true)) {
        for (LUGroupChannel *channel : node->channels()) {
            const auto found = strategyOfChannel.constFind(channel->ID);
            // A channel without a row in the table keeps the strategy ID it already has.
            if (found != strategyOfChannel.constEnd())
                channel->alarmStrategyID = *found;
            // A virtual node can also hold channels of other devices; they receive their strategy
            // ID above but must not add to this device's mask.
            if (channel->realDevice.data() != device)
                continue;
            // No strategy yields 0, yet the entry is still created below, and that is what clears
            // bits left on the device from before.
            const int bits =
                channel->alarmStrategyID == -1 ? 0 : soundBits.value(channel->alarmStrategyID);
            // Keyed by channel number: if two nodes show channel 3 with bits 0x1 and 0x2, the mask
            // becomes 0x3.
            masks[channel->NO] |= bits;
        }
    }
    // Written after the whole walk, so each entry is set once, with the bits of all nodes joined.
    // Channels that no node shows are not touched.
    for (auto entry = masks.cbegin(); entry != masks.cend(); ++entry)
        device->setAlarmBits(entry.key(), entry.value());
}

void DevMsgDistributor::refreshDeviceViews(LUDevice *device)
{
    for (LUGroupDevice *node : groupDevicesOf(device, true)) {
        if (node->isVirtual)
            node->updateFromDevice(device);
        else
            node->updateChannelStates();
    }
    // Handles the cached alarms right after the nodes are refreshed instead of waiting for the
    // timer.
    processAlarmCache();
}

void DevMsgDistributor::deviceLoggingOut(LUDevice *device)
{
    closeDeviceViews(device);
}

void DevMsgDistributor::closeDeviceViews(LUDevice *device)
{
    // Only the device's own nodes are walked here, not the virtual devices that borrow its
    // channels.
    for (LUGroupDevice *node : groupDevicesOf(device, false))
        closeGroupDevice(node);
}

void DevMsgDistributor::notifyLoginSuccess(LUDevice *device)
{
    for (LUGroupDevice *node : groupDevicesOf(device, true)) {
        for (LUGroupChannel *channel : node->channels())
            channel->emitLoginSuccess();
    }
}

// The array describes the channels of this device alone, so it goes to the device's own nodes. A
// virtual node may mix channels of several devices and is refreshed from the device object
// instead.
void DevMsgDistributor::applyChannelOnline(LUDevice *device, const quint32 *online)
{
    for (LUGroupDevice *node : groupDevicesOf(device, true)) {
        if (node->isVirtual)
            node->updateFromDevice(device);
        else
            node->updateChannelOnline(online, 8);
    }
}

void DevMsgDistributor::applyChannelState(LUDevice *device, int channel, int state)
{
    // A virtual node gets the device along with the channel number, because the number alone could
    // match channels borrowed from different devices.
    for (LUGroupDevice *node : groupDevicesOf(device, true)) {
        if (node->isVirtual)
            node->updateChannelsOfDevice(device, channel, state);
        else
            node->updateChannelState(channel, state);
    }
}

void DevMsgDistributor::setAnalysisKind(LUDevice *device, int kind)
{
    for (LUGroupDevice *node : groupDevicesOf(device, true)) {
        // The kind is narrowed to 16 bits for both sorts of node, so higher bits are dropped.
        if (node->isVirtual)
            node->setChannelAnalysis(device, quint16(kind));
        else
            node->setAnalysisSupport(quint16(kind));
    }
}

void DevMsgDistributor::closeVirtualChannel(qint64 deviceId, qint64 virtualChannelId)
{
    // An ID of -1 belongs to something not stored yet; comparing it could match other unstored
    // entries.
    if (deviceId == -1 || virtualChannelId == -1)
        return;
    LUGroupsModel *groups = Service::getGroupsModel();
    if (!groups)
        return;
    // Channels are gathered first and closed after the walk, because closing a view may change the
    // lists being walked.
    QList<LUGroupChannel *> found;
    for (LUGroup *group : groups->groups()) {
        for (LUGroupDevice *node : group->groupDevices()) {
            if (!node->isVirtual || node->DeviceID != deviceId)
                continue;
            for (LUGroupChannel *channel : node->channels()) {
                if (channel->isVirtual && channel->VirtualChID == virtualChannelId)
                    found.append(channel);
            }
        }
    }
    for (LUGroupChannel *channel : std::as_const(found))
        closeChannel(channel);
}

void DevMsgDistributor::stopMainStreamViews(LUDevice *device)
{
    // The operator is told once per notice, before the views stop and whether or not a view is
    // affected.
    toast(languageText(1766));
    for (DeviceView *view : DeviceViews::all()) {
        // Views of other kinds are left alone; which streams belong to the device is left to the
        // view itself.
        if (view->viewKind() == DeviceView::Kind::LiveView ||
            view->viewKind() == DeviceView::Kind::RemotePlayback)
            view->stopMainStream(device);
    }
}

void DevMsgDistributor::stopRemotePlayback()
{
    toast(languageText(1767));
    for (DeviceView *view : DeviceViews::ofKind(DeviceView::Kind::RemotePlayback))
        view->stopRemotePlayback();
}

// --- Views in use ----------------------------------------------------------

bool DevMsgDistributor::isChannelInUse(const LUGroupChannel *channel) const
{
    // Preview and playback have separate states, and either one is enough. A null channel is not
    // in use.
    return channel && (busy(channel->previewState()) || busy(channel->playbackState()));
}

bool DevMsgDistributor::isGroupDeviceInUse(const LUGroupDevice *node) const
{
    if (!node)
        return false;
    for (const LUGroupChannel *channel : node->channels()) {
        if (isChannelInUse(channel))
            return true;
    }
    return false;
}

// Asks about the device's own nodes only; a channel viewed through a virtual device does not make
// the real device count as used here.
bool DevMsgDistributor::isDeviceInUse(LUDevice *device) const
{
    for (const LUGroupDevice *node : groupDevicesOf(device, false)) {
        if (isGroupDeviceInUse(node))
            return true;
    }
    return false;
}

bool DevMsgDistributor::isGroupInUse(LUGroup *group) const
{
    if (!group)
        return false;
    for (const LUGroupDevice *node : group->groupDevices()) {
        if (isGroupDeviceInUse(node))
            return true;
    }
    return false;
}

// Compares database IDs, not pointers, so the caller needs no device object. Nodes without a
// device are skipped.
bool DevMsgDistributor::isVirtualDeviceInUse(qint64 deviceId) const
{
    LUGroupsModel *groups = Service::getGroupsModel();
    if (!groups)
        return false;
    for (LUGroup *group : groups->groups()) {
        for (const LUGroupDevice *node : group->groupDevices()) {
            if (node->device() && node->device()->ID == deviceId && isGroupDeviceInUse(node))
                return true;
        }
    }
    return false;
}

// The first ID picks the node, the second ID and the number pick the channel within it. The number
// alone is not enough: a virtual device can borrow channel 3 from two recorders.
bool DevMsgDistributor::isVirtualChannelInUse(qint64 virtualDeviceId, qint64 realDeviceId,
                                              int channelNo) const
{
    LUGroupsModel *groups = Service::getGroupsModel();
    if (!groups)
        return false;
    for (LUGroup *group : groups->groups()) {
        for (const LUGroupDevice *node : group->groupDevices()) {
            if (!node->device() || node->device()->ID != virtualDeviceId)
                continue;
            for (const LUGroupChannel *channel : node->channels()) {
                if (channel->realDevice && channel->realDevice->ID == realDeviceId &&
                    channel->NO == channelNo && isChannelInUse(channel))
                    return true;
            }
        }
    }
    return false;
}

void DevMsgDistributor::closeChannel(LUGroupChannel *channel)
{
    if (!channel)
        return;
    // Each view is handed the channel without a check here of whether it shows it.
    for (DeviceView *view : DeviceViews::all())
        view->closeChannel(channel);
}

void DevMsgDistributor::closeGroupDevice(LUGroupDevice *node)
{
    if (!node)
        return;
    // A closed view may change the node's list; walk a copy.
    const QList<LUGroupChannel *> channels = node->channels();
    for (LUGroupChannel *channel : channels)
        closeChannel(channel);
}

void DevMsgDistributor::closeGroup(LUGroup *group)
{
    if (!group)
        return;
    // A copy, for the same reason as the channel list in closeGroupDevice.
    const QList<LUGroupDevice *> nodes = group->groupDevices();
    for (LUGroupDevice *node : nodes)
        closeGroupDevice(node);
}

void DevMsgDistributor::closeSound()
{
    // Emitted before the refresh, so directly connected receivers have run by the time the live
    // views update their buttons.
    emit closeSoundRequest();
    for (DeviceView *view : DeviceViews::ofKind(DeviceView::Kind::LiveView))
        view->refreshSoundButton();
}

void DevMsgDistributor::openSound(QLUFactory *session, const qint32 *playerInstance, int value)
{
    if (playerInstance)
        DevOpenSound(session, *playerInstance, value, 0);
    if (!Settings::instance()->multipleSounds.value())
        closeSound();
}

// --- Rows the device connection objects cannot write themselves -------------

// A fleet coming online reports thousands of channel counts within seconds;
// written one transaction each, every one held the GUI thread for the
// disk's sync. They are gathered for a moment and written together.
void DevMsgDistributor::storeChannelCount(LUDevice *device, int announcement)
{
    // A negative ID means the device has no row that could be updated.
    if (!device || device->ID < 0)
        return;
    // The count is taken as it is now. Two reports for one device make two entries, written in
    // order, so the later count is the one that stays.
    mQueuedCounts.push_back({device->ID, qint64(device->ChannelNum), device, announcement});
    // A running timer is not restarted: the first report sets the deadline, and a steady stream of
    // further ones cannot keep pushing the write back.
    if (!mCountTimer->isActive())
        mCountTimer->start();
}

// Writes the queue at once for callers that cannot wait for the timer: it waits for a busy
// database and tells the devices as the timed write does.
void DevMsgDistributor::storeQueuedChannelCounts()
{
    mCountTimer->stop();
    writeQueuedChannelCounts(true, true);
}

// False means only that the database was busy and the queue is untouched, so the caller may try
// again. True means the queue was dealt with, even if single rows or the commit failed; those are
// logged and not queued again.
bool DevMsgDistributor::writeQueuedChannelCounts(bool wait, bool announce)
{
    if (mQueuedCounts.empty())
        return true;
    // Not begun without busy: the thread already has a transaction open,
    // which the rows then join.
    DbTransaction transaction(wait ? DbTransaction::Wait : DbTransaction::NoWait);
    // Must come before the swap below, or the counts would be lost to the next attempt.
    if (transaction.busy())
        return false;
    std::vector<QueuedCount> batch;
    // Emptying the member first lets counts reported during the announcements start a new batch
    // instead of changing the vector being walked. The list of stored entries points into this
    // batch, which therefore must not change from here on.
    batch.swap(mQueuedCounts);
    std::vector<const QueuedCount *> stored;
    QSqlQuery &query = transaction.connection().query;
    // Prepared once and bound again for each row, which keeps a large batch cheap.
    if (query.prepare(QStringLiteral("UPDATE TDevice SET ChannelNum = ? WHERE ID = ?"))) {
        // A row that fails is logged and the rest go on. An update that matches no row, as for a
        // device deleted meanwhile, is no error but is not counted as stored either, so it is not
        // announced.
        for (const QueuedCount &queued : batch) {
            query.bindValue(0, queued.count);
            query.bindValue(1, queued.deviceId);
            if (!query.exec())
                qCWarning(lcData) << "channel count of device" << queued.deviceId
                                  << "not stored:" << query.lastError().text();
            else if (query.numRowsAffected() > 0)
                stored.push_back(&queued);
        }
    } else {
        qCWarning(lcData) << "channel counts not stored:" << query.lastError().text();
    }
    // Without the commit none of the updates hold, so the list is cleared and no device is told
    // that its count was stored.
    if (!transaction.commit()) {
        qCWarning(lcData) << batch.size() << "channel counts not stored: the commit failed";
        stored.clear();
    }
    // Comes after the commit, so a device that reacts by reading its row finds the new count.
    if (announce) {
        for (const QueuedCount *queued : stored) {
            // The row was written by ID alone; the device object is needed only here and is tested
            // again before use.
            if (queued->device)
                queued->device->channelNumStored(queued->announcement);
        }
    }
    return true;
}

// The database goes first: if the rename there does not succeed, the group tree keeps the old name
// and the sender gets false. The tree is renamed from here for virtual devices only.
bool DevMsgDistributor::storeName(LUDevice *device, const QString &name)
{
    if (!device || DeviceTable().renameDevice(device, name) != DeviceTable::Done)
        return false;
    if (LUGroupsModel *groups = Service::getGroupsModel(); groups && device->IsVirtualDevice)
        groups->renameDevice(device, name);
    return true;
}

// Appends to the sender's list without clearing it. Each channel is tied to its real device by ID,
// so the real devices must already be in the devices model for the link to be found.
void DevMsgDistributor::loadVirtualChannels(LUDevice *device, QList<LUVirtualChannel *> *channels)
{
    if (!device || !channels)
        return;
    const LUDevicesModel *devices = Service::getDevicesModel();
    for (LUVirtualChannel *channel : VirtualChannelTable().load(device)) {
        if (devices)
            channel->realDevice = devices->deviceById(channel->RealDeviceID);
        channels->append(channel);
    }
}

bool DevMsgDistributor::storeVirtualChannel(LUVirtualChannel *channel)
{
    if (!channel)
        return false;
    VirtualChannelTable table;
    // An ID of -1 marks a channel that has no row yet and is inserted; one with an ID, say 12,
    // goes through updateRowNo instead.
    return channel->ID == -1 ? table.insert(channel) : table.updateRowNo(channel);
}

bool DevMsgDistributor::removeVirtualChannel(LUDevice *device, LUVirtualChannel *channel)
{
    // The devices model also takes the channel out of the group tree and
    // closes its views; it refuses without the device right.
    LUDevicesModel *devices = Service::getDevicesModel();
    // Without a devices model nothing is removed and the sender reads false, the same answer as
    // for a refusal.
    return devices && devices->removeVirtualChannel(device, channel);
}
