#pragma once

// The places for handshakes in progress across the process: a login takes
// one once its TCP connection stands (so that devices that cannot be reached
// hold none) and gives it back when it is online or has failed. Thousands of
// logins starting together each took their share of the processor at once,
// every TLS handshake outlasted its time-out, and all of them failed and
// started again together; in line, each one has the time it needs.
//
// Nobody waits here: logins share a few threads. One that finds no place
// joins the line with a ticket and is woken when the place is its own.

#include <functional>
#include <list>
#include <memory>
#include <mutex>

namespace dodiv {

class HandshakeGate
{
public:
    static constexpr int Places = 256;

    // A login's place in line; wake is called (without the gate's lock) when
    // the place it waits for is given to it.
    struct Ticket
    {
        std::function<void()> wake;
        bool granted = false; // under the gate's lock
    };

    static HandshakeGate &instance();

    // Takes a place when one is free and nobody waits for one.
    bool tryEnter();
    // Waits in line, in the order of arrival.
    void join(const std::shared_ptr<Ticket> &ticket);
    // Whether the ticket's place was given; the place is then held.
    bool granted(const std::shared_ptr<Ticket> &ticket);
    // Leaves the line; a place given meanwhile goes to the next.
    void cancel(const std::shared_ptr<Ticket> &ticket);
    void leave();

    int placesFree();

private:
    // With the mutex held: the place goes to the first in line (returned,
    // to be woken after the lock), else back.
    std::shared_ptr<Ticket> handOnLocked();

    std::mutex m_mutex;
    std::list<std::shared_ptr<Ticket>> m_line;
    int m_free = Places;
};

} // namespace dodiv
