#pragma once

#include <QtGlobal>

#include <optional>

class QDropEvent;
class QObject;

// How a video grid takes channels dragged from its own page's tree
// (LuTreeView): a drag from another process has no source, and one from
// the other playback page's tree names channels of another model, so
// only a drag whose source is ownTree is accepted, as a move.
namespace TreeDrop {

// For drag enter and drag move: accepts the event as a move from
// ownTree, else ignores it. True when accepted.
bool acceptMove(QDropEvent *event, const QObject *ownTree);
// For the drop: the channel ID it carries when acceptMove takes the
// event; nothing when it was ignored or its payload is not a channel.
std::optional<qint64> takeChannel(QDropEvent *event, const QObject *ownTree);

} // namespace TreeDrop
