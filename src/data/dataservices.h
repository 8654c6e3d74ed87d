#pragma once

#include "core/serviceslot.h"

class LUUsersModel;
class LULogTimer;
class LUDevicesModel;
class LUOnlineDevicesModel;
class LUGroupsModel;
class LUUser;
class LUCurUserRight;

// The models of the data layer; null until the service locator created them.
namespace Service {
inline LUUsersModel *getUsersModel()
{
    return ServiceSlot<LUUsersModel>::instance;
}
inline LULogTimer *getLogTimer()
{
    return ServiceSlot<LULogTimer>::instance;
}
inline LUDevicesModel *getDevicesModel()
{
    return ServiceSlot<LUDevicesModel>::instance;
}
inline LUOnlineDevicesModel *getOnlineDevicesModel()
{
    return ServiceSlot<LUOnlineDevicesModel>::instance;
}
// The same model with its headers in the current language.
LUOnlineDevicesModel *getRetranslatedOnlineDevicesModel();
inline LUGroupsModel *getGroupsModel()
{
    return ServiceSlot<LUGroupsModel>::instance;
}
inline LUUser *getCurUser()
{
    return ServiceSlot<LUUser>::instance;
}
inline LUCurUserRight *getCurUserRight()
{
    return ServiceSlot<LUCurUserRight>::instance;
}

// Replaces the current user (and his rights) after a login.
void setCurUser(LUUser *user);
} // namespace Service
