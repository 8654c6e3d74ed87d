#pragma once

// What a page draws over its live picture, kept as a transparent image
// between pictures: the page states what the drawing shows as a key, and
// the drawing runs again only when the key or the picture's size changes.
// Every other picture costs one image blend instead of the page's shapes
// (translucent fills over a 550 x 400 picture cost about a millisecond
// each picture). Shapes that move with every picture (a rubber band) are
// drawn by the page after the overlay, not into it.

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <functional>
#include <initializer_list>

class QPainter;

class PreviewOverlay
{
public:
    // Blends the overlay onto the painter at the origin, first drawing it
    // anew through `draw` (on a transparent image of the size) when the
    // key or the size differs from the last call.
    void paint(QPainter &painter, QSize size, const QByteArray &key,
               const std::function<void(QPainter &)> &draw);
    // The next paint draws again whatever the key.
    void invalidate() { m_image = QImage(); }

    // Appends numbers to a key.
    static void append(QByteArray &key, std::initializer_list<int> values);

    // How many times the shapes were drawn into the overlay.
    int drawn() const { return m_drawn; }

private:
    QImage m_image;
    QByteArray m_key;
    int m_drawn = 0;
};
