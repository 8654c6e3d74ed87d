/*
 * Subtracts the kept sample from the new one and gives the busy share of the difference as a
 * percentage, with idle time taken out of kernel time, which includes it: idle 60, kernel 80 and
 * user 20 give 40 of 100.
 */
#include "cpuload.h"

#include <limits>

std::optional<int> CpuLoad::update(const CpuTimes &current)
{
    if (current.idle < m_previous.idle || current.kernel < m_previous.kernel ||
        current.user < m_previous.user) {
        m_previous = current;
        return std::nullopt;
    }
    quint64 idle = current.idle - m_previous.idle;
    quint64 kernel = current.kernel - m_previous.kernel;
    quint64 user = current.user - m_previous.user;
    if (kernel == 0 && user == 0)
        return std::nullopt;
    m_previous = current;
    // Halving all three keeps their ratio while the sum would wrap.
    while (user > std::numeric_limits<quint64>::max() - kernel) {
        idle >>= 1;
        kernel >>= 1;
        user >>= 1;
    }
    const quint64 total = kernel + user;
    // qMin stops the unsigned subtraction from wrapping when idle grew by more than the total.
    return percent(total - qMin(idle, total), total);
}

int CpuLoad::percent(quint64 busy, quint64 total)
{
    if (total == 0)
        return 0;
    if (busy >= total)
        return 100;
    // Halve both until busy * 100 fits; the ratio keeps far more precision
    // than the one per cent shown.
    while (busy > std::numeric_limits<quint64>::max() / 100) {
        busy >>= 1;
        total >>= 1;
    }
    return int(busy * 100 / total);
}
