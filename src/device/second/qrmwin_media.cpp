// The second family's recordings: search, remote and synchronous playback,
// seek, play position and device clock, play modes, downloads and local
// files through the file player.
#include "qrmwin.h"

#include "device/devicecustomevents.h"
#include "device/second/qthreadworker.h"
#include "device/second/rmcommand.h"
#include "device/second/rmreplies.h"

#include "avapi/avapi.h"
#include "napi/napiclock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QWidget>

#include <cstring>
#include <new>

namespace {

constexpr int SearchReplySize = 102400;
constexpr int DownloadSearchReplySize = 10240;
constexpr int DeviceTimeReplySize = 1024;
// One less than the 16 member slots: startPlay refuses a group in which every slot is filled.
constexpr int MaxGroupWindows = 15;

// Gives the 14-digit form the commands use: 5 March 2024, 14:30:00 becomes 20240305143000.
QByteArray timeText(const DODivDateTime &t)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    return QByteArray(text);
}

// Keeps only the date of t and appends the given time of day, so a search can be widened to whole
// days.
QByteArray dayText(const DODivDateTime &t, const char *timeOfDay)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d%s", t.year, t.month, t.day, timeOfDay);
    return QByteArray(text);
}

// Reads the microseconds as UTC with no local shift and drops the fraction: 1709649000123456
// becomes 20240305143000.
QByteArray timeTextOfUs(qint64 us)
{
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(us / 1000, Qt::UTC);
    return t.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
}

// sendEvent runs the receiver's handler before it returns, which is why the event can live on the
// stack. Qt requires the receiver to belong to the calling thread.
void deliver(QObject *receiver, int type, const QByteArray &item, qintptr userValue)
{
    if (!receiver)
        return;
    QDevDataEvent event(type, item.constData(), int(item.size()), userValue);
    QCoreApplication::sendEvent(receiver, &event);
}

// Play modes of the facade and the file player's call for each.
int playModeCall(quint32 player, int mode)
{
    // Modes 4 to 7 are negative speeds from -2 to -16, and modes 16 to 20 are positive speeds from
    // 2 to 32. An unknown mode gives -1, the one value setPlayMode treats as failure.
    switch (mode) {
    case 1: return NAV_Pause(player, 0);
    case 3: return NAV_Pause(player, 1);
    case 4: return NAV_SetSpeed(player, -2);
    case 5: return NAV_SetSpeed(player, -4);
    case 6: return NAV_SetSpeed(player, -8);
    case 7: return NAV_SetSpeed(player, -16);
    case 16: return NAV_SetSpeed(player, 2);
    case 17: return NAV_SetSpeed(player, 4);
    case 18: return NAV_SetSpeed(player, 8);
    case 19: return NAV_SetSpeed(player, 16);
    case 20: return NAV_SetSpeed(player, 32);
    case 48: return NAV_PlayFrame(player, 1);
    default: return -1;
    }
}

} // namespace

// Works synchronously: each item found reaches the receiver as an event before this returns. The
// result 1 means the search ran, even if it found nothing; after a 0 no item was delivered.
int QRMWin::queryRecord(DevLibHandle login, const RecordQueryRequest *request)
{
    if (!login || !request)
        return 0;
    DODivRecordCondition condition;
    std::memcpy(&condition, request->condition, sizeof condition);
    // The type mask only decides whether the search is accepted; it is not part of the command.
    if (condition.type_mask != 1 && condition.type_mask != 2 && condition.type_mask != -1)
        return 0;
    const bool month = request->kind == DODIV_SEARCH_MONTH;
    if (!month && request->kind != DODIV_SEARCH_DAY)
        return 0;
    RmCommand search(month ? "SEARCHMONTH" : "SEARCHDAY");
    Json::Value &p = search.param();
    p["HDEV"] = login;
    if (month) {
        p["YEAR"] = quint32(condition.begin.year);
        p["MONTH"] = quint32(condition.begin.month);
        // The month search takes the plain channel number, while the day search takes a bit:
        // channel 3 is sent as 3 here and as 8 below.
        p["CHANNEL"] = condition.channel;
    } else {
        // A channel of 32 or more has no bit in the mask, and shifting by it would be undefined.
        if (condition.channel >= 32)
            return 0;
        // The times of day in the condition are ignored: the search runs from midnight of the
        // first day to 23:59:59 of the last.
        p["STARTTIME"] = dayText(condition.begin, "000000").toStdString();
        p["ENDTIME"] = dayText(condition.end, "235959").toStdString();
        p["CHANNEL"] = 1u << condition.channel;
    }
    p["STREAMTYPE"] = 1u;
    if (!search.send(nullptr, SearchReplySize))
        return 0;
    const QList<QByteArray> items =
        month ? rm::monthItemsOf(search.response()) : rm::dayItemsOf(search.response());
    for (const QByteArray &item : items)
        deliver(request->receiver, month ? RecordSearchDayEventType : RecordSearchItemEventType,
                item, request->userValue);
    return 1;
}

// The window's flags choose the path. PlayWindowStartNow opens a stream at once. A group member is
// only noted in its slot and plays when startPlay runs, so createPlayInstance has to come first to
// switch group mode on.
PlayHandle *QRMWin::startRecordPlay(DevLibHandle login, const RecordPlayRequest *request,
                                    const PreviewWindow *window)
{
    if (!login || !request || !window || !window->window)
        return nullptr;
    auto *handle = new (std::nothrow) PlayHandle;
    if (!handle)
        return nullptr;
    handle->adapter = this;
    handle->target.set(request->receiver, request->userValue);
    handle->flags = window->flags;
    const QByteArray start = timeText(request->begin);
    if (window->flags == PlayWindowStartNow) {
        auto *context = new (std::nothrow) StreamContext(this, StreamContext::Playback);
        // The channel is checked before the command is built because it is sent as a single bit of
        // a 32-bit mask.
        if (!context || request->channel < 0 || request->channel >= 32) {
            delete context;
            delete handle;
            return nullptr;
        }
        context->target.set(request->receiver, request->userValue);
        RmCommand play("REMOTEPLAY");
        Json::Value &p = play.param();
        p["HDEV"] = login;
        p["STARTTIME"] = start.toStdString();
        p["HWND"] = RmCommand::address(window->window);
        p["CHANNEL"] = qint32(1u << request->channel);
        p["STREAMTYPE"] = 1;
        play.setCallback(context);
        quint32 playHandle = 0;
        if (!play.send(&playHandle) || !playHandle) {
            delete context;
            delete handle;
            return nullptr;
        }
        context->handle = playHandle;
        handle->playerInstance = qint32(playHandle);
        // From here on the context belongs to mStreams, and stopRecordPlay ends it through
        // dropStream.
        addStream(context);
        return handle;
    }
    // A member of a synchronous group; channels 0 to 15 have slots 1 to 16.
    if (window->flags != PlayWindowSyncMember || !mSyncMode || request->channel < 0 ||
        request->channel + 1 >= SyncSlotCount) {
        delete handle;
        return nullptr;
    }
    auto *slot = new (std::nothrow) SyncSlot;
    if (!slot) {
        delete handle;
        return nullptr;
    }
    // Members are numbered from 1 because an instance of 0 means no player to the other methods.
    handle->playerInstance = request->channel + 1;
    slot->handle = handle;
    slot->window = window->window;
    slot->startTime = start;
    // A channel added twice keeps only its latest slot. The earlier PlayHandle is not freed here.
    delete mSyncSlots[size_t(request->channel + 1)];
    mSyncSlots[size_t(request->channel + 1)] = slot;
    return handle;
}

// Opens group mode; members are then added with startRecordPlay and started together by startPlay.
// The adapter keeps the returned handle as mSyncHandle and deletes it in destroyPlayInstance or on
// the next call here, so the caller must not delete it.
PlayHandle *QRMWin::createPlayInstance(const PlayInstanceRequest *request, int mode)
{
    if (mode != 0 || !request)
        return nullptr;
    auto *group = new (std::nothrow) PlayHandle;
    if (!group)
        return nullptr;
    // A non-zero marker, so the handle looks valid while stopPlay can still tell that there is no
    // stream to stop.
    group->playerInstance = GroupNotStarted;
    group->flags = PlayWindowSyncMember;
    group->target.set(request->receiver, request->userValue);
    delete mSyncHandle;
    mSyncHandle = group;
    mSyncMode = true;
    return group;
}

// Starts all noted members as one library stream with one context. Returns 0 for success; on
// failure the slots stay filled.
int QRMWin::startPlay(DevLibHandle login, PlayHandle *handle, int mode)
{
    if (!handle || mode != 0 || !login || !mSyncHandle)
        return 1;
    quint32 mask = 0;
    QByteArray start;
    Json::Value windows(Json::arrayValue);
    // Slot 0 is never filled: the walk starts at channel 0's slot.
    for (int i = 1; i < SyncSlotCount; ++i) {
        if (SyncSlot *slot = mSyncSlots[size_t(i)]) {
            // The mask bit follows the channel, but the window index counts only filled slots.
            // Channels 0, 2 and 5 give mask 37 and window indexes 0, 1 and 2, which match the
            // order of the HWND array.
            mask |= 1u << (i - 1);
            slot->windowIndex = int(windows.size());
            windows.append(RmCommand::address(slot->window));
            // The command carries a single start time, so the one from the highest filled slot
            // applies to the whole group.
            start = slot->startTime;
        }
    }
    if (!mask || start.isEmpty() || windows.size() > MaxGroupWindows)
        return 1;
    auto *context = new (std::nothrow) StreamContext(this, StreamContext::SyncPlayback);
    if (!context)
        return 1;
    // The group's context reports to the receiver given to createPlayInstance, not to those of the
    // members.
    context->target.set(mSyncHandle->target.receiver(), mSyncHandle->target.userValue());
    RmCommand play("REMOTEPLAY");
    Json::Value &p = play.param();
    p["HDEV"] = login;
    p["STARTTIME"] = start.toStdString();
    p["HWND"] = windows;
    p["CHANNEL"] = mask;
    p["STREAMTYPE"] = 1;
    play.setCallback(context);
    quint32 playHandle = 0;
    if (!play.send(&playHandle) || !playHandle) {
        delete context;
        return 1;
    }
    handle->playerInstance = qint32(playHandle);
    // Member operations look the stream up through mSyncHandle, so it needs the real play handle
    // as well as the handle passed in.
    mSyncHandle->playerInstance = qint32(playHandle);
    context->handle = playHandle;
    addStream(context);
    return 0;
}

// Ends the group's stream but keeps group mode and the member slots. A group that has not started
// is left alone, because its marker value is not a library handle.
void QRMWin::stopPlay(PlayHandle *handle, int mode)
{
    if (!handle || !handle->playerInstance || mode != 0 ||
        handle->playerInstance == GroupNotStarted)
        return;
    RmCommand stop("REMOTEPLAYSTOP");
    stop.param()["HPLAY"] = quint32(handle->playerInstance);
    stop.send();
    // The group's context and its raw files end with the stream.
    dropStream(quint32(handle->playerInstance));
}

// Frees the adapter's own group handle and ignores the one passed in, so the caller's pointer is
// invalid afterwards. It does not stop the stream, so stopPlay has to run first, while the play
// handle is still known.
int QRMWin::destroyPlayInstance(PlayHandle *, int mode)
{
    if (mode != 0)
        return 1;
    mSyncMode = false;
    delete mSyncHandle;
    mSyncHandle = nullptr;
    return 0;
}

// Does nothing in group mode, so members can only be released after destroyPlayInstance. The full
// order for a group is stopPlay, destroyPlayInstance, then this for each member.
void QRMWin::stopRecordPlay(PlayHandle *handle, int)
{
    if (!handle || mSyncMode)
        return;
    if (handle->flags == PlayWindowSyncMember) {
        const qint32 player = handle->playerInstance;
        // Here playerInstance is a slot number and not a library handle, so no stop command is
        // sent; the slot is simply emptied.
        if (player >= 1 && player < SyncSlotCount && mSyncSlots[size_t(player)]) {
            delete mSyncSlots[size_t(player)];
            mSyncSlots[size_t(player)] = nullptr;
        }
    } else if (handle->flags == PlayWindowStartNow) {
        RmCommand stop("REMOTEPLAYSTOP");
        stop.param()["HPLAY"] = quint32(handle->playerInstance);
        stop.send();
        dropStream(quint32(handle->playerInstance));
    }
    delete handle;
}

void QRMWin::reposRecordData(PlayHandle *handle, qint64 timeUs)
{
    if (!handle || !handle->playerInstance || timeUs <= 0)
        return;
    qint32 player = handle->playerInstance;
    // A group plays as one stream, so seeking through any member's handle moves all of them.
    if (mSyncMode) {
        if (!groupStarted())
            return;
        player = mSyncHandle->playerInstance;
    }
    RmCommand seek("REMOTEPLAYSEEK");
    seek.param()["HPLAY"] = quint32(player);
    seek.param()["STARTTIME"] = timeTextOfUs(timeUs).toStdString();
    seek.send();
}

// The kind selects the source: 1 is the position of a remote stream or group, 0 the device's
// clock, and LocalFileMarker the position in a local file. A result of 0 stands for any failure.
qint64 QRMWin::getCurPlayedTime(DevLibHandle login, PlayerInstance instance, int kind, int)
{
    if (!instance)
        return 0;
    if (kind == 1) {
        quint32 key = quint32(instance);
        if (mSyncMode) {
            if (!groupStarted())
                return 0;
            key = quint32(mSyncHandle->playerInstance);
        }
        // The lock covers the lookup and the read, so the context is used only while the map is
        // held.
        QMutexLocker lock(&mStreamMutex);
        const StreamContext *context = mStreams.value(key);
        return context ? qint64(context->playTime.load()) : 0;
    }
    if (kind == 0) {
        if (!login)
            return 0;
        RmCommand clock("GETDEVTIME");
        clock.param()["HDEV"] = login;
        if (!clock.send(nullptr, DeviceTimeReplySize))
            return 0;
        // Text that cannot be parsed gives 0. Otherwise the fixed shift, held in seconds, is
        // scaled to microseconds and taken off.
        const auto us = rm::usOfText(clock.replyText());
        return us ? *us - napi::DeviceTimeShiftSeconds * 1000000 : 0;
    }
    if (kind == LocalFileMarker) {
        QMutexLocker lock(&mStreamMutex);
        const StreamContext *context = mStreams.value(quint32(instance));
        // The file position is kept in whole seconds, so 90 is returned as 90000000.
        return context ? qint64(context->currentSecond.load()) * 1000000 : 0;
    }
    return 0;
}

int QRMWin::setPlayMode(PlayerInstance instance, int mode, int marker, int, int)
{
    if (!instance)
        return 1;
    // For a group member this is the group's shared decoder, so a pause or speed change affects
    // every member.
    const quint32 player = marker == LocalFileMarker ? quint32(instance) : decoderOf(instance);
    if (!player)
        return 1;
    return playModeCall(player, mode) == -1 ? 1 : 0;
}

// Downloads go by device file and not by time, so a search over the item's range comes first and
// the file covering it is then requested by name. The search uses the exact times, not whole days
// as in queryRecord.
TransferHandle QRMWin::startDownloadRecord(DevLibHandle login, const DownloadRequest *request)
{
    if (!login || !request || !request->item || !request->file || request->channel >= 32 ||
        !std::memchr(request->file->path, 0, sizeof request->file->path))
        return nullptr;
    const QByteArray begin = timeText(request->item->begin);
    const QByteArray end = timeText(request->item->end);
    RmCommand search("SEARCHDAY");
    Json::Value &p = search.param();
    p["HDEV"] = login;
    p["STARTTIME"] = begin.toStdString();
    p["ENDTIME"] = end.toStdString();
    p["CHANNEL"] = 1u << request->channel;
    p["STREAMTYPE"] = 1;
    if (!search.send(nullptr, DownloadSearchReplySize))
        return nullptr;
    const QByteArray deviceFile = rm::coveringFileOf(search.response(), begin, end);
    // Without a covering file nothing is started.
    if (deviceFile.isEmpty())
        return nullptr;
    auto *download = new (std::nothrow) RmDownload;
    if (!download)
        return nullptr;
    download->receiver = request->receiver;
    download->userValue = request->userValue;
    // The worker is created on demand and kept in the adapter until stopDownloadRecord deletes it.
    if (!mProgressWorker)
        mProgressWorker = new (std::nothrow) QThreadWorker;
    if (!mProgressWorker) {
        delete download;
        return nullptr;
    }
    RmCommand start("DOWNLOADVIDEO");
    Json::Value &d = start.param();
    d["HDEV"] = login;
    d["DEVFILENAME"] = deviceFile.toStdString();
    d["SAVEFILENAME"] =
        QString::fromUtf8(request->file->path).replace(QLatin1Char('\\'), QLatin1Char('/'))
            .toStdString();
    // The library fills in the command handle, which both the progress poll and STOPCOMMAND need,
    // so a handle of 0 counts as failure.
    if (!start.send(&download->command) || !download->command) {
        delete download;
        return nullptr;
    }
    // The receiver is set before polling starts, so the first progress report already has a
    // target.
    mProgressWorker->setReceiver(request->receiver, request->userValue);
    mProgressWorker->startProgressPoll(download->command);
    return download;
}

// Polling ends before STOPCOMMAND, so the worker does not ask about a command that has already
// been ended. The transfer handle is freed here and must not be used again.
void QRMWin::stopDownloadRecord(TransferHandle transfer)
{
    auto *download = static_cast<RmDownload *>(transfer);
    if (!download || !download->command)
        return;
    if (mProgressWorker) {
        mProgressWorker->stopWork();
        delete mProgressWorker;
        mProgressWorker = nullptr;
    }
    RmCommand stop("STOPCOMMAND");
    stop.param()["HCOM"] = download->command;
    stop.send();
    delete download;
}

// The file player returns one number that serves as player instance, stream key and decoder, so
// sound, seek and snapshot calls can use the instance directly.
PlayHandle *QRMWin::openPlayFile(const PreviewWindow *window, PlayFileRequest *request)
{
    if (!window || !request || !std::memchr(request->path, 0, sizeof request->path))
        return nullptr;
    auto *handle = new (std::nothrow) PlayHandle;
    auto *context = new (std::nothrow) StreamContext(this, StreamContext::LocalFile);
    if (!handle || !context) {
        delete handle;
        delete context;
        return nullptr;
    }
    handle->flags = window->flags;
    handle->target.set(request->receiver, request->userValue);
    context->target.set(request->receiver, request->userValue);
    const quint32 player =
        NAV_PlayFile(request->path, window->window, &QRMWin::onJsonCallback, context);
    if (!player) {
        delete handle;
        delete context;
        return nullptr;
    }
    // The request is also an output: the caller can read the player number from it.
    request->playerInstance = qint32(player);
    handle->playerInstance = qint32(player);
    context->handle = player;
    context->decoder = player;
    addStream(context);
    return handle;
}

// Once the instance is known to be non-zero, both outputs are cleared first, so a failed lookup
// leaves zeros and not old values.
int QRMWin::getPlayFileTimeRange(PlayerInstance instance, qint64 *startUs, qint64 *endUs)
{
    if (!instance)
        return 1;
    if (startUs)
        *startUs = 0;
    if (endUs)
        *endUs = 0;
    QMutexLocker lock(&mStreamMutex);
    const StreamContext *context = mStreams.value(quint32(instance));
    if (!context)
        return 1;
    // Seconds from the file's start, as the family's file player counts.
    if (endUs)
        *endUs = context->totalSeconds.load();
    return 0;
}

int QRMWin::setCurPlayedTime(PlayerInstance instance, qint64 timeUs, int)
{
    if (!instance)
        return 1;
    // Fractions are dropped, so 90500000 seeks to second 90. A negative time turns into a huge
    // unsigned value and fails the length check below.
    const quint64 seconds = quint64(timeUs) / 1000000;
    {
        // The lock is needed only to read the length and is released before the player is called.
        // A position equal to the length is still accepted.
        QMutexLocker lock(&mStreamMutex);
        const StreamContext *context = mStreams.value(quint32(instance));
        if (!context || seconds > context->totalSeconds.load())
            return 1;
    }
    NAV_Seek(quint32(instance), quint32(seconds));
    return 0;
}

int QRMWin::setCurPlayedTimeEx(PlayerInstance instance, qint64 timeUs, int flags)
{
    return setCurPlayedTime(instance, timeUs, flags);
}

void QRMWin::closePlayFile(PlayHandle *handle)
{
    if (!handle)
        return;
    // No callback of the file runs once the player closed.
    NAV_Close(quint32(handle->playerInstance));
    dropStream(quint32(handle->playerInstance));
    delete handle;
}
