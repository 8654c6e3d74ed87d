#pragma once

// Bilinear scaling of one 8-bit picture plane, built for the shapes that
// video windows ask for: a D1 or CIF picture shrunk to a grid cell by a
// factor that is not a power of two.

#include <cstdint>

namespace rodede {

// Scales srcW x srcH to dstW x dstH (all > 0). Pixel centres are mapped onto
// each other; a shrink by more than about 1.8 across first averages pairs of
// columns, so every output column still sees the pixels it covers.
void scalePlane(const uint8_t *src, int srcStride, int srcW, int srcH, uint8_t *dst,
                int dstStride, int dstW, int dstH);

} // namespace rodede
