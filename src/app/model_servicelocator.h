#pragma once

#include <QObject>
#include <QString>

class LUUsersModel;
class Model_MsgHelper;
class LULogTimer;
class DevMsgDistributor;
class Model_Alarms;
class Model_Events;
class LUDevicesModel;
class LUOnlineDevicesModel;
class LUGroupsModel;
class LUEMapsModel;
class LULocalRecordFileInfosMng;
class LUUser;
class LUCurUserRight;
class QWidget;

// Owns the one instance of each global model and service for the whole run.
// The instances are its Qt children; the getters in Service hand them out.
class Model_ServiceLocator : public QObject
{
    Q_OBJECT
public:
    explicit Model_ServiceLocator(QObject *parent = nullptr);
    ~Model_ServiceLocator() override;

    // Users model, toast model and log timer: what the login needs.
    void createCoreServices();
    // Everything else; called after a successful login.
    void createModels();

    static Model_MsgHelper *msgHelper();
};

namespace Service {
LUUsersModel *getUsersModel();
Model_MsgHelper *getMsgHelper();
LULogTimer *getLogTimer();
DevMsgDistributor *getDevMsgDistributor();
Model_Alarms *getAlarmsModel();
Model_Events *getEventsModel();
LUDevicesModel *getDevicesModel();
LUOnlineDevicesModel *getOnlineDevicesModel();
LUOnlineDevicesModel *getRetranslatedOnlineDevicesModel();
LUGroupsModel *getGroupsModel();
LUEMapsModel *getEMapsModel();
LULocalRecordFileInfosMng *getLocalRecordFileInfosMng();
LUUser *getCurUser();
LUCurUserRight *getCurUserRight();

// Replaces the current user (and his rights) after a login.
void setCurUser(LUUser *user);
void setMainWindow(QWidget *window);
} // namespace Service

// Resource path of an icon of the "gray1" theme: ":/icons/res/gray1/<name>.png".
QString iconPath(const QString &name);
QString iconResourcePath(const QString &name);
