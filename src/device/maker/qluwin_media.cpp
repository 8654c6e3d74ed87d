// The maker's adapter: record search and playback, transfers, snapshots,
// local recording, talk, sound, local files and the decoder.
#include "qluwin.h"

#include "device/devicecustomevents.h"
#include "device/maker/makercallbacks.h"
#include "device/maker/makerrules.h"

#include <algorithm>
#include <cstring>
#include <new>

// Runs a record search synchronously: while DODivQueryRecordEx is working, the item and day
// callbacks pass what they find to the request's receiver, and the library's result is returned at
// the end. A null request returns 0 without reaching the library.
int QLUWin::queryRecord(DevLibHandle login, const RecordQueryRequest *request)
{
    if (!request)
        return 0;
    // The library makes every callback before the query returns, so the
    // context lives exactly as long as the call.
    RecordSearchContext context{request->receiver, request->userValue};
    DODivRecordQuery query;
    // Zeroing first means that a field of the record not assigned below reaches the library as 0
    // instead of stack garbage. The other parameter records here are filled the same way.
    std::memset(&query, 0, sizeof query);
    query.kind = request->kind;
    std::memcpy(query.condition, request->condition, sizeof query.condition);
    query.item_callback = &maker::onRecordSearchItem;
    query.day_callback = &maker::onRecordSearchDay;
    query.user = &context;
    query.stream_kind = request->streamKind;
    return DODivQueryRecordEx(login, &query);
}

// Builds playback in two halves, a player instance that decodes and draws and a network stream
// that feeds it, joined by one PlayHandle. The handle is the user pointer of both sides'
// callbacks, so it must stay alive until both are stopped. The caller owns the result and gives it
// back to stopRecordPlay; null means nothing was started.
PlayHandle *QLUWin::startRecordPlay(DevLibHandle login, const RecordPlayRequest *request,
                                    const PreviewWindow *window)
{
    if (!request || !window)
        return nullptr;
    // The nothrow form turns an allocation failure into a null result, like every other failure of
    // this method.
    auto *handle = new (std::nothrow) PlayHandle;
    if (!handle)
        return nullptr;
    const PlayerInstance port = RODedeCreatePlayInstance(RODEDE_KIND_PLAYBACK);
    if (!port) {
        delete handle;
        return nullptr;
    }
    handle->playerInstance = port;
    if (window->window)
        RODedeSetPlayWnd(port, window->window);
    if (window->flags == PlayWindowStartNow)
        RODedeStartPlay(port);
    handle->target.set(request->receiver, request->userValue);
    handle->flags = window->flags;
    handle->adapter = this;
    // From here on the player may call back with this handle, so its target, flags and adapter are
    // set beforehand.
    RODedeSetCallbackMessageEx(port, &maker::onPlayMessage, handle);

    DODivRecordPlayParam param;
    std::memset(&param, 0, sizeof param);
    param.channel = request->channel;
    param.record_type = request->recordType;
    param.begin = request->begin;
    param.end = request->end;
    param.frame_callback = &maker::onRecordPlayFrame;
    param.user = handle;
    param.stream_kind = request->streamKind;
    if (window->window) {
        const RODedeImageCallbackBlock images = imageCallbacks(*window, handle);
        RODedeImageCallback(port, &images, window->window);
    }
    // The stream starts only after the player, its window and its callbacks are in place, so the
    // first frames find a player that can take them.
    const DevLibHandle stream = DODivStartRecordPlayEx(login, &param);
    if (!stream) {
        // The caller gets null and so could never stop the player itself; it has to be given up
        // here.
        destroyPlayer(handle);
        return nullptr;
    }
    handle->networkHandle = stream;
    // Joining the master's group waits until nothing can fail any more. Otherwise a failed stream
    // start would destroy a player that is already a member of the group.
    if (window->flags == PlayWindowSyncMember && window->masterInstance)
        RODedeAddSyncPlayInstance(window->masterInstance, port);
    return handle;
}

// Undoes startRecordPlay in reverse order, network first and player second, and frees the handle
// last because the callbacks of both use it. The caller's pointer is dead afterwards; null is
// accepted and ignored.
void QLUWin::stopRecordPlay(PlayHandle *handle, int)
{
    if (!handle)
        return;
    // Swapping in 0 takes the stream out of the handle in one step, so code that reads
    // networkHandle from now on sees no stream rather than one being stopped.
    DevLibHandle stream = handle->networkHandle.exchange(0);
    DODivStopRecordPlay(&stream);
    // Mirrors the start condition in startRecordPlay: only a player started there is stopped here.
    if (handle->flags == PlayWindowStartNow)
        RODedeStopPlay(handle->playerInstance);
    RODedeDestroyPlayInstance(handle->playerInstance);
    delete handle;
}

// Makes a player with no network stream and no window, marked as a sync member. It is not started
// here: startPlay and stopPlay run it, and destroyPlayInstance frees it.
PlayHandle *QLUWin::createPlayInstance(const PlayInstanceRequest *request, int)
{
    if (!request)
        return nullptr;
    auto *handle = new (std::nothrow) PlayHandle;
    if (!handle)
        return nullptr;
    handle->playerInstance = RODedeCreatePlayInstance(RODEDE_KIND_SYNCGROUP);
    if (!handle->playerInstance) {
        delete handle;
        return nullptr;
    }
    handle->flags = PlayWindowSyncMember;
    handle->target.set(request->receiver, request->userValue);
    RODedeSetCallbackMessageEx(handle->playerInstance, &maker::onPlayMessage, handle);
    return handle;
}

int QLUWin::startPlay(DevLibHandle, PlayHandle *handle, int)
{
    return RODedeStartPlay(handle->playerInstance);
}

void QLUWin::stopPlay(PlayHandle *handle, int)
{
    RODedeStopPlay(handle->playerInstance);
}

// Returns 0 when the player is gone and the handle freed, and 1 when the library refuses. After 1
// the handle is still valid and still the caller's, so the call can be repeated; after 0 it must
// not be used again.
int QLUWin::destroyPlayInstance(PlayHandle *handle, int)
{
    if (RODedeDestroyPlayInstance(handle->playerInstance) != RODEDE_OK)
        return 1;
    delete handle;
    return 0;
}

// Seeks in three steps whose order matters: move the stream to the new time, empty the player,
// then let the stream run again.
void QLUWin::reposRecordData(PlayHandle *handle, qint64 timeUs)
{
    const DevLibHandle stream = handle->networkHandle;
    DODivReposRecordData(stream, timeUs);
    // Mode "stop" drops what the player buffered before the new position.
    RODedeSetPlayMode(handle->playerInstance, RODEDE_MODE_STOP, 0);
    // Replay comes last so that data from the new position meets an emptied player. Run before the
    // mode change, it could have its first frames dropped along with the old ones.
    DODivReplayRecordData(stream);
}

void QLUWin::recordPlayControl(PlayHandle *handle, int command)
{
    DODivReqRecordPlayCtrol(handle->networkHandle, command);
}

// Starts an upgrade whose progress goes to a target of its own. Returns the library's upgrade
// handle, which is also the key in mUpgrades, or 0 for a null request or a failed start.
DevLibHandle QLUWin::startRemoteUpgrade(DevLibHandle login, const UpgradeRequest *request)
{
    if (!request)
        return 0;
    auto target = std::make_unique<EventTarget>(request->receiver, request->userValue);
    DODivUpgradeParam param;
    std::memset(&param, 0, sizeof param);
    param.file_name = request->fileName;
    param.callback = &maker::onUpgradeProgress;
    // The library gets the raw address of the target. Moving the unique_ptr into the map later
    // does not move the object, so this address stays good until the entry is erased.
    param.user = target.get();
    param.type = request->type;
    param.channel_mask = request->channelMask;
    const DevLibHandle upgrade = DODivStartRemoteUpgrade(login, &param);
    // Only a running upgrade is kept. After a failed start the target is destroyed on return.
    if (upgrade)
        mUpgrades[upgrade] = std::move(target);
    return upgrade;
}

void QLUWin::stopRemoteUpgrade(DevLibHandle upgrade)
{
    // Once stopped, the library calls the upgrade's callback no more.
    DODivStopRemoteUpgrade(upgrade);
    // Frees the progress target, hence after the stop. Erasing a handle that is not in the map
    // does nothing.
    mUpgrades.erase(upgrade);
}

namespace {

// A download whose handle is its callbacks' user pointer; null when the
// library does not start it.
template <typename Param>
TransferHandle startDownload(DevLibHandle login, Param &param, QObject *receiver, qintptr user,
                             DevLibHandle (*start)(DevLibHandle, const Param *))
{
    // Shared by both download kinds; it works for any parameter record with a user field. On
    // success the caller owns the handle and must pass it to stopDownloadRecord, which stops the
    // transfer and deletes it.
    auto *handle = new (std::nothrow) DownloadHandle;
    if (!handle)
        return nullptr;
    // The receiver is set before the start because progress may be reported as soon as the library
    // has the parameters.
    handle->target.set(receiver, user);
    param.user = handle;
    handle->libHandle = start(login, &param);
    if (!handle->libHandle) {
        delete handle;
        return nullptr;
    }
    return handle;
}

} // namespace

TransferHandle QLUWin::startDownloadRecord(DevLibHandle login, const DownloadRequest *request)
{
    if (!request)
        return nullptr;
    DODivDownloadParam param;
    std::memset(&param, 0, sizeof param);
    param.channel = request->channel;
    param.item = request->item;
    param.file = request->file;
    param.callback = &maker::onDownloadProgress;
    return startDownload(login, param, request->receiver, request->userValue,
                         &DODivStartDownloadRecord);
}

TransferHandle QLUWin::startDownloadRecordEx(DevLibHandle login, const DownloadTimeRequest *request)
{
    if (!request)
        return nullptr;
    DODivDownloadTimeParam param;
    std::memset(&param, 0, sizeof param);
    param.channel = request->channel;
    param.items = request->items;
    param.files = request->files;
    param.count = request->count;
    param.flag = request->flag;
    param.callback = &maker::onDownloadProgressEx;
    return startDownload(login, param, request->receiver, request->userValue,
                         &DODivStartDownloadRecordEx);
}

// The library is stopped before the handle is deleted, since the progress callback uses that
// handle as its user pointer. The argument must come from one of the two start methods: the cast
// back from the opaque type is unchecked.
void QLUWin::stopDownloadRecord(TransferHandle download)
{
    auto *handle = static_cast<DownloadHandle *>(download);
    DODivStopDownloadRecord(&handle->libHandle);
    delete handle;
}

int QLUWin::netCapture(DevLibHandle login, const CaptureRequest *request)
{
    if (!request)
        return 0;
    // The library is given a private copy, so the caller's const request cannot be changed through
    // the pointer. The bytewise copy requires CaptureRequest to stay a plain, trivially copyable
    // record.
    CaptureRequest copy;
    std::memcpy(&copy, request, sizeof copy);
    return DODivCapture(login, &copy);
}

// Returns a capture function that holds the login by value and not the adapter, so it can be kept
// and called without touching this object.
std::function<int(const CaptureRequest &)> QLUWin::detachedNetCapture(DevLibHandle login)
{
    // The library finds the login by its handle and refuses a stale one.
    return [login](const CaptureRequest &request) {
        CaptureRequest copy;
        std::memcpy(&copy, &request, sizeof copy);
        return DODivCapture(login, &copy);
    };
}

int QLUWin::capturePicture(PlayerInstance instance, const CaptureRequest *request)
{
    // A null request or a path that fails pathTerminated is answered with RODEDE_FAIL before the
    // player is touched. The recording methods below follow the same rule.
    if (!request || !pathTerminated(request->path))
        return RODEDE_FAIL;
    return RODedeCapturePicture(instance, request->path);
}

int QLUWin::startLocalRecord(PlayerInstance instance, const RecordFileRequest *request)
{
    if (!request || !pathTerminated(request->path))
        return RODEDE_FAIL;
    return RODedeStartlocalrecord(instance, request->path, request->kind, 0);
}

namespace {
// The player's block of a record request; false when a path is unusable.
bool recordBlockOf(const LocalRecordRequest *request, RODedeLocalRecordBlock *block)
{
    // Both paths must pass, the picture path too. On false the block is left unfilled, so callers
    // must return without using it.
    if (!request || !pathTerminated(request->recordPath) || !pathTerminated(request->picturePath))
        return false;
    std::memset(block, 0, sizeof *block);
    // The block only points at the request's paths and copies no text. The request must therefore
    // outlive the library call, which holds here because both callers use the block at once.
    block->recordPath = request->recordPath;
    block->picturePath = request->picturePath;
    block->containerKind = request->kind;
    block->sourceKind = request->sourceKind;
    return true;
}
} // namespace

int QLUWin::startLocalRecordFile(PlayerInstance instance, const LocalRecordRequest *request,
                                 DevLibHandle)
{
    RODedeLocalRecordBlock block;
    if (!recordBlockOf(request, &block))
        return RODEDE_FAIL;
    return RODedeStartlocalrecordFile(instance, &block);
}

int QLUWin::stopLocalRecord(PlayerInstance instance, qint64 *firstUs, qint64 *lastUs, int, int)
{
    // On some platforms qint64 and int64_t are different types of the same 64-bit size, long long
    // and long, so the pointers need a cast although the values are identical. The same holds for
    // the other time ranges here.
    return RODedeStoplocalrecord(instance, reinterpret_cast<int64_t *>(firstUs),
                                 reinterpret_cast<int64_t *>(lastUs));
}

int QLUWin::switchRecordFile(PlayerInstance instance, const RecordFileRequest *request)
{
    if (!request || !pathTerminated(request->path))
        return RODEDE_FAIL;
    return RODedeSwitchRecordFile(instance, request->path, request->kind, 0);
}

// Goes on recording into the new file named by the request; firstUs and lastUs are handed to the
// library as outputs. If the request is unusable, neither is written.
int QLUWin::switchLocalRecordFile(PlayerInstance instance, const LocalRecordRequest *request,
                                  qint64 *firstUs, qint64 *lastUs)
{
    RODedeLocalRecordBlock block;
    if (!recordBlockOf(request, &block))
        return RODEDE_FAIL;
    return RODedeSwitchlocalrecordFile(instance, &block, reinterpret_cast<int64_t *>(firstUs),
                                       reinterpret_cast<int64_t *>(lastUs));
}

qint64 QLUWin::getCurPlayedTime(DevLibHandle, PlayerInstance instance, int, int)
{
    return RODedeGetCurPlayedTime(instance);
}

// The two middle values of the interface have no counterpart in this player and are dropped; only
// mode and parameter are passed on.
int QLUWin::setPlayMode(PlayerInstance instance, int mode, int, int, int parameter)
{
    return RODedeSetPlayMode(instance, mode, parameter);
}

int QLUWin::getPlayMode(PlayerInstance instance, int, int)
{
    return RODedeGetPlayMode(instance);
}

int QLUWin::rePaint(PlayerInstance instance)
{
    return RODedeRePaint(instance);
}

int QLUWin::nSynchroRePaint(PlayerInstance instance)
{
    return RODedeNSynchroRePaint(instance);
}

int QLUWin::registerDrawFun(PlayerInstance instance, DevDrawFun fun, void *user, QWidget *window)
{
    // Without a window the library is not called, and the result is 1.
    if (!window)
        return 1;
    return RODedeRegisterDrawFun_s(instance, fun, user, window);
}

// Sets up two-way sound: a player instance for the local side and a network talk for the device
// side, with one TalkHandle as user pointer of both callbacks. A failure at any checked step
// undoes the earlier ones and returns null. The caller gives the handle back to stopDualTalk.
TransferHandle QLUWin::startDualTalk(DevLibHandle login, const TalkRequest *request)
{
    if (!request)
        return nullptr;
    auto *handle = new (std::nothrow) TalkHandle;
    if (!handle)
        return nullptr;
    handle->target.set(request->receiver, request->userValue);
    const PlayerInstance port = RODedeCreatePlayInstance(RODEDE_KIND_TALK);
    if (!port) {
        delete handle;
        return nullptr;
    }
    handle->playerInstance = port;
    DODivTalkParam param;
    std::memset(&param, 0, sizeof param);
    param.callback = &maker::onTalkData;
    param.user = handle;
    const DevLibHandle talk = DODivStartDualtalk(login, &param);
    if (!talk) {
        RODedeStopDualTalk(port);
        RODedeDestroyPlayInstance(port);
        delete handle;
        return nullptr;
    }
    // Stored before the capture callback is registered below, so onTalkCapture can never run with
    // the talk handle still unset.
    handle->libHandle = talk;
    const RODedeAudioFormat format{8000, 16, RODEDE_AUDIO_PCMU, 0, 0};
    RODedeStartDualTalk(port, &format);
    RODedeRegisterSetDualCallback(port, &maker::onTalkCapture, handle);
    return handle;
}

// Stops the network side, then the player, and deletes the handle last, since the callbacks of
// both sides refer to it.
void QLUWin::stopDualTalk(DevLibHandle, TransferHandle talk)
{
    auto *handle = static_cast<TalkHandle *>(talk);
    // The exchange leaves 0 behind for other readers and yields the old handle only once, so the
    // talk is not stopped twice.
    if (DevLibHandle stream = handle->libHandle.exchange(0))
        DODivStopDualtalk(&stream);
    if (handle->playerInstance) {
        RODedeStopDualTalk(handle->playerInstance);
        RODedeDestroyPlayInstance(handle->playerInstance);
    }
    delete handle;
}

int QLUWin::openSound(PlayerInstance instance, int, int)
{
    return RODedeOpenSound(instance);
}

int QLUWin::closeSound(PlayerInstance instance, int, int)
{
    return RODedeCloseSound(instance);
}

int QLUWin::setPlayVolume(PlayerInstance instance, int volume, int, int)
{
    return RODedeSetPlayVolume_s(instance, volume);
}

int QLUWin::getPlayVolume(PlayerInstance instance, int, int)
{
    return RODedeGetPlayVolume_s(instance);
}

int QLUWin::setMute(PlayerInstance instance, int mute, int, int)
{
    return RODedeSetMute_s(instance, mute);
}

int QLUWin::getMute(PlayerInstance instance, int, int)
{
    return RODedeGetMute_s(instance);
}

// The microphone calls name no player, so volume and mute set here are not tied to one instance.
int QLUWin::setMicPlayVolume(int volume)
{
    return RODedeSetMicPlayVolume(volume);
}

int QLUWin::getMicPlayVolume()
{
    return RODedeGetMicPlayVolume();
}

int QLUWin::setMicMute(int mute)
{
    return RODedeSetMicMute(mute);
}

int QLUWin::getMicMute()
{
    return RODedeGetMicMute();
}

PlayHandle *QLUWin::openPlayFile(const PreviewWindow *window, PlayFileRequest *request)
{
    return openFile(window, request, false);
}

PlayHandle *QLUWin::openPlayFileList(const PreviewWindow *window, PlayFileRequest *request)
{
    return openFile(window, request, true);
}

// Common part of openPlayFile and openPlayFileList. The result belongs to the caller and is freed
// by closePlayFile; the new player instance is also written into the request, but only on success.
PlayHandle *QLUWin::openFile(const PreviewWindow *window, PlayFileRequest *request, bool list)
{
    // The path is checked only for a single file; a list request is read through request->list and
    // its path is not used.
    if (!window || !request || (!list && !pathTerminated(request->path)))
        return nullptr;
    auto *handle = new (std::nothrow) PlayHandle;
    if (!handle)
        return nullptr;
    const PlayerInstance port = RODedeCreatePlayInstance(RODEDE_KIND_FILE);
    if (!port) {
        delete handle;
        return nullptr;
    }
    handle->playerInstance = port;
    const int opened =
        list ? RODedeOpenPlayFileListEx(port, request->list.items, request->list.count)
             : RODedeOpenPlayFile(port, request->path);
    // The player exists but holds no file, so it is destroyed without RODedeClosePlayFile.
    if (opened != RODEDE_OK) {
        RODedeDestroyPlayInstance(port);
        delete handle;
        return nullptr;
    }
    // Everything tied to display depends on a window. Without one the file is merely opened: no
    // messages, no image callbacks, no start and no sync group, which is enough for calls such as
    // getPlayFileTimeRange.
    if (window->window) {
        RODedeSetPlayWnd(port, window->window);
        handle->target.set(request->receiver, request->userValue);
        handle->flags = window->flags;
        RODedeSetCallbackMessageEx(port, &maker::onPlayMessage, handle);
        const RODedeImageCallbackBlock images = imageCallbacks(*window, handle);
        RODedeImageCallback(port, &images, window->window);
        // The flags are tested as bits, so a file can both start at once and join a sync group.
        if (window->flags & PlayWindowStartNow)
            RODedeStartPlay(port);
        if ((window->flags & PlayWindowSyncMember) && window->masterInstance)
            RODedeAddSyncPlayInstance(window->masterInstance, port);
    }
    request->playerInstance = port;
    return handle;
}

int QLUWin::getPlayFileTimeRange(PlayerInstance instance, qint64 *startUs, qint64 *endUs)
{
    return RODedeGetPlayFileTimeRange(instance, reinterpret_cast<int64_t *>(startUs),
                                      reinterpret_cast<int64_t *>(endUs));
}

int QLUWin::setCurPlayedTime(PlayerInstance instance, qint64 timeUs, int flags)
{
    return RODedeSetCurPlayedTime(instance, timeUs, flags);
}

int QLUWin::setCurPlayedTimeEx(PlayerInstance instance, qint64 timeUs, int flags)
{
    return RODedeSetCurPlayedTimeEX(instance, timeUs, flags);
}

// Takes down in reverse order what openFile built: stop, close the file, destroy the player, free
// the handle.
void QLUWin::closePlayFile(PlayHandle *handle)
{
    if (handle->flags & PlayWindowStartNow)
        RODedeStopPlay(handle->playerInstance);
    RODedeClosePlayFile(handle->playerInstance);
    RODedeDestroyPlayInstance(handle->playerInstance);
    delete handle;
}

// Zooms the picture to a part given by rect. With a view size, zoomCuts converts the rectangle
// using the view and picture sizes; without one, it goes to the player as it is. Returns 1 when
// rect is null or zoomCuts gives no result.
int QLUWin::adjustViewArea(PlayerInstance instance, const DevRect *rect, int width, int height, int)
{
    if (!rect)
        return 1;
    // The player takes both x values first, then both y values. With width 0, a rect of x1 10, y1
    // 20, x2 110, y2 80 is passed as 10, 110, 20, 80.
    if (!width || !height)
        return RODedeAdjustViewArea(instance, rect->x1, rect->x2, rect->y1, rect->y2);
    // Starting from 0 gives zoomCuts defined values even if the library fills in no picture size.
    int pictureWidth = 0, pictureHeight = 0;
    RODedeGetPlayPicSize(instance, &pictureWidth, &pictureHeight);
    const auto cuts = zoomCuts(*rect, width, height, pictureWidth, pictureHeight);
    if (!cuts)
        return 1;
    return RODedeAdjustViewArea(instance, cuts->left, cuts->right, cuts->top, cuts->bottom);
}

int QLUWin::getPlayPicSize(PlayerInstance instance, int *width, int *height, int *bits, int)
{
    if (!width || !height)
        return 1;
    const int result = RODedeGetPlayPicSize(instance, width, height);
    // The depth is optional and is read only after the size call succeeds; otherwise *bits keeps
    // its old value.
    if (result == RODEDE_OK && bits)
        *bits = RODedeGetImageiBpp(instance);
    return result;
}

int QLUWin::getPosImage(PlayerInstance instance, int value1, int value2, int, int value4,
                        int value5)
{
    // The third value is not used. With value4 3 and value5 7 the block is 3, 0, 0, 7, 0.
    const RODedePosImageBlock block{value4, 0, 0, value5, 0};
    return RODedeGetPosImage(instance, value1, value2, &block);
}

int QLUWin::renderActualProportion(PlayerInstance instance, int keepAspect)
{
    return RODedeRenderActualProportion(instance, keepAspect);
}

int QLUWin::setOsdString(PlayerInstance instance, int slot, const OsdMark *mark)
{
    return RODedeSetOsdString(instance, slot, mark);
}

int QLUWin::removeOsdString(PlayerInstance instance, int slot)
{
    return RODedeRemoveOsdstring(instance, slot);
}

// Sends a log query and returns at once; true means the answer will arrive later through
// deliverLogReply. The query object stays in mLogQueries until then, because the library holds its
// address as user pointer.
bool QLUWin::queryLog(DevLibHandle login, const LogQueryRequest *request)
{
    if (!request)
        return false;
    auto query = std::make_unique<LogQuery>();
    query->adapter = this;
    // Log events carry no user value, so 0 is stored and deliverLogReply ignores it.
    query->target.set(request->receiver, 0);
    LogQuery *pending = query.get();
    {
        // The query is listed before it is sent, since the reply comes on a library thread and may
        // overtake the return of DODivQueryLog. Listed later, such a reply would find no entry and
        // be lost. The lock is released before the library call so that the callback can take it.
        QMutexLocker lock(&mLogMutex);
        mLogQueries.push_back(std::move(query));
    }
    DODivLogQuery param;
    std::memset(&param, 0, sizeof param);
    param.conditions = request->conditions;
    param.user = pending;
    param.callback = &maker::onQueryLog;
    if (DODivQueryLog(login, &param))
        return true;
    // Not sent: no reply will come.
    std::unique_ptr<LogQuery> unused;
    // Declared after the unique_ptr, the lock is released first on return, so the query is
    // destroyed outside the mutex.
    QMutexLocker lock(&mLogMutex);
    const auto it = std::find_if(mLogQueries.begin(), mLogQueries.end(),
                                 [pending](const auto &q) { return q.get() == pending; });
    // The entry is searched for again because the list may have changed while the lock was free;
    // if it is gone, there is nothing left to remove.
    if (it != mLogQueries.end()) {
        unused = std::move(*it);
        mLogQueries.erase(it);
    }
    return false;
}

// Called on a library thread with the user pointer of a query. Taking the entry out of the list is
// what limits each query to one event: a second reply for the same pointer finds nothing and is
// dropped.
void QLUWin::deliverLogReply(LogQuery *query, const void *data, int length)
{
    std::unique_ptr<LogQuery> done;
    QMutexLocker lock(&mLogMutex);
    // The incoming pointer is only compared, not dereferenced, until it is found in the list, so a
    // query that has already been freed does no harm here.
    const auto it = std::find_if(mLogQueries.begin(), mLogQueries.end(),
                                 [query](const auto &q) { return q.get() == query; });
    if (it == mLogQueries.end())
        return;
    done = std::move(*it);
    mLogQueries.erase(it);
    // Uses done, which now owns the query, and runs with mLogMutex still held. The query is
    // destroyed after the lock is released, because done was declared before it.
    done->target.post([&](QObject *receiver, qintptr) -> QEvent * {
        return new (std::nothrow) QQueryLogEvent(receiver, data, length);
    });
}
