#pragma once

#include "data/lulog.h"

class LUGroup;
class LUGroupChannel;
class LUGroupDevice;

// The tree IDs a log entry records for a node: its own and those of the
// nodes above it.
LogNodeIds logIdsOf(const LUGroup *group);
LogNodeIds logIdsOf(const LUGroupDevice *node);
LogNodeIds logIdsOf(const LUGroupChannel *channel);
