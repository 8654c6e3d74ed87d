#pragma once

// The perimeter and line rule page: for each channel up to four rules,
// each a crossing line (one-way or two-way) or a closed perimeter of eight
// points, drawn with the mouse over the live preview; new shapes fill the
// lowest rule without one. The window never offers its button; it is
// complete and opens through its creation slot.

#include "ruleframe.h"

#include <QHash>

#include <array>

// The page's shapes without widgets: point entry, selection by a shape's
// first point, stores that keep untouched slots as the device sent them.
class PeaEditor
{
public:
    using Step = RuleEditing::Step;
    struct LineShape
    {
        QPoint p1, p2, m, a, b;
    };
    using Perimeter = std::array<QPoint, 8>;
    enum Entry { AwaitFirstPoint, AwaitNextPoint };

    static LineShape lineShape(QPoint p1, QPoint p2);

    void setWindow(QSize size) { m_window = size; }
    void load(const AnalyticsRuleRecord &record, quint8 typeMask);
    void store(AnalyticsRuleRecord &record) const;

    Step press(QPoint p, quint8 typeMask);
    // A rule's kind changed: its shape goes, and a perimeter being entered
    // starts again.
    void typeChanged(int rule);
    void clearSelected();

    void paint(QPainter &painter, quint8 twoWay) const;
    // Appends what paint draws from to a preview overlay's key.
    void appendKey(QByteArray &key) const;

    quint8 drawnMask() const { return m_drawn; }
    quint8 selectionMask() const { return m_selection; }
    Entry entry() const { return m_entry; }
    quint8 placedMask() const { return m_placed; }
    const QHash<int, LineShape> &lines() const { return m_lines; }
    const QHash<int, Perimeter> &perimeters() const { return m_perimeters; }

private:
    QSize m_window{375, 300};
    QHash<int, LineShape> m_lines;
    QHash<int, Perimeter> m_perimeters;
    quint8 m_drawn = 0;
    quint8 m_selection = 0;
    quint8 m_edited = 0;
    Entry m_entry = AwaitFirstPoint;
    QPoint m_first;
    quint8 m_placed = 0;
    int m_entering = -1;
};

class PEAPage : public AnalyticsRulePage
{
    Q_OBJECT
public:
    explicit PEAPage(QWidget *parent = nullptr);

    PeaEditor &editor() { return m_editor; }

protected:
    void loadShapes(const AnalyticsRuleRecord &record) override;
    void storeShapes(AnalyticsRuleRecord &record) override;
    RuleEditing::Step mousePress(QPoint p) override;
    RuleEditing::Step mouseMove(QPoint) override { return {}; }
    RuleEditing::Step mouseRelease() override { return {}; }
    void clearShapes() override;
    void paintShapes(QPainter &painter) override;
    void appendShapesKey(QByteArray &key) const override { m_editor.appendKey(key); }
    void typeChanged(int rule, int value) override;
    bool twoWayDirection() const override { return true; }
    QStringList directionItems() const override;

private:
    PeaEditor m_editor;
};
