#include "livehandler.h"

#include "simdevice.h"

#include <QElapsedTimer>
#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <limits>

using namespace dodiv;

namespace {

// Every live stream of the process is served by one timer that wakes only
// when a frame falls due (the earliest of the streams' due times), not on a
// fixed tick: each wake is a pass of the event loop, which polls every
// connection of the process. Streams whose frames fall due within this many
// milliseconds of the earliest go out in the same wake, so cameras a
// millisecond apart cost one wake and not several; a frame leaves at most
// this late, which a client's jitter buffer absorbs.
constexpr qint64 GatherMs = 4;

qint64 nowMs()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer c;
        c.start();
        return c;
    }();
    return clock.elapsed();
}

} // namespace

// The streams waiting for their next frame, and the timer that serves them.
class LiveTick : public QObject
{
public:
    static LiveTick &instance()
    {
        static LiveTick *tick = new LiveTick(QCoreApplication::instance());
        return *tick;
    }
    void wake(LiveHandler *handler, qint64 dueMs)
    {
        m_due.insert(handler, dueMs);
        if (!m_serving)
            arm();
    }
    void forget(LiveHandler *handler) { m_due.remove(handler); }

private:
    explicit LiveTick(QObject *parent) : QObject(parent)
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &LiveTick::serve);
    }
    // Sets the timer to the wake that serves the earliest due stream and
    // every one due shortly after it. A timer already set sooner stays.
    void arm()
    {
        if (m_due.isEmpty()) {
            m_timer.stop();
            return;
        }
        qint64 earliest = std::numeric_limits<qint64>::max();
        for (const qint64 due : std::as_const(m_due))
            earliest = std::min(earliest, due);
        qint64 at = earliest;
        for (const qint64 due : std::as_const(m_due))
            if (due <= earliest + GatherMs)
                at = std::max(at, due);
        if (m_timer.isActive() && m_armedAt <= at)
            return;
        m_armedAt = at;
        m_timer.start(int(std::clamp<qint64>(at - nowMs(), 0, std::numeric_limits<int>::max())));
    }
    void serve()
    {
        const qint64 now = nowMs();
        QList<LiveHandler *> due;
        for (auto it = m_due.begin(); it != m_due.end();) {
            if (it.value() <= now) {
                due.append(it.key());
                it = m_due.erase(it);
            } else {
                ++it;
            }
        }
        // A pump may end its own stream or another's: each is looked up
        // again before it runs. The streams' next wakes are gathered first
        // and the timer set once for all of them.
        m_serving = true;
        for (LiveHandler *handler : due)
            if (m_live.contains(handler))
                handler->pump();
        m_serving = false;
        arm();
    }

    friend class LiveHandler;
    QTimer m_timer;
    qint64 m_armedAt = 0;
    bool m_serving = false;
    QHash<LiveHandler *, qint64> m_due;
    QSet<LiveHandler *> m_live;
};

LiveHandler::LiveHandler(SimDevice *device, DeviceSession *session)
    : StreamHandler(device, session)
{
    LiveTick::instance().m_live.insert(this);
}

LiveHandler::~LiveHandler()
{
    LiveTick::instance().forget(this);
    LiveTick::instance().m_live.remove(this);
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
        ++source->liveSent(m_channel, m_streamType).refused;
        return wire::UnknownId;
    }
    const StreamKind pictures =
        StreamKind(m_streamType) == StreamKind::Third ? StreamKind::Sub : StreamKind(m_streamType);
    m_stream = source->openLive(m_channel, pictures);
    if (!m_stream)
        return wire::UnknownId;
    ++source->liveSent(m_channel, m_streamType).opened;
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
    LiveTick::instance().forget(this);
    notice(code);
    close();
}

void LiveHandler::sendMalformed()
{
    if (m_ended)
        return;
    send(tornMessage());
}

std::string LiveHandler::tornMessage()
{
    // A frame whose payload is one byte short of what its header says.
    MediaFrame torn;
    torn.data = QByteArray(16, '\0');
    QByteArray frame = netFrame(torn);
    frame.chop(1);
    wire::Writer w(wire::MediaData);
    w.bytes(wire::TData, frame.constData(), size_t(frame.size()));
    return w.finish();
}

LiveSent &LiveHandler::tally()
{
    MediaSource *source = m_device ? m_device->mediaSource() : nullptr;
    if (!source)
        return m_spare;
    if (!m_tally || m_tallyEpoch != source->liveSentEpoch()) {
        m_tally = &source->liveSent(m_channel, m_streamType);
        m_tallyEpoch = source->liveSentEpoch();
    }
    return *m_tally;
}

void LiveHandler::pump()
{
    if (m_ended || !m_stream)
        return;
    m_frames.clear();
    m_stream->read(&m_frames, 64);
    LiveSent &tally = this->tally();
    // The frames of this pass leave in one write; a pass without frames
    // holds nothing and flushes nothing.
    const bool sending = !m_frames.isEmpty();
    if (sending)
        hold();
    // A device whose media all come torn: its streams open and then carry
    // nothing a client can use, for as long as the fault is set.
    if (sending && m_device && m_device->mediaSource() &&
        m_device->mediaSource()->faults().fault(MediaKind::Live, m_channel).malformed) {
        for (qsizetype n = 0; n < m_frames.size(); ++n)
            send(tornMessage());
        m_frames.clear();
    }
    for (const MediaFrame &f : std::as_const(m_frames)) {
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
        // Header and data go into the message as they are: one copy of
        // the frame on its way to the socket.
        const RODedeFrameHeader head = netFrameHeader(f);
        wire::Writer w(wire::MediaData);
        w.bytes(wire::TData, &head, sizeof head, f.data.constData(), size_t(f.data.size()));
        send(w.take());
    }
    if (sending)
        flush();
    if (m_stream->state() == MediaStream::State::Cut) {
        // A broken stream: the connection goes without a word.
        m_ended = true;
        close();
        return;
    }
    const int next = m_stream->msUntilNext();
    if (next >= 0)
        LiveTick::instance().wake(this, nowMs() + next);
}
