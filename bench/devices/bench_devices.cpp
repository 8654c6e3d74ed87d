// The device pages over a large installation: n real devices of 16
// channels each and four virtual devices of 64 channels. Targets: the
// virtual-device dialog opened, the device list filled, and the device list
// file written and read, over 1,000 devices take at most twice ten times
// their time over 100, so they grow no worse than the number of devices.
#include "support/dbfixture.h"
#include "support/testhome.h"

#include "app/model_servicelocator.h"
#include "data/dbconnection.h"
#include "data/dataservices.h"
#include "data/ludevicesmodel.h"
#include "data/luuser.h"
#include "device/ludevice.h"
#include "devices/devicelistfile.h"
#include "devices/widget_device_add_virtual.h"
#include "devices/widget_device_items.h"

#include <QApplication>
#include <QLayout>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int Channels = 16;
constexpr int VirtualDevices = 4;
constexpr int VirtualChannels = 64;
constexpr int Groups = 10;

// The list file's installation has every real device in one of the groups
// with all its channels (the file has one entry per group device).
void fillGroups(DbConnection &db, int devices)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("DELETE FROM TGroup"));
    q.exec(QStringLiteral("DELETE FROM TGroupDevice"));
    q.exec(QStringLiteral("DELETE FROM TGroupChannel"));
    q.prepare(QStringLiteral("INSERT INTO TGroup(ID, Name, OrderNum) VALUES(?, ?, ?)"));
    for (int g = 1; g <= Groups; ++g) {
        q.addBindValue(g);
        q.addBindValue(QStringLiteral("group %1").arg(g));
        q.addBindValue(g);
        q.exec();
    }
    q.prepare(QStringLiteral(
        "INSERT INTO TGroupDevice(ID, Name, DeviceID, GroupID, OrderNum) VALUES(?, ?, ?, ?, ?)"));
    QSqlQuery channel(db);
    channel.prepare(QStringLiteral(
        "INSERT INTO TGroupChannel(Name, GroupDeviceID, NO, StreamType, StreamContent, "
        "StreamProtocol, OrderNum, VirtualChID) VALUES(?, ?, ?, 0, 0, 0, ?, -1)"));
    for (int d = 1; d <= devices; ++d) {
        q.addBindValue(d);
        q.addBindValue(QStringLiteral("device %1").arg(d));
        q.addBindValue(d);
        q.addBindValue(1 + (d - 1) % Groups);
        q.addBindValue(d);
        q.exec();
        for (int c = 0; c < Channels; ++c) {
            channel.addBindValue(QStringLiteral("device %1 channel %2").arg(d).arg(c + 1));
            channel.addBindValue(d);
            channel.addBindValue(c);
            channel.addBindValue(c);
            channel.exec();
        }
    }
}

void fillDatabase(int devices, bool grouped = false)
{
    DbConnection db;
    QSqlQuery q(db);
    db.beginTransaction();
    q.exec(QStringLiteral("DELETE FROM TVirtualChannel"));
    q.exec(QStringLiteral("DELETE FROM TDevice"));
    q.prepare(QStringLiteral("INSERT INTO TDevice(ID, Name, Address, DeviceID, IDType, Port, "
                             "User, Password, ChannelNum, IsVirtualDevice, FactoryType) "
                             "VALUES(?, ?, ?, '', 0, ?, 'admin', '', ?, ?, 0)"));
    const auto device = [&q](int id, const QString &name, int channels, bool isVirtual) {
        q.addBindValue(id);
        q.addBindValue(name);
        q.addBindValue(isVirtual ? QString()
                                 : QStringLiteral("127.0.%1.%2").arg(id / 250).arg(id % 250 + 1));
        q.addBindValue(isVirtual ? 0 : 5000 + id % 100);
        q.addBindValue(channels);
        q.addBindValue(int(isVirtual));
        q.exec();
    };
    for (int d = 1; d <= devices; ++d)
        device(d, QStringLiteral("device %1").arg(d), Channels, false);
    QSqlQuery channel(db);
    channel.prepare(QStringLiteral("INSERT INTO TVirtualChannel(VirtualDeviceID, RealDeviceID, "
                                   "ChannelNo, RowNo) VALUES(?, ?, ?, ?)"));
    for (int v = 0; v < VirtualDevices && devices > 0; ++v) {
        const int id = devices + 1 + v;
        device(id, QStringLiteral("virtual %1").arg(v + 1), VirtualChannels, true);
        for (int row = 0; row < VirtualChannels; ++row) {
            channel.addBindValue(id);
            channel.addBindValue(1 + (v * VirtualChannels + row) / Channels % devices);
            channel.addBindValue(row % Channels);
            channel.addBindValue(row);
            channel.exec();
        }
    }
    if (grouped)
        fillGroups(db, devices);
    db.endTransaction();
}

// The models of one installation size, made again when the size changes.
std::unique_ptr<Model_ServiceLocator> s_locator;
int s_devices = 0;
bool s_grouped = false;

void useInstallation(int devices, bool grouped = false)
{
    if (s_devices == devices && s_grouped == grouped && s_locator)
        return;
    s_locator.reset();
    fillDatabase(devices, grouped);
    s_locator = std::make_unique<Model_ServiceLocator>();
    s_locator->createModels();
    // Nothing answers at these addresses: the login threads would only
    // compete with what is measured.
    for (LUDevice *device : Service::getDevicesModel()->devices())
        device->logout();
    s_devices = devices;
    s_grouped = grouped;
}

void BM_OpenVirtualDeviceDialog(benchmark::State &state)
{
    useInstallation(int(state.range(0)));
    for (auto _ : state) {
        auto *dialog = new Widget_Device_Add_Virtual;
        state.PauseTiming();
        delete dialog;
        state.ResumeTiming();
    }
    state.counters["realChannels"] = double(state.range(0) * Channels);
}
BENCHMARK(BM_OpenVirtualDeviceDialog)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_FillDeviceList(benchmark::State &state)
{
    useInstallation(int(state.range(0)));
    const QList<LUDevice *> devices = Service::getDevicesModel()->devices();
    for (auto _ : state) {
        auto *list = new Widget_Device_Items;
        list->addDeviceItems(devices);
        list->layout()->activate();
        state.PauseTiming();
        delete list;
        state.ResumeTiming();
    }
    state.counters["items"] = double(devices.size());
}
BENCHMARK(BM_FillDeviceList)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

QTemporaryDir &listFolder()
{
    static QTemporaryDir folder;
    return folder;
}

// The file written by an export of n grouped devices, all with a password.
QString listFileOf(int devices)
{
    const QString path = listFolder().filePath(QStringLiteral("Device-%1.xml").arg(devices));
    if (QFile::exists(path))
        return path;
    useInstallation(devices, true);
    for (LUDevice *device : Service::getDevicesModel()->devices())
        device->Password = QStringLiteral("admin123");
    DeviceListFile::exportDevices(Service::getDevicesModel()->devices(), path);
    return path;
}

void BM_ExportDeviceList(benchmark::State &state)
{
    useInstallation(int(state.range(0)), true);
    const QList<LUDevice *> devices = Service::getDevicesModel()->devices();
    for (LUDevice *device : devices)
        device->Password = QStringLiteral("admin123");
    const QString path = listFolder().filePath(QStringLiteral("export.xml"));
    for (auto _ : state) {
        if (!DeviceListFile::exportDevices(devices, path).written)
            state.SkipWithError("not written");
    }
    state.counters["entries"] = double(state.range(0));
}
BENCHMARK(BM_ExportDeviceList)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// Into an installation without real devices, each import storing all of
// them and starting their logins; they are removed again between runs.
void BM_ImportDeviceList(benchmark::State &state)
{
    const QString path = listFileOf(int(state.range(0)));
    useInstallation(0);
    LUDevicesModel *model = Service::getDevicesModel();
    for (auto _ : state) {
        const DeviceListFile::ImportReport report = DeviceListFile::importDevices(path, model);
        state.PauseTiming();
        if (report.added != state.range(0))
            state.SkipWithError("not all added");
        model->removeDevices(model->devices(), false);
        state.ResumeTiming();
    }
    state.counters["devices"] = double(state.range(0));
}
BENCHMARK(BM_ImportDeviceList)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    TestHome home;
    QApplication app(argc, argv);
    installClientDatabase();
    // The list file's export and import need the device right.
    auto *user = new LUUser;
    user->Name = QStringLiteral("bench");
    user->Type = LUUser::SuperUser;
    Service::setCurUser(user);
    // The device library is not there: keep the login notices quiet.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg)
            fprintf(stderr, "%s\n", qPrintable(text));
    });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    s_locator.reset();
    return 0;
}
