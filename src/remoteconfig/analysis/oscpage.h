#pragma once

// The scene and area rule page: for each channel rules 1 to 4, each with
// a switch, a type, a scene and up to four areas, every area a rectangle
// dragged over the live preview. The window never offers its button; it
// is complete and opens through its creation slot.

#include "ruleframe.h"

#include <QRect>

#include <array>

class CheckBox;

// The page's rectangles without widgets: 32 of them, four a rule for
// rules 1 to 8 (the device may send rules 5 to 8; they are drawn, can be
// selected and cleared, and go back).
class SceneAreaEditor
{
public:
    using Step = RuleEditing::Step;
    static constexpr int Rules = 8;
    static constexpr int Areas = 4;

    void setWindow(QSize size) { m_window = size; }
    void load(const AnalyticsRuleRecord &record);
    // Edited rectangles go out mapped (four -1 when empty); untouched ones
    // keep the device's bytes.
    void store(AnalyticsRuleRecord &record) const;

    Step press(QPoint p, int rule);
    Step move(QPoint p);
    Step release(int rule);
    void clear();
    // The shown rule changed: its rectangles become the selection.
    void ruleChosen(int rule);
    void setEnabledMask(int rule, quint8 mask);

    // The rectangles, then the one being dragged.
    void paint(QPainter &painter) const;
    void paintAreas(QPainter &painter) const;
    void paintBand(QPainter &painter) const;
    // Appends what paint draws from to a preview overlay's key.
    void appendKey(QByteArray &key) const;

    // Left, top, right, bottom in window pixels; left -1 when empty.
    QRect area(int rule, int a) const;
    quint8 presentMask(int rule) const { return m_present[size_t(rule)]; }
    quint8 enabledMask(int rule) const { return m_enabled[size_t(rule)]; }
    quint8 selectedMask(int rule) const { return m_selected[size_t(rule)]; }
    bool dragging() const { return m_dragging; }

private:
    struct Rect
    {
        int left = -1, top = -1, right = -1, bottom = -1;
    };
    QSize m_window{375, 300};
    std::array<Rect, Rules * Areas> m_rects{};
    std::array<quint8, Rules> m_present{};
    std::array<quint8, Rules> m_enabled{};
    std::array<quint8, Rules> m_selected{};
    quint32 m_edited = 0;
    bool m_dragging = false;
    bool m_moved = false;
    QPoint m_start;
    QPoint m_current;
};

class OSCPage : public AnalyticsRulePage
{
    Q_OBJECT
public:
    explicit OSCPage(QWidget *parent = nullptr);

    void initPage() override;
    SceneAreaEditor &editor() { return m_editor; }

public slots:
    void onAreaClicked();

protected:
    void loadShapes(const AnalyticsRuleRecord &record) override;
    void storeShapes(AnalyticsRuleRecord &record) override;
    RuleEditing::Step mousePress(QPoint p) override;
    RuleEditing::Step mouseMove(QPoint p) override;
    RuleEditing::Step mouseRelease() override;
    void clearShapes() override;
    void paintShapes(QPainter &painter) override;
    void appendShapesKey(QByteArray &key) const override { m_editor.appendKey(key); }
    void paintBand(QPainter &painter) override { m_editor.paintBand(painter); }
    void ruleChosen(int rule) override;
    bool twoWayDirection() const override { return true; }
    bool directionFollowsType() const override { return false; }
    QStringList directionItems() const override;

private:
    quint8 checkedAreas() const;
    void showAreas(quint8 mask);

    SceneAreaEditor m_editor;
    std::array<CheckBox *, SceneAreaEditor::Areas> m_areaBoxes{};
    int m_shownRule = 0;
};
