// The device information page against emulated devices on 127.0.0.10 (an
// address whose octets break when written zero-led), the replies a device
// may send, and the requests a search sends or drops.

#include "support/devicefixture.h"

#include "data/dataservices.h"
#include "data/ludevicesmodel.h"
#include "device/ludevice.h"
#include "devices/devinforeply.h"
#include "devices/widget_devinfo.h"
#include "support/groupsfixture.h"
#include "support/testhome.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QTest>

using namespace GroupsFixture;

namespace {

// The last octet shows the trouble with leading zeros: written as 010 it can be read as octal,
// which turns 10 into 8 and leads to another address.
const QString InfoAddress = QStringLiteral("127.0.0.10");

// Trailing empty cells are cut off so that expectations need not be padded to the full column
// count. Empty cells in the middle stay, since they shift what follows.
QStringList cells(const QTreeWidgetItem *item)
{
    QStringList texts;
    for (int c = 0; c < item->columnCount(); ++c)
        texts << item->text(c);
    while (!texts.isEmpty() && texts.last().isEmpty())
        texts.removeLast();
    return texts;
}

// The rows as "cells|cells" lines, depth-first, indented by depth.
void flatten(const DevInfoRow &row, int depth, QStringList &out)
{
    // Trims a copy, as the row is const. An inner gap survives as two bars, as in ">>2||0G|0G|0H",
    // where the status cell is empty.
    QStringList c = row.cells;
    while (!c.isEmpty() && c.last().isEmpty())
        c.removeLast();
    out << QString(depth, QLatin1Char('>')) + c.join(QLatin1Char('|'));
    for (const DevInfoRow &child : row.children)
        flatten(child, depth + 1, out);
}

// A refused body gives an empty list, while an accepted one gives at least the root line. That
// root line may be "", so a list starting with "" still means the reply was taken.
QStringList flat(const QByteArray &body)
{
    QStringList out;
    if (const std::optional<DevInfoRow> row = parseDevInfoReply(body))
        flatten(*row, 0, out);
    return out;
}

} // namespace

// The reply and URL tests call static or free functions and need no device, while the page tests
// first bring the fleet online through startFleetModels(). The simulator is shared and runs for
// the whole class.
class TestDevInfo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void replies_data();
    void replies();
    void requestUrl_data();
    void requestUrl();
    void treeOfTheFleet();
    void secondSearchDropsFirstReplies();
    void silentDeviceTimesOut();
    void emptyGroupToasts();

private:
    void startFleetModels();
    DevsimFixture m_devsim;
};

void TestDevInfo::initTestCase()
{
    setUp();
    const QJsonArray users{QJsonObject{{"name", "admin"}, {"password", FleetPassword}}};
    // Both devices accept the same login, so both can come online. The "silent" fault concerns the
    // web side of mute: its information request gets no answer, which gives the page tests their
    // time-out case.
    const QJsonArray devices{
        DevsimFixture::device("dvr", "dvr", {}, {}, {{"users", users}, {"channels", 2}}),
        DevsimFixture::device("mute", "dvr", {}, {},
                              {{"users", users}, {"channels", 1}, {"webFault", "silent"}})};
    QVERIFY2(m_devsim.start(QJsonObject{{"bind", InfoAddress}, {"devices", devices}}),
             qPrintable(m_devsim.error()));
    // Comes after the start of the simulator because it needs the search port that the running
    // simulator reports.
    const QString error = startDeviceLibraries(m_devsim.searchPort());
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestDevInfo::init()
{
    reset();
    takeToasts();
    login(0);
}

void TestDevInfo::cleanup()
{
    // Tests such as replies() start no models, so there may be no device list to walk. Devices are
    // logged out before reset() clears the state they belong to.
    if (LUDevicesModel *devices = Service::getDevicesModel()) {
        for (LUDevice *device : devices->devices())
            device->logout();
    }
    reset();
    // Sent after every test, including those that never logged in, so the simulator has to accept
    // the command in that case too.
    for (const char *name : {"dvr", "mute"})
        QVERIFY(m_devsim.ok({{"cmd", "drop"}, {"device", name}}));
}

// Groups "a" with dvr and "b" with mute and dvr again; every device online.
void TestDevInfo::startFleetModels()
{
    QHash<QString, qint64> ids;
    for (const QString &name : {QStringLiteral("dvr"), QStringLiteral("mute")}) {
        // The last argument matches the channel counts the simulator was given in initTestCase():
        // 2 for dvr and 1 for mute.
        ids[name] =
            addDevice(name, InfoAddress, m_devsim.port(name), name == QLatin1String("dvr") ? 2 : 1);
        exec(QStringLiteral("UPDATE TDevice SET Password = ? WHERE ID = ?"), {FleetPassword, ids[name]});
    }
    const qint64 a = addGroup(QStringLiteral("a"), 0);
    const qint64 b = addGroup(QStringLiteral("b"), 1);
    addGroupDevice(a, ids[QStringLiteral("dvr")], QStringLiteral("dvr"), 0);
    addGroupDevice(b, ids[QStringLiteral("mute")], QStringLiteral("mute"), 0);
    // The same device id enters a second group under another name. A search asks once per group
    // entry, so the fleet yields three requests: one for group a and two for group b.
    addGroupDevice(b, ids[QStringLiteral("dvr")], QStringLiteral("dvr2"), 1);
    // Groups and devices are all written before the models start, and the wait below then covers
    // the logins, which finish in the background.
    startModels();
    for (const char *name : {"dvr", "mute"})
        QTRY_COMPARE_WITH_TIMEOUT(named(QString::fromLatin1(name))->getLoginState(),
                                  int(LUDevice::Online), 10000);
}

void TestDevInfo::replies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("rows");
    // An accepted reply has this skeleton whatever it contains: the root line shows the address,
    // seven rows hang below it, and the disk and channel parts carry their heading rows even when
    // empty. Missing numbers show as 0 and missing texts as empty cells.
    const QStringList emptyDevice{
        "", ">P2P", ">Device Name", ">Device Ip", ">Http Port|0", ">RTSP Port|0", ">HDD Status",
        ">>Numbers|0", ">>No.|Status|TotalSize|FreeSize|FreeTime", ">Channel Info",
        ">>Channel|Live|Record|Motion|Main FPS|Main Bitrate|Sub FPS|Sub Bitrate"};
    // A null body counts as an object without members, unlike the empty body in the next row,
    // which gives nothing at all.
    QTest::newRow("null body: a row of empty values") << QByteArray("null") << emptyDevice;
    QTest::newRow("empty body: no row") << QByteArray() << QStringList();
    QTest::newRow("zero bytes only: no row") << QByteArray(4, '\0') << QStringList();
    QTest::newRow("not JSON: no row") << QByteArray("<html>502</html>") << QStringList();
    QTest::newRow("torn JSON: no row") << QByteArray("{\"deviceIp\": \"1.2") << QStringList();
    QTest::newRow("array root: no row") << QByteArray("[{}]") << QStringList();
    QTest::newRow("number root: no row") << QByteArray("42") << QStringList();
    // The object before the comment is complete, yet the unclosed comment makes the whole body
    // invalid.
    QTest::newRow("open comment: no row") << QByteArray("{} /* ") << QStringList();
    QTest::newRow("comments and text after a zero byte")
        << QByteArray("// head\n{\"deviceName\": \"a//b\" /* note */}\0garbage", 52)
        << QStringList{"", ">P2P", ">Device Name|a//b", ">Device Ip", ">Http Port|0",
                       ">RTSP Port|0", ">HDD Status", ">>Numbers|0",
                       ">>No.|Status|TotalSize|FreeSize|FreeTime", ">Channel Info",
                       ">>Channel|Live|Record|Motion|Main FPS|Main Bitrate|Sub FPS|Sub Bitrate"};
    // Sizes are divided by 1024 and times by 3600, both rounded down: 1535 gives 1G and 7199 gives
    // 1H. Status 4 reads FULL, and a disk without sizes gets 0G and 0H.
    QTest::newRow("disk sizes truncate; status 6 and -1 leave the cell empty")
        << QByteArray(R"({"HddNumbers": 3, "HddInfo": [
               {"totalSize": 1535, "freeSize": 1024, "freeTime": 7199, "status": 4},
               {"status": 6}, {"status": -1}]})")
        << QStringList{"", ">P2P", ">Device Name", ">Device Ip", ">Http Port|0", ">RTSP Port|0",
                       ">HDD Status", ">>Numbers|3", ">>No.|Status|TotalSize|FreeSize|FreeTime",
                       ">>1|FULL|1G|1G|1H", ">>2||0G|0G|0H", ">>3||0G|0G|0H", ">Channel Info",
                       ">>Channel|Live|Record|Motion|Main FPS|Main Bitrate|Sub FPS|Sub Bitrate"};
    // The claimed number is shown as sent, but the disk rows stop at the end of the array, so a
    // huge count cannot produce a million rows.
    QTest::newRow("HddNumbers beyond HddInfo: only the disks sent")
        << QByteArray(R"({"HddNumbers": 1000000, "HddInfo": [{"status": 1}]})")
        << QStringList{"", ">P2P", ">Device Name", ">Device Ip", ">Http Port|0", ">RTSP Port|0",
                       ">HDD Status", ">>Numbers|1000000",
                       ">>No.|Status|TotalSize|FreeSize|FreeTime", ">>1|OK|0G|0G|0H",
                       ">Channel Info",
                       ">>Channel|Live|Record|Motion|Main FPS|Main Bitrate|Sub FPS|Sub Bitrate"};
    // The count limits the rows from its side as well: with -2 even the one disk that was sent
    // gets no row, while the number itself is still shown.
    QTest::newRow("negative HddNumbers: no disk row")
        << QByteArray(R"({"HddNumbers": -2, "HddInfo": [{"status": 1}]})")
        << QStringList{"", ">P2P", ">Device Name", ">Device Ip", ">Http Port|0", ">RTSP Port|0",
                       ">HDD Status", ">>Numbers|-2", ">>No.|Status|TotalSize|FreeSize|FreeTime",
                       ">Channel Info",
                       ">>Channel|Live|Record|Motion|Main FPS|Main Bitrate|Sub FPS|Sub Bitrate"};
    // Live is the reverse of videoLoss, so true gives OFF and the remaining cells stay empty
    // despite the record status. Other types are converted: 80.9 becomes 80, true becomes port 1,
    // the text "x" counts as ON and an empty array as OFF.
    QTest::newRow("channels: video loss hides the rest")
        << QByteArray(R"({"deviceIp": "127.0.0.10", "httpPort": 80.9, "rtspPort": true,
               "channel": [{"videoLoss": true, "record_status": true},
                           {"videoLoss": 0, "record_status": "x", "motion_status": [],
                            "mainstream_fps": 25, "mainstream_kbps": 2048,
                            "substream_fps": 15, "substream_kbps": 512}]})")
        << QStringList{"127.0.0.10", ">P2P", ">Device Name", ">Device Ip|127.0.0.10",
                       ">Http Port|80", ">RTSP Port|1", ">HDD Status", ">>Numbers|0",
                       ">>No.|Status|TotalSize|FreeSize|FreeTime", ">Channel Info",
                       ">>Channel|Live|Record|Motion|Main FPS|Main Bitrate|Sub FPS|Sub Bitrate",
                       ">>CH1|OFF", ">>CH2|ON|ON|OFF|25|2048|15|512"};
    // A member of the wrong type differs from a missing one: httpPort "80" leaves the cell empty,
    // where a missing port shows 0. The value 4294967296 is 2 to the power of 32, one more than 32
    // unsigned bits hold, and is left empty too. A false host name appears as the word "false".
    QTest::newRow("wrong member types: empty cells, no stray row")
        << QByteArray(R"({"deviceIp": 5, "deviceName": {"a": 1}, "p2pHostName": false,
               "httpPort": "80", "rtspPort": 4294967296, "HddNumbers": "2",
               "HddInfo": {"status": 1}, "channel": "CH1"})")
        << QStringList{"", ">P2P|false", ">Device Name", ">Device Ip", ">Http Port",
                       ">RTSP Port", ">HDD Status", ">>Numbers",
                       ">>No.|Status|TotalSize|FreeSize|FreeTime", ">Channel Info",
                       ">>Channel|Live|Record|Motion|Main FPS|Main Bitrate|Sub FPS|Sub Bitrate"};
    // The element still takes up its row number, but its cells stay empty. An object with missing
    // members would show 0G and 0H instead.
    QTest::newRow("disk element that is no object: empty cells")
        << QByteArray(R"({"HddNumbers": 1, "HddInfo": [7]})")
        << QStringList{"", ">P2P", ">Device Name", ">Device Ip", ">Http Port|0", ">RTSP Port|0",
                       ">HDD Status", ">>Numbers|1", ">>No.|Status|TotalSize|FreeSize|FreeTime",
                       ">>1", ">Channel Info",
                       ">>Channel|Live|Record|Motion|Main FPS|Main Bitrate|Sub FPS|Sub Bitrate"};
}

void TestDevInfo::replies()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, rows);
    QCOMPARE(flat(body), rows);
}

void TestDevInfo::requestUrl_data()
{
    QTest::addColumn<QByteArray>("octetsAndPort"); // 4 octets, then the port
    // The port travels in this column of its own; the byte column holds just the four octets, and
    // requestUrl() copies the two to separate places in the block.
    QTest::addColumn<quint32>("port");
    QTest::addColumn<QString>("url");
    QTest::newRow("zero-led octets stay decimal")
        << QByteArray("\x7f\x00\x00\x0a", 4) << 8080u
        << "http://127.0.0.10:8080/action/getDeviceInfo";
    // The first two octets lie above 127, so they must be read as unsigned: 0xc0 is 192, but -64
    // as a signed char.
    QTest::newRow("192.168.1.10") << QByteArray("\xc0\xa8\x01\x0a", 4) << 80u
                                  << "http://192.168.1.10:80/action/getDeviceInfo";
    QTest::newRow("port 0 refused") << QByteArray("\x7f\x00\x00\x01", 4) << 0u << "";
    // 65535 is the largest valid port. The next value, 65536, would become 0 if cut to 16 bits, so
    // it has to be refused before any narrowing; an empty URL stands for refusal.
    QTest::newRow("port 65535 kept") << QByteArray("\x7f\x00\x00\x01", 4) << 65535u
                                     << "http://127.0.0.1:65535/action/getDeviceInfo";
    QTest::newRow("port 65536 refused") << QByteArray("\x7f\x00\x00\x01", 4) << 65536u << "";
}

void TestDevInfo::requestUrl()
{
    QFETCH(QByteArray, octetsAndPort);
    QFETCH(quint32, port);
    QFETCH(QString, url);
    QByteArray block(272, '\0');
    // Four bytes replace four, so the block keeps its 272 bytes. The octets lie at offsets 4 to 7
    // and the port at 20 to 23, as a 32-bit number in the byte order of the machine.
    block.replace(4, 4, octetsAndPort);
    std::memcpy(block.data() + 20, &port, 4);
    QCOMPARE(Widget_DevInfo::requestUrl(block), url);
    // The port ends with byte 23, so a block needs at least 24 bytes. With 23 the last byte of the
    // port is cut off, and no URL may be built from it.
    QCOMPARE(Widget_DevInfo::requestUrl(block.left(23)), QString());
}

void TestDevInfo::treeOfTheFleet()
{
    startFleetModels();
    Widget_DevInfo page;
    page.setTimeout(1500);
    QCOMPARE(page.tree()->columnCount(), 9);
    QCOMPARE(page.tree()->headerItem()->text(0), QStringLiteral("Device Name"));
    QCOMPARE(page.tree()->headerItem()->text(1), QStringLiteral("Param"));
    QTest::mouseClick(page.searchButton(), Qt::LeftButton);
    // Read before the event loop runs again, so no reply can have been handled yet and the full
    // count is still visible.
    QCOMPARE(page.pendingRequests(), 3); // dvr twice (two groups), mute once
    QTRY_COMPARE_WITH_TIMEOUT(page.pendingRequests(), 0, 10000);
    // The silent device gives no row; dvr answers once per group.
    QCOMPARE(page.tree()->topLevelItemCount(), 2);
    // Either top-level row would do, since both come from dvr. The child positions below follow
    // the order of the lines in replies_data(), with P2P at 0.
    const QTreeWidgetItem *device = page.tree()->topLevelItem(0);
    QCOMPARE(device->text(0), InfoAddress);
    QCOMPARE(device->childCount(), 7);
    QCOMPARE(cells(device->child(1)), (QStringList{"Device Name", "dvr"}));
    QCOMPARE(cells(device->child(2)), (QStringList{"Device Ip", InfoAddress}));
    QCOMPARE(cells(device->child(3)),
             (QStringList{"Http Port", QString::number(m_devsim.webPort("dvr"))}));
    // Three children are the number of disks, the heading row and one disk, so the disk itself is
    // at index 2.
    const QTreeWidgetItem *hdd = device->child(5);
    QCOMPARE(hdd->childCount(), 3);
    QCOMPARE(cells(hdd->child(2)), (QStringList{"1", "OK", "1024G", "512G", "72H"}));
    const QTreeWidgetItem *channels = device->child(6);
    // The heading row and the two channels dvr was started with; CH1 therefore sits at index 1.
    QCOMPARE(channels->childCount(), 3);
    QCOMPARE(cells(channels->child(1)),
             (QStringList{"CH1", "ON", "ON", "OFF", "25", "2048", "15", "512"}));
    QVERIFY(!device->isExpanded());
}

void TestDevInfo::secondSearchDropsFirstReplies()
{
    startFleetModels();
    Widget_DevInfo page;
    page.setTimeout(1500);
    page.OnOKButtonClic();
    page.OnOKButtonClic(); // before any reply of the first came
    QTRY_COMPARE_WITH_TIMEOUT(page.pendingRequests(), 0, 10000);
    // The first search's replies come within the time-out too and must be
    // dropped; nothing marks a dropped reply but the span after.
    QTest::qWait(300);
    // Each search brings two dvr replies, so four rows here would mean that those of the first
    // search were kept.
    QCOMPARE(page.tree()->topLevelItemCount(), 2);
}

void TestDevInfo::silentDeviceTimesOut()
{
    startFleetModels();
    Widget_DevInfo page;
    // Short enough to let mute expire quickly, but dvr has to answer within the same span or its
    // rows would be missing below.
    page.setTimeout(300);
    QSignalSpy handled(&page, &Widget_DevInfo::replyHandled);
    QElapsedTimer clock;
    clock.start();
    page.OnOKButtonClic();
    QTRY_COMPARE_WITH_TIMEOUT(page.pendingRequests(), 0, 5000);
    // Two answers and one time-out make three, so the signal must also be sent for a request that
    // ends without a reply.
    QCOMPARE(handled.count(), 3);
    QCOMPARE(page.tree()->topLevelItemCount(), 2);
}

void TestDevInfo::emptyGroupToasts()
{
    addGroup(QStringLiteral("empty"), 0);
    startModels();
    Widget_DevInfo page;
    // A row left from an earlier search. It has to vanish here, because a group exists and the
    // search starts over even though it finds no device to ask.
    new QTreeWidgetItem(page.tree(), QStringList{QStringLiteral("old")});
    page.OnOKButtonClic();
    QCOMPARE(takeToasts(), QStringList{QStringLiteral("No Device in Group!")});
    QCOMPARE(page.tree()->topLevelItemCount(), 0);
    QCOMPARE(page.pendingRequests(), 0);

    // No groups at all: nothing happens, the rows stay.
    reset();
    // Repeats the order of init(): after a reset the user has to be logged in again before the
    // models start.
    login(0);
    startModels();
    new QTreeWidgetItem(page.tree(), QStringList{QStringLiteral("old")});
    page.OnOKButtonClic();
    QCOMPARE(takeToasts(), QStringList());
    // The first "old" row went with the search above, so the one left is the row just added:
    // without groups the search returns before it clears the tree.
    QCOMPARE(page.tree()->topLevelItemCount(), 1);
}

OCELLUS_TEST_MAIN(TestDevInfo)
#include "tst_devinfo.moc"
