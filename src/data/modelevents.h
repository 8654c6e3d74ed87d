#pragma once

#include <QObject>

class LUDevice;
class LUGroupChannel;
class LUGroupDevice;

// What the models announce to the features that keep state per device or
// per channel: local records, alarm processes and the device-message
// distributor. The models never call those features; start-up connects them
// (Model_ServiceLocator::createModels) with Qt::DirectConnection, in the order
// the features must act. Every receiver has let go of the object when the
// signal returns, before the model deletes it, and a signal sent under a lock
// is handled under it.
class ModelEvents : public QObject
{
    Q_OBJECT
public:
    static ModelEvents *instance();

signals:
    // A channel node leaves the tree or its record strategy: its record and
    // alarm process end. Sent under the record channel lock.
    void channelLeaving(LUGroupChannel *channel);
    // A channel moves to another record strategy: its record stops.
    void channelRecordStopping(LUGroupChannel *channel);
    // A record status for a channel (2: assigned to a strategy).
    void channelRecordStatus(LUGroupChannel *channel, int code);

    // A device's connection is about to change: alarm processes and record
    // streams of the device end.
    void deviceChanging(LUDevice *device);
    // A device is being deleted: its alarm processes and records end.
    void deviceLeaving(LUDevice *device);
    // A deleted device has left the tree; nothing may keep it.
    void deviceRemoved(LUDevice *device);
    // A channel of a virtual device is being deleted.
    void virtualChannelLeaving(qint64 virtualChannelId);

    // An alarm of a group device that has alarms enabled: its channel
    // number, kind and status (1 start, 0 end).
    void alarmRaised(LUGroupDevice *device, int channelNo, int kind, int status);
    // A group device's alarm subscription was switched on or off.
    void alarmSubscriptionChanged(LUGroupDevice *device);

private:
    ModelEvents() = default;
};
