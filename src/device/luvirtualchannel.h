#pragma once

#include <QObject>
#include <QPointer>

class LUDevice;

// One channel that a virtual device borrows from a real device: a row of
// TVirtualChannel. Owned by the list of the virtual device that holds it.
class LUVirtualChannel : public QObject
{
    Q_OBJECT
public:
    explicit LUVirtualChannel(QObject *parent = nullptr);

    // Every field below, not the QObject part.
    void copyValues(const LUVirtualChannel &other);

    qint64 ID = -1;
    qint64 VirtualDeviceID = -1;
    qint64 RealDeviceID = -1;
    // Not owned. Resolved from RealDeviceID by the devices model; becomes
    // null by itself when that device is deleted.
    QPointer<LUDevice> realDevice;
    int ChannelNo = -1;
    int RowNo = -1;
    bool removeMark = false;
    // Set only while LUDevice::saveVirtualChannels moves a newly stored
    // entry from an edited copy to the device that owns it from then on.
    bool handedOver = false;
};
