/*
 * Shows a day as one row of half-hour cells that the user switches on or off by dragging, with an
 * hour scale above it. Cell sets pass down from the outer frame through the scale widget to the
 * board, which keeps them as bits and as a pixel region for painting. A drag only moves a preview
 * band; the bits change on release, and cellsPainted then reports the edit.
 */
#include "recscheduleboard.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace {
QPen gridPen(const QColor &colour)
{
    return QPen(colour, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}
} // namespace

RecScheduleBoard::RecScheduleBoard(QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    setStyleSheet(QString());
    // Sender and receiver are the same object, so the emit in the mouse handlers runs
    // doCheckStatus before it returns.
    connect(this, &RecScheduleBoard::checkStatusRequest, this, &RecScheduleBoard::doCheckStatus);
    updateGeometryValues();
}

void RecScheduleBoard::updateGeometryValues()
{
    // One pixel is held back so that the closing grid line falls inside the widget: a width of 481
    // gives cells of 10 pixels and puts boundary 48 at x 480.
    m_cellWidth = (width() - 1) / double(CellCount);
    m_rowHeight = height() - 1;
}

void RecScheduleBoard::setSlots(const QBitArray &cells)
{
    m_cells = cells;
    // Pads a short array with cleared bits and cuts a long one, which keeps the testBit loop in
    // refresh() within range. Setting cells this way doesn't emit cellsPainted.
    m_cells.resize(CellCount);
    refresh();
}

QRect RecScheduleBoard::cellRect(int cell) const
{
    // Both corners are inclusive, so neighbours share a boundary column: with 10-pixel cells, cell
    // 3 covers x 30 to 40 and cell 4 starts at 40.
    return QRect(QPoint(int(cell * m_cellWidth), 0),
                 QPoint(int((cell + 1) * m_cellWidth), int(m_rowHeight)));
}

void RecScheduleBoard::refresh()
{
    // The region holds pixels, not cell numbers, so it has to be rebuilt whenever the bits are
    // replaced or the size changes.
    m_region = QRegion();
    for (int i = 0; i < CellCount; ++i) {
        if (m_cells.testBit(i))
            m_region = m_region.united(cellRect(i));
    }
    update();
}

int RecScheduleBoard::rowAt(double y) const
{
    // The check avoids dividing by zero while the board has no height. Results may lie outside the
    // row when a drag leaves the widget, so callers have to clamp them.
    return m_rowHeight > 0 ? int(y / m_rowHeight) : 0;
}

int RecScheduleBoard::columnAt(double x) const
{
    return m_cellWidth > 0 ? int(x / m_cellWidth) : 0;
}

void RecScheduleBoard::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // Must come before refresh(), which computes the cell rectangles from the new cell width.
    updateGeometryValues();
    refresh();
}

void RecScheduleBoard::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QPointF pos = event->position();
    m_startRow = rowAt(pos.y());
    // The last pixel column computes as 48; it belongs to the last cell.
    m_startColumn = std::clamp(columnAt(pos.x()), 0, CellCount - 1);
    m_currentRow = m_startRow;
    m_currentColumn = m_startColumn;
    // The first cell decides for the whole drag: pressing on a set cell 5 and dragging to 8 clears
    // 5 to 8, whatever 6 to 8 held before.
    m_setMode = !m_cells.testBit(m_startColumn);
    m_dragging = true;
    // Shows the band at once, so a click without any movement also previews and then toggles its
    // one cell.
    emit checkStatusRequest();
    event->accept();
}

void RecScheduleBoard::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    event->accept();
    const QPointF pos = event->position();
    const int row = rowAt(pos.y());
    const int column = columnAt(pos.x());
    // Movement inside the same cell leaves the band as it is, so nothing is recomputed.
    if (row == m_currentRow && column == m_currentColumn)
        return;
    m_currentRow = row;
    m_currentColumn = column;
    emit checkStatusRequest();
}

void RecScheduleBoard::doCheckStatus()
{
    // One row only: whatever height the pointer reached, the band covers row 0.
    const int top = std::max(std::min(m_startRow, m_currentRow), 0);
    const int bottom = std::min(std::max(m_startRow, m_currentRow), 0);
    // Ordering the two ends lets a drag run either way: from column 10 back to 7 gives left 7 and
    // right 10. The limits hold the band on the board when the pointer is past its edge.
    const int left = std::max(std::min(m_startColumn, m_currentColumn), 0);
    const int right = std::min(std::max(m_startColumn, m_currentColumn), CellCount - 1);
    m_previousSelection = m_selection;
    m_selection = QRect(QPoint(int(left * m_cellWidth), int(top * m_rowHeight)),
                        QPoint(int((right + 1) * m_cellWidth), int((bottom + 1) * m_rowHeight)));
    // Only the pixels in which the old and new bands differ need painting; an invalid previous
    // rectangle counts as empty, so a first band is painted whole.
    update(QRegion(m_previousSelection).xored(QRegion(m_selection)));
}

void RecScheduleBoard::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging || event->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    const int left = std::max(std::min(m_startColumn, m_currentColumn), 0);
    const int right = std::min(std::max(m_startColumn, m_currentColumn), CellCount - 1);
    // The bits are written here for the first time in the drag, over the same clamped columns that
    // the band showed.
    for (int column = left; column <= right; ++column)
        m_cells.setBit(column, m_setMode);
    m_region = m_setMode ? m_region.united(m_selection) : m_region.subtracted(m_selection);
    // Negative sizes make the rectangle invalid, which is how paintEvent knows that there is no
    // band to draw.
    m_selection = QRect(0, 0, -1, -1);
    // Repaint anyway: the band painted the result, but a board shown
    // elsewhere (a screenshot, a resize) must not keep the band's edge.
    update();
    event->accept();
    // Comes last so that a listener reading the cells gets the finished edit.
    emit cellsPainted();
}

void RecScheduleBoard::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(m_fill, Qt::SolidPattern));
    // The band's area is left out here, so cells under a clearing band already look empty.
    for (const QRect &rect : m_region.subtracted(QRegion(m_selection)))
        painter.drawRect(rect);
    // The band shows the cells as the release will leave them.
    if (!m_setMode)
        painter.setBrush(QColor(0, 0, 0, 0));
    if (m_selection.isValid())
        painter.drawRect(m_selection);

    // The grid goes on after the fills so that they don't cover it; its vertical lines stand four
    // cells, or two hours, apart.
    painter.setPen(gridPen(m_grid));
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(0, 0, width(), 0);
    painter.drawLine(0, int(m_rowHeight), width(), int(m_rowHeight));
    for (int i = 0; i <= CellCount; i += 4)
        painter.drawLine(int(i * m_cellWidth), 0, int(i * m_cellWidth), height());
}

RecScheduleWidget::RecScheduleWidget(QWidget *parent)
    : QFrame(parent), m_board(new RecScheduleBoard(this))
{
    m_board->setObjectName(QStringLiteral("mScheduleBoard"));
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(0);
    // The top margin is the room for the tick marks and hour labels, and the left one lets the
    // first label start 4 pixels before the board.
    layout->setContentsMargins(4, 25, 0, 0);
    layout->addWidget(m_board);
}

void RecScheduleWidget::setSlots(const QBitArray &cells)
{
    m_board->setSlots(cells);
}

QBitArray RecScheduleWidget::timeSlots() const
{
    return m_board->timeSlots();
}

void RecScheduleWidget::doRefreshSchedule()
{
    m_board->refresh();
}

void RecScheduleWidget::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    // The scale is painted on this widget, so the board's position is added to line the marks up
    // with its cells.
    const int bx = m_board->x();
    const int by = m_board->y();
    const double w = m_board->cellWidth();
    QColor minor(100, 100, 100, 155);
    // Replaces the alpha of 155, so short and long ticks share one opaque colour and differ only
    // in length.
    minor.setAlpha(255);
    painter.setPen(gridPen(minor));
    for (int i = 1; i < RecScheduleBoard::CellCount; ++i)
        painter.drawLine(int(i * w + bx), by - 3, int(i * w + bx), by);
    painter.setPen(gridPen(QColor(100, 100, 100, 255)));
    for (int i = 0; i <= RecScheduleBoard::CellCount; i += 4)
        painter.drawLine(int(i * w + bx), by - 8, int(i * w + bx), by);
    painter.setPen(m_labelColor);
    painter.setBrush(QBrush(m_labelColor, Qt::SolidPattern));
    for (int i = 0; i <= RecScheduleBoard::CellCount; i += 4) {
        // Two cells make an hour: cell 4 is labelled 2 and cell 44 is labelled 22, while the end
        // of the day at cell 48 wraps to 0.
        const int hour = i == RecScheduleBoard::CellCount ? 0 : i / 2;
        painter.drawText(QPoint(int(i * w + bx) - 4, by - 13), QStringLiteral("%1").arg(hour));
    }
}

Widget_RecordSche_time::Widget_RecordSche_time(QWidget *parent)
    : QFrame(parent), m_frame(new RecScheduleWidget(this))
{
    setObjectName(QStringLiteral("Widget_RecordSche_time"));
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    setMinimumHeight(43);
    m_frame->setObjectName(QStringLiteral("frame"));
    m_frame->setFrameShape(QFrame::StyledPanel);
    m_frame->setFrameShadow(QFrame::Raised);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);
}

void Widget_RecordSche_time::setRowDisabled(bool disabled)
{
    setDisabled(disabled);
    // Kept apart from Qt's own state, because isEnabled() also turns false when a parent is
    // disabled.
    m_disabled = disabled;
}

void Widget_RecordSche_time::setSlots(const QBitArray &cells)
{
    m_frame->setSlots(cells);
}

void Widget_RecordSche_time::clearSlots()
{
    // A new QBitArray starts with all bits cleared, and going through setSlots also rebuilds the
    // painted region.
    setSlots(QBitArray(RecScheduleBoard::CellCount));
}

QBitArray Widget_RecordSche_time::timeSlots() const
{
    return m_frame->timeSlots();
}
