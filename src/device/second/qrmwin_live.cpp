// The second family's live-view tools: live streams, PTZ, colour
// parameters, sound, overlays and zoom, snapshots, local recording, talk.
#include "qrmwin.h"

#include "device/devicecustomevents.h"
#include "device/second/rmcommand.h"
#include "device/second/rmreplies.h"

#include "avapi/avapi.h"
#include "dodiv/dodivparams.h"

#include <QCoreApplication>
#include <QFile>
#include <QWidget>

#include <cstring>
#include <new>

namespace {

constexpr int VideoParamReplySize = 102400;
// The one parameter id queryParam and setParam accept. Both return 0 for any other id before a
// command is built.
constexpr qint32 ColourParamId = 508;

// Values setParam sends when the element's flag is 1. With any other flag all four are overwritten
// from the element, so the two sources never mix.
struct ColourDefault
{
    int bright = 33, chroma = 30, contrast = 30, satura = 29;
};

// The facade's PTZ codes and the family's; others are refused.
int ptzCodeOf(int code)
{
    // 0 doubles as the refusal, because ptzControl sends nothing for it. The two code sets overlap
    // (7 becomes 24, while 11 becomes 7), so a code must be mapped exactly once.
    switch (code) {
    case 1: case 2: case 3: case 4: return code;
    case 5: return 22;
    case 6: return 23;
    case 7: return 24;
    case 8: return 25;
    case 11: return 7;
    case 12: return 8;
    case 13: return 9;
    case 14: return 10;
    case 15: return 5;
    case 16: return 6;
    case 21: return 11;
    case 51: return 16;
    case 91: return 14;
    case 92: return 17;
    case 93: return 15;
    default: return 0;
    }
}

// Registered by registerDrawFun with its record as the user pointer. It posts instead of sending,
// so the receiver handles the redraw later in its own thread and the player's draw call is not
// held up. Qt owns and frees the posted event.
void onOsdDraw(void *record, int32_t, int32_t, int32_t)
{
    auto *r = static_cast<DrawCallbackRecord *>(record);
    if (r && r->receiver)
        QCoreApplication::postEvent(r->receiver, new QRMDrawRectEvent);
}

// Looks for the terminator within the array's own size, so a path that fills its whole buffer is
// refused before it is read as a C string.
bool terminated(const char *text, size_t size)
{
    return std::memchr(text, 0, size) != nullptr;
}

} // namespace

// The library's play handle becomes the key of everything that follows: it is stored in the
// context, in mStreams through addStream, and in the returned handle's playerInstance. The caller
// gives the returned handle back to stopPreview, which frees it.
PlayHandle *QRMWin::startPreview(DevLibHandle login, const PreviewRequest *request,
                                 const PreviewWindow *window)
{
    if (!login || !request || !window || !window->window)
        return nullptr;
    auto *context = new (std::nothrow) StreamContext(this, StreamContext::Live);
    auto *handle = new (std::nothrow) PlayHandle;
    // Either allocation may have failed alone. Deleting a null pointer does nothing, so both can
    // be released without further checks.
    if (!context || !handle) {
        delete context;
        delete handle;
        return nullptr;
    }
    // A live stream posts no connection events: its target has no user value.
    context->target.set(request->receiver, 0);
    RmCommand play("REALPLAY");
    Json::Value &p = play.param();
    p["HDEV"] = login;
    p["CHANNEL"] = quint32(request->channel);
    // Only the low byte goes out: a stream type of 0x101 is sent as 1.
    p["STREAMTYPE"] = request->streamType & 0xff;
    // The context travels with the command as the callback's user pointer, so it has to exist
    // before send and must outlive the stream.
    play.setCallback(context);
    p["HWND"] = RmCommand::address(window->window);
    quint32 playHandle = 0;
    // A command that succeeds but returns handle 0 counts as a failure too. The context is not in
    // mStreams yet, so it is deleted here and not through dropStream.
    if (!play.send(&playHandle) || !playHandle) {
        delete context;
        delete handle;
        return nullptr;
    }
    context->handle = playHandle;
    // A missing decoder does not fail the preview; only the sound call on window 0 is skipped.
    context->decoder = queryDecoder(playHandle);
    if (context->decoder)
        NAV_SetSound(context->decoder, 0, 1);
    addStream(context);
    handle->playerInstance = qint32(playHandle);
    // Unlike the context's target, the handle's target keeps the caller's user value.
    handle->target.set(request->receiver, request->userValue);
    return handle;
}

// The stream is stopped in the library before its context is dropped, because the callback works
// on that context. The result of the stop is ignored, so the local state goes even when the
// command fails. The handle is invalid after this call.
void QRMWin::stopPreview(DevLibHandle login, PlayHandle *handle)
{
    if (!login || !handle || !handle->playerInstance)
        return;
    RmCommand stop("REALPLAYSTOP");
    stop.param()["HPLAY"] = quint32(handle->playerInstance);
    stop.send();
    dropStream(quint32(handle->playerInstance));
    delete handle;
}

// Returns 0 for success and 1 for failure, the reverse of queryParam and setParam.
int QRMWin::ptzControl(DevLibHandle login, int code, const void *record)
{
    const int mapped = ptzCodeOf(code);
    if (!login || !record || !mapped)
        return 1;
    // The channel is the first four bytes of the record, which must be at least that long. Copying
    // them makes no assumption about the record's alignment.
    quint32 channel = 0;
    std::memcpy(&channel, record, sizeof channel);
    RmCommand ptz("CONTROLPTZ");
    Json::Value &p = ptz.param();
    p["HDEV"] = login;
    p["CHANNEL"] = channel;
    p["PTZCMD"] = quint32(mapped);
    return ptz.send() ? 0 : 1;
}

// Fetches the colour arrays in one reply, then hands the callback a single element, for the lowest
// channel set in the mask. Returns 1 only when the callback ran.
int QRMWin::queryParam(DevLibHandle login, const ParamQueryRequest *request)
{
    if (!login || !request || !request->element_callback || !request->user ||
        request->param_id != ColourParamId || !request->condition)
        return 0;
    RmCommand query("GETVIDEOPARAM");
    query.param()["HDEV"] = login;
    if (!query.send(nullptr, VideoParamReplySize))
        return 0;
    // The condition is read as a channel mask and only its first word counts, so channels 0 to 31
    // can be asked for.
    const auto *header = static_cast<const DODivChannelMask *>(request->condition);
    const quint32 mask = header->mask[0];
    const Json::Value &r = query.response();
    const quint32 count = rm::uintOf(r["COUNT"]);
    // The limit of 32 keeps the shift below within the width of the mask, whatever COUNT says.
    // With mask 4 and COUNT 4, entry 2 is reported; with COUNT 2 nothing matches and the result is
    // 0.
    for (quint32 i = 0; i < count && i < 32; ++i) {
        if (!(mask & (1u << i)))
            continue;
        DODivColorRecord element;
        std::memset(&element, 0, sizeof element);
        element.size = sizeof element;
        // This field carries the mask, not the index: channel 2 is reported as 4. setParam reads
        // it back the same way, so an element from here can be changed and passed on to it.
        element.channel = qint32(mask);
        // A name that is absent, not an array or too short gives 0. Values are narrowed to eight
        // bits.
        auto at = [&r, i](const char *name) {
            const Json::Value &a = r[name];
            return quint8(a.isArray() && i < a.size() ? rm::uintOf(a[i]) : 0);
        };
        element.hue = at("CHORMA");
        element.brightness = at("BRIGHT");
        element.contrast = at("CONTRAST");
        element.saturation = at("SATURA");
        // The element lives on this stack frame, so the callback has to copy whatever it wants to
        // keep.
        request->element_callback(&element, request->user);
        return 1;
    }
    return 0;
}

// Returns 1 when the device accepted the command, otherwise 0. The elements buffer must hold at
// least one whole DODivColorRecord, since a full record is copied from it.
int QRMWin::setParam(DevLibHandle login, const ParamSetRequest *request)
{
    if (!login || !request || !request->elements || request->paramId != ColourParamId)
        return 0;
    DODivColorRecord element;
    std::memcpy(&element, request->elements, sizeof element);
    const quint32 mask = quint32(element.channel);
    RmCommand set("SETVIDEOPARAM");
    Json::Value &p = set.param();
    p["HDEV"] = login;
    p["CHANNEL"] = qint32(mask);
    // Only the lowest set channel is written, at its own index in each array. For mask 4 the value
    // lands at index 2, and JsonCpp fills the entries before it with null.
    for (quint32 i = 0; i < 32; ++i) {
        if (!(mask & (1u << i)))
            continue;
        ColourDefault v;
        if (element.flag != 1) {
            v.bright = element.brightness;
            v.chroma = element.hue;
            v.contrast = element.contrast;
            v.satura = element.saturation;
        }
        p["BRIGHT"][i] = v.bright;
        // Hue travels as CHORMA in both directions; queryParam uses the same pairing, and the two
        // must stay matched.
        p["CHORMA"][i] = v.chroma;
        p["CONTRAST"][i] = v.contrast;
        p["SATURA"][i] = v.satura;
        break;
    }
    return set.send() ? 1 : 0;
}

// Returns 0 for success. For a local file the instance is itself the player; otherwise the decoder
// is looked up and the window index picks the member within a group's shared decoder.
int QRMWin::openSound(PlayerInstance instance, int marker, int)
{
    if (!instance)
        return 1;
    if (marker == LocalFileMarker)
        return NAV_SetSound(quint32(instance), 0, 1) == 0 ? 0 : 1;
    const int index = windowIndexOf(instance);
    // A negative index means the group has no such slot. It is turned into decoder 0, so one check
    // covers both failures.
    const quint32 decoder = index < 0 ? 0 : decoderOf(instance);
    if (!decoder)
        return 1;
    NAV_SetSound(decoder, index, 1);
    return 0;
}

int QRMWin::closeSound(PlayerInstance instance, int marker, int)
{
    if (!instance)
        return 1;
    if (marker == LocalFileMarker) {
        NAV_SetSound(quint32(instance), 0, 0);
        return 0;
    }
    const int index = windowIndexOf(instance);
    const quint32 decoder = index < 0 ? 0 : decoderOf(instance);
    if (!decoder)
        return 1;
    NAV_SetSound(decoder, index, 0);
    return 0;
}

int QRMWin::setPlayVolume(PlayerInstance instance, int volume, int, int)
{
    // The unsigned cast rejects negative volumes with the same comparison: -1 becomes 4294967295.
    if (!instance || unsigned(volume) > 100)
        return 1;
    // The call takes no player, so the volume is not tied to the instance given.
    NAV_SetVolume(volume);
    return 0;
}

// A null function removes the registration; any other adds one. The user value must point to a
// QObject, because redraws reach it as events. In a group, a non-negative window index also proves
// that the instance is a slot number, so it can index mSyncDrawCallbacks.
int QRMWin::registerDrawFun(PlayerInstance instance, DevDrawFun fun, void *user, QWidget *)
{
    const int index = instance ? windowIndexOf(instance) : -1;
    const quint32 decoder = index < 0 ? 0 : decoderOf(instance);
    if (!decoder)
        return 1;
    if (!fun) {
        // The player must let go of the record before it is deleted, or a draw in between would
        // use freed memory.
        NAV_RegisterOSDCallBack(decoder, index, nullptr, nullptr);
        if (mSyncMode) {
            QMutexLocker lock(&mSyncDrawMutex);
            delete mSyncDrawCallbacks[size_t(instance)];
            mSyncDrawCallbacks[size_t(instance)] = nullptr;
        } else {
            QMutexLocker lock(&mDrawMutex);
            // take yields null when nothing was registered, and deleting null is harmless.
            delete mDrawCallbacks.take(quint32(instance));
        }
        return 0;
    }
    auto *record = new (std::nothrow) DrawCallbackRecord;
    if (!record)
        return 1;
    // The caller's user value is the receiver of the redraw events.
    record->receiver = static_cast<QObject *>(user);
    record->callback = fun;
    NAV_RegisterOSDCallBack(decoder, index, &onOsdDraw, record);
    // The file player keeps an earlier record until the player goes; it is
    // only forgotten here.
    if (mSyncMode) {
        QMutexLocker lock(&mSyncDrawMutex);
        mSyncDrawCallbacks[size_t(instance)] = record;
    } else {
        QMutexLocker lock(&mDrawMutex);
        mDrawCallbacks.insert(quint32(instance), record);
    }
    return 0;
}

bool QRMWin::hasDrawRegistration(qint32 player)
{
    if (mSyncMode) {
        QMutexLocker lock(&mSyncDrawMutex);
        // The range check comes first because the player number is used directly as the array
        // index.
        return player >= 1 && player < SyncSlotCount && mSyncDrawCallbacks[size_t(player)];
    }
    QMutexLocker lock(&mDrawMutex);
    return mDrawCallbacks.contains(quint32(player));
}

// A zero width or height switches the zoom off, and the rectangle is then not read. Zooming in
// needs a rectangle and an earlier registerDrawFun for the same instance.
int QRMWin::adjustViewArea(PlayerInstance instance, const DevRect *rect, int width, int height,
                           int)
{
    const int index = instance ? windowIndexOf(instance) : -1;
    const quint32 decoder = index < 0 ? 0 : decoderOf(instance);
    if (!decoder)
        return 1;
    const bool zoom = width != 0 && height != 0;
    NAV_Rect percent = {0, 0, 0, 0};
    if (zoom) {
        if (!rect || !hasDrawRegistration(instance))
            return 1;
        // Pixels become whole percentages of the view: with a width of 704, x1 176 and x2 528 give
        // 25 and 75. The conversion cuts towards zero, so an overshoot of less than one percent on
        // either side still passes the check below.
        percent.left = int(rect->x1 * 100.0 / width);
        percent.right = int(rect->x2 * 100.0 / width);
        percent.top = int(rect->y1 * 100.0 / height);
        percent.bottom = int(rect->y2 * 100.0 / height);
        if (percent.right > 100 || percent.bottom > 100 || percent.left < 0 || percent.top < 0)
            return 1;
    }
    return NAV_Zoom(decoder, index, zoom ? 1 : 0, &percent, 0) == 0 ? 0 : 1;
}

// Takes one of three routes: a group member through the shared decoder and its window index, a
// local file through its own player, and any other stream through a library command.
int QRMWin::capturePicture(PlayerInstance instance, const CaptureRequest *request)
{
    if (!instance || !request || !request->path[0] ||
        !terminated(request->path, sizeof request->path))
        return 1;
    if (mSyncMode) {
        const SyncSlot *slot = syncSlot(instance);
        const quint32 decoder = slot ? decoderOf(instance) : 0;
        if (!decoder)
            return 1;
        NAV_CapturePicture(decoder, slot->windowIndex, request->path);
        return 0;
    }
    if (captureSource(*request) == LocalFileMarker) {
        NAV_CapturePicture(quint32(instance), 0, request->path);
        return 0;
    }
    RmCommand capture("CAPTUREPIC");
    capture.param()["HPLAY"] = quint32(instance);
    capture.param()["FILENAME"] = request->path;
    return capture.send() ? 0 : 1;
}

// All members of a group share one context, found under the group's play handle, and each has its
// own file slot there: player 3 uses slot 2. Outside a group the player is the key and slot 0 is
// used.
bool QRMWin::withRecordFile(qint32 player, const std::function<bool(QFile *&)> &use)
{
    quint32 key = quint32(player);
    int slot = 0;
    if (mSyncMode) {
        if (!groupStarted() || !syncSlot(player))
            return false;
        key = quint32(mSyncHandle->playerInstance);
        slot = player - 1;
    }
    // The stream lock is taken before the context's file lock; taking them the other way round
    // elsewhere could deadlock. Both are held while use runs, so use must not call anything that
    // locks either again.
    QMutexLocker lock(&mStreamMutex);
    StreamContext *context = mStreams.value(key);
    if (!context)
        return false;
    QMutexLocker files(&context->filesMutex);
    // The slot is passed by reference, so use can fill or clear it.
    return use(context->recordFiles[size_t(slot)]);
}

// Stream kind 0 lets the library write the recording, and kind 1 opens a raw file in the stream's
// context. stopLocalRecord must be called with the same kind.
int QRMWin::startLocalRecordFile(PlayerInstance instance, const LocalRecordRequest *request,
                                 DevLibHandle login)
{
    if (!instance || !request || !login ||
        !terminated(request->recordPath, sizeof request->recordPath))
        return 1;
    const QString path = QString::fromUtf8(request->recordPath);
    if (request->streamKind == 0) {
        RmCommand record("RECORDSTART");
        record.param()["HPLAY"] = quint32(instance);
        // Backslashes become slashes, so C:\rec\a.avi is sent as C:/rec/a.avi. The raw file below
        // takes the path unchanged.
        record.param()["FILENAME"] = QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'))
                                         .toStdString();
        return record.send() ? 0 : 1;
    }
    if (request->streamKind != 1)
        return 1;
    const bool done = withRecordFile(instance, [&path](QFile *&file) {
        // A second start while a raw file is open reports success, and its new path is not used.
        if (file)
            return true; // the first file is kept
        auto *opened = new (std::nothrow) QFile(path);
        // Append keeps what an existing file already holds.
        if (!opened || !opened->open(QIODevice::WriteOnly | QIODevice::Append)) {
            delete opened;
            return false;
        }
        file = opened;
        return true;
    });
    return done ? 0 : 1;
}

int QRMWin::stopLocalRecord(PlayerInstance instance, qint64 *, qint64 *, int kind, int)
{
    if (!instance)
        return 1;
    if (kind == 0) {
        RmCommand stop("RECORDSTOP");
        stop.param()["HPLAY"] = quint32(instance);
        return stop.send() ? 0 : 1;
    }
    if (kind != 1)
        return 1;
    // Deleting the QFile flushes and closes it. Clearing the slot lets a later start open a new
    // file. Stopping with no file open also succeeds, as long as the stream exists.
    const bool done = withRecordFile(instance, [](QFile *&file) {
        delete file;
        file = nullptr;
        return true;
    });
    return done ? 0 : 1;
}

// The returned object stands for the running talk. It is allocated before the command, so a talk
// is not started without a handle to return.
TransferHandle QRMWin::startDualTalk(DevLibHandle login, const TalkRequest *)
{
    if (!login)
        return nullptr;
    auto *talk = new (std::nothrow) RmTalk;
    if (!talk)
        return nullptr;
    RmCommand start("TALKSTART");
    start.param()["HDEV"] = login;
    if (!start.send()) {
        delete talk;
        return nullptr;
    }
    return talk;
}

// The device is told by login alone. The handle must come from startDualTalk, since it is cast
// back to that type and deleted.
void QRMWin::stopDualTalk(DevLibHandle login, TransferHandle talk)
{
    if (!login || !talk)
        return;
    RmCommand stop("TALKSTOP");
    stop.param()["HDEV"] = login;
    stop.send();
    delete static_cast<RmTalk *>(talk);
}
