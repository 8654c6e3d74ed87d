#pragma once

#include "data/lulocalrecordstrategytime.h"
#include "device/reopenpacing.h"
#include "lulocalrecordfileinfo.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QRecursiveMutex>
#include <QSet>

#include <atomic>
#include <functional>
#include <utility>

class LUDevice;
class LUGroupChannel;
class LULocalRecordFileInfosMng;
class LULocalRecordStrategy;
class QLUFactory;
class QThread;
struct PlayHandle;

// One status report of a scheduled channel. State: 0 in schedule, -1 out of
// schedule (or "keep the state shown"), -2 no strategy. Result: 0 file
// started, 1 the file could not be started, 2 stopped or waiting, 3 device
// offline, 4 no session or no stream time yet, 5 no usable save root, 6 no
// file name.
struct LocalRecordStatus
{
    qint64 channelId = -1;
    int state = -1;
    int result = -1;
    // The state was evaluated for this channel now, so -1 means out of
    // schedule; otherwise -1 keeps the state the table shows.
    bool evaluated = false;
};
Q_DECLARE_METATYPE(LocalRecordStatus)

// Records the channels of the weekly local-record strategies into files
// under the current save root, from a thread of its own that wakes every
// 400 ms (the tick).
//
// Locks: every entry point, the tick and the bulk stops take the schedule
// lock (`mutex`, the schedule manager's) first, so the GUI thread's changes
// to channels, strategies and devices never meet a tick half-way; the
// operator's own lock guards its tables inside it and is what readers from
// any thread take. On its own thread the operator never waits for the
// database under the schedule lock: the GUI thread takes that lock inside
// its own transactions, so the operator takes the write lock without
// waiting or leaves the work for the next tick, and commits after the
// schedule lock is released. Signals carry values only, never a node or an index
// entry that another thread may delete.
//
// Start and stop: startWorker() moves the operator to a new thread and
// starts its tick; stopWorker() closes every file and index entry
// (stopAllRecords, unless that ran since the start), ends the tick, brings
// the operator back to the GUI thread and waits for the thread. Both are
// called from the GUI thread.
class LULocalRecordOperator : public QObject
{
    Q_OBJECT
public:
    static LULocalRecordOperator *instance();

    QThread *startWorker();
    void stopWorker();

    // Entry points (GUI thread; each takes the schedule lock).
    // Stops the channel's record; keeps its IsChecked and IsStart.
    void stopRecording(LUGroupChannel *channel);
    // Stops the channel's record, clears IsChecked and IsStart and forgets
    // the channel: its node may be deleted once this returns.
    void removeChannel(LUGroupChannel *channel);
    // A report for the channel with the current schedule state (the group
    // model passes 2 when it assigns a channel to a strategy).
    void reportStatus(LUGroupChannel *channel, int result);
    // Closes every file and index entry and keeps the tick from starting
    // new ones; the strategy times are written first.
    void stopAllRecords();
    void stopDeviceRecords(LUDevice *device);
    void stopVirtualChannelRecords(qint64 virtualChannelId);
    // The device's connection is lost or changes: its streams end, their
    // files and entries are closed, nothing is reported.
    void dropDeviceStreams(LUDevice *device);
    void deviceOnline(LUDevice *device);
    void deviceOffline(LUDevice *device);
    void stopStrategyRecords(LULocalRecordStrategy *strategy);
    void setStrategyStreamType(LULocalRecordStrategy *strategy, int type);

    // Readers for any thread.
    // The last result reported for the channel, -1 when none.
    int status(LUGroupChannel *channel) const;
    bool isRecording(LUGroupChannel *channel) const;
    bool hasStream(LUGroupChannel *channel) const;
    // IDs of the channels that hold a stream (their files are in use).
    QSet<qint64> busyChannelIds() const;
    bool isSuspended() const;
    // Whether the channel's saved day rows hold the present half hour: what
    // the next tick finds, asked from the GUI thread before it comes.
    static bool savedScheduleHoldsNow(const LUGroupChannel *channel);

    // The longest a tick held the schedule lock, in nanoseconds, and the
    // ticks that counted, since measuring was switched on; switched off,
    // the tick does not look at the clock.
    void measureTickLock(bool on);
    qint64 longestTickLockNs() const { return m_longestTickLockNs.load(); }
    qint64 measuredTicks() const { return m_measuredTicks.load(); }

    // The schedule lock (LURecordScheModelManager::mutex).
    QRecursiveMutex &mutex;

    static constexpr int TickMs = 400;
    // Ticks between two checks of the save roots while records run.
    static constexpr int RootCheckTicks = 3;

signals:
    void localRecordStatusChanegeReq(const LocalRecordStatus &status);
    // A record file started and has its index entry.
    void addRecordFileReq(const LocalRecordFileEntry &entry);
    // A record file was finished and its entry closed with its span.
    void recordFileClosed(const LocalRecordFileEntry &entry);
    // A started file held no frame when it stopped: file and entry are gone.
    void recordFileDropped(const LocalRecordFileEntry &entry);
    // The channel left the operator (removed, or its device deleted).
    void channelRemoved(qint64 channelId);

public slots:
    void doWork();
    void quitWork();
    void startWork();
    void switchLocalRecordFilepathRes();
    void changeVideoPathToStopAll();
    void DirFullShowMsg(bool resume);

protected:
    void timerEvent(QTimerEvent *event) override;
    void customEvent(QEvent *event) override;

private:
    LULocalRecordOperator();

    struct Stream
    {
        PlayHandle *handle = nullptr;
        // The record's file began at this stream time; invalid while no
        // file records.
        QDateTime fileStart;
        bool recording = false;
        // The user value of its request: the stream's own status notices
        // name it, so a late notice of a closed stream cannot end a newer
        // one of the same channel.
        qintptr serial = 0;
        // The file was named by the PC clock (the stream time was off);
        // when it began on the PC clock, ms since the epoch.
        bool pcNamed = false;
        qint64 pcStartMs = 0;
    };
    struct NamingTime
    {
        QDateTime time; // wall-clock fields, UTC spec
        bool fromPc = false;
    };
    // The PC clock and the stream clock's tolerance, read once for all the
    // channels a tick looks at: each reading is a local-time conversion or
    // a settings lookup.
    struct PcClock
    {
        QDateTime now;
        qint64 toleranceSeconds = 0;
        static PcClock read();
    };

    void tick();
    // The save roots' disk checks and rotation; false once closing.
    bool checkSaveRoots();
    void refreshStrategyTimes();
    int isInRecordSchedule(const LULocalRecordStrategy *strategy, const QDateTime &now) const;
    // Whether day rows hold the half hour of at (a row of weekDay 0 holds
    // every day).
    static bool timesCover(const QList<LULocalRecordStrategyTime> &times, const QDateTime &at);
    void evaluateChannel(LUGroupChannel *channel, qint64 nowMs);
    void startChannelRecord(LUGroupChannel *channel);
    void openStreamAndRecord(QLUFactory *session, LUGroupChannel *channel);
    void startRecordFile(QLUFactory *session, LUGroupChannel *channel);
    void stopChannelRecord(LUGroupChannel *channel, bool clearFlags);
    void switchFileIfDue(LUGroupChannel *channel, qint64 nowMs);
    void splitIfDayChanged(LUGroupChannel *channel, const PcClock &pc);
    void continueInNextFile(LUGroupChannel *channel);
    // Stops the file of the stream; its entry is closed only when the stop
    // succeeded. The stream stays.
    bool finishFile(LUGroupChannel *channel, QLUFactory *session, Stream &stream);
    // After a failed stop: the open entry is closed with what its file
    // holds, or goes with the file when that holds no frame.
    void settleUnfinishedFile(LUGroupChannel *channel, LULocalRecordFileInfosMng *index);
    // Closes the channel's open entry with the span its file holds; an
    // entry whose file is gone leaves the index instead.
    void closeWithSpan(LUGroupChannel *channel, LULocalRecordFileInfosMng *index, qint64 firstUs,
                       qint64 lastUs);
    // Finishes the file and closes the stream; the channel leaves the table.
    void closeStream(LUGroupChannel *channel);
    // The device ended or broke a stream while it stays online.
    void streamEnded(qintptr serial, int code);
    // Whether the channel's next stream waits yet (a tick of its pause is
    // used up).
    bool waitsToReopen(LUGroupChannel *channel);
    // The stream's device clock crossed midnight.
    void crossDay(const PlayHandle *handle);
    // Called on the operator's own thread (not on the GUI thread, where it
    // lives before its start and after its stop).
    bool onWorker() const;
    // Whether the change about to be made may write index rows now: always
    // outside a tick; in a tick, once its transaction is begun (by the
    // first such change), false while another connection writes, and the
    // change is left for a later tick.
    bool mayWriteRows();
    // What this thread heard while another connection held the database's
    // write lock, done by the first tick that holds it again.
    void runDeferredWork();
    void bulkStop(bool reportFull);
    void deferBulkStop(bool reportFull);
    void forget(LUGroupChannel *channel);
    // The device-removal stop of the streaming channels the test selects.
    void removeStreamingChannels(const std::function<bool(const LUGroupChannel *)> &leaving);
    int scheduleStateOf(const LUGroupChannel *channel) const;
    // A report with the channel's schedule state as it is now.
    void report(LUGroupChannel *channel, int result);
    // A report that leaves the state shown as it is (the disk-full stop).
    void reportKeepingState(LUGroupChannel *channel, int result);
    // Seconds the stream time may be away from the PC clock before names,
    // day folders and splits follow the PC clock.
    static qint64 clockToleranceSeconds();
    // The time that names the channel's next file and decides its day.
    NamingTime namingTime(const LUGroupChannel *channel, qint64 streamUs, const PcClock &pc) const;
    QString nextFilePath(LUGroupChannel *channel, qint64 streamUs, QDateTime *start,
                         bool *pcNamed);
    // The span an index row gets: the stream's, unless the file was named
    // by the PC clock or the stream ran backwards in it; never ending
    // before it starts.
    void spanOfRow(const Stream &stream, qint64 *firstUs, qint64 *lastUs) const;

    mutable QRecursiveMutex m_mutex;
    int m_timerId = 0;
    bool m_stopped = false;
    bool m_closing = false;
    int m_scheduleState = -1;
    QDate m_lastDate;
    QThread *m_thread = nullptr;
    QHash<qint64, QList<LULocalRecordStrategyTime>> m_strategyTimes;
    QHash<LUGroupChannel *, Stream> m_streams;
    qintptr m_lastSerial = 0;
    // Channels whose device refused their stream: asked again after the
    // device's next login, not at every tick.
    QSet<LUGroupChannel *> m_refused;
    // Channels whose stream ended by itself while the device stayed online
    // (broken, cut, ended): the next stream is opened after a pause, in
    // ticks, on the pace of the live view's reopenings. The pause grows
    // while streams end before their first picture (a device that breaks
    // every stream as it opens) and starts again at once after a stream
    // that brought pictures, or after the device's next login.
    struct Reopen
    {
        ReopenPacing pacing;
        int ticksLeft = 0;
    };
    QHash<LUGroupChannel *, Reopen> m_reopens;
    // When each channel's switch period began, ms since the epoch.
    QHash<LUGroupChannel *, qint64> m_switchRef;
    // The time that named each channel's last file.
    QHash<const LUGroupChannel *, QDateTime> m_lastNamed;
    QHash<qint64, int> m_status;
    // The schedule state last reported for each channel.
    static constexpr int NoStateShown = -100;
    QHash<qint64, int> m_shownState;
    QList<std::pair<qintptr, int>> m_deferredEnds;
    QList<const PlayHandle *> m_deferredCrossings;
    bool m_deferredBulkStop = false;
    bool m_deferredFullReport = false;
    // Set by the operator's thread while it checks the save roots.
    bool m_checkingRoots = false;
    int m_ticksSinceRootCheck = 0; // the operator's thread
    class TickRows;
    // The running tick's rows (under the schedule lock); null between ticks.
    TickRows *m_tickRows = nullptr;

    std::atomic<bool> m_measureTickLock{false};
    std::atomic<qint64> m_longestTickLockNs{0};
    std::atomic<qint64> m_measuredTicks{0};
};
