/*
 * Paints the ordinary cell first and then, for a non-empty Qt::UserRole value, lays a tool button
 * over it through the application style. The QToolButton member is never shown; it only supplies
 * the icon.
 */
#include "lubuttonitemdelegate.h"

#include "luitemdelegate.h"

#include "core/iconpath.h"

#include <QApplication>
#include <QStyleOptionToolButton>
#include <QToolButton>

LuButtonItemDelegate::LuButtonItemDelegate(QObject *parent)
    : QStyledItemDelegate(parent), m_button(new QToolButton)
{
    m_button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_button->setIcon(QIcon(iconPath(QStringLiteral("playback-capture"))));
    m_button->setStyleSheet(QStringLiteral("border:0px;"));
}

LuButtonItemDelegate::~LuButtonItemDelegate()
{
    // The button was created without a parent, so nothing else deletes it.
    delete m_button;
}

void LuButtonItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, withoutFocus(option), index);
    const QVariant value = index.model() ? index.model()->data(index, Qt::UserRole) : QVariant();
    if (value.isNull() || value.toString().isEmpty())
        return;
    const QRect cell = option.rect;
    QStyleOptionToolButton button;
    button.state = QStyle::State_Enabled | QStyle::State_HasFocus | QStyle::State_AutoRaise;
    // QRect::right() is left + width - 1, hence 23 rather than 24: a cell 100 wide at 0 gives (99
    // - 23) / 2 = 38, leaving 38 pixels on both sides.
    button.rect = QRect(cell.left() + (cell.right() - cell.left() - 23) / 2,
                        cell.top() + (cell.bottom() - cell.top() - 23) / 2, 24, 24);
    button.icon = m_button->icon();
    button.iconSize = QSize(24, 24);
    button.toolButtonStyle = Qt::ToolButtonIconOnly;
    button.subControls = QStyle::SC_ToolButton;
    QApplication::style()->drawComplexControl(QStyle::CC_ToolButton, &button, painter);
}
