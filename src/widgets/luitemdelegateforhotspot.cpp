/*
 * Repeats the option set-up of LuItemDelegate with another picture role; painting is inherited.
 */
#include "luitemdelegateforhotspot.h"

#include "picturedecoration.h"

LuItemDelegateForHotSpot::LuItemDelegateForHotSpot(QObject *parent) : LuItemDelegate(parent) {}

void LuItemDelegateForHotSpot::initStyleOption(QStyleOptionViewItem *option,
                                               const QModelIndex &index) const
{
    // Bypasses LuItemDelegate on purpose, as its version would apply LuPictureRole first.
    QStyledItemDelegate::initStyleOption(option, index);
    option->index = index;
    setPictureDecoration(option, index.data(HotSpotPictureRole));
}
