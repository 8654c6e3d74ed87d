#include "pacing.h"

#include <algorithm>
#include <chrono>

namespace dodiv {

namespace {

uint32_t seed(const void *self)
{
    return uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
           uint32_t(reinterpret_cast<uintptr_t>(self) >> 4);
}

} // namespace

Pacing::Pacing(int longestMs) : m_longestMs(longestMs > 0 ? longestMs : 1), m_draw(seed(this))
{
}

int Pacing::next()
{
    const int step = m_step;
    if (m_step < 30)
        ++m_step;
    if (step == 0)
        return 0;
    // 500, 1000, 2000, ... up to the longest pause.
    const int64_t full = std::min<int64_t>(int64_t(FirstMs) << std::min(step - 1, 20), m_longestMs);
    const int64_t half = full / 2;
    return int(half + int64_t(m_draw() % uint32_t(full - half + 1)));
}

} // namespace dodiv
