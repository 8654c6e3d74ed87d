#include "model_alarms.h"

#include "data/lugroupdevice.h"

// Linkage processes (linked records, popup windows, their timers) come with
// the alarm configuration; until then no channel has one running, so the
// stop calls have nothing to end.

Model_Alarms::Model_Alarms(QObject *parent) : QObject(parent) {}

void Model_Alarms::addAlarm(LUGroupDevice *groupDevice, int first, int second)
{
    if (!groupDevice)
        return;
    m_alarms.prepend({groupDevice->ID, first, second, QDateTime::currentDateTime()});
    while (m_alarms.size() > MaxAlarms)
        m_alarms.removeLast();
}

void Model_Alarms::stopChannelAlarmProcess(LUGroupChannel *channel)
{
    Q_UNUSED(channel)
}

void Model_Alarms::stopDeviceAlarmProcesses(LUDevice *device)
{
    Q_UNUSED(device)
}

void Model_Alarms::stopVirtualChannelAlarmProcesses(qint64 virtualChannelId)
{
    Q_UNUSED(virtualChannelId)
}
