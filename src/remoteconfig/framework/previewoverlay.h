#pragma once

// What a page draws over its live picture, kept as a transparent image
// between pictures: the page states what the drawing shows as a key, and
// the drawing runs again only when the key or the picture's size changes.
// Every other picture costs one image blend instead of the page's shapes
// (translucent fills over a 550 x 400 picture cost about a millisecond
// each picture). Shapes that move with every picture (a rubber band) are
// drawn by the page after the overlay, not into it. An edit that changes
// a small part (a drag over a grid of cells) redraws that part alone. Only
// the tiles of the overlay holding a pixel are blended: a few outlines or
// labels over a picture cost a fraction of the whole image's blend.

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>

#include <array>
#include <functional>
#include <initializer_list>
#include <vector>

class QPainter;
class QRegion;

class PreviewOverlay
{
public:
    // Blends the overlay onto the painter at the origin, first drawing it
    // anew through `draw` (on a transparent image of the size) when the
    // key or the size differs from the last call. The key is copied only
    // then: a page may build it on the stack for every picture.
    void paint(QPainter &painter, QSize size, QByteArrayView key,
               const std::function<void(QPainter &)> &draw);
    // Draws the part of the overlay inside `changed` anew (cleared, then
    // `draw` under that clip; it must set no clip of its own) and takes
    // `key` as what the overlay shows, so the next paint with it blends
    // without drawing. Nothing when the overlay was not drawn at this size:
    // the next paint draws it whole.
    void redraw(QSize size, const QRegion &changed, const QByteArray &key,
                const std::function<void(QPainter &)> &draw);
    // A part whose pixels each change from one value to another: a pixel
    // of from[i] becomes to[i] (a grid cell set or cleared: its ground and
    // the lines crossing it each take their other colour).
    struct Recolour
    {
        QRect rect;
        std::array<QRgb, 2> from;
        std::array<QRgb, 2> to;
    };
    // Changes parts of the overlay pixel by pixel, without a painter or an
    // image drawn beforehand, and takes `key` like redraw(). A pixel of
    // neither value means the overlay is not what the parts assume: the
    // next paint draws it whole. Nothing when the overlay was not drawn at
    // this size.
    void recolour(QSize size, const QList<Recolour> &parts, const QByteArray &key);
    // The next paint draws again whatever the key.
    void invalidate() { m_image = QImage(); }
    // The parts of the overlay each paint blends.
    const QList<QRect> &blendedParts() const { return m_blended; }

    // Appends numbers to a key.
    static void append(QByteArray &key, std::initializer_list<int> values);

    // How many times the shapes were drawn into the whole overlay, and
    // into a part of it.
    int drawn() const { return m_drawn; }
    int redrawn() const { return m_redrawn; }

private:
    static constexpr int Tile = 16;
    void findDrawnTiles(const QRect &within);

    QImage m_image;
    std::vector<bool> m_tiles; // row by row, whether a tile holds a pixel
    QSize m_tilesSize;         // the size of the overlay they cover
    QList<QRect> m_blended;    // the drawn tiles joined into rectangles
    QByteArray m_key;
    int m_drawn = 0;
    int m_redrawn = 0;
};
