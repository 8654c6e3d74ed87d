/*
 * Connects the rule page base class to the shape editors. The overrides pass records, mouse input
 * and painting on to an editor, adding what it needs from the page, such as the current rule, the
 * window size or the direction byte. Areas go through AreaEditor and lines through LineEditor;
 * storeShapes writes the editor's shapes back into a record.
 */
#include "analyticspages.h"

#include "avdpage.h"
#include "oscpage.h"
#include "peapage.h"


#include "core/languagetable.h"
#include "widgets/model_msghelper.h"

using namespace AnalyticsRule;

namespace {

QStringList crossingDirections()
{
    return {QStringLiteral("A->B"), QStringLiteral("B->A"), QStringLiteral("A<-->B")};
}

} // namespace

// The function fixes the place of the shapes in the record once, in m_offset; loading, storing and
// the check before saving all use it.
AreaRulePage::AreaRulePage(QWidget *parent, Function function, int infoText)
    : AnalyticsRulePage(parent, function, infoText),
      m_editor(function == Function::PerimeterIntrusion), m_offset(layoutOf(function).shapeOffset)
{
    // Without tracking, Qt delivers move events only while a button is held.
    previewWidget()->setMouseTracking(true);
}

void AreaRulePage::loadShapes(const AnalyticsRuleRecord &record)
{
    // The empty value and window size are set before load, so the editor already has them when it
    // takes the record.
    m_editor.setEmptyValue(emptyValue());
    m_editor.setWindow(windowSize());
    m_editor.load(record, m_offset);
}

void AreaRulePage::storeShapes(AnalyticsRuleRecord &record)
{
    m_editor.store(record, m_offset);
}

RuleEditing::Step AreaRulePage::mousePress(QPoint p)
{
    return m_editor.press(p, currentRule());
}

RuleEditing::Step AreaRulePage::mouseMove(QPoint p)
{
    return m_editor.move(p, currentRule());
}

RuleEditing::Step AreaRulePage::mouseRelease()
{
    // Ending a drag on an area reports nothing of its own, so a default step is returned.
    m_editor.release();
    return {};
}

void AreaRulePage::clearShapes()
{
    m_editor.clear();
}

void AreaRulePage::deleteShape()
{
    m_editor.deleteSelected(currentRule());
}

void AreaRulePage::paintShapes(QPainter &painter)
{
    m_editor.paint(painter, directionByte());
}

void AreaRulePage::ruleChosen(int rule)
{
    m_editor.ruleChosen(rule);
}

bool AreaRulePage::shapesSavable()
{
    // An unacceptable area on any channel refuses the whole save: the
    // device would take it, and the user is told where to correct it.
    bool valid = m_editor.allValid();
    // The editor answers for the shapes being edited, the loop for the held records. After the
    // first failure the && keeps recordValid from being called again.
    for (const AnalyticsRuleRecord &r : records())
        valid = valid && AreaEditor::recordValid(r, m_offset, emptyValue(), windowSize());
    if (!valid) {
        // Without a message helper only the toast is dropped; the save is still refused.
        if (Model_MsgHelper *toast = Service::getMsgHelper())
            toast->showMessage(QStringLiteral("Error position! Couldn't save!"));
    }
    return valid;
}

QStringList AreaRulePage::directionItems() const
{
    // The third entry joins the two event names with '&'. Perimeter intrusion falls through to the
    // crossing directions that line crossing also uses.
    if (function() == Function::StationaryObject)
        return {languageText(1422), languageText(1423),
                languageText(1422) + QLatin1Char('&') + languageText(1423)};
    return crossingDirections();
}

PerimeterIntrusion::PerimeterIntrusion(QWidget *parent)
    : AreaRulePage(parent, Function::PerimeterIntrusion, 2162)
{
}

StationaryObject::StationaryObject(QWidget *parent)
    : AreaRulePage(parent, Function::StationaryObject, 2163)
{
}

// --- line crossing ----------------------------------------------------------

LineCrossing::LineCrossing(QWidget *parent)
    : AnalyticsRulePage(parent, Function::LineCrossing, 2161)
{
}

void LineCrossing::loadShapes(const AnalyticsRuleRecord &record)
{
    // Window size and type mask go in ahead of the record, as on the area page, so that load does
    // not work with those of an earlier one.
    m_editor.setWindow(windowSize());
    m_editor.setTypeMask(typeMask());
    m_editor.load(record, layoutOf(Function::LineCrossing).shapeOffset);
}

void LineCrossing::storeShapes(AnalyticsRuleRecord &record)
{
    m_editor.store(record, layoutOf(Function::LineCrossing).shapeOffset);
}

RuleEditing::Step LineCrossing::mousePress(QPoint p)
{
    return m_editor.press(p);
}

RuleEditing::Step LineCrossing::mouseMove(QPoint p)
{
    return m_editor.move(p, currentRule());
}

RuleEditing::Step LineCrossing::mouseRelease()
{
    // Unlike an area, a line needs the current rule at release, and the editor's step is passed
    // on.
    return m_editor.release(currentRule());
}

void LineCrossing::clearShapes()
{
    m_editor.clear();
}

void LineCrossing::deleteShape()
{
    m_editor.deleteSelected();
}

void LineCrossing::paintShapes(QPainter &painter)
{
    m_editor.paint(painter, directionByte());
}

void LineCrossing::typeChanged(int rule, int)
{
    // The mask is read afresh from the page, so the new value itself is not needed. The rule whose
    // type changed also loses its selection.
    m_editor.setTypeMask(typeMask());
    m_editor.deselect(rule);
}

QStringList LineCrossing::directionItems() const
{
    return crossingDirections();
}
