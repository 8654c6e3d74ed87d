#include "lulocalrecordoperator.h"

#include "core/logcategories.h"
#include "core/settings.h"
#include "data/dbtransaction.h"
#include "data/luclock.h"
#include "data/lugroupchannel.h"
#include "data/lulocalrecordstrategy.h"
#include "data/lulocalrecordstrategytime.h"
#include "data/lurecordschemodelmanager.h"
#include "device/devicecustomevents.h"
#include "device/devicefacade.h"
#include "device/ludevice.h"
#include "filesearch.h"
#include "lulocalrecordfileinfosmng.h"
#include "lulocalrecordfilemng.h"
#include "lusavepathlist.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QScopeGuard>
#include <QThread>
#include <QTimerEvent>

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

namespace {

LocalRecordRequest recordRequest(const QString &path, const QString &picture)
{
    LocalRecordRequest request;
    std::memset(&request, 0, sizeof request);
    // Kind 0: the player picks the container by the file's extension.
    copyStringToBuffer(request.recordPath, path, int(sizeof request.recordPath));
    copyStringToBuffer(request.picturePath, picture, int(sizeof request.picturePath));
    return request;
}

QLUFactory *sessionOf(const LUGroupChannel *channel)
{
    const LUDevice *device = channel->realDevice;
    return device ? device->getSession() : nullptr;
}

// Keeps in *longest the longest time from its making to its end; with no
// place to keep it, it costs nothing.
class HoldMeter
{
public:
    HoldMeter(std::atomic<qint64> *longest, std::atomic<qint64> *count)
        : m_longest(longest), m_count(count)
    {
        if (m_longest)
            m_timer.start();
    }
    ~HoldMeter()
    {
        if (!m_longest)
            return;
        const qint64 held = m_timer.nsecsElapsed();
        qint64 seen = m_longest->load();
        while (held > seen && !m_longest->compare_exchange_weak(seen, held)) {
        }
        ++*m_count;
    }
    HoldMeter(const HoldMeter &) = delete;
    HoldMeter &operator=(const HoldMeter &) = delete;

private:
    std::atomic<qint64> *m_longest;
    std::atomic<qint64> *m_count;
    QElapsedTimer m_timer;
};

// The index rows that the operator's thread writes under the schedule lock,
// as one transaction of its connection taken without waiting for another
// writer. The GUI thread takes the schedule lock inside transactions of its
// own (a device deletion): waiting here for its write lock kept it waiting
// for the schedule lock until SQLite gave up, five seconds a time. When
// another connection writes, busy() is true and the caller leaves its work
// for the next tick. Commits when it goes, after the caller's locks.
class IndexWrites : public DbTransaction
{
public:
    IndexWrites() : DbTransaction(NoWait) {}
};

} // namespace

// The index rows of one tick. Most ticks write none: the transaction is
// begun by the first change that writes one (an empty one cost the
// recording client a begin, its busy time-out set and restored and a
// commit, about a millisecond a second). Once another connection was found
// writing, the rest of the tick writes nothing. Commits when it goes, after
// the caller's locks.
class LULocalRecordOperator::TickRows
{
public:
    bool writable()
    {
        if (!m_writes)
            m_writes.emplace();
        return !m_writes->busy();
    }

private:
    std::optional<IndexWrites> m_writes;
};

LULocalRecordOperator *LULocalRecordOperator::instance()
{
    // Made on first use; kept until the process ends.
    static auto *const s_instance = new LULocalRecordOperator;
    return s_instance;
}

LULocalRecordOperator::LULocalRecordOperator()
    : mutex(LURecordScheModelManager::instance()->mutex)
{
    qRegisterMetaType<LocalRecordStatus>();
    qRegisterMetaType<LocalRecordFileEntry>();
    m_lastDate = LUClock::instance()->now().date();
    LULocalRecordFileMng *files = LULocalRecordFileMng::instance();
    connect(files, &LULocalRecordFileMng::switchLocalRecordFilepath, this,
            &LULocalRecordOperator::switchLocalRecordFilepathRes);
    connect(files, &LULocalRecordFileMng::DirFullSignal, this,
            &LULocalRecordOperator::DirFullShowMsg);
    connect(files, &LULocalRecordFileMng::doWorkReq, this, &LULocalRecordOperator::startWork);
    connect(LUSavePathList::instance(), &LUSavePathList::curSavePathChangeReq, this,
            &LULocalRecordOperator::switchLocalRecordFilepathRes);
}

// --- thread ---------------------------------------------------------------

QThread *LULocalRecordOperator::startWorker()
{
    if (m_thread)
        return m_thread;
    {
        QMutexLocker locker(&mutex);
        m_closing = false;
        // A new run reports every channel's state once, whatever the run
        // before showed: the table may have been filled again since.
        QMutexLocker inner(&m_mutex);
        m_shownState.clear();
    }
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("localrecord"));
    moveToThread(m_thread);
    connect(m_thread, &QThread::started, this, &LULocalRecordOperator::doWork);
    // The tick ends in the operator's own thread as that thread finishes,
    // so the stop never waits on a call the thread has to take.
    connect(m_thread, &QThread::finished, this, &LULocalRecordOperator::quitWork,
            Qt::DirectConnection);
    m_thread->start(QThread::InheritPriority);
    return m_thread;
}

void LULocalRecordOperator::stopWorker()
{
    // The main window's close has stopped everything already: a second
    // run would only write the strategy times once more.
    bool stopped;
    {
        QMutexLocker schedule(&mutex);
        QMutexLocker locker(&m_mutex);
        stopped = m_closing && m_streams.isEmpty();
    }
    if (!stopped)
        stopAllRecords();
    if (!m_thread)
        return;
    if (thread() == QThread::currentThread())
        quitWork();
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
}

void LULocalRecordOperator::doWork()
{
    if (!m_timerId) {
        m_ticksSinceRootCheck = RootCheckTicks; // the first tick looks at the roots
        m_timerId = startTimer(LUClock::instance()->timerInterval(TickMs));
    }
}

void LULocalRecordOperator::quitWork()
{
    {
        QMutexLocker locker(&mutex);
        if (m_timerId)
            killTimer(m_timerId);
        m_timerId = 0;
    }
    // Back to the GUI thread, so that the entry points still work once the
    // worker thread has ended.
    if (QCoreApplication::instance() && thread() != QCoreApplication::instance()->thread())
        moveToThread(QCoreApplication::instance()->thread());
}

void LULocalRecordOperator::startWork()
{
    QMutexLocker locker(&m_mutex);
    m_stopped = false;
}

void LULocalRecordOperator::switchLocalRecordFilepathRes()
{
    changeVideoPathToStopAll();
}

void LULocalRecordOperator::changeVideoPathToStopAll()
{
    bulkStop(false);
}

void LULocalRecordOperator::DirFullShowMsg(bool resume)
{
    if (resume) {
        startWork();
        return;
    }
    QMutexLocker locker(&mutex);
    bulkStop(true);
    QMutexLocker inner(&m_mutex);
    m_stopped = true;
}

// --- readers ----------------------------------------------------------------

int LULocalRecordOperator::status(LUGroupChannel *channel) const
{
    QMutexLocker locker(&m_mutex);
    return channel ? m_status.value(channel->ID, -1) : -1;
}

bool LULocalRecordOperator::isRecording(LUGroupChannel *channel) const
{
    QMutexLocker locker(&m_mutex);
    return m_streams.value(channel).recording;
}

bool LULocalRecordOperator::hasStream(LUGroupChannel *channel) const
{
    QMutexLocker locker(&m_mutex);
    return m_streams.contains(channel);
}

QSet<qint64> LULocalRecordOperator::busyChannelIds() const
{
    QMutexLocker locker(&m_mutex);
    QSet<qint64> ids;
    for (auto it = m_streams.cbegin(); it != m_streams.cend(); ++it)
        ids.insert(it.key()->ID);
    return ids;
}

bool LULocalRecordOperator::isSuspended() const
{
    QMutexLocker locker(&m_mutex);
    return m_stopped;
}

void LULocalRecordOperator::measureTickLock(bool on)
{
    m_longestTickLockNs = 0;
    m_measuredTicks = 0;
    m_measureTickLock = on;
}

// --- the tick ---------------------------------------------------------------

void LULocalRecordOperator::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_timerId)
        tick();
}

bool LULocalRecordOperator::checkSaveRoots()
{
    bool suspended;
    QSet<qint64> busy;
    {
        QMutexLocker locker(&m_mutex);
        if (m_closing)
            return false;
        suspended = m_stopped;
        // While records run, the current root is looked at every few ticks:
        // its checks (the folder, its free space, whether it can be written)
        // were half of what the operator's thread cost a recording client,
        // and the reserve of free space outlasts the second between them.
        // A suspended operator looks at every tick, to go on at once.
        if (!suspended && ++m_ticksSinceRootCheck < RootCheckTicks)
            return true;
        m_ticksSinceRootCheck = 0;
        busy = busyChannelIds();
    }
    // Only this thread starts streams, so the channels found busy stay the
    // only ones whose files are in use.
    m_checkingRoots = true;
    LULocalRecordFileMng::instance()->checkSavePaths(suspended, busy);
    m_checkingRoots = false;
    return true;
}

void LULocalRecordOperator::tick()
{
    // The disk checks of the save roots, and the deletions that make room
    // on them, take seconds on a busy disk: they run before the schedule
    // lock is taken.
    if (!checkSaveRoots())
        return;
    // Made before the lock, so that its commit (a disk flush) comes after
    // the lock is released. The index rows of a tick's file starts,
    // switches and stops land in one commit: one disk flush, where a row
    // each kept the schedule lock for a second when 64 channels switched
    // together.
    TickRows rows;
    QMutexLocker schedule(&mutex);
    const bool measure = m_measureTickLock.load(std::memory_order_relaxed);
    const HoldMeter held(measure ? &m_longestTickLockNs : nullptr, &m_measuredTicks);
    if (m_closing)
        return;
    m_tickRows = &rows;
    const auto tickEnds = qScopeGuard([this] { m_tickRows = nullptr; });
    bool deferred;
    {
        QMutexLocker locker(&m_mutex);
        deferred =
            m_deferredBulkStop || !m_deferredEnds.isEmpty() || !m_deferredCrossings.isEmpty();
    }
    if (deferred && !rows.writable())
        return;
    runDeferredWork();
    QMutexLocker locker(&m_mutex);
    if (m_stopped || m_closing)
        return;
    if (LUSavePathList::instance()->allSavePathsFull()) {
        // Running records go on; the save-root check stops them once the
        // current root runs out. The channels that would start now are
        // told why they do not.
        m_stopped = true;
        refreshStrategyTimes();
        for (LULocalRecordStrategy *strategy : LURecordScheModelManager::instance()->strategies()) {
            for (LUGroupChannel *channel : std::as_const(strategy->channels)) {
                if (channel->IsStart && !m_streams.contains(channel) &&
                    scheduleStateOf(channel) == 0)
                    report(channel, 5);
            }
        }
        return;
    }
    refreshStrategyTimes();
    // One reading of the clock for the whole tick: a local time costs a
    // conversion each time it is read or compared, and 64 channels read it
    // every second.
    const PcClock pc = PcClock::read();
    const QDateTime &now = pc.now;
    const qint64 nowMs = now.toMSecsSinceEpoch();
    for (LULocalRecordStrategy *strategy : LURecordScheModelManager::instance()->strategies()) {
        m_scheduleState = isInRecordSchedule(strategy, now);
        for (LUGroupChannel *channel : std::as_const(strategy->channels)) {
            evaluateChannel(channel, nowMs);
            // A channel waiting for "Start Record", or whose device is
            // away, gets no report of its own when its schedule begins or
            // ends; the table would go on showing the state of the start.
            if (m_shownState.value(channel->ID, NoStateShown) != m_scheduleState) {
                // A stop that closed the stream without a report (the end
                // of a run, a change of save root) left "recording" behind.
                int result = m_status.value(channel->ID, 2);
                if (result == 0 && !m_streams.value(channel).recording)
                    result = 2;
                report(channel, result);
            }
        }
    }
    const QDate today = now.date();
    const bool dateChanged = today != m_lastDate;
    m_lastDate = today;
    // A file holds one day of stream time: every recording channel is
    // looked at, as the device's clock crosses midnight on its own time.
    const QList<LUGroupChannel *> streaming = m_streams.keys();
    for (LUGroupChannel *channel : streaming) {
        if (dateChanged)
            qCDebug(lcRecord).noquote() << "midnight: checking" << channel->Name;
        splitIfDayChanged(channel, pc);
    }
}

void LULocalRecordOperator::refreshStrategyTimes()
{
    LURecordScheModelManager *manager = LURecordScheModelManager::instance();
    m_strategyTimes.clear();
    for (const LULocalRecordStrategy *strategy : manager->strategies()) {
        QList<LULocalRecordStrategyTime> times;
        for (const LULocalRecordStrategyTime *time : manager->timesOfStrategy(strategy->ID))
            times.append(*time);
        m_strategyTimes.insert(strategy->ID, times);
    }
}

int LULocalRecordOperator::isInRecordSchedule(const LULocalRecordStrategy *strategy,
                                              const QDateTime &now) const
{
    if (!strategy)
        return -2;
    return timesCover(m_strategyTimes.value(strategy->ID), now) ? 0 : -1;
}

bool LULocalRecordOperator::timesCover(const QList<LULocalRecordStrategyTime> &times,
                                       const QDateTime &at)
{
    const int weekDay = at.date().dayOfWeek();
    const int slot = halfHourSlot(at.time().hour(), at.time().minute());
    for (const LULocalRecordStrategyTime &time : times) {
        if ((time.weekDay == 0 || time.weekDay == weekDay) && slot < time.NomalRecord.size() &&
            time.NomalRecord.testBit(slot))
            return true;
    }
    return false;
}

bool LULocalRecordOperator::savedScheduleHoldsNow(const LUGroupChannel *channel)
{
    const LULocalRecordStrategy *strategy = channel ? channel->recordStrategy : nullptr;
    if (!strategy)
        return false;
    LURecordScheModelManager *manager = LURecordScheModelManager::instance();
    QMutexLocker schedule(&manager->mutex);
    QList<LULocalRecordStrategyTime> times;
    for (const LULocalRecordStrategyTime *time : manager->timesOfStrategy(strategy->ID))
        times.append(*time);
    return timesCover(times, LUClock::instance()->now());
}

void LULocalRecordOperator::evaluateChannel(LUGroupChannel *channel, qint64 nowMs)
{
    const LUDevice *device = channel->realDevice;
    // A device that is offline or connecting keeps its channels as they are;
    // its connection events end their streams.
    if (device && device->getLoginState() != LUDevice::Online)
        return;
    if (m_scheduleState == 0 && channel->IsStart)
        startChannelRecord(channel);
    else
        stopChannelRecord(channel, false);
    switchFileIfDue(channel, nowMs);
}

void LULocalRecordOperator::startChannelRecord(LUGroupChannel *channel)
{
    const LUDevice *device = channel->realDevice;
    const auto found = m_streams.constFind(channel);
    if (found != m_streams.cend() && found->handle) {
        if (found->recording || !device || device->getLoginState() != LUDevice::Online ||
            !device->getSession())
            return;
        qCDebug(lcRecord).noquote() << "startRecord:" << channel->Name;
        startRecordFile(device->getSession(), channel);
        return;
    }
    if (!device || device->getLoginState() != LUDevice::Online || m_refused.contains(channel) ||
        waitsToReopen(channel))
        return;
    if (LUSavePathList::instance()->allSavePathsFull()) {
        report(channel, 5);
        return;
    }
    if (!device->getSession())
        report(channel, 4);
    else
        openStreamAndRecord(device->getSession(), channel);
}

void LULocalRecordOperator::openStreamAndRecord(QLUFactory *session, LUGroupChannel *channel)
{
    const LULocalRecordStrategy *strategy = channel->recordStrategy;
    const qintptr serial = ++m_lastSerial;
    const PreviewRequest request{channel->NO,
                                 strategy ? (strategy->LocalRecordStreamType & 0xFF) : 0,
                                 0,
                                 1,
                                 serial,
                                 this,
                                 3};
    const PreviewWindow noWindow{nullptr, 0, 0, 0};
    PlayHandle *handle = DevStartPreview(session, &request, &noWindow);
    if (!handle)
        return; // tried again at the next tick
    m_streams.insert(channel, Stream{handle, {}, false, serial});
    if (DevGetCurPlayedTime(session, handle->playerInstance, 0, 0) == 0)
        report(channel, 4);
    else
        startRecordFile(session, channel);
}

qint64 LULocalRecordOperator::clockToleranceSeconds()
{
    const ConfigItem<int> hours(QStringLiteral("localRecord/streamClockToleranceHours"), 24);
    return qint64(std::max(1, hours.value())) * 3600;
}

LULocalRecordOperator::PcClock LULocalRecordOperator::PcClock::read()
{
    return {LUClock::instance()->now(), clockToleranceSeconds()};
}

LULocalRecordOperator::NamingTime LULocalRecordOperator::namingTime(const LUGroupChannel *channel,
                                                                    qint64 streamUs,
                                                                    const PcClock &clock) const
{
    // Both as the wall-clock fields of their own clock, like the names.
    const QDateTime &pcNow = clock.now;
    const QDateTime pc(pcNow.date(), QTime(pcNow.time().hour(), pcNow.time().minute(),
                                           pcNow.time().second()), Qt::UTC);
    // Compared in 64 bits: the names' own reading keeps 32 bits of seconds,
    // and a clock 2^62 us on would pass for a date of this century.
    const qint64 streamSecs = streamUs / 1000000 + (streamUs % 1000000 >= 500000 ? 1 : 0);
    const bool farOff =
        streamUs <= 0 || qAbs(streamSecs - pc.toSecsSinceEpoch()) >= clock.toleranceSeconds;
    if (farOff)
        return {pc, true};
    // A device clock far off, or set back below what this channel's last
    // name says, would make day folders decades away, split a file at every
    // jump, and could name a file after one that exists.
    const QDateTime stream = dateTimeFromMicroseconds(quint64(streamUs));
    const QDateTime lastNamed = m_lastNamed.value(channel);
    if (lastNamed.isValid() && stream < lastNamed)
        return {pc, true};
    return {stream, false};
}

QString LULocalRecordOperator::nextFilePath(LUGroupChannel *channel, qint64 streamUs,
                                            QDateTime *start, bool *pcNamed)
{
    const NamingTime named = namingTime(channel, streamUs, PcClock::read());
    if (named.fromPc)
        qCDebug(lcRecord).noquote() << "the stream time of" << channel->Name
                                    << "is off the PC clock; the file is named by the PC clock";
    *start = named.time;
    *pcNamed = named.fromPc;
    QString path = FileSearch::localRecordFilePath(*start, channel, FileSearch::ScheduledRecord);
    // A name that exists already (a clock set back twice) gets the next
    // counter of its second rather than truncating that file.
    for (int tries = 0; !path.isEmpty() && QFileInfo::exists(path) && tries < 1000; ++tries)
        path = FileSearch::localRecordFilePath(*start, channel, FileSearch::ScheduledRecord);
    if (QFileInfo::exists(path))
        path.clear();
    if (!path.isEmpty())
        m_lastNamed.insert(channel, named.time);
    qCDebug(lcRecord).noquote() << "mRecordFileName" << path;
    return QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

void LULocalRecordOperator::spanOfRow(const Stream &stream, qint64 *firstUs, qint64 *lastUs) const
{
    const qint64 elapsedUs =
        std::max<qint64>(0, LUClock::instance()->now().toMSecsSinceEpoch() - stream.pcStartMs) *
        1000;
    if (stream.pcNamed) {
        // The file's own frames keep the stream time; its row follows the
        // name, so that the file is found on the day its folder says.
        *firstUs = qint64(dateTimeToMicroseconds(stream.fileStart));
        *lastUs = *firstUs + elapsedUs;
    } else if (*lastUs < *firstUs ||
               *lastUs - *firstUs > elapsedUs + clockToleranceSeconds() * 1000000) {
        // The device's clock jumped while the file was written: the file
        // lasted what the PC clock says.
        *lastUs = *firstUs + elapsedUs;
    }
}

void LULocalRecordOperator::startRecordFile(QLUFactory *session, LUGroupChannel *channel)
{
    auto found = m_streams.find(channel);
    if (found == m_streams.end())
        return;
    const qint64 streamUs = DevGetCurPlayedTime(session, found->handle->playerInstance, 0, 0);
    if (streamUs == 0) {
        report(channel, 4);
        return;
    }
    // Pictures came: the next end of a stream is followed by a new one at
    // once.
    m_reopens.remove(channel);
    // The file gets its index row; while another connection writes, the
    // next tick starts it.
    if (!mayWriteRows())
        return;
    QDateTime start;
    bool pcNamed = false;
    const QString path = nextFilePath(channel, streamUs, &start, &pcNamed);
    if (path.isEmpty()) {
        report(channel, 6);
        return;
    }
    const LocalRecordRequest request = recordRequest(path, FileSearch::snapshotPathOfRecord(path));
    if (DevStartLocalRecordFile(session, found->handle->playerInstance, &request) != 0) {
        // Not counted as recording, so the next tick tries again.
        report(channel, 1);
        return;
    }
    found->recording = true;
    found->fileStart = start;
    found->pcNamed = pcNamed;
    found->pcStartMs = LUClock::instance()->now().toMSecsSinceEpoch();
    if (channel->recordStrategy)
        channel->recordStrategy->lastSwitchTime = LUClock::instance()->now().time();
    report(channel, 0);
    if (LULocalRecordFileInfosMng *index = Service::getLocalRecordFileInfosMng()) {
        const LocalRecordFileEntry entry = index->createFileInfo(channel, path);
        if (entry.key != 0)
            emit addRecordFileReq(entry);
    }
}

bool LULocalRecordOperator::finishFile(LUGroupChannel *channel, QLUFactory *session,
                                       Stream &stream)
{
    if (!stream.recording)
        return false;
    stream.recording = false;
    qint64 firstUs = 0;
    qint64 lastUs = 0;
    LULocalRecordFileInfosMng *index = Service::getLocalRecordFileInfosMng();
    const bool stopped =
        DevStopLocalRecord(session, stream.handle->playerInstance, &firstUs, &lastUs, 0, 0) == 0;
    // No frame reached the file when both times are 0; a device clock
    // before 1970 gives frames negative times.
    if (!stopped || (firstUs == 0 && lastUs == 0)) {
        qCDebug(lcRecord).noquote() << "the record of" << channel->Name << "ended without a span";
        if (index)
            settleUnfinishedFile(channel, index);
        return stopped;
    }
    spanOfRow(stream, &firstUs, &lastUs);
    if (index)
        closeWithSpan(channel, index, firstUs, lastUs);
    return true;
}

void LULocalRecordOperator::closeWithSpan(LUGroupChannel *channel, LULocalRecordFileInfosMng *index,
                                          qint64 firstUs, qint64 lastUs)
{
    const LocalRecordFileEntry open = index->openFileInfo(channel);
    if (open.key != 0 && !QFileInfo::exists(open.filePath)) {
        // Its folder was deleted while it recorded: a row without its file
        // would be offered for playback forever.
        qCDebug(lcRecord).noquote() << "the record" << open.filePath << "vanished while written";
        settleUnfinishedFile(channel, index);
        return;
    }
    const LocalRecordFileEntry closed =
        index->closeFileInfo(channel, quint64(firstUs), quint64(lastUs));
    if (!closed.filePath.isEmpty())
        emit recordFileClosed(closed);
}

void LULocalRecordOperator::settleUnfinishedFile(LUGroupChannel *channel,
                                                 LULocalRecordFileInfosMng *index)
{
    const LocalRecordFileEntry open = index->openFileInfo(channel);
    if (open.key == 0)
        return;
    qint64 firstUs = 0;
    qint64 lastUs = 0;
    if (LULocalRecordFileInfosMng::spanOfFile(open.filePath, &firstUs, &lastUs)) {
        // Finishing failed, but the frames written stay playable.
        const LocalRecordFileEntry closed =
            index->closeFileInfo(channel, quint64(firstUs), quint64(lastUs));
        emit recordFileClosed(closed);
        return;
    }
    // Not a frame reached the file (stopped before the first key frame):
    // neither the file nor its row is worth keeping.
    QFile::remove(open.filePath);
    QFile::remove(FileSearch::snapshotPathOfRecord(open.filePath));
    if (index->removeFileInfo(open))
        emit recordFileDropped(open);
}

void LULocalRecordOperator::closeStream(LUGroupChannel *channel)
{
    auto found = m_streams.find(channel);
    if (found == m_streams.end())
        return;
    if (QLUFactory *session = sessionOf(channel)) {
        finishFile(channel, session, *found);
        DevStopPreview(session, found->handle);
    }
    m_streams.erase(found);
    // A new stream is judged on its own clock; an existing name is never
    // reused whatever it says (nextFilePath).
    m_lastNamed.remove(channel);
}

void LULocalRecordOperator::stopChannelRecord(LUGroupChannel *channel, bool clearFlags)
{
    if (!channel)
        return;
    if (clearFlags) {
        channel->IsStart = false;
        channel->IsChecked = false;
    }
    const auto found = m_streams.constFind(channel);
    if (found == m_streams.cend() || !found->handle)
        return;
    // A recording stream's stop closes its file's index row.
    if (found->recording && !mayWriteRows())
        return;
    closeStream(channel);
    report(channel, 2);
    qCDebug(lcRecord).noquote() << "stopRecord:" << channel->Name;
}

void LULocalRecordOperator::switchFileIfDue(LUGroupChannel *channel, qint64 nowMs)
{
    const LULocalRecordStrategy *strategy = channel->recordStrategy;
    if (!strategy)
        return;
    const auto reference = m_switchRef.constFind(channel);
    // A PC clock set back (by hand, by the time service, at the end of
    // summer time) would hold every switch until it caught up again: the
    // period then counts from now.
    if (reference == m_switchRef.cend() || *reference > nowMs) {
        m_switchRef.insert(channel, nowMs);
        return;
    }
    // A stream that has not reached recording yet keeps the period running:
    // the switch is made at the first tick it records, not a period later.
    const auto stream = m_streams.constFind(channel);
    if ((nowMs - *reference) / 1000 < qint64(quint16(strategy->SwitchFileTime)) * 60 ||
        stream == m_streams.cend() || !stream->recording || !mayWriteRows())
        return;
    m_switchRef.insert(channel, nowMs);
    continueInNextFile(channel);
}

void LULocalRecordOperator::splitIfDayChanged(LUGroupChannel *channel, const PcClock &pc)
{
    const auto found = m_streams.constFind(channel);
    QLUFactory *session = sessionOf(channel);
    if (found == m_streams.cend() || !found->recording || !session)
        return;
    const qint64 streamUs = DevGetCurPlayedTime(session, found->handle->playerInstance, 0, 0);
    if (streamUs == 0 || namingTime(channel, streamUs, pc).time.date() == found->fileStart.date() ||
        !mayWriteRows())
        return;
    qCDebug(lcRecord).noquote() << "the record of" << channel->Name << "crosses midnight";
    continueInNextFile(channel);
}

void LULocalRecordOperator::continueInNextFile(LUGroupChannel *channel)
{
    auto found = m_streams.find(channel);
    QLUFactory *session = sessionOf(channel);
    if (found == m_streams.end() || !found->recording || !session)
        return;
    const PlayerInstance instance = found->handle->playerInstance;
    const qint64 streamUs = DevGetCurPlayedTime(session, instance, 0, 0);
    QDateTime start;
    bool pcNamed = false;
    const QString path = streamUs ? nextFilePath(channel, streamUs, &start, &pcNamed) : QString();
    qint64 firstUs = 0;
    qint64 lastUs = 0;
    const LocalRecordRequest request = recordRequest(path, FileSearch::snapshotPathOfRecord(path));
    if (path.isEmpty() ||
        DevSwitchLocalRecordFile(session, instance, &request, &firstUs, &lastUs) != 0) {
        // The family cannot switch, or the next file cannot be made: this
        // file ends here and the next tick starts the next one.
        finishFile(channel, session, *found);
        return;
    }
    LULocalRecordFileInfosMng *index = Service::getLocalRecordFileInfosMng();
    const bool framed = firstUs != 0 || lastUs != 0;
    if (framed)
        spanOfRow(*found, &firstUs, &lastUs);
    if (index && !framed)
        settleUnfinishedFile(channel, index);
    else if (index)
        closeWithSpan(channel, index, firstUs, lastUs);
    found->fileStart = start;
    found->pcNamed = pcNamed;
    found->pcStartMs = LUClock::instance()->now().toMSecsSinceEpoch();
    if (channel->recordStrategy)
        channel->recordStrategy->lastSwitchTime = LUClock::instance()->now().time();
    report(channel, 0);
    if (index) {
        const LocalRecordFileEntry entry = index->createFileInfo(channel, path);
        if (entry.key != 0)
            emit addRecordFileReq(entry);
    }
}

void LULocalRecordOperator::streamEnded(qintptr serial, int code)
{
    std::optional<IndexWrites> indexRows;
    QMutexLocker schedule(&mutex);
    if (onWorker() && indexRows.emplace().busy()) {
        QMutexLocker locker(&m_mutex);
        m_deferredEnds.append({serial, code});
        return;
    }
    QMutexLocker locker(&m_mutex);
    for (auto it = m_streams.begin(); it != m_streams.end(); ++it) {
        if (it->serial != serial)
            continue;
        // Kept, the dead stream would count as recording for good while the
        // device stays online: its file is finished with what it holds and
        // the next tick in schedule opens a new stream.
        LUGroupChannel *channel = it.key();
        qCDebug(lcRecord).noquote() << "the stream of" << channel->Name << "ended with" << code;
        const LUDevice *device = channel->realDevice;
        const bool online = device && device->getLoginState() == LUDevice::Online;
        closeStream(channel);
        m_switchRef.remove(channel);
        if (code == PreviewStatusCode::Refused) {
            m_refused.insert(channel);
        } else {
            Reopen &reopen = m_reopens[channel];
            reopen.ticksLeft = (reopen.pacing.next() + TickMs - 1) / TickMs;
        }
        report(channel, online ? 4 : 3);
        return;
    }
}

bool LULocalRecordOperator::waitsToReopen(LUGroupChannel *channel)
{
    const auto reopen = m_reopens.find(channel);
    if (reopen == m_reopens.end() || reopen->ticksLeft <= 0)
        return false;
    --reopen->ticksLeft;
    return true;
}

void LULocalRecordOperator::customEvent(QEvent *event)
{
    if (event->type() == QEvent::Type(PreviewStatusEventType)) {
        const auto *notice = static_cast<QPreviewStatus *>(event);
        if (PreviewStatusCode::isEnd(notice->status()))
            streamEnded(notice->userValue(), notice->status());
        return;
    }
    if (event->type() != QEvent::Type(CrossDayEventType))
        return;
    const auto *crossing = static_cast<QCrossDayEvent *>(event);
    std::optional<IndexWrites> indexRows;
    QMutexLocker schedule(&mutex);
    QMutexLocker locker(&m_mutex);
    if (onWorker() && indexRows.emplace().busy()) {
        m_deferredCrossings.append(crossing->handle());
        return;
    }
    crossDay(crossing->handle());
}

void LULocalRecordOperator::crossDay(const PlayHandle *handle)
{
    for (auto it = m_streams.begin(); it != m_streams.end(); ++it) {
        if (it->handle && it->handle == handle) {
            splitIfDayChanged(it.key(), PcClock::read());
            m_switchRef.remove(it.key());
            return;
        }
    }
}

bool LULocalRecordOperator::onWorker() const
{
    return m_thread && QThread::currentThread() == m_thread;
}

bool LULocalRecordOperator::mayWriteRows()
{
    return !m_tickRows || m_tickRows->writable();
}

void LULocalRecordOperator::runDeferredWork()
{
    QMutexLocker locker(&m_mutex);
    if (m_deferredBulkStop) {
        const bool reportFull = m_deferredFullReport;
        m_deferredBulkStop = false;
        m_deferredFullReport = false;
        bulkStop(reportFull);
    }
    const QList<std::pair<qintptr, int>> ends = std::exchange(m_deferredEnds, {});
    for (const auto &[serial, code] : ends)
        streamEnded(serial, code);
    const QList<const PlayHandle *> crossings = std::exchange(m_deferredCrossings, {});
    for (const PlayHandle *handle : crossings)
        crossDay(handle);
}

// --- bulk stops and entry points ---------------------------------------------

void LULocalRecordOperator::bulkStop(bool reportFull)
{
    // Heard on this thread during the save-root check, or while another
    // connection writes: the tick that follows stops the records.
    if (onWorker() && m_checkingRoots) {
        deferBulkStop(reportFull);
        return;
    }
    std::optional<IndexWrites> indexRows;
    QMutexLocker schedule(&mutex);
    QMutexLocker locker(&m_mutex);
    if (onWorker() && indexRows.emplace().busy()) {
        deferBulkStop(reportFull);
        return;
    }
    const QList<LUGroupChannel *> channels = m_streams.keys();
    for (LUGroupChannel *channel : channels) {
        closeStream(channel);
        if (reportFull)
            reportKeepingState(channel, 5);
    }
    m_streams.clear();
}

void LULocalRecordOperator::deferBulkStop(bool reportFull)
{
    QMutexLocker locker(&m_mutex);
    m_deferredBulkStop = true;
    m_deferredFullReport = m_deferredFullReport || reportFull;
}

void LULocalRecordOperator::stopAllRecords()
{
    QMutexLocker schedule(&mutex);
    {
        QMutexLocker locker(&m_mutex);
        m_closing = true;
    }
    LURecordScheModelManager::instance()->saveAllTimes();
    bulkStop(false);
}

void LULocalRecordOperator::forget(LUGroupChannel *channel)
{
    m_refused.remove(channel);
    m_reopens.remove(channel);
    closeStream(channel);
    m_switchRef.remove(channel);
    m_status.remove(channel->ID);
    m_shownState.remove(channel->ID);
    m_lastNamed.remove(channel);
    emit channelRemoved(channel->ID);
}

void LULocalRecordOperator::stopRecording(LUGroupChannel *channel)
{
    QMutexLocker schedule(&mutex);
    QMutexLocker locker(&m_mutex);
    stopChannelRecord(channel, false);
}

void LULocalRecordOperator::removeChannel(LUGroupChannel *channel)
{
    if (!channel)
        return;
    QMutexLocker schedule(&mutex);
    QMutexLocker locker(&m_mutex);
    stopChannelRecord(channel, true);
    forget(channel);
}

void LULocalRecordOperator::reportStatus(LUGroupChannel *channel, int result)
{
    if (!channel)
        return;
    QMutexLocker schedule(&mutex);
    QMutexLocker locker(&m_mutex);
    report(channel, result);
}

void LULocalRecordOperator::removeStreamingChannels(
    const std::function<bool(const LUGroupChannel *)> &leaving)
{
    QMutexLocker schedule(&mutex);
    QMutexLocker locker(&m_mutex);
    const QList<LUGroupChannel *> channels = m_streams.keys();
    for (LUGroupChannel *channel : channels) {
        if (!leaving(channel))
            continue;
        forget(channel);
        if (LULocalRecordStrategy *strategy = channel->recordStrategy)
            strategy->removeChannel(channel);
        channel->IsStart = false;
        channel->IsChecked = false;
    }
}

void LULocalRecordOperator::stopDeviceRecords(LUDevice *device)
{
    if (device)
        removeStreamingChannels(
            [device](const LUGroupChannel *channel) { return channel->ownerDevice() == device; });
}

void LULocalRecordOperator::stopVirtualChannelRecords(qint64 virtualChannelId)
{
    if (virtualChannelId != -1)
        removeStreamingChannels([virtualChannelId](const LUGroupChannel *channel) {
            return channel->isVirtual && channel->VirtualChID == virtualChannelId;
        });
}

void LULocalRecordOperator::dropDeviceStreams(LUDevice *device)
{
    if (!device)
        return;
    QMutexLocker schedule(&mutex);
    QMutexLocker locker(&m_mutex);
    const QList<LUGroupChannel *> channels = m_streams.keys();
    for (LUGroupChannel *channel : channels) {
        if (channel->realDevice == device)
            closeStream(channel);
    }
}

void LULocalRecordOperator::deviceOnline(LUDevice *device)
{
    if (!device)
        return;
    QMutexLocker schedule(&mutex);
    QMutexLocker locker(&m_mutex);
    for (auto it = m_refused.begin(); it != m_refused.end();)
        it = (*it)->realDevice == device ? m_refused.erase(it) : std::next(it);
    for (LULocalRecordStrategy *strategy : LURecordScheModelManager::instance()->strategies()) {
        for (LUGroupChannel *channel : std::as_const(strategy->channels)) {
            if (channel->realDevice != device)
                continue;
            m_reopens.remove(channel);
            report(channel, 2);
        }
    }
}

void LULocalRecordOperator::deviceOffline(LUDevice *device)
{
    if (!device)
        return;
    QMutexLocker schedule(&mutex);
    QMutexLocker locker(&m_mutex);
    for (LULocalRecordStrategy *strategy : LURecordScheModelManager::instance()->strategies()) {
        for (LUGroupChannel *channel : std::as_const(strategy->channels)) {
            if (channel->realDevice != device)
                continue;
            stopChannelRecord(channel, false);
            report(channel, 3);
        }
    }
}

void LULocalRecordOperator::stopStrategyRecords(LULocalRecordStrategy *strategy)
{
    if (!strategy)
        return;
    QMutexLocker schedule(&mutex);
    QMutexLocker locker(&m_mutex);
    for (LUGroupChannel *channel : std::as_const(strategy->channels))
        stopChannelRecord(channel, false);
}

void LULocalRecordOperator::setStrategyStreamType(LULocalRecordStrategy *strategy, int type)
{
    if (!strategy)
        return;
    QMutexLocker schedule(&mutex);
    stopStrategyRecords(strategy);
    strategy->LocalRecordStreamType = qint16(type);
}

int LULocalRecordOperator::scheduleStateOf(const LUGroupChannel *channel) const
{
    return isInRecordSchedule(channel->recordStrategy, LUClock::instance()->now());
}

void LULocalRecordOperator::report(LUGroupChannel *channel, int result)
{
    // The state shown is the channel's own strategy's, evaluated now: the
    // state of whichever strategy a tick looked at last showed "Out of
    // Schedule" beside a channel inside its own.
    const int state = scheduleStateOf(channel);
    m_status.insert(channel->ID, result);
    m_shownState.insert(channel->ID, state);
    emit localRecordStatusChanegeReq(LocalRecordStatus{channel->ID, state, result, true});
}

void LULocalRecordOperator::reportKeepingState(LUGroupChannel *channel, int result)
{
    m_status.insert(channel->ID, result);
    emit localRecordStatusChanegeReq(LocalRecordStatus{channel->ID, -1, result, false});
}
