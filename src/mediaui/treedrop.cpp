/*
 * Admits drags to a video grid by comparing their source object with the grid's own tree. The
 * payload is read only after that test has passed.
 */
#include "mediaui/treedrop.h"

#include "mediaui/lutreeview.h"

#include <QDropEvent>

namespace TreeDrop {

bool acceptMove(QDropEvent *event, const QObject *ownTree)
{
    const QObject *source = event->source();
    if (!source || !ownTree || source != ownTree) {
        event->ignore();
        return false;
    }
    // The action is set before accept so that the drop counts as a move, whatever action was
    // proposed.
    event->setDropAction(Qt::MoveAction);
    event->accept();
    return true;
}

std::optional<qint64> takeChannel(QDropEvent *event, const QObject *ownTree)
{
    if (!acceptMove(event, ownTree))
        return std::nullopt;
    return LuTreeView::draggedChannelId(event->mimeData());
}

} // namespace TreeDrop
