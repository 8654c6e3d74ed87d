#pragma once

// The pauses between attempts to reach a device again, or to reopen one of
// its streams. The first attempt after a loss goes at once: most losses are
// a dropped connection to a device that still answers. The pauses then
// double from FirstMs up to a longest pause, each drawn between half and
// all of its step so that devices lost together (a switch going down takes
// hundreds) do not all come back at the same moment. The longest pause is
// also the longest a device that has come back waits to be noticed, so it
// stays a few seconds; thousands of unreachable devices cost one attempt
// each every few seconds, no more than a fixed pause of that length did.
//
// Not thread-safe: one per connection or stream, used by its own thread.

#include <cstdint>
#include <random>

namespace dodiv {

class Pacing
{
public:
    static constexpr int FirstMs = 500;
    static constexpr int LongestMs = 4000;

    // longestMs below FirstMs makes every pause at most longestMs (tests
    // pace their devices by a short fixed pause).
    explicit Pacing(int longestMs = LongestMs);

    // The pause before the next attempt: 0 for the first after a loss or a
    // success, then growing.
    int next();
    // The attempt succeeded: the next loss starts again at once.
    void reset() { m_step = 0; }
    void setLongest(int longestMs) { m_longestMs = longestMs > 0 ? longestMs : 1; }
    int attempts() const { return m_step; }

private:
    int m_longestMs;
    int m_step = 0;
    std::minstd_rand m_draw;
};

} // namespace dodiv
