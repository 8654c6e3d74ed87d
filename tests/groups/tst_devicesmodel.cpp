// The device list: adding with its duplicate rules, changing (the row first,
// a refused duplicate changes nothing), deleting (questions before the
// lock, the tree follows), and the LAN search results.
#include "support/groupsfixture.h"

#include "core/languagetable.h"
#include "data/dataservices.h"
#include "data/ludevicesmodel.h"
#include "data/lugroupchannel.h"
#include "data/lugroupsmodel.h"
#include "data/luonlinedevicesmodel.h"
#include "data/lurecordschemodelmanager.h"
#include "data/luuser.h"
#include "device/deviceevents.h"
#include "device/ludevice.h"
#include "device/luvirtualchannel.h"
#include "dodiv/dodiv.h"
#include "support/scriptedprompt.h"
#include "support/testhome.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <cstring>
#include <memory>

using namespace GroupsFixture;

namespace {
// The caller owns the returned device until a successful add hands it to the model, so tests that
// expect a refusal keep it in a unique_ptr. Each device gets two channels, and the port is
// narrowed to 16 bits.
LUDevice *newDevice(const QString &name, const QString &address, int port,
                    const QString &cloud = QString(), bool isVirtual = false)
{
    auto *made = new LUDevice;
    made->Name = name;
    made->Address = address;
    made->Port = quint16(port);
    made->DeviceID = cloud;
    made->IsVirtualDevice = isVirtual;
    made->ChannelNum = 2;
    return made;
}

// Door (127.0.0.1:5001, 2 channels) and Gate (127.0.0.2:5002) in group G.
void seedDevices()
{
    // Only rows are written here, so the tests call this before startModels(). The resulting tree
    // reads G[Door(d1,d2),Gate(g1)], which is the text later checks start from.
    const qint64 group = addGroup(QStringLiteral("G"), 0);
    const qint64 door = addDevice(QStringLiteral("Door"), QStringLiteral("127.0.0.1"), 5001, 2);
    const qint64 gate = addDevice(QStringLiteral("Gate"), QStringLiteral("127.0.0.2"), 5002, 2);
    const qint64 a = addGroupDevice(group, door, QStringLiteral("Door"), 0);
    addChannel(a, QStringLiteral("d1"), 0, 0);
    addChannel(a, QStringLiteral("d2"), 1, 1);
    addChannel(addGroupDevice(group, gate, QStringLiteral("Gate"), 1), QStringLiteral("g1"), 0, 0);
}

// Builds the raw bytes of one search answer, as the online model takes them. An address shorter
// than 16 bytes ends in the record's zero fill. A longer one is cut to 16 and leaves no
// terminator, which the LAN test relies on.
QByteArray searchRecord(const QByteArray &address, int port, int channels,
                        const QByteArray &type = QByteArray())
{
    // The zero fill matters: it ends short strings and leaves the device type empty when none is
    // passed.
    DODivSearchRecord record = {};
    std::memcpy(record.address, address.constData(), qMin(address.size(), qsizetype(16)));
    std::memcpy(record.device_type, type.constData(), size_t(type.size()));
    record.media_port = uint32_t(port);
    record.channel_count = channels;
    return QByteArray(reinterpret_cast<const char *>(&record), sizeof record);
}
} // namespace

// Qt Test runs the private slots in the order declared, with init() and cleanup() around each test
// and around each data row. A slot ending in _data feeds the rows to the test of the same name.
class TestDevicesModel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void addRefusesDuplicates_data();
    void addRefusesDuplicates();
    void virtualDeviceChannelsAreStoredWithIt();
    void nameOnlyChangeKeepsTheConnection();
    void connectionChangeLogsOutAndIn();
    void refusedDuplicateChangesNothing();
    void deleteAsksBeforeItLocks_data();
    void deleteAsksBeforeItLocks();
    void removeDevicesCleansUp();
    void withoutTheDeviceRightNothingChanges();
    void lanResultsMarkConfiguredDevices();
    void deferredLoginsComeFromTheEventLoop();
};

void TestDevicesModel::initTestCase()
{
    setUp();
}

// Each test and data row starts from reset state with a super user logged in. A test about missing
// rights has to log in again itself.
void TestDevicesModel::init()
{
    reset();
    login(LUUser::SuperUser);
}

// The prompt's answer is dropped because the delete test installs a lambda that captures its
// locals by reference. Left in place, it would refer to variables that no longer exist once that
// test has returned.
void TestDevicesModel::cleanup()
{
    prompt().answer = {};
    reset();
}

void TestDevicesModel::addRefusesDuplicates_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("cloud");
    QTest::addColumn<bool>("isVirtual");
    QTest::addColumn<int>("result");
    QTest::newRow("address and port taken") << "New"
                                            << "127.0.0.1" << 5001 << "" << false << -2;
    QTest::newRow("same address, other port") << "New"
                                              << "127.0.0.1" << 5009 << "" << false << 0;
    // Name and port both match Door, but the address differs. Real devices clash on the pair of
    // address and port, not on the name.
    QTest::newRow("a name of another real device") << "Door"
                                                   << "127.0.0.9" << 5001 << "" << false << 0;
    QTest::newRow("cloud ID taken") << "New"
                                    << "" << 0 << "P2P-DOOR" << false << -2;
    // A virtual device is told apart by its name, so here the name alone leads to the refusal,
    // even though its holder is a real device.
    QTest::newRow("virtual with a taken name") << "Door"
                                               << "" << 0 << "" << true << -2;
    QTest::newRow("virtual with a new name") << "Virt"
                                             << "" << 0 << "" << true << 0;
}

void TestDevicesModel::addRefusesDuplicates()
{
    QFETCH(QString, name);
    QFETCH(QString, address);
    QFETCH(int, port);
    QFETCH(QString, cloud);
    QFETCH(bool, isVirtual);
    QFETCH(int, result);
    seedDevices();
    // The cloud ID has to be in the row before startModels(), so that the loaded Gate carries it.
    exec(QStringLiteral("UPDATE TDevice SET DeviceID = 'P2P-DOOR' WHERE Name = 'Gate'"));
    startModels();
    QSignalSpy refreshed(devices(), &LUDevicesModel::refresh);
    // The unique_ptr frees the device when the add is refused. After a successful add it has to
    // let go, or the device would be deleted twice.
    std::unique_ptr<LUDevice> device(newDevice(name, address, port, cloud, isVirtual));
    QCOMPARE(devices()->addDevice(device.get()), result);
    QCOMPARE(devices()->rowCount(), result == 0 ? 3 : 2);
    // Added, then (a real device) its row refreshed again as its login starts.
    QCOMPARE(refreshed.count(), result == 0 ? (isVirtual ? 1 : 2) : 0);
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM TDevice")).toInt(), result == 0 ? 3 : 2);
    if (result == 0) {
        QVERIFY(device->ID > 0);
        QCOMPARE(devices()->deviceById(device->ID), device.get());
        // A new device goes to the end: with two seeded devices it takes row 2, and column 1 shows
        // its name.
        QCOMPARE(devices()->index(2, 1).data().toString(), name);
        device.release(); // the model owns it now
    }
}

// Checks that a virtual device and its borrowed channels are stored together: a refused device
// leaves no channel rows behind, and an accepted one writes one row per channel.
void TestDevicesModel::virtualDeviceChannelsAreStoredWithIt()
{
    seedDevices();
    startModels();
    // A borrowed channel names its source twice, by the real device's ID and by a pointer to it.
    // The real device must therefore be in the model already, which is why startModels() comes
    // first.
    const auto borrow = [](LUDevice *virtualDevice, LUDevice *real, int no) {
        auto *channel = new LUVirtualChannel;
        channel->RealDeviceID = real->ID;
        channel->realDevice = real;
        channel->ChannelNo = no;
        virtualDevice->appendVirtualChannel(channel);
    };
    // The name is already taken by the real Door, so the insert is refused. insertDevice() reports
    // this as -1, where addDevice() gives -2 for the same clash.
    std::unique_ptr<LUDevice> twin(
        newDevice(QStringLiteral("Door"), QString(), 0, QString(), true));
    borrow(twin.get(), named("Door"), 1);
    QCOMPARE(devices()->insertDevice(twin.get()), -1);
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM TVirtualChannel")).toInt(), 0);

    // No unique_ptr here, because the insert is expected to succeed and the model then owns the
    // device.
    auto *virt = newDevice(QStringLiteral("Virt"), QString(), 0, QString(), true);
    borrow(virt, named("Door"), 1);
    borrow(virt, named("Gate"), 0);
    QCOMPARE(devices()->insertDevice(virt), 0);
    // RowNo follows the order of appending, not the channel number: Door's channel 1 comes first
    // as row 0, then Gate's channel 0 as row 1. The ID was filled in by the insert.
    QCOMPARE(rows(QStringLiteral("SELECT VirtualDeviceID, ChannelNo, RowNo FROM TVirtualChannel "
                                 "ORDER BY RowNo")),
             QStringLiteral("%1|1|0;%1|0|1").arg(virt->ID));
    // Deleting the virtual device takes its rows along.
    devices()->removeDevices({virt});
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM TVirtualChannel")).toInt(), 0);
}

// A rename must reach the device, the tree and the database without touching the login.
void TestDevicesModel::nameOnlyChangeKeepsTheConnection()
{
    seedDevices();
    startModels();
    LUDevice *door = named("Door");
    // Starting from Online makes a needless reconnect visible, since that would leave the device
    // in another state.
    door->setLoginState(LUDevice::Online);
    QSignalSpy refreshed(devices(), &LUDevicesModel::refresh);
    // The edit is made on a separate object that carries the same ID. modifyDevice() copies the
    // accepted values into the listed device, so the door pointer stays valid and shows the new
    // name.
    LUDevice edited;
    edited = *door;
    edited.ID = door->ID;
    edited.Name = QStringLiteral("Front door");
    QCOMPARE(devices()->modifyDevice(&edited), 0);
    QCOMPARE(door->Name, QStringLiteral("Front door"));
    QCOMPARE(door->getLoginState(), int(LUDevice::Online));
    QCOMPARE(refreshed.count(), 1);
    QCOMPARE(refreshed.at(0).at(1).toInt(), LUDevicesModel::RefreshChanged);
    QCOMPARE(treeText(), QStringLiteral("G[Front door(d1,d2),Gate(g1)]"));
    QCOMPARE(value(QStringLiteral("SELECT Name FROM TDevice WHERE ID = ?"), {door->ID}).toString(),
             QStringLiteral("Front door"));
}

// Port and password belong to the connection, so changing them ends the current login and starts
// another. The new state is already visible when modifyDevice() returns, as logins are not
// deferred in this test.
void TestDevicesModel::connectionChangeLogsOutAndIn()
{
    seedDevices();
    startModels();
    LUDevice *door = named("Door");
    door->setLoginState(LUDevice::Online);
    LUDevice edited;
    edited = *door;
    edited.ID = door->ID;
    edited.Port = 6001;
    // The 32 is there to be ignored: the device keeps its 2 channels although the rest of the edit
    // is accepted.
    edited.ChannelNum = 32;
    edited.Password = QStringLiteral("new pass");
    QCOMPARE(devices()->modifyDevice(&edited), 0);
    QCOMPARE(door->Port, quint16(6001));
    QCOMPARE(door->Password, QStringLiteral("new pass"));
    // The count stays until the device reports a new one.
    QCOMPARE(door->ChannelNum, quint32(2));
    // Logged out, and logging in again at the new port.
    QCOMPARE(door->getLoginState(), int(LUDevice::Connecting));
    QCOMPARE(value(QStringLiteral("SELECT Port FROM TDevice WHERE ID = ?"), {door->ID}).toInt(),
             6001);
}

// The edit moves Gate onto Door's address and port and renames it as well. The name alone would be
// acceptable, so finding it unchanged shows that the edit is refused as a whole.
void TestDevicesModel::refusedDuplicateChangesNothing()
{
    seedDevices();
    startModels();
    LUDevice *gate = named("Gate");
    gate->setLoginState(LUDevice::Online);
    LUDevice edited;
    edited = *gate;
    edited.ID = gate->ID;
    edited.Address = QStringLiteral("127.0.0.1");
    edited.Port = 5001;
    edited.Name = QStringLiteral("Renamed");
    QSignalSpy refreshed(devices(), &LUDevicesModel::refresh);
    // modifyDevice() answers a duplicate with 2, unlike the negative codes of the add calls.
    QCOMPARE(devices()->modifyDevice(&edited), 2);
    QCOMPARE(gate->Address, QStringLiteral("127.0.0.2"));
    QCOMPARE(gate->Port, quint16(5002));
    QCOMPARE(gate->Name, QStringLiteral("Gate"));
    QCOMPARE(gate->getLoginState(), int(LUDevice::Online));
    QCOMPARE(refreshed.count(), 0);
    QCOMPARE(
        rows(QStringLiteral("SELECT Name, Address, Port FROM TDevice WHERE ID = ?"), {gate->ID}),
        QStringLiteral("Gate|127.0.0.2|5002"));
    // The ID names the device that is asking, and its own entry does not count. Door's address is
    // thus taken when Gate asks, but free when Door itself asks.
    QVERIFY(devices()->isAddressUsed(gate->ID, QStringLiteral("127.0.0.1"), 5001));
    QVERIFY(!devices()->isAddressUsed(named("Door")->ID, QStringLiteral("127.0.0.1"), 5001));
}

void TestDevicesModel::deleteAsksBeforeItLocks_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("yes") << int(true);
    QTest::newRow("cancel") << int(false);
}

// Door has an open channel and needs a confirmation, while Gate has none and goes without a
// question. Cancelling therefore spares Door only, and the rest of the selection is still deleted.
void TestDevicesModel::deleteAsksBeforeItLocks()
{
    QFETCH(int, answer);
    seedDevices();
    startModels();
    // Door's first channel is open in a window.
    auto *open = static_cast<LUGroupChannel *>(indexOf({"G", "Door", "d1"}).internalPointer());
    open->setPreviewState(LUGroupChannel::Open, false);
    LUDevice *door = named("Door");
    LUDevice *gate = named("Gate");
    QList<int> asked;
    bool lockFree = false;
    prompt().answer = [&](int textId) {
        asked << textId;
        QRecursiveMutex &lock = LURecordScheModelManager::instance()->mutex;
        lockFree = lock.tryLock();
        if (lockFree)
            lock.unlock();
        return bool(answer);
    };
    QSignalSpy refreshed(devices(), &LUDevicesModel::refresh);
    // Both devices are passed in one call, so a single refresh has to report all that were
    // removed.
    devices()->deleteDevices({devices()->index(0, 0), devices()->index(1, 0)});
    QCOMPARE(asked, QList<int>{446});
    QVERIFY(lockFree);
    QCOMPARE(refreshed.count(), 1);
    // The pointers in the signal are only compared with those taken earlier, never followed,
    // because the devices have left the model by now.
    const auto removed = refreshed.at(0).at(0).value<QList<LUDevice *>>();
    QCOMPARE(refreshed.at(0).at(1).toInt(), LUDevicesModel::RefreshRemoved);
    if (answer) {
        QCOMPARE(removed, (QList<LUDevice *>{door, gate}));
        QCOMPARE(devices()->rowCount(), 0);
        QCOMPARE(treeText(), QStringLiteral("G[]"));
    } else {
        QCOMPARE(removed, QList<LUDevice *>{gate});
        QCOMPARE(devices()->rowCount(), 1);
        QCOMPARE(treeText(), QStringLiteral("G[Door(d1,d2)]"));
    }
    // Each seeded device has one entry in the group, so two entries drop to none after yes and to
    // Gate's one after cancel.
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM TGroupDevice")).toInt(), answer ? 0 : 1);
}

// Removes a device directly, with no prompt involved, and checks that everything hanging on it
// goes too: its tree branch, its playback check and its row.
void TestDevicesModel::removeDevicesCleansUp()
{
    seedDevices();
    startModels();
    // One channel of each device is checked for playback. After Door is removed the count must
    // fall from 2 to 1, with only g1 left.
    QVERIFY(Service::getGroupsModel()->setData(indexOf({"G", "Door", "d2"}), 2,
                                               LUGroupsModel::PlaybackCheckRole));
    QVERIFY(Service::getGroupsModel()->setData(indexOf({"G", "Gate", "g1"}), 2,
                                               LUGroupsModel::PlaybackCheckRole));
    LUDevice *door = named("Door");
    QSignalSpy refreshed(devices(), &LUDevicesModel::refresh);
    devices()->removeDevices({door});
    QCOMPARE(refreshed.count(), 1);
    QCOMPARE(treeText(), QStringLiteral("G[Gate(g1)]"));
    QCOMPARE(Service::getGroupsModel()->playbackCount(), 1);
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM TDevice")).toInt(), 1);
    QVERIFY(!named("Door"));
}

// Tries every changing call as an operator without the device right. Each must leave the rows
// alone and show one message.
void TestDevicesModel::withoutTheDeviceRightNothingChanges()
{
    seedDevices();
    const qint64 virt = addDevice(QStringLiteral("Virt"), QString(), 0, 1, true);
    addVirtualChannel(
        virt, value(QStringLiteral("SELECT ID FROM TDevice WHERE Name = 'Door'")).toLongLong(), 0,
        0);
    // Replaces the super user from init(). The rows were seeded before this, as the helpers write
    // them directly.
    login(LUUser::Operator, false, QStringLiteral("op"));
    startModels();
    // The address is free, so a duplicate cannot be the cause of the -2 that follows. The same
    // code stands for both refusals.
    std::unique_ptr<LUDevice> device(
        newDevice(QStringLiteral("New"), QStringLiteral("127.0.0.8"), 1));
    QCOMPARE(devices()->addDevice(device.get()), -2);
    devices()->removeDevices({named("Door")});
    devices()->deleteDevices({devices()->index(1, 0)});
    LUDevice edited;
    edited = *named("Gate");
    edited.ID = named("Gate")->ID;
    edited.Name = QStringLiteral("Mine");
    QCOMPARE(devices()->modifyDevice(&edited), -1);
    LUDevice *virtualDevice = named("Virt");
    // The size is checked first because the next line reads element 0.
    QCOMPARE(virtualDevice->virtualChannels().size(), 1);
    QVERIFY(!devices()->removeVirtualChannel(virtualDevice, virtualDevice->virtualChannels()[0]));
    QCOMPARE(value(QStringLiteral("SELECT group_concat(Name) FROM TDevice")).toString(),
             QStringLiteral("Door,Gate,Virt"));
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM TVirtualChannel")).toInt(), 1);
    // Five refused calls give five equal messages: add, remove, delete, modify and the removal of
    // the virtual channel.
    QCOMPARE(takeToasts(), QStringList(5, languageText(1482)));
}

void TestDevicesModel::lanResultsMarkConfiguredDevices()
{
    seedDevices();
    startModels();
    LUOnlineDevicesModel *found = Service::getOnlineDevicesModel();
    // Address and port both match Door, so this result is marked as configured. The next one
    // shares only the address and is not.
    found->addSearchResult(searchRecord("127.0.0.1", 5001, 16));
    found->addSearchResult(
        searchRecord("127.0.0.1", 5003, 8, LUOnlineDevicesModel::SecondFamilyType));
    // A record cut short is dropped; an address that fills its field is cut
    // at the field's end.
    found->addSearchResult(searchRecord("127.0.0.1", 5001, 4).left(100));
    found->addSearchResult(searchRecord("127.000.000.100xx", 9, 1));
    // Four records were sent and the shortened one was dropped, which leaves three rows.
    QCOMPARE(found->rowCount(), 3);
    // Column 0 counts from 1, so row 0 shows 1.
    QCOMPARE(found->index(0, 0).data().toInt(), 1);
    QCOMPARE(found->index(0, 1).data().toString(), QStringLiteral("Yes"));
    QCOMPARE(found->index(1, 1).data().toString(), QStringLiteral("No"));
    QCOMPARE(found->index(0, 3).data().toInt(), 5001);
    QCOMPARE(found->index(0, 4).data().toUInt(), 16u);
    // The factory type comes from the record's device type: SecondFamilyType gives 1, the empty
    // type gives 0.
    QCOMPARE(found->deviceFromIndex(found->index(1, 0))->FactoryType, 1);
    QCOMPARE(found->deviceFromIndex(found->index(0, 0))->FactoryType, 0);
    // The 17 characters sent fill the 16-byte field, so the last x is lost and reading must stop
    // at the field's end without a terminator.
    QCOMPARE(found->index(2, 2).data().toString(), QStringLiteral("127.000.000.100x"));
    QCOMPARE(Service::getRetranslatedOnlineDevicesModel()->headerData(1, Qt::Horizontal,
                                                                      Qt::DisplayRole),
             QVariant(languageText(526)));
    // Clearing resets the model even when it is already empty, so two calls give two signals. In
    // this function the spy's name hides the fixture's reset().
    QSignalSpy reset(found, &QAbstractItemModel::modelReset);
    found->clear();
    found->clear();
    QCOMPARE(reset.count(), 2);
    QCOMPARE(found->rowCount(), 0);
}

// Start-up holds the loaded devices' logins back until its window is up,
// and those of devices added meanwhile (a tool that only writes rows never
// lets them go); then they go a few per turn of the event loop, each device
// once, and none for a device removed or already logging in meanwhile.
void TestDevicesModel::deferredLoginsComeFromTheEventLoop()
{
    constexpr int Devices = 20;
    for (int i = 0; i < Devices; ++i)
        addDevice(QStringLiteral("d%1").arg(i), QStringLiteral("127.0.0.%1").arg(i + 1), 5001, 1);
    addDevice(QStringLiteral("virtual"), QString(), 0, 0, true);
    // This must come before startModels(), or the loaded devices would begin to log in at once.
    LUDevicesModel::setLoginsDeferred(true);
    // The flag is static and outlives the models. The guard clears it even when a failed check
    // leaves the function early.
    const auto undefer = qScopeGuard([] { LUDevicesModel::setLoginsDeferred(false); });
    startModels();
    QList<LUDevice *> started;
    // Destroying the context ends the connection. It is declared after the list, so it goes first
    // and the lambda cannot write to a list that is gone.
    QObject context;
    connect(DeviceEvents::instance(), &DeviceEvents::loginStateChanged, &context,
            [&started](LUDevice *device) {
                if (device->getLoginState() == LUDevice::Connecting)
                    started << device;
            });
    QCOMPARE(devices()->addDevice(newDevice(QStringLiteral("added"), QStringLiteral("127.0.1.1"),
                                            5001)),
             0);
    // Turning the event loop alone must not release the logins; only startLogins() does.
    QCoreApplication::processEvents();
    for (LUDevice *device : devices()->devices())
        QCOMPARE(device->getLoginState(), int(LUDevice::Offline));
    QVERIFY(started.isEmpty());
    // 20 loaded devices and the added one make 21 pending logins. The virtual device is not
    // counted.
    QCOMPARE(devices()->pendingLogins(), Devices + 1);

    // Both devices are still waiting at this point: d3 is removed and d5 comes online by other
    // means, so neither may be started later.
    devices()->removeDevices({named("d3")});
    named("d5")->setLoginState(LUDevice::Online);
    started.clear();
    // The second call must not queue anything again. A device started twice would appear twice in
    // the names compared below.
    devices()->startLogins();
    devices()->startLogins();
    // Nothing before the event loop turns, a few per turn after.
    QVERIFY(started.isEmpty());
    QCoreApplication::processEvents();
    QVERIFY(!started.isEmpty());
    QVERIFY(started.size() <= LUDevicesModel::LoginsPerTurn);
    // Keeps turning the event loop until the queue is empty or the wait times out.
    QTRY_COMPARE(devices()->pendingLogins(), 0);
    QStringList names;
    for (const LUDevice *device : std::as_const(started))
        names << device->Name;
    // The order counts as well: loaded devices first, then the added one. That gives d0, d1, d2,
    // d4, d6 to d19 and added, 19 names in all.
    QStringList expected;
    for (int i = 0; i < Devices; ++i) {
        if (i != 3 && i != 5)
            expected << QStringLiteral("d%1").arg(i);
    }
    expected << QStringLiteral("added");
    QCOMPARE(names, expected);
    QCOMPARE(named("virtual")->getLoginState(), int(LUDevice::Offline));
}

// The moc output is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
OCELLUS_TEST_MAIN_GUI(TestDevicesModel)
#include "tst_devicesmodel.moc"
