#include "previewoverlay.h"

#include <QPainter>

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

void PreviewOverlay::append(QByteArray &key, std::initializer_list<int> values)
{
    for (int v : values)
        key.append(reinterpret_cast<const char *>(&v), sizeof v);
}
