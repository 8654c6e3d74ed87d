#pragma once

#include <QStyledItemDelegate>

// Draws and toggles a tree's check box kept in one item data role (0
// unticked, 1 partly, 2 ticked) rather than in Qt::CheckStateRole, so that
// one model can carry several independent ticks. A left press or double
// click inside the indicator flips it (0 and 1 become 2, 2 becomes 0)
// through the model's setData; a release never does, so a double click
// flips twice. The focused item is drawn without a focus frame.
class LuRoleCheckDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    LuRoleCheckDelegate(int checkRole, QObject *parent);

    int checkRole() const { return m_checkRole; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    int m_checkRole;
};
