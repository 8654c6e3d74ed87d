#include "qlinedelegate.h"

#include "luitemdelegate.h"

#include <QPainter>
#include <QTableView>

QLineDelegate::QLineDelegate(QTableView *tableView)
    : QStyledItemDelegate(tableView), m_view(tableView)
{
    const QStyleOptionViewItem option;
    const int gridHint =
        tableView->style()->styleHint(QStyle::SH_Table_GridLineColor, &option, tableView);
    const QColor gridColor = QColor::fromRgb(static_cast<QRgb>(gridHint));
    m_pen = QPen(QBrush(gridColor), 0, tableView->gridStyle(), Qt::SquareCap, Qt::BevelJoin);
}

void QLineDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, withoutFocus(option), index);
    const QPen oldPen = painter->pen();
    painter->setPen(m_pen);
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->setPen(oldPen);
}
