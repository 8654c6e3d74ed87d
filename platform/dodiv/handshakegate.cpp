#include "handshakegate.h"

namespace dodiv {

HandshakeGate &HandshakeGate::instance()
{
    static HandshakeGate gate;
    return gate;
}

// First come, first served: a free place taken by whoever asked last left
// the longest waiting to run out of time in line, again and again.
bool HandshakeGate::enter(std::chrono::milliseconds most, const std::atomic<bool> &stopping)
{
    std::unique_lock lock(m_mutex);
    if (stopping)
        return false;
    if (m_free > 0 && m_line.empty()) {
        --m_free;
        return true;
    }
    Waiter me;
    const auto at = m_line.insert(m_line.end(), &me);
    me.turn.wait_for(lock, most, [&] { return me.granted || stopping; });
    if (!me.granted) {
        m_line.erase(at);
        return false;
    }
    if (stopping) {
        handOnLocked();
        return false;
    }
    return true;
}

void HandshakeGate::leave()
{
    std::lock_guard lock(m_mutex);
    handOnLocked();
}

void HandshakeGate::handOnLocked()
{
    if (m_line.empty()) {
        ++m_free;
        return;
    }
    Waiter *next = m_line.front();
    m_line.pop_front();
    next->granted = true;
    next->turn.notify_one();
}

void HandshakeGate::wakeAll()
{
    std::lock_guard lock(m_mutex);
    for (Waiter *waiter : m_line)
        waiter->turn.notify_one();
}

int HandshakeGate::placesFree()
{
    std::lock_guard lock(m_mutex);
    return m_free;
}

} // namespace dodiv
