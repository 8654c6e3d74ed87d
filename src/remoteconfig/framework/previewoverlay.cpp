#include "previewoverlay.h"

#include <QPainter>
#include <QRegion>

void PreviewOverlay::paint(QPainter &painter, QSize size, const QByteArray &key,
                           const std::function<void(QPainter &)> &draw)
{
    if (size.isEmpty())
        return;
    if (m_image.isNull() || m_image.size() != size || key != m_key) {
        m_key = key;
        m_image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        m_image.fill(Qt::transparent);
        QPainter p(&m_image);
        draw(p);
        ++m_drawn;
    }
    painter.drawImage(0, 0, m_image);
}

void PreviewOverlay::redraw(QSize size, const QRegion &changed, const QByteArray &key,
                            const std::function<void(QPainter &)> &draw)
{
    if (m_image.isNull() || m_image.size() != size)
        return;
    m_key = key;
    const QRegion part = changed & m_image.rect();
    if (part.isEmpty())
        return;
    QPainter p(&m_image);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect &r : part)
        p.fillRect(r, Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setClipRegion(part);
    draw(p);
    ++m_redrawn;
}

void PreviewOverlay::append(QByteArray &key, std::initializer_list<int> values)
{
    for (int v : values)
        key.append(reinterpret_cast<const char *>(&v), sizeof v);
}
