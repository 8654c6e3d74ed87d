#pragma once

#include "data/dbconnection.h"

#include <QHash>
#include <QList>

class LUGroup;
class LUGroupDevice;

// TGroupDevice rows on the calling thread's connection.
class GroupDeviceTable
{
public:
    GroupDeviceTable() = default;

    // Sets the node's ID on success.
    bool insertGroupDevice(LUGroupDevice *node);
    // Writes Name, GroupID and OrderNum; DeviceID stays as it is.
    bool updateGroupDevice(LUGroupDevice *node);
    // Writes the node's row with another name, group and order; the node stays.
    bool updateGroupDeviceAs(const LUGroupDevice *node, const QString &name, qint64 groupId,
                             quint16 order);
    bool deleteGroupDevice(LUGroupDevice *node);
    // New parentless nodes of the group in OrderNum order.
    QList<LUGroupDevice *> loadGroupDevices(LUGroup *group);
    // The same for every group at once, keyed by GroupID.
    QHash<qint64, QList<LUGroupDevice *>> loadAllGroupDevices();

private:
    DbConnection m_db;
};
