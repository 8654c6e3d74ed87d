#pragma once

#include "data/ludevicelistmodel.h"

#include <QDateTime>
#include <QHash>
#include <QIcon>
#include <QList>

class LUDevice;
class LUVirtualChannel;
class QMimeData;
class QTimer;

// The configured devices: one LUDevice per TDevice row, owned here for the
// whole run. The only road to add, change or remove a device; keeps the
// database, the group tree, the cached rights, alarms, local records and
// connections in step.
class LUDevicesModel : public LUDeviceListModel
{
    Q_OBJECT
public:
    // Codes of refresh(): devices added or changed, and devices removed.
    static constexpr int RefreshChanged = -2;
    static constexpr int RefreshRemoved = -3;
    // Drag payload of device rows: their IDs.
    static const QString DeviceMimeType;

    explicit LUDevicesModel(QObject *parent = nullptr);
    ~LUDevicesModel() override;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    // The listed devices of a payload made by mimeData.
    QList<LUDevice *> devicesFromMimeData(const QMimeData *data) const;

    // 0 added, -2 refused; the device stays with the caller when refused.
    int addDevice(LUDevice *device, bool notify = true);
    // 0 when at least one was added, -2 when none was.
    int addDevices(const QList<LUDevice *> &devices);
    // Devices whose rows the caller stored together (an import, in one
    // transaction on its own thread) join the list as one insertion and one
    // refresh; their logins wait their turn as at start-up. The model owns
    // them afterwards. False without the device right (nothing taken).
    bool adoptStored(const QList<LUDevice *> &devices);
    // 0 added, -1 refused (duplicate, database error or no right).
    int insertDevice(LUDevice *device);
    // Takes over the values of an edited copy (same ID as a listed device).
    // The row is written first: 0 done (or nothing to change), 1 database
    // error, 2 refused as a duplicate, -1 unknown device, declined or no
    // right. On anything but 0 the listed device is unchanged. A real
    // device that is not online logs in again, whether anything changed or
    // not, and the change is logged.
    int modifyDevice(LUDevice *edited);
    void removeDevices(const QList<LUDevice *> &devices, bool notify = true);
    // The device page's delete: asks about devices in use first, then
    // removes the others.
    void deleteDevices(const QModelIndexList &rows);
    bool removeVirtualChannel(LUDevice *device, LUVirtualChannel *channel);
    void updateDeviceRow(LUDevice *device);

    bool isDeviceAdded(const LUDevice *device, bool byName) const;
    bool isNameUsed(qint64 id, const QString &text, bool byName) const;
    bool isAddressUsed(qint64 id, const QString &address, int port) const;
    LUDevice *deviceById(qint64 id) const;
    LUDevice *deviceAt(int row) const;
    LUDevice *deviceBySession(void *session) const;
    QList<LUDevice *> devices() const { return m_devices; }
    void setHeaders();

    // Set before the model is made: the loaded devices, and those added
    // until then, wait for startLogins() instead of logging in. Start-up
    // holds them while its window comes up; a tool that only writes rows
    // never starts them.
    static void setLoginsDeferred(bool deferred);
    // Logs the waiting devices in from the event loop, a few per turn, in
    // list order; a device removed or already connecting meanwhile is
    // skipped. Calling it again changes nothing.
    void startLogins();
    int pendingLogins() const { return int(m_pendingLogins.size() - m_nextLogin); }
    // Logins started per turn of the event loop.
    static constexpr int LoginsPerTurn = 8;
    // Devices holding a login in the device library. No more than
    // LoginSlots::capacity() are started; the others wait in line.
    int activeLogins() const;
    // While devices wait for a login slot: how often the slots are counted
    // again, and how long a login that does not come online keeps its slot
    // before it goes to the end of the line (an online one keeps it).
    static constexpr int SlotCheckMs = 1000;
    static constexpr int SlotTurnMs = 30000;

signals:
    void refresh(QList<LUDevice *> devices, int code);
    void modifyDev();

public slots:
    void updateChannelNumRes(int count);

private:
    bool hasDeviceRight() const;
    void notify(const QString &text) const;
    // Asks a Yes/Cancel question with the language text; true for Yes.
    bool confirm(int textId) const;
    int insertChecked(LUDevice *device);
    // Takes a device whose row is deleted out of everything that holds it
    // and deletes it. groupLocked: the caller holds the schedule manager's
    // mutex.
    void forgetDevice(LUDevice *device, bool groupLocked);
    void forgetPinOf(const LUDevice *device) const;
    void emitRowChanged(LUDevice *device);
    void loginNextFew();
    // Logs in now when a slot is free and logins are not held, else queues
    // the device.
    void loginOrQueue(LUDevice *device);
    // Works the queue from the event loop unless logins are held.
    void runLoginQueue();
    // Takes the slots of at most `most` logins that have not come online
    // within SlotTurnMs, the longest stalled first, and queues those
    // devices again; the number of slots freed.
    int passStalledSlots(int most);

    QHash<qint64, LUDevice *> m_byId;
    QIcon m_icons[3];
    // IDs, not pointers: a device may be removed before its turn.
    QList<qint64> m_pendingLogins;
    qsizetype m_nextLogin = 0;
    QTimer *m_loginTimer = nullptr;
    // Since when a login has been seen holding a slot without being online
    // while others waited.
    QHash<qint64, QDateTime> m_stalledSince;
    bool m_shortOfSlotsLogged = false;
    // Made with logins deferred, and startLogins() not called yet.
    bool m_loginsHeld = false;
};
