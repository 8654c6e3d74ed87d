#pragma once

// The arithmetic of a live pane's tools, apart from the pane so that each
// rule can be checked on its own: zoom rectangles to view areas, the window
// under the cursor in a zero-channel mosaic, the analytics overlay scaled
// to the drawn area and the boxes of the status marks.

#include "device/luinanalysis.h"

#include <QLine>
#include <QPolygon>
#include <QRect>
#include <QVector>

#include <optional>

namespace paneshapes {

// The whole picture.
inline const QRect WholePicture(0, 0, 0, 0);
inline bool isWhole(const QRect &view)
{
    return view == QRect(QPoint(0, 0), QPoint(-1, -1)) || view.left() > view.right()
           || view.top() > view.bottom();
}

// The rectangle with two points as its corners, in any order (QRect's own
// normalized() moves swapped edges by a pixel).
QRect ordered(const QRect &corners);

// The view area after a zoom rectangle was drawn on a surface of the size:
// the first rectangle as drawn; later ones map into the current view. Empty
// when the new view would be under 10 pixels (the view stays).
std::optional<QRect> zoomedView(const QRect &view, const QRect &drawn, int surfaceWidth,
                                int surfaceHeight);

// A zero-channel mosaic reply: window count, enlarged flag and the channel
// of each window. Empty for a reply too short to hold them.
struct ZeroChannelReply
{
    int windows = 0;
    int enlarged = 0;
    QByteArray channels; // one byte per window, 32 for an empty window
};
std::optional<ZeroChannelReply> parseZeroChannelReply(const QByteArray &reply);
// The window of a mosaic with windowCount windows under point p of a pane
// of the size; empty for a count outside the known layouts or cells of 0
// pixels.
std::optional<int> zeroChannelWindowAt(int windowCount, int paneWidth, int paneHeight, QPoint p);

// The analytics overlay in the pixels of the drawn area.
struct Overlay
{
    QVector<QLine> ruleLines; // the rules, yellow
    QVector<QLine> ruleMarks; // their direction marks, cyan
    QVector<QPolygon> areas;  // closed outlines, yellow
    QVector<QRect> objects;   // blue
    bool isEmpty() const { return ruleLines.isEmpty() && areas.isEmpty() && objects.isEmpty(); }
};
// Rule coordinates are in a 704 x 576 picture.
Overlay scaleOverlay(const QVector<PeaLine> &lines, const QVector<PeaArea> &areas,
                     const QVector<OscArea> &objects, int width, int height);

// A status mark's font size and box in a frame of the size.
struct MarkBox
{
    int fontSize = 0;
    int markSize = 0;
    // The text box as the player takes it.
    int left = 0, top = 0, right = -1, bottom = -1;
};
// code: 191 M, 192 I, 212 R, 213 H, 194 P, 195 A, 204 O, each box from its
// left edge to left + S; any other code gives the box (0, 0, -1, -1). raised: the marks the resize puts sit one pixel
// higher.
MarkBox markBox(int code, int frameWidth, int frameHeight, bool raised = false);

} // namespace paneshapes
