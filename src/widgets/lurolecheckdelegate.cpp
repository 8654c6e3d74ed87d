/*
 * Shows a check box for the value of one chosen role by adding a check indicator to the style
 * option. Painting and hit testing both fill the option through initStyleOption, so the area that
 * reacts to the mouse matches the box drawn. The delegate stores no tick itself: it reads the role
 * and writes it back to the model.
 */
#include "lurolecheckdelegate.h"

#include <QApplication>
#include <QMouseEvent>
#include <QStyle>

LuRoleCheckDelegate::LuRoleCheckDelegate(int checkRole, QObject *parent)
    : QStyledItemDelegate(parent), m_checkRole(checkRole)
{
}

void LuRoleCheckDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    QStyleOptionViewItem opt(option);
    if (opt.state & QStyle::State_HasFocus) {
        opt.state &= ~QStyle::State_HasFocus;
        opt.state ^= QStyle::State_Enabled;
    }
    QStyledItemDelegate::paint(painter, opt, index);
}

void LuRoleCheckDelegate::initStyleOption(QStyleOptionViewItem *option,
                                          const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    QStyledItemDelegate::initStyleOption(option, index);
    const QVariant value = index.data(m_checkRole);
    // No value, or this marker text, means an item without a box.
    if (!value.isValid() || value.isNull() || value.toString() == QLatin1String("UnShowCheckBox"))
        return;
    option->features |= QStyleOptionViewItem::HasCheckIndicator;
    // Text that is not a number converts to 0, an empty box.
    option->checkState = Qt::CheckState(value.toInt());
}

bool LuRoleCheckDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                      const QStyleOptionViewItem &option,
                                      const QModelIndex &index)
{
    const QVariant value = index.data(m_checkRole);
    const Qt::ItemFlags flags = model->flags(index);
    if (!(flags & Qt::ItemIsUserCheckable) || !(flags & Qt::ItemIsEnabled) ||
        !(option.state & QStyle::State_Enabled) || !value.isValid())
        return false;
    const QEvent::Type type = event->type();
    // Other events, key presses among them, count as handled and leave the tick alone.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick)
        return true;
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    QStyleOptionViewItem opt(option);
    // The style can place the indicator only once the option carries the item's data and the
    // HasCheckIndicator flag.
    initStyleOption(&opt, index);
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    const QRect box = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, widget);
    if (!box.contains(mouse->position().toPoint()))
        return false;
    // The press has already flipped the tick; flipping again here would undo it.
    if (type == QEvent::MouseButtonRelease)
        return true;
    const int current = value.toInt();
    // A number outside 0 to 2 is no check state and is kept, though the click counts as handled.
    if (current < 0 || current > 2)
        return true;
    // The box is redrawn when the model announces the change.
    model->setData(index, current == 2 ? 0 : 2, m_checkRole);
    return true;
}
