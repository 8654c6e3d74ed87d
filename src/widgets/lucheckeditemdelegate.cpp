/*
 * Leaves the layout and text of a cell to QItemDelegate and replaces only the check indicator: the
 * base paint calls back into drawCheck, which draws with the application style.
 */
#include "lucheckeditemdelegate.h"

#include "luitemdelegate.h"

#include <QApplication>
#include <QCheckBox>
#include <QStyleOptionButton>

LuCheckedItemDelegate::LuCheckedItemDelegate(QObject *parent)
    : QItemDelegate(parent), m_checkBox(new QCheckBox)
{}

LuCheckedItemDelegate::~LuCheckedItemDelegate()
{
    // Created without a parent, so it is deleted here.
    delete m_checkBox;
}

void LuCheckedItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    QItemDelegate::paint(painter, withoutFocus(option), index);
}

void LuCheckedItemDelegate::drawCheck(QPainter *painter, const QStyleOptionViewItem &,
                                      const QRect &rect, Qt::CheckState state) const
{
    // An item without a check state gets an empty rectangle and must show no box.
    if (!rect.isValid())
        return;
    QStyleOptionButton check;
    check.state = QStyle::State_Enabled;
    switch (state) {
    case Qt::Checked:
        check.state |= QStyle::State_On;
        break;
    case Qt::PartiallyChecked:
        check.state |= QStyle::State_NoChange;
        break;
    default:
        check.state |= QStyle::State_Off;
        break;
    }
    check.rect = rect;
    // The check box is never shown; it only gives the style a widget to consult.
    QApplication::style()->drawControl(QStyle::CE_CheckBox, &check, painter, m_checkBox);
}
