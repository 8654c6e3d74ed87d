/*
 * Collects the IDs a log entry stores for a tree node by following the links from the node up to
 * its group. A missing link ends the climb, and the IDs above it keep the defaults of LogNodeIds,
 * as they all do for a null argument.
 */
#include "grouplogids.h"

#include "data/dataservices.h"
#include "data/lugroup.h"
#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"
#include "data/lugroupsmodel.h"

LogNodeIds logIdsOf(const LUGroup *group)
{
    LogNodeIds ids;
    if (group)
        ids.groupId = group->ID;
    return ids;
}

LogNodeIds logIdsOf(const LUGroupDevice *node)
{
    LogNodeIds ids;
    if (!node)
        return ids;
    ids.groupDeviceId = node->ID;
    if (const LUGroup *group = node->group())
        ids.groupId = group->ID;
    return ids;
}

LogNodeIds logIdsOf(const LUGroupChannel *channel)
{
    LogNodeIds ids;
    if (!channel)
        return ids;
    ids.groupChannelId = channel->ID;
    // For channel 7 under node 3 in group 1 all three IDs are set.
    if (const LUGroupDevice *node = channel->groupDevice()) {
        ids.groupDeviceId = node->ID;
        if (const LUGroup *group = node->group())
            ids.groupId = group->ID;
    }
    return ids;
}

LogNodeIds logIdsOf(const LUDevice *device)
{
    const LUGroupsModel *groups = Service::getGroupsModel();
    if (!device || !groups)
        return {};
    for (const LUGroup *group : groups->groups()) {
        for (const LUGroupDevice *node : group->groupDevices()) {
            // Devices are compared by pointer, not by ID. Virtual nodes are passed over, and the
            // first match in the model's order wins.
            if (!node->isVirtual && node->device() == device)
                return logIdsOf(node);
        }
    }
    return {};
}
