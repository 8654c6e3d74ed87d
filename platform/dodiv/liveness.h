#pragma once

// When a session counts as alive. Only complete frames are signs of life,
// and a frame whose first bytes arrived must end within its own deadline:
// a peer that trickles the bytes of a large frame can keep neither the
// keep-alive nor the session going.

#include <chrono>

namespace dodiv {

class Liveness
{
public:
    using Clock = std::chrono::steady_clock;

    // idle: longest time without a complete frame; frame: longest time from
    // the first byte of a frame to its last.
    Liveness(std::chrono::milliseconds idle, std::chrono::milliseconds frame)
        : m_idle(idle), m_frame(frame)
    {
    }

    void reset(Clock::time_point now)
    {
        m_lastFrame = now;
        m_partial = false;
    }

    // After the reader took what it could: whether frames completed, and
    // whether the bytes of an unfinished frame remain.
    void update(Clock::time_point now, bool completed, bool partial)
    {
        if (completed)
            m_lastFrame = now;
        if (!partial)
            m_partial = false;
        else if (!m_partial || completed) {
            m_partial = true;
            m_frameStart = now;
        }
    }

    Clock::time_point deadline() const
    {
        const auto idle = m_lastFrame + m_idle;
        return m_partial ? std::min(idle, m_frameStart + m_frame) : idle;
    }

    bool expired(Clock::time_point now) const { return now >= deadline(); }
    // Which rule ran out, for the debug line.
    bool frameTooSlow(Clock::time_point now) const
    {
        return m_partial && now >= m_frameStart + m_frame;
    }

private:
    std::chrono::milliseconds m_idle;
    std::chrono::milliseconds m_frame;
    Clock::time_point m_lastFrame{};
    Clock::time_point m_frameStart{};
    bool m_partial = false;
};

} // namespace dodiv
