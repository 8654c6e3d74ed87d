/*
 * Keeps a step count that next() turns into a random pause, and a session timer that can zero it.
 * began() starts the timer, and held() zeroes the step when the time is up. ended() clears both
 * session flags, so a new session needs its own began().
 */
#include "pacing.h"

#include <algorithm>
#include <chrono>

namespace dodiv {

namespace {

uint32_t seed(const void *self)
{
    return uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
           uint32_t(reinterpret_cast<uintptr_t>(self) >> 4);
}

} // namespace

Pacing::Pacing(int longestMs, int heldMs)
    : m_longestMs(longestMs > 0 ? longestMs : 1), m_heldMs(std::max(heldMs, 0)),
      m_draw(seed(this))
{
}

void Pacing::began(Clock::time_point now)
{
    m_running = true;
    m_held = false;
    m_since = now;
}

bool Pacing::held(Clock::time_point now)
{
    if (!m_running || now - m_since < std::chrono::milliseconds(m_heldMs))
        return false;
    m_running = false;
    m_held = true;
    m_step = 0;
    return true;
}

bool Pacing::ended(Clock::time_point now)
{
    // Checked once more, since held() may not have been called after the time ran out.
    held(now);
    const bool wasHeld = m_held;
    m_running = m_held = false;
    return wasHeld;
}

Pacing::Clock::time_point Pacing::heldDue() const
{
    return m_running ? m_since + std::chrono::milliseconds(m_heldMs) : Clock::time_point::max();
}

int Pacing::next()
{
    const int step = m_step;
    if (m_step < 30)
        ++m_step;
    if (step == 0)
        return 0;
    // 500, 1000, 2000, ... up to the longest pause.
    const int64_t full = std::min<int64_t>(int64_t(FirstMs) << std::min(step - 1, 20), m_longestMs);
    const int64_t half = full / 2;
    // With the default longest pause, step 3 has full 2000 and draws from 1000 to 2000, both
    // included.
    return int(half + int64_t(m_draw() % uint32_t(full - half + 1)));
}

} // namespace dodiv
