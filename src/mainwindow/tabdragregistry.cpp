/*
 * Gives each dragged tab a number, writes it into mime data and later trades it back for the
 * stored data. A drag starts with add(), can be tested with contains() without changing anything,
 * and ends with take(), which removes the entry so that a second drop finds nothing.
 */
#include "tabdragregistry.h"

#include "core/logcategories.h"

#include <QHash>
#include <QMimeData>

namespace {

struct Registry
{
    QHash<quint64, TabDragData> entries;
    quint64 lastId = 0;
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

} // namespace

namespace TabDragRegistry {

QMimeData *add(const TabDragData &data)
{
    Registry &r = registry();
    // Counted up before use, so the first number is 1 and idOf() can treat 0 as no tab.
    const quint64 id = ++r.lastId;
    r.entries.insert(id, data);
    auto *mimeData = new QMimeData;
    mimeData->setData(MimeFormat, QByteArray::number(id));
    return mimeData;
}

std::optional<quint64> idOf(const QMimeData *mimeData)
{
    if (!mimeData || !mimeData->hasFormat(MimeFormat))
        return std::nullopt;
    const QByteArray text = mimeData->data(MimeFormat);
    bool ok = false;
    // Only plain decimal digits, as add() writes them; anything else
    // (signs, blanks, an overlong number) names no tab.
    const quint64 id = text.size() <= 20 ? text.toULongLong(&ok) : 0;
    // Writing the number out again catches forms that toULongLong() accepts but add() does not
    // write: "007" comes back as "7" and is refused.
    if (!ok || id == 0 || QByteArray::number(id) != text) {
        qCDebug(lcWidgets) << "tab drag: malformed drag data dropped";
        return std::nullopt;
    }
    return id;
}

bool contains(const QMimeData *mimeData)
{
    const std::optional<quint64> id = idOf(mimeData);
    return id && registry().entries.contains(*id);
}

std::optional<TabDragData> take(const QMimeData *mimeData)
{
    const std::optional<quint64> id = idOf(mimeData);
    if (!id)
        return std::nullopt;
    const auto found = registry().entries.constFind(*id);
    if (found == registry().entries.constEnd())
        return std::nullopt;
    // Copied first, because erase() destroys the entry.
    TabDragData data = *found;
    registry().entries.erase(found);
    return data;
}

} // namespace TabDragRegistry
