#pragma once

#include "core/serviceslot.h"
#include "data/dataservices.h"
#include "data/lugroupsmodel.h"
#include "data/luuser.h"
#include "widgets/model_msghelper.h"

#include <QObject>

// The process-wide models and users of a page test, made the way start-up
// makes them, without a database of users.

// A new user record logged in (the previous one is deleted).
inline void loginAs(int id, const QString &name, quint8 type)
{
    auto *user = new LUUser;
    user->ID = id;
    user->Name = name;
    user->Type = type;
    Service::setCurUser(user);
}

// A new super user logged in.
inline void loginSuper()
{
    loginAs(1, QStringLiteral("super"), LUUser::SuperUser);
}

// A new operator without any right logged in.
inline void loginOperator()
{
    loginAs(99, QStringLiteral("op"), LUUser::Operator);
}

// The message helper, a super user and an empty group model.
inline LUGroupsModel *startModels(QObject *owner)
{
    ServiceSlot<Model_MsgHelper>::instance = new Model_MsgHelper(owner);
    loginSuper();
    auto *groups = new LUGroupsModel(owner);
    ServiceSlot<LUGroupsModel>::instance = groups;
    return groups;
}
