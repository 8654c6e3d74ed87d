/*
 * Reads and writes TGroup rows for LUGroup objects. insertGroup gives the object the ID by which
 * the other statements find its row.
 */
#include "grouptable.h"

#include "data/lugroup.h"
#include "data/sqlstatement.h"

bool GroupTable::insertGroup(LUGroup *group)
{
    if (!execBound(m_db.query, QStringLiteral("INSERT INTO TGroup(Name, OrderNum) VALUES(?, ?)"),
                   {group->Name, int(group->OrderNum)}))
        return false;
    group->ID = m_db.query.lastInsertId().toLongLong();
    return true;
}

bool GroupTable::updateGroup(LUGroup *group)
{
    // Stores the object's current values through updateGroupAs, so both share one statement.
    return updateGroupAs(group, group->Name, group->OrderNum);
}

bool GroupTable::updateGroupAs(const LUGroup *group, const QString &name, quint16 order)
{
    // The group itself stays unchanged; a caller sets its name and order after this succeeded.
    return execBound(m_db.query,
                     QStringLiteral("UPDATE TGroup SET Name = ?, OrderNum = ? WHERE ID = ?"),
                     {name, int(order), group->ID});
}

bool GroupTable::deleteGroup(LUGroup *group)
{
    return execBound(m_db.query, QStringLiteral("DELETE FROM TGroup WHERE ID = ?"), {group->ID});
}

QList<LUGroup *> GroupTable::loadGroups()
{
    QList<LUGroup *> groups;
    // On an error the list is empty, just as for a table without groups.
    if (!execBound(m_db.query,
                   QStringLiteral("SELECT ID, Name, OrderNum FROM TGroup ORDER BY OrderNum")))
        return groups;
    while (m_db.query.next()) {
        auto *group = new LUGroup(nullptr);
        group->ID = m_db.query.value(0).toLongLong();
        group->Name = m_db.query.value(1).toString();
        group->OrderNum = quint16(m_db.query.value(2).toLongLong());
        groups.append(group);
    }
    return groups;
}
