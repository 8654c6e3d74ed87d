#pragma once

// The models the users and log pages use, made over the test database the
// way start-up makes them, and the rows of a small installation.

#include "support/usersfixture.h"

#include "core/serviceslot.h"
#include "data/dataservices.h"
#include "data/ludevicesmodel.h"
#include "data/lugroupsmodel.h"
#include "data/luuser.h"
#include "data/luusersmodel.h"
#include "data/luusertable.h"
#include "widgets/model_msghelper.h"

#include <QObject>

#include <memory>

namespace AccountsFixture {

using ClientDb::exec;
using ClientDb::insert;
using ClientDb::rows;
using ClientDb::value;

// Nobody logged in; no users, devices, groups or log rows.
inline void reset()
{
    UsersFixture::reset();
    for (const char *table : {"TChannelRight", "TDeviceRight", "TGroupChannel", "TGroupDevice",
                              "TAlarmLog", "TOperationLog", "TSystemLog"})
        exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
}

// The named user of the table becomes the logged-in user.
inline void loginAs(const QString &name)
{
    Service::setCurUser(LUUserTable().getUserByName(name));
    if (LUUsersModel *users = Service::getUsersModel())
        users->reload();
}

// The users, toast, device and group models.
class Models
{
public:
    Models()
    {
        ServiceSlot<LUUsersModel>::instance = new LUUsersModel(&m_owner);
        ServiceSlot<Model_MsgHelper>::instance = new Model_MsgHelper(&m_owner);
        ServiceSlot<LUDevicesModel>::instance = new LUDevicesModel(&m_owner);
        ServiceSlot<LUGroupsModel>::instance = new LUGroupsModel(&m_owner);
    }
    ~Models()
    {
        ServiceSlot<LUGroupsModel>::instance = nullptr;
        ServiceSlot<LUDevicesModel>::instance = nullptr;
        ServiceSlot<Model_MsgHelper>::instance = nullptr;
        ServiceSlot<LUUsersModel>::instance = nullptr;
    }
    Models(const Models &) = delete;
    Models &operator=(const Models &) = delete;

private:
    QObject m_owner;
};

inline qint64 addDevice(const QString &name, int channels)
{
    // Nothing answers at port 9 of the loopback address.
    return insert(QStringLiteral("INSERT INTO TDevice(Name, Address, Port, User, Password, "
                                 "ChannelNum, IsVirtualDevice, FactoryType) "
                                 "VALUES(?, '127.0.0.1', 9, 'admin', '', ?, 0, 0)"),
                  {name, channels});
}

inline qint64 addGroup(const QString &name, int order)
{
    return insert(QStringLiteral("INSERT INTO TGroup(Name, OrderNum) VALUES(?, ?)"), {name, order});
}

inline qint64 addGroupDevice(qint64 groupId, qint64 deviceId, const QString &name)
{
    return insert(QStringLiteral("INSERT INTO TGroupDevice(Name, DeviceID, GroupID, OrderNum) "
                                 "VALUES(?, ?, ?, 0)"),
                  {name, deviceId, groupId});
}

inline qint64 addChannel(qint64 groupDeviceId, const QString &name, int no)
{
    return insert(QStringLiteral("INSERT INTO TGroupChannel(Name, GroupDeviceID, NO, StreamType, "
                                 "StreamContent, StreamProtocol, OrderNum, VirtualChID) "
                                 "VALUES(?, ?, ?, 2, 1, 1, ?, 0)"),
                  {name, groupDeviceId, no, no});
}

} // namespace AccountsFixture
