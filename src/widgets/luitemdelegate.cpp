/*
 * Adjusts the style option at two points of drawing: paint clears the focus flag in a copy, and
 * the base paint then calls initStyleOption, which adds the picture.
 */
#include "luitemdelegate.h"

#include "picturedecoration.h"

QStyleOptionViewItem withoutFocus(const QStyleOptionViewItem &option)
{
    QStyleOptionViewItem copy(option);
    copy.state &= ~QStyle::State_HasFocus;
    return copy;
}

LuItemDelegate::LuItemDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

void LuItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                           const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, withoutFocus(option), index);
}

void LuItemDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->index = index;
    // Comes after the base call, which would otherwise overwrite the picture with the decoration
    // role.
    setPictureDecoration(option, index.data(LuPictureRole));
}
