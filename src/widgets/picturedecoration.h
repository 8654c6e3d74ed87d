#pragma once

#include <QStyleOptionViewItem>
#include <QVariant>

// Makes a picture value of an item (pixmap, colour, icon or image) the
// option's decoration, the way QStyledItemDelegate takes the decoration
// role: a colour becomes a swatch of the option's decoration size, an icon
// is sized and given the mode and state of the item. Any other value,
// and a null one, leaves the option as it is: models use such roles for
// other things too (the file system model answers one with the file name),
// and only a picture makes a decoration.
void setPictureDecoration(QStyleOptionViewItem *option, const QVariant &value);
