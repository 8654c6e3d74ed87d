// The facade's operations on a session: each checks what its adapter would
// otherwise trip over and returns its failure value without reaching it.
#include "devicefacade.h"

#include "device/paramwrite.h"
#include "device/qluosadapter.h"
#include "device/sessioncommands.h"

#include "rodede/launchedthread.h"
#include "rodede/rodede.h"

namespace {

// The four helpers here hold the guards for the whole file. A non-null result proves that the
// session is not null, which is why callers then read session->mLoginHandle without testing it
// again. This one ignores the login, so operations built on it also reach the adapter for a
// session with login handle 0, and those that pass the handle on then pass 0. The adapter itself
// may be null, so the result still has to be tested.
QLUosAdapter *adapterOf(const QLUFactory *session)
{
    return session ? session->mAdapter : nullptr;
}

// The adapter of a session whose login started.
QLUosAdapter *loggedIn(const QLUFactory *session)
{
    // The handle is tested before the adapter is handed out, so a caller that got an adapter
    // passes a non-zero handle to it. A stop function built on this does nothing once the handle
    // is 0, so its stop has to come while the login handle is still set.
    return session && session->mLoginHandle ? session->mAdapter : nullptr;
}

// The adapter, for an operation on a player instance.
QLUosAdapter *player(const QLUFactory *session, PlayerInstance instance)
{
    // An instance of 0, as left by a start that failed, gives null here, so callers need no test
    // of their own. The login is not looked at: a decoder can play a local file.
    return instance ? adapterOf(session) : nullptr;
}

// The same guard for operations that take the whole play handle. A handle that exists but carries
// no player instance counts as not playing, and the operation is skipped.
QLUosAdapter *playing(const QLUFactory *session, const PlayHandle *handle)
{
    return handle && handle->playerInstance ? adapterOf(session) : nullptr;
}

// Parameter results: the library's non-zero success becomes 0.
int mapped(int result)
{
    // Any non-zero value counts as success: 1 and -1 both become 0, and 0 becomes 1. Use it only
    // on adapter calls that report success as non-zero; on one that already returns 0 for success
    // it would turn the meaning round.
    return result ? 0 : 1;
}

} // namespace

int DevGetDevInfo(QLUFactory *session, void *buffer, int size)
{
    QLUosAdapter *a = loggedIn(session);
    // The adapter's result goes back unmapped, since this call already follows the facade's rule
    // of 0 for success.
    return a ? a->getDevInfo(session->mLoginHandle, buffer, size) : 1;
}

PlayHandle *DevStartPreview(QLUFactory *session, const PreviewRequest *request,
                            const PreviewWindow *window)
{
    QLUosAdapter *a = loggedIn(session);
    // The window record itself must be there even when it names no widget; a null record fails
    // before the adapter is asked.
    return a && request && window ? a->startPreview(session->mLoginHandle, request, window)
                                  : nullptr;
}

// The header only declares Scope, so its users do not need the thread header for it. The pacing is
// done by the base's constructor and destructor; Scope adds nothing of its own.
struct PacedPreviewStarts::Scope : rodede::LaunchedThread::Paced
{};

PacedPreviewStarts::PacedPreviewStarts() : m_scope(std::make_unique<Scope>()) {}

// Defaulted here and not in the header, because unique_ptr must see the complete Scope to delete
// it; defaulted in the class, it would not compile for users of the header.
PacedPreviewStarts::~PacedPreviewStarts() = default;

LivePicturesHeld::LivePicturesHeld()
{
    // Each 1 has to be matched by one 0 from the destructor. Copying is deleted in the class for
    // this reason: a copy would send a second 0 for a single 1 and end the hold of another object
    // early.
    RODedeHoldLivePictures(1);
}

LivePicturesHeld::~LivePicturesHeld()
{
    RODedeHoldLivePictures(0);
}

void DevEndLivePreviews()
{
    // Goes straight to the player library, with no session or adapter, so one call covers the
    // previews of all sessions.
    RODedeEndLiveInstances();
}

void DevStopPreview(QLUFactory *session, PlayHandle *handle)
{
    // A null handle, as DevStartPreview returns on failure, is ignored, so the caller may pass its
    // result on untested. With login handle 0 nothing is stopped, so stop previews before the
    // session loses its login.
    if (QLUosAdapter *a = loggedIn(session); a && handle)
        a->stopPreview(session->mLoginHandle, handle);
}

int DevPTZControl(QLUFactory *session, int code, const void *record)
{
    QLUosAdapter *a = loggedIn(session);
    return a && record ? a->ptzControl(session->mLoginHandle, code, record) : 1;
}

int DevQueryParam(QLUFactory *session, const ParamQueryRequest *request)
{
    QLUosAdapter *a = loggedIn(session);
    // The query functions differ only in the adapter method they call: each turns the library's
    // non-zero success into 0, and a missing login or request gives 1 without a call.
    return a && request ? mapped(a->queryParam(session->mLoginHandle, request)) : 1;
}

int DevQueryParamEx(QLUFactory *session, const ParamQueryExRequest *request)
{
    QLUosAdapter *a = loggedIn(session);
    return a && request ? mapped(a->queryParamEx(session->mLoginHandle, request)) : 1;
}

int DevQueryDefaultParam(QLUFactory *session, const ParamQueryRequest *request)
{
    QLUosAdapter *a = loggedIn(session);
    return a && request ? mapped(a->queryDefaultParam(session->mLoginHandle, request)) : 1;
}

int DevQueryDefaultParamEx(QLUFactory *session, const ParamQueryExRequest *request)
{
    QLUosAdapter *a = loggedIn(session);
    return a && request ? mapped(a->queryDefaultParamEx(session->mLoginHandle, request)) : 1;
}

int DevQueryTemporaryParam(QLUFactory *session, const ParamTemporaryRequest *request)
{
    QLUosAdapter *a = loggedIn(session);
    return a && request ? mapped(a->queryTemporaryParam(session->mLoginHandle, request)) : 1;
}

namespace {
// The outcome of the last parameter write, kept per thread: paramWrite sets it, DevLastParamWrite
// reads it and DevForgetParamWrite clears it. It has to be read in the thread that wrote; another
// thread sees only its own. Queries leave it alone.
thread_local ParamWriteStatus t_lastParamWrite;

// A write to a session without a login (no session, or its login could not
// start) meets an offline device; one without a request sends nothing.
template<typename Request, typename Write>
int paramWrite(QLUFactory *session, const Request *request, Write write)
{
    QLUosAdapter *a = loggedIn(session);
    if (!a || !request) {
        // The request decides the status: a null session with a request gives Offline, while a
        // null request gives NotSent whether or not there is a login. Setting it here keeps an
        // earlier write's status from being taken for this one's.
        t_lastParamWrite = {request ? ParamWriteStatus::Offline : ParamWriteStatus::NotSent, 0};
        return 1;
    }
    const int result = write(*a, session->mLoginHandle, request);
    // lastParamWrite gets the raw result, before mapping. For a raw 1 it is given 1 while the
    // caller gets 0; handing it the mapped value would make a success look like a failure.
    t_lastParamWrite = a->lastParamWrite(result);
    return mapped(result);
}
} // namespace

int DevSetParam(QLUFactory *session, const ParamSetRequest *request)
{
    // The lambda carries the one thing in which the two setters differ, the adapter method. Its
    // auto parameter takes the const request type from the call inside paramWrite.
    return paramWrite(session, request, [](QLUosAdapter &a, DevLibHandle login, auto *r) {
        return a.setParam(login, r);
    });
}

int DevSetParamEx(QLUFactory *session, const ParamSetExRequest *request)
{
    return paramWrite(session, request, [](QLUosAdapter &a, DevLibHandle login, auto *r) {
        return a.setParamEx(login, r);
    });
}

ParamWriteStatus DevLastParamWrite()
{
    // Returns a copy and clears nothing, so a second read gives the same status until this thread
    // writes again or forgets it.
    return t_lastParamWrite;
}

void DevForgetParamWrite()
{
    // Call this before work that may or may not write a parameter; otherwise a later
    // DevLastParamWrite would still report the write before it.
    t_lastParamWrite = {};
}

int DevRemoteTest(QLUFactory *session, const RemoteTestRequest *request)
{
    QLUosAdapter *a = loggedIn(session);
    return a && request ? a->remoteTest(session->mLoginHandle, request) : 1;
}

void DevRemoteTestDetach(QLUFactory *session, int command)
{
    if (QLUosAdapter *a = loggedIn(session))
        a->detachReplyReceiver(session->mLoginHandle, command);
}

int DevRemoteTestAttach(QLUFactory *session, qintptr userValue, QObject *receiver, int command)
{
    QLUosAdapter *a = loggedIn(session);
    // The failure value is 0 here, as 1 means attached. The user value is passed on unchecked, so
    // 0 is allowed; only the receiver is required.
    return a && receiver
               ? a->attachReplyReceiver(session->mLoginHandle, userValue, receiver, command)
               : 0;
}

int DevSimpleCmd(QLUFactory *session, int a, int b, int c, int d)
{
    // The pointer has a longer name than elsewhere because a is already a parameter. No login is
    // required: with login handle 0 the command still reaches the adapter, and the result is 0
    // only by default when there is no adapter.
    QLUosAdapter *adapter = adapterOf(session);
    return adapter ? adapter->simpleCmd(session->mLoginHandle, a, b, c, d) : 0;
}

void DevSimpleCmdNoWait(QLUFactory *session, int a, int b, int c, int d)
{
    // Nothing comes back, so the caller cannot tell a command that was passed on from one dropped
    // for want of an adapter.
    if (QLUosAdapter *adapter = adapterOf(session))
        adapter->simpleCmdNoWait(session->mLoginHandle, a, b, c, d);
}

bool DevQueryParamHeadNoWait(QLUFactory *session, int paramId, int headSize)
{
    QLUosAdapter *a = loggedIn(session);
    // The && asks the adapter only when there is a login, and turns its answer into a bool.
    return a && a->queryParamHeadNoWait(session->mLoginHandle, paramId, headSize);
}

void DevAlarmSubscribe(QLUFactory *session, int on)
{
    if (QLUosAdapter *a = adapterOf(session))
        a->alarmSubscribe(session->mLoginHandle, on);
}

DevLibHandle DevStartRemoteUpgrade(QLUFactory *session, const UpgradeRequest *request)
{
    QLUosAdapter *a = loggedIn(session);
    return a && request ? a->startRemoteUpgrade(session->mLoginHandle, request) : 0;
}

void DevStopRemoteUpgrade(QLUFactory *session, DevLibHandle upgrade)
{
    // Starting an upgrade needs a login, stopping it does not: the stop still reaches the adapter
    // when the login handle is 0. An upgrade handle of 0, from a failed start, is ignored.
    if (QLUosAdapter *a = adapterOf(session); a && upgrade)
        a->stopRemoteUpgrade(upgrade);
}

TransferHandle DevStartDownloadRecord(QLUFactory *session, const DownloadRequest *request)
{
    QLUosAdapter *a = loggedIn(session);
    return a && request ? a->startDownloadRecord(session->mLoginHandle, request) : nullptr;
}

TransferHandle DevStartDownloadRecordEx(QLUFactory *session, const DownloadTimeRequest *request)
{
    QLUosAdapter *a = loggedIn(session);
    return a && request ? a->startDownloadRecordEx(session->mLoginHandle, request) : nullptr;
}

void DevStopDownloadRecord(QLUFactory *session, TransferHandle download)
{
    // The login is required although its handle is not passed on, so a download has to be stopped
    // while the session is still logged in.
    if (QLUosAdapter *a = loggedIn(session); a && download)
        a->stopDownloadRecord(download);
}

int DevCapture(QLUFactory *session, const CaptureRequest *request, int mode,
               PlayerInstance instance)
{
    if (!request)
        return 1;
    // Mode 0 does not use the instance and maps the library's result.
    if (mode == 0) {
        QLUosAdapter *a = loggedIn(session);
        return a ? mapped(a->netCapture(session->mLoginHandle, request)) : 1;
    }
    // Mode 1 needs no login, and its result is already 0 for success, so it is not mapped. Any
    // other mode, such as 2, falls through to 1.
    if (mode == 1) {
        QLUosAdapter *a = adapterOf(session);
        return a ? a->capturePicture(instance, request) : 1;
    }
    return 1;
}

std::function<int()> DevCaptureDetached(QLUFactory *session, const CaptureRequest *request)
{
    QLUosAdapter *a = loggedIn(session);
    if (!a || !request)
        return {};
    std::function<int(const CaptureRequest &)> capture = a->detachedNetCapture(session->mLoginHandle);
    // This test has to come before the wrapping below: a lambda around an empty function would
    // look callable to the caller and throw std::bad_function_call when run.
    if (!capture)
        return {};
    // The request is copied into the lambda, so the caller's may be gone by the time it runs in
    // another thread. The lambda keeps no pointer to the session either; the login handle was
    // already used above.
    return [capture = std::move(capture), copy = *request] { return mapped(capture(copy)); };
}

int DevStartLocalRecord(QLUFactory *session, PlayerInstance instance,
                        const RecordFileRequest *request)
{
    QLUosAdapter *a = adapterOf(session);
    return a && request ? a->startLocalRecord(instance, request) : 1;
}

int DevStartLocalRecordFile(QLUFactory *session, PlayerInstance instance,
                            const LocalRecordRequest *request)
{
    QLUosAdapter *a = adapterOf(session);
    // Recording needs no login here; the handle goes along as it is, 0 included.
    return a && request ? a->startLocalRecordFile(instance, request, session->mLoginHandle) : 1;
}

int DevStopLocalRecord(QLUFactory *session, PlayerInstance instance, qint64 *firstUs,
                       qint64 *lastUs, int value1, int value2)
{
    QLUosAdapter *a = player(session, instance);
    // When the guard fails, firstUs and lastUs are not written, so read them only after a result
    // of 0.
    return a ? a->stopLocalRecord(instance, firstUs, lastUs, value1, value2) : 1;
}

int DevSwitchRecordFile(QLUFactory *session, PlayerInstance instance,
                        const RecordFileRequest *request)
{
    QLUosAdapter *a = player(session, instance);
    return a && request ? a->switchRecordFile(instance, request) : 1;
}

int DevSwitchLocalRecordFile(QLUFactory *session, PlayerInstance instance,
                             const LocalRecordRequest *request, qint64 *firstUs, qint64 *lastUs)
{
    QLUosAdapter *a = player(session, instance);
    return a && request ? a->switchLocalRecordFile(instance, request, firstUs, lastUs) : 1;
}

int DevQueryRecord(QLUFactory *session, const RecordQueryRequest *request, int reserved)
{
    QLUosAdapter *a = loggedIn(session);
    // A reserved value other than 0 is refused before the device is asked, with the same 1 as a
    // missing login.
    if (!a || !request || reserved != 0)
        return 1;
    return mapped(a->queryRecord(session->mLoginHandle, request));
}

PlayHandle *DevStartRecordPlay(QLUFactory *session, const RecordPlayRequest *request,
                               const PreviewWindow *window)
{
    QLUosAdapter *a = loggedIn(session);
    return a && request && window ? a->startRecordPlay(session->mLoginHandle, request, window)
                                  : nullptr;
}

void DevStopRecordPlay(QLUFactory *session, PlayHandle *handle, int value)
{
    // Tests only the handle, not its player instance, so a playback that never got a player can
    // still be stopped. DevStopPlay skips such a handle.
    if (QLUosAdapter *a = adapterOf(session); a && handle)
        a->stopRecordPlay(handle, value);
}

int DevStartPlay(QLUFactory *session, PlayHandle *handle, int mode)
{
    QLUosAdapter *a = adapterOf(session);
    // Only mode 1 needs a player instance. A handle without one fails with 1 in mode 1 but is
    // passed on to the adapter in mode 0.
    if (!a || !handle || (mode == 1 && !handle->playerInstance))
        return 1;
    return a->startPlay(session->mLoginHandle, handle, mode);
}

void DevStopPlay(QLUFactory *session, PlayHandle *handle, int value)
{
    if (QLUosAdapter *a = playing(session, handle))
        a->stopPlay(handle, value);
}

void DevRecordPlaySeek(QLUFactory *session, PlayHandle *handle, qint64 timeUs)
{
    // Without a player instance the seek is dropped silently; the caller gets no sign of it.
    if (QLUosAdapter *a = playing(session, handle))
        a->reposRecordData(handle, timeUs);
}

void DevRecordPlayControl(QLUFactory *session, PlayHandle *handle, int command)
{
    if (QLUosAdapter *a = playing(session, handle))
        a->recordPlayControl(handle, command);
}

qint64 DevGetCurPlayedTime(QLUFactory *session, PlayerInstance instance, int value1, int value2)
{
    QLUosAdapter *a = player(session, instance);
    // The login handle is passed on but not required, so this also serves sessions whose handle is
    // 0.
    return a ? a->getCurPlayedTime(session->mLoginHandle, instance, value1, value2) : 0;
}

int DevSetPlayMode(QLUFactory *session, PlayerInstance instance, int mode, int value1, int value2,
                   int parameter)
{
    QLUosAdapter *a = player(session, instance);
    return a ? a->setPlayMode(instance, mode, value1, value2, parameter) : 1;
}

int DevGetPlayMode(QLUFactory *session, PlayerInstance instance, int value1, int value2)
{
    QLUosAdapter *a = player(session, instance);
    // Fails with -1, not with the 1 that DevSetPlayMode uses, so the two results cannot share one
    // test.
    return a ? a->getPlayMode(instance, value1, value2) : -1;
}

int DevRePaint(QLUFactory *session, PlayerInstance instance)
{
    QLUosAdapter *a = player(session, instance);
    // The two repaint calls give 0 when there is no player, unlike the decoder setters around
    // them, which give 1.
    return a ? a->rePaint(instance) : 0;
}

int DevNSynchroRePaint(QLUFactory *session, PlayerInstance instance)
{
    QLUosAdapter *a = player(session, instance);
    return a ? a->nSynchroRePaint(instance) : 0;
}

int DevRegisterDrawFun(QLUFactory *session, PlayerInstance instance, DevDrawFun fun, void *user,
                       QWidget *window)
{
    QLUosAdapter *a = player(session, instance);
    return a ? a->registerDrawFun(instance, fun, user, window) : 1;
}

int DevGetPlayFileTimeRange(QLUFactory *session, PlayerInstance instance, qint64 *startUs,
                            qint64 *endUs)
{
    QLUosAdapter *a = player(session, instance);
    // On a failed guard startUs and endUs keep what the caller put there.
    return a ? a->getPlayFileTimeRange(instance, startUs, endUs) : 1;
}

int DevSetCurPlayedTime(QLUFactory *session, PlayerInstance instance, qint64 timeUs, int flags)
{
    QLUosAdapter *a = player(session, instance);
    return a ? a->setCurPlayedTime(instance, timeUs, flags) : 1;
}

int DevSetCurPlayedTimeEx(QLUFactory *session, PlayerInstance instance, qint64 timeUs, int flags)
{
    QLUosAdapter *a = player(session, instance);
    return a ? a->setCurPlayedTimeEx(instance, timeUs, flags) : 1;
}

int DevAdjustViewArea(QLUFactory *session, PlayerInstance instance, const DevRect *rect, int width,
                      int height)
{
    QLUosAdapter *a = player(session, instance);
    // A zero width and height are passed on and not refused, since they mark the rectangle as
    // holding the cuts themselves.
    return a ? a->adjustViewArea(instance, rect, width, height, 0) : 1;
}

int DevGetPlayPicSize(QLUFactory *session, PlayerInstance instance, int *width, int *height,
                      int *bits)
{
    QLUosAdapter *a = player(session, instance);
    return a ? a->getPlayPicSize(instance, width, height, bits, 0) : 1;
}

int DevGetPosImage(QLUFactory *session, PlayerInstance instance, int value1, int value2, int value3,
                   int value4, int value5)
{
    QLUosAdapter *a = player(session, instance);
    return a ? a->getPosImage(instance, value1, value2, value3, value4, value5) : 1;
}

int DevRenderActualProportion(QLUFactory *session, PlayerInstance instance, int keepAspect)
{
    QLUosAdapter *a = player(session, instance);
    if (!a)
        return 1;
    // The adapter's call gives no result to return, so 0 says only that the player was reached.
    a->renderActualProportion(instance, keepAspect);
    return 0;
}

int DevSetOsdString(QLUFactory *session, PlayerInstance instance, int slot, const OsdMark *mark)
{
    QLUosAdapter *a = player(session, instance);
    return a ? a->setOsdString(instance, slot, mark) : 1;
}

int DevRemoveOsdString(QLUFactory *session, PlayerInstance instance, int slot)
{
    QLUosAdapter *a = player(session, instance);
    return a ? a->removeOsdString(instance, slot) : 1;
}

TransferHandle DevStartDualTalk(QLUFactory *session, const TalkRequest *request)
{
    QLUosAdapter *a = loggedIn(session);
    return a && request ? a->startDualTalk(session->mLoginHandle, request) : nullptr;
}

void DevStopDualTalk(QLUFactory *session, TransferHandle talk)
{
    if (QLUosAdapter *a = loggedIn(session); a && talk)
        a->stopDualTalk(session->mLoginHandle, talk);
}

int DevOpenSound(QLUFactory *session, PlayerInstance instance, int value1, int value2)
{
    QLUosAdapter *a = player(session, instance);
    return a ? a->openSound(instance, value1, value2) : 1;
}

int DevCloseSound(QLUFactory *session, PlayerInstance instance, int value1, int value2)
{
    QLUosAdapter *a = player(session, instance);
    return a ? a->closeSound(instance, value1, value2) : 1;
}

int DevSetPlayVolume(QLUFactory *session, PlayerInstance instance, int volume, int value1,
                     int value2)
{
    QLUosAdapter *a = player(session, instance);
    return a ? a->setPlayVolume(instance, volume, value1, value2) : 1;
}

int DevGetPlayVolume(QLUFactory *session, PlayerInstance instance, int value1, int value2)
{
    QLUosAdapter *a = player(session, instance);
    // The volume and mute getters give 0 when there is no player, so a caller that must tell this
    // from a real 0 has to check the instance itself.
    return a ? a->getPlayVolume(instance, value1, value2) : 0;
}

int DevSetMute(QLUFactory *session, PlayerInstance instance, int mute, int value1, int value2)
{
    QLUosAdapter *a = player(session, instance);
    return a ? a->setMute(instance, mute, value1, value2) : 1;
}

int DevGetMute(QLUFactory *session, PlayerInstance instance, int value1, int value2)
{
    QLUosAdapter *a = player(session, instance);
    return a ? a->getMute(instance, value1, value2) : 0;
}

int DevSetMicPlayVolume(QLUFactory *session, int volume)
{
    // The microphone functions take neither a player instance nor a login handle; a session with
    // an adapter is enough.
    QLUosAdapter *a = adapterOf(session);
    return a ? a->setMicPlayVolume(volume) : 1;
}

int DevGetMicPlayVolume(QLUFactory *session)
{
    QLUosAdapter *a = adapterOf(session);
    return a ? a->getMicPlayVolume() : 0;
}

int DevSetMicMute(QLUFactory *session, int mute)
{
    QLUosAdapter *a = adapterOf(session);
    return a ? a->setMicMute(mute) : 1;
}

int DevGetMicMute(QLUFactory *session)
{
    QLUosAdapter *a = adapterOf(session);
    return a ? a->getMicMute() : 0;
}

bool DevQueryLog(QLUFactory *session, const LogQueryRequest *request)
{
    QLUosAdapter *a = adapterOf(session);
    // The login handle is not tested here, so a request on a session with handle 0 still reaches
    // the adapter, whose answer is returned.
    return a && request ? a->queryLog(session->mLoginHandle, request) : false;
}
