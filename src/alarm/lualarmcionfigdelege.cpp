#include "lualarmcionfigdelege.h"

#include "data/lugroupsmodel.h"

LUAlarmCionfigDelege::LUAlarmCionfigDelege(QObject *parent)
    : LuRoleCheckDelegate(LUGroupsModel::AlarmStrategyCheckRole, parent)
{
}
