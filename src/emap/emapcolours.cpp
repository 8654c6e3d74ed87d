/*
 * Resolves colour names to the seven table entries and on to a QColor. indexOf() does the search
 * and colour() builds on it, while entry() gives access by index.
 */
#include "emapcolours.h"

#include "core/languagetable.h"

namespace EmapColours {

namespace {
const Entry Entries[Count] = {
    {"red", "Red", "red-color", 1620},          {"green", "Green", "green-color", 1618},
    {"gray", "Gray", "gray-color", 1622},       {"black", "Black", "black-color", 1624},
    {"yellow", "Yellow", "yellow-color", 1621}, {"blue", "Blue", "blue-color", 1623},
    {"white", "White", "white-color", 1619},
};
} // namespace

const Entry &entry(int index)
{
    // Clamped, so the -1 that indexOf() returns for no match would give the red entry here.
    return Entries[qBound(0, index, Count - 1)];
}

int indexOf(const QString &name)
{
    const QString wanted = name.trimmed();
    if (wanted.isEmpty())
        return -1;
    // The fixed names are tried first, so a language text cannot take over a canonical name.
    for (int i = 0; i < Count; ++i) {
        const Entry &e = Entries[i];
        if (wanted.compare(QLatin1String(e.canonical), Qt::CaseInsensitive) == 0 ||
            wanted.compare(QLatin1String(e.text), Qt::CaseInsensitive) == 0)
            return i;
    }
    for (int i = 0; i < Count; ++i) {
        const QString text = languageText(Entries[i].languageId);
        if (!text.isEmpty() && wanted.compare(text, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QColor colour(const QString &name)
{
    const int index = indexOf(name);
    if (index >= 0)
        return QColor(QLatin1String(Entries[index].canonical));
    // A name outside the table still works when Qt knows it, such as "orange" or "#ff8000".
    const QColor named = QColor::fromString(name.trimmed());
    return named.isValid() ? named : QColor(Qt::black);
}

} // namespace EmapColours
