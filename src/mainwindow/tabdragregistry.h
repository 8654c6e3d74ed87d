#pragma once

#include <QIcon>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QMimeData;

// What a dragged tab takes along to the window it is dropped on.
struct TabDragData
{
    QPointer<QWidget> page;
    QIcon icon;
    QString text;
};

// The tabs being dragged, by number. The drag's mime data carries only the
// number under "tab-drag-data", never a pointer: a drop whose number is not
// registered here (a stale drag, or data made up by another program) finds
// nothing and is ignored.
namespace TabDragRegistry {

inline const QString MimeFormat = QStringLiteral("tab-drag-data");

// Registers the data and returns mime data that names it.
QMimeData *add(const TabDragData &data);
// The number the mime data names; nothing when it names none.
std::optional<quint64> idOf(const QMimeData *mimeData);
bool contains(const QMimeData *mimeData);
// Removes the entry the mime data names and returns its data; nothing
// when it names none (the drop already took it, or it never existed).
std::optional<TabDragData> take(const QMimeData *mimeData);

} // namespace TabDragRegistry
