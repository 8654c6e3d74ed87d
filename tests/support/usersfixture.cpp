/*
 * Prepares the client database for the user tests and fills it with users, devices and channels.
 * setUp() comes first, and reset() then gives a test empty tables. The add functions return a
 * record or a row ID, which the later calls take as parent, device or user.
 */
#include "support/usersfixture.h"

#include "core/passwordhash.h"
#include "core/settings.h"
#include "data/dataservices.h"
#include "data/luuser.h"
#include "data/luusersmodel.h"
#include "data/luusertable.h"

#include <QTest>

namespace UsersFixture {

void setUp()
{
    ClientDb::setUp();
    setConfigValue(PasswordHash::iterationsKey(), 1000);
}

void reset()
{
    // Log out first, so that no current user is left whose row the deletes below remove.
    Service::setCurUser(nullptr);
    if (LUUsersModel *model = Service::getUsersModel())
        model->reload();
    ClientDb::exec(QStringLiteral("DELETE FROM TUser"));
    ClientDb::exec(QStringLiteral("DELETE FROM TDevice"));
    ClientDb::exec(QStringLiteral("DELETE FROM TGroup"));
}

LUUser *addUser(const QString &name, const QString &password, int type, qint64 parentId)
{
    auto *user = new LUUser;
    user->Name = name;
    user->setPassword(password);
    user->Type = quint8(type);
    user->ParentUserID = parentId;
    // A fixture that cannot be built ends the program here, rather than letting a test run on a
    // missing user.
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
    return ClientDb::insert(QStringLiteral("INSERT INTO TDevice(Name, Address, Port, ChannelNum) "
                                           "VALUES(?, '127.0.0.1', 5000, 1)"),
                            {name});
}

qint64 addChannel(qint64 deviceId, const QString &name)
{
    // Three rows, each pointing at the one before: group, group device, channel. They share the
    // name; the last ID is returned.
    const qint64 group =
        ClientDb::insert(QStringLiteral("INSERT INTO TGroup(Name, OrderNum) VALUES(?, 0)"), {name});
    const qint64 groupDevice =
        ClientDb::insert(QStringLiteral("INSERT INTO TGroupDevice(Name, DeviceID, GroupID, "
                                        "OrderNum) VALUES(?, ?, ?, 0)"),
                         {name, deviceId, group});
    return ClientDb::insert(QStringLiteral("INSERT INTO TGroupChannel(Name, GroupDeviceID, NO, "
                                           "OrderNum) VALUES(?, ?, 0, 0)"),
                            {name, groupDevice});
}

} // namespace UsersFixture
