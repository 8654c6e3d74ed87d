/*
 * Scales a region between picture units and preview pixels in 64-bit integers, truncating both
 * ways, so a round trip can shift it slightly.
 */
#include "roiregions.h"

#include <QtGlobal>

namespace RoiRegions {

namespace {

int held(qint64 value, int size)
{
    // For a 375 pixel wide preview this keeps the edge within -1500 to 1500, which fits an int.
    return int(qBound<qint64>(-4 * qint64(size), value, 4 * qint64(size)));
}

} // namespace

Box shown(const RoiRegion &g, int w, int h)
{
    Box b;
    if (w <= 0 || h <= 0)
        return b;
    const qint64 left = qint64(w) * g.x / PictureWidth;
    const qint64 top = qint64(h) * g.y / PictureHeight;
    b.left = held(left, w);
    b.top = held(top, h);
    b.right = held(qint64(w) * g.width / PictureWidth + left - 1, w);
    b.bottom = held(qint64(h) * g.height / PictureHeight + top - 1, h);
    return b;
}

void store(RoiRegion *g, const Box &b, int w, int h)
{
    if (!g || w <= 0 || h <= 0)
        return;
    // Crossed corners are turned round: left 20 and right 10 give left 11 and width 9, pixels 11
    // to 19.
    const qint64 left = qMin<qint64>(b.left, qint64(b.right) + 1);
    const qint64 top = qMin<qint64>(b.top, qint64(b.bottom) + 1);
    const qint64 width = qAbs(qint64(b.right) - b.left + 1);
    const qint64 height = qAbs(qint64(b.bottom) - b.top + 1);
    g->x = qint32(qBound(qint64(INT32_MIN), left * PictureWidth / w, qint64(INT32_MAX)));
    g->y = qint32(qBound(qint64(INT32_MIN), top * PictureHeight / h, qint64(INT32_MAX)));
    g->width = qint32(qMin(width * PictureWidth / w, qint64(INT32_MAX)));
    g->height = qint32(qMin(height * PictureHeight / h, qint64(INT32_MAX)));
}

} // namespace RoiRegions
