#pragma once

#include "core/serviceslot.h"
#include "data/openviews.h"
#include "device/deviceviews.h"
#include "mediaui/alarmsoundplayer.h"

#include <QByteArray>
#include <QHash>
#include <QHashFunctions>
#include <QList>
#include <QObject>
#include <QPointer>

#include <deque>
#include <map>
#include <memory>
#include <vector>

class DeviceEvents;
class LUDevice;
class LUGroup;
class LUGroupChannel;
class LUGroupDevice;
class LUVirtualChannel;
class QLUFactory;
class QTimer;

// The hub between the device connection objects and everything that shows
// devices: it walks the group tree for every node that stands for a
// device, updates the nodes and the device list, reaches the pages through
// DeviceViews, caches alarms and applies them to the tree twice a second,
// plays alarm sounds, counts down the global screen switching and collects
// the status report. GUI thread only; it owns no device, node or page.
class DevMsgDistributor : public QObject, public OpenViews
{
    Q_OBJECT
public:
    // Alarm kinds: motion, alarm input, video loss, and a cached device event.
    enum AlarmKind { KindMotion = 0, KindAlarmInput = 1, KindVideoLoss = 2, KindDeviceEvent = 3 };
    static constexpr int AlarmCacheIntervalMs = 500;
    // Handing reports on (a row, a log entry, linkage) takes at most
    // HandOnBudgetMs of every FrameMs of the GUI thread; the rest waits for
    // the next frame, so a storm never holds the window.
    static constexpr int FrameMs = 16;
    static constexpr int HandOnBudgetMs = 4;
    // Reports waiting (cached or to be handed on) at most. A repeat of one
    // that waits (same device, channel, kind and state) is merged into it:
    // logged, but no row or linkage of its own. Beyond the bound a report
    // is dropped and counted; the drops of one storm are told once, when
    // none has come for StormQuietMs.
    static constexpr int MaxPendingAlarms = 4096;
    static constexpr int StormQuietMs = 5000;
    static constexpr int ExtendedAlarmSize = 104;
    // Channel counts reported within this time are stored together.
    static constexpr int ChannelCountBatchMs = 200;

    struct AlarmCacheEntry
    {
        int kind = 0;
        int channel = 0;
        int status = 0;
        QByteArray data;
        bool sounded = false; // its sound played as it arrived
        qint64 arrivedMs = 0; // when the report came, ms since the epoch
    };

    explicit DevMsgDistributor(QObject *parent = nullptr);
    ~DevMsgDistributor() override;

    // Connects every notice of the device connection objects to this hub.
    void listenTo(DeviceEvents *events);

    // --- State notices of the device connection objects ---
    void deviceStatusChanged(LUDevice *device, bool skipRow = false);
    void refreshDeviceViews(LUDevice *device);
    void deviceLoggingOut(LUDevice *device);
    void closeDeviceViews(LUDevice *device);
    void notifyLoginSuccess(LUDevice *device);
    void applyChannelOnline(LUDevice *device, const quint32 *online);
    void applyChannelState(LUDevice *device, int channel, int state);
    void setAnalysisKind(LUDevice *device, int kind);
    void closeVirtualChannel(qint64 deviceId, qint64 virtualChannelId);
    void stopMainStreamViews(LUDevice *device);
    void stopRemotePlayback();

    // --- Views in use, and closing them ---
    bool isChannelInUse(const LUGroupChannel *channel) const override;
    bool isGroupDeviceInUse(const LUGroupDevice *node) const override;
    bool isDeviceInUse(LUDevice *device) const override;
    bool isGroupInUse(LUGroup *group) const override;
    bool isVirtualDeviceInUse(qint64 deviceId) const;
    bool isVirtualChannelInUse(qint64 virtualDeviceId, qint64 realDeviceId,
                               int channelNo) const override;
    void closeChannel(LUGroupChannel *channel) override;
    void closeGroupDevice(LUGroupDevice *node) override;
    void closeGroup(LUGroup *group) override;
    void closeSound();
    void openSound(QLUFactory *session, const qint32 *playerInstance, int value);

    // --- Alarms ---
    void alarmReport(LUDevice *device, int type, const QByteArray &payload);
    void cacheAlarm(LUDevice *device, AlarmCacheEntry entry);
    void cacheDeviceEvent(LUDevice *device, const QByteArray &payload);
    // Reports the device layer dropped before they were read (its own
    // queue full): counted and told with the drops here.
    void countDroppedBeforeRead(quint64 count);
    // Forgets the cached alarms of a device that is being deleted.
    void removeAlarmCache(LUDevice *device);
    // Reports cached or waiting to be handed on.
    int cachedAlarmCount() const;
    void playAlarmSound(int kind);
    // The alarm list's sound for the report being handed on: played unless
    // the report already sounded, so an alarm sounds once.
    void playReportedAlarmSound(int kind);
    void setAlarmSoundEnabled(bool on);
    // While a report is handed on: when it arrived (ms since the epoch),
    // which its row and its log entry show; 0 otherwise.
    qint64 handedOnArrivalMs() const { return mHandedOnArrivalMs; }
    // Since the start: reports merged into one that waited, and reports
    // dropped at a bound (here or before they were read).
    quint64 mergedAlarmReports() const { return mMergedReports; }
    quint64 droppedAlarmReports() const { return mDroppedReports; }
    void notifyVideoLoss(LUDevice *device, int channel, int status);
    void showStatusMarks(const QByteArray &block, LUDevice *device);

    // --- Channel counts ---
    // Stores the counts queued so far now, in one transaction, and has each
    // device whose row took its count announce it.
    void storeQueuedChannelCounts();
    int queuedChannelCounts() const { return int(mQueuedCounts.size()); }

    // --- Screen switching ---
    void startScreenSwitch(int periodMs);
    void stopScreenSwitch();
    int switchRemain() const { return mSwitchRemain; }

    // --- Status report files ---
    // Starts a new collection: what an earlier, unfinished one gathered
    // would otherwise count towards this one.
    void setReportDeviceCount(int count);
    void collectStatusReport(const QByteArray &block, LUDevice *device);
    void countStatusReply(LUDevice *device);
    bool reportBlocksReady() const { return mReportBlocksReady; }
    bool reportRecordsReady() const { return mReportRecordsReady; }
    // The devices whose status block came since the collection started.
    QList<LUDevice *> reportedDevices() const { return mReportDevices; }
    // The devices whose status block and status records both came since
    // the collection started. A block alone does not show that a device
    // answered: devices push blocks of their own (at login, after an
    // alarm), and one handled just after the request was sent is counted.
    QList<LUDevice *> answeredDevices() const;
    // The path written, empty when nothing was.
    QString writeStatusReport();

    // The group devices that stand for the device: direct ones, and with
    // withVirtual the virtual ones that hold one of its channels, once each,
    // in the order of the groups model.
    static QList<LUGroupDevice *> groupDevicesOf(const LUDevice *device, bool withVirtual);
    // Whether a group node of the device (or a virtual device holding its
    // channels) has its alarms on. Every alarm report asks: it builds no list.
    static bool alarmsEnabledFor(const LUDevice *device);

signals:
    void multiScreenSwitchRequest();
    void screenSwitchRemainTick(int remain);
    void syncAllScreenSwitchRequest();
    void closeSoundRequest();
    void StatusReportAllGet();
    void LastReportAllGet();
    void VlossAlarmRequest(bool lost);
    // Reports were dropped at the bound in one storm: sent once, when no
    // report has been dropped for StormQuietMs.
    void alarmReportsDropped(quint64 count);

public slots:
    // Takes the cache and hands its reports on, as many as fit in one
    // slice; the others follow in later turns of the event loop.
    void processAlarmCache();
    void processScreenSwitch();

private:
    struct PendingAlarm
    {
        LUDevice *device = nullptr;
        AlarmCacheEntry entry;
    };
    void handOnSlice();
    // The arrival time to log for a repeat merged into a waiting report.
    qint64 takeOverWaiting(LUDevice *device, const AlarmCacheEntry &entry);
    void keepLatestStateLast(LUDevice *device, const AlarmCacheEntry &entry);
    // A report's identity for merging repeats that wait.
    struct PendingKey
    {
        LUDevice *device;
        int channel;
        int kind;
        int status;
        bool operator==(const PendingKey &o) const
        {
            return device == o.device && channel == o.channel && kind == o.kind &&
                   status == o.status;
        }
    };
    friend size_t qHash(const PendingKey &key, size_t seed)
    {
        return qHashMulti(seed, key.device, key.channel, key.kind, key.status);
    }
    // False when the report is merged or dropped (and counted).
    bool admitPending(LUDevice *device, const AlarmCacheEntry &entry);
    void releasePending(LUDevice *device, const AlarmCacheEntry &entry);
    void countDrops(quint64 count);
    void tellDrops();

    void loadAlarmMasks(LUDevice *device);
    // Which strategy each channel has and which kinds each strategy
    // sounds, read once for every device whose status changes in one turn
    // of the event loop, and again after any write to their tables.
    struct AlarmTables
    {
        QHash<qint64, qint64> strategyOfChannel;
        QHash<qint64, int> soundBits;
        quint64 writes = 0;
        bool read = false;
    };
    const AlarmTables &alarmTables();
    // Queues the device's channel count for the next batch.
    void storeChannelCount(LUDevice *device, int announcement);
    // False when another connection held the write lock and wait was not
    // allowed: the counts stay queued.
    bool writeQueuedChannelCounts(bool wait, bool announce);
    bool storeName(LUDevice *device, const QString &name);
    static void loadVirtualChannels(LUDevice *device, QList<LUVirtualChannel *> *channels);
    static bool storeVirtualChannel(LUVirtualChannel *channel);
    static bool removeVirtualChannel(LUDevice *device, LUVirtualChannel *channel);

    bool mReportBlocksReady = false;
    bool mReportRecordsReady = false;
    QTimer *mAlarmCacheTimer = nullptr;
    QList<LUDevice *> mAlarmDevices;
    // Per device, in the order they came.
    QHash<LUDevice *, QList<AlarmCacheEntry>> mAlarmCache;
    // Taken from the cache, in the order they are handed on.
    std::deque<PendingAlarm> mHandOn;
    QTimer *mHandOnTimer = nullptr;
    bool mHandingOn = false;
    int mReportDeviceCount = 0;
    int mReportReplies = 0;
    int mReportEntries = 0;
    QList<LUDevice *> mReportDevices;
    // The devices whose status records came since the collection started.
    QList<LUDevice *> mRecordDevices;
    // Only the newest block of a device is ever written, so only it is kept;
    // mReportEntries counts every block for the ready test.
    QHash<LUDevice *, QByteArray> mReportBlocks;
    struct QueuedCount
    {
        qint64 deviceId = -1;
        qint64 count = 0;
        QPointer<LUDevice> device;
        int announcement = 0;
    };
    // In the order reported; a device's later count is written after its earlier one.
    std::vector<QueuedCount> mQueuedCounts;
    AlarmTables mAlarmTables;
    QTimer *mCountTimer = nullptr;
    QTimer *mSwitchTimer = nullptr;
    int mSwitchPeriod = 0;
    int mSwitchRemain = 0;
    std::map<int, std::unique_ptr<AlarmSoundPlayer>> mAlarmSounds;
    bool mAlarmSoundOn = false;
    // While a report is handed on: whether it has sounded.
    bool *mHandedOnSounded = nullptr;
    qint64 mHandedOnArrivalMs = 0;
    // Per report identity, how many wait (cached or to be handed on).
    QHash<PendingKey, int> mPendingKeys;
    int mPendingCount = 0;
    quint64 mMergedReports = 0;
    quint64 mDroppedReports = 0;
    quint64 mDropsUntold = 0;
    // Runs from a storm's last drop until its notice.
    QTimer *mDropsQuietTimer = nullptr;
};

namespace Service {
inline DevMsgDistributor *getDevMsgDistributor()
{
    return ServiceSlot<DevMsgDistributor>::instance;
}
} // namespace Service
