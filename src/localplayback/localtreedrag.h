#pragma once

#include <QString>

class LUGroupChannel;
class QMimeData;
class QObject;

// The drag of a node of the local playback tree onto a playback window:
// the node's kind and ID, never a pointer. The ID is resolved in the tree
// model at the drop, so a node removed meanwhile is simply not found.
namespace localtreedrag {

inline const QString Format = QStringLiteral("DragedIndex");
constexpr int ChannelKind = 3;

struct Item
{
    qint32 kind = 0; // LUTreeModel::nodeKind
    qint32 reserved = 0;
    qint64 id = -1;
};

QMimeData *make(int kind, qint64 id);
// The source is a view of this process that shows the local playback tree.
bool fromTree(const QObject *source);
// The channel node a well-formed channel item names, null otherwise.
LUGroupChannel *channel(const QMimeData *data);

} // namespace localtreedrag
