/*
 * Paints the item without its focus frame, then draws a line over it as LuDropLineRole says: true
 * puts it on the top edge, false on the bottom edge, and no value means no line.
 */
#include "qindicatorlinedelegate.h"

#include "luitemdelegate.h"

#include <QPainter>

QIndicatorLineDelegate::QIndicatorLineDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

void QIndicatorLineDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, withoutFocus(option), index);
    if (!index.isValid())
        return;
    const QVariant where = index.data(LuDropLineRole);
    if (!where.isValid())
        return;
    const QPen oldPen = painter->pen();
    painter->setPen(QPen(QColor(0, 0, 0, 255), 2));
    const QRect cell = option.rect;
    const int y = where.toBool() ? cell.top() : cell.bottom();
    painter->drawLine(cell.left(), y, cell.right(), y);
    // The view uses the same painter for other cells, so the pen is put back.
    painter->setPen(oldPen);
}
