/*
 * Prepares the database for the tests of users and reads it back past the classes under test.
 * setUp() has to run once before anything else, because it installs the database that the SQL here
 * works on; reset() then empties the tables between tests. The SQL written here goes through
 * run(), which binds the values in order and ends the program on an error, so callers need not
 * check for failure.
 */
#include "usersfixture.h"

#include "app/languagetable.h"
#include "app/model_servicelocator.h"
#include "app/settings.h"
#include "data/dbconnection.h"
#include "data/dbfixture.h"
#include "data/luuser.h"
#include "data/luusersmodel.h"
#include "data/luusertable.h"
#include "data/passwordhash.h"
#include "support/testhome.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

namespace UsersFixture {

namespace {
QSqlQuery run(const QString &sql, const QVariantList &values)
{
    DbConnection db;
    QSqlQuery q(db);
    if (!q.prepare(sql))
        qFatal("fixture: %s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        qFatal("fixture: %s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return q;
}
} // namespace

void setUp()
{
    installClientDatabase();
    loadLanguageTable(TestHome::binDir() + QStringLiteral("/Language/ENU.xml"));
    setConfigValue(PasswordHash::iterationsKey(), 1000);
    // A throw-away file needs no flush to the disk after every statement.
    run(QStringLiteral("PRAGMA synchronous = OFF"), {});
}

void reset()
{
    // Cleared first, so that the reload and the deletes do not happen under a user whose row is
    // about to go.
    Service::setCurUser(nullptr);
    if (LUUsersModel *model = Service::getUsersModel())
        model->reload();
    run(QStringLiteral("DELETE FROM TUser"), {});
    run(QStringLiteral("DELETE FROM TDevice"), {});
    run(QStringLiteral("DELETE FROM TGroup"), {});
}

// The caller owns the returned record, whose ID the insert has filled in.
LUUser *addUser(const QString &name, const QString &password, int type, qint64 parentId)
{
    auto *user = new LUUser;
    user->Name = name;
    user->setPassword(password);
    user->Type = quint8(type);
    user->ParentUserID = parentId;
    if (LUUserTable().insertUser(*user) != LUUserTable::Inserted)
        qFatal("fixture: cannot insert user %s", qPrintable(name));
    return user;
}

void makeCurrent(LUUser *user)
{
    Service::setCurUser(user);
}

qint64 addDevice(const QString &name)
{
    return run(QStringLiteral("INSERT INTO TDevice(Name, Address, Port, ChannelNum) "
                              "VALUES(?, '127.0.0.1', 5000, 1)"),
               {name})
        .lastInsertId()
        .toLongLong();
}

// A channel needs a chain of rows, each holding the ID of the one before: group, device in the
// group, channel. Each call makes a group of its own.
qint64 addChannel(qint64 deviceId, const QString &name)
{
    const qint64 group =
        run(QStringLiteral("INSERT INTO TGroup(Name, OrderNum) VALUES(?, 0)"), {name})
            .lastInsertId()
            .toLongLong();
    const qint64 groupDevice =
        run(QStringLiteral("INSERT INTO TGroupDevice(Name, DeviceID, GroupID, OrderNum) "
                           "VALUES(?, ?, ?, 0)"),
            {name, deviceId, group})
            .lastInsertId()
            .toLongLong();
    return run(QStringLiteral("INSERT INTO TGroupChannel(Name, GroupDeviceID, NO, OrderNum) "
                              "VALUES(?, ?, 0, 0)"),
               {name, groupDevice})
        .lastInsertId()
        .toLongLong();
}

// Without a row the result is an invalid QVariant, which converts to 0 or an empty string.
QVariant value(const QString &sql, const QVariantList &values)
{
    QSqlQuery q = run(sql, values);
    return q.next() ? q.value(0) : QVariant();
}

} // namespace UsersFixture
