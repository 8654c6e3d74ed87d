/*
 * Keeps media time as a base pair, a media time and the real time it belongs to, and works out the
 * present from it at the rate m_num/m_den. A change of rate or pause first moves the pair up to
 * the present, so the media time does not jump. Sums saturate instead of overflowing.
 */
#include "rodede/playclock.h"

#include "rodede/saturating.h"

#include <atomic>
#include <chrono>

namespace rodede {

namespace {
// now() means "not anchored" by INT64_MIN: a media time saturated down to
// it stays one above.
int64_t notUnanchored(int64_t t)
{
    return t == INT64_MIN ? INT64_MIN + 1 : t;
}
} // namespace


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

int64_t PlayClock::mediaAt(int64_t real) const
{
    // At 2/1, 300 us of real time after the base add 600 us of media time; at 1/4 they add 75.
    return satAdd(m_baseMedia, satMulDiv(satSub(real, m_baseReal), m_num, m_den));
}

void PlayClock::rebase()
{
    const int64_t real = monotonicUs();
    // While paused or not anchored only the real base moves, so the time stood still is not
    // counted later.
    if (m_anchored && !m_paused)
        m_baseMedia = satAdd(m_baseMedia, satMulDiv(satSub(real, m_baseReal), m_num, m_den));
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
        return notUnanchored(m_baseMedia);
    return notUnanchored(mediaAt(monotonicUs()));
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
    // Time already played must be counted at the old rate before the new one is stored.
    rebase();
    m_num = num;
    m_den = den;
}

void PlayClock::setPaused(bool paused)
{
    std::lock_guard lock(m_mutex);
    // Runs with the old m_paused: pausing adds the time played, resuming drops the pause.
    rebase();
    m_paused = paused;
}

int64_t PlayClock::realUntil(int64_t mediaUs)
{
    std::lock_guard lock(m_mutex);
    if (!m_anchored || m_paused)
        return kPollUs;
    const int64_t now = mediaAt(monotonicUs());
    if (mediaUs <= now)
        return 0;
    // The fraction is turned round: at 2/1, 1000 us of media pass in 500 us.
    return satMulDiv(satSub(mediaUs, now), m_den, m_num);
}

} // namespace rodede
