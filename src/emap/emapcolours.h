#pragma once

#include <QColor>
#include <QString>

// The seven colours a map object may be drawn in. An object stores the
// canonical name ("red" ... "white"); rows written by earlier versions may
// hold an entry's text in any language, which reading accepts as well.
namespace EmapColours {

struct Entry
{
    const char *canonical; // "red"
    const char *text;      // "Red", the modify dialog's entry text
    const char *icon;      // "red-color"
    int languageId;        // the entry's text in the user's language
};

// In the modify dialog's order: red, green, gray, black, yellow, blue, white.
constexpr int Count = 7;
const Entry &entry(int index);
// The entry a stored or shown name stands for, compared without case with
// the canonical names, the entry texts and the language texts; -1 for none.
int indexOf(const QString &name);
// The colour to draw a stored name in; black for an empty or unknown name.
QColor colour(const QString &name);

} // namespace EmapColours
