#pragma once

#include <QPen>
#include <QStyledItemDelegate>

class QTableView;

// Separates the rows of a table that has its own grid switched off with one
// line in the style's grid colour under each cell.
class QLineDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit QLineDelegate(QTableView *tableView);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

    const QPen &separatorPen() const { return m_pen; }

private:
    QPen m_pen;
    QTableView *m_view = nullptr;
};
