/*
 * Sends recorded frames to a client, either as one playback or as a download of several pieces.
 * open() turns the requested spans into record streams, and pump() then reads them in order and
 * sends until the backlog reaches the send window, the data runs out or the client holds. start(),
 * drained(), the timer, a change of faults and the resume and seek commands all lead back to
 * pump(), so it may be called at any moment. The flags m_held and m_done and the index m_piece
 * decide whether such a call does anything.
 */
#include "recordhandler.h"

#include "simdevice.h"

#include <QTimer>

using namespace dodiv;

namespace {
// Most frames taken from the source in one go.
constexpr int FramesPerRead = 16;
// Most pieces of one download.
constexpr int MaxPieces = 1024;
} // namespace

RecordHandler::RecordHandler(SimDevice *device, DeviceSession *session, Mode mode)
    : StreamHandler(device, session), m_mode(mode)
{
    m_timer = new QTimer(this);
    // Single shot, because each pass of pump() decides anew whether and when it needs another.
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &RecordHandler::pump);
}

quint32 RecordHandler::open(const wire::Message &request, wire::Writer *reply)
{
    const auto channel = request.u32(wire::TChannel);
    const std::vector<std::string_view> spans = request.all(wire::TSpan);
    // A playback takes exactly one span, a download 1 to 1024.
    if (!channel || spans.empty() || int(spans.size()) > MaxPieces ||
        (m_mode == Playback && spans.size() != 1))
        return wire::BadRequest;
    m_channel = int(*channel);
    MediaSource *source = m_device->mediaSource();
    // Only a playback can ask for the sub stream; a download is served from the main one.
    const StreamKind kind = m_mode == Playback && request.u32Or(wire::TStreamType, 0) == 1
                                ? StreamKind::Sub
                                : StreamKind::Main;
    const bool byFile = m_mode == Download && request.u32Or(wire::TValue, 0) == 1;
    qint64 total = 0;
    for (std::string_view span : spans) {
        // A span is two 64-bit numbers, begin then end, hence 16 bytes. An empty or reversed span
        // is refused below.
        if (span.size() != 16)
            return wire::BadRequest;
        const qint64 begin = wire::readI64(span.data());
        const qint64 end = wire::readI64(span.data() + 8);
        if (end <= begin)
            return wire::BadRequest;
        std::unique_ptr<RecordStream> stream;
        // A file is named by its start; a time range by its two ends.
        const auto record = byFile ? source->findRecord(m_channel, begin, kind) : std::nullopt;
        if (record)
            stream = source->openRecord(*record, RecordPace::Download);
        else if (!byFile)
            stream = source->openRange(m_channel, begin, end, RecordPace::Download, kind);
        // Covers both a file start that matches no record and a range that could not be opened;
        // one such span refuses the whole request.
        if (!stream)
            return wire::UnknownId;
        total += stream->totalBytes();
        m_pieces.push_back(std::move(stream));
    }
    reply->i64(wire::TTotal, total);
    // A pass that stops at a paused stream sets no timer, so a change of faults has to start the
    // next one.
    connect(&source->faults(), &MediaFaults::changed, this, &RecordHandler::pump);
    if (m_mode == Download)
        m_device->logDownload(m_channel, total);
    return wire::Ok;
}

void RecordHandler::start()
{
    pump();
}

void RecordHandler::message(const wire::Message &message)
{
    if (message.kind != wire::StreamControl || m_pieces.empty()) {
        qDebug("devsim: %s: message %u on a record stream ignored", qPrintable(m_device->name()),
               message.kind);
        return;
    }
    switch (message.u32Or(wire::TCommand, 0)) {
    case wire::Hold:
        // Nothing is discarded: the stream keeps its position, and a timer that still fires finds
        // the loop in pump() closed.
        m_held = true;
        return;
    case wire::Resume:
        m_held = false;
        pump();
        return;
    case wire::Seek: {
        const auto time = message.i64(wire::TTime);
        const auto epoch = message.u32(wire::TEpoch);
        if (m_mode != Playback || !time || !epoch)
            return;
        qDebug("devsim: %s: playback of channel %d seeks to %lld", qPrintable(m_device->name()),
               m_channel, static_cast<long long>(*time));
        // Frames after this carry the seek's number; the client drops the
        // ones sent before it.
        m_epoch = *epoch;
        // A playback that already reached its end runs again after a successful seek. Clearing
        // m_endSent lets the end be announced a second time.
        if (m_pieces.front()->seek(*time)) {
            m_done = false;
            m_endSent = false;
        }
        pump();
        return;
    }
    case wire::FastControl:
        m_fast = message.u32Or(wire::TValue, 0);
        qDebug("devsim: %s: playback of channel %d fast control %u", qPrintable(m_device->name()),
               m_channel, m_fast);
        // Restarts the count so that the first key frame after the command goes out.
        m_keys = 0;
        return;
    default:
        return;
    }
}

// The counter moves only when m_fast is above 1: key frames 0, 2 and 4 pass, 1 and 3 are dropped.
bool RecordHandler::passes(const MediaFrame &frame)
{
    if (m_fast == 0)
        return true;
    if (!frame.key)
        return false;
    return m_fast == 1 || m_keys++ % 2 == 0;
}

// The current piece has no more frames. True when the stream goes on with
// another piece.
bool RecordHandler::pieceEnded()
{
    // Withholding suppresses only the final end, the end frame of a playback or notice 290 of a
    // download; the notice of each piece still goes out.
    const bool withhold = m_device->mediaSource()->faults().fault(faultKind(), m_channel).withholdEnd;
    if (m_mode == Playback) {
        m_done = true;
        if (!m_endSent && !withhold) {
            m_endSent = true;
            wire::Writer w(wire::MediaData);
            // Numbered one past the last frame read, so it continues the sequence even when
            // thinning dropped that frame.
            const QByteArray end = endOfStreamFrame(m_lastSequence + 1, m_lastTimeUs);
            w.bytes(wire::TData, end.constData(), size_t(end.size())).u32(wire::TEpoch, m_epoch);
            send(w.finish());
        }
        return false;
    }
    wire::Writer w(wire::StreamNotice);
    // Carries the index of the piece just finished, so it must be written before m_piece moves on.
    w.u32(wire::TCode, 402).u32(wire::TPiece, quint32(m_piece));
    send(w.finish());
    if (++m_piece < m_pieces.size())
        return true;
    m_done = true;
    if (!withhold)
        notice(290);
    return false;
}

// A download whose fault asks for the device's failure answer once a share
// of its bytes went out.
bool RecordHandler::failDue() const
{
    if (m_mode != Download)
        return false;
    const int percent =
        m_device->mediaSource()->faults().fault(faultKind(), m_channel).failAtPercent;
    // A negative percentage means that no failure was asked for.
    if (percent < 0)
        return false;
    qint64 total = 0, sent = 0;
    for (const auto &piece : m_pieces) {
        total += piece->totalBytes();
        sent += piece->bytesRead();
    }
    // Cross-multiplied to avoid rounding: at 50 percent of 1000 bytes it is due from 500 bytes
    // read. At 0 percent it is due before the first frame.
    return sent * 100 >= qint64(percent) * total;
}

void RecordHandler::pump()
{
    // A pass ends after a send window even while the socket takes more:
    // the client's hold, seek or thinning is read between passes, so it
    // takes effect after a window, not after the whole record.
    qint64 sentThisPass = 0;
    while (!m_done && !m_held && m_piece < m_pieces.size() && backlog() < SendWindow) {
        if (sentThisPass >= SendWindow) {
            // A zero timeout returns to the event loop first, so waiting client messages get their
            // turn before the next pass.
            m_timer->start(0);
            return;
        }
        // Checked before each batch, so the failure can come up to one batch later than the exact
        // share.
        if (failDue()) {
            m_done = true;
            notice(291);
            return;
        }
        RecordStream &stream = *m_pieces[m_piece];
        QList<MediaFrame> frames;
        stream.read(&frames, FramesPerRead);
        for (const MediaFrame &f : frames) {
            // Noted before thinning, as the end frame builds on the last frame read, sent or not.
            m_lastSequence = f.sequence;
            m_lastTimeUs = f.timeUs;
            if (m_mode == Playback && !passes(f))
                continue;
            const RODedeFrameHeader head = netFrameHeader(f);
            wire::Writer w(wire::MediaData);
            w.bytes(wire::TData, &head, sizeof head, f.data.constData(), size_t(f.data.size()));
            if (m_mode == Playback)
                w.u32(wire::TEpoch, m_epoch);
            else
                w.u32(wire::TPiece, quint32(m_piece));
            const std::string message = w.take();
            sentThisPass += qint64(message.size());
            send(message);
        }
        // Looked at only after the batch is sent, so frames read together with the end still go
        // out ahead of it.
        switch (stream.state()) {
        case MediaStream::State::Cut:
            // A broken stream: the connection goes without an end.
            m_done = true;
            // m_done is already set here, so a later call of pump() sends nothing more.
            close();
            return;
        case MediaStream::State::Ended:
            if (!pieceEnded())
                return;
            continue;
        case MediaStream::State::Paused:
            return;
        case MediaStream::State::Running:
            // No frame is ready yet: wait as long as the stream says. A negative time sets no
            // timer and leaves the next pass to another caller.
            if (frames.isEmpty()) {
                const int next = stream.msUntilNext();
                if (next >= 0)
                    m_timer->start(next);
                return;
            }
            continue;
        }
    }
}
