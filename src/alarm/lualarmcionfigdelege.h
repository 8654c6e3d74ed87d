#pragma once

#include "widgets/lurolecheckdelegate.h"

// The alarm configuration tree's check boxes: which channels use the
// strategy the tree shows (the group model's alarm-strategy role). Without
// the alarm configuration right they are drawn disabled: a press is still
// refused by the model with its message, but the ticks no longer look like
// something the user may change.
class LUAlarmCionfigDelege : public LuRoleCheckDelegate
{
    Q_OBJECT
public:
    explicit LUAlarmCionfigDelege(QObject *parent = nullptr);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};
