#pragma once

// Factory values and value checks of the recording, schedule and snapshot
// parameters (519, 520, 578, 585, 598, 599): one record per channel.

#include "paramstore.h"

namespace ScheduleParams {

// The builder of an id of this group, or null.
void (*builderOf(quint32 id))(const DeviceFacts &, ParamValue *);
// The check of an id of this group, or null: schedule bits of types the
// records have no room for and choices beyond their lists are refused.
bool (*checkOf(quint32 id))(const ParamValue &);

} // namespace ScheduleParams
