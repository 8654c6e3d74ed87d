/*
 * Reads and writes the function rights kept as flag columns in the user's own TUser row. A save
 * checks that the logged-in user may edit the target, masks the wanted flags with his own, writes
 * them and then removes from the direct children what the target no longer has. The flags travel
 * as a list whose positions stand for columns, so reading, writing and LUUserBaseRight have to
 * agree on one order.
 */
#include "userbaserighttable.h"

#include "lucuruserright.h"
#include "luuser.h"
#include "luuserbaseright.h"
#include "rightswriter.h"
#include "sqlstatement.h"

#include "data/dataservices.h"

#include <QSqlQuery>
#include <QVariant>

namespace {

// The order must match the assignments in writeFlags, and the number of names must match
// FlagCount, because flags are told apart by position only.
const QString FlagColumns =
    QStringLiteral("DeviceOP, GroupOP, LogOP, EmapOP, LocalRecordSchuOP, AlarmConfig, GetReportOP");

bool readFlags(DbConnection &db, qint64 userId, bool *found, QList<bool> *flags)
{
    QSqlQuery q(db);
    if (!execBound(q, QStringLiteral("SELECT %1 FROM TUser WHERE ID = ?").arg(FlagColumns),
                   {userId}))
        return false;
    *found = q.next();
    flags->clear();
    if (*found)
        for (int i = 0; i < LUUserBaseRight::FlagCount; ++i)
            *flags << (q.value(i).toInt() != 0);
    return true;
}

bool writeFlags(DbConnection &db, qint64 userId, const QList<bool> &flags)
{
    QVariantList values;
    for (bool f : flags)
        values << int(f);
    // The ID goes last, for the placeholder in the WHERE clause.
    values << userId;
    QSqlQuery q(db);
    return execBound(q,
                     QStringLiteral("UPDATE TUser SET DeviceOP = ?, GroupOP = ?, LogOP = ?, "
                                    "EmapOP = ?, LocalRecordSchuOP = ?, AlarmConfig = ?, "
                                    "GetReportOP = ? WHERE ID = ?"),
                     values);
}

} // namespace

LUUserBaseRight *UserBaseRightTable::getRight(const LUUser &user)
{
    // The super user's rights do not depend on the flags stored in his row, which is not even
    // read.
    if (user.Type == LUUser::SuperUser) {
        auto *all = new LUUserBaseRight;
        all->setAll(true);
        return all;
    }
    bool found = false;
    QList<bool> flags;
    if (!readFlags(m_db, user.ID, &found, &flags) || !found)
        return nullptr;
    auto *rights = new LUUserBaseRight;
    rights->setFlags(flags);
    return rights;
}

bool UserBaseRightTable::saveRight(const LUUser &user, const LUUserBaseRight &rights)
{
    // A refusal or a failed statement in updateRight makes inTransaction roll back, so the user
    // and his children change together or not at all.
    return RightsWriter::inTransaction(m_db, [&] { return updateRight(user, rights); });
}

bool UserBaseRightTable::updateRight(const LUUser &user, const LUUserBaseRight &rights)
{
    const LUCurUserRight *granter = Service::getCurUserRight();
    if (!granter || !RightsWriter::mayEdit(m_db, user))
        return false;
    // If all seven flags are wanted but the logged-in user lacks LogOP, LogOP is stored as 0. The
    // same mask applies when he edits himself, so he cannot give himself a flag he lacks.
    const QList<bool> saved = RightsWriter::andFlags(rights.flags(), granter->baseFlags());
    if (!writeFlags(m_db, user.ID, saved))
        return false;

    // A separate query is needed because readFlags and writeFlags run while this list is still
    // being read.
    QSqlQuery children(m_db);
    if (!execBound(children, QStringLiteral("SELECT ID FROM TUser WHERE ParentUserID = ?"),
                   {user.ID}))
        return false;
    while (children.next()) {
        const qint64 child = children.value(0).toLongLong();
        bool found = false;
        QList<bool> current;
        if (!readFlags(m_db, child, &found, &current))
            return false;
        if (!found)
            continue;
        // The children are measured against the capped flags that were stored, not against the
        // ones asked for.
        const QList<bool> narrowed = RightsWriter::andFlags(current, saved);
        if (narrowed != current && !writeFlags(m_db, child, narrowed))
            return false;
    }
    return true;
}
