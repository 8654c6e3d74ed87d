#pragma once

#include <QString>

class QMimeData;
class QObject;

// The drag of a group-tree node onto the live-view grid ("grouptree-drag"):
// the node's kind and ID, never a pointer. The grid resolves the ID in the
// groups model at the drop, so a node deleted meanwhile is simply not
// found, and takes the drag only from the live-view tree of this process.
namespace grouptreedrag {

inline const QString Format = QStringLiteral("grouptree-drag");
// The class of the live-view group tree, the only source the grid takes.
inline constexpr char SourceClass[] = "MainViewTree";

struct Item
{
    qint32 kind = 0; // LUGroupsModel::ItemType
    qint32 reserved = 0;
    qint64 id = -1;
};

QMimeData *make(int kind, qint64 id);
// The drag's source is a live-view tree of this process and its data holds
// one well-formed item.
bool acceptable(const QObject *source, const QMimeData *data);
// Kind of the item, 0 when none.
int kind(const QMimeData *data);
// The group, group device or channel node the item names, null when the
// groups model has no such node.
QObject *node(const QMimeData *data);

} // namespace grouptreedrag
