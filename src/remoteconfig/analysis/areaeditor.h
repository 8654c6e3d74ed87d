#pragma once

// The editor of up to four four-cornered areas over a live preview, in
// the preview's pixels: four presses place an area for the chosen rule
// (the next corner follows the pointer), its label box selects it, and a
// selected area is reshaped by a corner or moved whole. Without widgets:
// the page feeds it the mouse and paints through it.

#include "analyticsrule.h"
#include "ruleeditor.h"
#include "rulegeometry.h"

#include <QRect>
#include <QSize>

#include <array>

class QPainter;

class AreaEditor
{
public:
    using Quad = RuleGeometry::Quad;
    using Step = RuleEditing::Step;

    // Intrusion areas carry side marks and direction arrows.
    explicit AreaEditor(bool withDirections) : m_directions(withDirections) {}

    void setEmptyValue(int empty) { m_empty = empty; }
    int emptyValue() const { return m_empty; }
    void setWindow(QSize size) { m_window = size; }

    // The areas of a record at the offset of rule 1; clears the selection
    // and the edit marks.
    void load(const AnalyticsRuleRecord &record, int offset);
    // Writes the areas edited since loading; an area the user did not
    // touch keeps the record's bytes as the device sent them. A partly
    // placed area is not kept: its slot goes out empty.
    void store(AnalyticsRuleRecord &record, int offset) const;
    // Whether every complete area is an acceptable one.
    bool allValid() const;
    // The same for the areas of a stored record.
    static bool recordValid(const AnalyticsRuleRecord &record, int offset, int empty, QSize window);

    Step press(QPoint p, int rule);
    Step move(QPoint p, int rule);
    void release();
    void clear();
    bool deleteSelected(int rule);
    // The rule-number combo chose another rule.
    void ruleChosen(int rule);

    void paint(QPainter &painter, quint8 directions);
    // Appends what paint draws from to a preview overlay's key.
    void appendKey(QByteArray &key) const;

    const Quad &area(int rule) const { return m_areas[size_t(rule)]; }
    quint8 completeMask() const { return m_complete; }
    quint8 placedMask() const { return m_placed; }
    int selected() const;
    QRect hitBox(int rule) const { return m_hit[size_t(rule)]; }

private:
    bool present(QPoint p) const { return AnalyticsRule::present(p, m_empty); }
    QPoint raised(QPoint p) const;
    void emptyArea(int rule);

    bool m_directions;
    int m_empty = -1;
    QSize m_window{375, 300};
    std::array<Quad, AnalyticsRule::RuleCount> m_areas{};
    std::array<QRect, AnalyticsRule::RuleCount> m_hit{};
    quint8 m_complete = 0;
    quint8 m_placed = 0;
    quint8 m_selection = 0;
    quint8 m_edited = 0; // areas to write at the next store
    int m_dragArea = -1;
    int m_grabbed = -1;
    bool m_armed = false;
    QPoint m_pressAt;
    QPoint m_previous;
};
