#pragma once

#include "data/lulog.h"

class LUDevice;
class LUGroup;
class LUGroupChannel;
class LUGroupDevice;

// The tree IDs a log entry records for a node: its own and those of the
// nodes above it.
LogNodeIds logIdsOf(const LUGroup *group);
LogNodeIds logIdsOf(const LUGroupDevice *node);
LogNodeIds logIdsOf(const LUGroupChannel *channel);
// A device's entries name the first group node that shows it (a device in
// no group names none): the node an operator finds it under.
LogNodeIds logIdsOf(const LUDevice *device);
