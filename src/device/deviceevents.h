#pragma once

#include <QObject>

class LUDevice;

// What a device connection object announces to the parts above the data
// layer (the device-message distributor): they are connected by start-up,
// so the device layer never names them.
class DeviceEvents : public QObject
{
    Q_OBJECT
public:
    static DeviceEvents *instance();

signals:
    // The device's login state changed.
    void loginStateChanged(LUDevice *device);

private:
    DeviceEvents() = default;
};
