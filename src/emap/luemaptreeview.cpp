/*
 * Starts drags of channels from the tree and defines their payload: channelMimeData packs a
 * channel's ID and channelIdOf unpacks it. A left press stores its position, and later moves
 * measure their distance from it to decide when a drag begins.
 */
#include "luemaptreeview.h"

#include "widget_emap.h"

#include "core/iconpath.h"
#include "data/lugroupchannel.h"
#include "data/lugroupsmodel.h"

#include <QApplication>
#include <QDataStream>
#include <QDrag>
#include <QIODevice>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>

const QString LUEmapTreeView::MimeType = QStringLiteral("DragChannel_emap");

LUEmapTreeView::LUEmapTreeView(QWidget *parent) : QTreeView(parent) {}

QMimeData *LUEmapTreeView::channelMimeData(qint64 channelId)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << channelId;
    auto *data = new QMimeData;
    data->setData(MimeType, bytes);
    return data;
}

// Writes the output only after the format, the size and the stream status check out, so on false
// the caller's variable keeps its value.
bool LUEmapTreeView::channelIdOf(const QMimeData *data, qint64 *channelId)
{
    if (!data || !data->hasFormat(MimeType))
        return false;
    const QByteArray bytes = data->data(MimeType);
    if (bytes.size() != int(sizeof(qint64)))
        return false;
    QDataStream stream(bytes);
    qint64 id = 0;
    stream >> id;
    if (stream.status() != QDataStream::Ok)
        return false;
    *channelId = id;
    return true;
}

void LUEmapTreeView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressX = event->position().toPoint().x();
        m_pressY = event->position().toPoint().y();
    }
    QTreeView::mousePressEvent(event);
}

void LUEmapTreeView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint press(m_pressX, m_pressY);
    if ((event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - press).manhattanLength() >=
            QApplication::startDragDistance()) {
        // The row comes from the press point, since by now the pointer may be over a neighbouring
        // row.
        const QModelIndex index = indexAt(press);
        auto *groups = qobject_cast<LUGroupsModel *>(model());
        auto *channel = groups && index.isValid()
                            ? qobject_cast<LUGroupChannel *>(groups->itemFromIndex(index))
                            : nullptr;
        // A channel whose hot spot the page already shows starts no drag; without a page that test
        // is passed over.
        if (channel && groups->itemType(index) == LUGroupsModel::ItemChannel &&
            !(m_page && m_page->showsChannelHotSpot(channel->ID))) {
            auto *drag = new QDrag(this);
            drag->setMimeData(channelMimeData(channel->ID));
            drag->setPixmap(QPixmap(iconPath(QStringLiteral("channel"))).scaled(16, 16));
            // exec returns when the drag has ended, so the base class gets this move only after
            // the drop.
            drag->exec(Qt::MoveAction);
        }
    }
    QTreeView::mouseMoveEvent(event);
}
