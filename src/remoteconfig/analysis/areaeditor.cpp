/*
 * Places, selects and reshapes four-cornered areas in window pixels and converts them from and to
 * the record's device coordinates. load fills the corner arrays, press and move change them, and
 * the changed rules are marked in m_edited, which store reads to choose the slots it writes. paint
 * does more than draw: it sets the label boxes that press tests, so a new area can be selected
 * only after it has been painted. A single m_placed mask serves whichever rule is being placed, so
 * ruleChosen has to run when the rule changes. While an area is selected, presses drag it and
 * place no corners.
 */
#include "areaeditor.h"

#include "remoteconfig/framework/previewoverlay.h"

#include <QColor>
#include <QPainter>
#include <QPen>

#include <cstdlib>

using namespace AnalyticsRule;
using namespace RuleEditing;

void AreaEditor::emptyArea(int rule)
{
    m_areas[size_t(rule)].fill(QPoint(m_empty, m_empty));
}

// A slot is 16 bytes, four points of 4 bytes, so the third rule starts at offset + 32. The first
// corner alone decides whether the slot is in use.
void AreaEditor::load(const AnalyticsRuleRecord &record, int offset)
{
    m_complete = 0;
    m_selection = 0;
    m_edited = 0;
    m_dragArea = -1;
    m_grabbed = -1;
    m_armed = false;
    for (int r = 0; r < RuleCount; ++r) {
        const int at = offset + 16 * r;
        if (present(pointAt(record, at))) {
            for (int k = 0; k < 4; ++k)
                m_areas[size_t(r)][size_t(k)] = toWindow(pointAt(record, at + 4 * k), m_window);
            m_complete |= quint8(1 << r);
        } else {
            emptyArea(r);
        }
    }
    // The mask is set up for the first rule: a complete area counts as fully placed, otherwise
    // placing starts at corner 0. Another incomplete rule needs ruleChosen before its presses.
    m_placed = (m_complete & 1) ? 0x0f : 0;
}

// The edit marks are not reset here, so a second store writes the same slots again; load is what
// clears them.
void AreaEditor::store(AnalyticsRuleRecord &record, int offset) const
{
    for (int r = 0; r < RuleCount; ++r) {
        if (!(m_edited >> r & 1))
            continue;
        const int at = offset + 16 * r;
        const bool complete = m_complete >> r & 1;
        for (int k = 0; k < 4; ++k) {
            const QPoint p = m_areas[size_t(r)][size_t(k)];
            setPoint(record, at + 4 * k,
                     complete && present(p) ? toDevice(p, m_window) : QPoint(m_empty, m_empty));
        }
    }
}

bool AreaEditor::allValid() const
{
    for (int r = 0; r < RuleCount; ++r) {
        if ((m_complete >> r & 1) && !RuleGeometry::isValidArea(m_areas[size_t(r)]))
            return false;
    }
    return true;
}

// Corners are converted to window pixels first, so a stored area is judged in the same units as
// one being edited. A static method has no m_empty, hence the argument.
bool AreaEditor::recordValid(const AnalyticsRuleRecord &record, int offset, int empty, QSize window)
{
    for (int r = 0; r < RuleCount; ++r) {
        const int at = offset + 16 * r;
        if (!AnalyticsRule::present(pointAt(record, at), empty))
            continue;
        Quad q;
        for (int k = 0; k < 4; ++k)
            q[size_t(k)] = toWindow(pointAt(record, at + 4 * k), window);
        if (!RuleGeometry::isValidArea(q))
            return false;
    }
    return true;
}

int AreaEditor::selected() const
{
    for (int r = 0; r < RuleCount; ++r) {
        if (m_selection >> r & 1)
            return r;
    }
    return -1;
}

// A coordinate equal to the empty value would make a real corner read as unused, so it goes up by
// one: with an empty value of 0, (0, 40) becomes (1, 40).
QPoint AreaEditor::raised(QPoint p) const
{
    return {p.x() == m_empty ? p.x() + 1 : p.x(), p.y() == m_empty ? p.y() + 1 : p.y()};
}

AreaEditor::Step AreaEditor::press(QPoint p, int rule)
{
    Step step;
    // A press on a label box toggles the selection and does nothing else. The mask is replaced,
    // not extended, so at most one area is selected.
    for (int r = 0; r < RuleCount; ++r) {
        if (m_hit[size_t(r)].isValid() && m_hit[size_t(r)].contains(p)) {
            m_selection = (m_selection >> r & 1) ? 0 : quint8(1 << r);
            step.edited = true;
            step.repaint = true;
            return step;
        }
    }
    const int chosen = selected();
    if (chosen >= 0) {
        m_dragArea = chosen;
        m_armed = true;
        m_previous = p;
        m_grabbed = -1;
        const Quad &q = m_areas[size_t(chosen)];
        // m_grabbed is 0 to 3 for a corner, 4 for the whole area and -1 for neither. A corner at
        // (100, 100) is grabbed from 94 to 105 both ways, and corners win over the interior
        // because they are tested first.
        for (int k = 0; k < 4; ++k) {
            if (QRect(q[size_t(k)] - QPoint(6, 6), QSize(12, 12)).contains(p)) {
                m_grabbed = k;
                break;
            }
        }
        if (m_grabbed < 0 && RuleGeometry::isPointInArea(p, q))
            m_grabbed = 4;
    }
    m_pressAt = raised(p);
    if (chosen >= 0 || rule < 0 || rule >= RuleCount)
        return step;
    if (m_complete >> rule & 1)
        return step;
    // The lowest clear bit is the next corner: with m_placed at 0x03, k becomes 2. At 0x0f k
    // reaches 4 and the press places nothing.
    int k = 0;
    while (k < 4 && (m_placed >> k & 1))
        ++k;
    if (k == 4)
        return step;
    Quad &q = m_areas[size_t(rule)];
    if (k == 0) {
        // Corners left from an unfinished area are wiped; otherwise paint would join the new first
        // corner to the old second one.
        emptyArea(rule);
        q[0] = m_pressAt;
        m_placed = 1;
    } else {
        q[size_t(k)] = m_pressAt;
        m_placed |= quint8(1 << k);
        if (k == 3) {
            m_complete |= quint8(1 << rule);
            // The area is complete even if its shape is refused; the flag reports that to the
            // caller, and allValid finds it again.
            step.invalid = !RuleGeometry::isValidArea(q);
        }
    }
    m_edited |= quint8(1 << rule);
    step.repaint = true;
    step.edited = true;
    return step;
}

AreaEditor::Step AreaEditor::move(QPoint p, int rule)
{
    Step step;
    p = raised(p);
    // The distance is taken from the press, not from the last move, so a jitter of up to 3 pixels
    // drags nothing.
    if (std::abs(p.x() - m_pressAt.x()) <= 3 && std::abs(p.y() - m_pressAt.y()) <= 3)
        return step;
    if (rule >= 0 && rule < RuleCount && !(m_complete >> rule & 1) && selected() < 0 &&
        m_placed != 0) {
        // The next corner follows the pointer without its bit in m_placed, so the following press
        // still sets that same corner.
        int k = 0;
        while (k < 4 && (m_placed >> k & 1))
            ++k;
        if (k < 4)
            m_areas[size_t(rule)][size_t(k)] = p;
        step.repaint = true;
        step.edited = true;
    }
    if (m_dragArea >= 0 && m_grabbed >= 0 && m_armed) {
        Quad &q = m_areas[size_t(m_dragArea)];
        const int right = m_window.width(), bottom = m_window.height() - 1;
        if (m_grabbed < 4) {
            // A corner stays inside the window's 2-pixel margin.
            q[size_t(m_grabbed)] = QPoint(qBound(2, p.x(), right - 1), qBound(2, p.y(), bottom - 1));
            step.invalid = !RuleGeometry::isValidArea(q);
        } else {
            const QPoint d = p - m_previous;
            // All corners are checked before the first one moves, so the border cannot bend the
            // shape. A refused step leaves m_previous alone, and the next shift is measured from
            // the last accepted position.
            for (const QPoint &c : q) {
                const QPoint n = c + d;
                if (n.x() <= 1 || n.x() >= right || n.y() <= 1 || n.y() >= bottom)
                    return step;
            }
            for (QPoint &c : q)
                c += d;
        }
        m_edited |= quint8(1 << m_dragArea);
        step.edited = true;
        step.repaint = true;
    }
    m_previous = p;
    return step;
}

// The placed corners and m_placed stay, since an area is built up over several presses.
void AreaEditor::release()
{
    m_armed = false;
    m_dragArea = -1;
    m_grabbed = -1;
}

void AreaEditor::clear()
{
    m_complete = 0;
    m_placed = 0;
    // The removed areas take their label boxes and selection along: an
    // invisible box stayed clickable and a kept selection blocked drawing.
    m_selection = 0;
    for (int r = 0; r < RuleCount; ++r) {
        emptyArea(r);
        m_hit[size_t(r)] = QRect();
    }
    m_edited = 0x0f;
}

bool AreaEditor::deleteSelected(int rule)
{
    const int j = selected();
    if (j < 0)
        return false;
    emptyArea(j);
    m_complete &= quint8(~(1 << j));
    // Deleting the chosen rule's area lets the next presses place it anew; deleting another one
    // keeps the chosen rule's progress.
    if (j == rule)
        m_placed = 0;
    m_selection = 0;
    m_hit[size_t(j)] = QRect();
    m_edited |= quint8(1 << j);
    return true;
}

void AreaEditor::ruleChosen(int rule)
{
    if (rule >= 0 && rule < RuleCount && !(m_complete >> rule & 1))
        m_placed = 0;
}

void AreaEditor::paint(QPainter &painter, quint8 directions)
{
    const QFont font = ruleFont(12);
    painter.save();
    for (int r = 0; r < RuleCount; ++r) {
        const Quad &q = m_areas[size_t(r)];
        if (!present(q[0]) || !present(q[1]))
            continue;
        const bool isSelected = m_selection >> r & 1;
        const QColor outline = QColor::fromRgba(isSelected ? Red : Yellow);
        int shown = 1;
        // shown counts the leading corners in use, including the one following the pointer, so the
        // outline closes on screen before the fourth press.
        for (int k = 1; k < 4 && present(q[size_t(k)]); ++k, ++shown) {
            if (isSelected) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(QColor::fromRgba(Red));
                painter.drawEllipse(QRect(q[size_t(k)] - QPoint(6, 6), QSize(12, 12)));
                painter.setBrush(Qt::NoBrush);
            }
            painter.setPen(QPen(outline, 1.0));
            painter.drawLine(q[size_t(k - 1)], q[size_t(k)]);
        }
        if (shown == 4) {
            painter.setPen(QPen(outline, 1.0));
            painter.drawLine(q[3], q[0]);
            // The label sits at the first corner, on the side facing the third. With these corners
            // at (100, 80) and (200, 180) the box covers x 100 to 116 and y 80 to 96; with the two
            // swapped, x 183 to 199 and y 163 to 179.
            const int x0 = q[0].x(), y0 = q[0].y(), x2 = q[2].x(), y2 = q[2].y();
            if (x0 != x2 && y0 != y2) {
                const bool right = x0 < x2, below = y0 < y2;
                const int top = below ? y0 : y0 - 17;
                QRect hit;
                if (right) {
                    drawLabel(painter, {x0, top}, {x0 + 17, top}, {below ? x0 + 18 : x0 + 17, below ? y0 + 1 : top},
                              {below ? x0 + 20 : x0 + 19, below ? y0 + 1 : top}, r + 1, font);
                    hit = QRect(QPoint(x0, top), QPoint(x0 + 16, top + 16));
                } else {
                    drawLabel(painter, {x0 - 17, top}, {x0 - 34, top}, {x0 - 34, below ? y0 + 1 : top},
                              {x0 - 33, below ? y0 + 1 : top}, r + 1, font);
                    hit = QRect(QPoint(x0 - 17, top), QPoint(x0 - 1, top + 16));
                }
                // An area still being placed gets no clickable box, so it cannot be selected half
                // finished.
                if (m_complete >> r & 1)
                    m_hit[size_t(r)] = hit;
            }
        }
        if (isSelected) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgba(Red));
            painter.drawEllipse(QRect(q[0] - QPoint(6, 6), QSize(12, 12)));
            painter.setBrush(Qt::NoBrush);
            if (m_hit[size_t(r)].isValid())
                drawTick(painter, m_hit[size_t(r)]);
        }
        if (m_directions && (m_complete >> r & 1) && shown == 4) {
            painter.setFont(font);
            // 0 points the arrows to B, 1 to A, 2 both ways, and 3 draws none. With directions at
            // 0x24 the four rules read 0, 1, 2 and 0.
            const int d = twoBits(directions, r);
            for (int k = 0; k < 4; ++k) {
                const QPoint a = q[size_t(k)], b = q[size_t((k + 1) % 4)];
                const QPoint mid((a.x() + b.x()) / 2, (a.y() + b.y()) / 2);
                const auto [m1, m2] = RuleGeometry::directionMarkPoints(a, b);
                painter.setPen(QColor::fromRgba(Yellow));
                drawTextAt(painter, m1 + QPoint(1, 1), QStringLiteral("B"));
                drawTextAt(painter, m2 + QPoint(1, 1), QStringLiteral("A"));
                if (d == 0 || d == 2)
                    drawArrow(painter, mid, m1);
                if (d == 1 || d == 2)
                    drawArrow(painter, mid, m2);
            }
        }
    }
    painter.restore();
}

void AreaEditor::appendKey(QByteArray &key) const
{
    PreviewOverlay::append(key, {m_empty, m_complete, m_selection});
    // The corner following the pointer is in m_areas too, so the key changes as it moves. The
    // namespace is written out because this method's own name hides the function.
    for (int r = 0; r < RuleCount; ++r) {
        for (QPoint p : m_areas[size_t(r)])
            RuleEditing::appendKey(key, p);
        // A selected area's tick is drawn in its label box.
        if (m_selection >> r & 1)
            RuleEditing::appendKey(key, m_hit[size_t(r)]);
    }
}
