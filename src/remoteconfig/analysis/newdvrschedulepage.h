#pragma once

// The analysis schedule: three analysis types per channel on the
// three-type board (parameter 585).

#include "remoteconfig/framework/weekschedulepage.h"

class NewDVRSchedulePage : public WeekSchedulePage
{
    Q_OBJECT
public:
    explicit NewDVRSchedulePage(QWidget *parent);
};
