#include "livehandler.h"

#include "simdevice.h"

#include <QTimer>

using namespace dodiv;

LiveHandler::LiveHandler(SimDevice *device, DeviceSession *session)
    : StreamHandler(device, session)
{
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &LiveHandler::pump);
}

quint32 LiveHandler::open(const wire::Message &request, wire::Writer *)
{
    const auto channel = request.u32(wire::TChannel);
    const auto type = request.u32(wire::TStreamType);
    if (!channel || !type)
        return wire::BadRequest;
    if (*type != quint32(StreamKind::Main) && *type != quint32(StreamKind::Sub) &&
        *type != quint32(StreamKind::Third) && *type != quint32(StreamKind::Zero))
        return wire::Unsupported;
    m_channel = int(*channel);
    m_streamType = int(*type);
    MediaSource *source = m_device->mediaSource();
    if (source->faults().fault(MediaKind::Live, m_channel).refuse) {
        ++source->liveSent()[{m_channel, m_streamType}].refused;
        return wire::UnknownId;
    }
    const StreamKind pictures =
        StreamKind(m_streamType) == StreamKind::Third ? StreamKind::Sub : StreamKind(m_streamType);
    m_stream = source->openLive(m_channel, pictures);
    if (!m_stream)
        return wire::UnknownId;
    connect(&source->faults(), &MediaFaults::statusRequested, this,
            [this](int channel, int streamKind, quint32 code) {
                if ((channel < 0 || channel == m_channel) &&
                    (streamKind < 0 || streamKind == m_streamType))
                    end(code);
            });
    connect(&source->faults(), &MediaFaults::malformedRequested, this,
            [this](int channel, int streamKind) {
                if ((channel < 0 || channel == m_channel) &&
                    (streamKind < 0 || streamKind == m_streamType))
                    sendMalformed();
            });
    connect(&source->faults(), &MediaFaults::changed, this, &LiveHandler::pump);
    return wire::Ok;
}

void LiveHandler::start()
{
    pump();
}

void LiveHandler::message(const wire::Message &message)
{
    qDebug("devsim: %s: message %u on a live stream ignored", qPrintable(m_device->name()),
           message.kind);
}

void LiveHandler::end(quint32 code)
{
    if (m_ended)
        return;
    m_ended = true;
    m_timer->stop();
    notice(code);
    close();
}

void LiveHandler::sendMalformed()
{
    if (m_ended)
        return;
    // A frame whose payload is one byte short of what its header says.
    MediaFrame torn;
    torn.data = QByteArray(16, '\0');
    QByteArray frame = netFrame(torn);
    frame.chop(1);
    wire::Writer w(wire::MediaData);
    w.bytes(wire::TData, frame.constData(), size_t(frame.size()));
    send(w.finish());
}

void LiveHandler::pump()
{
    if (m_ended || !m_stream)
        return;
    QList<MediaFrame> frames;
    m_stream->read(&frames, 64);
    LiveSent spare;
    LiveSent &tally =
        m_device ? m_device->mediaSource()->liveSent()[{m_channel, m_streamType}] : spare;
    for (const MediaFrame &f : frames) {
        if (backlog() > SendWindow)
            m_waitKey = true;
        if (m_waitKey && !f.key) {
            ++tally.skipped;
            continue;
        }
        m_waitKey = false;
        if (tally.frames++ == 0)
            tally.firstUs = f.timeUs;
        tally.lastUs = f.timeUs;
        wire::Writer w(wire::MediaData);
        const QByteArray frame = netFrame(f);
        w.bytes(wire::TData, frame.constData(), size_t(frame.size()));
        send(w.finish());
    }
    if (m_stream->state() == MediaStream::State::Cut) {
        // A broken stream: the connection goes without a word.
        m_ended = true;
        close();
        return;
    }
    const int next = m_stream->msUntilNext();
    if (next >= 0)
        m_timer->start(next);
}
