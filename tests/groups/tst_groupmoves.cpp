// Moves in the group tree by drag and drop, the drop-line halves, sorting by
// name, and the order the next start shows.
#include "support/groupsfixture.h"

#include "core/languagetable.h"
#include "data/dataservices.h"
#include "data/lugroupsmodel.h"
#include "data/luuser.h"
#include "support/testhome.h"

#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QRect>
#include <QTest>

#include <memory>

using namespace GroupsFixture;

namespace {
// G0[A1(a,b),A2(a,b),A3(a,b)]; G1[B1(a,b)]; G2[]; G3[C1(a,b),D(a)] where D
// is the device of A1 placed a second time.
void seedMoves()
{
    // The IDs are kept in an array so that a group can be skipped: nothing is placed in g[2],
    // which makes G2 the empty group among the targets.
    const qint64 g[4] = {addGroup(QStringLiteral("G0"), 0), addGroup(QStringLiteral("G1"), 1),
                         addGroup(QStringLiteral("G2"), 2), addGroup(QStringLiteral("G3"), 3)};
    const auto place = [](qint64 group, const QString &name, int port, int order, int channels) {
        // All devices share one address, so the port tells them apart. The device's ID is returned
        // and not the node's, because D needs the device of A1 for a second node.
        const qint64 device = addDevice(name, QStringLiteral("127.0.0.1"), port, 2);
        const qint64 node = addGroupDevice(group, device, name, order);
        for (int c = 0; c < channels; ++c)
            addChannel(node, QString(QChar(u'a' + c)), c, c);
        return device;
    };
    const qint64 a1 = place(g[0], QStringLiteral("A1"), 1, 0, 2);
    place(g[0], QStringLiteral("A2"), 2, 1, 2);
    place(g[0], QStringLiteral("A3"), 3, 2, 2);
    place(g[1], QStringLiteral("B1"), 4, 0, 2);
    place(g[3], QStringLiteral("C1"), 5, 0, 2);
    addChannel(addGroupDevice(g[3], a1, QStringLiteral("D"), 1), QStringLiteral("a"), 0, 0);
}

// Has to match seedMoves(); moves() compares the two before it moves anything. Semicolons part the
// groups, brackets hold a group's devices and parentheses a device's channels.
const QString startTree =
    QStringLiteral("G0[A1(a,b),A2(a,b),A3(a,b)];G1[B1(a,b)];G2[];G3[C1(a,b),D(a)]");
} // namespace

// Most rows of moves() need the whole cycle of seeding, moving, stopping and starting again, so
// init() and cleanup() reset the state around each of them.
class TestGroupMoves : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void moves_data();
    void moves();
    void dropZones_data();
    void dropZones();
    void sortByNameIsKept();
    void dragPayloadCarriesIds();
};

void TestGroupMoves::initTestCase()
{
    setUp();
}

void TestGroupMoves::init()
{
    reset();
    login(LUUser::SuperUser);
}

void TestGroupMoves::cleanup()
{
    reset();
}

void TestGroupMoves::moves_data()
{
    QTest::addColumn<QStringList>("source");
    QTest::addColumn<QStringList>("target");
    QTest::addColumn<bool>("above");
    // A moved device or channel gives 1. A moved group gives -1, the same as a refused move, so
    // the tree column has to tell these two apart.
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("tree");
    // The number of the expected language text, or 0 when no toast may appear.
    QTest::addColumn<int>("toast");
    // The lower half means behind the target, so G0 lands after G2.
    QTest::newRow("group, lower half of a later group")
        << QStringList{"G0"} << QStringList{"G2"} << false << -1
        << "G1[B1(a,b)];G2[];G0[A1(a,b),A2(a,b),A3(a,b)];G3[C1(a,b),D(a)]" << 0;
    // The line above G1 is where G0 already ends, so the order stays.
    QTest::newRow("group, upper half of the next group")
        << QStringList{"G0"} << QStringList{"G1"} << true << -1 << startTree << 0;
    // A channel stands for its whole group here. G0 lands behind G3 although the upper half was
    // hit.
    QTest::newRow("group, channel of another group")
        << QStringList{"G0"} << QStringList{"G3", "C1", "a"} << true << -1
        << "G1[B1(a,b)];G2[];G3[C1(a,b),D(a)];G0[A1(a,b),A2(a,b),A3(a,b)]" << 0;
    // The line below a group's own row is the top of its content, so A2 becomes the first device
    // of G1.
    QTest::newRow("device, lower half of another group")
        << QStringList{"G0", "A2"} << QStringList{"G1"} << false << 1
        << "G0[A1(a,b),A3(a,b)];G1[A2(a,b),B1(a,b)];G2[];G3[C1(a,b),D(a)]" << 0;
    // The line above G2 is the end of the group before it, so A2 becomes the last device of G1 and
    // G2 stays empty.
    QTest::newRow("device, upper half of a group")
        << QStringList{"G0", "A2"} << QStringList{"G2"} << true << 1
        << "G0[A1(a,b),A3(a,b)];G1[B1(a,b),A2(a,b)];G2[];G3[C1(a,b),D(a)]" << 0;
    // No group lies above G0 that could take the device, so nothing moves.
    QTest::newRow("device, upper half of the first group")
        << QStringList{"G1", "B1"} << QStringList{"G0"} << true << -1 << startTree << 0;
    // A channel stands for its device, and A1 goes behind A2 although the upper half was hit.
    QTest::newRow("device, channel of its next sibling")
        << QStringList{"G0", "A1"} << QStringList{"G0", "A2", "b"} << true << 1
        << "G0[A2(a,b),A1(a,b),A3(a,b)];G1[B1(a,b)];G2[];G3[C1(a,b),D(a)]" << 0;
    QTest::newRow("device, lower half of a sibling")
        << QStringList{"G0", "A3"} << QStringList{"G0", "A1"} << false << 1
        << "G0[A1(a,b),A3(a,b),A2(a,b)];G1[B1(a,b)];G2[];G3[C1(a,b),D(a)]" << 0;
    // G3 already holds the device of A1 under the name D. A group takes a device once, so the move
    // is refused with a toast.
    QTest::newRow("device, into a group that holds its device")
        << QStringList{"G0", "A1"} << QStringList{"G3"} << false << -1 << startTree << 492;
    QTest::newRow("device, onto itself")
        << QStringList{"G0", "A2"} << QStringList{"G0", "A2"} << true << -1 << startTree << 0;
    QTest::newRow("channel, channel of another device")
        << QStringList{"G0", "A1", "b"} << QStringList{"G0", "A2", "a"} << true << -1 << startTree
        << 0;
    QTest::newRow("channel, upper half of its device")
        << QStringList{"G0", "A1", "b"} << QStringList{"G0", "A1"} << true << -1 << startTree << 0;
    // The line below the device's row lies above its first channel, so b comes first. The upper
    // half, one row earlier, lies outside the device and moves nothing.
    QTest::newRow("channel, lower half of its device")
        << QStringList{"G0", "A1", "b"} << QStringList{"G0", "A1"} << false << 1
        << "G0[A1(b,a),A2(a,b),A3(a,b)];G1[B1(a,b)];G2[];G3[C1(a,b),D(a)]" << 0;
    // The line above A2 is also the end of A1, so a becomes the last channel of its own device.
    QTest::newRow("channel, upper half of the next device")
        << QStringList{"G0", "A1", "a"} << QStringList{"G0", "A2"} << true << 1
        << "G0[A1(b,a),A2(a,b),A3(a,b)];G1[B1(a,b)];G2[];G3[C1(a,b),D(a)]" << 0;
    // The same rule across a group border: B1 is the last device of G1, so the line above G2 is
    // the end of B1.
    QTest::newRow("channel of a group's last device, upper half of the next group")
        << QStringList{"G1", "B1", "a"} << QStringList{"G2"} << true << 1
        << "G0[A1(a,b),A2(a,b),A3(a,b)];G1[B1(b,a)];G2[];G3[C1(a,b),D(a)]" << 0;
    QTest::newRow("channel, lower half of a sibling channel")
        << QStringList{"G3", "C1", "a"} << QStringList{"G3", "C1", "b"} << false << 1
        << "G0[A1(a,b),A2(a,b),A3(a,b)];G1[B1(a,b)];G2[];G3[C1(b,a),D(a)]" << 0;
    // The line above G3 does not border on A1, and a channel cannot leave its device.
    QTest::newRow("channel, another group")
        << QStringList{"G0", "A1", "a"} << QStringList{"G3"} << true << -1 << startTree << 0;
}

void TestGroupMoves::moves()
{
    QFETCH(QStringList, source);
    QFETCH(QStringList, target);
    QFETCH(bool, above);
    QFETCH(int, result);
    QFETCH(QString, tree);
    QFETCH(int, toast);
    seedMoves();
    startModels();
    QCOMPARE(treeText(), startTree);
    // Both paths are resolved to indexes before the move, so they name places in the old tree.
    QCOMPARE(groups()->moveItem(indexOf(source), indexOf(target), above), result);
    QCOMPARE(treeText(), tree);
    QCOMPARE(takeToasts(), toast ? QStringList{languageText(toast)} : QStringList());
    // The order is in the database at once, not only at the end of the run.
    const QStringList tables = {"TGroup", "TGroupDevice", "TGroupChannel"};
    for (const QString &table : tables)
        exec(QStringLiteral("CREATE TRIGGER NoEndWrites%1 BEFORE UPDATE ON %1 BEGIN "
                            "SELECT RAISE(ABORT, 'refused'); END")
                 .arg(table));
    // The triggers refuse updates on the three tables while the run ends. The order read at the
    // next start must therefore be the one moveItem() stored itself.
    stopModels();
    for (const QString &table : tables)
        exec(QStringLiteral("DROP TRIGGER NoEndWrites%1").arg(table));
    startModels();
    QCOMPARE(treeText(), tree);
    // An invalid target gives -2 and an invalid source gives -1, whichever half was hit.
    QCOMPARE(groups()->moveItem(groups()->firstGroupIndex(), QModelIndex(), above), -2);
    QCOMPARE(groups()->moveItem(QModelIndex(), groups()->firstGroupIndex(), above), -1);
}

void TestGroupMoves::dropZones_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("zone");
    // The row starts at y 100. With height 20 it covers 100 to 119, so 109 is the last line of the
    // upper half (1) and 110 the first of the lower half (0).
    QTest::newRow("even, top") << 20 << 100 << 1;
    QTest::newRow("even, last of upper half") << 20 << 109 << 1;
    QTest::newRow("even, first of lower half") << 20 << 110 << 0;
    QTest::newRow("even, bottom") << 20 << 119 << 0;
    QTest::newRow("odd, middle line") << 21 << 110 << -1;
    QTest::newRow("odd, below the middle") << 21 << 111 << 0;
}

void TestGroupMoves::dropZones()
{
    QFETCH(int, height);
    QFETCH(int, y);
    QFETCH(int, zone);
    QCOMPARE(LUGroupsModel::dropZone(QRect(0, 100, 200, height), y), zone);
}

void TestGroupMoves::sortByNameIsKept()
{
    const qint64 b = addGroup(QStringLiteral("b"), 0);
    addGroup(QStringLiteral("A"), 1);
    const qint64 a = addGroup(QStringLiteral("a"), 2);
    const qint64 door1 = addDevice(QStringLiteral("Door"), QStringLiteral("127.0.0.1"), 1, 1);
    const qint64 car = addDevice(QStringLiteral("Car"), QStringLiteral("127.0.0.1"), 2, 1);
    const qint64 door2 = addDevice(QStringLiteral("Door"), QStringLiteral("127.0.0.1"), 3, 1);
    // Two devices are both called Door, so their channels tell them apart. The sort has to keep
    // such equals in their earlier order, first before second.
    addChannel(addGroupDevice(b, door1, QStringLiteral("Door"), 0), QStringLiteral("first"), 0, 0);
    addGroupDevice(b, car, QStringLiteral("Car"), 1);
    addChannel(addGroupDevice(b, door2, QStringLiteral("Door"), 2), QStringLiteral("second"), 0, 0);
    addGroupDevice(a, car, QStringLiteral("Car"), 0);
    startModels();
    const QString sorted = QStringLiteral("A[];a[Car()];b[Car(),Door(first),Door(second)]");
    {
        // A view's current row follows its node.
        QItemSelectionModel view(groups());
        // The selection model holds its current row as a persistent index, which the sort has to
        // update. Group b goes from row 0 to row 2 and Car from row 1 to row 0 within it. NoUpdate
        // sets the current row without selecting it.
        view.setCurrentIndex(indexOf({"b", "Car"}), QItemSelectionModel::NoUpdate);
        QVERIFY(groups()->sortByName());
        QCOMPARE(treeText(), sorted);
        QCOMPARE(view.currentIndex(), indexOf({"b", "Car"}));
    }
    // The selection model has gone out of scope by now, so it does not outlive the model's data.
    stopModels();
    startModels();
    QCOMPARE(treeText(), sorted);
}

void TestGroupMoves::dragPayloadCarriesIds()
{
    seedMoves();
    startModels();
    const QModelIndexList dragged = {indexOf({"G1"}), indexOf({"G0", "A2"}),
                                     indexOf({"G3", "C1", "b"})};
    // mimeData() returns a new object that the caller owns. It is kept beyond the restart below,
    // while the indexes in dragged belong to the first run and are not used again after it.
    std::unique_ptr<QMimeData> data(groups()->mimeData(dragged));
    QCOMPARE(groups()->mimeTypes(), QStringList{LUGroupsModel::NodeMimeType});
    // Three kinds and IDs: 3 * (4 + 8) bytes and nothing else.
    QCOMPARE(data->data(LUGroupsModel::NodeMimeType).size(), 36);
    // The payload gives back the same nodes in the order they were dragged, one of each kind.
    QCOMPARE(groups()->indexesFromMimeData(data.get()), dragged);
    // The payload names nodes, so it still finds them after a restart.
    stopModels();
    startModels();
    const QModelIndexList again = groups()->indexesFromMimeData(data.get());
    QCOMPARE(again.size(), 3);
    QCOMPARE(again[2], indexOf({"G3", "C1", "b"}));
    QMimeData foreign;
    // The length is given because the text starts with zero bytes, at which a plain C string would
    // end. Four bytes and seven letters make 11, one short of the 12 that a single node takes.
    foreign.setData(LUGroupsModel::NodeMimeType, QByteArray("\x00\x00\x00\x03garbage", 11));
    QVERIFY(groups()->indexesFromMimeData(&foreign).isEmpty());
}

OCELLUS_TEST_MAIN_GUI(TestGroupMoves)
#include "tst_groupmoves.moc"
