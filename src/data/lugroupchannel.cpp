/*
 * Holds a channel's live-view and playback states and finds the devices it belongs to. Both states
 * follow the device's login through one transition table, or are set singly with an optional
 * redraw of the row through the groups model.
 */
#include "lugroupchannel.h"

#include "data/dataservices.h"
#include "data/lugroupdevice.h"
#include "data/lugroupsmodel.h"
#include "device/ludevice.h"

namespace {
// Rows: the login state code; columns: the state before.
constexpr int loginStateTable[3][4] = {
    {1, 1, 2, 2}, // online
    {0, 0, 0, 0}, // offline
    {0, 0, 3, 3}, // connecting
};

// An open stream (2) turns to 3 while connecting and back to 2 once online, but offline resets it
// to 0, from where online gives only 1. Values outside the table leave the state as it was.
int nextState(int code, int before)
{
    if (code < 0 || code > 2 || before < 0 || before > 3)
        return before;
    return loginStateTable[code][before];
}
} // namespace

LUGroupChannel::LUGroupChannel(QObject *parent) : LUModel_Base(KindChannel, parent) {}

LUGroupChannel::LUGroupChannel(const QString &name, quint16 no, qint64 groupDeviceId, quint16 order,
                               QObject *parent)
    : LUModel_Base(KindChannel, parent), Name(name), GroupDeviceID(groupDeviceId), NO(no),
      OrderNum(order)
{}

LUGroupChannel::LUGroupChannel(const QString &name, int id, LUGroupDevice *parent)
    : LUModel_Base(KindChannel, parent), ID(id), Name(name),
      GroupDeviceID(parent ? parent->ID : -1), NO(65535)
{}

LUGroupChannel::~LUGroupChannel() = default;

bool LUGroupChannel::setChecked(char state)
{
    checkState = state;
    emit checkStateChange();
    return true;
}

void LUGroupChannel::setPreviewState(int state, bool refresh)
{
    m_previewState = state;
    if (refresh)
        refreshRow();
}

void LUGroupChannel::setPlaybackState(int state, bool refresh)
{
    m_playbackState = state;
    if (refresh)
        refreshRow();
}

// Neither redraws nor signals; the caller has to see to that.
void LUGroupChannel::applyLoginState(int code)
{
    m_previewState = nextState(code, m_previewState);
    m_playbackState = nextState(code, m_playbackState);
}

void LUGroupChannel::emitLoginSuccess()
{
    emit LoginSuccess({this});
}

LUGroupDevice *LUGroupChannel::groupDevice() const
{
    return qobject_cast<LUGroupDevice *>(parent());
}

// Null once the device is deleted; a virtual channel does not fall back to its real device.
LUDevice *LUGroupChannel::ownerDevice() const
{
    return isVirtual ? virtualDevice.data() : realDevice.data();
}

void LUGroupChannel::refreshRow()
{
    if (LUGroupsModel *model = Service::getGroupsModel())
        model->refreshChannel(groupDevice(), this);
}
