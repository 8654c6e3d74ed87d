// The device pages over a large installation: n real devices of 16
// channels each and four virtual devices of 64 channels. Targets: the
// virtual-device dialog opened, the device list filled, and the device list
// file written and read, over 1,000 devices take at most twice ten times
// their time over 100, so they grow no worse than the number of devices.
#include "benchrun.h"
#include "installation.h"

#include "data/dataservices.h"
#include "data/dbconnection.h"
#include "data/ludevicesmodel.h"
#include "device/ludevice.h"
#include "devices/devicelistfile.h"
#include "devices/widget_device_add_virtual.h"
#include "devices/widget_device_items.h"

#include <QFile>
#include <QLayout>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>

#include <benchmark/benchmark.h>

namespace {

using BenchInstallation::Channels;

constexpr int VirtualDevices = 4;
constexpr int VirtualChannels = 64;
constexpr int Groups = 10;

// Four virtual devices borrowing channels of the real ones.
void addVirtualDevices(DbConnection &db, int devices)
{
    if (devices == 0)
        return;
    QSqlQuery device(db), channel(db);
    device.prepare(QStringLiteral("INSERT INTO TDevice(ID, Name, Address, DeviceID, IDType, Port, "
                                  "User, Password, ChannelNum, IsVirtualDevice, FactoryType) "
                                  "VALUES(?, ?, '', '', 0, 0, 'admin', '', ?, 1, 0)"));
    channel.prepare(QStringLiteral("INSERT INTO TVirtualChannel(VirtualDeviceID, RealDeviceID, "
                                   "ChannelNo, RowNo) VALUES(?, ?, ?, ?)"));
    for (int v = 0; v < VirtualDevices; ++v) {
        const int id = devices + 1 + v;
        device.addBindValue(id);
        device.addBindValue(QStringLiteral("virtual %1").arg(v + 1));
        device.addBindValue(VirtualChannels);
        device.exec();
        for (int row = 0; row < VirtualChannels; ++row) {
            channel.addBindValue(id);
            channel.addBindValue(1 + (v * VirtualChannels + row) / Channels % devices);
            channel.addBindValue(row % Channels);
            channel.addBindValue(row);
            channel.exec();
        }
    }
}

BenchInstallation::Models s_models;

// The list file's installation has every real device in one of the groups
// with all its channels (the file has one entry per group device).
void useInstallation(int devices, bool grouped = false)
{
    s_models.use({devices, grouped ? Groups : 0, {}}, addVirtualDevices);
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
// them and queueing their logins; they are removed again between runs.
// "maxStallMs": the longest the GUI thread stalled during the import.
void BM_ImportDeviceList(benchmark::State &state)
{
    const QString path = listFileOf(int(state.range(0)));
    useInstallation(0);
    LUDevicesModel *model = Service::getDevicesModel();
    qint64 stall = 0;
    for (auto _ : state) {
        BenchRun::StallWatch watch;
        const DeviceListFile::ImportReport report = DeviceListFile::importDevices(path, model);
        stall = std::max(stall, watch.longestMs());
        state.PauseTiming();
        if (report.added != state.range(0))
            state.SkipWithError("not all added");
        model->removeDevices(model->devices(), false);
        state.ResumeTiming();
    }
    state.counters["devices"] = double(state.range(0));
    state.counters["maxStallMs"] = double(stall);
}
BENCHMARK(BM_ImportDeviceList)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return BenchInstallation::runBenchmarks(argc, argv, [] { s_models.release(); });
}
