#pragma once

#include <cstdint>
#include <mutex>

namespace rodede {

// Monotonic microseconds; tests may replace the source (rodedetest.h).
int64_t monotonicUs();
void setMonotonicSource(int64_t (*source)());
// Whether the source is the real clock: a replaced one may be stepped at
// any time, so its waits must look at it again every kPollUs.
bool monotonicIsReal();

// Longest that a player thread waits before it looks at its state again.
constexpr int64_t kPollUs = 20000;

// Media time of a player or a synchronous group: runs at the play speed from
// an anchor and stands still while paused.
// Thread-safe: every call takes the clock's own lock for its length and
// calls nothing outside it, so it may be called under any other lock.
class PlayClock
{
public:
    bool anchored();
    int64_t now();                // INT64_MIN while not anchored
    void anchor(int64_t mediaUs); // first time only
    void seek(int64_t mediaUs);
    void reset();
    void setRate(int num, int den);
    void setPaused(bool paused);
    // Real microseconds until the media time reaches t (0 when passed).
    int64_t realUntil(int64_t mediaUs);

private:
    void rebase();
    // The media time at a real time, saturated (under m_mutex).
    int64_t mediaAt(int64_t real) const;
    std::mutex m_mutex;
    bool m_anchored = false;
    bool m_paused = false;
    int64_t m_baseMedia = 0;
    int64_t m_baseReal = 0;
    int m_num = 1, m_den = 1;
};

} // namespace rodede
