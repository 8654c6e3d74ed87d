#pragma once

#include "widgets/widget_dialogbase.h"

#include <QList>

class LUEmap;
class LUPicLable;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

// Chooses the maps new hot regions of the current map lead to: one row per
// map that may be linked, with a tick, the region's name and its colour.
// The caller reads the ticked rows after acceptance; the dialog stores
// nothing.
class Widget_emap_addHotRegion : public Widget_DialogBase
{
    Q_OBJECT
public:
    enum Column { TickColumn = 0, NameColumn = 1, ColourColumn = 2 };

    Widget_emap_addHotRegion(LUPicLable *current, const QList<LUEmap *> &maps,
                             QWidget *parent = nullptr);

    QTableWidget *mapsTable() const { return m_table; }
    QList<LUEmap *> maps() const { return m_maps; }
    // The canonical colour name ("green" ...) a row's region is to be drawn
    // in, whatever language its cell shows.
    QString colourNameAt(int row) const;
    // The rows whose tick is set, in order.
    QList<int> tickedRows() const;

public slots:
    void yes();
    void cancel();
    void clickItemResponse(QTableWidgetItem *item);
    void currentItemChangedResponse(QTableWidgetItem *current, QTableWidgetItem *previous);
    void getHotRegionColor(const QString &text);
    void getHotRegionName(const QString &text);

private:
    LUPicLable *m_current = nullptr;
    QList<LUEmap *> m_maps;
    QTableWidget *m_table = nullptr;
    QPushButton *m_yes = nullptr;
    QPushButton *m_cancel = nullptr;
};
