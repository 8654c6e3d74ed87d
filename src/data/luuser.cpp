/*
 * Gives a user record its behaviour while the table classes run the SQL. Each call makes its own
 * table object for one operation, so the record holds no connection. A login reads the record
 * through getUser and then recordLogin writes it back, which also stores a password hash renewed
 * on the way.
 */
#include "luuser.h"

#include "channelrighttable.h"
#include "core/passwordhash.h"
#include "devicerighttable.h"
#include "luusertable.h"

#include "core/settings.h"

#include <QDateTime>

LUUser::LUUser(QObject *parent) : QObject(parent) {}

// Password is copied in its stored form and not hashed again. The QObject parent stays as it was.
void LUUser::assign(const LUUser &other)
{
    ID = other.ID;
    Name = other.Name;
    Password = other.Password;
    Type = other.Type;
    ParentUserID = other.ParentUserID;
    LoginTimes = other.LoginTimes;
    LastLoginTime = other.LastLoginTime;
}

void LUUser::setPassword(const QString &clearText)
{
    Password = PasswordHash::hash(clearText);
}

LUUser *LUUser::authenticate(const QString &name, const QString &password)
{
    LUUser *user = LUUserTable().getUser(name, password);
    if (user)
        user->recordLogin();
    return user;
}

bool LUUser::recordLogin()
{
    // Year first and fixed width, so sorting this text also sorts by time, which namesByLastLogin
    // relies on.
    LastLoginTime = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    ++LoginTimes;
    return LUUserTable().updateUser(*this);
}

LUUser *LUUser::parentUser() const
{
    return LUUserTable().getUserById(ParentUserID);
}

QList<LUChannelRight *> LUUser::channelRights() const
{
    return ChannelRightTable().rightsOfUser(*this);
}

QList<LUDeviceRight *> LUUser::deviceRights() const
{
    return DeviceRightTable().rightsOfUser(*this);
}

bool LUUser::saveChannelRights(const QList<LUChannelRight *> &rights) const
{
    return ChannelRightTable().saveRights(*this, rights);
}

bool LUUser::saveDeviceRights(const QList<LUDeviceRight *> &rights) const
{
    return DeviceRightTable().saveRights(*this, rights);
}

QString LUUser::typeName() const
{
    // With two levels, types 1 and 2 share one name; the stored type keeps its value.
    if (Service::getSettings()->twoLevelPermission.value()) {
        switch (Type) {
        case SuperUser:
            return QStringLiteral("Admin");
        case Administrator:
        case Operator:
            return QStringLiteral("User");
        }
        return QStringLiteral("Type Error");
    }
    switch (Type) {
    case SuperUser:
        return QStringLiteral("SuperUser");
    case Administrator:
        return QStringLiteral("Administrator");
    case Operator:
        return QStringLiteral("Operator");
    }
    return QStringLiteral("Type Error");
}
