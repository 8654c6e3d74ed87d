#include "devmsgdistributor.h"

#include "data/dataservices.h"
#include "data/ludevicesmodel.h"
#include "data/lugroup.h"
#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"
#include "data/lugroupsmodel.h"
#include "device/ludevice.h"

#include <QTimer>

namespace {
bool channelInUse(const LUGroupChannel *channel)
{
    const auto busy = [](int state) { return state == 2 || state == 3; };
    return busy(channel->previewState()) || busy(channel->playbackState());
}
} // namespace

DevMsgDistributor::DevMsgDistributor(QObject *parent)
    : QObject(parent), m_switchTimer(new QTimer(this)), m_alarmTimer(new QTimer(this))
{
    m_alarmTimer->setInterval(500);
}

DevMsgDistributor::~DevMsgDistributor()
{
    if (OpenViews::installed() == this)
        OpenViews::install(nullptr);
}

bool DevMsgDistributor::isGroupInUse(LUGroup *group) const
{
    if (!group)
        return false;
    for (const LUGroupDevice *node : group->groupDevices()) {
        for (const LUGroupChannel *channel : node->channels()) {
            if (channelInUse(channel))
                return true;
        }
    }
    return false;
}

void DevMsgDistributor::closeGroup(LUGroup *group)
{
    Q_UNUSED(group)
    // Views and playbacks register here once the live view and the playback
    // pages exist; until then no channel is open, so there is none to close.
}

bool DevMsgDistributor::isDeviceInUse(LUDevice *device) const
{
    LUGroupsModel *groups = Service::getGroupsModel();
    if (!device || !groups)
        return false;
    for (const LUGroup *group : groups->groups()) {
        for (const LUGroupDevice *node : group->groupDevices()) {
            for (const LUGroupChannel *channel : node->channels()) {
                if ((channel->realDevice == device || channel->virtualDevice == device) &&
                    channelInUse(channel))
                    return true;
            }
        }
    }
    return false;
}

void DevMsgDistributor::removeAlarmCache(LUDevice *device)
{
    m_alarmCache.remove(device);
}

void DevMsgDistributor::deviceStateChanged(LUDevice *device)
{
    if (!device)
        return;
    if (LUDevicesModel *devices = Service::getDevicesModel())
        devices->updateDeviceRow(device);
    LUGroupsModel *groups = Service::getGroupsModel();
    if (!groups)
        return;
    for (LUGroup *group : groups->groups()) {
        for (LUGroupDevice *node : group->groupDevices()) {
            if (node->isVirtual) {
                if (node->containsChannel(device))
                    node->updateFromDevice(device);
            } else if (node->device() == device) {
                node->updateChannelStates();
            }
        }
    }
}
