/*
 * Shows and toggles a check box that the model keeps under its own playback role. Painting goes
 * through the base class, which calls back into initStyleOption, so the box is added there; a
 * mouse press reuses the same option to find where the box was drawn. The delegate holds no state:
 * a click writes to the model.
 */
#include "playback/lugroupsmodeldelege.h"

#include "data/lugroupsmodel.h"

#include <QApplication>
#include <QMouseEvent>
#include <QStyle>

namespace {
constexpr int CheckRole = LUGroupsModel::PlaybackCheckRole;
}

LUGroupsModelDelege::LUGroupsModelDelege(QObject *parent) : QStyledItemDelegate(parent) {}

void LUGroupsModelDelege::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    QStyleOptionViewItem plain(option);
    plain.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, plain, index);
}

void LUGroupsModelDelege::initStyleOption(QStyleOptionViewItem *option,
                                          const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (!index.isValid())
        return;
    const QVariant check = index.data(CheckRole);
    // A value equal to UnShowCheckBox marks a node without a box, and an unset value counts the
    // same.
    if (check.isValid() && !check.isNull() && check.toString() != LUGroupsModel::UnShowCheckBox) {
        option->features |= QStyleOptionViewItem::HasCheckIndicator;
        option->checkState = Qt::CheckState(check.toInt());
    } else {
        option->features &= ~QStyleOptionViewItem::HasCheckIndicator;
    }
}

bool LUGroupsModelDelege::editorEvent(QEvent *event, QAbstractItemModel *model,
                                      const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const Qt::ItemFlags flags = model->flags(index);
    const QVariant check = index.data(CheckRole);
    if (!(flags & Qt::ItemIsUserCheckable) || !(flags & Qt::ItemIsEnabled)
        || !(option.state & QStyle::State_Enabled) || !check.isValid())
        return false;
    // From here on true is returned even when nothing toggles, which marks the event as handled.
    if (check.toString() == LUGroupsModel::UnShowCheckBox)
        return true;
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick)
        return true;
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return true;
    // The style computes the box from the option's features and text, so the option must be filled
    // as for painting.
    QStyleOptionViewItem full(option);
    initStyleOption(&full, index);
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    const QRect box = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &full, widget);
    if (!box.contains(mouse->position().toPoint()))
        return true;
    const int state = check.toInt();
    // A partly checked node (1) becomes fully checked; only 2 goes back to 0.
    if (state == 0 || state == 1)
        model->setData(index, 2, CheckRole);
    else if (state == 2)
        model->setData(index, 0, CheckRole);
    return true;
}
