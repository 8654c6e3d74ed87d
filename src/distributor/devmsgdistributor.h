#pragma once

#include "core/serviceslot.h"
#include "data/openviews.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>

class LUDevice;
class LUGroup;
class QTimer;

// Hands device reports (connection states, alarms) to the parts that show
// them: the device list and the group tree.
class DevMsgDistributor : public QObject, public OpenViews
{
    Q_OBJECT
public:
    explicit DevMsgDistributor(QObject *parent = nullptr);
    ~DevMsgDistributor() override;

    // True when a channel of the group is open live or in playback.
    bool isGroupInUse(LUGroup *group) const override;
    // Closes the live views and playbacks of every channel of the group.
    void closeGroup(LUGroup *group) override;
    // True when a channel that this device carries is open live or in
    // playback, in any group (for a virtual device: a channel of its nodes).
    bool isDeviceInUse(LUDevice *device) const override;
    // Forgets the cached alarms of a device that is being deleted.
    void removeAlarmCache(LUDevice *device);

    // The device's login state changed: repaint its row in the device list
    // and bring the channel states of its group-tree nodes up to date.
    void deviceStateChanged(LUDevice *device);

private:
    QTimer *m_switchTimer = nullptr;
    QTimer *m_alarmTimer = nullptr;
    // Alarm records per device, applied to the group tree every 500 ms.
    QHash<LUDevice *, QList<QPair<int, int>>> m_alarmCache;
};

namespace Service {
inline DevMsgDistributor *getDevMsgDistributor()
{
    return ServiceSlot<DevMsgDistributor>::instance;
}
} // namespace Service
