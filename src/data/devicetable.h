#pragma once

#include "data/dbconnection.h"

#include <QList>

class LUDevice;

// TDevice rows on the calling thread's connection. A device is unique by
// one key: its name for a virtual device, else its cloud ID when it has one,
// else its address and port. The first object made in a process adds the
// FactoryType column to older database files.
class DeviceTable
{
public:
    enum Result { Done = 0, DatabaseError = 1, Duplicate = 2 };

    DeviceTable();

    bool upgradeSchema();
    // Sets the device's ID when done.
    int insertDevice(LUDevice *device);
    // Duplicate when the key was changed to one another row has; a missing
    // row is a DatabaseError.
    int modifyDevice(LUDevice *device);
    int renameDevice(LUDevice *device, const QString &name);
    // The database removes the device's rights, group devices and channels.
    bool deleteDevice(LUDevice *device);
    // New parentless devices in the database's order; the caller owns them.
    QList<LUDevice *> loadDevices();

private:
    DbConnection m_db;
};
