// Loading the group tree of a large installation: 1,000 devices with 16
// channels each (16,000 channel nodes) in 50 groups, and the device list
// behind it. Target for the tree: 200 ms or less.
#include "support/dbfixture.h"
#include "support/testhome.h"

#include "app/model_servicelocator.h"
#include "data/dbconnection.h"
#include "data/devicepasswordcipher.h"
#include "data/ludevicesmodel.h"
#include "data/lugroupsmodel.h"

#include <QApplication>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

namespace {
constexpr int Devices = 1000;
constexpr int Channels = 16;
constexpr int Groups = 50;

// Writes 1,000 devices, 50 groups, 1,000 group entries and 16,000 channels in one transaction, so
// that the 18,050 inserts don't each commit on their own. Values are bound by position, so the
// order of the addBindValue calls must match the column list of each statement.
void fillDatabase()
{
    DbConnection db;
    QSqlQuery q(db);
    db.beginTransaction();
    QString password;
    // Encrypted once and stored for every device, which keeps the cipher out of the loop.
    DevicePasswordCipher::encrypt(QStringLiteral("admin123"), &password);
    q.prepare("INSERT INTO TDevice(ID, Name, Address, DeviceID, IDType, Port, User, Password, "
              "ChannelNum, IsVirtualDevice, FactoryType) VALUES(?, ?, ?, '', 0, ?, 'admin', ?, ?, "
              "0, 0)");
    for (int d = 1; d <= Devices; ++d) {
        q.addBindValue(d);
        q.addBindValue(QStringLiteral("device %1").arg(d));
        q.addBindValue(QStringLiteral("127.0.%1.%2").arg(d / 250).arg(d % 250 + 1));
        q.addBindValue(5000 + d % 100);
        q.addBindValue(password);
        q.addBindValue(Channels);
        q.exec();
    }
    q.prepare("INSERT INTO TGroup(ID, Name, OrderNum) VALUES(?, ?, ?)");
    for (int g = 1; g <= Groups; ++g) {
        q.addBindValue(g);
        q.addBindValue(QStringLiteral("group %1").arg(g));
        q.addBindValue(g - 1);
        q.exec();
    }
    // A second query, so that the channel inserts can run between those of q while both statements
    // stay prepared.
    QSqlQuery channel(db);
    channel.prepare("INSERT INTO TGroupChannel(Name, GroupDeviceID, NO, StreamType, StreamContent, "
                    "StreamProtocol, OrderNum, VirtualChID) VALUES(?, ?, ?, 2, 1, 1, ?, 0)");
    q.prepare("INSERT INTO TGroupDevice(ID, Name, DeviceID, GroupID, OrderNum) "
              "VALUES(?, ?, ?, ?, ?)");
    for (int d = 1; d <= Devices; ++d) {
        q.addBindValue(d);
        q.addBindValue(QStringLiteral("device %1").arg(d));
        q.addBindValue(d);
        // Deals the devices out in turn, 20 to a group: device 50 goes to group 50 at position 0,
        // device 51 to group 1 at position 1.
        q.addBindValue(1 + (d - 1) % Groups);
        q.addBindValue((d - 1) / Groups);
        q.exec();
        for (int c = 0; c < Channels; ++c) {
            channel.addBindValue(QStringLiteral("Channel %1").arg(c + 1));
            // The group entry was given the ID d above, so d links the channel to it.
            channel.addBindValue(d);
            channel.addBindValue(c);
            channel.addBindValue(c);
            channel.exec();
        }
    }
    db.endTransaction();
}

// Only the model's constructor is timed; counting and deleting happen while the clock is paused.
// The counter shows that the tree was really filled: 16,000 for the full data.
void BM_LoadGroupTree(benchmark::State &state)
{
    int channels = 0;
    for (auto _ : state) {
        auto *model = new LUGroupsModel;
        state.PauseTiming();
        // Starts again in each iteration, so the reported count is that of one tree and not a sum.
        channels = 0;
        for (const QModelIndex &node : model->allGroupDeviceIndexes())
            channels += model->rowCount(node);
        delete model;
        state.ResumeTiming();
    }
    state.counters["channels"] = channels;
}
BENCHMARK(BM_LoadGroupTree)->Unit(benchmark::kMillisecond);

// Times the constructor alone, as for the tree, with the deletion off the clock.
void BM_LoadDeviceList(benchmark::State &state)
{
    for (auto _ : state) {
        auto *model = new LUDevicesModel;
        state.PauseTiming();
        delete model;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadDeviceList)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
    TestHome home;
    QApplication app(argc, argv);
    installClientDatabase();
    fillDatabase();
    // The device library is not there: keep the login notices quiet.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        // Debug and info messages are dropped; the rest still reach stderr.
        if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg)
            fprintf(stderr, "%s\n", qPrintable(text));
    });
    // The tree binds its nodes to the device list of the service locator.
    Model_ServiceLocator locator;
    locator.createModels();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
