#include "handshakegate.h"

namespace dodiv {

HandshakeGate &HandshakeGate::instance()
{
    static HandshakeGate gate;
    return gate;
}

// First come, first served: a free place taken by whoever asked last left
// the longest waiting to run out of time in line, again and again.
bool HandshakeGate::tryEnter()
{
    std::lock_guard lock(m_mutex);
    if (m_free > 0 && m_line.empty()) {
        --m_free;
        return true;
    }
    return false;
}

void HandshakeGate::join(const std::shared_ptr<Ticket> &ticket)
{
    std::shared_ptr<Ticket> next;
    {
        std::lock_guard lock(m_mutex);
        ticket->granted = false;
        m_line.push_back(ticket);
        // A place freed between a failed tryEnter() and now.
        if (m_free > 0) {
            --m_free;
            next = handOnLocked();
        }
    }
    if (next && next->wake)
        next->wake();
}

bool HandshakeGate::granted(const std::shared_ptr<Ticket> &ticket)
{
    std::lock_guard lock(m_mutex);
    return ticket->granted;
}

void HandshakeGate::cancel(const std::shared_ptr<Ticket> &ticket)
{
    std::shared_ptr<Ticket> next;
    {
        std::lock_guard lock(m_mutex);
        if (ticket->granted) {
            ticket->granted = false;
            next = handOnLocked();
        } else {
            m_line.remove(ticket);
        }
    }
    if (next && next->wake)
        next->wake();
}

void HandshakeGate::leave()
{
    std::shared_ptr<Ticket> next;
    {
        std::lock_guard lock(m_mutex);
        next = handOnLocked();
    }
    if (next && next->wake)
        next->wake();
}

std::shared_ptr<HandshakeGate::Ticket> HandshakeGate::handOnLocked()
{
    if (m_line.empty()) {
        ++m_free;
        return nullptr;
    }
    std::shared_ptr<Ticket> next = std::move(m_line.front());
    m_line.pop_front();
    next->granted = true;
    return next;
}

int HandshakeGate::placesFree()
{
    std::lock_guard lock(m_mutex);
    return m_free;
}

} // namespace dodiv
