// The device pages over a large installation: n real devices of 16
// channels each and four virtual devices of 64 channels. Targets: the
// virtual-device dialog opened, and the device list filled, over 1,000
// devices take at most twice ten times their time over 100, so they grow
// no worse than the number of channel items.
#include "support/dbfixture.h"
#include "support/testhome.h"

#include "app/model_servicelocator.h"
#include "data/dbconnection.h"
#include "data/dataservices.h"
#include "data/ludevicesmodel.h"
#include "device/ludevice.h"
#include "devices/widget_device_add_virtual.h"
#include "devices/widget_device_items.h"

#include <QApplication>
#include <QLayout>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int Channels = 16;
constexpr int VirtualDevices = 4;
constexpr int VirtualChannels = 64;

void fillDatabase(int devices)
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
    for (int v = 0; v < VirtualDevices; ++v) {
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
    db.endTransaction();
}

// The models of one installation size, made again when the size changes.
std::unique_ptr<Model_ServiceLocator> s_locator;
int s_devices = 0;

void useInstallation(int devices)
{
    if (s_devices == devices)
        return;
    s_locator.reset();
    fillDatabase(devices);
    s_locator = std::make_unique<Model_ServiceLocator>();
    s_locator->createModels();
    // Nothing answers at these addresses: the login threads would only
    // compete with what is measured.
    for (LUDevice *device : Service::getDevicesModel()->devices())
        device->logout();
    s_devices = devices;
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

} // namespace

int main(int argc, char **argv)
{
    TestHome home;
    QApplication app(argc, argv);
    installClientDatabase();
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
