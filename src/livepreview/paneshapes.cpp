/*
 * Pure calculations for a live pane: each function takes sizes and coordinates and returns a
 * result, with no state kept between calls. Input that gives no usable answer comes back as an
 * empty optional or a default box, so callers must check before drawing or zooming. Fractions are
 * cut off, not rounded, when coordinates are scaled.
 */
#include "livepreview/paneshapes.h"

#include <cmath>
#include <cstdlib>

namespace paneshapes {

// Takes the smaller and larger edge on each axis. Corners (50, 40) and (10, 20) become left 10,
// top 20, right 50, bottom 40, which QRect counts as 41 wide because both edges belong to it.
QRect ordered(const QRect &corners)
{
    return QRect(QPoint(qMin(corners.left(), corners.right()), qMin(corners.top(), corners.bottom())),
                 QPoint(qMax(corners.left(), corners.right()), qMax(corners.top(), corners.bottom())));
}

std::optional<QRect> zoomedView(const QRect &view, const QRect &drawn, int surfaceWidth,
                                int surfaceHeight)
{
    const QRect d = ordered(drawn);
    if (isWhole(view))
        return d;
    if (surfaceWidth <= 0 || surfaceHeight <= 0)
        return std::nullopt;
    // Picture units per surface pixel. With view (100, 50, 352 x 288) on a 704 x 576 surface both
    // are 0.5, so a drawn (200, 100, 100 x 80) becomes (200, 100, 50 x 40). One drawn 18 wide
    // would be 9 and is refused.
    const double rx = double(view.width()) / surfaceWidth;
    const double ry = double(view.height()) / surfaceHeight;
    const int x1 = view.left() + int(std::trunc(rx * d.left()));
    const int y1 = view.top() + int(std::trunc(ry * d.top()));
    const int w = int(std::trunc(rx * d.width()));
    const int h = int(std::trunc(ry * d.height()));
    if (w < 10 || h < 10)
        return std::nullopt;
    return QRect(x1, y1, w, h);
}

std::optional<ZeroChannelReply> parseZeroChannelReply(const QByteArray &reply)
{
    constexpr int ChannelsAt = 8;
    if (reply.size() < ChannelsAt)
        return std::nullopt;
    ZeroChannelReply r;
    r.windows = quint8(reply.at(4));
    r.enlarged = quint8(reply.at(5));
    // Only as many window bytes as really came.
    r.channels = reply.mid(ChannelsAt, r.windows);
    return r;
}

std::optional<int> zeroChannelWindowAt(int windowCount, int paneWidth, int paneHeight, QPoint p)
{
    int g = 0;
    switch (windowCount) {
    case 4: g = 2; break;
    case 9: g = 3; break;
    case 16: g = 4; break;
    case 6: g = 3; break;
    case 8: g = 4; break;
    default: return std::nullopt;
    }
    const int cellWidth = paneWidth / g, cellHeight = paneHeight / g;
    if (cellWidth <= 0 || cellHeight <= 0 || p.x() < 0 || p.y() < 0)
        return std::nullopt;
    // The division can leave spare pixels at the far edge. In a pane 100 wide with 3 columns a
    // cell is 33, so x 99 gives 3 and is pulled back to column 2.
    const int col = qMin(p.x() / cellWidth, g - 1), row = qMin(p.y() / cellHeight, g - 1);
    if (windowCount == 4 || windowCount == 9 || windowCount == 16)
        return col + g * row;
    // One large window at the top left, a right column, a bottom row.
    if (col < g - 1 && row < g - 1)
        return 0;
    // With 6 windows g is 3: the right column gives 1 and 2, and the bottom row 3, 4 and 5. With 8
    // windows g is 4: the right column gives 1 to 3, the bottom row 4 to 7.
    if (row < g - 1)
        return col + row - g + 2;
    return g + col;
}

Overlay scaleOverlay(const QVector<PeaLine> &lines, const QVector<PeaArea> &areas,
                     const QVector<OscArea> &objects, int width, int height)
{
    const double sx = width / 704.0, sy = height / 576.0;
    auto pt = [&](int x, int y) { return QPoint(int(x * sx), int(y * sy)); };
    Overlay o;
    for (const PeaLine &l : lines) {
        o.ruleLines.append(QLine(pt(l.x1, l.y1), pt(l.x2, l.y2)));
        // A bx of -1 means there is no second end, so the mark runs from the m point to the a
        // point.
        if (l.bx == -1)
            o.ruleMarks.append(QLine(pt(l.mx, l.my), pt(l.ax, l.ay)));
        else
            o.ruleMarks.append(QLine(pt(l.ax, l.ay), pt(l.bx, l.by)));
    }
    for (const PeaArea &a : areas) {
        QPolygon polygon;
        // The 16 values are eight x, y pairs, so each polygon gets eight points.
        for (int i = 0; i < 16; i += 2)
            polygon.append(pt(a.values[i], a.values[i + 1]));
        o.areas.append(polygon);
    }
    for (const OscArea &r : objects)
        o.objects.append(QRect(pt(r.values[0], r.values[1]), pt(r.values[2], r.values[3])));
    return o;
}

MarkBox markBox(int code, int frameWidth, int frameHeight, bool raised)
{
    MarkBox m;
    const int w = frameWidth;
    // Seven marks side by side at 30 pixels need 210. Narrower frames give each a seventh of the
    // width less 2, so 140 gives 18. At width 352, code 213 gets left 161 and right 191.
    if (w > 210) {
        m.fontSize = 22;
        m.markSize = 30;
    } else {
        m.fontSize = 14;
        m.markSize = w / 7 - 2;
    }
    const int s = m.markSize;
    int left;
    switch (code) {
    case 191: left = w / 2 - s / 2 - 2 * s; break; // M
    case 192: left = w / 2 - s / 2 - s; break;     // I
    case 212: left = w / 2 - s / 2 - 3 * s; break; // R
    case 213: left = w / 2 - s / 2; break;         // H
    case 194: left = w / 2 + s / 2; break;         // P
    case 195: left = w / 2 + s / 2 + s; break;     // A
    case 204: left = w / 2 + s / 2 + 2 * s; break; // O
    default: return m;
    }
    m.left = left;
    m.right = left + s; // R's too: its box once ended far to the right
    m.bottom = frameHeight - (raised ? 30 : 29);
    m.top = m.bottom - m.fontSize;
    return m;
}

} // namespace paneshapes
