// The maker's adapter: login, device information, live preview, PTZ,
// parameters and commands. Playback, transfers, local files and the decoder
// are in qluwin_media.cpp.
#include "qluwin.h"

#include "core/logcategories.h"
#include "device/devicecustomevents.h"
#include "device/deviceoptions.h"
#include "device/maker/makercallbacks.h"
#include "device/maker/makerrules.h"
#include "device/paramsizes.h"

#include "dodiv/dodivwrites.h"

#include <cstring>
#include <new>

QLUWin::~QLUWin()
{
    // Upgrades go first, since their callbacks post to targets that live in mUpgrades.
    stopUpgrades();
    clearReceivers();
}

template <typename Block> void QLUWin::fillConnection(Block *out, const DevLoginBlock &in)
{
    // Zeroes the whole block, so the fields that only the extended block has are defined before
    // connectionStartEx sets them.
    std::memset(out, 0, sizeof *out);
    out->address = in.address;
    out->port = in.port;
    out->user = in.user;
    out->password = in.password;
    // Both callbacks set below cast this pointer back to QLUWin, so the adapter must outlive the
    // login.
    out->user_data = this;
    out->reconnect = in.reconnect;
    out->alarm_callback = &maker::onAlarmData;
    out->reserved2 = in.reserved;
    out->status_callback = &maker::onConnectStatus;
}

DevLibHandle QLUWin::connectionStart(const DevLoginBlock *block)
{
    if (!block)
        return 0;
    // Set before the start, as the check below takes the target and status reports may arrive
    // before the start call returns.
    mConnTarget.set(block->receiver, block->userValue);
    if (!makerPinsAllowLogin(mConnTarget))
        return 0;
    DODivConnectParam param;
    fillConnection(&param, *block);
    // The basic block names no address kind: address and port.
    return DODivConnectionStart(&param);
}

DevLibHandle QLUWin::connectionStartEx(const DevLoginBlockEx *block)
{
    if (!block)
        return 0;
    mConnTarget.set(block->basic.receiver, block->basic.userValue);
    if (!makerPinsAllowLogin(mConnTarget))
        return 0;
    DODivConnectParamEx param;
    fillConnection(&param, block->basic);
    // Only these four fields differ from the basic login; fillConnection sets the shared ones for
    // both.
    param.address_kind = block->addressKind;
    param.p2p_server = block->p2pServer;
    param.strict_login = block->strictLogin;
    param.login_mode = block->loginMode;
    return DODivConnectionStartEx(&param);
}

void QLUWin::connectionStop(DevLibHandle *login)
{
    // No callback of the login runs once this returned.
    DODivConnectionStop(login);
    // Follows the stop of the login, so no status or alarm callback can still be using the targets
    // that are now cleared.
    stopUpgrades();
    clearReceivers();
}

void QLUWin::clearReceivers()
{
    mConnTarget.clear();
    // The entries are swapped out under the lock and destroyed when the function ends. Dropping an
    // EventTarget takes Qt's own locks, which must not happen while mReplyMutex is held.
    std::map<quint16, std::unique_ptr<EventTarget>> replies;
    {
        QMutexLocker lock(&mReplyMutex);
        replies.swap(mReplyReceivers);
    }
    // Same pattern for the log queries. The library holds raw pointers to them, so they may go
    // only when no reply can come any more.
    std::vector<std::unique_ptr<LogQuery>> queries;
    {
        QMutexLocker lock(&mLogMutex);
        queries.swap(mLogQueries);
    }
}

void QLUWin::stopUpgrades()
{
    // Each upgrade is stopped before the map is cleared, because the library still posts to the
    // target until its stop call returns.
    for (const auto &[upgrade, target] : mUpgrades)
        DODivStopRemoteUpgrade(upgrade);
    mUpgrades.clear();
}

int QLUWin::getDevInfo(DevLibHandle login, void *buffer, int size)
{
    if (!buffer || size <= 0)
        return 1;
    // The library reports success as 1, the adapter as 0. ptzControl turns its result round in the
    // same way.
    return DODivGetDevInfo(login, buffer, size) == 1 ? 0 : 1;
}

// Sets up the player completely before it asks for the stream, since frames may arrive while
// DODivStartPreview is still running. The caller keeps the handle until stopPreview; a null result
// leaves nothing behind.
PlayHandle *QLUWin::startPreview(DevLibHandle login, const PreviewRequest *request,
                                 const PreviewWindow *window)
{
    if (!request || !window)
        return nullptr;
    auto *handle = new (std::nothrow) PlayHandle;
    if (!handle)
        return nullptr;
    handle->target.set(request->receiver, request->userValue);
    handle->adapter = this;
    const PlayerInstance port = RODedeCreatePlayInstance(RODEDE_KIND_LIVE);
    if (!port) {
        delete handle;
        return nullptr;
    }
    handle->playerInstance = port;
    RODedeSetCallbackMessageEx(port, &maker::onPreviewMessage, handle);
    // Without a window the player is not started here, and no picture callbacks are set further
    // down.
    if (window->window) {
        RODedeSetPlayWnd(port, window->window);
        RODedeStartPlay(port);
    }
    // A level outside 0 to 8 gives no value, and the player keeps its own buffering.
    if (const auto cushion = cushionForLevel(request->buffering))
        RODedeSetCushionRange(port, cushion->on, cushion->amountMs);
    if (window->window) {
        const RODedeImageCallbackBlock images = imageCallbacks(*window, handle);
        RODedeImageCallback(port, &images, window->window);
    }
    RODedeSetCrossDayCallbackMessageEx(port, &maker::onCrossDay, handle);

    DODivPreviewParam param;
    std::memset(&param, 0, sizeof param);
    param.channel = request->channel;
    param.stream_type = request->streamType;
    param.reserved = request->reserved;
    param.connect_mode = request->connectMode;
    param.frame_callback = &maker::onPreviewFrame;
    // onPreviewFrame and onPreviewStatus get this same handle. They use its player instance and
    // target, which are already set, and not networkHandle, which is filled only after the start.
    param.user = handle;
    param.status_callback = &maker::onPreviewStatus;
    const DevLibHandle stream = DODivStartPreview(login, &param);
    if (!stream) {
        // No stream exists yet, so only the player and the handle have to be undone.
        destroyPlayer(handle);
        return nullptr;
    }
    handle->networkHandle = stream;
    return handle;
}

// Decoded pictures go to the handle's receiver: the handle is both the
// receiver and the user pointer the player hands back.
RODedeImageCallbackBlock QLUWin::imageCallbacks(const PreviewWindow &window, PlayHandle *handle)
{
    return RODedeImageCallbackBlock{&maker::onAllocRGBImage, &maker::onRGBImageReady, window.flags,
                                    handle, handle};
}

void QLUWin::destroyPlayer(PlayHandle *handle)
{
    // The player's callbacks hold the handle, so the player must be stopped and destroyed before
    // the handle is deleted. A network stream feeding it must have ended earlier.
    RODedeStopPlay(handle->playerInstance);
    RODedeDestroyPlayInstance(handle->playerInstance);
    delete handle;
}

void QLUWin::stopPreview(DevLibHandle login, PlayHandle *handle)
{
    if (!handle)
        return;
    // Takes the handle out atomically, so a callback that reads it from now on sees 0. The stream
    // is stopped before the player, or onPreviewFrame could feed a destroyed instance.
    DevLibHandle stream = handle->networkHandle.exchange(0);
    DODivStopPreview(login, &stream);
    destroyPlayer(handle);
}

int QLUWin::ptzControl(DevLibHandle login, int code, const void *record)
{
    return DODivPTZControl(login, code, record) == 1 ? 0 : 1;
}

int QLUWin::queryParam(DevLibHandle login, const ParamQueryRequest *request)
{
    // The query functions pass the library's result on unchanged, unlike ptzControl, where 0 means
    // success.
    return DODivQueryParam(login, request);
}

int QLUWin::queryParamEx(DevLibHandle login, const ParamQueryExRequest *request)
{
    return DODivQueryParamEx(login, request);
}

int QLUWin::queryDefaultParam(DevLibHandle login, const ParamQueryRequest *request)
{
    // Same request type as queryParam, but the device is asked for its factory defaults.
    return DODivQueryDefaultParam(login, request, DODIV_DEFAULT_FACTORY);
}

int QLUWin::queryDefaultParamEx(DevLibHandle login, const ParamQueryExRequest *request)
{
    return DODivQueryDefaultParamEx(login, request, DODIV_DEFAULT_FACTORY);
}

int QLUWin::queryTemporaryParam(DevLibHandle login, const ParamTemporaryRequest *request)
{
    return DODivQueryTemporaryParam(login, request);
}

namespace {
// Set by each write of the calling thread, also one that never reached the
// library, which would still report the write before it.
thread_local bool t_writeReachedLibrary = false;
} // namespace

int QLUWin::setParam(DevLibHandle login, const ParamSetRequest *request)
{
    // Cleared before the checks, so that after an early return lastParamWrite answers NotSent and
    // not the outcome of an earlier write.
    t_writeReachedLibrary = false;
    if (!request)
        return 0;
    // The library would take the element size from the device and read that
    // much of the caller's buffer: the sizes come from the client's table.
    const auto sizes = paramWriteSizes(request->paramId, request->head);
    if (!sizes)
        return 0;
    t_writeReachedLibrary = true;
    DODivParamSetEx param;
    std::memset(&param, 0, sizeof param);
    param.param_id = request->paramId;
    // The head is optional: when the request has none, or the table gives it no size, both fields
    // stay zero.
    if (request->head && sizes->headSize) {
        param.head = request->head;
        param.head_size = sizes->headSize;
    }
    param.elements = request->elements;
    param.element_size = sizes->elementSize;
    // The count is the caller's, so the buffer must hold that many elements of the table's size: 3
    // elements of 40 bytes need 120.
    param.element_count = request->elementCount;
    return DODivSetParamEx(login, &param);
}

int QLUWin::setParamEx(DevLibHandle login, const ParamSetExRequest *request)
{
    // Here the request goes out as it is, with the sizes the caller filled in.
    t_writeReachedLibrary = true;
    return DODivSetParamEx(login, request);
}

// Explains the last write of the calling thread. It has to run on the thread that wrote, before
// that thread writes again, with the result that write returned.
ParamWriteStatus QLUWin::lastParamWrite(int result) const
{
    if (!t_writeReachedLibrary)
        return {ParamWriteStatus::NotSent, 0};
    const int status = DODivLastSetParamStatus();
    if (result && status == 0)
        return {ParamWriteStatus::Done, 0};
    switch (status) {
    case DODIV_SET_NOT_SENT:
        return {ParamWriteStatus::NotSent, 0};
    case DODIV_SET_OFFLINE:
        return {ParamWriteStatus::Offline, 0};
    case DODIV_REPLY_TIMEOUT:
        return {ParamWriteStatus::NoAnswer, 0};
    default:
        // Any other status is kept as the second value, so the caller can show the reason.
        return {ParamWriteStatus::Refused, status};
    }
}

int QLUWin::remoteTest(DevLibHandle login, const RemoteTestRequest *request)
{
    if (!request)
        return 1;
    // Receivers are filed under the low 16 bits, as in dispatchReply: 0x10005 is sent and looked
    // up as 5.
    const quint16 command = quint16(request->command);
    // Built and replaced outside the lock: watching a receiver takes Qt's
    // own locks.
    auto entry = std::make_unique<EventTarget>(request->receiver, request->userValue);
    {
        QMutexLocker lock(&mReplyMutex);
        // Registered before the request goes out, because the reply may come before
        // DODivRemoteTest returns. There is one receiver per command, so a newer request takes the
        // place of an older one, which is left in entry and destroyed after the lock.
        mReplyReceivers[command].swap(entry);
    }
    entry.reset();

    DODivRemoteCommand param;
    std::memset(&param, 0, sizeof param);
    param.command = command;
    param.data = request->data;
    param.size = request->size;
    param.user = this;
    param.reply_callback = &maker::onRemoteReply;
    param.timeout_ms = request->timeoutMs;
    const int result = DODivRemoteTest(login, &param);
    if (result != 1) {
        // Nothing answers a request the device refused or never took: its
        // receiver goes, or a later window would take it over and wait for
        // that answer for good.
        std::unique_ptr<EventTarget> gone;
        QMutexLocker lock(&mReplyMutex);
        const auto it = mReplyReceivers.find(command);
        // The reply may have removed the entry meanwhile, or another request replaced it; only one
        // that still names this receiver is taken out.
        if (it != mReplyReceivers.end() && it->second->receiver() == request->receiver) {
            gone = std::move(it->second);
            mReplyReceivers.erase(it);
        }
        lock.unlock();
    }
    // The library's 1 becomes 0 and its 0 becomes 1; other values pass through, so -3 stays -3.
    return result == 1 ? 0 : result == 0 ? 1 : result;
}

void QLUWin::dispatchReply(int command, const void *data, int length)
{
    // Declared before the lock, so it is destroyed after the lock is released.
    std::unique_ptr<EventTarget> entry;
    QMutexLocker lock(&mReplyMutex);
    const auto it = mReplyReceivers.find(quint16(command));
    if (it == mReplyReceivers.end())
        return;
    entry = std::move(it->second);
    // Each request gets one reply: a second one for the same command finds no entry and is
    // dropped.
    mReplyReceivers.erase(it);
    entry->post(
        [&](QObject *, qintptr value) -> QEvent * {
            return new (std::nothrow)
                QAlaramEvent(RemoteReplyEventType, quint16(command), value, data, length);
        },
        Qt::NormalEventPriority, true);
}

void QLUWin::detachReplyReceiver(DevLibHandle, int command)
{
    QMutexLocker lock(&mReplyMutex);
    const auto it = mReplyReceivers.find(quint16(command));
    // Only the receiver is cleared. The entry stays as the sign that a reply is still due, and
    // attachReplyReceiver can give it a new receiver.
    if (it != mReplyReceivers.end())
        it->second->clear();
}

int QLUWin::attachReplyReceiver(DevLibHandle, qintptr userValue, QObject *receiver, int command)
{
    QMutexLocker lock(&mReplyMutex);
    const auto it = mReplyReceivers.find(quint16(command));
    // Succeeds only for a request that still waits and has lost its receiver; a receiver in place
    // is never pushed aside.
    if (it == mReplyReceivers.end() || it->second->receiver())
        return 0;
    it->second->set(receiver, userValue);
    return 1;
}

// Called on the GUI thread as each device comes online: a round trip per
// device there held the window for seconds when thousands logged in.
void QLUWin::alarmSubscribe(DevLibHandle login, int on)
{
    DODivAlarmSubscribeNoWait(login, on);
}

bool QLUWin::queryParamHeadNoWait(DevLibHandle login, int paramId, int headSize)
{
    // The head itself comes later through onParamHead, which posts it to the connection's
    // receiver; the result here tells only about the request.
    return DODivQueryParamHeadNoWait(login, paramId, nullptr, headSize, &maker::onParamHead,
                                     this) != 0;
}

int QLUWin::simpleCmd(DevLibHandle login, int a, int b, int c, int d)
{
    // The first two values change places: a call with 1, 2, 3, 4 fills the record as 2, 1, 3, 4.
    // simpleCmdNoWait must keep the same order.
    const DODivSimpleCommand command{b, a, c, d};
    return DODivSimpleCmd(login, &command);
}

void QLUWin::simpleCmdNoWait(DevLibHandle login, int a, int b, int c, int d)
{
    const DODivSimpleCommand command{b, a, c, d};
    DODivSimpleCmdNoWait(login, &command);
}
