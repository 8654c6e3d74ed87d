/*
 * Lets the user drag up to four rectangles per rule over a preview and moves them between window
 * pixels and a device record. The editor keeps present, enabled and selected bit masks per rule,
 * plus one edited bit per rectangle that decides what is written back. The page feeds it the mouse
 * and the chosen rule, and keeps the area boxes in step with the enabled masks. The shown rule's
 * boxes reach the record only on a rule change or a store, so the index of the shown rule must
 * change after its boxes are saved.
 */
#include "oscpage.h"

#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/previewoverlay.h"

#include "core/languagetable.h"

#include <QColor>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPen>
#include <QSignalBlocker>

#include <cstdlib>

using namespace AnalyticsRule;
using namespace RuleEditing;

namespace {

constexpr int MaskBytes = 32;
// Eight mask bytes from 32 end where the rectangles begin. Each takes four 16-bit values, so
// rectangle 5 (rule 2, area 2) starts at 40 + 8 * 5 = 80.
constexpr int RectBytes = 40;
constexpr unsigned Blue = 0xFF0000FF;
constexpr unsigned Cyan = 0xFF00FFFF;

} // namespace

// Both corners count as inside a QRect built from two points, so its width() is right - left + 1.
QRect SceneAreaEditor::area(int rule, int a) const
{
    const Rect &r = m_rects[size_t(rule * Areas + a)];
    return QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom));
}

// Needs setWindow first, because the device's coordinates are scaled to m_window here. All
// selection, drag and edit state from the former record is dropped.
void SceneAreaEditor::load(const AnalyticsRuleRecord &record)
{
    m_dragging = m_moved = false;
    m_edited = 0;
    for (int r = 0; r < Rules; ++r) {
        m_enabled[size_t(r)] = byteAt(record, MaskBytes + r);
        m_present[size_t(r)] = 0;
        m_selected[size_t(r)] = 0;
    }
    for (int i = 0; i < Rules * Areas; ++i) {
        const int at = RectBytes + 8 * i;
        const int l = i16At(record, at), t = i16At(record, at + 2);
        const int rt = i16At(record, at + 4), b = i16At(record, at + 6);
        Rect &rect = m_rects[size_t(i)];
        rect = Rect{};
        // Four zeros are no rectangle.
        if (l == -1 || (l == 0 && t == 0 && rt == 0 && b == 0))
            continue;
        rect = {xToWindow(l, m_window.width()), yToWindow(t, m_window.height()),
                xToWindow(rt, m_window.width()), yToWindow(b, m_window.height())};
        // The present bit and a left other than -1 go together: hit testing goes by the bit,
        // painting and storing by the left edge.
        m_present[size_t(i / Areas)] |= quint8(1 << (i % Areas));
    }
}

void SceneAreaEditor::store(AnalyticsRuleRecord &record) const
{
    for (int i = 0; i < Rules * Areas; ++i) {
        // Shifts bind tighter than &, so this tests bit i. The 32 bits of m_edited just cover 8
        // rules of 4 areas.
        if (!(m_edited >> i & 1))
            continue;
        const int at = RectBytes + 8 * i;
        const Rect &r = m_rects[size_t(i)];
        const bool empty = r.left == -1;
        setI16(record, at, qint16(empty ? -1 : xToDevice(r.left, m_window.width())));
        setI16(record, at + 2, qint16(empty ? -1 : yToDevice(r.top, m_window.height())));
        setI16(record, at + 4, qint16(empty ? -1 : xToDevice(r.right, m_window.width())));
        setI16(record, at + 6, qint16(empty ? -1 : yToDevice(r.bottom, m_window.height())));
    }
}

// A press on a rectangle of any rule toggles its selection and starts no drag. Where rectangles
// overlap, the lowest index wins.
SceneAreaEditor::Step SceneAreaEditor::press(QPoint p, int rule)
{
    Step step;
    for (int i = 0; i < Rules * Areas; ++i) {
        const Rect &r = m_rects[size_t(i)];
        if (!(m_present[size_t(i / Areas)] >> (i % Areas) & 1))
            continue;
        if (r.left <= p.x() && p.x() <= r.right - 1 && r.top <= p.y() && p.y() <= r.bottom - 1) {
            m_selected[size_t(i / Areas)] ^= quint8(1 << (i % Areas));
            step.edited = step.repaint = true;
            return step;
        }
    }
    // Equal masks mean that each ticked area already has its rectangle, so a drag would have
    // nowhere to go.
    if (rule < 0 || rule >= Rules || m_present[size_t(rule)] == m_enabled[size_t(rule)]) {
        m_dragging = false;
        return step;
    }
    m_dragging = true;
    m_moved = false;
    m_start = m_current = p;
    return step;
}

SceneAreaEditor::Step SceneAreaEditor::move(QPoint p)
{
    Step step;
    if (!m_dragging)
        return step;
    // Less than 4 pixels from the start on both axes still counts as a click; (3, 3) away does
    // nothing, (4, 0) away starts the band.
    if (std::abs(p.x() - m_start.x()) < 4 && std::abs(p.y() - m_start.y()) < 4)
        return step;
    int x = p.x(), y = p.y();
    // Points outside are pulled back in: with a width of 375, -5 becomes 1 and 400 becomes 374.
    // The moving corner thus can't become -1, the mark of an empty rectangle.
    x = x <= 0 ? 1 : x > m_window.width() ? m_window.width() - 1 : x;
    y = y <= 0 ? 1 : y > m_window.height() ? m_window.height() - 1 : y;
    m_current = QPoint(x, y);
    m_moved = true;
    step.edited = step.repaint = true;
    return step;
}

SceneAreaEditor::Step SceneAreaEditor::release(int rule)
{
    Step step;
    if (!m_dragging || !m_moved)
        return step;
    if (rule >= 0 && rule < Rules) {
        int a = 0;
        // Finds the lowest area that is ticked and has no rectangle. With enabled 1011 and present
        // 0001 in binary, area 0 is taken, so a stops at 1. If none is free, a reaches Areas and
        // the band is dropped.
        while (a < Areas && !(!(m_present[size_t(rule)] >> a & 1) && (m_enabled[size_t(rule)] >> a & 1)))
            ++a;
        if (a < Areas) {
            const int i = rule * Areas + a;
            // A drag may run in any direction, so the corners are sorted into left, top, right and
            // bottom.
            m_rects[size_t(i)] = {qMin(m_start.x(), m_current.x()), qMin(m_start.y(), m_current.y()),
                                  qMax(m_start.x(), m_current.x()), qMax(m_start.y(), m_current.y())};
            m_present[size_t(rule)] |= quint8(1 << a);
            m_edited |= 1u << i;
        }
    }
    m_dragging = m_moved = false;
    step.repaint = true;
    return step;
}

// Removes the selected rectangles of all rules, not just the shown one. The edited bit makes store
// write four -1 over the old bytes; the enabled bits stay, so the area can be dragged anew.
void SceneAreaEditor::clear()
{
    for (int i = 0; i < Rules * Areas; ++i) {
        const int r = i / Areas;
        const quint8 bit = quint8(1 << (i % Areas));
        if ((m_present[size_t(r)] & bit) && (m_selected[size_t(r)] & bit)) {
            m_rects[size_t(i)] = Rect{};
            m_present[size_t(r)] &= quint8(~bit);
            m_selected[size_t(r)] &= quint8(~bit);
            m_edited |= 1u << i;
        }
    }
}

// A rule outside the range leaves nothing selected.
void SceneAreaEditor::ruleChosen(int rule)
{
    m_selected.fill(0);
    if (rule >= 0 && rule < Rules)
        m_selected[size_t(rule)] = m_present[size_t(rule)];
}

void SceneAreaEditor::setEnabledMask(int rule, quint8 mask)
{
    if (rule >= 0 && rule < Rules)
        m_enabled[size_t(rule)] = mask;
}

void SceneAreaEditor::paint(QPainter &painter) const
{
    paintAreas(painter);
    paintBand(painter);
}

void SceneAreaEditor::paintAreas(QPainter &painter) const
{
    painter.save();
    painter.setBrush(Qt::NoBrush);
    QFont font = ruleFont(9);
    painter.setFont(font);
    for (int i = 0; i < Rules * Areas; ++i) {
        const int r = i / Areas, a = i % Areas;
        const Rect &rect = m_rects[size_t(i)];
        // An unticked area keeps its rectangle and is merely not drawn; ticking it again brings it
        // back.
        if (!(m_enabled[size_t(r)] >> a & 1) || rect.left == -1)
            continue;
        painter.setPen(QPen(QColor::fromRgba((m_selected[size_t(r)] >> a & 1) ? Red : Blue), 1.0));
        // A one-pixel outline reaches one pixel past the given size, so right - left puts the edge
        // on rect.right itself.
        painter.drawRect(QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top));
        painter.setPen(QColor::fromRgba(Cyan));
        // Numbers count from 1: index 6 is rule 1, area 2, and is labelled "2-3".
        drawTextAt(painter, QPoint(rect.left + 1, rect.top + 1),
                   QStringLiteral("%1-%2").arg(r + 1).arg(a + 1));
    }
    painter.restore();
}

void SceneAreaEditor::paintBand(QPainter &painter) const
{
    if (!m_dragging)
        return;
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor::fromRgba(Blue), 1.0));
    // Normalized because the band may be dragged up or to the left.
    painter.drawRect(QRect(m_start, m_current).normalized());
    painter.restore();
}

// The band is not part of the key, so dragging changes nothing here until release stores a
// rectangle.
void SceneAreaEditor::appendKey(QByteArray &key) const
{
    for (int r = 0; r < Rules; ++r)
        PreviewOverlay::append(key, {m_enabled[size_t(r)], m_selected[size_t(r)]});
    for (const Rect &rect : m_rects)
        PreviewOverlay::append(key, {rect.left, rect.top, rect.right, rect.bottom});
}

// --- the page ---------------------------------------------------------------

OSCPage::OSCPage(QWidget *parent) : AnalyticsRulePage(parent, Function::SceneAreas, 1417)
{
    deleteButton()->hide();
    QGridLayout *grid = ruleGrid();
    for (int a = 0; a < SceneAreaEditor::Areas; ++a) {
        auto *box = new CheckBox;
        box->setObjectName(QStringLiteral("area%1").arg(a + 1));
        box->setText(languageText(1795) + QString::number(a + 1));
        // Two boxes a row below the label in row 4: areas 1 and 2 in row 5, areas 3 and 4 in row
        // 6.
        grid->addWidget(box, 5 + a / 2, a % 2);
        // clicked comes from the user only; setChecked in showAreas doesn't emit it, so filling
        // the boxes never calls back.
        connect(box, &QCheckBox::clicked, this, &OSCPage::onAreaClicked);
        m_areaBoxes[size_t(a)] = box;
    }
    grid->addWidget(new QLabel(languageText(1794)), 4, 0);
}

void OSCPage::initPage()
{
    AnalyticsRulePage::initPage();
    {
        // Keeps the refill from sending index changes to the combo's listeners.
        const QSignalBlocker quiet(list5Combo());
        list5Combo()->clear();
        list5Combo()->addItems({languageText(1425), languageText(1426)});
        list5Combo()->setCurrentIndex(0);
    }
    if (deviceType() == 4) {
        // Cameras keep the scene in the alarm settings' list instead.
        ruleTypeCombo()->show();
        ruleTypeLabel()->show();
        directionCombo()->hide();
        directionLabel()->hide();
    }
}

// Bit a stands for box a + 1, as in the record's mask bytes: boxes 1 and 3 give 5.
quint8 OSCPage::checkedAreas() const
{
    quint8 mask = 0;
    for (int a = 0; a < SceneAreaEditor::Areas; ++a)
        mask |= quint8((m_areaBoxes[size_t(a)]->isChecked() ? 1 : 0) << a);
    return mask;
}

void OSCPage::showAreas(quint8 mask)
{
    for (int a = 0; a < SceneAreaEditor::Areas; ++a)
        m_areaBoxes[size_t(a)]->setChecked(mask >> a & 1);
}

// The window size goes in before the load that scales by it. The boxes then show rule 0, matching
// m_shownRule, or a later store would write them to the wrong rule.
void OSCPage::loadShapes(const AnalyticsRuleRecord &record)
{
    m_editor.setWindow(windowSize());
    m_editor.load(record);
    m_shownRule = 0;
    showAreas(byteAt(record, MaskBytes));
}

void OSCPage::storeShapes(AnalyticsRuleRecord &record)
{
    // Only the shown rule's boxes are still unsaved; ruleChosen wrote the others when they were
    // left.
    setByte(record, MaskBytes + m_shownRule, checkedAreas());
    // With nothing chosen the index is -1, and the byte keeps its value.
    if (deviceType() == 4 && list5Combo()->currentIndex() >= 0)
        setByte(record, 26, quint8(list5Combo()->currentIndex()));
    m_editor.store(record);
}

void OSCPage::ruleChosen(int rule)
{
    // The old rule's boxes are saved before the new rule's replace them. The editor then takes all
    // masks from the record, which by now holds the saved one too.
    if (AnalyticsRuleRecord *r = shownRecord(); r && rule != m_shownRule) {
        setByte(*r, MaskBytes + m_shownRule, checkedAreas());
        showAreas(byteAt(*r, MaskBytes + rule));
        for (int n = 0; n < SceneAreaEditor::Rules; ++n)
            m_editor.setEnabledMask(n, byteAt(*r, MaskBytes + n));
    }
    m_editor.ruleChosen(rule);
    m_shownRule = rule;
    requestRepaint();
}

// Takes effect at once in the preview and for the next drag, while the record waits for a rule
// change or a store.
void OSCPage::onAreaClicked()
{
    m_editor.setEnabledMask(m_shownRule, checkedAreas());
    requestRepaint();
}

RuleEditing::Step OSCPage::mousePress(QPoint p)
{
    return m_editor.press(p, currentRule());
}

RuleEditing::Step OSCPage::mouseMove(QPoint p)
{
    return m_editor.move(p);
}

RuleEditing::Step OSCPage::mouseRelease()
{
    return m_editor.release(currentRule());
}

void OSCPage::clearShapes()
{
    m_editor.clear();
}

// Leaves out the band, which the page draws through its own paintBand override.
void OSCPage::paintShapes(QPainter &painter)
{
    m_editor.paintAreas(painter);
}

QStringList OSCPage::directionItems() const
{
    return {languageText(1425), languageText(1426)};
}
