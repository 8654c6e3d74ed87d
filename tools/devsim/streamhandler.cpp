/*
 * Picks the handler for a stream connection by its kind and gives handlers their way out: frames,
 * notices, hold, flush and close are passed on to the session that owns the handler.
 */
#include "streamhandler.h"

#include "devicesession.h"
#include "livehandler.h"
#include "recordhandler.h"
#include "talkhandler.h"
#include "upgradehandler.h"

using namespace dodiv;

// The session is the QObject parent and deletes the handler with itself, so m_session can be a
// plain pointer. The device has no such tie, hence the QPointer, which turns null when the device
// is destroyed.
StreamHandler::StreamHandler(SimDevice *device, DeviceSession *session)
    : QObject(session), m_device(device), m_session(session)
{
}

StreamHandler *StreamHandler::create(quint32 kind, SimDevice *device, DeviceSession *session)
{
    switch (kind) {
    case wire::PreviewStream:
        return new LiveHandler(device, session);
    case wire::PlaybackStream:
        return new RecordHandler(device, session, RecordHandler::Playback);
    case wire::DownloadStream:
        return new RecordHandler(device, session, RecordHandler::Download);
    case wire::TalkStream:
        return new TalkHandler(device, session);
    case wire::UpgradeStream:
        return new UpgradeHandler(device, session);
    default:
        return nullptr;
    }
}

qint64 StreamHandler::backlog() const
{
    return m_session->backlog();
}

void StreamHandler::send(const std::string &frame)
{
    m_session->send(frame);
}

void StreamHandler::hold()
{
    m_session->hold();
}

void StreamHandler::flush()
{
    m_session->flush();
}

void StreamHandler::notice(quint32 code)
{
    wire::Writer w(wire::StreamNotice);
    w.u32(wire::TCode, code);
    send(w.finish());
}

void StreamHandler::close()
{
    m_session->close();
}
