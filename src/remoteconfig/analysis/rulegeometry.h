#pragma once

// The small geometry the analytics rule editors share: arrow heads, the
// side marks of a line, whether a point lies in a four-cornered area,
// whether two segments meet and whether four corners make an acceptable
// area. Window coordinates (x right, y down); no state.

#include <QPoint>

#include <array>
#include <utility>

namespace RuleGeometry {

using Quad = std::array<QPoint, 4>;

// Turns (x, y) about (cx, cy) by the angle in degrees, counter-clockwise
// on the screen for a positive angle. The device's drawings take pi as
// 3.1415 and truncate; the results keep that so arrow heads look the same.
QPoint PointRotate(QPoint point, QPoint centre, double degrees);

// The two marks 30 pixels either side of the segment's midpoint, on its
// perpendicular: for a vertical segment the first is the right-hand one,
// for a horizontal one the upper one.
std::pair<QPoint, QPoint> directionMarkPoints(QPoint p1, QPoint p2);

// Crossing count over the edges P1-P2, P2-P3, P3-P4, P4-P1.
bool isPointInArea(QPoint p, const Quad &area);

// Whether segment A-B and segment E-F meet; touching counts.
bool segmentsIntersect(QPoint a, QPoint b, QPoint e, QPoint f);

// A convex quadrangle in drawing order whose opposite edges do not meet
// and no corner of which lies in or on the triangle of the other three.
bool isValidArea(const Quad &area);

} // namespace RuleGeometry
