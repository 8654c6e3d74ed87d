#pragma once

#include "dbconnection.h"

#include <QList>
#include <QString>
#include <QStringList>

class LUUser;

// Statements on "TUser" other than the base-right columns. Made on the stack
// for one operation. Every record returned belongs to the caller.
class LUUserTable
{
public:
    enum InsertResult { Inserted = 0, Failed = 1, NameTaken = 2 };

    // Stores the password hashed whatever the record holds; the record then
    // carries the stored form and its new ID.
    int insertUser(LUUser &user);
    // Writes password, login count and last login time of the row that
    // matches ID, name, type (and parent). The password is stored hashed.
    // True when the statement ran, whether or not a row matched; *matched
    // tells which.
    bool updateUser(LUUser &user, bool *matched = nullptr);
    bool removeUser(const LUUser &user);

    // The user of this name when the password matches his stored one. No
    // statement compares the password: it is checked here. When the stored
    // form was clear text or is due for more iterations, the record comes
    // back with a fresh hash for the caller to write.
    LUUser *getUser(const QString &name, const QString &password);
    LUUser *getSuperUser();
    LUUser *getUserById(qint64 id);
    LUUser *getUserByName(const QString &name);
    // Every user below the given one, each followed by those below him.
    QList<LUUser *> descendants(const LUUser &user);
    QStringList namesByLastLogin();
    QStringList allNames();
    int userCount();

private:
    LUUser *readOne(const QString &sql, const QVariantList &values);
    void descendantsOf(qint64 id, QList<LUUser *> &out, QList<qint64> &seen);

    DbConnection m_db;
};
