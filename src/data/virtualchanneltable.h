#pragma once

#include "data/dbconnection.h"

#include <QList>

class LUDevice;
class LUVirtualChannel;

// TVirtualChannel rows on the calling thread's connection: the channels a
// virtual device borrows from real devices. It opens no transaction.
class VirtualChannelTable
{
public:
    VirtualChannelTable() = default;

    // Sets the channel's ID on success.
    bool insert(LUVirtualChannel *channel);
    bool updateRowNo(LUVirtualChannel *channel);
    bool removeById(LUVirtualChannel *channel);
    bool removeByVirtualDevice(LUDevice *device);
    // Numbers the device's channels 0..n-1 and inserts each; a failed insert
    // does not stop the others. Returns false when any failed.
    bool insertChannels(LUDevice *device);
    // New channel objects in RowNo order (realDevice unresolved); the
    // caller owns them.
    QList<LUVirtualChannel *> load(LUDevice *device);

private:
    DbConnection m_db;
};
