#pragma once

#include "core/serviceslot.h"
#include "data/dataservices.h"
#include "data/lugroupsmodel.h"
#include "data/luuser.h"
#include "widgets/model_msghelper.h"

#include <QObject>

// The process-wide models and users of a page test, made the way start-up
// makes them, without a database of users.

// A new super user logged in (the previous user record is deleted).
inline void loginSuper()
{
    auto *user = new LUUser;
    user->ID = 1;
    user->Name = QStringLiteral("super");
    user->Type = LUUser::SuperUser;
    Service::setCurUser(user);
}

// A new operator without any right logged in.
inline void loginOperator()
{
    auto *user = new LUUser;
    user->ID = 99;
    user->Name = QStringLiteral("op");
    user->Type = LUUser::Operator;
    Service::setCurUser(user);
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
