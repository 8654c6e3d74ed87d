// Table access of the group tree, the device list and the virtual channels:
// bound statements, the device key rules, the schema upgrade and the
// encrypted device passwords.
#include "support/groupsfixture.h"

#include "data/devicepasswordcipher.h"
#include "data/devicetable.h"
#include "data/groupchanneltable.h"
#include "data/groupdevicetable.h"
#include "data/grouptable.h"
#include "data/lugroup.h"
#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"
#include "data/virtualchanneltable.h"
#include "device/ludevice.h"
#include "device/luvirtualchannel.h"
#include "support/testhome.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QTest>

#include <memory>

using namespace GroupsFixture;

// The table classes are called directly, without the models, and what they wrote is read back with
// plain SQL or a load call. Lists returned by a load belong to the test, which deletes them. The
// order of the slots matters: the upgrade test has to run first, because it needs the old table
// and the device row that initTestCase() prepares.
class TestGroupTables : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void factoryTypeIsAddedToOlderFiles();
    void namesWithQuotesRoundTrip();
    void numbersAreKeptIn16Bits();
    void insertRefusesTheSameKey_data();
    void insertRefusesTheSameKey();
    void modifyChecksOnlyAChangedKey();
    void passwordsAreStoredEncrypted();
    void clearPasswordOfAnOlderFileIsReadAndEncryptedOnSave();
    void virtualChannelsAreNumberedAndLoadedInOrder();
};

void TestGroupTables::initTestCase()
{
    setUp();
    // An older file: no FactoryType column and a device row already there.
    exec(QStringLiteral("ALTER TABLE TDevice DROP COLUMN FactoryType"));
    // The row is added after the column was dropped, so it carries no FactoryType at all and the
    // upgrade must fill one in.
    exec(QStringLiteral("INSERT INTO TDevice(Name, Address, Port, ChannelNum) "
                        "VALUES('old', '127.0.0.9', 80, 4)"));
}

// TDevice is left alone here on purpose of the first test, whose old row would otherwise be lost.
// Tests that need an empty device table clear it themselves.
void TestGroupTables::init()
{
    exec(QStringLiteral("DELETE FROM TGroup"));
    exec(QStringLiteral("DELETE FROM TVirtualChannel"));
}

void TestGroupTables::factoryTypeIsAddedToOlderFiles()
{
    DeviceTable table;
    // Using the table class is what brings the missing column back; nothing else in this test
    // touches the schema before the checks. The old row must then load with 0.
    const QList<LUDevice *> devices = table.loadDevices();
    QCOMPARE(devices.size(), 1);
    QCOMPARE(devices[0]->FactoryType, 0);
    QCOMPARE(value(QStringLiteral("SELECT FactoryType FROM TDevice")).toInt(), 0);
    qDeleteAll(devices);
    exec(QStringLiteral("DELETE FROM TDevice"));
}

void TestGroupTables::namesWithQuotesRoundTrip()
{
    // Pasted into a statement, this name would end the string and start another command. As a
    // bound value it is stored and read back letter for letter.
    const QString name = QStringLiteral("O'Brien \"east\"; DROP TABLE TGroup; --");
    LUGroup group(name, 0, nullptr);
    // The insert writes the new row's ID into the object. The node below needs the group's ID, and
    // the channel needs the node's, so the three inserts cannot change places.
    QVERIFY(GroupTable().insertGroup(&group));
    QVERIFY(group.ID > 0);
    LUGroupDevice node(nullptr);
    node.Name = name;
    node.GroupID = group.ID;
    node.DeviceID = addDevice(name, QStringLiteral("127.0.0.1"), 81, 1);
    QVERIFY(GroupDeviceTable().insertGroupDevice(&node));
    LUGroupChannel channel(name, 3, node.ID, 0, nullptr);
    QVERIFY(GroupChannelTable().insertChannel(&channel));

    const QList<LUGroup *> groups = GroupTable().loadGroups();
    QCOMPARE(groups.size(), 1);
    QCOMPARE(groups[0]->Name, name);
    const QList<LUGroupDevice *> nodes = GroupDeviceTable().loadGroupDevices(groups[0]);
    QCOMPARE(nodes.size(), 1);
    QCOMPARE(nodes[0]->Name, name);
    const QList<LUGroupChannel *> channels = GroupChannelTable().loadChannels(nodes[0]);
    QCOMPARE(channels.size(), 1);
    QCOMPARE(channels[0]->Name, name);
    QCOMPARE(channels[0]->NO, quint16(3));
    // Children are deleted before their parents. The other way round, anything owned by its parent
    // would be deleted twice.
    qDeleteAll(channels);
    qDeleteAll(nodes);
    qDeleteAll(groups);
}

void TestGroupTables::numbersAreKeptIn16Bits()
{
    // The tables take the wide numbers as they are; they are cut to 16 bits on loading. 70000 -
    // 65536 gives 4464, 65537 gives 1 and 65543 gives 7.
    const qint64 group = addGroup(QStringLiteral("g"), 70000);
    const qint64 device = addDevice(QStringLiteral("d"), QStringLiteral("127.0.0.1"), 80, 1);
    const qint64 node = addGroupDevice(group, device, QStringLiteral("d"), 0);
    addChannel(node, QStringLiteral("c"), 65537, 65536 + 7);
    const QList<LUGroup *> groups = GroupTable().loadGroups();
    QCOMPARE(groups[0]->OrderNum, quint16(70000 - 65536));
    // loadAllChannels() groups the channels by the ID of their node, so one query serves the whole
    // tree and each node picks its own list.
    const auto channels = GroupChannelTable().loadAllChannels().value(node);
    QCOMPARE(channels.size(), 1);
    QCOMPARE(channels[0]->NO, quint16(1));
    QCOMPARE(channels[0]->OrderNum, quint16(7));
    qDeleteAll(channels);
    qDeleteAll(groups);
}

namespace {
// Builds a device that is not stored yet. Its row ID is filled in by insertDevice(), which is why
// the tests read it only after an insert.
std::unique_ptr<LUDevice> makeDevice(const QString &name, const QString &address, int port,
                                     const QString &cloud = QString(), bool isVirtual = false)
{
    auto made = std::make_unique<LUDevice>();
    made->Name = name;
    made->Address = address;
    made->Port = quint16(port);
    // In a device this field holds the cloud ID as text. In LUGroupDevice the field of the same
    // name holds the row ID of a device.
    made->DeviceID = cloud;
    made->IsVirtualDevice = isVirtual;
    made->ChannelNum = 4;
    return made;
}
} // namespace

void TestGroupTables::insertRefusesTheSameKey_data()
{
    QTest::addColumn<QString>("secondName");
    QTest::addColumn<QString>("secondAddress");
    QTest::addColumn<int>("secondPort");
    QTest::addColumn<QString>("secondCloud");
    // Applies to both devices of the row: the pair is either virtual or real, never mixed.
    QTest::addColumn<bool>("virtualPair");
    QTest::addColumn<QString>("firstCloud");
    QTest::addColumn<int>("expected");
    // First device: "A", 127.0.0.1:8000 (cloud ID and virtual flag per row).
    QTest::newRow("same address and port")
        << "B"
        << "127.0.0.1" << 8000 << "" << false << "" << int(DeviceTable::Duplicate);
    QTest::newRow("same address, other port")
        << "B"
        << "127.0.0.1" << 8001 << "" << false << "" << int(DeviceTable::Done);
    // Address and port both differ, so the equal cloud ID alone makes the second device a
    // duplicate.
    QTest::newRow("equal cloud IDs")
        << "B"
        << "127.0.0.2" << 9000 << "P2P-1" << false << "P2P-1" << int(DeviceTable::Duplicate);
    // The address and port are those of the first device, but the second has a cloud ID and the
    // first has none, so they count as two devices.
    QTest::newRow("cloud ID never compared by address")
        << "B"
        << "127.0.0.1" << 8000 << "P2P-2" << false << "" << int(DeviceTable::Done);
    // Virtual devices have no address to compare, so the name is their key. Real devices are not
    // held to that, as the next row shows.
    QTest::newRow("virtual devices with one name")
        << "A"
        << "" << 0 << "" << true << "" << int(DeviceTable::Duplicate);
    QTest::newRow("real devices may share a name")
        << "A"
        << "127.0.0.3" << 8000 << "" << false << "" << int(DeviceTable::Done);
}

void TestGroupTables::insertRefusesTheSameKey()
{
    QFETCH(QString, secondName);
    QFETCH(QString, secondAddress);
    QFETCH(int, secondPort);
    QFETCH(QString, secondCloud);
    QFETCH(bool, virtualPair);
    QFETCH(QString, firstCloud);
    QFETCH(int, expected);
    // Runs for each data row, since init() does not clear the devices and the count below expects
    // only this pair.
    exec(QStringLiteral("DELETE FROM TDevice"));
    auto first =
        makeDevice(QStringLiteral("A"), virtualPair ? QString() : QStringLiteral("127.0.0.1"),
                   virtualPair ? 0 : 8000, firstCloud, virtualPair);
    QCOMPARE(DeviceTable().insertDevice(first.get()), int(DeviceTable::Done));
    auto second = makeDevice(secondName, secondAddress, secondPort, secondCloud, virtualPair);
    QCOMPARE(DeviceTable().insertDevice(second.get()), expected);
    // A refused device must leave no row behind: 2 rows when the second was stored, otherwise 1.
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM TDevice")).toInt(),
             expected == DeviceTable::Done ? 2 : 1);
}

void TestGroupTables::modifyChecksOnlyAChangedKey()
{
    exec(QStringLiteral("DELETE FROM TDevice"));
    auto a = makeDevice(QStringLiteral("A"), QStringLiteral("127.0.0.1"), 8000);
    auto b = makeDevice(QStringLiteral("B"), QStringLiteral("127.0.0.1"), 8001);
    QCOMPARE(DeviceTable().insertDevice(a.get()), 0);
    QCOMPARE(DeviceTable().insertDevice(b.get()), 0);

    b->User = QStringLiteral("operator");
    // Address and port are unchanged and therefore not checked again. A plain search for the key
    // would find B's own row and refuse it as a duplicate.
    QCOMPARE(DeviceTable().modifyDevice(b.get()), int(DeviceTable::Done));
    QCOMPARE(value(QStringLiteral("SELECT User FROM TDevice WHERE ID = ?"), {b->ID}).toString(),
             QStringLiteral("operator"));

    b->Port = 8000;
    QCOMPARE(DeviceTable().modifyDevice(b.get()), int(DeviceTable::Duplicate));
    QCOMPARE(value(QStringLiteral("SELECT Port FROM TDevice WHERE ID = ?"), {b->ID}).toInt(), 8001);

    exec(QStringLiteral("DELETE FROM TDevice WHERE ID = ?"), {a->ID});
    a->Name = QStringLiteral("gone");
    // The row was deleted, so the update meets nothing to change. That counts as an error and not
    // as success with no rows touched.
    QCOMPARE(DeviceTable().modifyDevice(a.get()), int(DeviceTable::DatabaseError));
}

void TestGroupTables::passwordsAreStoredEncrypted()
{
    exec(QStringLiteral("DELETE FROM TDevice"));
    auto a = makeDevice(QStringLiteral("A"), QStringLiteral("127.0.0.1"), 8000);
    a->Password = QStringLiteral("s3cr'et pass");
    QCOMPARE(DeviceTable().insertDevice(a.get()), 0);
    // Read with plain SQL, since loadDevices() would already hand back the clear text.
    const QString stored =
        value(QStringLiteral("SELECT Password FROM TDevice WHERE ID = ?"), {a->ID}).toString();
    QVERIFY(stored.startsWith(DevicePasswordCipher::Prefix));
    QVERIFY(!stored.contains(QStringLiteral("s3cr")));

    const QFileInfo key(DevicePasswordCipher::keyFilePath());
    QVERIFY(key.exists());
    QCOMPARE(key.size(), 32);
    // The mask picks out the rights of group and others, and the result must be empty: only the
    // owner may read or write the key.
    QCOMPARE(key.permissions() &
                 (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
             QFile::Permissions());

    // Two saves of one password differ (fresh nonce); both read back.
    a->Name = QStringLiteral("A2");
    // Only the name was changed, but the save encrypts the password again, so the stored text must
    // be a new one.
    QCOMPARE(DeviceTable().modifyDevice(a.get()), 0);
    QVERIFY(
        value(QStringLiteral("SELECT Password FROM TDevice WHERE ID = ?"), {a->ID}).toString() !=
        stored);
    const QList<LUDevice *> loaded = DeviceTable().loadDevices();
    QCOMPARE(loaded.size(), 1);
    QCOMPARE(loaded[0]->Password, QStringLiteral("s3cr'et pass"));
    qDeleteAll(loaded);

    // A stored value that was tampered with does not pass as a password.
    QByteArray bytes =
        QByteArray::fromBase64(stored.mid(DevicePasswordCipher::Prefix.size()).toLatin1());
    // Flips the lowest bit of the last byte, the smallest possible change. The value still has a
    // valid prefix and valid Base64, so only the check inside the decryption can notice it.
    bytes[bytes.size() - 1] = char(bytes.at(bytes.size() - 1) ^ 1);
    const QString tampered = DevicePasswordCipher::Prefix + QString::fromLatin1(bytes.toBase64());
    // Starts with some text, so that the empty result proves decrypt() clears the output when it
    // fails.
    QString out = QStringLiteral("x");
    QVERIFY(!DevicePasswordCipher::decrypt(tampered, &out));
    QVERIFY(out.isEmpty());
}

void TestGroupTables::clearPasswordOfAnOlderFileIsReadAndEncryptedOnSave()
{
    exec(QStringLiteral("DELETE FROM TDevice"));
    const qint64 id = addDevice(QStringLiteral("old"), QStringLiteral("127.0.0.5"), 80, 4);
    exec(QStringLiteral("UPDATE TDevice SET Password = 'plain' WHERE ID = ?"), {id});
    QList<LUDevice *> loaded = DeviceTable().loadDevices();
    // A stored value without the prefix is taken as clear text and loaded unchanged.
    QCOMPARE(loaded[0]->Password, QStringLiteral("plain"));
    // Nothing was edited, yet this save is enough to replace the clear text with the encrypted
    // form.
    QCOMPARE(DeviceTable().modifyDevice(loaded[0]), 0);
    const QString stored =
        value(QStringLiteral("SELECT Password FROM TDevice WHERE ID = ?"), {id}).toString();
    QVERIFY(stored.startsWith(DevicePasswordCipher::Prefix));
    qDeleteAll(loaded);
}

void TestGroupTables::virtualChannelsAreNumberedAndLoadedInOrder()
{
    exec(QStringLiteral("DELETE FROM TDevice"));
    const qint64 real = addDevice(QStringLiteral("real"), QStringLiteral("127.0.0.1"), 80, 8);
    LUDevice virtualDevice;
    virtualDevice.ID = addDevice(QStringLiteral("v1"), QString(), 0, 3, true);
    for (int no : {5, 6, 7}) {
        auto *channel = new LUVirtualChannel;
        channel->RealDeviceID = real;
        channel->ChannelNo = no;
        // All three channels get the same wrong row number on purpose. insertChannels() must
        // number them by their place in the list, so 5, 6 and 7 are stored with rows 0, 1 and 2.
        channel->RowNo = 9;
        channel->VirtualDeviceID = virtualDevice.ID;
        virtualDevice.appendVirtualChannel(channel);
    }
    QVERIFY(VirtualChannelTable().insertChannels(&virtualDevice));
    QCOMPARE(
        rows(QStringLiteral("SELECT ChannelNo, RowNo FROM TVirtualChannel ORDER BY ChannelNo")),
        QStringLiteral("5|0;6|1;7|2"));

    // Stored out of order, loaded by RowNo.
    exec(QStringLiteral("DELETE FROM TVirtualChannel"));
    LUDevice other;
    other.ID = addDevice(QStringLiteral("v2"), QString(), 0, 3, true);
    // The row numbers 2, 0 and 1 differ from the order of insertion, so loading by row must give
    // 21, 22, 20 and not 20, 21, 22.
    addVirtualChannel(other.ID, real, 20, 2);
    addVirtualChannel(other.ID, real, 21, 0);
    addVirtualChannel(other.ID, real, 22, 1);
    const QList<LUVirtualChannel *> loaded = VirtualChannelTable().load(&other);
    QCOMPARE(loaded.size(), 3);
    QCOMPARE(loaded[0]->ChannelNo, 21);
    QCOMPARE(loaded[1]->ChannelNo, 22);
    QCOMPARE(loaded[2]->ChannelNo, 20);
    // Loading fills in only what the table holds. The pointer stays empty although the real device
    // has a row, so linking the two is up to the caller.
    QVERIFY(!loaded[0]->realDevice);

    // A channel that was never stored deletes nothing and succeeds.
    LUVirtualChannel unstored;
    QVERIFY(VirtualChannelTable().removeById(&unstored));
    // The three rows stored above are all still there, so the call without a stored row did not
    // remove one of them by mistake.
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM TVirtualChannel")).toInt(), 3);
    qDeleteAll(loaded);
}

OCELLUS_TEST_MAIN_GUI(TestGroupTables)
#include "tst_grouptables.moc"
