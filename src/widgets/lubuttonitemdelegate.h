#pragma once

#include <QStyledItemDelegate>

class QToolButton;

// Draws a capture button centred in every cell whose Qt::UserRole value is a
// non-empty string. It only paints: the view reacts to clicks itself.
class LuButtonItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit LuButtonItemDelegate(QObject *parent = nullptr);
    ~LuButtonItemDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    QToolButton *m_button = nullptr;
};
