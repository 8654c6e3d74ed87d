#include "playbackstream.h"

#include "log.h"
#include "mediachecks.h"

#include "rodede/rodedeframe.h"

namespace dodiv {

namespace {

// Frames kept for the player before the device is told to hold, and the
// backlog under which it may send again. The device may have sent a socket
// buffer's worth before the hold reaches it; more than MaxBacklogBytes
// means it ignores holds.
constexpr size_t HoldAfterFrames = 64;
constexpr size_t ResumeBelowFrames = 16;
constexpr size_t MaxBacklogBytes = 64u << 20;

} // namespace

PlaybackStream::PlaybackStream(std::shared_ptr<Connection> login,
                               const DODivRecordPlayParam &param, int64_t beginUs, int64_t endUs)
    : Stream(std::move(login), wire::PlaybackStream), m_param(param), m_beginUs(beginUs),
      m_endUs(endUs)
{
}

void PlaybackStream::fillOpen(wire::Writer &w)
{
    char span[16];
    wire::writeI64(span, m_beginUs);
    wire::writeI64(span + 8, m_endUs);
    w.u32(wire::TChannel, uint32_t(m_param.channel))
        .u32(wire::TRecordType, uint32_t(m_param.record_type))
        .bytes(wire::TSpan, span, sizeof span)
        .u32(wire::TStreamType, m_param.stream_kind);
}

void PlaybackStream::control(uint32_t command, uint32_t value)
{
    wire::Writer w(wire::StreamControl);
    w.u32(wire::TCommand, command).u32(wire::TValue, value);
    send(w.finish());
}

void PlaybackStream::requestData()
{
    m_retry = true;
    wake();
}

void PlaybackStream::reposition(int64_t timeUs)
{
    // Frames sent before the device saw the seek carry the old number and
    // are dropped; nothing is handed over until replay().
    const uint32_t epoch = ++m_epoch;
    m_positioning = true;
    wire::Writer w(wire::StreamControl);
    w.u32(wire::TCommand, wire::Seek).i64(wire::TTime, timeUs).u32(wire::TEpoch, epoch);
    send(w.finish());
}

void PlaybackStream::replay()
{
    m_positioning = false;
    requestData();
}

void PlaybackStream::playControl(uint32_t command)
{
    control(wire::FastControl, command);
}

bool PlaybackStream::handle(wire::Message &message)
{
    if (message.kind != wire::MediaData) {
        debugLine("message %u on a playback of %s dropped", message.kind, peer().c_str());
        return true;
    }
    const std::string_view frame = message.bytes(wire::TData);
    const auto epoch = message.u32(wire::TEpoch);
    if (!epoch || !isNetFrame(frame))
        return false;
    if (*epoch != m_epoch)
        return true; // sent before the latest seek
    m_queueBytes += frame.size();
    if (m_queueBytes > MaxBacklogBytes)
        return false;
    m_queue.push_back(Pending{std::string(frame), *epoch});
    deliver();
    return true;
}

void PlaybackStream::tick(Clock::time_point)
{
    if (m_retry.exchange(false)) {
        m_full = false;
        deliver();
    }
}

void PlaybackStream::deliver()
{
    while (!m_full && !m_positioning && !m_queue.empty() && !stopping()) {
        Pending &p = m_queue.front();
        if (p.epoch == m_epoch) {
            const int taken =
                m_param.frame_callback
                    ? m_param.frame_callback(p.frame.data(), int(p.frame.size()), m_param.user)
                    : 1;
            if (taken == 0) {
                m_full = true;
                break;
            }
            m_endDelivered = netFrameType(p.frame) == RODEDE_FRAME_END;
            m_lastSequence = netFrameSequence(p.frame);
            m_lastTimeUs = netFrameTimeUs(p.frame);
        }
        m_queueBytes -= p.frame.size();
        m_queue.pop_front();
    }
    flowControl();
}

void PlaybackStream::flowControl()
{
    const bool waiting = m_full || m_positioning;
    if (!m_deviceHeld && (m_full || m_queue.size() >= HoldAfterFrames)) {
        m_deviceHeld = true;
        control(wire::Hold);
    } else if (m_deviceHeld && !waiting && m_queue.size() < ResumeBelowFrames) {
        m_deviceHeld = false;
        control(wire::Resume);
    }
}

void PlaybackStream::broken(bool)
{
    // No status callback exists for a playback: it ends as its data would,
    // so the player reports the end.
    if (m_endDelivered || stopping() || !m_param.frame_callback)
        return;
    m_endDelivered = true;
    const std::string end = endOfStreamFrame(m_lastSequence + 1, m_lastTimeUs);
    m_param.frame_callback(end.data(), int(end.size()), m_param.user);
}

bool PlaybackStream::showsItWorks(const wire::Message &message) const
{
    return message.kind == wire::MediaData && isKeyPicture(message.bytes(wire::TData));
}

} // namespace dodiv
