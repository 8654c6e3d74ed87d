/*
 * Records the device events delivered to a receiver and lets a test count them, list them or wait
 * for them. event() turns each event in the device range into a SeenEvent appended to events, and
 * the other methods only read that list. An event that came before a wait therefore satisfies it
 * at once, and counts run over the recorder's whole life unless the test clears the list. Both
 * waits keep the event loop running, so posted events can arrive meanwhile.
 */
#include "devicefixture.h"

#include <QtTest>

int EventRecorder::count(int type) const
{
    return int(ofType(type).size());
}

QList<SeenEvent> EventRecorder::ofType(int type) const
{
    QList<SeenEvent> out;
    for (const SeenEvent &e : events) {
        if (e.type == type)
            out.append(e);
    }
    return out;
}

bool EventRecorder::waitFor(int type, int n, int ms)
{
    return QTest::qWaitFor([&] { return count(type) >= n; }, ms);
}

bool EventRecorder::waitForCode(int type, int code, int ms)
{
    return QTest::qWaitFor(
        [&] {
            for (const SeenEvent &e : events) {
                if (e.type == type && e.code == code)
                    return true;
            }
            return false;
        },
        ms);
}

bool EventRecorder::event(QEvent *event)
{
    const int type = event->type();
    // Types outside the range go on to QObject, which needs them for its own work, such as timers
    // and deferred deletion.
    if (type < ConnectStatusEventType || type > PreviewMessageEventType)
        return QObject::event(event);
    SeenEvent seen;
    seen.type = type;
    // The event's class, not its type number, decides which fields are filled; an event of no
    // listed class is still recorded with its type alone.
    if (auto *e = dynamic_cast<DeviceCodeEvent *>(event)) {
        seen.code = e->code();
        seen.user = e->userValue();
    } else if (auto *e = dynamic_cast<DeviceBlockEvent *>(event)) {
        seen.code = e->code();
        seen.user = e->userValue();
        seen.data = e->data();
    } else if (auto *e = dynamic_cast<QDevDataEvent *>(event)) {
        seen.data = e->data();
        seen.user = e->userValue();
    } else if (auto *e = dynamic_cast<QFileEvent *>(event)) {
        seen.code = e->code();
        seen.value = e->value();
        seen.total = e->total();
        seen.user = e->userValue();
        seen.extra = e->extra();
    } else if (auto *e = dynamic_cast<QRGBImageEvent *>(event)) {
        seen.namedReceiver = e->receiver();
        seen.user = e->userValue();
        seen.image = e->image();
        seen.frameValue = e->frameValue();
    } else if (auto *e = dynamic_cast<QCrossDayEvent *>(event)) {
        seen.code = e->code();
        seen.handle = e->handle();
    } else if (auto *e = dynamic_cast<QQueryLogEvent *>(event)) {
        seen.namedReceiver = e->receiver();
        seen.data = e->data();
    } else if (auto *e = dynamic_cast<QPreviewStatus *>(event)) {
        seen.code = e->status();
    }
    events.append(seen);
    return true;
}
