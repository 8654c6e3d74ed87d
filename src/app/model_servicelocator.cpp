#include "model_servicelocator.h"

#include "alarm/model_alarms.h"
#include "alarm/model_events.h"
#include "data/dataservices.h"
#include "data/lualarmconfigmodelmng.h"
#include "data/lucuruserright.h"
#include "data/ludevicesmodel.h"
#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"
#include "data/lugroupsmodel.h"
#include "data/lulogtimer.h"
#include "data/luonlinedevicesmodel.h"
#include "data/luuser.h"
#include "data/luusersmodel.h"
#include "data/modelevents.h"
#include "device/deviceevents.h"
#include "distributor/devmsgdistributor.h"
#include "emap/luemapsmodel.h"
#include "localrecord/lulocalrecordfileinfosmng.h"
#include "localrecord/lulocalrecordoperator.h"
#include "localrecord/lusavepathlist.h"
#include "localrecord/lutreemodel.h"
#include "mediaui/certificatetrust.h"
#include "remoteconfig/advanced/ftpupgradedialog.h"
#include "widgets/model_msghelper.h"

namespace {
// Creates an instance once, as a child of the locator.
template <typename T> T *createOnce(QObject *parent)
{
    T *&slot = ServiceSlot<T>::instance;
    if (slot)
        return slot;
    slot = new T(parent);
    // A getter never hands out an instance that is gone.
    QObject::connect(slot, &QObject::destroyed, [] { ServiceSlot<T>::instance = nullptr; });
    return slot;
}

// The features that keep state per device or channel follow the models.
// Direct connections, made in the order the features must act (alarm
// processes end before records); they end with the locator.
void connectModelEvents(QObject *context)
{
    ModelEvents *events = ModelEvents::instance();
    LULocalRecordOperator *recorder = LULocalRecordOperator::instance();
    const auto direct = Qt::DirectConnection;

    QObject::connect(
        events, &ModelEvents::channelLeaving, context,
        [](LUGroupChannel *channel) {
            if (Model_Alarms *alarms = Service::getAlarmsModel())
                alarms->stopChannelAlarmProcess(channel);
        },
        direct);
    QObject::connect(
        events, &ModelEvents::channelLeaving, context,
        [recorder](LUGroupChannel *c) { recorder->removeChannel(c); }, direct);
    QObject::connect(
        events, &ModelEvents::channelRecordStopping, context,
        [recorder](LUGroupChannel *c) { recorder->stopRecording(c); }, direct);
    QObject::connect(
        events, &ModelEvents::channelRecordStatus, context,
        [recorder](LUGroupChannel *c, int code) { recorder->reportStatus(c, code); }, direct);

    const auto stopDeviceAlarms = [](LUDevice *device) {
        if (Model_Alarms *alarms = Service::getAlarmsModel())
            alarms->stopDeviceAlarmProcesses(device);
    };
    QObject::connect(events, &ModelEvents::deviceChanging, context, stopDeviceAlarms, direct);
    QObject::connect(
        events, &ModelEvents::deviceChanging, context,
        [recorder](LUDevice *d) { recorder->dropDeviceStreams(d); }, direct);
    QObject::connect(events, &ModelEvents::deviceLeaving, context, stopDeviceAlarms, direct);
    QObject::connect(
        events, &ModelEvents::deviceLeaving, context,
        [recorder](LUDevice *d) { recorder->stopDeviceRecords(d); }, direct);
    QObject::connect(
        events, &ModelEvents::deviceRemoved, context,
        [](LUDevice *device) {
            if (DevMsgDistributor *hub = Service::getDevMsgDistributor())
                hub->removeAlarmCache(device);
        },
        direct);
    QObject::connect(
        events, &ModelEvents::virtualChannelLeaving, context,
        [](qint64 id) {
            if (Model_Alarms *alarms = Service::getAlarmsModel())
                alarms->stopVirtualChannelAlarmProcesses(id);
        },
        direct);
    QObject::connect(
        events, &ModelEvents::virtualChannelLeaving, context,
        [recorder](qint64 id) { recorder->stopVirtualChannelRecords(id); }, direct);
    QObject::connect(
        events, &ModelEvents::alarmRaised, context,
        [](LUGroupDevice *device, int channelNo, int kind, int status) {
            DevMsgDistributor *hub = Service::getDevMsgDistributor();
            if (Model_Alarms *alarms = Service::getAlarmsModel())
                alarms->addAlarm(device, channelNo, kind, status,
                                 hub ? hub->handedOnArrivalMs() : 0);
        },
        direct);

    DeviceEvents *deviceEvents = DeviceEvents::instance();
    if (DevMsgDistributor *hub = Service::getDevMsgDistributor())
        hub->listenTo(deviceEvents);
    QObject::connect(deviceEvents, &DeviceEvents::loginFailed, context, stopDeviceAlarms, direct);
    QObject::connect(
        deviceEvents, &DeviceEvents::loginFailed, context,
        [recorder](LUDevice *d) { recorder->dropDeviceStreams(d); }, direct);
    QObject::connect(
        deviceEvents, &DeviceEvents::deviceOffline, context,
        [recorder](LUDevice *d) { recorder->deviceOffline(d); }, direct);
    QObject::connect(
        deviceEvents, &DeviceEvents::deviceOnline, context,
        [recorder](LUDevice *d) { recorder->deviceOnline(d); }, direct);
    // The link of a refused certificate's toast asks what the device's menu
    // offers, wherever the operator is.
    QObject::connect(deviceEvents, &DeviceEvents::certificateTrustAsked, context,
                     [](LUDevice *d) { trustChangedCertificate(d); });
    // The FTP upgrade dialog follows the devices' firmware reports from the
    // start, whether or not a configuration window was ever opened.
    connectFtpUpgradeDialog(context);
}
} // namespace

Model_ServiceLocator::Model_ServiceLocator(QObject *parent) : QObject(parent) {}

Model_ServiceLocator::~Model_ServiceLocator() = default;

void Model_ServiceLocator::createCoreServices()
{
    // Order: users model, toast model, log timer.
    createOnce<LUUsersModel>(this);
    createOnce<Model_MsgHelper>(this);
    createOnce<LULogTimer>(this);
}

void Model_ServiceLocator::createModels()
{
    // Order: device message hub, alarm model, event model, devices model,
    // online devices model, groups model, alarm strategies, e-map model,
    // record file index.
    OpenViews::install(createOnce<DevMsgDistributor>(this));
    Model_Alarms *alarms = createOnce<Model_Alarms>(this);
    // Both alarm sounds go through the hub's one player per kind: an alarm
    // sounds once, and the status bar's sound button silences the list's too.
    connect(alarms, &Model_Alarms::alarmSoundRequest, Service::getDevMsgDistributor(),
            &DevMsgDistributor::playReportedAlarmSound);
    createOnce<Model_Events>(this);
    connectModelEvents(this);
    createOnce<LUDevicesModel>(this);
    createOnce<LUOnlineDevicesModel>(this);
    createOnce<LUGroupsModel>(this);
    // Reads the stored strategy assignments into the tree just made.
    createOnce<LUAlarmConfigModelMng>(this);
    // Flags the tree's channels that lie on a map.
    createOnce<LUEMapsModel>(this);
    // The save roots first: the index keeps the rows of roots not mounted.
    LUSavePathList::instance();
    createOnce<LULocalRecordFileInfosMng>(this);
    // The local playback tree shows what the index holds from the start,
    // and follows the recorder's new, closed and dropped files from here on
    // whether or not its page was ever opened.
    LUTreeModel::instance()->reload();
}

Model_MsgHelper *Model_ServiceLocator::msgHelper()
{
    return Service::getMsgHelper();
}

namespace Service {
void setMainWindow(QWidget *window)
{
    if (Model_Alarms *alarms = getAlarmsModel())
        alarms->setMainWindow(window);
    if (Model_MsgHelper *toasts = getMsgHelper())
        toasts->setMainWindow(window);
}
} // namespace Service
