/*
 * Carries what the libraries report on their threads over to Qt receivers and players. Each
 * function casts its user pointer back to the record registered with the operation. Stream data
 * goes straight into the player instance, while reports become events built inside
 * EventTarget::post, which supplies the receiver and its user value. Record search items are the
 * exception and are sent synchronously. A decoded picture takes two calls: onAllocRGBImage creates
 * the event that holds the pixels, and onRGBImageReady posts or deletes it.
 */
#include "makercallbacks.h"

#include "device/devicecustomevents.h"
#include "device/maker/makerhandles.h"
#include "device/maker/makerrules.h"
#include "device/maker/qluwin.h"

#include <cstdlib>
#include <new>

namespace maker {

namespace {

// Above Qt::NormalEventPriority, which is 0.
constexpr int HighPriority = 1;

// Makes the event in the target's lock, with its receiver's user value.
template <typename Event, typename... Args> auto make(Args... args)
{
    // The arguments are captured by value, and the user value is passed last, so this suits only
    // events whose constructor ends with it. A failed allocation yields null.
    return [=](QObject *, qintptr user) -> QEvent * {
        return new (std::nothrow) Event(args..., user);
    };
}

// A user value of 0 counts as no receiver, and the item is dropped. The event can live on the
// stack because sendEvent returns only after it was handled.
void sendRecordItem(int type, const void *item, int size, void *user)
{
    auto *context = static_cast<RecordSearchContext *>(user);
    if (!item || !context || !context->receiver || !context->userValue)
        return;
    // Delivered before the search returns, in the searching thread, which is
    // the receiver's own.
    QDevDataEvent event(type, item, size, context->userValue);
    QCoreApplication::sendEvent(context->receiver, &event);
}

} // namespace

void onConnectStatus(int code, void *user)
{
    auto *adapter = static_cast<QLUWin *>(user);
    if (!adapter)
        return;
    EventTarget &target = adapter->connectionTarget();
    // The code's range picks the event: 42 becomes a status event, 203 a notice, 303 a play event.
    // A code such as 150 maps to 0 and is dropped.
    switch (connectEventType(code)) {
    case ConnectStatusEventType:
        target.post([code](QObject *, qintptr value) -> QEvent * {
            return new (std::nothrow) QConnectEvent(ConnectStatusEventType, code, value);
        });
        break;
    case ConnectNoticeEventType:
        target.post(
            [code](QObject *, qintptr value) -> QEvent * {
                return new (std::nothrow) QConnectEvent(ConnectNoticeEventType, code, value);
            },
            Qt::NormalEventPriority, true);
        break;
    case PlayEventType:
        target.post(make<QPlayEvent>(code));
        break;
    default:
        break;
    }
}

void onAlarmData(int type, const void *data, int length, void *user)
{
    auto *adapter = static_cast<QLUWin *>(user);
    if (!adapter)
        return;
    // Only the low 16 bits choose the event class; the event still gets the full type. 0x20005,
    // for example, is compared as 5 but passed on as 0x20005.
    const int kind = type & 0xffff;
    adapter->connectionTarget().post([=](QObject *, qintptr value) -> QEvent * {
        if (kind == DODIV_DATA_PEA_ALARM || kind == DODIV_DATA_OSC_ALARM)
            return new (std::nothrow) QInAnalysisEvent(type, value, data, length);
        return new (std::nothrow) QAlaramEvent(AlarmEventType, type, value, data, length);
    });
}

int onSearchDevice(const DODivSearchRecord *record, void *user)
{
    auto *context = static_cast<SearchContext *>(user);
    if (!context)
        return 0;
    // A null record is posted too, with size 0, so the receiver learns that the search ended. The
    // post must come before the release below, after which the context may be gone.
    const bool posted = context->target.post([record](QObject *, qintptr value) -> QEvent * {
        return new (std::nothrow)
            QDevDataEvent(SearchDeviceEventType, record, record ? int(sizeof *record) : 0, value);
    });
    // The library's closing call: it lets go of the context.
    if (!record && context->release())
        delete context;
    return posted ? 1 : 0;
}

int onPreviewFrame(const void *data, int length, void *user)
{
    auto *handle = static_cast<PlayHandle *>(user);
    if (!handle || !handle->playerInstance)
        return 0;
    // Feeds the player directly from the network thread, with no event in between. stopPreview
    // must therefore end the stream before it destroys the player.
    return RODedeInputNetFrame(handle->playerInstance, data, length);
}

int onRecordPlayFrame(const void *data, int length, void *user)
{
    auto *handle = static_cast<PlayHandle *>(user);
    if (!handle || !handle->playerInstance)
        return 0;
    // Only a full player makes the library repeat the frame. Any other error counts as taken, so a
    // frame the player rejects is not offered again and again.
    return RODedeInputNetFrame(handle->playerInstance, data, length) == RODEDE_E_FULL ? 0 : 1;
}

void onPreviewStatus(int code, void *user)
{
    if (auto *handle = static_cast<PlayHandle *>(user)) {
        handle->target.post([code](QObject *, qintptr value) -> QEvent * {
            return new (std::nothrow) QPreviewStatus(PreviewStatusEventType, code, value);
        });
    }
}

void onUpgradeProgress(int code, const void *data, void *user)
{
    // The user pointer is the EventTarget itself here, without a record around it. The final 0
    // fills the extra value that onDownloadProgressEx passes on.
    if (auto *target = static_cast<EventTarget *>(user)) {
        target->post([=](QObject *, qintptr value) -> QEvent * {
            return new (std::nothrow) QFileEvent(UpgradeProgressEventType, code, data, value, 0);
        });
    }
}

void onDownloadProgress(int code, const void *data, void *user)
{
    // Both download callbacks end in the same event type; this one has no extra value and reports
    // 0.
    onDownloadProgressEx(code, data, 0, user);
}

void onDownloadProgressEx(int code, const void *data, int extra, void *user)
{
    if (auto *handle = static_cast<DownloadHandle *>(user)) {
        handle->target.post([=](QObject *, qintptr value) -> QEvent * {
            return new (std::nothrow)
                QFileEvent(DownloadProgressEventType, code, data, value, extra);
        });
    }
}

void onRecordSearchItem(const void *item, void *context)
{
    // The library passes no size, so it comes from the record type; the day variant below does the
    // same with its own type.
    sendRecordItem(RecordSearchItemEventType, item, int(sizeof(DODivRecordItem)), context);
}

void onRecordSearchDay(const void *item, void *context)
{
    sendRecordItem(RecordSearchDayEventType, item, int(sizeof(DODivRecordDay)), context);
}

void onTalkData(const void *data, int length, void *user)
{
    auto *handle = static_cast<TalkHandle *>(user);
    if (!handle)
        return;
    // Data with a length is sound for the player. A null pointer or a zero length means the device
    // ended the talk, which the receiver gets as an event.
    if (data && length) {
        RODedeInputNetFrame(handle->playerInstance, data, length);
        return;
    }
    handle->target.post(make<QTalkEvent>(int(QTalkEvent::DeviceEndedTalk)));
}

void onQueryLog(const void *data, int length, void *user)
{
    if (auto *query = static_cast<LogQuery *>(user))
        query->adapter->deliverLogReply(query, data, length);
}

void onParamHead(int paramId, const void *head, int size, void *user)
{
    if (auto *adapter = static_cast<QLUWin *>(user)) {
        adapter->connectionTarget().post([=](QObject *, qintptr value) -> QEvent * {
            // A null head is still posted, with size 0, so the receiver is not left waiting for a
            // reply.
            return new (std::nothrow) QParamReplyEvent(paramId, value, head, head ? size : 0);
        });
    }
}

void onRemoteReply(int command, const void *data, int length, void *user)
{
    if (auto *adapter = static_cast<QLUWin *>(user))
        adapter->dispatchReply(command, data, length);
}

void onPreviewMessage(int32_t code, void *user)
{
    if (auto *handle = static_cast<PlayHandle *>(user)) {
        handle->target.post(
            [code](QObject *, qintptr) -> QEvent * {
                // This event carries no user value, unlike the status event of onPreviewStatus.
                return new (std::nothrow) QPreviewStatus(PreviewMessageEventType, code);
            },
            HighPriority, true);
    }
}

void onPlayMessage(int32_t code, void *user)
{
    auto *handle = static_cast<PlayHandle *>(user);
    if (!handle)
        return;
    // The player drained what it refused: the stream goes on whoever
    // listens.
    if (code == RODEDE_MSG_NEED_DATA) {
        // Read once into a local, so the handle tested is the handle used. Zero means there is no
        // network stream to ask for more.
        if (const DevLibHandle stream = handle->networkHandle)
            DODivReqRecordData(stream);
        return;
    }
    handle->target.post(
        [code](QObject *, qintptr value) -> QEvent * {
            return new (std::nothrow) QConnectEvent(PlayStatusEventType, code, value);
        },
        Qt::NormalEventPriority, true);
}

RODedeImageBuffer *onAllocRGBImage(int32_t width, int32_t height, void *user)
{
    if (!user)
        return nullptr;
    // Created without a receiver; onRGBImageReady sets it once the picture is complete. Until then
    // the event travels through the player as a plain pointer.
    auto *event = new (std::nothrow) QRGBImageEvent(width, height, nullptr);
    if (!event)
        return nullptr;
    // A size the image cannot take (or memory it cannot get) skips the frame.
    uchar *pixels = event->pixels();
    auto *buffer = static_cast<RODedeImageBuffer *>(std::malloc(sizeof(RODedeImageBuffer)));
    // Either one may be missing, and free accepts null, so one branch cleans up both cases.
    if (!pixels || !buffer) {
        std::free(buffer);
        delete event;
        return nullptr;
    }
    buffer->pixels = pixels;
    buffer->event = event;
    return buffer;
}

void onRGBImageReady(void *eventPointer, uint32_t frameValue, uint32_t, void *user)
{
    auto *event = static_cast<QRGBImageEvent *>(eventPointer);
    if (!event)
        return;
    auto *handle = static_cast<PlayHandle *>(user);
    if (handle) {
        // Must come before the post: once posted, the event belongs to Qt, and the receiver's
        // thread may handle and delete it at any moment.
        event->finish(frameValue);
        const bool posted = handle->target.post([event](QObject *receiver, qintptr value) {
            event->setTarget(receiver, value);
            return event;
        });
        if (posted)
            return;
    }
    // Reached when there is no handle or the post failed. Nobody else owns the event then, and its
    // pixels would leak.
    delete event;
}

void onCrossDay(int32_t code, void *user)
{
    if (auto *handle = static_cast<PlayHandle *>(user)) {
        // The event carries the handle itself in place of the user value.
        handle->target.post([code, handle](QObject *, qintptr) -> QEvent * {
            return new (std::nothrow) QCrossDayEvent(code, handle);
        });
    }
}

int32_t onTalkCapture(const void *data, int32_t length, void *user)
{
    // The handle is atomic because this runs on the capturing thread while another thread may set
    // it.
    if (auto *handle = static_cast<TalkHandle *>(user))
        DODivSendDualtalkData(handle->libHandle, length, data);
    return 0;
}

} // namespace maker
