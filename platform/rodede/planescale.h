#pragma once

// Bilinear scaling of one 8-bit picture plane, built for the shapes that
// video windows ask for: a D1 or CIF picture shrunk to a grid cell by a
// factor that is not a power of two.

#include <cstdint>
#include <memory>
#include <vector>

namespace rodede {

struct Columns;

// Scales a plane one output row at a time, so that a caller can take each
// row on (convert it to colour) while it is still in the first-level
// cache; no scaled plane is ever stored whole. Pixel centres are mapped
// onto each other; a shrink by more than about 1.8 across first averages
// pairs of columns, so every output column still sees the pixels it
// covers. Down the plane each output row blends the two source rows
// nearest its centre.
class PlaneScaler
{
public:
    PlaneScaler();
    ~PlaneScaler();
    PlaneScaler(const PlaneScaler &) = delete;
    PlaneScaler &operator=(const PlaneScaler &) = delete;

    // All sizes > 0. Keeps its buffers from the plane before.
    void reset(const uint8_t *src, int srcStride, int srcW, int srcH, int dstW, int dstH);
    // Writes output row y (0 <= y < dstH), dstW bytes.
    void row(int y, uint8_t *dst);
    // The last source row that output row y reads.
    int lastSourceRow(int y) const;

private:
    const uint8_t *m_src = nullptr;
    int m_stride = 0, m_srcW = 0, m_srcH = 0, m_dstH = 0;
    std::shared_ptr<const Columns> m_columns; // null when the width stays
    std::vector<uint8_t> m_blended, m_halved;
};

// Scales srcW x srcH to dstW x dstH (all > 0), the whole plane at once.
void scalePlane(const uint8_t *src, int srcStride, int srcW, int srcH, uint8_t *dst,
                int dstStride, int dstW, int dstH);

} // namespace rodede
