// The second family's adapter: login, device information, decoders, the
// library callback and the end of everything at logout. Live-view tools are
// in qrmwin_live.cpp, recordings and local files in qrmwin_media.cpp.
#include "qrmwin.h"

#include "device/devicecustomevents.h"
#include "device/deviceoptions.h"
#include "device/second/qthreadworker.h"
#include "device/second/rmcommand.h"
#include "device/second/rmreplies.h"

#include "dodiv/dodiv.h"
#include "napi/napi.h"
#include "napi/napijson.h"

#include <QCoreApplication>
#include <QFile>
#include <QtEndian>

#include <cstring>
#include <new>

namespace {

constexpr int DevInfoSize = 1232;
constexpr int ChannelInfoReplySize = 10240;

void postConnectEvent(StreamContext *context, int code)
{
    context->target.post(
        [code](QObject *, qintptr user) -> QEvent * {
            return new (std::nothrow) QConnectEvent(ConnectStatusEventType, code, user);
        },
        Qt::NormalEventPriority, true);
}

// The library's session ends with a refusal of the device's: it is said as
// the maker's library says a refused login it gave up, a changed
// certificate as such, a wrong password and an unknown user by their codes
// and any other code of the device's as refused.
void postRefusal(EventTarget &target, int code)
{
    switch (code) {
    case NAPI_REFUSED_CERTIFICATE:
        postCertificateRefusal(target);
        return;
    case DODIV_STATUS_WRONG_PASSWORD:
    case DODIV_STATUS_NO_SUCH_USER:
        break;
    default:
        code = DODIV_STATUS_REFUSED;
        break;
    }
    postLoginRefusal(target, code);
}

// Handles one JSON notice by its KEY: FRAMEINFO only updates the position kept in the context,
// while ALARMINFO posts one event for each alarm. Text that does not parse and other keys are
// dropped.
void onNotice(StreamContext *context, const void *data, int32_t length)
{
    if (!data || length <= 0)
        return;
    Json::Value notice;
    if (!napi::parseObject(std::string_view(static_cast<const char *>(data), size_t(length)),
                           &notice))
        return;
    // JsonCpp's asString fails on an array or object, so a KEY that is not a string counts as
    // empty.
    const std::string key = notice["KEY"].isString() ? notice["KEY"].asString() : std::string();
    const Json::Value &param = notice["PARAM"];
    if (key == "FRAMEINFO") {
        if (context->mode == StreamContext::Playback ||
            context->mode == StreamContext::SyncPlayback) {
            // A notice without a readable time leaves the last known position in place.
            if (const auto us = rm::frameTimeOf(param))
                context->playTime = quint64(*us);
        } else if (context->mode == StreamContext::LocalFile && param.isObject() &&
                   param.isMember("TOTALSEC") && param.isMember("CURSEC")) {
            context->totalSeconds = rm::uintOf(param["TOTALSEC"]);
            context->currentSecond = rm::uintOf(param["CURSEC"]);
        }
        return;
    }
    if (key == "ALARMINFO") {
        for (const rm::AlarmEvent &alarm : rm::alarmsOf(param)) {
            // The alarm is captured by reference, so the event has to be built before the loop
            // moves on.
            context->target.post([&alarm](QObject *, qintptr user) -> QEvent * {
                return new (std::nothrow) QAlaramEvent(AlarmEventType, alarm.code, user,
                                                       alarm.record.constData(),
                                                       int(alarm.record.size()));
            });
        }
    }
}

// Writes stream data to the open record file of its slot. Plain playback uses slot 0 whatever the
// index says; synchronous playback takes the index as the slot, so index 2 writes to
// recordFiles[2]. In other modes the slot stays -1 and the data is dropped.
void appendData(StreamContext *context, const void *data, int32_t length, int32_t index)
{
    int slot = -1;
    if (context->mode == StreamContext::Playback)
        slot = 0;
    else if (context->mode == StreamContext::SyncPlayback)
        slot = index;
    if (slot < 0 || slot >= StreamContext::RecordFileSlots || !data || length <= 0)
        return;
    // Held through the write, so that closeRecordFiles cannot delete the file in the middle of it.
    QMutexLocker lock(&context->filesMutex);
    QFile *file = context->recordFiles[size_t(slot)];
    if (file && file->isOpen())
        file->write(static_cast<const char *>(data), length);
}

} // namespace

StreamContext::~StreamContext()
{
    closeRecordFiles();
}

void StreamContext::closeRecordFiles()
{
    QMutexLocker lock(&filesMutex);
    // Taken by reference so that the slot itself becomes null, and a later close or appendData
    // finds no file there.
    for (QFile *&file : recordFiles) {
        delete file; // closes it
        file = nullptr;
    }
}

QRMWin::~QRMWin()
{
    releaseAll();
    if (mProgressWorker) {
        mProgressWorker->stopWork();
        delete mProgressWorker;
        mProgressWorker = nullptr;
    }
    delete mSyncHandle;
    for (SyncSlot *&slot : mSyncSlots) {
        delete slot;
        slot = nullptr;
    }
}

// The library's entry point: user is the StreamContext registered with the command. The meaning of
// index depends on the type: the record slot for data, the refusal code for NAPI_CB_REFUSED.
int32_t QRMWin::onJsonCallback(int32_t type, void *user, const void *data, int32_t length,
                               int32_t index)
{
    auto *context = static_cast<StreamContext *>(user);
    if (!context)
        return 0;
    switch (type) {
    case NAPI_CB_DATA:
        appendData(context, data, length, index);
        break;
    case NAPI_CB_NOTICE:
        onNotice(context, data, length);
        break;
    case NAPI_CB_REFUSED:
        // A reconnection refused: the session has ended and is not tried
        // again; a changed certificate makes the device offer its trust.
        if (context->adapter)
            postRefusal(context->target, index);
        break;
    case NAPI_CB_LOST:
        if (context->adapter)
            postConnectEvent(context, 105);
        break;
    case NAPI_CB_CONNECTED:
        if (context->adapter)
            postConnectEvent(context, 101);
        break;
    // Both types are reported as play status 11, with 0 in place of the receiver's user value.
    case NAPI_CB_END:
    case 15:
        context->target.post([](QObject *, qintptr) -> QEvent * {
            return new (std::nothrow) QConnectEvent(PlayStatusEventType, 11, 0);
        });
        break;
    default:
        break;
    }
    return 0;
}

// Returns the session handle, or 0 on failure. The context is made before the command is sent
// because it is both the callback's user pointer and the target for a refusal. Each failure after
// that deletes it and clears mLoginContext.
DevLibHandle QRMWin::connectionStartEx(const DevLoginBlockEx *block)
{
    if (!block)
        return 0;
    const DevLoginBlock &b = block->basic;
    delete mLoginContext;
    mLoginContext = new (std::nothrow) StreamContext(this, StreamContext::Login);
    if (!mLoginContext)
        return 0;
    mLoginContext->target.set(b.receiver, b.userValue);
    // Its devices always speak TLS: their pins are kept with the maker's.
    if (!pinsAllowLogin(mLoginContext->target, true)) {
        delete mLoginContext;
        mLoginContext = nullptr;
        return 0;
    }
    RmCommand login("LOGIN");
    Json::Value &p = login.param();
    p["DEVTYPE"] = 0;
    // JsonCpp does not accept a null char pointer as a string, so a missing address, user or
    // password goes out as an empty one.
    p["DEVIP"] = b.address ? b.address : "";
    p["DEVPORT"] = b.port;
    p["USERNAME"] = b.user ? b.user : "";
    p["PASSWORD"] = b.password ? b.password : "";
    login.setCallback(mLoginContext);
    p["BLOCK"] = 0;
    p["CLIENTID"] = 0;
    quint32 handle = 0;
    int32_t error = 0;
    // A send that succeeds but leaves the handle at 0 is a failure too. The refusal is posted
    // before the context is deleted, since the target lives in it; with no positive error word,
    // the returned 0 is the only sign.
    if (!login.send(&handle, 0, &error) || !handle) {
        // The first attempt refused: the error word is the refusal's code.
        if (error > 0)
            postRefusal(mLoginContext->target, error);
        delete mLoginContext;
        mLoginContext = nullptr;
        return 0;
    }
    mLoginContext->handle = handle;
    return handle;
}

void QRMWin::connectionStop(DevLibHandle *login)
{
    if (!login)
        return;
    // No callback of the login or its streams runs once this returned.
    RmCommand logout("LOGOUT");
    logout.param()["HDEV"] = *login;
    logout.send();
    *login = 0;
    // The contexts may go only after LOGOUT, because until then the library can still hand their
    // pointers to onJsonCallback.
    releaseAll();
}

// Runs from connectionStop and again from the destructor; whatever it frees is also nulled or
// emptied, so a second run finds nothing to free.
void QRMWin::releaseAll()
{
    delete mLoginContext;
    mLoginContext = nullptr;
    QMap<quint32, StreamContext *> streams;
    {
        QMutexLocker lock(&mStreamMutex);
        // The map is emptied under the lock and the contexts are deleted after it, so their
        // destructors, which wait for filesMutex, do not hold up mStreamMutex.
        streams.swap(mStreams);
    }
    qDeleteAll(streams);
    {
        QMutexLocker lock(&mDrawMutex);
        qDeleteAll(mDrawCallbacks);
        mDrawCallbacks.clear();
    }
    QMutexLocker lock(&mSyncDrawMutex);
    for (DrawCallbackRecord *&record : mSyncDrawCallbacks) {
        delete record;
        record = nullptr;
    }
}

// The buffer needs room for DevInfoSize bytes, which are cleared before the device is asked; after
// a failed query it therefore holds zeros. Returns 0 for success.
int QRMWin::getDevInfo(DevLibHandle login, void *buffer, int)
{
    if (!login || !buffer)
        return 1;
    auto *block = static_cast<uchar *>(buffer);
    std::memset(block, 0, DevInfoSize);
    RmCommand info("GETCHANNELINFO");
    info.param()["HDEV"] = login;
    if (!info.send(nullptr, ChannelInfoReplySize))
        return 1;
    const quint8 count = quint8(rm::uintOf(info.response()["COUNT"]));
    // One bit per channel from bit 0: a count of 4 gives 0x0f. Shifting a 32-bit value by 32 is
    // undefined, so 32 channels or more take the full mask directly.
    const quint32 mask = count >= 32 ? 0xffffffffu : (1u << count) - 1;
    block[166] = count;
    // The channels that may be viewed live and played back.
    qToLittleEndian<quint32>(mask, block + 124);
    qToLittleEndian<quint32>(mask, block + 128);
    block[140] = 1;
    block[141] = 1;
    block[144] |= 0x07;
    return 0;
}

quint32 QRMWin::queryDecoder(quint32 play)
{
    if (!play)
        return 0;
    RmCommand decoder("GETDECODER");
    decoder.param()["HPLAY"] = play;
    quint32 handle = 0;
    return decoder.send(&handle) ? handle : 0;
}

// Finds the decoder behind a player. Outside sync mode the player number is itself the stream's
// key; in sync mode the group's stream serves every player, so player 3 in a group with instance
// 57 looks up 57. Returns 0 when the group has not started or the stream is unknown.
quint32 QRMWin::decoderOf(qint32 player)
{
    if (!player)
        return 0;
    quint32 key = quint32(player);
    if (mSyncMode) {
        if (!mSyncHandle || mSyncHandle->playerInstance == GroupNotStarted)
            return 0;
        key = quint32(mSyncHandle->playerInstance);
    }
    // Held during the query as well, so that dropStream or releaseAll cannot free the context
    // while its decoder is filled in.
    QMutexLocker lock(&mStreamMutex);
    StreamContext *context = mStreams.value(key);
    if (!context)
        return 0;
    // The decoder is asked for once and then kept; a failed query leaves 0, so the next call asks
    // again.
    if (!context->decoder)
        context->decoder = queryDecoder(key);
    return context->decoder;
}

// Takes ownership of the context, whose handle must already be set. A context stored earlier under
// that handle is deleted, so the same one must not be added twice.
void QRMWin::addStream(StreamContext *context)
{
    QMutexLocker lock(&mStreamMutex);
    delete mStreams.value(context->handle);
    mStreams.insert(context->handle, context);
}

// An unknown handle yields null from take, and deleting null does nothing.
void QRMWin::dropStream(quint32 handle)
{
    StreamContext *context = nullptr;
    {
        QMutexLocker lock(&mStreamMutex);
        context = mStreams.take(handle);
    }
    delete context;
}

// Slots are numbered from 1: player 0, a negative one, or one from SyncSlotCount up gives null, as
// does an empty slot.
SyncSlot *QRMWin::syncSlot(qint32 player) const
{
    return player >= 1 && player < SyncSlotCount ? mSyncSlots[size_t(player)] : nullptr;
}

// Outside sync mode the window is always 0; in sync mode -1 means that the player has no slot, so
// callers must check before using it as an index.
int QRMWin::windowIndexOf(qint32 player) const
{
    if (!mSyncMode)
        return 0;
    const SyncSlot *slot = syncSlot(player);
    return slot ? slot->windowIndex : -1;
}

// The group's handle can exist before its playback does, so the instance is tested as well, as in
// decoderOf.
bool QRMWin::groupStarted() const
{
    return mSyncHandle && mSyncHandle->playerInstance != GroupNotStarted;
}
