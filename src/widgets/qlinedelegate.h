#pragma once

#include <QPen>
#include <QStyledItemDelegate>

class QTableView;

// Separates the rows of a table that has its own grid switched off with one
// line in the style's grid colour under each cell. A cell whose text is cut
// to its column shows the whole text as its tip, unless the model gives a
// tip of its own.
class QLineDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit QLineDelegate(QTableView *tableView);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    const QPen &separatorPen() const { return m_pen; }

private:
    // Whether the cell's text is drawn shortened to its column.
    bool isTextCut(const QStyleOptionViewItem &option, const QModelIndex &index) const;

    QPen m_pen;
    QTableView *m_view = nullptr;
};
