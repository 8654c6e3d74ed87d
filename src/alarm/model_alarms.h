#pragma once

#include "core/serviceslot.h"
#include <QDateTime>
#include <QList>
#include <QObject>

class LUDevice;
class LUGroupChannel;
class LUGroupDevice;

// The alarm list. Alarm linkage (records, captures, popups, sound, map) is
// started from here per channel.
class Model_Alarms : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxAlarms = 500;

    struct Entry
    {
        qint64 groupDeviceId = -1;
        int first = 0;
        int second = 0;
        QDateTime time;
    };

    explicit Model_Alarms(QObject *parent = nullptr);

    // Records an alarm of a group device, newest first, at most MaxAlarms.
    void addAlarm(LUGroupDevice *groupDevice, int first, int second);
    QList<Entry> alarms() const { return m_alarms; }

    void stopChannelAlarmProcess(LUGroupChannel *channel);
    void stopDeviceAlarmProcesses(LUDevice *device);
    void stopVirtualChannelAlarmProcesses(qint64 virtualChannelId);

private:
    QList<Entry> m_alarms;
};

namespace Service {
inline Model_Alarms *getAlarmsModel()
{
    return ServiceSlot<Model_Alarms>::instance;
}
} // namespace Service
