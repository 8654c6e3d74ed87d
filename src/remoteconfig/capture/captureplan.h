#pragma once

// The snapshot plan: up to three snapshot types per channel and half hour
// on the three-type board (parameter 599). Analog channels come first,
// then the IP channels, numbered from 1 again.

#include "remoteconfig/framework/weekschedulepage.h"

class CapturePlan : public WeekSchedulePage
{
    Q_OBJECT
public:
    CapturePlan(QWidget *parent, int alarmInputs, int analogChannels);

protected:
    QString channelText(int channel) const override;

private:
    int m_analog;
};
