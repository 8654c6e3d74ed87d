/*
 * Supplies the week schedule page with the layout of the snapshot plan record and with the channel
 * names; the base class does the rest.
 */
#include "captureplan.h"

#include "core/languagetable.h"
#include "device/configrecords.h"

#include <cstddef>

namespace {

WeekSchedulePage::Setup planSetup(int alarmInputs)
{
    WeekSchedulePage::Setup s;
    s.paramId = DODIV_PARAM_SNAPSHOT_PLAN;
    s.elementSize = int(sizeof(CapturePlanRecord));
    s.tableOffset = int(offsetof(CapturePlanRecord, week));
    // The eighth row goes with the week.
    s.copyFrom = 8;
    s.copyTo = int(sizeof(CapturePlanRecord));
    // Three bits for 1 to 16 inputs, two bits for 0 or anything above 16.
    s.mask = alarmInputs >= 1 && alarmInputs <= 16 ? 7 : 3;
    s.radioTexts = {languageText(681), languageText(64), languageText(63)};
    return s;
}

} // namespace

CapturePlan::CapturePlan(QWidget *parent, int alarmInputs, int analogChannels)
    : WeekSchedulePage(parent, planSetup(alarmInputs)), m_analog(analogChannels)
{
}

QString CapturePlan::channelText(int channel) const
{
    // With 4 analog channels, index 3 is shown as number 4, and index 4 starts the second group at
    // 1.
    if (channel < m_analog)
        return languageText(1487) + QString::number(channel + 1);
    return languageText(527) + QLatin1Char(' ') + languageText(1487) +
           QString::number(channel - m_analog + 1);
}
