// A virtual device's channel list: what adding refuses and appends (large
// recorders included), and how removals, saves, loads and channel counts
// reach the database through the distributor.
#include "support/groupsfixture.h"
#include "support/testhome.h"

#include "data/dataservices.h"
#include "data/ludevicesmodel.h"
#include "data/lugroup.h"
#include "data/lugroupdevice.h"
#include "data/lugroupsmodel.h"
#include "data/luuser.h"
#include "device/ludevice.h"
#include "device/luvirtualchannel.h"
#include "distributor/devmsgdistributor.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace GroupsFixture;

namespace {

// Reads the running devices model, so startModels() has to come first. Repeated calls with one id
// give the same object, which is why tests can change it here and compare pointers later.
LUDevice *stored(qint64 id)
{
    return Service::getDevicesModel()->deviceById(id);
}

// Keeps list order, so comparing the result checks the order of the entries as well as their
// content.
QList<int> numbers(const QList<LUVirtualChannel *> &channels)
{
    QList<int> result;
    for (const LUVirtualChannel *channel : channels)
        result << channel->ChannelNo;
    return result;
}

// Both ends are included: range(0, 62) holds 63 numbers. A last below first gives an empty list.
QList<int> range(int first, int last)
{
    QList<int> result;
    for (int n = first; n <= last; ++n)
        result << n;
    return result;
}

// Gives one "ChannelNo|RowNo" pair per entry, joined by ';'. Sorting by RowNo keeps the text
// stable and lets a gap in the row numbers show, as in "0|0;4|2".
QString storedChannels(qint64 virtualId)
{
    return rows(QStringLiteral("SELECT ChannelNo, RowNo FROM TVirtualChannel "
                               "WHERE VirtualDeviceID = ? ORDER BY RowNo"),
                {virtualId});
}

} // namespace

class TestVirtualChannels : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { setUp(); }
    // Qt Test calls this after each data row too, so every row has to build its own login, devices
    // and models.
    void cleanup() { reset(); }

    void addVirtualChannels_data();
    void addVirtualChannels();
    void removeMarked_data();
    void removeMarked();
    void saveTakesNewAndMovedChannels();
    void saveChannelNum_data();
    void saveChannelNum();
    void channelCountsOfAFleet_data();
    void channelCountsOfAFleet();
};

void TestVirtualChannels::addVirtualChannels_data()
{
    // -1 stands for no real device at all: the test then passes a null pointer.
    QTest::addColumn<int>("realChannels");
    QTest::addColumn<QList<int>>("held");   // channels of the real device already in
    QTest::addColumn<int>("othersHeld");    // entries of another device
    // A channel number counted from 0, or -1 to ask for the whole device.
    QTest::addColumn<int>("channel");
    // The number of entries appended, or a refusal: -1 for no device or a channel it lacks, -2 for
    // a full list, -3 for a device wholly present, -4 for a channel already present.
    QTest::addColumn<int>("result");
    QTest::addColumn<QList<int>>("appended");

    QTest::newRow("no real device") << -1 << QList<int>() << 0 << -1 << -1 << QList<int>();
    // Channel 0 exists and is not held, so the 64 entries of the other device are the only reason
    // to refuse.
    QTest::newRow("list full") << 4 << QList<int>() << 64 << 0 << -2 << QList<int>();
    QTest::newRow("channel the device lacks") << 4 << QList<int>() << 0 << 4 << -1 << QList<int>();
    QTest::newRow("channel 70 of a 128-channel recorder")
        << 128 << QList<int>() << 0 << 70 << 1 << QList<int>{70};
    QTest::newRow("channel 70 present") << 128 << QList<int>{70} << 0 << 70 << -4 << QList<int>();
    // Both -3 and -4 could fit here; asking for a single channel has to give -4.
    QTest::newRow("present channel of a fully held device is 'present'")
        << 2 << QList<int>{0, 1} << 0 << 1 << -4 << QList<int>();
    // Held as 1, 0 to show that the order of the entries doesn't matter for "wholly present".
    QTest::newRow("whole device already in") << 2 << QList<int>{1, 0} << 0 << -1 << -3
                                             << QList<int>();
    // With a 64-bit mask channel 65 would land on bit 1 and hide channel 1.
    QTest::newRow("held channel 65 hides no low channel")
        << 128 << QList<int>{65} << 0 << -1 << 63 << range(0, 62);
    // 60 entries of the other device and channel 1 make 61 of 64, which leaves room for three: 0,
    // 2 and 3, with the held 1 skipped.
    QTest::newRow("whole device fills what is left")
        << 128 << QList<int>{1} << 60 << -1 << 3 << QList<int>{0, 2, 3};
}

void TestVirtualChannels::addVirtualChannels()
{
    QFETCH(int, realChannels);
    QFETCH(QList<int>, held);
    QFETCH(int, othersHeld);
    QFETCH(int, channel);
    QFETCH(int, result);
    QFETCH(QList<int>, appended);

    LUDevice other;
    other.ID = 7;
    // Large enough that each of the up to 64 filler channels exists on this device.
    other.ChannelNum = 128;
    std::unique_ptr<LUDevice> real;
    if (realChannels >= 0) {
        real = std::make_unique<LUDevice>();
        real->ID = 3;
        real->ChannelNum = quint32(realChannels);
    }
    LUDevice virt;
    virt.ID = 11;
    virt.IsVirtualDevice = true;
    for (int n = 0; n < othersHeld; ++n)
        QCOMPARE(virt.addVirtualChannels(&other, n), 1);
    for (int n : held)
        QCOMPARE(virt.addVirtualChannels(real.get(), n), 1);
    // Serves as a count and as the list position where new entries start, so it also relies on
    // ChannelNum matching the list's length.
    const int before = int(virt.ChannelNum);

    QList<LUVirtualChannel *> added;
    QCOMPARE(virt.addVirtualChannels(real.get(), channel, &added), result);
    QCOMPARE(numbers(added), appended);
    QCOMPARE(int(virt.ChannelNum), before + appended.size());
    QCOMPARE(virt.virtualChannels().mid(before), added);
    // A refused call leaves this list empty, so real is not dereferenced in the row where it is
    // null.
    for (const LUVirtualChannel *entry : added) {
        QCOMPARE(entry->VirtualDeviceID, virt.ID);
        QCOMPARE(entry->RealDeviceID, real->ID);
        QCOMPARE(entry->realDevice.data(), real.get());
        // Adding changes only the object in memory; an entry gets its database ID when it is
        // saved.
        QCOMPARE(entry->ID, qint64(-1));
    }
}

void TestVirtualChannels::removeMarked_data()
{
    QTest::addColumn<bool>("deviceRight");
    QTest::addColumn<QString>("rowsAfter");
    QTest::addColumn<QList<int>>("listAfter");

    // Removal leaves the other row numbers alone: channel 4 keeps RowNo 2 although RowNo 1 is
    // gone.
    QTest::newRow("removed") << true << QStringLiteral("0|0;4|2") << QList<int>{0, 4};
    QTest::newRow("refused without the device right")
        << false << QStringLiteral("0|0;2|1;4|2") << QList<int>{0, 2, 4};
}

void TestVirtualChannels::removeMarked()
{
    QFETCH(bool, deviceRight);
    QFETCH(QString, rowsAfter);
    QFETCH(QList<int>, listAfter);

    login(deviceRight ? LUUser::SuperUser : LUUser::Operator, deviceRight);
    const qint64 dvr = addDevice(QStringLiteral("dvr"), QStringLiteral("127.0.0.1"), 1, 8);
    const qint64 virtualId = addDevice(QStringLiteral("v"), QString(), 0, 3, true);
    addVirtualChannel(virtualId, dvr, 0, 0);
    // The row's ID is kept because the group's channel below refers to it.
    const qint64 marked = addVirtualChannel(virtualId, dvr, 2, 1);
    addVirtualChannel(virtualId, dvr, 4, 2);
    const qint64 group = addGroup(QStringLiteral("G"), 0);
    const qint64 node = addGroupDevice(group, virtualId, QStringLiteral("v"), 0);
    addChannel(node, QStringLiteral("shown"), 2, 0, marked);
    startModels();

    LUDevice *device = stored(virtualId);
    // Takes the position in the list, not the channel number: position 1 holds channel 2.
    device->markVirtualChannel(1, true);
    device->markVirtualChannel(7, true); // out of range: nothing
    device->removeMarkedVirtualChannels();

    QCOMPARE(storedChannels(virtualId), rowsAfter);
    QCOMPARE(numbers(device->virtualChannels()), listAfter);
    QCOMPARE(int(device->ChannelNum), listAfter.size());
    // This holds for the refused row as well: all three entries stay, but the mark must not linger
    // for a later removal.
    for (const LUVirtualChannel *entry : device->virtualChannels())
        QVERIFY(!entry->removeMark);
    const LUGroupDevice *shownIn =
        Service::getGroupsModel()->groups().first()->groupDevices().first();
    // A successful removal also takes the channel out of the group that shows it; a refused one
    // leaves it there.
    QCOMPARE(shownIn->channels().size(), deviceRight ? 0 : 1);
}

void TestVirtualChannels::saveTakesNewAndMovedChannels()
{
    login(LUUser::SuperUser);
    const qint64 dvr = addDevice(QStringLiteral("dvr"), QStringLiteral("127.0.0.1"), 1, 8);
    const qint64 big = addDevice(QStringLiteral("big"), QStringLiteral("127.0.0.1"), 2, 128);
    const qint64 virtualId = addDevice(QStringLiteral("v"), QString(), 0, 3, true);
    addVirtualChannel(virtualId, dvr, 0, 0);
    addVirtualChannel(virtualId, dvr, 2, 1);
    addVirtualChannel(virtualId, dvr, 4, 2);
    startModels();
    LUDevice *device = stored(virtualId);

    // The dialog's copy drops channel 2 (the stored one is marked) and takes
    // channel 70 of the large recorder.
    auto copy = std::make_unique<LUDevice>(*device);
    copy->removeVirtualChannel(1);
    device->markVirtualChannel(1, true);
    QList<LUVirtualChannel *> added;
    QCOMPARE(copy->addVirtualChannels(stored(big), 70, &added), 1);
    // A QPointer turns null when its object is deleted, so it can tell whether the entry outlives
    // the copy.
    const QPointer<LUVirtualChannel> fresh = added.first();

    // The marked entry goes first; the save then adds the new one and closes the gap, moving
    // channel 4 from RowNo 2 to 1.
    device->removeMarkedVirtualChannels();
    device->saveVirtualChannels(copy.get());
    copy.reset();

    // The copy is destroyed by now, so the entry must have passed to the stored device instead of
    // dying with the copy.
    QVERIFY(fresh);
    QVERIFY(fresh->ID > 0);
    QCOMPARE(storedChannels(virtualId), QStringLiteral("0|0;4|1;70|2"));
    QCOMPARE(numbers(device->virtualChannels()), (QList<int>{0, 4, 70}));
    QCOMPARE(device->virtualChannels().last(), fresh.data());
    QCOMPARE(device->ChannelNum, 3u);

    // A separate object with just the ID and the virtual flag shows what the database holds,
    // independent of the lists in memory.
    LUDevice reloaded;
    reloaded.ID = virtualId;
    reloaded.IsVirtualDevice = true;
    reloaded.loadVirtualChannels();
    QCOMPARE(numbers(reloaded.virtualChannels()), (QList<int>{0, 4, 70}));
    QCOMPARE(reloaded.virtualChannels().last()->realDevice.data(), stored(big));
    QCOMPARE(reloaded.ChannelNum, 3u);
}

void TestVirtualChannels::saveChannelNum_data()
{
    QTest::addColumn<bool>("rowStored");
    QTest::addColumn<bool>("zeroChannel");
    // The values the change signal carries, in order; empty when no signal may come.
    QTest::addColumn<QVariantList>("announced");

    QTest::newRow("stored") << true << false << QVariantList{9};
    // With a zero channel the signal carries -2, while the table still gets the real count, 9.
    QTest::newRow("zero channel") << true << true << QVariantList{-2};
    QTest::newRow("row gone") << false << false << QVariantList();
}

void TestVirtualChannels::saveChannelNum()
{
    QFETCH(bool, rowStored);
    QFETCH(bool, zeroChannel);
    QFETCH(QVariantList, announced);

    login(LUUser::SuperUser);
    const qint64 id = addDevice(QStringLiteral("dvr"), QStringLiteral("127.0.0.1"), 1, 4);
    startModels();
    LUDevice *device = stored(id);
    // Deleted after the models loaded, so the device object still exists but its update finds no
    // row.
    if (!rowStored)
        exec(QStringLiteral("DELETE FROM TDevice WHERE ID = ?"), {id});
    device->ChannelNum = 9;
    device->zeroChannel = zeroChannel ? 1 : 0;
    QSignalSpy spy(device, &LUDevice::updataChannelNum);

    device->saveChannelNum();
    // saveChannelNum() only queues the count; this writes the queue at once, so the test needn't
    // wait for the batch.
    Service::getDevMsgDistributor()->storeQueuedChannelCounts();

    QVariantList seen;
    for (const QList<QVariant> &call : spy)
        seen << call.first();
    QCOMPARE(seen, announced);
    if (rowStored)
        QCOMPARE(value(QStringLiteral("SELECT ChannelNum FROM TDevice WHERE ID = ?"), {id}).toInt(),
                 9);
}

void TestVirtualChannels::channelCountsOfAFleet_data()
{
    QTest::addColumn<bool>("modelsStay");
    QTest::newRow("written together, then announced") << true;
    QTest::newRow("models gone before the batch") << false;
}

// Counts reported together are written together: every one lands, a
// device's later count after its earlier one, and the models going away
// before the batch loses none.
void TestVirtualChannels::channelCountsOfAFleet()
{
    QFETCH(bool, modelsStay);
    constexpr int Fleet = 40;

    login(LUUser::SuperUser);
    QList<qint64> ids;
    for (int i = 0; i < Fleet; ++i)
        ids << addDevice(QStringLiteral("cam%1").arg(i), QStringLiteral("127.0.0.1"), 2000 + i, 1);
    startModels();
    // QSignalSpy can't be copied, so the list holds shared pointers.
    QList<std::shared_ptr<QSignalSpy>> spies;
    for (int i = 0; i < Fleet; ++i) {
        LUDevice *device = stored(ids.at(i));
        spies << std::make_shared<QSignalSpy>(device, &LUDevice::updataChannelNum);
        // Cycles through 4, 5 and 6, so a count written to a neighbouring device would show.
        device->ChannelNum = quint32(4 + i % 3);
        device->saveChannelNum();
    }
    LUDevice *first = stored(ids.first());
    first->ChannelNum = 16;
    first->saveChannelNum();
    // The first device's second count is queued beside its earlier one, not merged with it: 40 + 1
    // = 41.
    QCOMPARE(Service::getDevMsgDistributor()->queuedChannelCounts(), Fleet + 1);

    if (modelsStay) {
        // Nothing flushes the queue here; the distributor has to write the batch by itself. The
        // first device's second count was queued last, so once it is announced the others must
        // have been too.
        QTRY_COMPARE_WITH_TIMEOUT(spies.first()->size(), 2, 5000);
        for (int i = 1; i < Fleet; ++i)
            QCOMPARE(spies.at(i)->size(), 1);
        QCOMPARE(spies.first()->at(1).first().toInt(), 16);
    } else {
        // No wait follows, so the queued counts must be in the table when this returns. The spies
        // are left alone from here on, as their devices go with the models.
        stopModels();
    }
    QStringList expected;
    // Follows the order the devices were added in, which matches ORDER BY ID as long as IDs rise
    // with each insert.
    for (int i = 0; i < Fleet; ++i)
        expected << QStringLiteral("%1|%2").arg(ids.at(i)).arg(i == 0 ? 16 : 4 + i % 3);
    QCOMPARE(rows(QStringLiteral("SELECT ID, ChannelNum FROM TDevice ORDER BY ID")),
             expected.join(QLatin1Char(';')));
}

OCELLUS_TEST_MAIN(TestVirtualChannels)
#include "tst_virtualchannels.moc"
