/*
 * Draws the strategy check boxes through the base delegate, then takes away their enabled look
 * when the user lacks the alarm configuration right.
 */
#include "lualarmcionfigdelege.h"

#include "data/dataservices.h"
#include "data/lucuruserright.h"
#include "data/lugroupsmodel.h"

LUAlarmCionfigDelege::LUAlarmCionfigDelege(QObject *parent)
    : LuRoleCheckDelegate(LUGroupsModel::AlarmStrategyCheckRole, parent)
{
}

void LUAlarmCionfigDelege::initStyleOption(QStyleOptionViewItem *option,
                                           const QModelIndex &index) const
{
    LuRoleCheckDelegate::initStyleOption(option, index);
    const LUCurUserRight *rights = Service::getCurUserRight();
    // No rights object counts as no right.
    if (!rights || !rights->hasAlarmConfigRight())
        option->state &= ~QStyle::State_Enabled;
}
