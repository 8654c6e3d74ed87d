/*
 * Runs the statements on the user table and turns its rows into records. Reads go through fromRow,
 * and single-record lookups share readOne. Both insertUser and updateUser pass the password
 * through ensureHashed, so neither writes clear text. A login looks the user up by name and checks
 * the password in memory.
 */
#include "luusertable.h"

#include "core/passwordhash.h"
#include "luuser.h"
#include "sqlstatement.h"

#include <QSqlQuery>
#include <QVariant>

namespace {

// fromRow reads these columns by position, so both must change together.
const QString SelectColumns = QStringLiteral(
    "SELECT ID, Name, Password, Type, ParentUserID, LoginTimes, LastLoginTime FROM TUser ");

LUUser *fromRow(const QSqlQuery &q)
{
    auto *user = new LUUser;
    user->ID = q.value(0).toLongLong();
    user->Name = q.value(1).toString();
    user->Password = q.value(2).toString();
    user->Type = quint8(q.value(3).toInt());
    // The super user's row has NULL as its parent, which becomes 0 here.
    user->ParentUserID = q.value(4).isNull() ? 0 : q.value(4).toLongLong();
    user->LoginTimes = q.value(5).toULongLong();
    user->LastLoginTime = q.value(6).toString();
    return user;
}

// A stored password is always a hash; a record that still carries clear
// text (a new user, an older row) is hashed on its way into the table.
void ensureHashed(LUUser &user)
{
    // Without this test a hash would be hashed again on every update, and the password would stop
    // matching.
    if (!PasswordHash::isHash(user.Password))
        user.setPassword(user.Password);
}

QVariant nullableParent(const LUUser &user)
{
    return user.Type == LUUser::SuperUser ? QVariant() : QVariant(user.ParentUserID);
}

} // namespace

int LUUserTable::insertUser(LUUser &user)
{
    QSqlQuery q(m_db);
    // Looked up first so that a taken name can be told apart from a failed statement.
    if (!execBound(q, QStringLiteral("SELECT Name FROM TUser WHERE Name = ?"), {user.Name}))
        return Failed;
    if (q.next())
        return NameTaken;
    ensureHashed(user);
    if (!execBound(q,
                   QStringLiteral("INSERT INTO TUser(Name, Password, Type, ParentUserID, "
                                  "LoginTimes, LastLoginTime) VALUES(?, ?, ?, ?, ?, ?)"),
                   {user.Name, user.Password, int(user.Type), nullableParent(user),
                    QVariant::fromValue(user.LoginTimes), user.LastLoginTime}))
        return Failed;
    user.ID = q.lastInsertId().toLongLong();
    return Inserted;
}

bool LUUserTable::updateUser(LUUser &user, bool *matched)
{
    ensureHashed(user);
    QString sql = QStringLiteral("UPDATE TUser SET Password = ?, LoginTimes = ?, "
                                 "LastLoginTime = ? WHERE ID = ? AND Name = ? AND Type = ?");
    // The values follow the order of the placeholders; the parent is appended last, like its
    // condition.
    QVariantList values{user.Password,      QVariant::fromValue(user.LoginTimes),
                        user.LastLoginTime, user.ID,
                        user.Name,          int(user.Type)};
    // The super user's parent is NULL, and in SQL a comparison with NULL is never true, so this
    // condition would keep his row from matching.
    if (user.Type != LUUser::SuperUser) {
        sql += QStringLiteral(" AND ParentUserID = ?");
        values << user.ParentUserID;
    }
    QSqlQuery q(m_db);
    const bool ran = execBound(q, sql, values);
    // False also when the statement failed, so the caller can rely on it alone.
    if (matched)
        *matched = ran && q.numRowsAffected() > 0;
    return ran;
}

bool LUUserTable::removeUser(const LUUser &user)
{
    QSqlQuery q(m_db);
    return execBound(q, QStringLiteral("DELETE FROM TUser WHERE ID = ?"), {user.ID});
}

LUUser *LUUserTable::getUser(const QString &name, const QString &password)
{
    LUUser *user = getUserByName(name);
    if (!user)
        return nullptr;
    switch (PasswordHash::verify(password, user->Password)) {
    case PasswordHash::Result::Mismatch:
        delete user;
        return nullptr;
    case PasswordHash::Result::MatchNeedsRehash:
        // Only the record changes here, as the clear text is at hand just now. The new hash
        // reaches the table when recordLogin calls updateUser.
        user->setPassword(password);
        break;
    case PasswordHash::Result::Match:
        break;
    }
    return user;
}

LUUser *LUUserTable::readOne(const QString &sql, const QVariantList &values)
{
    QSqlQuery q(m_db);
    // A failed statement and an empty result both give null.
    if (!execBound(q, sql, values) || !q.next())
        return nullptr;
    return fromRow(q);
}

LUUser *LUUserTable::getSuperUser()
{
    return readOne(SelectColumns + QStringLiteral("WHERE Type = 0"), {});
}

LUUser *LUUserTable::getUserById(qint64 id)
{
    return readOne(SelectColumns + QStringLiteral("WHERE ID = ?"), {id});
}

LUUser *LUUserTable::getUserByName(const QString &name)
{
    return readOne(SelectColumns + QStringLiteral("WHERE Name = ?"), {name});
}

QList<LUUser *> LUUserTable::descendants(const LUUser &user)
{
    QList<LUUser *> out;
    // Starts with the user himself, so a loop leading back to him does not list him as his own
    // descendant.
    QList<qint64> seen{user.ID};
    descendantsOf(user.ID, out, seen);
    return out;
}

void LUUserTable::descendantsOf(qint64 id, QList<LUUser *> &out, QList<qint64> &seen)
{
    // Each level has its own query, so the caller's keeps its place during the recursion. If A has
    // children B and C, and B has child D, the list becomes B, D, C.
    QSqlQuery q(m_db);
    // A failed read ends only this branch; users found so far stay in the list.
    if (!execBound(q, SelectColumns + QStringLiteral("WHERE ParentUserID = ?"), {id}))
        return;
    while (q.next()) {
        LUUser *user = fromRow(q);
        // A damaged table with a loop of parents must not recurse forever.
        if (seen.contains(user->ID)) {
            delete user;
            continue;
        }
        seen << user->ID;
        out << user;
        descendantsOf(user->ID, out, seen);
    }
}

QStringList LUUserTable::namesByLastLogin()
{
    QStringList names;
    QSqlQuery q(m_db);
    // The times are text with the year first, so descending order puts the latest login on top. A
    // failed statement gives an empty list.
    if (execBound(q, QStringLiteral("SELECT Name FROM TUser ORDER BY LastLoginTime DESC")))
        while (q.next())
            names << q.value(0).toString();
    return names;
}

QStringList LUUserTable::allNames()
{
    QStringList names;
    QSqlQuery q(m_db);
    if (execBound(q, QStringLiteral("SELECT Name FROM TUser")))
        while (q.next())
            names << q.value(0).toString();
    return names;
}

int LUUserTable::userCount()
{
    // Counts the names read, so a failed read also gives 0.
    return int(allNames().size());
}
