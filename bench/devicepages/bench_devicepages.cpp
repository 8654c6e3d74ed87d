// The import page and the device page built over a large installation: n
// real devices of 16 channels each, all in one group. Target: over 1,000
// devices a page takes at most twice ten times its time over 100, so it
// grows no worse than the number of devices and channels it shows.
#include "support/dbfixture.h"
#include "support/testhome.h"

#include "app/model_servicelocator.h"
#include "data/dataservices.h"
#include "data/dbconnection.h"
#include "data/ludevicesmodel.h"
#include "device/ludevice.h"
#include "devices/widget_devicemanagement.h"
#include "devices/widget_wizard_importgroup.h"

#include <QApplication>
#include <QLayout>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int Channels = 16;

// Devices, one group holding each of them with all its channels.
void fillInstallation(int devices)
{
    DbConnection db;
    QSqlQuery q(db);
    db.beginTransaction();
    for (const char *table : {"TGroupChannel", "TGroupDevice", "TGroup", "TDevice"})
        q.exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    q.exec(QStringLiteral("INSERT INTO TGroup(ID, Name, OrderNum) VALUES(1, 'all', 0)"));
    QSqlQuery device(db), node(db), channel(db);
    device.prepare(QStringLiteral("INSERT INTO TDevice(ID, Name, Address, DeviceID, IDType, "
                                  "Port, User, Password, ChannelNum, IsVirtualDevice, "
                                  "FactoryType) VALUES(?, ?, ?, '', 0, ?, 'admin', '', ?, 0, 0)"));
    node.prepare(QStringLiteral("INSERT INTO TGroupDevice(ID, GroupID, DeviceID, Name, OrderNum) "
                                "VALUES(?, 1, ?, ?, ?)"));
    channel.prepare(QStringLiteral("INSERT INTO TGroupChannel(GroupDeviceID, Name, NO, "
                                   "OrderNum, VirtualChID) VALUES(?, ?, ?, ?, 0)"));
    for (int d = 1; d <= devices; ++d) {
        const QString name = QStringLiteral("device %1").arg(d);
        device.addBindValue(d);
        device.addBindValue(name);
        device.addBindValue(QStringLiteral("127.0.%1.%2").arg(d / 250).arg(d % 250 + 1));
        device.addBindValue(5000 + d % 100);
        device.addBindValue(Channels);
        device.exec();
        node.addBindValue(d);
        node.addBindValue(d);
        node.addBindValue(name);
        node.addBindValue(d);
        node.exec();
        for (int c = 0; c < Channels; ++c) {
            channel.addBindValue(d);
            channel.addBindValue(QStringLiteral("%1_%2").arg(name).arg(c + 1));
            channel.addBindValue(c);
            channel.addBindValue(c);
            channel.exec();
        }
    }
    db.endTransaction();
}

std::unique_ptr<Model_ServiceLocator> s_locator;
int s_devices = 0;

void useInstallation(int devices)
{
    if (s_devices == devices)
        return;
    s_locator.reset();
    fillInstallation(devices);
    s_locator = std::make_unique<Model_ServiceLocator>();
    s_locator->createModels();
    // Nothing answers at these addresses: the login threads would only
    // compete with what is measured.
    for (LUDevice *d : Service::getDevicesModel()->devices())
        d->logout();
    s_devices = devices;
}

template<typename Page>
void buildPage(benchmark::State &state)
{
    useInstallation(int(state.range(0)));
    for (auto _ : state) {
        auto *page = new Page;
        page->layout()->activate();
        state.PauseTiming();
        delete page;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["devices"] = double(state.range(0));
}

void BM_BuildImportPage(benchmark::State &state)
{
    buildPage<Widget_Wizard_ImportGroup>(state);
}
BENCHMARK(BM_BuildImportPage)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_BuildDevicePage(benchmark::State &state)
{
    buildPage<Widget_DeviceManagement>(state);
}
BENCHMARK(BM_BuildDevicePage)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    TestHome home;
    QApplication app(argc, argv);
    installClientDatabase();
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
