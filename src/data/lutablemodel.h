#pragma once

#include <QAbstractTableModel>
#include <QColor>

// Base of the client's table models. LuTableView writes hoverRow; a
// subclass answers Qt::BackgroundRole of that row with hoverBrush().
class LuTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit LuTableModel(QObject *parent = nullptr);

    int hoverRow = -1;

    static QColor hoverColor() { return QColor(251, 251, 194); }
    // The background of a cell of the given row: the hover brush for the
    // hovered row, an invalid value otherwise. Subclasses call it from data().
    QVariant hoverBackground(int row) const;
};
