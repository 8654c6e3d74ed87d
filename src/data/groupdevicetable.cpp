/*
 * Maps TGroupDevice rows, which place a device in a group, to LUGroupDevice objects and back.
 * nodeFromRow serves both loaders, so their two SELECTs must name the columns in the same order.
 * Writes find the row by the node's ID, which insertGroupDevice sets after a successful insert.
 */
#include "groupdevicetable.h"

#include "data/lugroup.h"
#include "data/lugroupdevice.h"
#include "data/sqlstatement.h"

namespace {
LUGroupDevice *nodeFromRow(const QSqlQuery &query)
{
    // The node has no parent, so the receiver of the list must take ownership.
    auto *node = new LUGroupDevice(nullptr);
    node->ID = query.value(0).toLongLong();
    node->Name = query.value(1).toString();
    node->DeviceID = query.value(2).toLongLong();
    node->GroupID = query.value(3).toLongLong();
    // OrderNum keeps 16 bits: 65537 would read as 1.
    node->OrderNum = quint16(query.value(4).toLongLong());
    return node;
}
} // namespace

bool GroupDeviceTable::insertGroupDevice(LUGroupDevice *node)
{
    if (!execBound(m_db.query,
                   QStringLiteral("INSERT INTO TGroupDevice(Name, DeviceID, GroupID, OrderNum) "
                                  "VALUES(?, ?, ?, ?)"),
                   {node->Name, node->DeviceID, node->GroupID, int(node->OrderNum)}))
        return false;
    node->ID = m_db.query.lastInsertId().toLongLong();
    return true;
}

bool GroupDeviceTable::updateGroupDevice(LUGroupDevice *node)
{
    return updateGroupDeviceAs(node, node->Name, node->GroupID, node->OrderNum);
}

bool GroupDeviceTable::updateGroupDeviceAs(const LUGroupDevice *node, const QString &name,
                                           qint64 groupId, quint16 order)
{
    // The values come from the arguments, not the node, so a move to another group can be stored
    // before the object is changed.
    return execBound(
        m_db.query,
        QStringLiteral("UPDATE TGroupDevice SET Name = ?, GroupID = ?, OrderNum = ? WHERE ID = ?"),
        {name, groupId, int(order), node->ID});
}

bool GroupDeviceTable::deleteGroupDevice(LUGroupDevice *node)
{
    return execBound(m_db.query, QStringLiteral("DELETE FROM TGroupDevice WHERE ID = ?"),
                     {node->ID});
}

QList<LUGroupDevice *> GroupDeviceTable::loadGroupDevices(LUGroup *group)
{
    QList<LUGroupDevice *> nodes;
    // An error gives the same empty list as a group without devices.
    if (!execBound(m_db.query,
                   QStringLiteral("SELECT ID, Name, DeviceID, GroupID, OrderNum FROM TGroupDevice "
                                  "WHERE GroupID = ? ORDER BY OrderNum"),
                   {group->ID}))
        return nodes;
    while (m_db.query.next())
        nodes.append(nodeFromRow(m_db.query));
    return nodes;
}

QHash<qint64, QList<LUGroupDevice *>> GroupDeviceTable::loadAllGroupDevices()
{
    QHash<qint64, QList<LUGroupDevice *>> byGroup;
    // Must be set before the statement runs to take effect; rows are then read once, front to
    // back.
    m_db.query.setForwardOnly(true);
    if (!execBound(m_db.query, QStringLiteral("SELECT ID, Name, DeviceID, GroupID, OrderNum "
                                              "FROM TGroupDevice ORDER BY GroupID, OrderNum")))
        return byGroup;
    while (m_db.query.next()) {
        LUGroupDevice *node = nodeFromRow(m_db.query);
        // Rows arrive sorted by group and order, so appending keeps each list in order. A group
        // without devices gets no key.
        byGroup[node->GroupID].append(node);
    }
    return byGroup;
}
