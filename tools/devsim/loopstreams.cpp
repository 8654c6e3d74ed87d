/*
 * Paces frames of a repeating video loop by the monotonic clock, either as a live camera or as a
 * recording. A caller alternates read(), which appends the frames due by now, with msUntilNext(),
 * which says how long to wait before reading again; -1 means no timed wake is due. Both stream
 * kinds keep the time of their last accounting and turn what elapsed since into media time or
 * bytes, slowed by the fault in force. Faults come from the context shared with the source and are
 * looked up afresh on each call, so a change affects streams already open.
 */
#include "loopstreams.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace loopmedia {

namespace {


// Wraps the index around the loop, so frame 60 of a 25-frame loop carries the data of frame 10.
// The loop must hold at least one frame.
MediaFrame frameOf(const testmedia::VideoLoop &loop, qint64 index, qint64 timeUs,
                   quint32 sequence)
{
    const auto &f = loop.frames()[size_t(index % qint64(loop.frames().size()))];
    MediaFrame out;
    // fromRawData copies nothing: the bytes stay the loop's own, so the loop must outlive each
    // frame whose data is still in use.
    out.data = QByteArray::fromRawData(reinterpret_cast<const char *>(f.data.data()),
                                       qsizetype(f.data.size()));
    out.timeUs = timeUs;
    out.sequence = sequence;
    out.key = f.key;
    out.width = quint16(loop.width());
    out.height = quint16(loop.height());
    return out;
}

int ceilMs(double us)
{
    // Rounding up keeps a timer from firing just before the frame is due: 40001 us gives 41 ms.
    // Negative waits become 0, since -1 has its own meaning to callers of msUntilNext().
    return int(std::ceil(std::max(us, 0.0) / 1000.0));
}

// Fault checks shared by every stream kind.
class FaultWatch
{
public:
    // The cut count is taken at opening, so only cuts requested later end this stream.
    FaultWatch(const MediaContext &context, MediaKind kind, int channel)
        : m_kind(kind), m_channel(channel), m_openUs(context.monotonicUs()),
          m_cuts(context.faults->cutCount(kind, channel))
    {}

    MediaFault fault(const MediaContext &context) const
    {
        return context.faults->fault(m_kind, m_channel);
    }
    // The fault in force for a read now; nothing when the stream has ended
    // or was cut (then or just now: state becomes Cut).
    std::optional<MediaFault> forRead(const MediaContext &context, MediaStream::State *state,
                                      qint64 nowUs) const
    {
        if (*state == MediaStream::State::Ended || *state == MediaStream::State::Cut)
            return std::nullopt;
        const MediaFault f = fault(context);
        // Two ways to be cut: the count moved since opening, or the stream reached the age
        // cutAfterMs. A value of 0 cuts at the first read, a negative one turns the age limit off.
        if (context.faults->cutCount(m_kind, m_channel) != m_cuts ||
            (f.cutAfterMs >= 0 && nowUs - m_openUs >= qint64(f.cutAfterMs) * 1000)) {
            *state = MediaStream::State::Cut;
            return std::nullopt;
        }
        return f;
    }

private:
    MediaKind m_kind;
    int m_channel;
    qint64 m_openUs;
    quint64 m_cuts;
};

double rateOf(const MediaFault &fault)
{
    // The floor of 1 percent matters because msUntilNext() divides by this rate.
    return std::clamp(fault.ratePercent, 1, 100) / 100.0;
}

class LiveStream : public MediaStream
{
public:
    LiveStream(std::shared_ptr<const MediaContext> context,
               std::shared_ptr<const testmedia::VideoLoop> loop, int channel, qint64 epochUs)
        : m_context(std::move(context)), m_loop(std::move(loop)), m_epochUs(epochUs),
          m_watch(*m_context, MediaKind::Live, channel)
    {
        const qint64 now = m_context->monotonicUs();
        // Opening 1.5 s after the epoch gives current frame 37 and m_next 25, the key frame of
        // that group. Frames 25 to 37 are already due, so the first read hands them out in one
        // burst and a decoder can start at once.
        const qint64 current = std::max<qint64>(0, (now - m_epochUs) / FrameUs);
        m_next = current - current % Gop;
        m_deliveredUpToUs = now;
        m_lastUs = now;
        // Distance from monotonic time to the device's wall clock. Captures are timed on the
        // monotonic clock and get this added only for their stamps.
        m_wallOffsetUs = m_context->clock->nowUs() - now;
        m_clockGeneration = m_context->clock->generation();
    }

    int read(QList<MediaFrame> *out, int maxFrames) override
    {
        const qint64 now = m_context->monotonicUs();
        const auto fault = m_watch.forRead(*m_context, &m_state, now);
        if (!fault)
            return 0;
        if (fault->hold) {
            // Nothing goes out; the clearing of the fault pumps again.
            const qint64 current = std::max<qint64>(0, (now - m_epochUs) / FrameUs);
            // Moves on to the current group's key frame, but never back: at current frame 40 a
            // stream waiting at 30 stays there, at 60 it jumps to 50. Any lag from a slowed rate
            // is dropped too.
            m_next = std::max(m_next, current - current % Gop);
            m_deliveredUpToUs = now;
            m_lastUs = now;
            return 0;
        }
        // Must come before m_lastUs moves, as the elapsed time is measured from it.
        m_deliveredUpToUs = deliveredUpTo(*fault, now);
        m_lastUs = now;
        followClock(now);
        int count = 0;
        // Frames beyond maxFrames stay due, and msUntilNext() then returns 0 so that the caller
        // reads again without delay.
        while (count < maxFrames && captureUs(m_next) <= m_deliveredUpToUs) {
            out->append(frameOf(*m_loop, m_next, captureUs(m_next) + m_wallOffsetUs, m_sequence++));
            ++m_next;
            ++count;
        }
        return count;
    }

    int msUntilNext() const override
    {
        if (m_state != State::Running)
            return -1;
        const MediaFault fault = m_watch.fault(*m_context);
        if (fault.hold)
            return -1;
        const qint64 now = m_context->monotonicUs();
        const qint64 wait = captureUs(m_next) - deliveredUpTo(fault, now);
        // The wait is in capture time, so a slow rate stretches it: 20 ms of capture at 50 percent
        // takes 40 ms.
        return wait <= 0 ? 0 : ceilMs(wait / rateOf(fault));
    }

    State state() const override { return m_state; }

private:
    qint64 captureUs(qint64 index) const { return m_epochUs + index * FrameUs; }

    // A slowed stream falls behind its camera: it delivers capture time at a
    // share of real time.
    qint64 deliveredUpTo(const MediaFault &fault, qint64 now) const
    {
        return m_deliveredUpToUs + qint64(double(now - m_lastUs) * rateOf(fault));
    }

    // Stamps keep exact frame spacing and move only when the device clock
    // was set.
    void followClock(qint64 now)
    {
        const quint64 generation = m_context->clock->generation();
        if (generation == m_clockGeneration)
            return;
        m_clockGeneration = generation;
        m_wallOffsetUs = m_context->clock->nowUs() - now;
    }

    std::shared_ptr<const MediaContext> m_context;
    std::shared_ptr<const testmedia::VideoLoop> m_loop;
    qint64 m_epochUs;
    // Declared after m_context because its constructor reads the context through that member.
    FaultWatch m_watch;
    qint64 m_next = 0;
    qint64 m_deliveredUpToUs = 0;
    qint64 m_lastUs = 0;
    qint64 m_wallOffsetUs = 0;
    quint64 m_clockGeneration = 0;
    quint32 m_sequence = 0;
    State m_state = State::Running;
};

class RecordedStream : public RecordStream
{
public:
    RecordedStream(std::shared_ptr<const MediaContext> context,
                   std::shared_ptr<const testmedia::VideoLoop> loop, int channel,
                   QList<Piece> pieces, RecordPace pace)
        : m_context(std::move(context)), m_loop(std::move(loop)), m_pieces(std::move(pieces)),
          m_pace(pace),
          m_watch(*m_context,
                  pace == RecordPace::Playback ? MediaKind::Playback : MediaKind::Download,
                  channel)
    {
        // Bytes of frames [first, end), as the difference of two counts from the record's start.
        // The loop's phase follows the frame number within the record, not within the piece.
        for (const Piece &p : m_pieces)
            m_totalBytes += replayBytes(*m_loop, p.end) - replayBytes(*m_loop, p.first);
        m_frame = m_pieces.isEmpty() ? 0 : m_pieces.front().first;
        if (m_pieces.isEmpty())
            m_state = State::Ended;
        restartPacing();
    }

    int read(QList<MediaFrame> *out, int maxFrames) override
    {
        const qint64 now = m_context->monotonicUs();
        const auto fault = m_watch.forRead(*m_context, &m_state, now);
        if (!fault)
            return 0;
        // Checked after forRead(), so a cut also reaches a paused stream.
        if (m_paused) {
            m_lastUs = now;
            return 0;
        }
        advance(*fault, now);
        int count = 0;
        while (count < maxFrames && m_piece < m_pieces.size()) {
            // Tested before each frame, so the frame that crosses the limit still goes out whole:
            // at 50 percent of 1000 bytes, the cut comes once 500 or more are read. m_bytesRead
            // runs on across seeks.
            if (fault->cutAtPercent >= 0 &&
                m_bytesRead * 100 >= fault->cutAtPercent * m_totalBytes) {
                m_state = State::Cut;
                return count;
            }
            if (!mayTakeNext(*fault))
                break;
            const Piece &p = m_pieces[m_piece];
            MediaFrame f = frameOf(*m_loop, m_frame, p.startUs + m_frame * FrameUs, m_sequence++);
            m_bytesRead += f.data.size();
            m_allowance -= double(f.data.size());
            // Slots count frames handed out and not recorded time, so the first frame after a gap
            // between pieces follows one frame interval later, though its stamp jumps.
            ++m_slots;
            out->append(std::move(f));
            ++count;
            // p refers to the piece just read; m_frame keeps its old value once the last piece is
            // done.
            if (++m_frame >= p.end && ++m_piece < m_pieces.size())
                m_frame = m_pieces[m_piece].first;
        }
        // The state turns Ended in the same read that returns the last frames, so a caller must
        // take those before acting on the state.
        if (m_piece >= m_pieces.size())
            m_state = State::Ended;
        return count;
    }

    int msUntilNext() const override
    {
        if (m_state != State::Running)
            return -1;
        const MediaFault fault = m_watch.fault(*m_context);
        const qint64 now = m_context->monotonicUs();
        if (m_pace == RecordPace::Playback) {
            // Slot k is due at k * FrameUs of media time. At double speed and full rate, 40 ms of
            // media is a wait of 20 ms.
            const double wait = double(m_slots * FrameUs) - playedUpTo(fault, now);
            return wait <= 0 ? 0 : ceilMs(wait / (speed() * rateOf(fault)));
        }
        if (fault.bytesPerSecond <= 0)
            return 0;
        const double allowance = allowanceAt(fault, now);
        // A negative allowance is a debt paid off at the throttled rate: 30000 bytes owed at
        // 100000 bytes per second is a wait of 300 ms.
        return allowance >= 0 ? 0 : ceilMs(-allowance * 1e6 / double(fault.bytesPerSecond));
    }

    State state() const override { return m_state; }
    qint64 totalBytes() const override { return m_totalBytes; }
    qint64 bytesRead() const override { return m_bytesRead; }

    // Time of the next frame to be read, or the end of the last piece once there is none.
    qint64 positionUs() const override
    {
        if (m_piece < m_pieces.size())
            return m_pieces[m_piece].startUs + m_frame * FrameUs;
        return m_pieces.isEmpty() ? 0 : m_pieces.back().startUs + m_pieces.back().end * FrameUs;
    }

    // Relies on pieces in time order. A time in a gap goes to the start of the next piece; one
    // before the first piece or at or past the last end fails and leaves the position alone. An
    // ended stream can be revived this way, a cut one cannot.
    bool seek(qint64 timeUs) override
    {
        if (m_state == State::Cut)
            return false;
        for (int i = 0; i < m_pieces.size(); ++i) {
            const Piece &p = m_pieces[i];
            const qint64 begin = p.startUs + p.first * FrameUs;
            const qint64 end = p.startUs + p.end * FrameUs;
            if (timeUs >= end)
                continue;
            if (timeUs < begin && i == 0)
                return false;
            m_piece = i;
            // The max keeps the start inside the piece if the key frame found lies before its
            // first frame.
            m_frame = timeUs < begin ? p.first
                                     : std::max(p.first, keyFrameAtOrBefore(p.startUs, timeUs));
            m_state = m_paused ? State::Paused : State::Running;
            restartPacing();
            return true;
        }
        return false;
    }

    void setSpeed(int numerator, int denominator) override
    {
        if (numerator <= 0 || denominator <= 0)
            return;
        const qint64 now = m_context->monotonicUs();
        // Books the time elapsed so far at the old speed. Otherwise 100 ms played at normal speed
        // would count as 400 ms after a change to 4.
        advance(m_watch.fault(*m_context), now);
        m_speedNum = numerator;
        m_speedDen = denominator;
    }

    void setPaused(bool paused) override
    {
        if (m_state == State::Ended || m_state == State::Cut || paused == m_paused)
            return;
        m_paused = paused;
        m_state = paused ? State::Paused : State::Running;
        // Restarts the measure from now, so on resuming, the time since the last accounting is not
        // played back as a burst.
        m_lastUs = m_context->monotonicUs();
    }

private:
    double speed() const { return double(m_speedNum) / double(m_speedDen); }

    void restartPacing()
    {
        m_slots = 0;
        m_playedUs = 0;
        m_allowance = 0;
        m_lastUs = m_context->monotonicUs();
    }

    // Media time a playback has played since its last start or seek.
    double playedUpTo(const MediaFault &fault, qint64 now) const
    {
        return m_playedUs + double(now - m_lastUs) * speed() * rateOf(fault);
    }

    double allowanceAt(const MediaFault &fault, qint64 now) const
    {
        const double rate = double(fault.bytesPerSecond) / 1e6;
        // Capped at half a second's worth of bytes, so an idle reader cannot save up a large
        // burst.
        return std::min(m_allowance + double(now - m_lastUs) * rate,
                        double(fault.bytesPerSecond) / 2);
    }

    void advance(const MediaFault &fault, qint64 now)
    {
        m_playedUs = playedUpTo(fault, now);
        // Without a throttle each pass starts from 0, so the debt of unthrottled frames does not
        // add up over reads.
        m_allowance = fault.bytesPerSecond > 0 ? allowanceAt(fault, now) : 0;
        m_lastUs = now;
    }

    bool mayTakeNext(const MediaFault &fault) const
    {
        if (m_pace == RecordPace::Playback)
            return double(m_slots * FrameUs) <= m_playedUs;
        // A frame may go out whenever there is no debt, whatever its size. Asking for its full
        // size in advance could block one larger than the cap forever.
        return fault.bytesPerSecond <= 0 || m_allowance >= 0;
    }

    std::shared_ptr<const MediaContext> m_context;
    std::shared_ptr<const testmedia::VideoLoop> m_loop;
    QList<Piece> m_pieces;
    RecordPace m_pace;
    FaultWatch m_watch;
    qsizetype m_piece = 0;
    // Counted from the start of the record, not of the piece.
    qint64 m_frame = 0;
    qint64 m_totalBytes = 0;
    qint64 m_bytesRead = 0;
    quint32 m_sequence = 0;
    State m_state = State::Running;
    bool m_paused = false;
    int m_speedNum = 1;
    int m_speedDen = 1;
    // Pacing since the last start or seek: frames handed out, media time
    // played (playback), bytes that may go out (throttled download).
    qint64 m_slots = 0;
    double m_playedUs = 0;
    double m_allowance = 0;
    qint64 m_lastUs = 0;
};

} // namespace

qint64 replayBytes(const testmedia::VideoLoop &loop, qint64 count)
{
    const auto &frames = loop.frames();
    const qint64 n = qint64(frames.size());
    qint64 cycle = 0, head = 0;
    for (qint64 i = 0; i < n; ++i) {
        cycle += qint64(frames[size_t(i)].data.size());
        if (i < count % n)
            head += qint64(frames[size_t(i)].data.size());
    }
    // Whole cycles plus the started one: 60 frames of a 25-frame loop are two cycles and the first
    // 10 frames. An empty loop would divide by zero.
    return count / n * cycle + head;
}

qint64 keyFrameAtOrBefore(qint64 recordStartUs, qint64 timeUs)
{
    // Times before the record's start give frame 0. At 1.5 s into the record the index is 37 and
    // the result 25.
    const qint64 index = std::max<qint64>(0, (timeUs - recordStartUs) / FrameUs);
    return index - index % Gop;
}

std::unique_ptr<MediaStream> openLive(std::shared_ptr<const MediaContext> context,
                                      std::shared_ptr<const testmedia::VideoLoop> loop,
                                      int channel, qint64 epochUs)
{
    return std::make_unique<LiveStream>(std::move(context), std::move(loop), channel, epochUs);
}

std::unique_ptr<RecordStream> openRecorded(std::shared_ptr<const MediaContext> context,
                                           std::shared_ptr<const testmedia::VideoLoop> loop,
                                           int channel, QList<Piece> pieces, RecordPace pace)
{
    return std::make_unique<RecordedStream>(std::move(context), std::move(loop), channel,
                                            std::move(pieces), pace);
}

} // namespace loopmedia
