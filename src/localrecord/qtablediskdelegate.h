#pragma once

#include <QItemDelegate>

// Column 0 of the running-info table: the row's tick and its number. A
// press on the cell inverts the tick and updates the header's tri-state.
class QTableDiskDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    static QTableDiskDelegate *instance();
    explicit QTableDiskDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
};
