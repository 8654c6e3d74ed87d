#include "model_servicelocator.h"

#include "data/lucuruserright.h"
#include "data/ludevicesmodel.h"
#include "data/lugroupsmodel.h"
#include "data/lulogtimer.h"
#include "data/luonlinedevicesmodel.h"
#include "data/luuser.h"
#include "data/luusersmodel.h"
#include "device/devmsgdistributor.h"
#include "widgets/model_msghelper.h"

namespace {
// Written in the GUI thread before the workers start; read without a lock.
LUUsersModel *s_usersModel = nullptr;
Model_MsgHelper *s_msgHelper = nullptr;
LULogTimer *s_logTimer = nullptr;
DevMsgDistributor *s_devMsgDistributor = nullptr;
Model_Alarms *s_alarmsModel = nullptr;
Model_Events *s_eventsModel = nullptr;
LUDevicesModel *s_devicesModel = nullptr;
LUOnlineDevicesModel *s_onlineDevicesModel = nullptr;
LUGroupsModel *s_groupsModel = nullptr;
LUEMapsModel *s_emapsModel = nullptr;
LULocalRecordFileInfosMng *s_recordFileInfos = nullptr;
LUUser *s_curUser = nullptr;
LUCurUserRight *s_curUserRight = nullptr;

// Creates an instance once, as a child of the locator.
template <typename T> void createOnce(T *&slot, QObject *parent)
{
    if (slot)
        return;
    slot = new T(parent);
    // A getter never hands out an instance that is gone.
    QObject::connect(slot, &QObject::destroyed, [&slot] { slot = nullptr; });
}
} // namespace

Model_ServiceLocator::Model_ServiceLocator(QObject *parent) : QObject(parent) {}

Model_ServiceLocator::~Model_ServiceLocator() = default;

void Model_ServiceLocator::createCoreServices()
{
    // Order: users model, toast model, log timer.
    createOnce(s_usersModel, this);
    createOnce(s_msgHelper, this);
    createOnce(s_logTimer, this);
}

void Model_ServiceLocator::createModels()
{
    // Order: device message hub, alarm model, event model, devices model,
    // online devices model, groups model, e-map model, record file index.
    createOnce(s_devMsgDistributor, this);
    createOnce(s_devicesModel, this);
    createOnce(s_onlineDevicesModel, this);
    createOnce(s_groupsModel, this);
}

Model_MsgHelper *Model_ServiceLocator::msgHelper()
{
    return s_msgHelper;
}

namespace Service {
LUUsersModel *getUsersModel()
{
    return s_usersModel;
}
Model_MsgHelper *getMsgHelper()
{
    return s_msgHelper;
}
LULogTimer *getLogTimer()
{
    return s_logTimer;
}
DevMsgDistributor *getDevMsgDistributor()
{
    return s_devMsgDistributor;
}
Model_Alarms *getAlarmsModel()
{
    return s_alarmsModel;
}
Model_Events *getEventsModel()
{
    return s_eventsModel;
}
LUDevicesModel *getDevicesModel()
{
    return s_devicesModel;
}
LUOnlineDevicesModel *getOnlineDevicesModel()
{
    return s_onlineDevicesModel;
}
LUOnlineDevicesModel *getRetranslatedOnlineDevicesModel()
{
    if (s_onlineDevicesModel)
        s_onlineDevicesModel->setHeaders();
    return s_onlineDevicesModel;
}
LUGroupsModel *getGroupsModel()
{
    return s_groupsModel;
}
LUEMapsModel *getEMapsModel()
{
    return s_emapsModel;
}
LULocalRecordFileInfosMng *getLocalRecordFileInfosMng()
{
    return s_recordFileInfos;
}
LUUser *getCurUser()
{
    return s_curUser;
}
LUCurUserRight *getCurUserRight()
{
    return s_curUserRight;
}

void setCurUser(LUUser *user)
{
    // Neither has a parent: each lives until the next login replaces it.
    if (s_curUser) {
        s_curUser->setParent(nullptr);
        delete s_curUser;
    }
    if (s_curUserRight) {
        s_curUserRight->setParent(nullptr);
        delete s_curUserRight;
    }
    s_curUserRight = nullptr;
    s_curUser = user;
    // The rights read the current user's type, so he is stored first.
    s_curUserRight = new LUCurUserRight(user);
}

void setMainWindow(QWidget *window)
{
    // The alarm model receives the window here too.
    if (s_msgHelper)
        s_msgHelper->setMainWindow(window);
}
} // namespace Service

QString iconPath(const QString &name)
{
    return QStringLiteral(":/icons/") + QStringLiteral("res/") + QStringLiteral("gray1/") + name +
           QStringLiteral(".png");
}

QString iconResourcePath(const QString &name)
{
    return QStringLiteral(":/icons/") + name;
}
