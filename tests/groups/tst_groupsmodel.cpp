// The group tree model: loading a seeded database, what the rows show,
// adding, naming, renaming and removing nodes, and a restart.
#include "support/groupsfixture.h"

#include "core/iconpath.h"
#include "core/languagetable.h"
#include "data/dataservices.h"
#include "data/lucuruserright.h"
#include "data/ludevicesmodel.h"
#include "data/lugroup.h"
#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"
#include "data/lugroupsmodel.h"
#include "data/luuser.h"
#include "device/ludevice.h"
#include "support/testhome.h"

#include <QGuiApplication>
#include <QIcon>
#include <QSignalSpy>
#include <QTest>

using namespace GroupsFixture;

namespace {
// Row IDs handed back by the insert helpers, so that a test can bind them in its own SQL, as the
// checks with WHERE GroupID = ? do.
struct Seed
{
    qint64 door = 0, gate = 0, virt = 0, lobby = 0, yard = 0;
};

// Door (16 channels) and Gate (4) are real; Virt borrows Door's channel 2,
// Gate's channel 0 and channel 1 of a device that no longer exists.
Seed seedModel()
{
    // Parents go in before children, because each later insert needs the ID returned by an earlier
    // one: devices, then virtual channels, groups, group devices and group channels.
    Seed s;
    s.door = addDevice(QStringLiteral("Door"), QStringLiteral("127.0.0.1"), 5001, 16);
    s.gate = addDevice(QStringLiteral("Gate"), QStringLiteral("127.0.0.2"), 5002, 4);
    s.virt = addDevice(QStringLiteral("Virt"), QString(), 0, 3, true);
    const qint64 v0 = addVirtualChannel(s.virt, s.door, 2, 0);
    const qint64 v1 = addVirtualChannel(s.virt, s.gate, 0, 1);
    // No device added here has the ID 9999, so this channel finds no real device when the models
    // load.
    const qint64 v2 = addVirtualChannel(s.virt, 9999, 1, 2);
    s.lobby = addGroup(QStringLiteral("Lobby"), 0);
    s.yard = addGroup(QStringLiteral("Yard"), 1);
    const qint64 doorInLobby = addGroupDevice(s.lobby, s.door, QStringLiteral("Door"), 0);
    // The name counts from 1 and the stored number from 0: c = 0 gives the text for channel 1 with
    // number 0. Number and order are equal here.
    for (int c = 0; c < 4; ++c)
        addChannel(doorInLobby, languageText(477).arg(c + 1), c, c);
    const qint64 virtInLobby = addGroupDevice(s.lobby, s.virt, QStringLiteral("Virt"), 1);
    // These three rows all store channel number 0. The link to the virtual channel row (v0, v1,
    // v2) supplies the real number, so Door_3 loads with number 2.
    addChannel(virtInLobby, QStringLiteral("Door_3"), 0, 0, v0);
    addChannel(virtInLobby, QStringLiteral("Gate_1"), 0, 1, v1);
    addChannel(virtInLobby, QStringLiteral("Lost_2"), 0, 2, v2);
    const qint64 gateInYard = addGroupDevice(s.yard, s.gate, QStringLiteral("Gate"), 0);
    for (int c = 0; c < 4; ++c)
        addChannel(gateInYard, languageText(477).arg(c + 1), c, c);
    // Door now sits in both groups, which lets the rename test prove that one rename reaches two
    // nodes. It has only its first channel here, so other Door channels can still be imported into
    // Yard.
    const qint64 doorInYard = addGroupDevice(s.yard, s.door, QStringLiteral("Door"), 1);
    addChannel(doorInYard, languageText(477).arg(1), 0, 0);
    return s;
}

// QIcon has no equality operator, so icons are compared by the pixels they render. Both overloads
// use 16 by 16, as images of different sizes would never be equal.
QImage iconPicture(const QVariant &icon)
{
    return icon.value<QIcon>().pixmap(16, 16).toImage();
}

QImage iconPicture(const char *name)
{
    return QIcon(iconPath(QLatin1String(name))).pixmap(16, 16).toImage();
}

} // namespace

// The tests put rows into the tables first and call startModels() afterwards, because the tree is
// built from what is stored at that moment. A test that needs another user logs in between these
// two steps. Most results are compared through treeText(), which writes the tree as
// Group[Device(channel,channel),Device(channel)];Group[...], so one string checks names, nesting
// and order together.
class TestGroupsModel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void emptyDatabaseGivesNoRows();
    void seededTreeLoads();
    void rowsShowRolesIconsAndTooltips();
    void aVirtualChannelWhoseDeviceIsGoneIsOffline();
    void nodesLetGoOfADeviceThatGoes();
    // Qt Test finds a data function by its name: the test's own name followed by _data. Renaming
    // one of the two without the other breaks the pairing.
    void importDeviceNamesItsChannels_data();
    void importDeviceNamesItsChannels();
    void importVirtualDeviceBorrowsNames();
    void importChannelRules_data();
    void importChannelRules();
    void renamingADeviceRenamesItEverywhere();
    void renameRefusals();
    void removalsLetGoOfEverything();
    void anOperatorWithoutTheGroupRightChangesNothing();
    void administratorGetsRightsOnNewChannels();
    void everythingSurvivesARestart();
};

void TestGroupsModel::initTestCase()
{
    setUp();
}

// Qt Test runs this before each test function and again before each data row, so no row sees the
// tree left by the row before it. The super user is the default; tests about rights log in again
// as someone else.
void TestGroupsModel::init()
{
    reset();
    login(LUUser::SuperUser);
}

// Qt Test also calls this after a failed check, which returns early from the test body, so
// cleaning up does not depend on a test reaching its last line.
void TestGroupsModel::cleanup()
{
    reset();
}

void TestGroupsModel::emptyDatabaseGivesNoRows()
{
    startModels();
    QCOMPARE(groups()->rowCount(), 0);
    QVERIFY(!groups()->firstGroupIndex().isValid());
    QSignalSpy changed(groups(), &QAbstractItemModel::dataChanged);
    // With no rows there is no valid index to name in dataChanged, so a refresh of the empty tree
    // must stay silent.
    groups()->refreshAll();
    QCOMPARE(changed.count(), 0);
}

void TestGroupsModel::seededTreeLoads()
{
    seedModel();
    startModels();
    // %1 to %4 are the default names of channels 1 to 4. They serve Door and Gate alike, since
    // both were seeded with the same texts.
    QCOMPARE(treeText(), QStringLiteral("Lobby[Door(%1,%2,%3,%4),Virt(Door_3,Gate_1,Lost_2)];"
                                        "Yard[Gate(%1,%2,%3,%4),Door(%1)]")
                             .arg(channelText(1), channelText(2), channelText(3), channelText(4)));
    const QModelIndex virt = indexOf({"Lobby", "Virt"});
    // An index carries a plain pointer to its node, and the cast from void* checks nothing. The
    // depth decides the type: LUGroup at the top, LUGroupDevice below it, LUGroupChannel at the
    // bottom.
    auto *node = static_cast<LUGroupDevice *>(virt.internalPointer());
    QVERIFY(node->isVirtual);
    // The virtual channels take the real device's channel number.
    QCOMPARE(node->channels()[0]->NO, quint16(2));
    QCOMPARE(node->channels()[0]->realDevice.data(), named("Door"));
    QCOMPARE(node->channels()[1]->realDevice.data(), named("Gate"));
    QCOMPARE(groups()->groupDeviceById(int(node->ID)), node);
    QCOMPARE(groups()->itemType(virt), int(LUGroupsModel::ItemGroupDevice));
    // Going down to a channel and back up must give the very same index, row and pointer included,
    // or views lose track of the tree.
    QCOMPARE(groups()->parent(groups()->index(0, 0, virt)), virt);
    // Channels are the leaves: they report no rows, and asking for a child of one gives an invalid
    // index.
    QCOMPARE(groups()->rowCount(groups()->index(0, 0, virt)), 0);
    QVERIFY(!groups()->index(0, 0, groups()->index(0, 0, virt)).isValid());
}

void TestGroupsModel::rowsShowRolesIconsAndTooltips()
{
    seedModel();
    startModels();
    // Stored devices start logging in; the rows below begin with an offline one.
    named("Door")->logout();
    // These indexes are kept for the whole test. That works because only states change below;
    // adding or removing rows would make plain indexes stale.
    const QModelIndex lobby = indexOf({"Lobby"});
    const QModelIndex door = indexOf({"Lobby", "Door"});
    const QModelIndex first = indexOf({"Lobby", "Door", channelText(1)});
    // In Qt's flag values 61 is 32 + 16 + 8 + 4 + 1: enabled, checkable, accepts drops, can be
    // dragged, selectable. The missing 2 is the editable flag, so a view does not open its own
    // editor on a row.
    QCOMPARE(groups()->flags(lobby), Qt::ItemFlags(61));
    QCOMPARE(groups()->flags(first), Qt::ItemFlags(61));
    QCOMPARE(groups()->flags(QModelIndex()), Qt::ItemFlags());
    QCOMPARE(lobby.data(Qt::ToolTipRole).toString(), QStringLiteral("Lobby"));
    // The channel stored with number 0 shows (1) in its tooltip.
    QCOMPARE(first.data(Qt::ToolTipRole).toString(), channelText(1) + QStringLiteral("(1)"));
    // Group and device rows answer the check roles with a marker text instead of a state. Only the
    // channel row below gives a number, 0 for unchecked.
    QCOMPARE(lobby.data(LUGroupsModel::PlaybackCheckRole).toString(),
             LUGroupsModel::UnShowCheckBox);
    QCOMPARE(door.data(LUGroupsModel::LocalPlaybackCheckRole).toString(),
             LUGroupsModel::UnShowCheckBox);
    QCOMPARE(first.data(LUGroupsModel::PlaybackCheckRole), QVariant(0));
    QCOMPARE(first.data(LUGroupsModel::RecordScheduleCheckRole), QVariant(0));
    // A role that does not apply to a row, or that the model does not know, gives an invalid
    // variant and not an empty icon or zero.
    QVERIFY(!door.data(LUGroupsModel::MapIconRole).isValid());
    QVERIFY(!first.data(Qt::UserRole + 20).isValid());

    QCOMPARE(iconPicture(lobby.data(Qt::DecorationRole)), iconPicture("addgroup"));
    QCOMPARE(iconPicture(door.data(Qt::DecorationRole)), iconPicture("device-logout"));
    QCOMPARE(iconPicture(first.data(LUGroupsModel::PreviewIconRole)),
             iconPicture("channel-disconnect"));

    // Online device: the device icon and the channels' states follow.
    LUDevice *real = named("Door");
    // The login state is set by hand, so no connection is needed. The node is then told to work
    // out its channel states again before the icons are read.
    real->setLoginState(LUDevice::Online);
    auto *node = static_cast<LUGroupDevice *>(door.internalPointer());
    node->updateChannelStates();
    QCOMPARE(iconPicture(door.data(Qt::DecorationRole)), iconPicture("device"));
    QCOMPARE(iconPicture(first.data(LUGroupsModel::PreviewIconRole)), iconPicture("channel"));
    auto *channel = static_cast<LUGroupChannel *>(first.internalPointer());
    // From here the preview icon depends on both device and preview: online and closed gives
    // "channel", online and open "channel-preview", and connecting while open
    // "channel-offline-on-preview".
    channel->setPreviewState(LUGroupChannel::Open, true);
    QCOMPARE(iconPicture(first.data(LUGroupsModel::PreviewIconRole)),
             iconPicture("channel-preview"));
    // Playback state is shown by the decoration, live state by role 34.
    QCOMPARE(iconPicture(first.data(Qt::DecorationRole)), iconPicture("channel"));
    real->setLoginState(LUDevice::Connecting);
    node->updateChannelStates();
    QCOMPARE(iconPicture(door.data(Qt::DecorationRole)), iconPicture("device-offline"));
    QCOMPARE(iconPicture(first.data(LUGroupsModel::PreviewIconRole)),
             iconPicture("channel-offline-on-preview"));
    // The map icon was invalid for the device row above; for a channel it follows this flag,
    // without a state update in between.
    channel->onEmap = true;
    QCOMPARE(iconPicture(first.data(LUGroupsModel::MapIconRole)), iconPicture("channle-alarm"));

    // The drop line answers for the marked row only.
    groups()->setDropMarker(door, true);
    // Other rows answer with an invalid variant, not with false, so the check is on isValid().
    QCOMPARE(door.data(LUGroupsModel::DropAboveRole), QVariant(true));
    QVERIFY(!lobby.data(LUGroupsModel::DropAboveRole).isValid());
}

void TestGroupsModel::aVirtualChannelWhoseDeviceIsGoneIsOffline()
{
    seedModel();
    startModels();
    const QModelIndex lost = indexOf({"Lobby", "Virt", "Lost_2"});
    auto *channel = static_cast<LUGroupChannel *>(lost.internalPointer());
    QVERIFY(!channel->realDevice);
    QCOMPARE(channel->previewState(), int(LUGroupChannel::Offline));
    auto *node = channel->groupDevice();
    // The update runs on the whole Virt node and comes from Door, which Lost_2 does not borrow
    // from. A channel without a real device has to come through it unharmed and still look
    // disconnected.
    node->updateFromDevice(named("Door"));
    QCOMPARE(iconPicture(lost.data(LUGroupsModel::PreviewIconRole)),
             iconPicture("channel-disconnect"));

    // The real device of another virtual channel is deleted while loaded.
    LUDevice *gate = named("Gate");
    // The gate pointer must not be used after this call. Gate's own node leaves Yard, while the
    // virtual channel that borrowed from it stays in the tree with an empty realDevice.
    Service::getDevicesModel()->removeDevices({gate});
    QVERIFY(treeText().contains(QStringLiteral("Yard[Door")));
    // The index is looked up only now, after the removal, because an index taken earlier could
    // point to a row that has moved.
    const QModelIndex borrowed = indexOf({"Lobby", "Virt", "Gate_1"});
    QVERIFY(!static_cast<LUGroupChannel *>(borrowed.internalPointer())->realDevice);
    node->updateFromDevice(named("Door"));
    QCOMPARE(iconPicture(borrowed.data(LUGroupsModel::PreviewIconRole)),
             iconPicture("channel-disconnect"));
}

void TestGroupsModel::nodesLetGoOfADeviceThatGoes()
{
    seedModel();
    startModels();
    auto *door = static_cast<LUGroupDevice *>(indexOf({"Yard", "Door"}).internalPointer());
    auto *virt = static_cast<LUGroupDevice *>(indexOf({"Lobby", "Virt"}).internalPointer());
    QSignalSpy going(door, &LUModel_Base::destroyedRequest);
    // Only the signal is sent; the device object itself lives on. So an empty pointer below proves
    // that the node reacted to the signal and not merely that the object was deleted.
    emit named("Door")->destroyedRequest(named("Door"));
    // The node passes the news on once through its own destroyedRequest, for whoever listens to
    // the node instead of the device.
    QCOMPARE(going.count(), 1);
    QVERIFY(!door->device());
    QVERIFY(!door->channels().first()->realDevice);
    // Without a device the node has no login state to ask for and reports Connecting.
    QCOMPARE(door->loginState(), int(LUDevice::Connecting));
    // The virtual node keeps its own device but lets go of the borrowed one.
    QCOMPARE(virt->device(), named("Virt"));
    QVERIFY(!virt->channels().first()->realDevice);
    QCOMPARE(virt->channels().at(1)->realDevice.data(), named("Gate"));
}

void TestGroupsModel::importDeviceNamesItsChannels_data()
{
    // "channels" is the total stored with the device, "kind", "analog" and "zero" are set on the
    // loaded device, and "names" and "numbers" are the expected channel rows in order.
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("analog");
    QTest::addColumn<bool>("zero");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<int>>("numbers");
    QTest::newRow("plain") << 3 << 0 << 0 << false
                           << QStringList{channelText(1), channelText(2), channelText(3)}
                           << QList<int>{0, 1, 2};
    // Of four channels two are analog, so the third and fourth get the "IP - " prefix. The prefix
    // changes the name only; the stored numbers still run from 0 to 3.
    QTest::newRow("hybrid recorder")
        << 4 << 6 << 2 << false
        << QStringList{channelText(1), channelText(2), "IP - " + channelText(3),
                       "IP - " + channelText(4)}
        << QList<int>{0, 1, 2, 3};
    // The zero channel is part of the total: five channels are the ordinary numbers 0 to 3 plus
    // one last row, named with 0 and stored as 200.
    QTest::newRow("zero channel") << 5 << 0 << 0 << true
                                  << QStringList{channelText(1), channelText(2), channelText(3),
                                                 channelText(4), channelText(0)}
                                  << QList<int>{0, 1, 2, 3, 200};
}

void TestGroupsModel::importDeviceNamesItsChannels()
{
    QFETCH(int, channels);
    QFETCH(int, kind);
    QFETCH(int, analog);
    QFETCH(bool, zero);
    QFETCH(QStringList, names);
    QFETCH(QList<int>, numbers);
    addDevice(QStringLiteral("Cam"), QStringLiteral("127.0.0.7"), 6000, channels);
    addGroup(QStringLiteral("G"), 0);
    startModels();
    LUDevice *cam = named("Cam");
    // These fields are changed on the loaded object after startModels() and not in the table, so
    // the import has to take them from the live device.
    cam->deviceType = quint8(kind);
    cam->analogChannelNum = quint8(analog);
    cam->zeroChannel = zero ? 1 : 0;
    // importDevice() answers 1 when it added something, 0 when it added nothing and 2 when the
    // target is a channel. importChannel() counts differently: there 0 is success.
    QCOMPARE(groups()->importDevice(cam, indexOf({"G"})), 1);
    QCOMPARE(treeText(), QStringLiteral("G[Cam(%1)]").arg(names.join(QLatin1Char(','))));
    QStringList stored;
    // Builds the numbers in the form rows() returns, joined by semicolons: 0, 1, 2 becomes
    // "0;1;2".
    for (int no : numbers)
        stored << QString::number(no);
    QCOMPARE(rows(QStringLiteral("SELECT NO FROM TGroupChannel ORDER BY OrderNum")),
             stored.join(QLatin1Char(';')));

    // The same device again adds nothing and says so.
    QCOMPARE(groups()->importDevice(cam, indexOf({"G", "Cam"})), 0);
    QCOMPARE(takeToasts(), QStringList{languageText(480)});
    // Onto a channel: refused.
    QCOMPARE(groups()->importDevice(cam, indexOf({"G", "Cam", names.first()})), 2);
    QCOMPARE(takeToasts(), QStringList{languageText(479)});
}

void TestGroupsModel::importVirtualDeviceBorrowsNames()
{
    const Seed s = seedModel();
    startModels();
    const QModelIndex yard = indexOf({"Yard"});
    // Dropped on Gate: the new node takes Gate's row.
    QCOMPARE(groups()->importDevice(named("Virt"), indexOf({"Yard", "Gate"})), 1);
    // Borrowed names are made of the real device's name and its channel number counted from 1:
    // Door's channel 2 gives 3 and Gate's channel 0 gives 1. The lost device has no name left, so
    // its channel 1 gives an empty name and 2.
    const QString borrowed = languageText(478).arg(QStringLiteral("Door")).arg(3) + "," +
                             languageText(478).arg(QStringLiteral("Gate")).arg(1) + "," +
                             languageText(478).arg(QString()).arg(2);
    // Gate stood in row 0, so Virt is inserted there and Gate and Door each move down by one.
    QCOMPARE(groups()->index(0, 0, yard).data().toString(), QStringLiteral("Virt"));
    QCOMPARE(treeText().section(';', 1),
             QStringLiteral("Yard[Virt(%1),Gate(%2,%3,%4,%5),Door(%2)]")
                 .arg(borrowed, channelText(1), channelText(2), channelText(3), channelText(4)));
    // The order numbers follow the rows at once.
    QCOMPARE(
        rows(QStringLiteral("SELECT Name FROM TGroupDevice WHERE GroupID = ? ORDER BY OrderNum"),
             {s.yard}),
        QStringLiteral("Virt;Gate;Door"));
    // Again into the same group: every channel is there already.
    QCOMPARE(groups()->importDevice(named("Virt"), yard), 0);
    QCOMPARE(takeToasts(), QStringList{languageText(480)});
}

void TestGroupsModel::importChannelRules_data()
{
    // "number" counts from 0 while the names in "tree" count from 1, so number 5 shows up as the
    // text for channel 6. A "toast" of 0 means that no message is expected.
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("number");
    QTest::addColumn<QStringList>("target");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("toast");
    QTest::addColumn<QString>("tree");
    // Door's channels in Lobby and Gate's in Yard have the same four names, so this list is used
    // for both. The lobby and yard texts built from it are the untouched tree, which every refused
    // import must leave as it was.
    const QString door = QStringLiteral("%1,%2,%3,%4")
                             .arg(channelText(1), channelText(2), channelText(3), channelText(4));
    const QString lobby = QStringLiteral("Lobby[Door(%1),Virt(Door_3,Gate_1,Lost_2)]").arg(door);
    const QString gate = QStringLiteral("Gate(%1)").arg(door);
    const QString yard = QStringLiteral("Yard[%1,Door(%2)]").arg(gate, channelText(1));
    QTest::newRow("into a group holding the device")
        << "Door" << 5 << QStringList{"Yard"} << 0 << 0
        << lobby +
               QStringLiteral(";Yard[%1,Door(%2,%3)]").arg(gate, channelText(1), channelText(6));
    // Lobby has no Gate node yet, so one is created behind Virt. It holds only the imported
    // channel, not all four.
    QTest::newRow("into a group without the device")
        << "Gate" << 2 << QStringList{"Lobby"} << 0 << 0
        << QStringLiteral("Lobby[Door(%1),Virt(Door_3,Gate_1,Lost_2),Gate(%2)];")
                   .arg(door, channelText(3)) +
               yard;
    // The new channel takes the place of the one it is dropped on: channel 10 lands between 1 and
    // 2, and 2, 3 and 4 move down.
    QTest::newRow("before a channel of its own node")
        << "Door" << 9 << QStringList{"Lobby", "Door", channelText(2)} << 0 << 0
        << QStringLiteral("Lobby[Door(%1,%2,%3,%4,%5),Virt(Door_3,Gate_1,Lost_2)];")
                   .arg(channelText(1), channelText(10), channelText(2), channelText(3),
                        channelText(4)) +
               yard;
    // The channel is already in the Door node of this group. This row and the next both answer -2,
    // so only the message tells a duplicate (483) from a wrong device (485).
    QTest::newRow("already in the group")
        << "Door" << 0 << QStringList{"Yard"} << -2 << 483 << lobby + ";" + yard;
    QTest::newRow("onto another device's node")
        << "Door" << 5 << QStringList{"Yard", "Gate"} << -2 << 485 << lobby + ";" + yard;
    // Dropped on the node, a duplicate gives -4; the same on a channel gives -5, and a channel of
    // another device gives -3. The code thus depends on the target row as well as the reason.
    QTest::newRow("onto its own node, duplicate")
        << "Door" << 0 << QStringList{"Yard", "Door"} << -4 << 483 << lobby + ";" + yard;
    QTest::newRow("onto another device's channel")
        << "Door" << 7 << QStringList{"Yard", "Gate", channelText(2)} << -3 << 485
        << lobby + ";" + yard;
    QTest::newRow("onto a channel, duplicate")
        << "Door" << 1 << QStringList{"Lobby", "Door", channelText(1)} << -5 << 483
        << lobby + ";" + yard;
}

void TestGroupsModel::importChannelRules()
{
    QFETCH(QString, source);
    QFETCH(int, number);
    QFETCH(QStringList, target);
    QFETCH(int, result);
    QFETCH(int, toast);
    QFETCH(QString, tree);
    seedModel();
    startModels();
    // The channel starts without a name and with -1 as its node ID, since it belongs to no node
    // yet. The import has to supply the default name that the expected tree shows.
    auto *channel = new LUGroupChannel(QString(), quint16(number), -1, 0, nullptr);
    // A number alone does not say whose channel it is; the real device set here decides which node
    // the channel fits into.
    channel->realDevice = named(source);
    QCOMPARE(groups()->importChannel(channel, indexOf(target)), result);
    QCOMPARE(takeToasts(), toast ? QStringList{languageText(toast)} : QStringList());
    QCOMPARE(treeText(), tree);
    // The stored order is the shown order.
    stopModels();
    startModels();
    QCOMPARE(treeText(), tree);
}

void TestGroupsModel::renamingADeviceRenamesItEverywhere()
{
    seedModel();
    startModels();
    QSignalSpy renamed(groups(), &LUGroupsModel::modifyItemRequest);
    // The rename is asked for on the Yard node only, yet it must reach the Door node in Lobby and
    // the virtual channel that borrows from Door.
    QCOMPARE(groups()->renameItem(indexOf({"Yard", "Door"}), QStringLiteral("Main door")), 0);
    // The borrowed channel has number 2, counted from 1 as 3, hence "Main door_3" inside the
    // translated text. Gate_1 and Lost_2 do not borrow from Door and keep their names.
    const QString borrowed = QStringLiteral("%1(Main door_3)").arg(languageText(1489));
    QCOMPARE(treeText(),
             QStringLiteral("Lobby[Main door(%1,%2,%3,%4),Virt(%5,Gate_1,Lost_2)];"
                            "Yard[Gate(%1,%2,%3,%4),Main door(%1)]")
                 .arg(channelText(1), channelText(2), channelText(3), channelText(4), borrowed));
    QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM TGroupDevice WHERE Name = 'Main door'")),
             QStringLiteral("2"));
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM TGroupChannel WHERE Name = ?"), {borrowed})
                 .toInt(),
             1);
    // The count fits the rows that changed: two Door nodes and one borrowed channel.
    QCOMPARE(renamed.count(), 3);
}

void TestGroupsModel::renameRefusals()
{
    seedModel();
    startModels();
    QCOMPARE(groups()->renameItem(indexOf({"Yard", "Door"}), QStringLiteral("Gate")), -1);
    QCOMPARE(takeToasts(), QStringList{languageText(488)});
    // Two channels of one node may not have the same name; the tree itself shows that channels of
    // different nodes may.
    QCOMPARE(groups()->renameItem(indexOf({"Yard", "Gate", channelText(1)}), channelText(2)), -1);
    QCOMPARE(takeToasts(), QStringList{QStringLiteral("Channel Name already exists")});
    QCOMPARE(groups()->renameItem(indexOf({"Yard"}), QStringLiteral("Lobby")), -1);
    QCOMPARE(takeToasts(), QStringList{languageText(475)});
    // An invalid index gives -2 with a message of its own, while a refused name gives -1.
    QCOMPARE(groups()->renameItem(QModelIndex(), QStringLiteral("x")), -2);
    QCOMPARE(takeToasts(), QStringList{languageText(486)});
    // A failed write leaves the old name in the tree too.
    exec(QStringLiteral("CREATE TRIGGER NoRename BEFORE UPDATE ON TGroup BEGIN "
                        "SELECT RAISE(ABORT, 'refused'); END"));
    // The name is free and the index valid, so only the trigger, which aborts every update of
    // TGroup, can stop this. Message 487 stands for the failed write, as against 475 for a name
    // already taken.
    QCOMPARE(groups()->renameItem(indexOf({"Yard"}), QStringLiteral("Garden")), -1);
    exec(QStringLiteral("DROP TRIGGER NoRename"));
    QCOMPARE(takeToasts(), QStringList{languageText(487)});
    QVERIFY(indexOf({"Yard"}).isValid());
    QCOMPARE(groups()->addGroup(QStringLiteral("Yard")), nullptr);
    QCOMPARE(takeToasts(), QStringList{languageText(475)});
}

void TestGroupsModel::removalsLetGoOfEverything()
{
    const Seed s = seedModel();
    startModels();
    QSignalSpy hotSpots(groups(), &LUGroupsModel::deleteItemForhotSpotDeleted);
    // A channel checked for playback leaves the playback list with its node.
    const QModelIndex third = indexOf({"Lobby", "Door", channelText(3)});
    // The value 2 is Qt::Checked, given as a number.
    QVERIFY(groups()->setData(third, 2, LUGroupsModel::PlaybackCheckRole));
    QCOMPARE(groups()->playbackCount(), 1);
    // IDs and pointers are read before the removal, because the node behind the index is gone
    // afterwards.
    const qint64 thirdId = static_cast<LUGroupChannel *>(third.internalPointer())->ID;
    QCOMPARE(groups()->removeItem(third), 0);
    QCOMPARE(groups()->playbackCount(), 0);
    // Each removal names the channels it took in one signal. takeFirst() also clears that signal
    // from the spy, so the next check sees the next removal.
    QCOMPARE(hotSpots.takeFirst().at(0).value<QList<int>>(), QList<int>{int(thirdId)});

    const QList<int> lobbyChannels =
        groups()->channelIdsOfGroup(static_cast<LUGroup *>(indexOf({"Lobby"}).internalPointer()));
    // Lobby began with 4 Door and 3 Virt channels; one was removed above, which leaves 6.
    QCOMPARE(lobbyChannels.size(), 6);
    QCOMPARE(groups()->removeItem(indexOf({"Lobby"})), 0);
    QCOMPARE(hotSpots.takeFirst().at(0).value<QList<int>>(), lobbyChannels);
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM TGroupDevice WHERE GroupID = ?"), {s.lobby})
                 .toInt(),
             0);
    // 12 channels were seeded; 1 went alone and 6 with Lobby. The 5 left are Yard's: 4 of Gate and
    // 1 of Door.
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM TGroupChannel")).toInt(), 5);

    QCOMPARE(groups()->removeItem(indexOf({"Yard", "Gate"})), 0);
    QCOMPARE(hotSpots.takeFirst().at(0).value<QList<int>>().size(), 4);
    QCOMPARE(treeText(), QStringLiteral("Yard[Door(%1)]").arg(channelText(1)));
    QCOMPARE(groups()->removeItem(QModelIndex()), -2);
}

void TestGroupsModel::anOperatorWithoutTheGroupRightChangesNothing()
{
    seedModel();
    // Replaces the super user from init() before the models start. The seed rows are written
    // straight to the tables and do not pass through the models' check of rights.
    login(LUUser::Operator, false, QStringLiteral("op"));
    startModels();
    const QString before = treeText();
    QCOMPARE(groups()->addGroup(QStringLiteral("Mine")), nullptr);
    QCOMPARE(groups()->removeItem(indexOf({"Yard"})), -1);
    QCOMPARE(groups()->renameItem(indexOf({"Yard"}), QStringLiteral("Mine")), -1);
    // The 0 alone could also mean that the device was already there; the message below shows that
    // the missing right was the reason.
    QCOMPARE(groups()->importDevice(named("Gate"), indexOf({"Lobby"})), 0);
    QCOMPARE(treeText(), before);
    // Four copies of one text, one for each refused call above.
    QCOMPARE(takeToasts(), QStringList(4, languageText(1482)));
}

void TestGroupsModel::administratorGetsRightsOnNewChannels()
{
    seedModel();
    login(LUUser::Administrator, true, QStringLiteral("admin"));
    startModels();
    QCOMPARE(groups()->importDevice(named("Gate"), indexOf({"Lobby"})), 1);
    const QModelIndex fresh = indexOf({"Lobby", "Gate", channelText(4)});
    const qint64 id = static_cast<LUGroupChannel *>(fresh.internalPointer())->ID;
    // The right must be usable straight after the import, without a new login. The last of the
    // four new channels is checked, so rights for the first alone would not be enough.
    QVERIFY(Service::getCurUserRight()->canLiveView(id));
    // Removing the node takes the cached right away as well.
    QCOMPARE(groups()->removeItem(fresh), 0);
    // Here the entry itself must be gone, not merely set to refuse, so the pointer is checked
    // instead of canLiveView().
    QVERIFY(!Service::getCurUserRight()->channelRight(id));
}

void TestGroupsModel::everythingSurvivesARestart()
{
    seedModel();
    startModels();
    // Both kinds of quote are in the name, so it survives only if it reaches the statement as a
    // bound value.
    LUGroup *added = groups()->addGroup(QStringLiteral("O'Hara \"yard\""));
    QVERIFY(added);
    QCOMPARE(groups()->importDevice(named("Gate"), groups()->groupIndex(added)), 1);
    QCOMPARE(
        groups()->renameItem(indexOf({"Lobby", "Door", channelText(2)}), QStringLiteral("Hall")),
        0);
    // Must come before the next rename, as the path still uses the name "Yard". Gate is now in two
    // groups, and only this node loses its fourth channel.
    QCOMPARE(groups()->removeItem(indexOf({"Yard", "Gate", channelText(4)})), 0);
    QCOMPARE(groups()->renameItem(indexOf({"Yard"}), QStringLiteral("Garden")), 0);
    // The tree in memory with all five changes is the reference. The models then start again from
    // the tables, so a change that was never written makes the two texts differ.
    const QString before = treeText();
    stopModels();
    startModels();
    QCOMPARE(treeText(), before);
}

OCELLUS_TEST_MAIN_GUI(TestGroupsModel)
#include "tst_groupsmodel.moc"
