/*
 * Paints a table cell and then a line along its lower edge, and answers tool tip requests for text
 * that does not fit. The pen is built once in the constructor, so paint only swaps it in and puts
 * the old one back. helpEvent relies on isTextCut, which rebuilds the cell's style option to
 * measure the text as the style lays it out.
 */
#include "qlinedelegate.h"

#include "luitemdelegate.h"

#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QTableView>
#include <QToolTip>

QLineDelegate::QLineDelegate(QTableView *tableView)
    : QStyledItemDelegate(tableView), m_view(tableView)
{
    const QStyleOptionViewItem option;
    const int gridHint =
        tableView->style()->styleHint(QStyle::SH_Table_GridLineColor, &option, tableView);
    const QColor gridColor = QColor::fromRgb(static_cast<QRgb>(gridHint));
    // Width 0 makes a cosmetic pen, one pixel wide under any scaling.
    m_pen = QPen(QBrush(gridColor), 0, tableView->gridStyle(), Qt::SquareCap, Qt::BevelJoin);
}

void QLineDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, withoutFocus(option), index);
    const QPen oldPen = painter->pen();
    painter->setPen(m_pen);
    // Drawn after the cell, whose background would cover it. A rectangle with top 40 and height 20
    // puts the line at y 59, still inside the cell.
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->setPen(oldPen);
}

bool QLineDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                              const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // The measuring comes last, so it runs only when the cheaper tests pass.
    if (event && event->type() == QEvent::ToolTip && index.isValid() &&
        !index.data(Qt::ToolTipRole).isValid() && isTextCut(option, index)) {
        QToolTip::showText(event->globalPos(), index.data(Qt::DisplayRole).toString(), view,
                           option.rect);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

bool QLineDelegate::isTextCut(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    if (!(cell.features & QStyleOptionViewItem::HasDisplay) || cell.text.isEmpty())
        return false;
    const QWidget *widget = cell.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &cell, widget);
    // The style keeps this margin on each side of a cell's text.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    // With a frame margin of 2, margin is 3: a text rectangle 100 wide leaves 94 pixels.
    const int room = textRect.width() - 2 * margin;
    for (const QString &line : cell.text.split(QLatin1Char('\n'))) {
        if (cell.fontMetrics.horizontalAdvance(line) > room)
            return true;
    }
    return false;
}
