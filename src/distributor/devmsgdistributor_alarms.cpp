// The alarm side of the distributor: the alarm cache and its sounds, video
// loss, status marks, the global screen switching and the status report.

#include "devmsgdistributor.h"
#include "statusmarks.h"
#include "statusreport.h"

#include "core/languagetable.h"
#include "core/logcategories.h"
#include "core/settings.h"
#include "data/lualarmconfig.h"
#include "data/luclock.h"
#include "data/lugroupdevice.h"
#include "device/deviceblocks.h"
#include "device/ludevice.h"
#include "mediaui/alarmsoundplayer.h"
#include "widgets/model_msghelper.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QSaveFile>
#include <QTimer>

using namespace DeviceBlocks;

namespace {
constexpr int FlagSoundAlways = 11;
constexpr int FlagSoundAlwaysB = 18;
constexpr int FlagVideoLossToast = 55;
constexpr int VideoLossToastMs = 10000;
constexpr int ReportToastKind = 3;
constexpr int ReportToastMs = 3000;
constexpr int DeviceEventSize = 44;
constexpr int SimpleAlarmSize = 8; // channel and status, 32 bits each

int kindOfType(int type)
{
    switch (type) {
    case 189:
        return DevMsgDistributor::KindVideoLoss;
    case 191:
        return DevMsgDistributor::KindMotion;
    case 192:
        return DevMsgDistributor::KindAlarmInput;
    default:
        return -1;
    }
}

QString soundFileOf(int kind)
{
    const Settings *settings = Settings::instance();
    switch (kind) {
    case DevMsgDistributor::KindMotion:
        return settings->motionSound.value();
    case DevMsgDistributor::KindAlarmInput:
        return settings->alarmInputSound.value();
    case DevMsgDistributor::KindVideoLoss:
        return settings->videoExceptionSound.value();
    default:
        return QString();
    }
}
} // namespace

// --- Alarm cache -----------------------------------------------------------

void DevMsgDistributor::alarmReport(LUDevice *device, int type, const QByteArray &payload)
{
    const int kind = kindOfType(type);
    if (!device || kind < 0)
        return;
    // A report that came through the library carries its arrival; one
    // handed in directly arrives now.
    const qint64 arrived = device->reportArrivedMs() > 0 ? device->reportArrivedMs()
                                                         : QDateTime::currentMSecsSinceEpoch();
    if (DevInfo::extendedReports(device->devInfo)) {
        const QByteArray report = fixedCopy(payload, ExtendedAlarmSize);
        const int channels = u8(device->devInfo, DevInfo::ChannelCount);
        for (int c = 0; c < channels && c < 256; ++c) {
            const int k = c / 32;
            const quint32 concerned = u32(report, k == 0 ? 0 : 24 + 4 * k);
            const quint32 states = u32(report, k == 0 ? 4 : 56 + 4 * k);
            const quint32 bit = 1u << (c % 32);
            if (!(concerned & bit))
                continue;
            const int status = (states & bit) ? 1 : 0;
            QByteArray copy = report;
            putU32(copy, 0, quint32(c));
            putU32(copy, 4, quint32(status));
            qCDebug(lcDevice) << "alarm type:" << kind << "channel:" << c << "status:" << status;
            cacheAlarm(device, {kind, c, status, copy, false, arrived});
            if (kind == KindVideoLoss)
                notifyVideoLoss(device, c, status);
        }
        return;
    }
    // A report too short to hold its channel and status names neither: read
    // as zeros, it would end an alarm of channel 0 that nobody reported.
    if (payload.size() < SimpleAlarmSize) {
        qCDebug(lcDevice) << "alarm report of" << payload.size() << "bytes dropped";
        return;
    }
    const int channel = int(u32(payload, 0));
    const int status = int(u32(payload, 4));
    qCDebug(lcDevice) << "alarm type:" << kind << "channel:" << channel << "status:" << status;
    cacheAlarm(device, {kind, channel, status, payload, false, arrived});
    if (kind == KindVideoLoss)
        notifyVideoLoss(device, channel, status);
}

void DevMsgDistributor::cacheAlarm(LUDevice *device, AlarmCacheEntry entry)
{
    if (!device)
        return;
    const int kind = entry.kind;
    const int channel = entry.channel;
    const Settings *settings = Settings::instance();
    // The sound is the report's own, as it arrives, merged or not.
    if (alarmsEnabledFor(device) &&
        (settings->editionFlag(FlagSoundAlways) || settings->editionFlag(FlagSoundAlwaysB) ||
         (device->alarmBits(channel) & LUAlarmConfig::soundBitOf(kind)))) {
        playAlarmSound(kind);
        entry.sounded = true;
    }
    if (!admitPending(device, entry))
        return;
    mAlarmCache[device].append(std::move(entry));
    if (!mAlarmDevices.contains(device))
        mAlarmDevices.append(device);
}

void DevMsgDistributor::cacheDeviceEvent(LUDevice *device, const QByteArray &payload)
{
    if (!device)
        return;
    AlarmCacheEntry entry{KindDeviceEvent, 0, 0, fixedCopy(payload, DeviceEventSize), false,
                          QDateTime::currentMSecsSinceEpoch()};
    if (!admitPending(device, entry))
        return;
    mAlarmCache[device].append(std::move(entry));
    if (!mAlarmDevices.contains(device))
        mAlarmDevices.append(device);
}

// Device events differ in their data and are never merged; alarms are
// identified by device, channel, kind and state.
bool DevMsgDistributor::admitPending(LUDevice *device, const AlarmCacheEntry &entry)
{
    if (entry.kind != KindDeviceEvent) {
        const auto waiting = mPendingKeys.constFind({device, entry.channel, entry.kind, entry.status});
        if (waiting != mPendingKeys.constEnd() && *waiting > 0) {
            // One row and one linkage for the repeats, and a log entry for
            // each: the log has every report at the time it came.
            ++mMergedReports;
            const qint64 loggedMs = takeOverWaiting(device, entry);
            for (const LUGroupDevice *node : groupDevicesOf(device, true))
                node->logAlarm(entry.channel, entry.kind, entry.status, loggedMs);
            return false;
        }
    }
    if (mPendingCount >= MaxPendingAlarms) {
        countDrops(1);
        return false;
    }
    ++mPendingCount;
    if (entry.kind != KindDeviceEvent)
        ++mPendingKeys[{device, entry.channel, entry.kind, entry.status}];
    return true;
}

// A repeat of a report still in the cache takes its place at the cache's
// end: the row then shows when the alarm was last reported, not a time up
// to a cache interval older, and the rows stay in the order their times
// say. The report it stands in for is logged now, at its own time. One
// already taken for handing on keeps its place (repeats must not hold it
// back), and the repeat is logged instead.
qint64 DevMsgDistributor::takeOverWaiting(LUDevice *device, const AlarmCacheEntry &entry)
{
    if (const auto cached = mAlarmCache.find(device); cached != mAlarmCache.end()) {
        QList<AlarmCacheEntry> &entries = *cached;
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const AlarmCacheEntry &w = entries.at(i);
            if (w.kind != entry.kind || w.channel != entry.channel || w.status != entry.status)
                continue;
            const qint64 replacedMs = w.arrivedMs;
            entries.removeAt(i);
            entries.append(entry);
            return replacedMs;
        }
    }
    keepLatestStateLast(device, entry);
    return entry.arrivedMs;
}

// A channel's start and end may both wait. Merged into one already taken
// for handing on, a repeat would leave the channel in the other state once
// both are handed on (a start, its end and a start again would end the
// alarm), so the two trade places: the state the device reported last is
// handed on last.
void DevMsgDistributor::keepLatestStateLast(LUDevice *device, const AlarmCacheEntry &entry)
{
    const auto opposite =
        mPendingKeys.constFind({device, entry.channel, entry.kind, entry.status == 0 ? 1 : 0});
    if (opposite == mPendingKeys.constEnd() || *opposite <= 0)
        return;
    AlarmCacheEntry *same = nullptr;
    AlarmCacheEntry *other = nullptr;
    auto note = [&](AlarmCacheEntry &waiting) {
        if (waiting.kind != entry.kind || waiting.channel != entry.channel)
            return;
        (waiting.status == entry.status ? same : other) = &waiting;
        // Once the other state came after this one, trade.
        if (same && other && waiting.status != entry.status)
            std::swap(*same, *other);
    };
    // In the order they came: the hand-on queue, then the cache.
    for (PendingAlarm &pending : mHandOn)
        if (pending.device == device)
            note(pending.entry);
    if (const auto cached = mAlarmCache.find(device); cached != mAlarmCache.end()) {
        for (AlarmCacheEntry &waiting : *cached)
            note(waiting);
    }
}

void DevMsgDistributor::releasePending(LUDevice *device, const AlarmCacheEntry &entry)
{
    --mPendingCount;
    if (entry.kind == KindDeviceEvent)
        return;
    const auto waiting = mPendingKeys.find({device, entry.channel, entry.kind, entry.status});
    if (waiting != mPendingKeys.end() && --*waiting <= 0)
        mPendingKeys.erase(waiting);
}

void DevMsgDistributor::countDroppedBeforeRead(quint64 count)
{
    countDrops(count);
}

// A storm empties the queue many times over (every hand-on can catch up for
// a moment), and a notice at each of them repeated the status-bar line and
// the log row several times a minute. Drops are told once a storm is over:
// when none has come for a few seconds, with the count of the whole storm.
void DevMsgDistributor::countDrops(quint64 count)
{
    if (count == 0)
        return;
    mDroppedReports += count;
    mDropsUntold += count;
    mDropsQuietTimer->start(LUClock::instance()->timerInterval(StormQuietMs));
}

void DevMsgDistributor::tellDrops()
{
    if (mDropsUntold == 0)
        return;
    const quint64 count = std::exchange(mDropsUntold, 0);
    qCWarning(lcDevice) << count << "alarm reports dropped: more than" << MaxPendingAlarms
                        << "waited";
    emit alarmReportsDropped(count);
}

void DevMsgDistributor::removeAlarmCache(LUDevice *device)
{
    if (const auto cached = mAlarmCache.constFind(device); cached != mAlarmCache.constEnd()) {
        for (const AlarmCacheEntry &entry : *cached)
            releasePending(device, entry);
    }
    for (const PendingAlarm &pending : mHandOn) {
        if (pending.device == device)
            releasePending(device, pending.entry);
    }
    if (mAlarmCache.remove(device))
        qCDebug(lcDevice) << "mAlarmCache.remove(realDev);";
    mAlarmDevices.removeAll(device);
    std::erase_if(mHandOn, [device](const PendingAlarm &p) { return p.device == device; });
    // A deleted device must not be written into a later report either.
    mReportBlocks.remove(device);
    mReportDevices.removeAll(device);
    mRecordDevices.removeAll(device);
}

int DevMsgDistributor::cachedAlarmCount() const
{
    int count = int(mHandOn.size());
    for (const QList<AlarmCacheEntry> &entries : mAlarmCache)
        count += int(entries.size());
    return count;
}

void DevMsgDistributor::processAlarmCache()
{
    if (!mAlarmDevices.isEmpty()) {
        // Handing an alarm on may reach code that caches again; that goes
        // into the next round.
        const QList<LUDevice *> devices = std::exchange(mAlarmDevices, {});
        QHash<LUDevice *, QList<AlarmCacheEntry>> cache = std::exchange(mAlarmCache, {});
        // Each device's reports in the order they came: the state a channel
        // is left in is the one its device reported last.
        for (LUDevice *device : devices) {
            for (AlarmCacheEntry &entry : cache[device])
                mHandOn.push_back({device, std::move(entry)});
        }
    }
    // Reached again from a report being handed on, or while the frame's
    // budget is spent: the running hand-on goes on at its own pace.
    if (!mHandingOn && !mHandOnTimer->isActive())
        handOnSlice();
}

// A storm caches hundreds of reports in one interval, and a report that
// starts linkage costs milliseconds: handed on in one go they would hold the
// GUI thread for seconds, and handed on slice after slice they left it no
// time for anything else. So they take a budget of each frame, at least one
// report, and the rest of the frame is the window's.
void DevMsgDistributor::handOnSlice()
{
    if (mHandOn.empty())
        return;
    mHandingOn = true;
    QElapsedTimer slice;
    slice.start();
    LUDevice *nodesOf = nullptr;
    QList<LUGroupDevice *> nodes;
    do {
        PendingAlarm pending = std::move(mHandOn.front());
        mHandOn.pop_front();
        // A repeat that comes while this one is handed on waits anew.
        releasePending(pending.device, pending.entry);
        if (pending.device != nodesOf || nodesOf == nullptr) {
            nodesOf = pending.device;
            nodes = groupDevicesOf(pending.device, true);
        }
        mHandedOnSounded = &pending.entry.sounded;
        mHandedOnArrivalMs = pending.entry.arrivedMs;
        for (LUGroupDevice *node : std::as_const(nodes))
            node->reportAlarm(pending.entry.channel, pending.entry.kind, pending.entry.status);
        mHandedOnSounded = nullptr;
        mHandedOnArrivalMs = 0;
    } while (!mHandOn.empty() && slice.elapsed() < HandOnBudgetMs);
    mHandingOn = false;
    if (!mHandOn.empty())
        mHandOnTimer->start(int(qMax<qint64>(0, FrameMs - slice.elapsed())));
}

// --- Sounds ----------------------------------------------------------------

void DevMsgDistributor::playAlarmSound(int kind)
{
    const QString file = soundFileOf(kind);
    if (!mAlarmSoundOn || file.isEmpty())
        return;
    // One player per kind, made at the kind's first sound and kept: a storm
    // sounds hundreds of times a second, and a new player at each (the
    // output devices looked up, the file loaded again) cost the GUI thread
    // more than the report. A new sound of the kind restarts it.
    if (auto playing = mAlarmSounds.find(kind); playing != mAlarmSounds.end()) {
        playing->second->stop();
        playing->second->play(file);
        return;
    }
    std::unique_ptr<AlarmSoundPlayer> player = AlarmSoundPlayer::create();
    if (!player || !player->isAvailable())
        return;
    player->play(file);
    qCDebug(lcDevice) << "alarm sound" << kind << file;
    mAlarmSounds[kind] = std::move(player);
}

void DevMsgDistributor::playReportedAlarmSound(int kind)
{
    if (mHandedOnSounded && *mHandedOnSounded)
        return;
    playAlarmSound(kind);
    if (mHandedOnSounded)
        *mHandedOnSounded = true;
}

void DevMsgDistributor::setAlarmSoundEnabled(bool on)
{
    mAlarmSoundOn = on;
    if (on)
        return;
    for (auto &[kind, player] : mAlarmSounds)
        player->stop();
    mAlarmSounds.clear();
}

// --- Video loss and status marks -------------------------------------------

void DevMsgDistributor::notifyVideoLoss(LUDevice *device, int channel, int status)
{
    if (!device)
        return;
    device->setChannelVideoLoss(channel, status != 0);
    bool shown = false;
    for (DeviceView *view : DeviceViews::ofKind(DeviceView::Kind::LiveView))
        shown = view->setVideoLoss(device->ID, channel, status != 0) || shown;
    if (shown && status == 1 && Settings::instance()->editionFlag(FlagVideoLossToast)) {
        if (Model_MsgHelper *helper = Service::getMsgHelper())
            helper->showMessage(languageText(2186).replace(QLatin1String("%1"),
                                                           QString::number(channel)),
                                VideoLossToastMs);
    }
}

void DevMsgDistributor::showStatusMarks(const QByteArray &block, LUDevice *device)
{
    if (!device)
        return;
    const QList<DeviceView *> views = DeviceViews::ofKind(DeviceView::Kind::LiveView);
    if (views.isEmpty())
        return;
    const QList<StatusMarks> marks =
        StatusMarkRules::marksFor(block, device->deviceType, int(qMin<quint32>(device->ChannelNum, 256)));
    for (DeviceView *view : views)
        view->setStatusMarks(device, marks);
}

// --- Screen switching ------------------------------------------------------

void DevMsgDistributor::startScreenSwitch(int periodMs)
{
    mSwitchPeriod = mSwitchRemain = periodMs / 1000;
    if (mSwitchPeriod <= 0)
        return;
    mSwitchTimer->start(LUClock::instance()->timerInterval(1000));
    emit syncAllScreenSwitchRequest();
}

void DevMsgDistributor::stopScreenSwitch()
{
    mSwitchTimer->stop();
    emit screenSwitchRemainTick(-1);
}

void DevMsgDistributor::processScreenSwitch()
{
    --mSwitchRemain;
    emit screenSwitchRemainTick(mSwitchRemain);
    if (mSwitchRemain < 1) {
        mSwitchRemain = mSwitchPeriod;
        emit multiScreenSwitchRequest();
    }
}

// --- Status report ---------------------------------------------------------

void DevMsgDistributor::setReportDeviceCount(int count)
{
    mReportDeviceCount = count;
    mReportReplies = 0;
    mReportEntries = 0;
    mReportDevices.clear();
    mRecordDevices.clear();
    mReportBlocks.clear();
    mReportBlocksReady = false;
    mReportRecordsReady = false;
}

void DevMsgDistributor::collectStatusReport(const QByteArray &block, LUDevice *device)
{
    if (!device)
        return;
    mReportBlocks.insert(device, fixedCopy(block, StatusBlock::Size));
    if (!mReportDevices.contains(device))
        mReportDevices.append(device);
    ++mReportEntries;
    if (mReportEntries == mReportDeviceCount) {
        mReportBlocksReady = true;
        emit StatusReportAllGet();
    }
}

void DevMsgDistributor::countStatusReply(LUDevice *device)
{
    if (device && !mRecordDevices.contains(device))
        mRecordDevices.append(device);
    if (++mReportReplies == mReportDeviceCount) {
        mReportRecordsReady = true;
        mReportReplies = 0;
        emit LastReportAllGet();
    }
}

QList<LUDevice *> DevMsgDistributor::answeredDevices() const
{
    QList<LUDevice *> answered;
    for (LUDevice *device : mReportDevices) {
        if (mRecordDevices.contains(device))
            answered << device;
    }
    return answered;
}

QString DevMsgDistributor::writeStatusReport()
{
    if (mReportDevices.isEmpty())
        return QString();
    mReportBlocksReady = false;
    mReportRecordsReady = false;
    const QString prefix = StatusReport::filePrefix();
    if (prefix.isEmpty())
        return QString();
    const QString dir = Settings::instance()->reportFolder.value();
    QDir().mkpath(dir);
    const QDateTime now = LUClock::instance()->now();
    const QString path = dir + QLatin1Char('/') + prefix +
                         now.toString(QStringLiteral("yyyyMMddhhmmss")) + QStringLiteral(".txt");
    // Written under a temporary name and renamed at the end, so a report
    // that fails half-way never replaces a good one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qCDebug(lcDevice) << "status report not written:" << file.errorString();
        return QString();
    }
    for (LUDevice *device : std::as_const(mReportDevices)) {
        StatusReport::DeviceReport report{device->idText(), int(device->ChannelNum),
                                          mReportBlocks.value(device), device->statusRecords};
        file.write(StatusReport::deviceLines(report, now));
    }
    if (!file.commit()) {
        qCDebug(lcDevice) << "status report not written:" << file.errorString();
        return QString();
    }
    mReportDevices.clear();
    mRecordDevices.clear();
    mReportBlocks.clear();
    mReportEntries = 0;
    if (Model_MsgHelper *helper = Service::getMsgHelper())
        helper->showMessage(path, ReportToastKind, ReportToastMs);
    return path;
}
