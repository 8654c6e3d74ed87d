/*
 * Plane arithmetic on integer window points, where each function works from its arguments alone.
 * The area check combines the segment test with triangle areas. Cross products are widened to 64
 * bits before multiplying, and products of those go through double.
 */
#include "rulegeometry.h"

#include <QtGlobal>

#include <cmath>
#include <cstdlib>

namespace RuleGeometry {

namespace {

// Cuts the fraction toward zero, then keeps the low 16 bits: 40000.7 wraps to -25536.
int low16(double value)
{
    // The rotated point is kept as a signed 16-bit pair.
    return int(qint16(quint16(qint64(std::trunc(value)) & 0xffff)));
}

// Twice the triangle's area, as a cross product of the edges meeting at r; 0 for collinear
// corners.
qint64 area2(QPoint p, QPoint q, QPoint r)
{
    return std::llabs(qint64(p.x() - r.x()) * (q.y() - r.y()) -
                      qint64(q.x() - r.x()) * (p.y() - r.y()));
}

} // namespace

QPoint PointRotate(QPoint point, QPoint centre, double degrees)
{
    // With the short pi, turning (10, 0) about the origin by 90 degrees gives a y just above -10,
    // cut to -9.
    const double a = degrees * 3.1415 / 180;
    const int dx = point.x() - centre.x();
    const int dy = point.y() - centre.y();
    const double x = centre.x() + dx * std::cos(a) + dy * std::sin(a);
    const double y = centre.y() + dy * std::cos(a) - dx * std::sin(a);
    return {low16(x), low16(y)};
}

std::pair<QPoint, QPoint> directionMarkPoints(QPoint p1, QPoint p2)
{
    const QPoint m((p1.x() + p2.x()) / 2, (p1.y() + p2.y()) / 2);
    if (p1.x() == p2.x())
        return {{m.x() + 30, m.y()}, {m.x() - 30, m.y()}};
    if (p1.y() == p2.y())
        return {{m.x(), m.y() - 30}, {m.x(), m.y() + 30}};
    // The step (s, -c) is perpendicular to the line from p2 to p1, so swapping the ends swaps the
    // marks here, unlike in the two branches above.
    const float t = std::atan2(float(p1.y() - p2.y()), float(p1.x() - p2.x()));
    const double s = 30 * double(std::sin(t));
    const double c = 30 * double(std::cos(t));
    const double mx = double(float(m.x()));
    const double my = double(float(m.y()));
    return {{int(std::trunc(mx + s)), int(std::trunc(my - c))},
            {int(std::trunc(mx - s)), int(std::trunc(my + c))}};
}

bool isPointInArea(QPoint p, const Quad &area)
{
    int count = 0;
    for (int k = 0; k < 4; ++k) {
        const QPoint a = area[size_t(k)];
        const QPoint b = area[size_t((k + 1) % 4)];
        // A horizontal edge would divide by zero below.
        if (a.y() == b.y())
            continue;
        if (p.y() < qMin(a.y(), b.y()) || p.y() > qMax(a.y(), b.y()))
            continue;
        // Crossings to the right of p are counted: in the square (0, 0) to (10, 10), point (5, 5)
        // has one, at x = 10, and is inside.
        const double xi = double(b.x() - a.x()) * (p.y() - a.y()) / double(b.y() - a.y()) + a.x();
        if (p.x() < xi)
            ++count;
    }
    return count % 2 == 1;
}

bool segmentsIntersect(QPoint a, QPoint b, QPoint e, QPoint f)
{
    // Collinear segments with a gap give zero for all four products below, so this box test has to
    // reject them.
    if (qMax(a.x(), b.x()) < qMin(e.x(), f.x()) || qMax(e.x(), f.x()) < qMin(a.x(), b.x()) ||
        qMax(a.y(), b.y()) < qMin(e.y(), f.y()) || qMax(e.y(), f.y()) < qMin(a.y(), b.y()))
        return false;
    // 64-bit products: points far outside the window must not wrap.
    const qint64 k1 = qint64(e.x() - a.x()) * (b.y() - a.y()) - qint64(e.y() - a.y()) * (b.x() - a.x());
    const qint64 k2 = qint64(f.y() - a.y()) * (b.x() - a.x()) - qint64(f.x() - a.x()) * (b.y() - a.y());
    // k1 and k2 are built with opposite signs: a negative product means E and F lie strictly on
    // the same side of A-B, and 0 means one is on its line.
    if (double(k1) * double(k2) < 0)
        return false;
    const qint64 k3 = qint64(a.x() - e.x()) * (f.y() - e.y()) - qint64(a.y() - e.y()) * (f.x() - e.x());
    const qint64 k4 = qint64(b.y() - e.y()) * (f.x() - e.x()) - qint64(b.x() - e.x()) * (f.y() - e.y());
    return !(double(k3) * double(k4) < 0);
}

bool isValidArea(const Quad &q)
{
    const QPoint p1 = q[0], p2 = q[1], p3 = q[2], p4 = q[3];
    // The areas below do not depend on the drawing order, so a bow-tie is caught here.
    const bool crossing = segmentsIntersect(p1, p2, p3, p4) || segmentsIntersect(p1, p4, p2, p3);
    const double t123 = double(area2(p1, p2, p3));
    const double t234 = double(area2(p4, p2, p3));
    const double t124 = double(area2(p1, p2, p4));
    const double t134 = double(area2(p1, p3, p4));
    // A corner inside the triangle of the other three makes that triangle equal the sum of the
    // rest. In a 10 by 10 square each value is 100, and 100 >= 300 fails.
    if (t234 >= t123 + t124 + t134)
        return false;
    if (t134 >= t123 + t234 + t124)
        return false;
    if (t124 >= t123 + t234 + t134)
        return false;
    if (t123 >= t234 + t124 + t134)
        return false;
    return !crossing;
}

} // namespace RuleGeometry
