/*
 * Draws, selects and moves one line per rule in window pixels and converts the lines from and to
 * the record's device coordinates. A free rule gets its line in one drag: press notes the start,
 * move stretches a rubber band, and release sets the rule's bit in m_mask, which makes the line a
 * finished one. When a line is selected, press also picks the part to drag and move shifts it.
 * paint sets the label boxes that press tests, so a line can be selected only once it has been
 * painted. m_edited gathers the changed rules for store.
 */
#include "lineeditor.h"

#include "rulegeometry.h"

#include "remoteconfig/framework/previewoverlay.h"

#include <QColor>
#include <QPainter>
#include <QPen>

#include <cstdlib>

using namespace AnalyticsRule;
using namespace RuleEditing;

// A rule has 32 bytes, room for eight points, and a line uses the first two: the third rule's ends
// are at offset + 64 and offset + 68. The start point alone tells whether the slot is in use.
void LineEditor::load(const AnalyticsRuleRecord &record, int offset)
{
    m_mask = 0;
    m_selection = 0;
    m_edited = 0;
    m_rubber = false;
    m_dragLine = -1;
    m_grabbed = -1;
    m_armed = false;
    for (int r = 0; r < RuleCount; ++r) {
        const int at = offset + 32 * r;
        const QPoint s = pointAt(record, at);
        if (present(s, Empty)) {
            m_lines[size_t(r)] = {toWindow(s, m_window), toWindow(pointAt(record, at + 4), m_window)};
            m_mask |= quint8(1 << r);
        } else {
            m_lines[size_t(r)] = {};
        }
    }
}

void LineEditor::store(AnalyticsRuleRecord &record, int offset) const
{
    for (int r = 0; r < RuleCount; ++r) {
        if (!(m_edited >> r & 1))
            continue;
        const int at = offset + 32 * r;
        // All eight points are emptied first, so that no points of a longer shape stay behind the
        // line's two. For a deleted line this is all that gets written.
        for (int k = 0; k < 8; ++k)
            setPoint(record, at + 4 * k, QPoint(Empty, Empty));
        if (m_mask >> r & 1) {
            setPoint(record, at, toDevice(m_lines[size_t(r)].first, m_window));
            setPoint(record, at + 4, toDevice(m_lines[size_t(r)].second, m_window));
        }
    }
}

int LineEditor::selected() const
{
    for (int r = 0; r < RuleCount; ++r) {
        if (m_selection >> r & 1)
            return r;
    }
    return -1;
}

// A coordinate at or below Empty would read as unused, so it is raised to the lowest usable value.
QPoint LineEditor::raised(QPoint p) const
{
    return {p.x() <= Empty ? Empty + 1 : p.x(), p.y() <= Empty ? Empty + 1 : p.y()};
}

// The band reaches 7 pixels to either side, up and down for a nearly level line and sideways for
// others; a level line shifted sideways would give a band without height. From (50, 100) to (150,
// 103) the corners lie at y 93, 96, 110 and 107.
bool LineEditor::onBand(const Line &line, QPoint p)
{
    const QPoint s = line.first, t = line.second;
    RuleGeometry::Quad band;
    if (std::abs(s.y() - t.y()) < 6)
        band = {QPoint(s.x(), s.y() - 7), QPoint(t.x(), t.y() - 7), QPoint(t.x(), t.y() + 7),
                QPoint(s.x(), s.y() + 7)};
    else
        band = {QPoint(s.x() - 7, s.y()), QPoint(t.x() - 7, t.y()), QPoint(t.x() + 7, t.y()),
                QPoint(s.x() + 7, s.y())};
    return RuleGeometry::isPointInArea(p, band);
}

LineEditor::Step LineEditor::press(QPoint p)
{
    Step step;
    for (int i = 0; i < RuleCount; ++i) {
        // The label box starts at the line's first point and is tested before the ends. With that
        // point at (100, 100), a press at (102, 102) toggles the selection, while one at (97, 97)
        // grabs the end of a selected line.
        if (m_hit[size_t(i)].isValid() && m_hit[size_t(i)].contains(p)) {
            m_selection = (m_selection >> i & 1) ? 0 : quint8(1 << i);
            step.edited = true;
            step.repaint = true;
            return step;
        }
        if (m_selection >> i & 1) {
            const Line &l = m_lines[size_t(i)];
            m_dragLine = i;
            m_previous = p;
            m_armed = true;
            // 0 and 1 stand for the ends, 4 for the whole line and -1 for a miss. The ends are
            // tested first because the band runs up to them.
            if (QRect(l.first - QPoint(6, 6), QSize(12, 12)).contains(p))
                m_grabbed = 0;
            else if (QRect(l.second - QPoint(6, 6), QSize(12, 12)).contains(p))
                m_grabbed = 1;
            else if (onBand(l, p))
                m_grabbed = 4;
            else
                m_grabbed = -1;
        }
    }
    m_pressAt = raised(p);
    m_current = m_pressAt;
    return step;
}

LineEditor::Step LineEditor::move(QPoint p, int rule)
{
    Step step;
    m_current = raised(p);
    if (m_current.x() > 370)
        m_current.setX(369);
    if (m_current.y() > 300)
        m_current.setY(299);
    if (std::abs(m_current.x() - m_pressAt.x()) <= 3 && std::abs(m_current.y() - m_pressAt.y()) <= 3)
        return step;
    // Set only after the pointer has left the 3-pixel square around the press, so a plain click
    // creates no line on release.
    m_rubber = true;
    if (rule >= 0 && rule < RuleCount && !(m_mask >> rule & 1)) {
        // A rule whose m_types bit is set gets no line here, though the step still reports an edit
        // and a repaint.
        if (!(m_types >> rule & 1)) {
            // The band goes into m_lines without its m_mask bit: paint shows it while the rule
            // still counts as free.
            m_lines[size_t(rule)] = {m_pressAt, m_current};
            m_edited |= quint8(1 << rule);
        }
        step.repaint = true;
        step.edited = true;
    }
    if (m_dragLine >= 0 && m_grabbed >= 0 && m_armed) {
        Line &l = m_lines[size_t(m_dragLine)];
        if (m_grabbed == 0) {
            l.first = m_current;
        } else if (m_grabbed == 1) {
            l.second = m_current;
        } else {
            const QPoint d = m_current - m_previous;
            // Both ends are checked before either moves, so the line keeps its length and slope at
            // the border. A refused step leaves m_previous alone, and the next shift makes up for
            // it.
            for (const QPoint &end : {l.first + d, l.second + d}) {
                if (end.x() <= 1 || end.x() >= 375 || end.y() <= 1 || end.y() >= 299)
                    return step;
            }
            l.first += d;
            l.second += d;
        }
        m_edited |= quint8(1 << m_dragLine);
        step.edited = true;
    }
    m_previous = m_current;
    return step;
}

LineEditor::Step LineEditor::release(int rule)
{
    Step step;
    if (m_rubber) {
        if (rule >= 0 && rule < RuleCount && !(m_mask >> rule & 1)) {
            if (!(m_types >> rule & 1)) {
                m_lines[size_t(rule)] = {m_pressAt, m_current};
                // From here on the rule is taken: store writes its ends, and a new drag no longer
                // redraws it.
                m_mask |= quint8(1 << rule);
                m_edited |= quint8(1 << rule);
            }
            step.repaint = true;
            step.edited = true;
        }
        m_rubber = false;
    }
    m_armed = false;
    m_dragLine = -1;
    m_grabbed = -1;
    return step;
}

void LineEditor::clear()
{
    m_mask = 0;
    m_selection = 0;
    for (int r = 0; r < RuleCount; ++r) {
        m_lines[size_t(r)] = {};
        // The label box goes with its line.
        m_hit[size_t(r)] = QRect();
    }
    // Marks all four rules, so the next store also empties the slots of lines that came from the
    // record.
    m_edited = 0x0f;
}

bool LineEditor::deleteSelected()
{
    const int j = selected();
    if (j < 0)
        return false;
    m_lines[size_t(j)] = {};
    m_mask &= quint8(~(1 << j));
    m_selection = 0;
    m_hit[size_t(j)] = QRect();
    // The mark is needed although the line is gone; without it store would skip the slot and the
    // old line would remain in the record.
    m_edited |= quint8(1 << j);
    return true;
}

void LineEditor::deselect(int rule)
{
    if (rule >= 0 && rule < RuleCount)
        m_selection &= quint8(~(1 << rule));
}

std::pair<QPoint, QPoint> LineEditor::sideMarks(const Line &line)
{
    const auto [m1, m2] = RuleGeometry::directionMarkPoints(line.first, line.second);
    // The mark lower on the screen comes first and gets the letter A: with marks at y 40 and 60, A
    // stands at 60. At equal heights the second mark comes first.
    return m1.y() > m2.y() ? std::pair{m1, m2} : std::pair{m2, m1};
}

void LineEditor::paint(QPainter &painter, quint8 directions)
{
    const QFont font = ruleFont(9);
    painter.save();
    for (int r = 0; r < RuleCount; ++r) {
        const Line &l = m_lines[size_t(r)];
        const QPoint s = l.first, t = l.second;
        if (!(s.x() > Empty && s.y() > Empty && t.y() > Empty))
            continue;
        const bool isSelected = m_selection >> r & 1;
        painter.setPen(QPen(QColor::fromRgba(isSelected ? Red : Yellow), 1.0));
        painter.drawLine(s, t);
        if (isSelected) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgba(Red));
            painter.drawEllipse(QRect(s - QPoint(6, 6), QSize(12, 12)));
            painter.drawEllipse(QRect(t - QPoint(6, 6), QSize(12, 12)));
            painter.setBrush(Qt::NoBrush);
        }
        drawLabel(painter, s, s + QPoint(17, 0), s + QPoint(18, 1), s + QPoint(20, 1), r + 1, font);
        // Only a drawn line owns a label box: a rubber band has none yet.
        if (m_mask >> r & 1)
            m_hit[size_t(r)] = QRect(s, s + QPoint(16, 16));
        const QPoint mid((s.x() + t.x()) / 2, (s.y() + t.y()) / 2);
        const auto [a, b] = sideMarks(l);
        painter.setFont(font);
        painter.setPen(QColor::fromRgba(Yellow));
        drawTextAt(painter, a + QPoint(1, 1), QStringLiteral("A"));
        drawTextAt(painter, b + QPoint(1, 1), QStringLiteral("B"));
        // 0 points the arrow to B, 1 to A, 2 both ways, and 3 draws none.
        const int d = twoBits(directions, r);
        if (d == 0 || d == 2)
            drawArrow(painter, mid, b);
        if (d == 1 || d == 2)
            drawArrow(painter, mid, a);
        if (isSelected && m_hit[size_t(r)].isValid())
            drawTick(painter, m_hit[size_t(r)]);
    }
    painter.restore();
}

void LineEditor::appendKey(QByteArray &key) const
{
    PreviewOverlay::append(key, {m_mask, m_selection});
    // The ends are added whether or not the rule is in m_mask, so a growing rubber band changes
    // the key. The directions are an argument of paint and are not part of it.
    for (int r = 0; r < RuleCount; ++r) {
        RuleEditing::appendKey(key, m_lines[size_t(r)].first);
        RuleEditing::appendKey(key, m_lines[size_t(r)].second);
        // A selected line's tick is drawn in its label box.
        if (m_selection >> r & 1)
            RuleEditing::appendKey(key, m_hit[size_t(r)]);
    }
}
