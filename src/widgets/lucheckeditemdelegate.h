#pragma once

#include <QItemDelegate>

class QCheckBox;

// Draws check boxes with the look the style sheet gives QCheckBox, in every
// state enabled, and without a focus rectangle.
class LuCheckedItemDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    explicit LuCheckedItemDelegate(QObject *parent = nullptr);
    ~LuCheckedItemDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

protected:
    void drawCheck(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect,
                   Qt::CheckState state) const override;

private:
    // Never shown: only the widget whose style-sheet rules the checks use.
    QCheckBox *m_checkBox = nullptr;
};
