#pragma once

#include "widgets/lurolecheckdelegate.h"

// The alarm configuration tree's check boxes: which channels use the
// strategy the tree shows (the group model's alarm-strategy role).
class LUAlarmCionfigDelege : public LuRoleCheckDelegate
{
    Q_OBJECT
public:
    explicit LUAlarmCionfigDelege(QObject *parent = nullptr);
};
