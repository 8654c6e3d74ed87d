/*
 * Caches a page's drawing in a transparent image and blends only its non-empty tiles onto each
 * picture. paint() creates the image and fills it whole; redraw() and recolour() then alter parts
 * of it and do nothing until paint() has drawn at the same size. All three store the key of what
 * the image now shows and let findDrawnTiles() bring the blended rectangles up to date. Dropping
 * the image is what forces a full drawing, whatever key is stored.
 */
#include "previewoverlay.h"

#include <QPainter>
#include <QRegion>

#include <algorithm>

void PreviewOverlay::paint(QPainter &painter, QSize size, QByteArrayView key,
                           const std::function<void(QPainter &)> &draw)
{
    if (size.isEmpty())
        return;
    // The null test matters because invalidate() drops the image but leaves the key, which may
    // well equal the one passed here.
    if (m_image.isNull() || m_image.size() != size || key != QByteArrayView(m_key)) {
        m_key = key.toByteArray();
        if (m_image.size() != size)
            m_image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels and a reused one the previous shapes, so both are
        // cleared.
        m_image.fill(Qt::transparent);
        {
            // The inner scope ends this painter before the pixels are read for the tiles.
            QPainter p(&m_image);
            draw(p);
        }
        ++m_drawn;
        findDrawnTiles(m_image.rect());
    }
    // Transparent pixels leave the picture as it is: only the tiles holding
    // something are blended.
    for (const QRect &part : m_blended)
        painter.drawImage(part.topLeft(), m_image, part);
}

void PreviewOverlay::redraw(QSize size, const QRegion &changed, const QByteArray &key,
                            const std::function<void(QPainter &)> &draw)
{
    if (m_image.isNull() || m_image.size() != size)
        return;
    // Taken even when the change lies outside the image: the overlay is then already right for the
    // new key.
    m_key = key;
    const QRegion part = changed & m_image.rect();
    if (part.isEmpty())
        return;
    {
        QPainter p(&m_image);
        // Source mode replaces pixels. Under the default mode a transparent fill would leave the
        // old shapes in place.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect &r : part)
            p.fillRect(r, Qt::transparent);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        // Pixels outside the part were not cleared, so without the clip translucent shapes would
        // be blended onto themselves there and grow denser.
        p.setClipRegion(part);
        draw(p);
    }
    ++m_redrawn;
    findDrawnTiles(part.boundingRect());
}

void PreviewOverlay::recolour(QSize size, const QList<Recolour> &parts, const QByteArray &key)
{
    if (m_image.isNull() || m_image.size() != size)
        return;
    m_key = key;
    QRect changed;
    for (const Recolour &part : parts) {
        const QRect r = part.rect & m_image.rect();
        if (r.isEmpty())
            continue;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            // The image has 32 bits per pixel, premultiplied, so the from and to values must be
            // premultiplied as well.
            auto *line = reinterpret_cast<QRgb *>(m_image.scanLine(y));
            for (int x = r.left(); x <= r.right(); ++x) {
                QRgb &pixel = line[x];
                // Each pixel is compared once per part, so a part may swap two colours. Where two
                // parts overlap, the second sees what the first wrote.
                if (pixel == part.from[0]) {
                    pixel = part.to[0];
                } else if (pixel == part.from[1]) {
                    pixel = part.to[1];
                } else {
                    // Earlier pixels may already be recoloured; dropping the image discards that
                    // half-done state along with the new key's claim.
                    invalidate();
                    return;
                }
            }
        }
        changed |= r;
    }
    if (changed.isEmpty())
        return;
    ++m_redrawn;
    findDrawnTiles(changed);
}

void PreviewOverlay::append(QByteArray &key, std::initializer_list<int> values)
{
    // Every number takes the same count of bytes, so 1, 23 and 12, 3 give different keys.
    for (int v : values)
        key.append(reinterpret_cast<const char *>(&v), sizeof v);
}

// Looks again at the tiles that `within` touches, then joins the tiles
// holding a pixel into rectangles: the runs of each row of tiles, a run
// growing downwards while the next row has the same one.
void PreviewOverlay::findDrawnTiles(const QRect &within)
{
    // Rounded up so that a partial tile at the edge counts: a width of 550 gives 35 columns.
    const int columns = (m_image.width() + Tile - 1) / Tile;
    const int rows = (m_image.height() + Tile - 1) / Tile;
    // The rectangles are joined again only when a tile changed, or they
    // were joined for another size.
    bool changed = m_tilesSize != m_image.size();
    if (changed) {
        // Forgets every tile, so a call after a size change has to cover the whole image, as the
        // one in paint() does.
        m_tiles.assign(size_t(columns) * size_t(rows), false);
        m_tilesSize = m_image.size();
    }
    const QRect area = within & m_image.rect();
    for (int row = area.top() / Tile; !area.isEmpty() && row <= area.bottom() / Tile; ++row) {
        for (int column = area.left() / Tile; column <= area.right() / Tile; ++column) {
            // The whole tile is scanned, not just the changed part: a pixel left elsewhere in it
            // still keeps the tile drawn.
            const QRect tile = QRect(column * Tile, row * Tile, Tile, Tile) & m_image.rect();
            bool drawn = false;
            for (int y = tile.top(); y <= tile.bottom() && !drawn; ++y) {
                const auto *line = reinterpret_cast<const QRgb *>(m_image.constScanLine(y));
                drawn = std::any_of(line + tile.left(), line + tile.right() + 1,
                                    [](QRgb pixel) { return pixel != 0; });
            }
            const size_t at = size_t(row) * size_t(columns) + size_t(column);
            changed = changed || m_tiles[at] != drawn;
            m_tiles[at] = drawn;
        }
    }
    if (!changed)
        return;
    m_blended.clear();
    QList<QRect> open; // the runs of the row above, still growing
    // One pass beyond the last row finds no runs, which closes the rectangles still open.
    for (int row = 0; row <= rows; ++row) {
        QList<QRect> runs;
        for (int column = 0; row < rows && column < columns; ++column) {
            if (!m_tiles[size_t(row) * size_t(columns) + size_t(column)])
                continue;
            if (!runs.isEmpty() && runs.last().right() == column * Tile - 1)
                runs.last().setRight(column * Tile + Tile - 1);
            else
                runs.append(QRect(column * Tile, row * Tile, Tile, Tile));
        }
        for (QRect &run : runs) {
            // Only a run with the same left and right edges continues a rectangle. If columns 0 to
            // 2 are drawn in two rows and 0 to 1 in the third, the first rectangle ends 32 pixels
            // high and a new one starts.
            const auto above = std::find_if(open.begin(), open.end(), [&run](const QRect &r) {
                return r.left() == run.left() && r.right() == run.right();
            });
            if (above != open.end()) {
                run.setTop(above->top());
                open.erase(above);
            }
        }
        // Edge tiles reach past the image: at a width of 550 the last ends at 559 and is cut back
        // to 549.
        for (const QRect &ended : open)
            m_blended.append(ended & m_image.rect());
        open = runs;
    }
}
