#pragma once

// What the remote playback tests share: recorders of the emulator logged in
// through the facade and hung into the groups model, the process-wide
// models with a super user, and toasts.

#include "playback/widget_playback.h"

#include "core/languagetable.h"
#include "core/serviceslot.h"
#include "data/dataservices.h"
#include "data/lugroup.h"
#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"
#include "data/lugroupsmodel.h"
#include "data/luuser.h"
#include "device/ludevice.h"
#include "widgets/model_msghelper.h"
#include "widgets/widget_popup.h"

#include "support/devicefixture.h"
#include "support/sessionmodels.h"
#include "support/toasts.h"

#include <QApplication>
#include <QLabel>

#include <cstring>
#include <memory>

// The test logs devices in itself and hands the device object its session.
class LUDeviceTestAccess
{
public:
    static void setSession(LUDevice &device, QLUFactory *session) { device.m_session = session; }
};

namespace pb {

using testsupport::closeToasts;
using testsupport::toasts;

// Every right of the device account on channels 0 to 31, or playback
// refused on the channels of refusedPlayback.
inline void grantDeviceRights(LUDevice &device, quint32 refusedPlayback = 0)
{
    unsigned char *ability = device.ability();
    for (int flag = 20; flag <= 23; ++flag)
        ability[flag] = 1;
    std::memset(ability + 4, 0xFF, 16);
    const quint32 playback = ~refusedPlayback;
    std::memcpy(ability + 8, &playback, sizeof playback);
}

// One device of the emulator under a group of the shared model. Without a
// port it stays an offline stand-in.
struct Recorder
{
    Recorder(LUGroup *group, quint16 port, qint64 id, int channels)
    {
        if (port)
            login = std::make_unique<FacadeLogin>(port);
        device.ID = id;
        device.Name = QStringLiteral("rec%1").arg(id);
        device.ChannelNum = quint32(channels);
        if (login)
            LUDeviceTestAccess::setSession(device, login->session);
        grantDeviceRights(device);
        node = new LUGroupDevice(nullptr);
        node->ID = id * 10;
        node->Name = device.Name;
        node->setDevice(&device);
        for (int n = 0; n < channels; ++n) {
            auto *channel = new LUGroupChannel(QStringLiteral("ch%1-%2").arg(id).arg(n),
                                               quint16(n), node->ID, quint16(n), node);
            channel->ID = id * 1000 + n;
            channel->realDevice = &device;
            channel->setPlaybackState(LUGroupChannel::Idle, false);
            node->channels().append(channel);
        }
        group->insertGroupDevice(int(group->groupDevices().size()), node);
    }
    ~Recorder() { LUDeviceTestAccess::setSession(device, nullptr); }

    bool online()
    {
        if (!login || !login->online())
            return false;
        device.setLoginState(LUDevice::Online);
        return true;
    }
    LUGroupChannel *channel(int n) { return node->channels().at(n); }

    std::unique_ptr<FacadeLogin> login;
    LUDevice device;
    LUGroupDevice *node = nullptr;
};

// Checks the channels for playback, in this order.
inline void choose(LUGroupsModel *groups, const QList<LUGroupChannel *> &channels)
{
    groups->takePlaybackChannels();
    for (LUGroupChannel *c : channels)
        groups->setData(groups->indexOfItem(c), 2, LUGroupsModel::PlaybackCheckRole);
}

} // namespace pb
