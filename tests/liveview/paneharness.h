#pragma once

// What the live-view device tests share: devices of the emulator logged in
// through the facade, their group-tree nodes, and frames that show them.

#include "livepreview/panesessions.h"

#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"
#include "device/ludevice.h"

#include "support/devicefixture.h"

#include <QHash>

#include <memory>
#include <vector>

// Sessions the test logged in by itself, handed to the panes.
class TestSessions : public PaneSessions
{
public:
    QLUFactory *sessionOf(const LUDevice *device) override { return sessions.value(device); }
    QHash<const LUDevice *, QLUFactory *> sessions;
};

// One device of the emulator as the group tree shows it: the connection
// object online with a facade session, a group device and channel nodes.
struct TreeDevice
{
    TreeDevice(TestSessions *sessions, quint16 port, qint64 id, int channels)
        : login(port)
    {
        device.ID = id;
        device.Name = QStringLiteral("dev%1").arg(id);
        device.ChannelNum = quint32(channels);
        groupDevice.ID = id * 10;
        groupDevice.Name = device.Name;
        groupDevice.setDevice(&device);
        for (int n = 0; n < channels; ++n) {
            auto *channel = new LUGroupChannel(QStringLiteral("ch%1").arg(n), quint16(n),
                                               groupDevice.ID, quint16(n), &groupDevice);
            channel->ID = id * 100 + n;
            channel->StreamType = 1;
            channel->realDevice = &device;
            channel->setPreviewState(LUGroupChannel::Idle, false);
            groupDevice.channels().append(channel);
        }
        sessions->sessions.insert(&device, login.session);
    }

    bool online()
    {
        if (!login.online())
            return false;
        device.setLoginState(LUDevice::Online);
        return true;
    }
    LUGroupChannel *channel(int n) { return groupDevice.channels().at(n); }

    FacadeLogin login;
    LUDevice device;
    LUGroupDevice groupDevice{nullptr};
};
