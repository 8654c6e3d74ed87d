#pragma once

#include "data/dbconnection.h"

#include <QList>

class LUGroup;

// TGroup rows on the calling thread's connection. Made on the stack for one
// operation; it decides nothing.
class GroupTable
{
public:
    GroupTable() = default;

    // Sets the group's ID on success.
    bool insertGroup(LUGroup *group);
    bool updateGroup(LUGroup *group);
    // Writes the group's row with another name and order; the node stays.
    bool updateGroupAs(const LUGroup *group, const QString &name, quint16 order);
    // The database removes what hangs below the group.
    bool deleteGroup(LUGroup *group);
    // New parentless groups in OrderNum order; the caller owns them.
    QList<LUGroup *> loadGroups();

private:
    DbConnection m_db;
};
