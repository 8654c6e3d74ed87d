/*
 * Sets up the shared week schedule page for one device record; nothing is added beyond the Setup
 * passed to the base class.
 */
#include "newdvrschedulepage.h"

#include "core/languagetable.h"
#include "device/configrecords.h"

#include <cstddef>

namespace {

WeekSchedulePage::Setup analysisSetup()
{
    WeekSchedulePage::Setup s;
    s.paramId = DODIV_PARAM_ANALYSIS_SCHEDULE;
    // Both come from the struct itself, so they follow its layout.
    s.elementSize = int(sizeof(AnalysisScheduleRecord));
    s.tableOffset = int(offsetof(AnalysisScheduleRecord, week));
    s.copyFrom = 8;
    s.copyTo = int(sizeof(AnalysisScheduleRecord));
    s.mask = 7;
    s.radioTexts = {languageText(643), languageText(644), languageText(645)};
    return s;
}

} // namespace

NewDVRSchedulePage::NewDVRSchedulePage(QWidget *parent)
    : WeekSchedulePage(parent, analysisSetup())
{
}
