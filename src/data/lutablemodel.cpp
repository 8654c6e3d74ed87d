/*
 * Gives table models one shared background for the hovered row.
 */
#include "lutablemodel.h"

#include <QBrush>

LuTableModel::LuTableModel(QObject *parent) : QAbstractTableModel(parent) {}

QVariant LuTableModel::hoverBackground(int row) const
{
    // Without the first test, row -1 would match an unset hoverRow.
    if (row >= 0 && row == hoverRow)
        return QBrush(hoverColor(), Qt::SolidPattern);
    return QVariant();
}
