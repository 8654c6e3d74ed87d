/*
 * Draws column 0 of a table as a tick box followed by a row number, and turns a mouse press there
 * into a change of the row's check state. The tick itself lives in the model under
 * Qt::CheckStateRole: painting reads it and a press writes it back. Cells of other columns keep
 * the stock QItemDelegate drawing and get no press handling here.
 */
#include "qtablediskdelegate.h"

#include "core/iconpath.h"
#include "lulocalrecordrunninginfomodel.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionButton>

namespace {
constexpr int BoxSize = 14;
constexpr int NumberGap = 6;
} // namespace

QTableDiskDelegate *QTableDiskDelegate::instance()
{
    // QPointer becomes null when the delegate is deleted, so a later call makes a new one instead
    // of returning a dangling pointer.
    static QPointer<QTableDiskDelegate> s_instance;
    if (!s_instance)
        s_instance = new QTableDiskDelegate;
    return s_instance;
}

QTableDiskDelegate::QTableDiskDelegate(QObject *parent) : QItemDelegate(parent) {}

void QTableDiskDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    if (index.column() != 0) {
        QItemDelegate::paint(painter, option, index);
        return;
    }
    const bool ticked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    QStyleOptionButton button;
    button.state = QStyle::State_Enabled | (ticked ? QStyle::State_On : QStyle::State_Off);
    button.icon = QIcon(iconPath(ticked ? QStringLiteral("CheckBox_2") : QStringLiteral("CheckBox_0")));
    button.iconSize = QSize(BoxSize, BoxSize);
    button.rect = QRect(0, 0, BoxSize, BoxSize);
    button.rect.moveCenter(option.rect.center());
    QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_CheckBox, &button, painter, option.widget);
    // In a cell spanning x 0 to 99 the box covers 43 to 56, so the number starts at 62.
    const QRect numberBox(button.rect.right() + NumberGap, option.rect.top(), BoxSize + 10,
                          option.rect.height());
    painter->drawText(numberBox, Qt::AlignVCenter | Qt::AlignLeft,
                      QString::number(index.row() + 1));
}

bool QTableDiskDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                     const QStyleOptionViewItem &option, const QModelIndex &index)
{
    Q_UNUSED(option)
    if (event->type() != QEvent::MouseButtonPress || index.column() != 0)
        return false;
    const bool ticked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    model->setData(index, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    // Runs after setData so that checkState() is read with the new tick in place; any other model
    // type skips the header step.
    if (auto *running = qobject_cast<LULocalRecordRunningInfoModel *>(model))
        running->setHeaderCheckState(running->checkState());
    return true;
}
