#pragma once

// Arithmetic on times that come from a device or a file: any value of the
// type may arrive (0, -1, the limits, jumps of 2^62), so sums, differences
// and scalings stop at the limits instead of overflowing.

#include <cstdint>
#include <limits>

namespace rodede {

inline int64_t clampToInt64(__int128 v)
{
    constexpr int64_t lo = std::numeric_limits<int64_t>::min();
    constexpr int64_t hi = std::numeric_limits<int64_t>::max();
    return v < lo ? lo : v > hi ? hi : int64_t(v);
}

inline int64_t satAdd(int64_t a, int64_t b)
{
    int64_t r;
    return __builtin_add_overflow(a, b, &r) ? (b > 0 ? std::numeric_limits<int64_t>::max()
                                                     : std::numeric_limits<int64_t>::min())
                                            : r;
}

inline int64_t satSub(int64_t a, int64_t b)
{
    int64_t r;
    return __builtin_sub_overflow(a, b, &r) ? (b < 0 ? std::numeric_limits<int64_t>::max()
                                                     : std::numeric_limits<int64_t>::min())
                                            : r;
}

// v * num / den with a 128-bit product; den 0 gives v unchanged.
inline int64_t satMulDiv(int64_t v, int64_t num, int64_t den)
{
    if (den == 0)
        return v;
    return clampToInt64(__int128(v) * num / den);
}

} // namespace rodede
