/*
 * Declares two families of rule pages that differ in the editor they own. The area pages share one
 * implementation and differ by the function given to the constructor, while line crossing
 * implements the same hooks over a line editor. Each page holds its editor by value, so edited
 * shapes live as long as the page.
 */
#pragma once

// The rule pages of the newer analytics functions: perimeter intrusion
// (four areas with a crossing direction), stationary object (four areas
// with an event kind) and line crossing (four lines with a direction),
// each over a live preview of the shown channel.

#include "areaeditor.h"
#include "lineeditor.h"
#include "ruleframe.h"

// Common base of the two area pages. The function passed in selects the record layout, the
// editor's mode and the direction entries.
class AreaRulePage : public AnalyticsRulePage
{
    Q_OBJECT
public:
    AreaRulePage(QWidget *parent, AnalyticsRule::Function function, int infoText);

    // Gives out the page's own editor, so changes made through the reference act on the page
    // directly and it must not outlive the page.
    AreaEditor &editor() { return m_editor; }

protected:
    void loadShapes(const AnalyticsRuleRecord &record) override;
    void storeShapes(AnalyticsRuleRecord &record) override;
    RuleEditing::Step mousePress(QPoint p) override;
    RuleEditing::Step mouseMove(QPoint p) override;
    RuleEditing::Step mouseRelease() override;
    void clearShapes() override;
    void deleteShape() override;
    void paintShapes(QPainter &painter) override;
    void appendShapesKey(QByteArray &key) const override { m_editor.appendKey(key); }
    void ruleChosen(int rule) override;
    bool shapesSavable() override;
    QStringList directionItems() const override;

private:
    AreaEditor m_editor;
    // Byte offset of the areas within a rule record, taken from layoutOf at construction and not
    // changed afterwards.
    int m_offset;
};

class PerimeterIntrusion : public AreaRulePage
{
    Q_OBJECT
public:
    explicit PerimeterIntrusion(QWidget *parent = nullptr);
};

class StationaryObject : public AreaRulePage
{
    Q_OBJECT
public:
    explicit StationaryObject(QWidget *parent = nullptr);
};

class LineCrossing : public AnalyticsRulePage
{
    Q_OBJECT
public:
    explicit LineCrossing(QWidget *parent = nullptr);

    LineEditor &editor() { return m_editor; }

protected:
    void loadShapes(const AnalyticsRuleRecord &record) override;
    void storeShapes(AnalyticsRuleRecord &record) override;
    RuleEditing::Step mousePress(QPoint p) override;
    RuleEditing::Step mouseMove(QPoint p) override;
    RuleEditing::Step mouseRelease() override;
    void clearShapes() override;
    void deleteShape() override;
    void paintShapes(QPainter &painter) override;
    void appendShapesKey(QByteArray &key) const override { m_editor.appendKey(key); }
    // Passes the new type mask to the editor and deselects the rule; the value argument is
    // ignored.
    void typeChanged(int rule, int value) override;
    bool storesType() const override { return true; }
    QStringList directionItems() const override;

private:
    LineEditor m_editor;
};
