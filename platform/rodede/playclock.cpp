#include "rodede/playclock.h"

#include <atomic>
#include <chrono>

namespace rodede {

namespace {

std::atomic<int64_t (*)()> g_monotonic{nullptr};

} // namespace

bool monotonicIsReal()
{
    return g_monotonic.load() == nullptr;
}

int64_t monotonicUs()
{
    if (auto fn = g_monotonic.load())
        return fn();
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void setMonotonicSource(int64_t (*source)())
{
    g_monotonic = source;
}

void PlayClock::rebase()
{
    const int64_t real = monotonicUs();
    if (m_anchored && !m_paused)
        m_baseMedia += (real - m_baseReal) * m_num / m_den;
    m_baseReal = real;
}

bool PlayClock::anchored()
{
    std::lock_guard lock(m_mutex);
    return m_anchored;
}

int64_t PlayClock::now()
{
    std::lock_guard lock(m_mutex);
    if (!m_anchored)
        return INT64_MIN;
    if (m_paused)
        return m_baseMedia;
    return m_baseMedia + (monotonicUs() - m_baseReal) * m_num / m_den;
}

void PlayClock::anchor(int64_t mediaUs)
{
    std::lock_guard lock(m_mutex);
    if (m_anchored)
        return;
    m_anchored = true;
    m_baseMedia = mediaUs;
    m_baseReal = monotonicUs();
}

void PlayClock::seek(int64_t mediaUs)
{
    std::lock_guard lock(m_mutex);
    m_anchored = true;
    m_baseMedia = mediaUs;
    m_baseReal = monotonicUs();
}

void PlayClock::reset()
{
    std::lock_guard lock(m_mutex);
    m_anchored = false;
}

void PlayClock::setRate(int num, int den)
{
    std::lock_guard lock(m_mutex);
    rebase();
    m_num = num;
    m_den = den;
}

void PlayClock::setPaused(bool paused)
{
    std::lock_guard lock(m_mutex);
    rebase();
    m_paused = paused;
}

int64_t PlayClock::realUntil(int64_t mediaUs)
{
    std::lock_guard lock(m_mutex);
    if (!m_anchored || m_paused)
        return kPollUs;
    const int64_t now = m_baseMedia + (monotonicUs() - m_baseReal) * m_num / m_den;
    if (mediaUs <= now)
        return 0;
    return (mediaUs - now) * m_den / m_num;
}

} // namespace rodede
