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
// A session made is not yet a device that works again: a peer that takes
// each login and closes it at once (a full device, a proxy whose far side
// is down) would otherwise be logged in to as fast as it answers, a loss
// each time, every one of them "at once". So the pauses start again only
// once a session has held, stayed up heldMs; the loss of one that did not
// is the same trouble going on, and the pauses keep growing across it.
//
// Not thread-safe: one per connection or stream, used by its own thread.
// Times are passed in, so the rules read the caller's clock.

#include <chrono>
#include <cstdint>
#include <random>

namespace dodiv {

class Pacing
{
public:
    using Clock = std::chrono::steady_clock;

    static constexpr int FirstMs = 500;
    static constexpr int LongestMs = 4000;
    // Longer than the longest pause, so that a device lost at every
    // login's first request (its information, a stream) is still paced.
    static constexpr int HeldMs = 5000;

    // longestMs below FirstMs makes every pause at most longestMs (tests
    // pace their devices by a short fixed pause).
    explicit Pacing(int longestMs = LongestMs, int heldMs = HeldMs);

    // The pause before the next attempt: 0 for the first after a loss of a
    // session that held (or after reset()), then growing.
    int next();
    // Starts the pauses again: the next attempt goes at once.
    void reset() { m_step = 0; }
    // A session was made at now: the pacing starts again once it held.
    void began(Clock::time_point now);
    // True once the session made is up heldMs; the first call that finds
    // so starts the pauses again.
    bool held(Clock::time_point now);
    // The session ended at now: whether it had held (the next attempt then
    // goes at once; else the pauses go on growing).
    bool ended(Clock::time_point now);
    // When the running session will have held; max() when none runs or it
    // held already.
    Clock::time_point heldDue() const;
    void setLongest(int longestMs) { m_longestMs = longestMs > 0 ? longestMs : 1; }
    // Attempts since the pauses last started again.
    int attempts() const { return m_step; }

private:
    int m_longestMs;
    int m_heldMs;
    int m_step = 0;
    bool m_running = false; // a session is up and has not held yet
    bool m_held = false;    // the session up has held
    Clock::time_point m_since{};
    std::minstd_rand m_draw;
};

} // namespace dodiv
