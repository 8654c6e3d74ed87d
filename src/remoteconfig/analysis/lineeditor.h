#pragma once

// The editor of up to four crossing lines over a live preview, in the
// preview's pixels: a drag draws the chosen rule's line, its label box
// selects it, and a selected line is moved by an end or whole. Each line
// shows its sides "A" and "B" and arrows by its direction. Without
// widgets: the page feeds it the mouse and paints through it.

#include "analyticsrule.h"
#include "ruleeditor.h"

#include <QRect>
#include <QSize>

#include <array>
#include <utility>

class QPainter;

class LineEditor
{
public:
    using Step = RuleEditing::Step;
    using Line = std::pair<QPoint, QPoint>;

    void setWindow(QSize size) { m_window = size; }
    // Rules whose type bit is set take no new line.
    void setTypeMask(quint8 mask) { m_types = mask; }
    quint8 typeMask() const { return m_types; }

    void load(const AnalyticsRuleRecord &record, int offset);
    // Writes the lines edited since loading (the other points of an
    // edited slot go out empty); an untouched line keeps the device's
    // bytes.
    void store(AnalyticsRuleRecord &record, int offset) const;

    Step press(QPoint p);
    Step move(QPoint p, int rule);
    Step release(int rule);
    void clear();
    bool deleteSelected();
    void deselect(int rule);

    void paint(QPainter &painter, quint8 directions);
    // Appends what paint draws from to a preview overlay's key.
    void appendKey(QByteArray &key) const;

    // The marks a line's sides are drawn at: "A" lies lower on the screen
    // (left of a vertical line).
    static std::pair<QPoint, QPoint> sideMarks(const Line &line);
    // Whether a point is on the line's grab band (7 pixels either side).
    static bool onBand(const Line &line, QPoint p);

    const Line &line(int rule) const { return m_lines[size_t(rule)]; }
    quint8 lineMask() const { return m_mask; }
    int selected() const;
    QRect hitBox(int rule) const { return m_hit[size_t(rule)]; }

private:
    static constexpr int Empty = 0;
    QPoint raised(QPoint p) const;

    QSize m_window{375, 300};
    std::array<Line, AnalyticsRule::RuleCount> m_lines{};
    std::array<QRect, AnalyticsRule::RuleCount> m_hit{};
    quint8 m_mask = 0;
    quint8 m_types = 0;
    quint8 m_selection = 0;
    quint8 m_edited = 0;
    int m_dragLine = -1;
    int m_grabbed = -1;
    bool m_armed = false;
    bool m_rubber = false;
    QPoint m_pressAt;
    QPoint m_current;
    QPoint m_previous;
};
