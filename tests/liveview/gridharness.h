#pragma once

// What the grid tests share: devices of the emulator (or offline stand-ins)
// as nodes of the groups model, a super user, toasts, and a grid shown in
// a page stack.

#include "paneharness.h"

#include "livepreview/previewregistry.h"
#include "livepreview/previewvideo.h"
#include "livepreview/previewvideoframe.h"
#include "livepreview/videoscreen.h"
#include "liveview/luvideoscreen.h"
#include "mediaui/luvideoscreenlayout.h"

#include "core/languagetable.h"
#include "core/serviceslot.h"
#include "core/settings.h"
#include "data/dataservices.h"
#include "data/lugroup.h"
#include "data/lugroupsmodel.h"
#include "data/luuser.h"
#include "widgets/model_msghelper.h"
#include "widgets/widget_popup.h"

#include "support/sessionmodels.h"
#include "support/toasts.h"

#include <QApplication>
#include <QLabel>
#include <QStackedWidget>
#include <QTest>

#include <cstring>

namespace grid {

using testsupport::closeToasts;
using testsupport::toasts;
using testsupport::toasted;

inline QList<int> boundFrames(const LUVideoScreen &screen)
{
    QList<int> bound;
    for (int i = 0; i < screen.frames().size(); ++i)
        if (screen.frames().at(i)->channel())
            bound << i;
    return bound;
}

// Every right of the device account: live view, playback, backup and PTZ
// on channels 0 to 31.
inline void grantDeviceRights(LUDevice &device)
{
    unsigned char *ability = device.ability();
    for (int flag = 20; flag <= 23; ++flag)
        ability[flag] = 1;
    std::memset(ability + 4, 0xFF, 16);
}

// A device of a group of the model. With a port it logs in to the
// emulator; without, it stays an offline stand-in whose channels the test
// sets by hand. The group owns the node; the test keeps the device.
struct GridDevice
{
    GridDevice(TestSessions *sessions, LUGroup *group, quint16 port, qint64 id, int channels)
    {
        if (port) {
            login = std::make_unique<FacadeLogin>(port);
            sessions->sessions.insert(&device, login->session);
        }
        device.ID = id;
        device.Name = QStringLiteral("dev%1").arg(id);
        device.ChannelNum = quint32(channels);
        grantDeviceRights(device);
        groupDevice = new LUGroupDevice(nullptr);
        groupDevice->ID = id * 10;
        groupDevice->Name = device.Name;
        groupDevice->setDevice(&device);
        for (int n = 0; n < channels; ++n) {
            auto *channel = new LUGroupChannel(QStringLiteral("ch%1-%2").arg(id).arg(n),
                                               quint16(n), groupDevice->ID, quint16(n),
                                               groupDevice);
            channel->ID = id * 1000 + n;
            channel->StreamType = 1;
            channel->realDevice = &device;
            channel->setPreviewState(port ? LUGroupChannel::Idle : LUGroupChannel::Open, false);
            groupDevice->channels().append(channel);
        }
        group->insertGroupDevice(int(group->groupDevices().size()), groupDevice);
        if (!port)
            device.setLoginState(LUDevice::Online);
    }
    ~GridDevice()
    {
        for (LUGroupChannel *c : groupDevice->channels())
            if (PreviewVideo *pane = getPreviewVideo(c); pane && pane->frame())
                pane->frame()->stopPreview();
    }

    bool online()
    {
        if (!login->online())
            return false;
        device.setLoginState(LUDevice::Online);
        return true;
    }
    LUGroupChannel *channel(int n) { return groupDevice->channels().at(n); }

    std::unique_ptr<FacadeLogin> login;
    LUDevice device;
    LUGroupDevice *groupDevice = nullptr;
};

// A grid in a page stack of a shown window, laid out in a catalogue layout.
struct ShownGrid
{
    explicit ShownGrid(int layoutIndex = 1, QSize size = {800, 600})
    {
        stack.resize(size);
        stack.addWidget(&screen);
        screen.setLayout(*LUVideoScreenLayoutManager::instance()->layoutAt(layoutIndex));
        stack.show();
    }
    ~ShownGrid()
    {
        for (PreviewVideoFrame *frame : screen.frames())
            frame->stopPreview();
        stack.removeWidget(&screen);
    }
    void setLayout(int index)
    {
        screen.setLayout(*LUVideoScreenLayoutManager::instance()->layoutAt(index));
    }
    PreviewVideoFrame *frame(int w) { return screen.frames().at(w); }

    QStackedWidget stack;
    LUVideoScreen screen;
};

// Pictures the window's surface showed since its channel was bound.
inline quint64 presented(PreviewVideoFrame *frame)
{
    const auto state = frame->pane()->surface()->boundState();
    return state ? state->presented.load() : 0;
}

// Layout indexes of the catalogue used by the tests.
inline constexpr int OneWindow = 0;
inline constexpr int FourWindows = 1;
inline constexpr int SixteenWindows = 10;
inline constexpr int SixtyFourWindows = 16;

// A device of the emulator as the client keeps it: the connection object
// logs in by itself and follows the device, the group tree shows it.
struct WallDevice
{
    WallDevice(LUGroup *group, const QString &name, quint16 port, int family, qint64 id,
               int channels)
    {
        device.ID = id;
        device.Name = name;
        device.Address = QStringLiteral("127.0.0.1");
        device.Port = port;
        device.User = QStringLiteral("admin");
        device.Password = FleetPassword;
        device.FactoryType = family;
        grantDeviceRights(device);
        groupDevice = new LUGroupDevice(nullptr);
        groupDevice->ID = id * 10;
        groupDevice->Name = name;
        groupDevice->setDevice(&device);
        for (int n = 0; n < channels; ++n) {
            auto *channel = new LUGroupChannel(QStringLiteral("%1-%2").arg(name).arg(n),
                                               quint16(n), groupDevice->ID, quint16(n),
                                               groupDevice);
            channel->ID = id * 1000 + n;
            channel->StreamType = 1;
            channel->realDevice = &device;
            groupDevice->channels().append(channel);
        }
        group->insertGroupDevice(int(group->groupDevices().size()), groupDevice);
        device.login();
    }
    ~WallDevice() { device.logout(); }
    LUGroupChannel *channel(int n) { return groupDevice->channels().at(n); }
    int channelCount() const { return int(groupDevice->channels().size()); }

    LUDevice device;
    LUGroupDevice *groupDevice = nullptr;
};

} // namespace grid
