/*
 * Owns the devices and carries them through adding, editing, login and removal, keeping database,
 * table rows, rights cache and group tree in step. Changes go to the database first and reach
 * memory only when the write succeeded. Logins are rationed by LoginSlots: what finds no slot
 * waits in a queue of IDs that a timer works off, and stalled logins give way to waiting ones. The
 * device list and the ID index must always change together, since the queue, drag data and edits
 * find devices by ID.
 */
#include "ludevicesmodel.h"

#include "core/iconpath.h"
#include "core/languagetable.h"
#include "core/logcategories.h"
#include "core/userprompt.h"
#include "data/dataservices.h"
#include "data/dbatomicwrite.h"
#include "data/dbtransaction.h"
#include "data/devicetable.h"
#include "data/grouplogids.h"
#include "data/luclock.h"
#include "data/lucuruserright.h"
#include "data/ludeviceright.h"
#include "data/lugroupsmodel.h"
#include "data/lulog.h"
#include "data/lurecordschemodelmanager.h"
#include "data/luuser.h"
#include "data/modelevents.h"
#include "data/openviews.h"
#include "data/virtualchanneltable.h"
#include "device/deviceoptions.h"
#include "device/loginslots.h"
#include "device/ludevice.h"
#include "device/luvirtualchannel.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>
#include <QMutexLocker>
#include <QTimer>

#include <algorithm>
#include <utility>

const QString LUDevicesModel::DeviceMimeType = QStringLiteral("application/x-ocellus-devices");

namespace {
bool s_loginsDeferred = false;
}

LUDevicesModel::LUDevicesModel(QObject *parent) : LUDeviceListModel(parent)
{
    qRegisterMetaType<QList<LUDevice *>>("QList<LUDevice*>");
    m_devices = DeviceTable().loadDevices();
    for (LUDevice *device : std::as_const(m_devices))
        m_byId.insert(device->ID, device);
    // The ID index is complete before channels are loaded, so that the next loop can find any real
    // device whatever the load order. A channel whose real device is not listed gets a null
    // realDevice.
    for (LUDevice *device : std::as_const(m_devices))
        if (device->IsVirtualDevice)
            device->setVirtualChannels(VirtualChannelTable().load(device));
    for (LUDevice *device : std::as_const(m_devices)) {
        if (!device->IsVirtualDevice)
            continue;
        for (LUVirtualChannel *channel : device->virtualChannels())
            channel->realDevice = deviceById(channel->RealDeviceID);
    }
    qCDebug(lcData) << "devices:" << m_devices.size();
    setHeaders();
    // The switch is read here once; for a model already made, only startLogins() lets held logins
    // go.
    m_loginsHeld = s_loginsDeferred;
    if (m_loginsHeld) {
        for (const LUDevice *device : std::as_const(m_devices)) {
            if (!device->IsVirtualDevice)
                m_pendingLogins.append(device->ID);
        }
    } else {
        // At once as far as the slots go; the rest as the deferred ones.
        int free = LoginSlots::capacity();
        for (LUDevice *device : std::as_const(m_devices)) {
            if (device->IsVirtualDevice)
                continue;
            // With 2 slots and 5 real devices, the first two log in here and the other three are
            // queued.
            if (free-- > 0)
                device->login();
            else
                m_pendingLogins.append(device->ID);
        }
        runLoginQueue();
    }
    // Index 0 stands for online, 1 for offline and 2 for connecting, as data() picks them.
    m_icons[0] = QIcon(iconPath(QStringLiteral("device")));
    m_icons[1] = QIcon(iconPath(QStringLiteral("device-logout")));
    m_icons[2] = QIcon(iconPath(QStringLiteral("device-offline")));
    for (LUDevice *device : std::as_const(m_devices))
        connect(device, &LUDevice::updataChannelNum, this, &LUDevicesModel::updateChannelNumRes);
}

LUDevicesModel::~LUDevicesModel()
{
    // Tree nodes that still point to a device let go of it first.
    for (LUDevice *device : std::as_const(m_devices)) {
        device->requestDestroy();
        delete device;
    }
    m_devices.clear();
    m_byId.clear();
}

// Takes effect only for a model constructed afterwards.
void LUDevicesModel::setLoginsDeferred(bool deferred)
{
    s_loginsDeferred = deferred;
}

// Each login opens a thread in the device library; a thousand at once
// starve the GUI thread for seconds. A few per turn keep the window
// answering while the fleet comes up.
void LUDevicesModel::startLogins()
{
    m_loginsHeld = false;
    runLoginQueue();
}

void LUDevicesModel::runLoginQueue()
{
    // At most one timer runs. When it exists, the run under way also reaches entries appended
    // later, so there is nothing to start.
    if (m_loginsHeld || m_loginTimer || m_nextLogin >= m_pendingLogins.size())
        return;
    m_loginTimer = new QTimer(this);
    // A zero interval fires once the event loop has dealt with its waiting events, which lets the
    // window work between two batches.
    m_loginTimer->setInterval(0);
    connect(m_loginTimer, &QTimer::timeout, this, &LUDevicesModel::loginNextFew);
    m_loginTimer->start();
}

int LUDevicesModel::activeLogins() const
{
    // A session takes a slot from its start, not only once the device is online. Virtual devices
    // have no login of their own and are left out.
    return int(std::count_if(m_devices.cbegin(), m_devices.cend(), [](const LUDevice *device) {
        return !device->IsVirtualDevice && device->getSession();
    }));
}

// Every login holds descriptors until it ends, and an online one holds them
// for good: started beyond the limit, they made the library's sockets fail
// together with the client's own files and database. The rest wait their
// turn, and a login that gets nowhere hands its slot on.
void LUDevicesModel::loginNextFew()
{
    // Can fall below zero, because modifyDevice() logs in without asking for a slot.
    int free = LoginSlots::capacity() - activeLogins();
    // Stalled logins are ended only when no slot is free, and no more of them than there are
    // devices waiting. With 10 slots, 10 sessions, 3 waiting and 2 stalled long enough, 2 are
    // passed on and free becomes 2.
    const int passed = free > 0 ? 0 : passStalledSlots(std::min(pendingLogins(), LoginsPerTurn));
    free += passed;
    int started = 0;
    while (started < LoginsPerTurn && free > 0 && m_nextLogin < m_pendingLogins.size()) {
        LUDevice *device = deviceById(m_pendingLogins.at(m_nextLogin++));
        // One modified or logged in by hand meanwhile has its own login.
        if (!device || device->getLoginState() != LUDevice::Offline)
            continue;
        device->login();
        ++started;
        --free;
    }
    if (m_nextLogin < m_pendingLogins.size()) {
        // More stalled logins may wait to hand their slots on.
        if (free > 0 || passed > 0) {
            // Takes back the longer interval that an earlier turn without slots may have set.
            m_loginTimer->setInterval(0);
            return;
        }
        if (!m_shortOfSlotsLogged) {
            // Told once in the model's life, not at every slot check.
            m_shortOfSlotsLogged = true;
            qCWarning(lcData) << pendingLogins() << "device logins wait: the descriptor limit"
                              << LoginSlots::descriptorLimit() << "allows" << LoginSlots::capacity()
                              << "at once";
        }
        // The timer keeps running at this slower pace, since no signal is awaited here to tell
        // that a slot came free.
        m_loginTimer->setInterval(LUClock::instance()->timerInterval(SlotCheckMs));
        // The queue only grows while devices take turns: drop what was done.
        if (m_nextLogin >= 1024 && m_nextLogin * 2 >= m_pendingLogins.size()) {
            // Dropping only when at least half is done means that no more entries are moved than
            // removed: at 1024 of 2000, 1024 go and 976 move to the front.
            m_pendingLogins.remove(0, m_nextLogin);
            m_nextLogin = 0;
        }
        return;
    }
    m_pendingLogins.clear();
    m_nextLogin = 0;
    // With nobody waiting, a stalled login may keep its slot; its time is counted afresh when a
    // queue forms again.
    m_stalledSince.clear();
    m_loginTimer->stop();
    // This runs inside the timer's own timeout signal, so the timer must not be deleted on the
    // spot. The null pointer lets runLoginQueue() make a new one.
    m_loginTimer->deleteLater();
    m_loginTimer = nullptr;
}

// Ends up to the given number of logins that have held a session for SlotTurnMs without coming
// online, and queues them again. Returns how many slots this gave back. The times are kept only by
// these calls, so a login is first noted in one call and can be passed on in a later one.
int LUDevicesModel::passStalledSlots(int most)
{
    const QDateTime now = LUClock::instance()->now();
    QList<std::pair<QDateTime, LUDevice *>> stalled;
    for (LUDevice *device : std::as_const(m_devices)) {
        if (device->IsVirtualDevice || !device->getSession() ||
            device->getLoginState() == LUDevice::Online) {
            // Coming online or losing the session ends the count; a later stall starts from zero.
            m_stalledSince.remove(device->ID);
            continue;
        }
        const auto since = m_stalledSince.constFind(device->ID);
        if (since == m_stalledSince.cend())
            m_stalledSince.insert(device->ID, now);
        else if (since->msecsTo(now) >= SlotTurnMs)
            stalled.append({*since, device});
    }
    // The longest stalled go first. Devices first noted in the same call share one time, and the
    // stable sort keeps those in list order.
    std::stable_sort(stalled.begin(), stalled.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    const qsizetype passed = std::min(stalled.size(), qsizetype(most));
    for (qsizetype i = 0; i < passed; ++i) {
        LUDevice *device = stalled.at(i).second;
        // Forgotten so that its next login gets a full turn again.
        m_stalledSince.remove(device->ID);
        device->logout(false);
        // Appended at the end, behind every device already waiting, so that all get their turn.
        m_pendingLogins.append(device->ID);
    }
    return int(passed);
}

void LUDevicesModel::loginOrQueue(LUDevice *device)
{
    // While logins are held the device is only queued: runLoginQueue() then returns at once, and
    // startLogins() picks the entry up later.
    if (!m_loginsHeld && activeLogins() < LoginSlots::capacity()) {
        device->login();
        return;
    }
    m_pendingLogins.append(device->ID);
    runLoginQueue();
}

void LUDevicesModel::setHeaders()
{
    // Five titles for the five columns of data(), of which column 0 shows only the state icon.
    setHeaderTexts(447, 451);
}

QVariant LUDevicesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (role == Qt::BackgroundRole)
        return hoverBackground(index.row());
    const LUDevice *device = m_devices.value(index.row());
    if (!device)
        return QVariant();
    if (role == Qt::DecorationRole && index.column() == 0) {
        const int state = device->getLoginState();
        if (state == LUDevice::Online)
            return m_icons[0];
        if (state == LUDevice::Offline)
            return m_icons[1];
        if (state == LUDevice::Connecting)
            return m_icons[2];
        return QVariant();
    }
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index.column()) {
    case 1:
        return device->Name;
    case 2:
        return device->Address;
    case 3:
        return int(device->Port);
    case 4:
        return device->ChannelNum;
    default:
        return QVariant();
    }
}

Qt::ItemFlags LUDevicesModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags result = LuTableModel::flags(index);
    if (index.isValid())
        result |= Qt::ItemIsDragEnabled;
    return result;
}

QStringList LUDevicesModel::mimeTypes() const
{
    return {DeviceMimeType};
}

QMimeData *LUDevicesModel::mimeData(const QModelIndexList &indexes) const
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    QList<qint64> seen;
    for (const QModelIndex &index : indexes) {
        const LUDevice *device = m_devices.value(index.row());
        // A selection has one index per cell, so a row selected over five columns arrives five
        // times but is written once.
        if (device && !seen.contains(device->ID)) {
            seen.append(device->ID);
            // IDs travel instead of pointers, so a device removed during the drag is simply not
            // found at the drop.
            out << device->ID;
        }
    }
    auto *data = new QMimeData;
    data->setData(DeviceMimeType, payload);
    return data;
}

QList<LUDevice *> LUDevicesModel::devicesFromMimeData(const QMimeData *data) const
{
    QList<LUDevice *> found;
    if (!data || !data->hasFormat(DeviceMimeType))
        return found;
    const QByteArray payload = data->data(DeviceMimeType);
    QDataStream in(payload);
    while (!in.atEnd()) {
        qint64 id = -1;
        in >> id;
        // A payload cut off inside an ID ends the reading; the devices found before it are still
        // returned.
        if (in.status() != QDataStream::Ok)
            break;
        if (LUDevice *device = deviceById(id))
            found.append(device);
    }
    return found;
}

// --- Rights, messages ------------------------------------------------------

bool LUDevicesModel::hasDeviceRight() const
{
    const LUCurUserRight *rights = Service::getCurUserRight();
    if (rights && rights->hasDeviceRight())
        return true;
    // The refusal is told here, so callers just return. A missing rights object counts as no
    // right.
    notify(languageText(1482));
    return false;
}

void LUDevicesModel::notify(const QString &text) const
{
    UserPrompt::tell(text);
}

bool LUDevicesModel::confirm(int textId) const
{
    return UserPrompt::ask(textId);
}

// --- Adding ----------------------------------------------------------------

int LUDevicesModel::addDevice(LUDevice *device, bool notify)
{
    // A missing right and a refused device give the same -2.
    if (!hasDeviceRight() || insertChecked(device) != 0)
        return -2;
    if (notify)
        emit refresh({device}, RefreshChanged);
    return 0;
}

int LUDevicesModel::addDevices(const QList<LUDevice *> &devices)
{
    if (!hasDeviceRight())
        return -2;
    QList<LUDevice *> added;
    for (LUDevice *device : devices) {
        // One refused device does not stop the others: of five with two duplicates, three are
        // added and the result is 0. A refused device is not deleted and stays with the caller.
        if (insertChecked(device) == 0)
            added.append(device);
    }
    if (added.isEmpty())
        return -2;
    emit refresh(added, RefreshChanged);
    return 0;
}

// Lists devices whose rows are already in the database. It neither checks for duplicates nor
// writes the devices, and their IDs must be set, because rights, index and login queue go by them.
bool LUDevicesModel::adoptStored(const QList<LUDevice *> &devices)
{
    if (!hasDeviceRight())
        return false;
    if (devices.isEmpty())
        return true;
    const LUUser *user = Service::getCurUser();
    LUCurUserRight *rights = Service::getCurUserRight();
    const int first = int(m_devices.size());
    // The last row is included: 3 devices added to 10 are announced as rows 10 to 12.
    beginInsertRows(QModelIndex(), first, first + int(devices.size()) - 1);
    for (LUDevice *device : devices) {
        // An administrator's device checks go by cached rows; without this one canConfigDevice()
        // would refuse him the device he just added.
        if (user && rights && user->Type == LUUser::Administrator) {
            auto *right = new LUDeviceRight;
            right->setAllowed(user->ID, device->ID);
            rights->deviceRightList().append(right);
        }
        logAddDevice();
        // The model deletes its devices itself, so no QObject parent may do it as well.
        device->setParent(nullptr);
        m_devices.append(device);
        m_byId.insert(device->ID, device);
    }
    endInsertRows();
    // A login opens descriptors and a thread in the device library: a few
    // thousand at once ran the process out of both. They come in turn and
    // within the slots the descriptor limit allows.
    for (LUDevice *device : devices) {
        if (device->IsVirtualDevice)
            continue;
        // The unique connection keeps a device that is already connected from being handled twice
        // per signal.
        connect(device, &LUDevice::updataChannelNum, this, &LUDevicesModel::updateChannelNumRes,
                Qt::UniqueConnection);
        m_pendingLogins.append(device->ID);
    }
    runLoginQueue();
    emit refresh(devices, RefreshChanged);
    return true;
}

int LUDevicesModel::insertDevice(LUDevice *device)
{
    if (!hasDeviceRight())
        return -1;
    return insertChecked(device);
}

int LUDevicesModel::insertChecked(LUDevice *device)
{
    if (!device)
        return -1;
    // An empty DeviceID is not compared, or all devices without one would count as duplicates of
    // each other. Those are told apart by address and port instead, virtual ones by name.
    const bool duplicate = !device->DeviceID.isEmpty()
                               ? isNameUsed(device->ID, device->DeviceID, false)
                               : isDeviceAdded(device, device->IsVirtualDevice);
    if (duplicate) {
        qCDebug(lcData) << "device is exist!";
        return -1;
    }
    {
        // The device row and its borrowed channels land together.
        DbAtomicWrite write;
        if (!write.started() || DeviceTable().insertDevice(device) != DeviceTable::Done) {
            // Every failure in this block puts the ID back to -1, so that a device that was not
            // stored does not carry a row number.
            device->ID = -1;
            return -1;
        }
        if (device->IsVirtualDevice) {
            device->renumberVirtualChannels();
            if (!VirtualChannelTable().insertChannels(device)) {
                device->ID = -1;
                return -1;
            }
        }
        if (!write.commit()) {
            device->ID = -1;
            return -1;
        }
    }
    // Rights, log and list follow only after the commit; a failed write leaves them untouched.
    const LUUser *user = Service::getCurUser();
    LUCurUserRight *rights = Service::getCurUserRight();
    if (user && rights && user->Type == LUUser::Administrator) {
        auto *right = new LUDeviceRight;
        right->setAllowed(user->ID, device->ID);
        rights->deviceRightList().append(right);
    }
    logAddDevice();
    const int row = int(m_devices.size());
    beginInsertRows(QModelIndex(), row, row);
    device->setParent(nullptr);
    m_devices.append(device);
    m_byId.insert(device->ID, device);
    endInsertRows();
    if (!device->IsVirtualDevice) {
        connect(device, &LUDevice::updataChannelNum, this, &LUDevicesModel::updateChannelNumRes,
                Qt::UniqueConnection);
        // Comes after the device is listed and indexed, because activeLogins() counts over the
        // list and the queue finds its devices by ID.
        loginOrQueue(device);
    }
    return 0;
}

// --- Changing --------------------------------------------------------------

void LUDevicesModel::emitRowChanged(LUDevice *device)
{
    const int row = int(m_devices.indexOf(device));
    if (row >= 0)
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

// Takes an edited copy that carries the ID of the listed device. The listed object itself stays in
// place and takes over the values, so pointers to it remain valid. Returns 0 when done or when
// there was nothing to do, -1 when refused, and otherwise the table's own result.
int LUDevicesModel::modifyDevice(LUDevice *edited)
{
    if (!edited || !hasDeviceRight())
        return -1;
    LUDevice *device = deviceById(edited->ID);
    if (!device)
        return -1;
    // Decides between two paths: a new name alone keeps the session, while a changed connection
    // means logging out and in again.
    const bool connectionChanged =
        !edited->DeviceID.isEmpty()
            ? device->DeviceID != edited->DeviceID
            : (device->Address != edited->Address || device->Port != edited->Port ||
               device->User != edited->User || device->Password != edited->Password);
    if (!connectionChanged) {
        // The library gives a device up for good after refused logins; once
        // the device takes its stored login again (a password changed on it
        // and put back), Modify is how the operator brings it back.
        const bool loginAgain =
            !device->IsVirtualDevice && device->getLoginState() != LUDevice::Online;
        const bool renamed = device->Name != edited->Name;
        if (!renamed && !loginAgain)
            return 0;
        if (renamed) {
            // The new name is written through a scratch copy, so the listed device keeps its old
            // name if the write fails.
            LUDevice stored;
            stored = *device;
            stored.ID = device->ID;
            stored.Name = edited->Name;
            const int result = DeviceTable().modifyDevice(&stored);
            if (result != DeviceTable::Done)
                return result;
            device->Name = edited->Name;
        }
        logModifyDevice(logIdsOf(device));
        emitRowChanged(device);
        if (loginAgain)
            device->login();
    } else {
        // The channel count is carried over from the listed device before the edited copy is
        // stored and assigned.
        edited->ChannelNum = device->ChannelNum;
        const OpenViews *views = OpenViews::installed();
        const bool inUse = views && views->isDeviceInUse(device);
        // Asked before anything is written, so a refusal leaves database, session and views as
        // they were.
        if (inUse && !confirm(445))
            return -1;
        const int result = DeviceTable().modifyDevice(edited);
        if (result != DeviceTable::Done)
            return result;
        if (inUse)
            emit modifyDev();
        // Sent while the device still has its old session and values, before the logout below.
        emit ModelEvents::instance()->deviceChanging(device);
        {
            // Keeps the record thread out while the session ends. The scope releases the mutex
            // before the signals and the new login that follow.
            QMutexLocker locker(&LURecordScheModelManager::instance()->mutex);
            device->logout(0);
            edited->setLoginState(LUDevice::Offline);
        }
        // Read before the assignment and set again after it, so the mark holds however the
        // assignment treats it.
        const bool mark = edited->askNewPassword;
        // Must come before the assignment, while the device still has its old address; afterwards
        // both sides would be equal and the old pin could not be found.
        if (device->Address != edited->Address || device->Port != edited->Port)
            forgetPinOf(device);
        *device = *edited;
        device->askNewPassword = mark;
        device->clearSession();
        logModifyDevice(logIdsOf(device));
        emitRowChanged(device);
        const int state = device->getLoginState();
        if (state == LUDevice::Offline || state == LUDevice::Connecting)
            device->login();
    }
    emit refresh({device}, RefreshChanged);
    if (LUGroupsModel *groups = Service::getGroupsModel())
        groups->applyDeviceName(device->ID, device->Name);
    return 0;
}

void LUDevicesModel::updateDeviceRow(LUDevice *device)
{
    const int row = int(m_devices.indexOf(device));
    if (row < 0)
        return;
    // Only column 0 is announced, the one that shows the login state.
    const QModelIndex at = index(row, 0);
    emit dataChanged(at, at);
    emit refresh({device}, RefreshChanged);
}

void LUDevicesModel::updateChannelNumRes(int count)
{
    // Works only as a slot of a device's signal; in a direct call sender() is null and nothing
    // happens.
    auto *device = qobject_cast<LUDevice *>(sender());
    if (!device || !m_devices.contains(device))
        return;
    emitRowChanged(device);
    // Zero or less leaves the group tree's channel nodes alone.
    if (count > 0) {
        if (LUGroupsModel *groups = Service::getGroupsModel())
            groups->removeChannelsBeyond(device);
    }
    emit refresh({device}, count);
}

// --- Removing --------------------------------------------------------------

// A device that leaves its address takes its certificate's pin along, so
// that a device added there again is trusted afresh; another entry still
// at that address keeps it.
void LUDevicesModel::forgetPinOf(const LUDevice *device) const
{
    if (device->IsVirtualDevice || device->Address.isEmpty())
        return;
    for (const LUDevice *other : m_devices) {
        // Address and port must both match. Of two entries at the same place, removing the first
        // keeps the pin and removing the second drops it.
        if (other != device && other->Address == device->Address && other->Port == device->Port)
            return;
    }
    DeviceOptions::forgetPin(device->Address, quint16(device->Port));
}

// Takes a listed device out of everything that knows it and deletes it. The caller has already
// deleted its database row, and passes groupLocked as true when it holds the record schedule
// mutex.
void LUDevicesModel::forgetDevice(LUDevice *device, bool groupLocked)
{
    if (device->IsVirtualDevice)
        VirtualChannelTable().removeByVirtualDevice(device);
    // Alarm processes and records end before the device is logged out.
    emit ModelEvents::instance()->deviceLeaving(device);
    LUGroupsModel *groups = Service::getGroupsModel();
    if (groups)
        groups->removeDeviceFromPlayback(device);
    if (LUCurUserRight *rights = Service::getCurUserRight())
        rights->removeDeviceRight(device->ID);
    device->logout(1);
    // A queued login needs no such step: loginNextFew() skips an ID that deviceById() no longer
    // finds.
    m_stalledSince.remove(device->ID);
    forgetPinOf(device);
    if (groups) {
        // deleteDevices() already holds the mutex and needs the locked form; removeDevices() does
        // not hold it.
        if (groupLocked)
            groups->removeDeviceLocked(device);
        else
            groups->removeDevice(device);
    }
    // The device still exists and is still listed here, but receivers must drop the pointer before
    // they return, as it is deleted below.
    emit ModelEvents::instance()->deviceRemoved(device);
    const int row = int(m_devices.indexOf(device));
    beginRemoveRows(QModelIndex(), row, row);
    device->requestDestroy();
    m_devices.removeAt(row);
    // Leaves the index before the delete, so that deviceById() cannot hand out a dead pointer.
    m_byId.remove(device->ID);
    endRemoveRows();
    delete device;
}

void LUDevicesModel::removeDevices(const QList<LUDevice *> &devices, bool notify)
{
    if (!hasDeviceRight())
        return;
    {
        DbTransaction transaction;
        for (LUDevice *device : devices) {
            // The row is deleted first; a device whose row stays in the database stays listed as
            // well.
            if (!m_devices.contains(device) || !DeviceTable().deleteDevice(device))
                continue;
            forgetDevice(device, false);
        }
    }
    if (notify)
        emit refresh(devices, RefreshRemoved);
}

void LUDevicesModel::deleteDevices(const QModelIndexList &rows)
{
    if (!hasDeviceRight())
        return;
    QList<LUDevice *> chosen;
    for (const QModelIndex &at : rows) {
        auto *device = at.isValid() ? static_cast<LUDevice *>(at.internalPointer()) : nullptr;
        // Several selected cells of one row give the same device, which is taken once.
        if (device && m_devices.contains(device) && !chosen.contains(device))
            chosen.append(device);
    }
    // Every question is asked before the lock is taken: the record thread
    // must not wait on a dialog.
    const OpenViews *views = OpenViews::installed();
    // Runs backwards so that removeAt() does not shift entries still to be asked about.
    for (int i = int(chosen.size()) - 1; i >= 0; --i) {
        if (views && views->isDeviceInUse(chosen[i]) && !confirm(446))
            chosen.removeAt(i);
    }
    QList<LUDevice *> removed;
    {
        // Declared before the transaction, so it is released after the transaction has ended. Both
        // are gone before the signal below, whose receivers may then take the mutex.
        QMutexLocker locker(&LURecordScheModelManager::instance()->mutex);
        DbTransaction transaction;
        for (LUDevice *device : std::as_const(chosen)) {
            if (!DeviceTable().deleteDevice(device))
                continue;
            removed.append(device);
            forgetDevice(device, true);
        }
    }
    // These devices are deleted by now; the pointers serve only to tell which ones went.
    emit refresh(removed, RefreshRemoved);
}

bool LUDevicesModel::removeVirtualChannel(LUDevice *device, LUVirtualChannel *channel)
{
    // The right is checked last, so an invalid call does not show the user a refusal.
    if (!device || !channel || !m_devices.contains(device) || !hasDeviceRight())
        return false;
    if (!VirtualChannelTable().removeById(channel))
        return false;
    // After the row is gone the remaining steps go by this ID alone and do not touch the channel
    // object again.
    const qint64 id = channel->ID;
    emit ModelEvents::instance()->virtualChannelLeaving(id);
    LUGroupsModel *groups = Service::getGroupsModel();
    if (groups)
        groups->removeVirtualChannelFromPlayback(id);
    // Listeners and playback let go first, then the views close, and the tree nodes go last.
    device->closeVirtualChannelViews(id, 1);
    if (groups)
        groups->removeVirtualChannelNodes(device->ID, id);
    return true;
}

// --- Lookups ---------------------------------------------------------------

bool LUDevicesModel::isDeviceAdded(const LUDevice *device, bool byName) const
{
    if (!device)
        return false;
    for (const LUDevice *other : m_devices) {
        // An entry is not its own duplicate: an edited copy has the same ID as the listed device.
        if (other->ID == device->ID)
            continue;
        if (byName ? other->Name == device->Name
                   : (other->Address == device->Address && other->Port == device->Port))
            return true;
    }
    return false;
}

bool LUDevicesModel::isNameUsed(qint64 id, const QString &text, bool byName) const
{
    for (const LUDevice *other : m_devices) {
        if (other->ID != id && (byName ? other->Name : other->DeviceID) == text)
            return true;
    }
    return false;
}

bool LUDevicesModel::isAddressUsed(qint64 id, const QString &address, int port) const
{
    for (const LUDevice *other : m_devices) {
        if (other->ID != id && other->Address == address && int(other->Port) == port)
            return true;
    }
    return false;
}

LUDevice *LUDevicesModel::deviceById(qint64 id) const
{
    // Relies on every change to m_devices being repeated in m_byId; an unknown ID gives null.
    return m_byId.value(id, nullptr);
}

LUDevice *LUDevicesModel::deviceAt(int row) const
{
    return m_devices.value(row, nullptr);
}

LUDevice *LUDevicesModel::deviceBySession(void *session) const
{
    // Devices without a session return null too, so a null argument would match the first of them.
    if (!session)
        return nullptr;
    for (LUDevice *device : m_devices) {
        if (device->getSession() == session)
            return device;
    }
    return nullptr;
}
