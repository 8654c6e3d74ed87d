/*
 * Counts bytes in one atomic number, where every successful charge() or forceCharge() needs a
 * release() of the same size.
 */
#include "rodede/bytebudget.h"

namespace rodede {

ByteBudget &ByteBudget::global()
{
    static ByteBudget budget;
    return budget;
}

void ByteBudget::setLimit(int64_t bytes)
{
    m_limit.store(bytes > 0 ? bytes : kDefaultLimit, std::memory_order_relaxed);
}

bool ByteBudget::charge(size_t bytes)
{
    const int64_t n = int64_t(bytes);
    int64_t used = m_used.load(std::memory_order_relaxed);
    do {
        // Tested again after a lost exchange, which reloads used; once forceCharge() has passed
        // the limit, the difference is negative and every charge fails.
        if (n > limit() - used)
            return false;
    } while (!m_used.compare_exchange_weak(used, used + n, std::memory_order_relaxed));
    return true;
}

void ByteBudget::forceCharge(size_t bytes)
{
    m_used.fetch_add(int64_t(bytes), std::memory_order_relaxed);
}

void ByteBudget::release(size_t bytes)
{
    m_used.fetch_sub(int64_t(bytes), std::memory_order_relaxed);
}

} // namespace rodede
