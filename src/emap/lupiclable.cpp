/*
 * Shows a map's picture as a clickable thumbnail: loadPicture() checks, decodes and scales it, and
 * a left double-click turns into a request to open the map. The map is held by a guarded pointer,
 * so both stop early once it is deleted.
 */
#include "lupiclable.h"

#include "emapnotice.h"
#include "luemap.h"

#include "core/languagetable.h"

#include <QFileInfo>
#include <QImageReader>
#include <QMouseEvent>
#include <QPixmap>

LUPicLable::LUPicLable(LUEmap *map, QWidget *parent) : QLabel(parent), m_map(map)
{
    setObjectName(QStringLiteral("LUPicLable"));
}

void LUPicLable::loadPicture(int width, int height)
{
    if (!m_map)
        return;
    const QSize size(width, height > 0 ? height : width);
    // Tried already: shown, or reported once.
    if (m_map->Path == m_loadedPath && size == m_loadedSize)
        return;
    m_loadedPath = m_map->Path;
    m_loadedSize = size;
    if (!QFileInfo(m_map->Path).isFile()) {
        clear();
        emapNotice(474);
        return;
    }
    // The reader refuses pictures beyond its allocation limit instead of
    // taking the memory they would need.
    QImageReader reader(m_map->Path);
    // Turns the picture as its metadata says before it is scaled.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) {
        clear();
        emapNotice(473);
        return;
    }
    setPixmap(
        QPixmap::fromImage(image.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation)));
}

void LUPicLable::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) {
        QLabel::mouseDoubleClickEvent(event);
        return;
    }
    event->accept();
    if (!m_map)
        return;
    if (m_map->inUse) {
        emapNotice(530);
        return;
    }
    // Set before the signal, so a further double-click ends at notice 530; this class never clears
    // it.
    m_map->inUse = true;
    emit editPiclableRequest(this, false);
}
