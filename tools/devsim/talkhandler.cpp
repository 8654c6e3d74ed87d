#include "talkhandler.h"

#include "mediasource.h"
#include "simdevice.h"

using namespace dodiv;

namespace {
// Code of the notice that ends a talk.
constexpr quint32 TalkEnded = 350;
} // namespace

TalkHandler::TalkHandler(SimDevice *device, DeviceSession *session)
    : StreamHandler(device, session)
{
}

quint32 TalkHandler::open(const wire::Message &, wire::Writer *)
{
    connect(&m_device->mediaSource()->faults(), &MediaFaults::talkEndRequested, this, [this] {
        if (m_ended)
            return;
        m_ended = true;
        notice(TalkEnded);
        close();
    });
    return wire::Ok;
}

void TalkHandler::message(const wire::Message &message)
{
    if (m_ended || message.kind != wire::MediaData)
        return;
    // Audio that does not keep up is dropped, as a device's speaker would.
    if (backlog() > SendWindow)
        return;
    wire::Writer w(wire::MediaData);
    w.bytes(wire::TData, message.bytes(wire::TData));
    send(w.finish());
}
