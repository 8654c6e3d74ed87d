#pragma once

#include <QStyledItemDelegate>

// The item delegate of the remote playback tree: draws each node's check
// box from the model's playback check role and toggles it on a click into
// the box; no focus frame.
class LUGroupsModelDelege : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit LUGroupsModelDelege(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};
