/*
 * Answers that no group is in use and closes nothing, whatever group is passed.
 */
#include "devmsgdistributor.h"

DevMsgDistributor::DevMsgDistributor(QObject *parent) : QObject(parent) {}

bool DevMsgDistributor::isGroupInUse(LUGroup *group) const
{
    (void)group;
    return false;
}

void DevMsgDistributor::closeGroup(LUGroup *group)
{
    (void)group;
}
