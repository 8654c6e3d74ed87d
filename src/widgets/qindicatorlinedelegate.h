#pragma once

#include <QStyledItemDelegate>

// Item data role telling where a drag would drop: true at the top edge of
// the cell, false at its bottom edge; no value, no line.
constexpr int LuDropLineRole = Qt::UserRole + 3;

// Draws the drop-position line of a tree that accepts drags.
class QIndicatorLineDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit QIndicatorLineDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};
