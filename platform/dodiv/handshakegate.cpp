#include "handshakegate.h"

namespace dodiv {

HandshakeGate &HandshakeGate::instance()
{
    static HandshakeGate gate;
    return gate;
}

bool HandshakeGate::enter(std::chrono::milliseconds most, const std::atomic<bool> &stopping)
{
    std::unique_lock lock(m_mutex);
    const bool free = m_freed.wait_for(lock, most, [&] { return m_free > 0 || stopping; });
    if (!free || stopping)
        return false;
    --m_free;
    return true;
}

void HandshakeGate::leave()
{
    {
        std::lock_guard lock(m_mutex);
        ++m_free;
    }
    m_freed.notify_one();
}

void HandshakeGate::wakeAll()
{
    // Taken so that a waiter between its check and its wait sees the flag.
    { std::lock_guard lock(m_mutex); }
    m_freed.notify_all();
}

int HandshakeGate::placesFree()
{
    std::lock_guard lock(m_mutex);
    return m_free;
}

} // namespace dodiv
