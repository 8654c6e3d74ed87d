/*
 * Edits one shape per rule slot, entered by single clicks rather than drags: a line of two points
 * or a closed perimeter of eight, as the slot's bit in the type mask says. Shapes are held in
 * window pixels in one map for each kind, with bit masks for finished, selected and edited slots.
 * An entry state carries an unfinished shape from press to press. The page sets the window size
 * before loading and passes the type mask with each load and press; only edited slots are written
 * back.
 */
#include "peapage.h"

#include "remoteconfig/framework/previewoverlay.h"

#include "core/languagetable.h"

#include <QColor>
#include <QPainter>
#include <QPen>
#include <QPushButton>

#include <cmath>
#include <cstdlib>

using namespace AnalyticsRule;
using namespace RuleEditing;

namespace {

// A slot is eight points of 4 bytes, so slot 2 starts at 32 + 2 * 32 = 96. A line uses the first
// two points.
constexpr int SlotBytes = 32;
constexpr int FirstSlot = 32;
constexpr QPoint Absent(-1, -1);

int truncated(double v)
{
    return int(std::trunc(v));
}

// A coordinate of -1 would read as an absent point, so it becomes 0: a press at (-1, 20) counts as
// (0, 20).
QPoint fromPress(QPoint p)
{
    return {p.x() == -1 ? 0 : p.x(), p.y() == -1 ? 0 : p.y()};
}

bool placed(QPoint p)
{
    return p.x() > -1 && p.y() > -1;
}

} // namespace

// Works out the direction mark across a line. r lies three eighths of the way from p1 to p2, an
// eighth of the length from the middle m; turning that offset a quarter turn each way gives a and
// b. For (0, 0) to (80, 0), m is (40, 0), r is (30, 0), a is (40, -10) and b is (40, 10).
PeaEditor::LineShape PeaEditor::lineShape(QPoint p1, QPoint p2)
{
    const QPoint m(truncated(0.5 * (p1.x() + p2.x())), truncated(0.5 * (p1.y() + p2.y())));
    const QPoint r(truncated(0.625 * p1.x() + 0.375 * p2.x()),
                   truncated(0.625 * p1.y() + 0.375 * p2.y()));
    const QPoint a(m.x() + m.y() - r.y(), m.y() + r.x() - m.x());
    const QPoint b(m.x() + r.y() - m.y(), m.x() + m.y() - r.x());
    return {p1, p2, m, a, b};
}

// Replaces everything, an unfinished entry included. Needs the window size set beforehand, since
// points are scaled to it.
void PeaEditor::load(const AnalyticsRuleRecord &record, quint8 typeMask)
{
    m_lines.clear();
    m_perimeters.clear();
    m_drawn = 0;
    m_selection = 0;
    m_edited = 0;
    m_entry = AwaitFirstPoint;
    m_placed = 0;
    m_entering = -1;
    for (int k = 0; k < RuleCount; ++k) {
        const int at = FirstSlot + SlotBytes * k;
        // The first point alone decides whether a slot holds a shape.
        if (!placed(pointAt(record, at)))
            continue;
        if (typeMask >> k & 1) {
            Perimeter shape;
            for (int j = 0; j < 8; ++j) {
                const QPoint p = pointAt(record, at + 4 * j);
                shape[size_t(j)] = placed(p) ? toWindow(p, m_window) : Absent;
            }
            m_perimeters.insert(k, shape);
        } else {
            m_lines.insert(k, lineShape(toWindow(pointAt(record, at), m_window),
                                        toWindow(pointAt(record, at + 4), m_window)));
        }
        m_drawn |= quint8(1 << k);
    }
}

void PeaEditor::store(AnalyticsRuleRecord &record) const
{
    for (int k = 0; k < RuleCount; ++k) {
        // Slots not edited since loading keep the device's bytes.
        if (!(m_edited >> k & 1))
            continue;
        const int at = FirstSlot + SlotBytes * k;
        // Blanking first means a cleared slot goes out empty and a line leaves its other six
        // points absent.
        for (int j = 0; j < 8; ++j)
            setPoint(record, at + 4 * j, Absent);
        // Points are entered in order, so a placed eighth point (index 7) shows that the perimeter
        // is complete.
        if (m_lines.contains(k)) {
            setPoint(record, at, toDevice(m_lines[k].p1, m_window));
            setPoint(record, at + 4, toDevice(m_lines[k].p2, m_window));
        } else if (m_perimeters.contains(k) && placed(m_perimeters[k][7])) {
            // An unfinished perimeter is not kept.
            for (int j = 0; j < 8; ++j)
                setPoint(record, at + 4 * j, toDevice(m_perimeters[k][size_t(j)], m_window));
        }
    }
}

PeaEditor::Step PeaEditor::press(QPoint p, quint8 typeMask)
{
    Step step;
    // A 6 by 6 square that matches the ring paint draws: for a first point at x 100 it takes 97 to
    // 102.
    const auto hit = [p](QPoint first) {
        return p.x() >= first.x() - 3 && p.x() <= first.x() + 2 && p.y() >= first.y() - 3 &&
               p.y() <= first.y() + 2;
    };
    // Selection comes before entry, lines before perimeters and low slots first, so a press on a
    // shape's first point toggles it and never adds a point.
    for (int k = 0; k < RuleCount; ++k) {
        if (m_lines.contains(k) && hit(m_lines[k].p1)) {
            m_selection ^= quint8(1 << k);
            step.edited = step.repaint = true;
            return step;
        }
    }
    for (int k = 0; k < RuleCount; ++k) {
        if (m_perimeters.contains(k) && hit(m_perimeters[k][0])) {
            m_selection ^= quint8(1 << k);
            step.edited = step.repaint = true;
            return step;
        }
    }
    // When all slots hold shapes no new one may start. A perimeter being entered is already
    // counted, and its nonzero m_placed lets its remaining points through.
    if (m_placed == 0 && m_lines.size() + m_perimeters.size() >= RuleCount)
        return step;
    const QPoint q = fromPress(p);
    // The first point is only remembered; no slot is taken and nothing is repainted until a second
    // one follows.
    if (m_entry == AwaitFirstPoint) {
        m_first = q;
        m_entry = AwaitNextPoint;
        m_placed = 0;
        return step;
    }
    // A press less than 4 pixels from the first point on both axes is ignored, for the second
    // point and for all later ones.
    if (std::abs(q.x() - m_first.x()) < 4 && std::abs(q.y() - m_first.y()) < 4)
        return step;
    // Takes the lowest slot without a finished shape. A perimeter's drawn bit is set only with its
    // eighth point, so its slot still counts as free here while points come in.
    int k = 0;
    while (k < RuleCount && (m_drawn >> k & 1))
        ++k;
    if (k == RuleCount)
        return step;
    // The type of the slot found decides the shape, whichever rule the page has chosen.
    if (typeMask >> k & 1) {
        // The lowest clear bit is the next point's index: with m_placed at 7, three points are in
        // and j is 3.
        int j = 0;
        while (j < 8 && (m_placed >> j & 1))
            ++j;
        // No bits yet means this is the second press, so both points go in together and the bits
        // start at 3.
        if (j == 0) {
            Perimeter shape;
            shape.fill(Absent);
            shape[0] = m_first;
            shape[1] = q;
            m_perimeters.insert(k, shape);
            m_placed = 0x3;
            m_entering = k;
        } else if (j < 8) {
            m_perimeters[k][size_t(j)] = q;
            m_placed |= quint8(1 << j);
            // The eighth point finishes the shape: the slot becomes taken and the next press
            // starts a new one.
            if (j == 7) {
                m_placed = 0;
                m_drawn |= quint8(1 << k);
                m_entry = AwaitFirstPoint;
                m_entering = -1;
            }
        }
    } else {
        m_drawn |= quint8(1 << k);
        m_lines.insert(k, lineShape(m_first, q));
        m_entry = AwaitFirstPoint;
    }
    // Set from the second point on. Storing before the perimeter is complete therefore writes the
    // slot out empty.
    m_edited |= quint8(1 << k);
    step.repaint = step.edited = true;
    return step;
}

// A shape doesn't carry over to another type, so the slot is emptied, and the edited bit makes
// store blank it in the record.
void PeaEditor::typeChanged(int rule)
{
    m_lines.remove(rule);
    m_perimeters.remove(rule);
    m_selection &= quint8(~(1 << rule));
    m_drawn &= quint8(~(1 << rule));
    m_edited |= quint8(1 << rule);
    // A perimeter cut off mid-entry starts again from its first point.
    if (m_entering == rule) {
        m_entry = AwaitFirstPoint;
        m_placed = 0;
        m_entering = -1;
    }
}

// An unfinished perimeter can be selected too, so its entry state has to be reset along with it;
// otherwise the next press would write to a shape that is gone.
void PeaEditor::clearSelected()
{
    for (int k = 0; k < RuleCount; ++k) {
        if (!(m_selection >> k & 1))
            continue;
        m_selection &= quint8(~(1 << k));
        m_drawn &= quint8(~(1 << k));
        m_lines.remove(k);
        m_perimeters.remove(k);
        m_edited |= quint8(1 << k);
        if (m_entering == k) {
            m_entry = AwaitFirstPoint;
            m_placed = 0;
            m_entering = -1;
        }
    }
}

void PeaEditor::paint(QPainter &painter, quint8 twoWay) const
{
    painter.save();
    painter.setBrush(Qt::NoBrush);
    const QPen green(QColor::fromRgba(Green), 1.0);
    const QPen direction(QColor::fromRgba(ArrowColour), 1.0);
    const auto ring = [&painter](QPoint c, const QPen &pen) {
        painter.setPen(pen);
        painter.drawEllipse(QRect(c - QPoint(3, 3), QSize(6, 6)));
    };
    for (auto it = m_lines.cbegin(); it != m_lines.cend(); ++it) {
        const int k = it.key();
        const LineShape &l = it.value();
        const QPen shape(QColor::fromRgba((m_selection >> k & 1) ? Red : Yellow), 1.0);
        painter.setPen(shape);
        painter.drawLine(l.p1, l.p2);
        ring(l.p1, green);
        ring(l.p2, shape);
        painter.setPen(direction);
        // The mark runs from a to the middle for one direction, and on across the line to b for
        // two.
        painter.drawLine(l.a, (twoWay >> k & 1) ? l.b : l.m);
    }
    for (auto it = m_perimeters.cbegin(); it != m_perimeters.cend(); ++it) {
        const int k = it.key();
        const Perimeter &s = it.value();
        painter.setPen(QPen(QColor::fromRgba((m_selection >> k & 1) ? Red : Yellow), 1.0));
        int j = 1;
        // Stops at the first absent point, so an unfinished perimeter shows as an open chain. The
        // closing edge and the green ring appear only when j reaches 8.
        for (; j < 8 && s[size_t(j)].x() >= 0 && s[size_t(j)].y() >= 0; ++j)
            painter.drawLine(s[size_t(j - 1)], s[size_t(j)]);
        if (j == 8 && s[0].x() >= 0 && s[0].y() >= 0) {
            painter.drawLine(s[7], s[0]);
            ring(s[0], green);
        }
    }
    painter.restore();
}

// The counts go in ahead of the shapes, so a line's entries can't be taken for a perimeter's.
void PeaEditor::appendKey(QByteArray &key) const
{
    // In the order paint takes them: overlapping shapes cover each other.
    PreviewOverlay::append(key, {m_selection, int(m_lines.size()), int(m_perimeters.size())});
    for (auto it = m_lines.cbegin(); it != m_lines.cend(); ++it) {
        PreviewOverlay::append(key, {it.key()});
        const LineShape &l = it.value();
        for (QPoint p : {l.p1, l.p2, l.m, l.a, l.b})
            RuleEditing::appendKey(key, p);
    }
    for (auto it = m_perimeters.cbegin(); it != m_perimeters.cend(); ++it) {
        PreviewOverlay::append(key, {it.key()});
        for (QPoint p : it.value())
            RuleEditing::appendKey(key, p);
    }
}

// --- the page ---------------------------------------------------------------

PEAPage::PEAPage(QWidget *parent) : AnalyticsRulePage(parent, Function::PerimeterAndLine, 1427)
{
    // Shapes go by selection and Clear; there is no delete.
    deleteButton()->hide();
}

// The size must be set first, as load scales every point by it.
void PEAPage::loadShapes(const AnalyticsRuleRecord &record)
{
    m_editor.setWindow(windowSize());
    m_editor.load(record, typeMask());
}

void PEAPage::storeShapes(AnalyticsRuleRecord &record)
{
    m_editor.store(record);
}

// The mask is read at each press, so a type changed in the middle of an entry counts from the next
// point.
RuleEditing::Step PEAPage::mousePress(QPoint p)
{
    return m_editor.press(p, typeMask());
}

// Clears the selected shapes only; with none selected nothing changes.
void PEAPage::clearShapes()
{
    m_editor.clearSelected();
}

// Each rule's bit in the direction byte picks the two-way mark for its line; perimeters ignore it.
void PEAPage::paintShapes(QPainter &painter)
{
    m_editor.paint(painter, directionByte());
}

// The second argument isn't needed, because mousePress hands the editor the current types itself.
void PEAPage::typeChanged(int rule, int)
{
    m_editor.typeChanged(rule);
}

QStringList PEAPage::directionItems() const
{
    return {languageText(1493), languageText(1494)};
}
