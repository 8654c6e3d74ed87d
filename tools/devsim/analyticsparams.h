#pragma once

// Factory values and value checks of the video-analytics parameters: the
// rule records (566, 568, 703) and the AVD records (567), one per channel.

#include "paramstore.h"

namespace AnalyticsParams {

// The builder of an id of this group, or null.
void (*builderOf(quint32 id))(const DeviceFacts &, ParamValue *);
// The check of an id of this group, or null: a rule block with points
// outside the 704 x 576 picture (other than an empty point), or with the
// function switched on for more than one channel, is refused.
bool (*checkOf(quint32 id))(const ParamValue &);

} // namespace AnalyticsParams
