#pragma once

#include <QStyledItemDelegate>

// Item data role whose value (pixmap, colour, icon or image) is drawn as the
// item's picture in place of the decoration role.
constexpr int LuPictureRole = Qt::UserRole + 2;

// Plain delegate of combo-box pop-ups, file choosers and many views: no
// focus rectangle, and the item's picture taken from LuPictureRole.
class LuItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit LuItemDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};

// Copy of a cell's option without the keyboard-focus flag; the client's
// delegates never draw a focus rectangle.
QStyleOptionViewItem withoutFocus(const QStyleOptionViewItem &option);
