// Puts the demo fleet that devsim plays into the user's database:
//   demoseed <ports.json> <password>
// On the first run a group "Demo" gets every demo device with its channels;
// at every run the rows it made take the ports devsim bound this time, since
// devsim picks free ports. Rows the user made are never touched, and a demo
// device the user deleted stays deleted. The LAN search target is the
// fleet's search and discovery ports of this run.
#include "app/model_servicelocator.h"
#include "app/startup.h"
#include "core/appglobals.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "data/dataservices.h"
#include "data/devicetable.h"
#include "data/ludevicesmodel.h"
#include "data/lugroupsmodel.h"
#include "data/luuser.h"
#include "device/ludevice.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {
const QString SeededKey = QStringLiteral("demo/devices"); // IDs of the rows made here

int fail(const QString &why)
{
    std::fprintf(stderr, "demoseed: %s\n", qPrintable(why));
    return 1;
}
// The client's LAN search asks where the fleet answers: devsim may have
// bound other ports than the libraries' defaults, and the second family's
// discovery port is a free one unless the fleet names it.
void pointSearchAt(const QJsonObject &bound)
{
    const QString address = bound.value("bind").toString(QStringLiteral("127.0.0.1"));
    if (const int search = bound.value("search").toInt(); search > 0) {
        setConfigValue(QStringLiteral("device/searchAddress"), address);
        setConfigValue(QStringLiteral("device/searchPort"), search);
    }
    if (const int discovery = bound.value("discovery").toInt(); discovery > 0) {
        setConfigValue(QStringLiteral("device/discoveryAddress"), address);
        setConfigValue(QStringLiteral("device/discoveryPort"), discovery);
    }
    syncAppSettings();
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 3)
        return fail(QStringLiteral("usage: demoseed <ports.json> <password>"));
    QFile portsFile(QString::fromLocal8Bit(argv[1]));
    if (!portsFile.open(QIODevice::ReadOnly))
        return fail(portsFile.errorString());
    const QJsonObject bound = QJsonDocument::fromJson(portsFile.readAll()).object();
    const QJsonArray fleet = bound.value("devices").toArray();
    const QString password = QString::fromLocal8Bit(argv[2]);

    initApplicationValues(QStringLiteral("ocellus"));
    if (const QString failure = installClientFiles(); !failure.isEmpty())
        return fail(failure);
    loadLanguageTable(QCoreApplication::applicationDirPath() + QStringLiteral("/Language/ENU.xml"));

    auto *seeder = new LUUser;
    seeder->Type = LUUser::SuperUser;
    Service::setCurUser(seeder);
    Model_ServiceLocator locator;
    locator.createCoreServices();
    // The seeder only writes rows: neither the stored devices, still at the
    // ports of the last run, nor those it adds log in (logins it never
    // starts).
    LUDevicesModel::setLoginsDeferred(true);
    pointSearchAt(bound);
    locator.createModels();
    LUDevicesModel *devices = Service::getDevicesModel();
    LUGroupsModel *groups = Service::getGroupsModel();

    const QStringList seeded = configValue(SeededKey, QStringList()).toStringList();
    if (!seeded.isEmpty()) {
        int moved = 0;
        for (const QJsonValue &entry : fleet) {
            const QJsonObject bound = entry.toObject();
            LUDevice *device = nullptr;
            for (const QString &id : seeded) {
                LUDevice *candidate = devices->deviceById(id.toLongLong());
                if (candidate && candidate->Name == bound.value("name").toString())
                    device = candidate;
            }
            if (!device || device->Port == bound.value("port").toInt())
                continue;
            device->Port = quint16(bound.value("port").toInt());
            moved += DeviceTable().modifyDevice(device) == DeviceTable::Done;
        }
        std::printf("demoseed: %d demo devices moved to their new ports\n", moved);
        return 0;
    }

    LUGroup *group = groups->addGroup(QStringLiteral("Demo"));
    if (!group)
        return fail(QStringLiteral("the group could not be made"));
    QStringList made;
    for (const QJsonValue &entry : fleet) {
        const QJsonObject bound = entry.toObject();
        auto *device = new LUDevice;
        device->Name = bound.value("name").toString();
        device->Address = QStringLiteral("127.0.0.1");
        device->Port = quint16(bound.value("port").toInt());
        device->User = QStringLiteral("admin");
        device->Password = password;
        device->ChannelNum = quint32(bound.value("channels").toInt());
        // The second family speaks its own protocol: its login goes through
        // that family's library.
        if (bound.value("family").toString() == QLatin1String("second"))
            device->FactoryType = 1;
        if (devices->addDevice(device, false) != 0) {
            delete device;
            return fail(QStringLiteral("%1 could not be stored").arg(bound.value("name").toString()));
        }
        made << QString::number(device->ID);
        groups->addDeviceToGroup(device, groups->groupIndex(group), group);
    }
    setConfigValue(SeededKey, made);
    syncAppSettings();
    std::printf("demoseed: %d demo devices in the group \"Demo\"\n", int(made.size()));
    return 0;
}
