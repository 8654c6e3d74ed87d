/*
 * Shows the tree of groups, devices and channels, starts channel drags and opens the context
 * menus. A row's depth decides what it can do: the first level is a group, the second a device,
 * the third a channel. A drag carries just the channel id in a private format; a receiver reads it
 * with draggedChannelId() and can find the object with channelById().
 */
#include "mediaui/lutreeview.h"

#include "core/iconpath.h"
#include "core/logcategories.h"
#include "data/dataservices.h"
#include "data/lugroup.h"
#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"
#include "data/lugroupsmodel.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDataStream>
#include <QDebug>
#include <QDrag>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

const QString LuTreeView::DragFormat = QStringLiteral("DragedIndex");

LuTreeView::LuTreeView(QWidget *parent) : QTreeView(parent), m_groupMenu(this)
{
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
    header()->hide();
    setAnimated(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_channelMenu = new QMenu(this);
    connect(m_groupMenu.expand, &QAction::triggered, this, &LuTreeView::expandGroup);
    connect(m_groupMenu.collapse, &QAction::triggered, this, &LuTreeView::collapseGroup);
}

QMimeData *LuTreeView::channelMimeData(qint64 channelId)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // The kind goes before the id; draggedChannelId() reads them in the same order and must change
    // along with this.
    stream << ChannelKind << channelId;
    auto *data = new QMimeData;
    data->setData(DragFormat, bytes);
    return data;
}

std::optional<qint64> LuTreeView::draggedChannelId(const QMimeData *data)
{
    if (!data || !data->hasFormat(DragFormat))
        return std::nullopt;
    const QByteArray bytes = data->data(DragFormat);
    QDataStream stream(bytes);
    qint32 kind = 0;
    qint64 id = 0;
    stream >> kind >> id;
    // A payload that is too short fails the status check, one with extra bytes fails atEnd(), and
    // one of another kind fails the last test.
    if (stream.status() != QDataStream::Ok || !stream.atEnd() || kind != ChannelKind) {
        qCDebug(lcPlayback) << "playback: a drag payload that is no channel was dropped";
        return std::nullopt;
    }
    return id;
}

LUGroupChannel *LuTreeView::channelById(qint64 channelId)
{
    LUGroupsModel *groups = Service::getGroupsModel();
    if (!groups)
        return nullptr;
    // Walks the whole tree and returns the first match in group order; null when no channel has
    // the id.
    for (LUGroup *group : groups->groups()) {
        for (LUGroupDevice *node : group->groupDevices()) {
            for (LUGroupChannel *channel : node->channels()) {
                if (channel->ID == channelId)
                    return channel;
            }
        }
    }
    return nullptr;
}

void LuTreeView::mousePressEvent(QMouseEvent *event)
{
    // Kept for mouseMoveEvent(), which measures the drag distance from here.
    if (event->button() == Qt::LeftButton)
        m_pressPoint = event->position().toPoint();
    QTreeView::mousePressEvent(event);
}

void LuTreeView::mouseMoveEvent(QMouseEvent *event)
{
    if ((event->buttons() & Qt::LeftButton)
        && (event->position().toPoint() - m_pressPoint).manhattanLength()
               >= QApplication::startDragDistance()) {
        // Looks under the point of the press, not the current one: the pointer may already be over
        // another row.
        const QModelIndex index = indexAt(m_pressPoint);
        // Channels sit below a group and a device; only they are dragged.
        if (index.isValid() && index.parent().isValid() && index.parent().parent().isValid()
            && m_channelDragEnabled) {
            auto *channel = qobject_cast<LUGroupChannel *>(
                static_cast<QObject *>(index.internalPointer()));
            if (channel)
                startChannelDrag(channel->ID);
            // On a third-level row with dragging enabled, the base class does not see the move.
            return;
        }
    }
    QTreeView::mouseMoveEvent(event);
}

void LuTreeView::startChannelDrag(qint64 channelId)
{
    auto *drag = new QDrag(this);
    drag->setMimeData(channelMimeData(channelId));
    drag->setPixmap(QPixmap(iconPath(QStringLiteral("channel")))
                        .scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    // Returns when the drag is over. The QDrag owns its mime data, and Qt deletes the QDrag
    // itself.
    drag->exec(Qt::MoveAction);
}

void LuTreeView::contextMenuEvent(QContextMenuEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    if (!index.isValid())
        return;
    // popup() returns at once, and expandGroup() and collapseGroup() later act on the current
    // index, so the clicked row must become current first.
    setCurrentIndex(index);
    if (!index.parent().isValid()) {
        m_groupMenu.showState(isExpanded(index));
        m_groupMenu.menu->popup(event->globalPos());
    } else if (!index.parent().parent().isValid()) {
        m_groupMenu.menu->popup(event->globalPos());
    } else {
        m_channelMenu->popup(event->globalPos());
    }
}

void LuTreeView::expandGroup()
{
    const QModelIndex index = currentIndex();
    if (!index.isValid())
        return;
    expand(index);
    // Goes one level down: on a group this opens its devices too.
    for (int row = 0; row < model()->rowCount(index); ++row)
        expand(model()->index(row, 0, index));
}

void LuTreeView::collapseGroup()
{
    const QModelIndex index = currentIndex();
    if (!index.isValid())
        return;
    collapse(index);
    // The children are closed as well, so that a group opened again shows its devices collapsed.
    for (int row = 0; row < model()->rowCount(index); ++row)
        collapse(model()->index(row, 0, index));
}
