#pragma once

// The places for handshakes in progress across the process: a login takes
// one once its TCP connection stands (so that devices that cannot be reached
// hold none) and gives it back when it is online or has failed. Thousands of
// logins starting together each took their share of the processor at once,
// every TLS handshake outlasted its time-out, and all of them failed and
// started again together; in line, each one has the time it needs.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>

namespace dodiv {

class HandshakeGate
{
public:
    static constexpr int Places = 256;

    static HandshakeGate &instance();

    // Waits at most the given time for a place, in the order of arrival;
    // false when none came or stopping was set meanwhile (see wakeAll).
    bool enter(std::chrono::milliseconds most, const std::atomic<bool> &stopping);
    void leave();
    // Has every waiter look at its stopping flag again.
    void wakeAll();

    int placesFree();

    // A place held until release() or the end of the scope.
    class Place
    {
    public:
        Place(std::chrono::milliseconds most, const std::atomic<bool> &stopping)
            : m_held(instance().enter(most, stopping))
        {
        }
        ~Place() { release(); }
        Place(const Place &) = delete;
        Place &operator=(const Place &) = delete;
        explicit operator bool() const { return m_held; }
        void release()
        {
            if (m_held)
                instance().leave();
            m_held = false;
        }

    private:
        bool m_held;
    };

private:
    struct Waiter
    {
        std::condition_variable turn;
        bool granted = false;
    };

    // With the mutex held: the place goes to the first in line, else back.
    void handOnLocked();

    std::mutex m_mutex;
    std::list<Waiter *> m_line;
    int m_free = Places;
};

} // namespace dodiv
