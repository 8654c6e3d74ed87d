/*
 * Keeps a grid of zones as one bit per cell and lets the mouse toggle them with a press or a
 * rectangular drag. zoneMask holds the result and dragMask the cells the running drag has toggled;
 * the mouse code flips both together, so a shrinking rectangle can undo itself. Release drops
 * dragMask and keeps zoneMask. In area mode the mouse handlers do nothing and setZoneMask leaves
 * zoneMask as it was.
 */
#include "rubberwidget.h"

#include <QMouseEvent>

#include <cstring>

namespace {

bool isAreaMode(int rows, int columns)
{
    return (rows == 200 && columns == 200) || (rows == 201 && columns == 201);
}

// Cell 10 is bit 2 of byte 1. The range test comes first, so a cell outside the mask reads as
// false without touching the array.
bool bitOf(const RubberWidget::Mask &mask, int cell)
{
    return cell >= 0 && cell < RubberWidget::MaxCells && (mask[size_t(cell / 8)] >> (cell % 8)) & 1;
}

} // namespace

RubberWidget::RubberWidget(QWidget *parent, int rows, int columns)
    : QWidget(parent), m_rows(rows), m_columns(columns)
{
}

bool RubberWidget::areaMode() const
{
    return isAreaMode(m_rows, m_columns);
}

bool RubberWidget::zone(int cell) const
{
    return bitOf(zoneMask, cell);
}

void RubberWidget::setZoneMask(const void *bytes, int rows, int columns)
{
    m_rows = rows;
    m_columns = columns;
    // The cells a drag toggled so far may lie anywhere in the new grid.
    m_dragCells = QRect(0, 0, qMax(columns, 0), qMax(rows, 0));
    if (areaMode())
        return;
    zoneMask.fill(0);
    if (!bytes || rows <= 0 || columns <= 0)
        return;
    // A grid of 18 by 22 has 396 cells and copies 50 bytes. The source must hold rows * columns /
    // 8 + 1 bytes, up to MaskBytes.
    const qint64 count = qint64(rows) * columns / 8 + 1;
    std::memcpy(zoneMask.data(), bytes, size_t(qMin<qint64>(count, MaskBytes)));
}

void RubberWidget::clearZones()
{
    zoneMask.fill(0);
    dragMask.fill(0);
    m_dragCells = QRect();
}

void RubberWidget::selectAllZones()
{
    // Also sets the bits past the grid's last cell.
    zoneMask.fill(0xff);
    dragMask.fill(0);
    m_dragCells = QRect();
}

// A border belongs to the cell before it: with cells 10 wide, x = 10 is column 0 and x = 10.5 is
// column 1. Position 0 counts as outside, the far edges as inside.
bool RubberWidget::rowColumnAt(const QPointF &point, int *row, int *column) const
{
    if (m_rows <= 0 || m_columns <= 0)
        return false;
    const float w = float(width());
    const float h = float(height());
    const float x = float(point.x());
    const float y = float(point.y());
    if (x <= 0 || y <= 0 || x > w || y > h)
        return false;
    const float cellW = w / float(m_columns);
    const float cellH = h / float(m_rows);
    // c * cellW < x <= (c + 1) * cellW
    int c = int(x / cellW);
    if (float(c) * cellW >= x)
        --c;
    int r = int(y / cellH);
    if (float(r) * cellH >= y)
        --r;
    *column = qBound(0, c, m_columns - 1);
    *row = qBound(0, r, m_rows - 1);
    return true;
}

int RubberWidget::cellAt(const QPointF &point) const
{
    int row = 0;
    int column = 0;
    if (!rowColumnAt(point, &row, &column))
        return -1;
    const qint64 cell = qint64(row) * m_columns + column;
    return cell < MaxCells ? int(cell) : -1;
}

// Does not check the range; callers must pass a cell inside the mask. A second flip restores the
// bit.
void RubberWidget::flip(Mask &mask, int cell)
{
    mask[size_t(cell / 8)] ^= quint8(1u << (cell % 8));
}

void RubberWidget::mousePressEvent(QMouseEvent *event)
{
    if (areaMode())
        return;
    m_dragging = true;
    m_press = event->position();
    const int cell = cellAt(m_press);
    m_dragCells = QRect();
    if (cell >= 0) {
        flip(zoneMask, cell);
        flip(dragMask, cell);
        m_dragCells = QRect(cell % m_columns, cell / m_columns, 1, 1);
    }
}

void RubberWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (areaMode() || !m_dragging)
        return;
    // Raised to 1 because rowColumnAt rejects 0 and less, so a drag past the left or top edge
    // still reaches the first cells.
    const QPointF current(qMax(1.0, event->position().x()), qMax(1.0, event->position().y()));
    const QPointF topLeft(qMin(m_press.x(), current.x()), qMin(m_press.y(), current.y()));
    const QPointF bottomRight(qMax(m_press.x(), current.x()), qMax(m_press.y(), current.y()));
    int top = 0, left = 0, bottom = 0, right = 0;
    if (rowColumnAt(topLeft, &top, &left) && rowColumnAt(bottomRight, &bottom, &right)) {
        // The mask stays the one at the press with every cell of the current
        // rectangle toggled once. Only the cells of the last and the current
        // rectangle can differ: the rest of up to 1,600 cells is not walked.
        const QRect now(QPoint(left, top), QPoint(right, bottom));
        const QRect walk = now.united(m_dragCells);
        const qint64 cells = qMin<qint64>(MaxCells, qint64(m_rows) * m_columns);
        for (int r = walk.top(); r <= walk.bottom(); ++r) {
            for (int c = walk.left(); c <= walk.right(); ++c) {
                const qint64 cell = qint64(r) * m_columns + c;
                if (cell >= cells)
                    break;
                // After a drag over columns 0 to 2 shrinks to 0 to 1, column 2 is still marked in
                // dragMask but outside the rectangle, so it is flipped back.
                if (now.contains(c, r) != bitOf(dragMask, int(cell))) {
                    flip(zoneMask, int(cell));
                    flip(dragMask, int(cell));
                }
            }
        }
        m_dragCells = now;
        m_lastCorner = current;
    }
    emit DragMouseMove();
}

void RubberWidget::mouseReleaseEvent(QMouseEvent *)
{
    if (areaMode() || !m_dragging)
        return;
    dragMask.fill(0);
    m_dragCells = QRect();
    m_dragging = false;
    // No drag stores this point, since moves are raised to at least 1.
    m_lastCorner = QPointF(-1, -1);
}
