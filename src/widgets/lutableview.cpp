/*
 * Keeps the hovered row both here and in the model's hoverRow, and repaints just the rows whose
 * look changes. Mouse moves and wheel turns set the row; leaving the view or entering the header
 * resets it to -1, which means no row.
 */
#include "lutableview.h"

#include "data/lutablemodel.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QWheelEvent>

LuTableView::LuTableView(QWidget *parent) : QTableView(parent)
{
    setMouseTracking(true);
    horizontalHeader()->setMouseTracking(true);
    // The header is a widget of its own, so its Enter event is seen only through a filter.
    horizontalHeader()->installEventFilter(this);
}

void LuTableView::repaintRow(int row)
{
    if (row < 0 || !model())
        return;
    for (int column = model()->columnCount() - 1; column >= 0; --column)
        update(model()->index(row, column));
}

void LuTableView::setHoverRow(int row)
{
    if (row == m_hoverRow || !model())
        return;
    if (auto *tableModel = qobject_cast<LuTableModel *>(model()))
        tableModel->hoverRow = row;
    // m_hoverRow must still hold the old row here, or the old highlight would stay on screen.
    repaintRow(m_hoverRow);
    repaintRow(row);
    m_hoverRow = row;
}

void LuTableView::clearHover()
{
    if (!model())
        return;
    if (auto *tableModel = qobject_cast<LuTableModel *>(model()))
        tableModel->hoverRow = -1;
    repaintRow(m_hoverRow);
    m_hoverRow = -1;
}

bool LuTableView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == horizontalHeader() && event->type() == QEvent::Enter)
        clearHover();
    return QTableView::eventFilter(watched, event);
}

void LuTableView::mouseMoveEvent(QMouseEvent *event)
{
    const int row = indexAt(event->position().toPoint()).row();
    if (row == -1)
        return;
    setHoverRow(row);
    QTableView::mouseMoveEvent(event);
}

void LuTableView::wheelEvent(QWheelEvent *event)
{
    QTableView::wheelEvent(event);
    // Scrolling moves the rows under a still pointer, so the row is looked up after the base class
    // has scrolled.
    setHoverRow(indexAt(event->position().toPoint()).row());
}

void LuTableView::leaveEvent(QEvent *event)
{
    clearHover();
    QTableView::leaveEvent(event);
}
