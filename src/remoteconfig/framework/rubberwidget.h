#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>

#include <array>

// The zone grid laid over a channel's live picture: the page renders the
// preview into this widget and draws the marked cells in its draw
// callback; the widget keeps the grid's bit mask as the user clicks and
// drags rectangles of cells. Two sizes are no grids but the page's area
// modes (200 x 200 and 201 x 201), in which the widget leaves the mouse and
// its masks alone.
class RubberWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int MaskBytes = 200;
    static constexpr int MaxCells = MaskBytes * 8;
    using Mask = std::array<quint8, MaskBytes>;

    RubberWidget(QWidget *parent, int rows, int columns);

    // Cell n is bit n % 8 of byte n / 8, row by row. Pages read and write
    // the zone mask directly; the player's thread reads it while painting.
    // The drag mask (the cells the drag under way toggled) is the widget's
    // own: pages only read it.
    Mask zoneMask{};
    Mask dragMask{};

    void setZoneMask(const void *bytes, int rows, int columns);
    void clearZones();
    void selectAllZones();
    // The cell under a point of the widget, or -1.
    int cellAt(const QPointF &point) const;
    bool areaMode() const;
    bool zone(int cell) const;
    int rows() const { return m_rows; }
    int columns() const { return m_columns; }
    bool dragging() const { return m_dragging; }

signals:
    void DragMouseMove();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // The row and column of a point, or false outside the grid.
    bool rowColumnAt(const QPointF &point, int *row, int *column) const;
    void flip(Mask &mask, int cell);

    bool m_dragging = false;
    int m_rows;
    int m_columns;
    QPointF m_press;
    QRect m_dragCells; // columns and rows holding every cell set in dragMask
    QPointF m_lastCorner{-1, -1};
};
