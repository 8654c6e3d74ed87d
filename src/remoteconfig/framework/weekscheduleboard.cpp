/*
 * Draws a week table and lets the mouse toggle one schedule type in it. setScheduleData, a resize
 * and a finished drag each repaint the cells and grid into a pixmap; paintEvent only copies that
 * pixmap and lays the current drag rectangle on top. The surrounding frame forwards table, type
 * and modified flag to its board and draws the rulers with the same cell sizes. A null table shows
 * the empty grid and switches the mouse off. The table is edited in place, so its page must keep
 * it alive while it is set and set null before replacing it.
 */
#include "weekscheduleboard.h"

#include "remoteconfig/framework/pageeditstate.h"
#include "remoteconfig/framework/paramwidgets.h"

#include "core/languagetable.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

QColor WeekScheduleBoard::typeColor(int type)
{
    static const QColor colours[6] = {QColor(0, 150, 30),  QColor(180, 150, 0),
                                      QColor(200, 0, 0),   QColor(0, 102, 178),
                                      QColor(0, 0, 128),   QColor(106, 90, 205)};
    return type >= 0 && type < 6 ? colours[type] : QColor();
}

// Bits at or above typeLimit are dropped before the bands are counted: a mask of 0x0F with a limit
// of 3 becomes 0x07 and gives three bands.
WeekScheduleBoard::WeekScheduleBoard(QWidget *parent, int mask, int typeLimit, bool flagPerDrag)
    : QFrame(parent), m_mask(mask & ((1 << typeLimit) - 1)), m_flagPerDrag(flagPerDrag)
{
    m_bands = qPopulationCount(quint32(m_mask));
    setObjectName(QStringLiteral("scheduleBoard"));
}

void WeekScheduleBoard::setScheduleData(quint8 *table)
{
    m_table = table;
    redraw();
}

QRect WeekScheduleBoard::cellRect(int day, int slot) const
{
    return QRect(int(slot * m_cellWidth), int(day * m_rowHeight), int(m_cellWidth),
                 int(m_rowHeight));
}

void WeekScheduleBoard::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    const int w = width();
    const int h = height();
    m_cellWidth = (w - 1) / double(WeekSlots::Slots);
    m_rowHeight = (h - 1) / double(WeekSlots::Days);
    m_bandHeight = m_bands > 0 ? h / double(WeekSlots::Days * m_bands) : 0;
    m_pixmap = QPixmap(size());
    redraw();
}

void WeekScheduleBoard::redraw()
{
    // Before the first resize there is no pixmap to draw on. A table set that early is drawn when
    // resizeEvent calls this again.
    if (m_pixmap.isNull())
        return;
    m_pixmap.fill(Qt::transparent);
    QPainter p(&m_pixmap);
    if (m_table) {
        int band = 0;
        for (int t = 0; t < 6; ++t) {
            if (!(m_mask & (1 << t)))
                continue;
            p.setPen(Qt::NoPen);
            p.setBrush(typeColor(t));
            for (int d = 0; d < WeekSlots::Days; ++d) {
                for (int s = 0; s < WeekSlots::Slots; ++s) {
                    // Positions are cut to whole pixels, so the sizes are rounded to nearest to
                    // cover the fraction: a width of 10.8125 becomes 11.
                    if (m_table[d * WeekSlots::Slots + s] & (1 << t))
                        p.drawRect(int(s * m_cellWidth),
                                   int(d * m_rowHeight + band * m_bandHeight),
                                   int(m_cellWidth + 0.5), int(m_bandHeight + 0.5));
                }
            }
            // Only enabled types move on to the next band, so the bands stay packed: with mask 5,
            // type 2 is drawn in band 1.
            ++band;
        }
    }
    const int w = width();
    const int h = height();
    p.setPen(QColor(100, 100, 100, 80));
    for (int i = 0; i <= WeekSlots::Slots; ++i) {
        if (i % 4 != 0)
            p.drawLine(int(i * m_cellWidth), 0, int(i * m_cellWidth), h);
    }
    p.setPen(QColor(100, 100, 100, 200));
    for (int i = 0; i <= WeekSlots::Slots / 4; ++i)
        p.drawLine(int(i * 4 * m_cellWidth), 0, int(i * 4 * m_cellWidth), h);
    for (int i = 0; i <= WeekSlots::Days; ++i)
        p.drawLine(0, int(i * m_rowHeight), w, int(i * m_rowHeight));
    p.end();
    update();
}

void WeekScheduleBoard::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter p(this);
    p.drawPixmap(0, 0, m_pixmap);
    if (m_dragging) {
        p.setPen(QPen(QBrush(QColor(0, 85, 225)), 1));
        p.setBrush(QColor(0, 85, 255, 85));
        p.drawRect(QRect(m_press, m_current).normalized());
    }
}

void WeekScheduleBoard::mousePressEvent(QMouseEvent *event)
{
    if (!m_table)
        return;
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Both corners start at the same point, so a press and release without a move toggles exactly
    // the cell under the pointer.
    m_press = m_current = event->position().toPoint();
    m_dragging = true;
    event->accept();
}

void WeekScheduleBoard::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_table || !m_dragging)
        return;
    m_current = event->position().toPoint();
    update();
    event->accept();
}

void WeekScheduleBoard::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_table || !m_dragging)
        return;
    m_current = event->position().toPoint();
    m_dragging = false;
    toggle(m_press, m_current);
    // A click changes a cell as a drag does: both count as the user's edit.
    if (!m_modified && RemoteConfig::PageEditState::active().paramPageReady) {
        RemoteConfig::reportEdit(this);
        m_modified = true;
    }
    // With the flag cleared again, the next drag reports another edit. Otherwise it stays set, and
    // later drags are silent until the page calls setModified(false).
    if (m_flagPerDrag)
        m_modified = false;
    m_press = m_current = QPoint();
    redraw();
    event->accept();
}

void WeekScheduleBoard::toggle(const QPoint &from, const QPoint &to)
{
    if (m_cellWidth <= 0 || m_rowHeight <= 0)
        return;
    const int c0 = std::max(0, int(std::min(from.x(), to.x()) / m_cellWidth));
    const int r0 = std::max(0, int(std::min(from.y(), to.y()) / m_rowHeight));
    const int c1 = std::min(WeekSlots::Slots, int(std::max(from.x(), to.x()) / m_cellWidth + 1));
    const int r1 = std::min(WeekSlots::Days, int(std::max(from.y(), to.y()) / m_rowHeight + 1));
    const quint8 bit = quint8(1u << m_type);
    for (int r = r0; r < r1; ++r) {
        for (int c = c0; c < c1; ++c)
            m_table[r * WeekSlots::Slots + c] ^= bit;
    }
}

NewNvrScheduleBoard::NewNvrScheduleBoard(QWidget *parent, int mask)
    : WeekScheduleBoard(parent, mask, 6, true)
{
}

NewDVRScheduleBoard::NewDVRScheduleBoard(QWidget *parent, int mask)
    : WeekScheduleBoard(parent, mask, 3, false)
{
}

WeekScheduleFrame::WeekScheduleFrame(QWidget *parent, WeekScheduleBoard *board)
    : QFrame(parent), m_board(board)
{
    setObjectName(QStringLiteral("scheduleFrame"));
    // Seven consecutive texts, one for each row; paintEvent takes them by row number.
    for (int id = 1532; id <= 1538; ++id)
        m_days << languageText(id);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(30, 30, 0, 0);
    layout->setSpacing(0);
    board->setParent(this);
    layout->addWidget(board);
}

void WeekScheduleFrame::setScheduleData(quint8 *table)
{
    if (m_board)
        m_board->setScheduleData(table);
}

void WeekScheduleFrame::setRecordType(int type)
{
    if (m_board)
        m_board->setRecordType(type);
}

void WeekScheduleFrame::setModified(bool modified)
{
    if (m_board)
        m_board->setModified(modified);
}

void WeekScheduleFrame::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // The 30 pixel margin plus the board's own spare pixel make 31. At a width of 550 this gives
    // 519 / 48, the same cell size the 520 wide board computes, so ruler and grid line up.
    m_cellWidth = (width() - 31) / double(WeekSlots::Slots);
    m_rowHeight = (height() - 31) / double(WeekSlots::Days);
}

void WeekScheduleFrame::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter p(this);
    p.setPen(QColor(72, 72, 72, 200));
    for (int i = 0; i <= WeekSlots::Slots; ++i) {
        const int x = int(i * m_cellWidth + 30);
        if (i % 4 == 0) {
            // A slot is half an hour, so slot 4 is labelled 2. The closing tick at slot 48 is
            // drawn without a number.
            if (i != WeekSlots::Slots)
                p.drawText(x - 4, 15, QString::number(i / 2));
            p.drawLine(x, 20, x, 30);
        } else {
            p.drawLine(x, 25, x, 30);
        }
    }
    for (int d = 0; d < WeekSlots::Days; ++d) {
        const int y = int((d + 1) * m_rowHeight + 30);
        p.drawText(0, y - 5, m_days.value(d));
        p.drawLine(0, y, 30, y);
    }
}

// The board is created without a parent because the frame is not built yet at this point; the base
// constructor adopts it.
NewNvrScheduleFrame::NewNvrScheduleFrame(QWidget *parent, int mask)
    : WeekScheduleFrame(parent, new NewNvrScheduleBoard(nullptr, mask))
{
}

NewDVRScheduleFrame::NewDVRScheduleFrame(QWidget *parent, int mask)
    : WeekScheduleFrame(parent, new NewDVRScheduleBoard(nullptr, mask))
{
}
