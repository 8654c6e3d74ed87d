// The group tree of the import page with real drags on a private X server:
// where the line goes for each dragged kind and half of a row, what the
// drop then does (and that it is still so after a restart), double-clicks
// by right, and deleting nodes that are shown live.
#include "support/groupsfixture.h"

#include "core/languagetable.h"
#include "data/dataservices.h"
#include "data/lugroup.h"
#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"
#include "data/lugroupsmodel.h"
#include "data/luuser.h"
#include "device/deviceviews.h"
#include "devices/groupview.h"
#include "devices/widget_device_group_input.h"
#include "support/scriptedprompt.h"
#include "support/xvfb/xvfbdisplay.h"
#include "widgets/dialog_base.h"
#include "widgets/widget_confirmbox.h"

#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTest>

#include <memory>

using namespace GroupsFixture;

namespace {

// G0[A1(a,b),A2(a,b)]; G1[]; G2[B1(a,b)]; G3[D(a)] where D is A1's device
// placed a second time.
void seedView()
{
    // The second argument numbers the groups 0 to 3, the order in which startTree lists them.
    const qint64 g[4] = {addGroup(QStringLiteral("G0"), 0), addGroup(QStringLiteral("G1"), 1),
                         addGroup(QStringLiteral("G2"), 2), addGroup(QStringLiteral("G3"), 3)};
    // Returns the id of the device, not of its node in the group, so that the caller can place the
    // same device in another group. Channels a and b get the orders 0 and 1.
    const auto place = [](qint64 group, const QString &name, int port, int order) {
        const qint64 device = addDevice(name, QStringLiteral("127.0.0.1"), port, 2);
        const qint64 node = addGroupDevice(group, device, name, order);
        addChannel(node, QStringLiteral("a"), 0, 0);
        addChannel(node, QStringLiteral("b"), 1, 1);
        return device;
    };
    const qint64 a1 = place(g[0], QStringLiteral("A1"), 1, 0);
    place(g[0], QStringLiteral("A2"), 2, 1);
    place(g[2], QStringLiteral("B1"), 3, 0);
    // Goes around place(), which would add a new device. The node D refers to A1's device under
    // another name and has channel a only.
    addChannel(addGroupDevice(g[3], a1, QStringLiteral("D"), 0), QStringLiteral("a"), 0, 0);
}

// Groups are separated by semicolons, their devices stand in square brackets and the channels in
// round ones. It has to match seedView(), since the cases that expect a refusal compare against
// it.
const QString startTree = QStringLiteral("G0[A1(a,b),A2(a,b)];G1[];G2[B1(a,b)];G3[D(a)]");

// Splits a path into the names that indexOf() takes: "G0/A1/a" becomes G0, A1, a.
QStringList pathOf(const QString &text)
{
    return text.split(QLatin1Char('/'));
}

// The way back from an index to a path. Walking up through the parents meets the innermost name
// first, so names are prepended; an invalid index gives an empty string.
QString pathOf(const QModelIndex &index)
{
    QStringList names;
    for (QModelIndex i = index; i.isValid(); i = i.parent())
        names.prepend(i.data().toString());
    return names.join(QLatin1Char('/'));
}

// The point in the upper ('u') or lower ('l') half of a row.
QPoint pointIn(GroupView *view, const QString &row, QChar half)
{
    // The rectangle holds only for the present layout, so the point must be taken again after rows
    // fold or move.
    const QRect rect = view->visualRect(indexOf(pathOf(row)));
    // Stays two pixels inside the row's edge. For a row with top 40 and height 20, bottom() is 59,
    // so 'u' gives y 42 and 'l' gives y 57.
    return QPoint(rect.left() + 10, half == u'u' ? rect.top() + 2 : rect.bottom() - 2);
}

// A page that shows channels live: it closes them when asked and notes
// whether the node was still in the tree then.
class LivePane : public DeviceView
{
public:
    // Registered for exactly as long as it lives, so a test must keep the pane alive while it
    // deletes nodes.
    LivePane() { DeviceViews::add(this); }
    ~LivePane() override { DeviceViews::remove(this); }
    Kind viewKind() const override { return Kind::LiveView; }
    void closeChannel(LUModel_Base *channel) override
    {
        // The cast is unchecked: only group channels may be passed in here.
        auto *node = static_cast<LUGroupChannel *>(channel);
        // Channels that are not open leave no entry, so the list counts real closings and not
        // calls.
        if (node->previewState() != LUGroupChannel::Open)
            return;
        // The lookup comes before the state change, so that it records the tree as it was when the
        // request arrived.
        closedWhileInTree << groups()->channelIndex(node).isValid();
        // Once Idle, the channel is skipped by the check above if it is asked to close again.
        node->setPreviewState(LUGroupChannel::Idle, false);
    }
    QList<bool> closedWhileInTree;
};

} // namespace

class TestGroupView : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs initTestCase() once, but init() and cleanup() around each data row, so a row
    // that changes the tree leaves nothing to the next. A function ending in _data supplies the
    // rows for the test of the same name.
    void initTestCase();
    void init();
    void cleanup();

    void drags_data();
    void drags();
    void foreignDropsAreRefused();
    void doubleClick_data();
    void doubleClick();
    void renameGroupDevice();
    void deleteAsks_data();
    void deleteAsks();
};

void TestGroupView::initTestCase()
{
    qRegisterMetaType<ResultType>("ResultType");
    setUp();
}

void TestGroupView::init()
{
    reset();
    prompt().answer = {};
    // Drops messages left from before, because the tests compare the complete list of toasts.
    takeToasts();
    login(LUUser::SuperUser);
    // The tree is seeded before the models start, so that they find it in the database.
    seedView();
    startModels();
}

void TestGroupView::cleanup()
{
    // The hooks capture local variables of the test by reference, so none may outlive the test
    // function.
    Dialog_Base::setExecHook({});
    reset();
}

void TestGroupView::drags_data()
{
    QTest::addColumn<QString>("dragged");
    QTest::addColumn<QString>("over");
    QTest::addColumn<QString>("half");
    QTest::addColumn<QString>("line"); // "row^" above, "row_" below, "" none
    QTest::addColumn<QString>("tree");
    // Group devices: groups with devices open, devices folded.
    QTest::newRow("device, upper half of the first group: refused")
        << "G0/A2" << "G0" << "u" << "" << startTree;
    // The upper half of G2 means the end of the group before it. G1 has no device to draw the line
    // at, so it goes above G2's own row, yet B1 lands in G1.
    QTest::newRow("device, upper half after an empty group: into it")
        << "G2/B1" << "G2" << "u" << "G2^" << "G0[A1(a,b),A2(a,b)];G1[B1(a,b)];G2[];G3[D(a)]";
    // Here the group before, G0, has devices, so the line goes below its last one and B1 becomes
    // the third.
    QTest::newRow("device, upper half after a filled group: after its last")
        << "G2/B1" << "G1" << "u" << "G0/A2_"
        << "G0[A1(a,b),A2(a,b),B1(a,b)];G1[];G2[];G3[D(a)]";
    QTest::newRow("device, lower half of a filled group: first in it")
        << "G0/A2" << "G2" << "l" << "G2/B1^"
        << "G0[A1(a,b)];G1[];G2[A2(a,b),B1(a,b)];G3[D(a)]";
    // With no first device to mark, the line goes below the group's own row.
    QTest::newRow("device, lower half of an empty group: into it")
        << "G0/A1" << "G1" << "l" << "G1_" << "G0[A2(a,b)];G1[A1(a,b)];G2[B1(a,b)];G3[D(a)]";
    QTest::newRow("device, upper half of a device: before it")
        << "G2/B1" << "G0/A2" << "u" << "G0/A2^"
        << "G0[A1(a,b),B1(a,b),A2(a,b)];G1[];G2[];G3[D(a)]";
    // The same gap as in the case before, reached from the other side: the line hangs on A1
    // instead of A2, but the resulting tree is equal.
    QTest::newRow("device, lower half of a device: after it")
        << "G2/B1" << "G0/A1" << "l" << "G0/A1_"
        << "G0[A1(a,b),B1(a,b),A2(a,b)];G1[];G2[];G3[D(a)]";
    // D and A1 differ in name but are one device, so comparing names would not catch this. The
    // line still appears; only the drop is turned down.
    QTest::newRow("device into a group that holds it: refused by the model")
        << "G0/A1" << "G3/D" << "l" << "G3/D_" << startTree;
    // Channels stay in their own group device.
    QTest::newRow("channel, lower half of a sibling")
        << "G0/A1/a" << "G0/A1/b" << "l" << "G0/A1/b_"
        << "G0[A1(b,a),A2(a,b)];G1[];G2[B1(a,b)];G3[D(a)]";
    // Anywhere on the own device counts as the first place, so b moves before a, even from the
    // lower half.
    QTest::newRow("channel over its own device: before the first")
        << "G0/A1/b" << "G0/A1" << "l" << "G0/A1/a^"
        << "G0[A1(b,a),A2(a,b)];G1[];G2[B1(a,b)];G3[D(a)]";
    QTest::newRow("channel over another device's channel: no line")
        << "G0/A1/a" << "G0/A2/b" << "u" << "" << startTree;
    QTest::newRow("channel over a group: no line") << "G0/A1/a" << "G1" << "l" << "" << startTree;
    // Groups: every group folded.
    QTest::newRow("group, upper half of the first group")
        << "G3" << "G0" << "u" << "G0^" << "G3[D(a)];G0[A1(a,b),A2(a,b)];G1[];G2[B1(a,b)]";
    // G0 leaves its place first, so G1 and G2 move up and it ends third, between G2 and G3.
    QTest::newRow("group, lower half of a later group")
        << "G0" << "G2" << "l" << "G2_" << "G1[];G2[B1(a,b)];G0[A1(a,b),A2(a,b)];G3[D(a)]";
}

void TestGroupView::drags()
{
    QFETCH(QString, dragged);
    QFETCH(QString, over);
    QFETCH(QString, half);
    QFETCH(QString, line);
    QFETCH(QString, tree);
    {
        // The view lives in an inner block so that it is destroyed before startModels() runs again
        // below.
        GroupView view;
        view.resize(300, 500);
        view.show();
        // Rows inside folded parents have no visible rectangle to press on.
        view.expandAll();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QModelIndex source = indexOf(pathOf(dragged));
        QVERIFY(source.isValid());
        view.setCurrentIndex(source);

        // No row expects "-", so the comparison fails if the timer's code never ran. An empty
        // string means that it ran and saw no line.
        QString seen = QStringLiteral("-");
        // exec() below blocks until the drag ends, so the moves and the release are queued
        // beforehand and run from the event loop inside it.
        QTimer::singleShot(0, &view, [&] {
            QWidget *port = view.viewport();
            // The first move over the view folds the tree for the dragged kind.
            QTest::mouseMove(port, view.visualRect(source).center() + QPoint(1, 1));
            QTest::qWait(60);
            // Taken only now, since the folding has shifted the rows; a point from the open tree
            // could hit another row.
            const QPoint at = pointIn(&view, over, half.at(0));
            QTest::mouseMove(port, at);
            QTest::qWait(60);
            // Read before the release, because the drop clears the marker.
            const QModelIndex marked = groups()->dropMarkerIndex;
            seen = marked.isValid()
                       ? pathOf(marked) + (groups()->dropAbove ? QLatin1Char('^') : QLatin1Char('_'))
                       : QString();
            QTest::mouseRelease(port, Qt::LeftButton, {}, at);
        });
        QTest::mousePress(view.viewport(), Qt::LeftButton, {}, view.visualRect(source).center());
        // The view is the source of its own drag, which is what the view accepts;
        // foreignDropsAreRefused() uses another widget here.
        auto *drag = new QDrag(&view);
        drag->setMimeData(groups()->mimeData({source}));
        drag->exec(Qt::MoveAction);
        QCOMPARE(seen, line);
        // The marker has to be gone after refused drops too, not only after those that moved
        // something.
        QVERIFY(!groups()->dropMarkerIndex.isValid());
        QCOMPARE(treeText(), tree);
    }
    // Starting the models again makes the second comparison check what was stored, not just the
    // tree in memory.
    startModels();
    QCOMPARE(treeText(), tree);
}

// A drag of another widget with the same payload is not taken.
void TestGroupView::foreignDropsAreRefused()
{
    GroupView view;
    QLabel other(QStringLiteral("other"));
    view.resize(300, 400);
    view.show();
    view.expandAll();
    // Placed to the right of the view, which is 300 wide, so the two windows do not overlap.
    other.setGeometry(400, 0, 100, 50);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    // A spot where the view's own drag of B1 does get a line, as a row of drags_data() shows, so
    // only the source of the drag can make the difference.
    const QPoint at = pointIn(&view, QStringLiteral("G0/A1"), u'l');
    // Starts as true so that the test fails if the timer's code never runs.
    bool marked = true;
    QTimer::singleShot(0, &view, [&] {
        QTest::mouseMove(view.viewport(), at);
        QTest::qWait(60);
        marked = groups()->dropMarkerIndex.isValid();
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, at);
    });
    QTest::mousePress(&other, Qt::LeftButton, {}, QPoint(5, 5));
    auto *drag = new QDrag(&other);
    drag->setMimeData(groups()->mimeData({indexOf(pathOf(QStringLiteral("G2/B1")))}));
    drag->exec(Qt::MoveAction);
    QVERIFY(!marked);
    QCOMPARE(treeText(), startTree);
}

void TestGroupView::doubleClick_data()
{
    QTest::addColumn<bool>("right");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("expanded");
    QTest::addColumn<QString>("tree");
    QTest::newRow("with the group right: renames")
        << true << true << true << "G9[A1(a,b),A2(a,b)];G1[];G2[B1(a,b)];G3[D(a)]";
    // Without the right no dialog opens, and the double-click folds the open group as a tree view
    // normally does.
    QTest::newRow("without: folds") << false << false << false << startTree;
}

void TestGroupView::doubleClick()
{
    QFETCH(bool, right);
    QFETCH(bool, asked);
    QFETCH(bool, expanded);
    QFETCH(QString, tree);
    // init() has logged in a super user, so only the case without the right needs another login.
    if (!right)
        login(LUUser::Operator, false, QStringLiteral("operator"));
    GroupView view;
    view.resize(300, 400);
    view.show();
    view.expandAll();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    bool opened = false;
    // Takes the place of the modal run: it fills in the name, presses yes and returns the result
    // that the click has set.
    Dialog_Base::setExecHook([&](Dialog_Base *d) {
        opened = true;
        auto *input = qobject_cast<Widget_Device_Group_Input *>(d->contentWidget());
        input->lineEdit()->setText(QStringLiteral("G9"));
        input->yesButton()->click();
        return d->result();
    });
    const QModelIndex g0 = indexOf(pathOf(QStringLiteral("G0")));
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(g0).center());
    QCOMPARE(opened, asked);
    // Nodes are looked up by name, so after the rename the group can only be found as G9.
    QCOMPARE(view.isExpanded(indexOf(pathOf(right ? QStringLiteral("G9") : QStringLiteral("G0")))),
             expanded);
    QCOMPARE(treeText(), tree);
}

// The device behind a group device takes its new name, unless another
// device has that name: then nothing is renamed.
void TestGroupView::renameGroupDevice()
{
    GroupView view;
    QList<int> refreshed;
    // One signal adds two numbers, the count of devices and the code, so the list also shows how
    // often it was sent.
    connect(&view, &GroupView::refresh, this,
            [&](QList<LUDevice *> devices, int code) { refreshed << int(devices.size()) << code; });
    // Captured by reference, so that one hook serves both attempts with different names.
    QString answer;
    Dialog_Base::setExecHook([&](Dialog_Base *d) {
        auto *input = qobject_cast<Widget_Device_Group_Input *>(d->contentWidget());
        input->lineEdit()->setText(answer);
        input->yesButton()->click();
        return d->result();
    });
    // B1 belongs to another device, so the toast appears and both the tree and the device table
    // must keep A2.
    answer = QStringLiteral("B1");
    view.modifyItem(indexOf(pathOf(QStringLiteral("G0/A2"))));
    QCOMPARE(takeToasts(), QStringList{languageText(980)});
    QCOMPARE(treeText(), startTree);
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM TDevice WHERE Name = 'A2'")).toInt(), 1);

    answer = QStringLiteral("Cam");
    view.modifyItem(indexOf(pathOf(QStringLiteral("G0/A2"))));
    QCOMPARE(treeText(), QStringLiteral("G0[A1(a,b),Cam(a,b)];G1[];G2[B1(a,b)];G3[D(a)]"));
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM TDevice WHERE Name = 'Cam'")).toInt(), 1);
    // The list covers both attempts: a single signal with one device and code -2, thus none from
    // the refused rename.
    QCOMPARE(refreshed, (QList<int>{1, -2}));
}

void TestGroupView::deleteAsks_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("yes");
    // The number of the expected question in the language table, not a flag as in
    // doubleClick_data(). It differs for a shown channel, an unshown channel, and a group or
    // device with a shown channel in it.
    QTest::addColumn<int>("asked");
    QTest::addColumn<QString>("tree");
    QTest::newRow("group shown live")
        << "G0" << true << true << 156 << "G1[];G2[B1(a,b)];G3[D(a)]";
    QTest::newRow("group shown live, cancelled") << "G0" << true << false << 156 << startTree;
    QTest::newRow("group device shown live")
        << "G0/A1" << true << true << 156 << "G0[A2(a,b)];G1[];G2[B1(a,b)];G3[D(a)]";
    QTest::newRow("channel shown live")
        << "G0/A1/a" << true << true << 157 << "G0[A1(b),A2(a,b)];G1[];G2[B1(a,b)];G3[D(a)]";
    QTest::newRow("channel not shown")
        << "G0/A1/a" << false << true << 158 << "G0[A1(b),A2(a,b)];G1[];G2[B1(a,b)];G3[D(a)]";
}

void TestGroupView::deleteAsks()
{
    QFETCH(QString, node);
    QFETCH(bool, shown);
    QFETCH(bool, yes);
    QFETCH(int, asked);
    QFETCH(QString, tree);
    LivePane pane;
    // The first channel of the first device in the first group is G0/A1/a, which lies in or is the
    // node deleted in the rows with shown set.
    if (shown)
        groups()->groups().first()->groupDevices().first()->channels().first()->setPreviewState(
            LUGroupChannel::Open, false);
    GroupView view;
    // deleteItem() takes no argument and works on the current index.
    view.setCurrentIndex(indexOf(pathOf(node)));
    QString message;
    Dialog_Base::setExecHook([&](Dialog_Base *d) {
        message = qobject_cast<Widget_ConfirmBox *>(d->contentWidget())->messageLabel()->text();
        // Answers directly without clicking a button; the question was already read from the box.
        return int(yes ? RESULT_YES : RESULT_CANCEL);
    });
    view.deleteItem();
    QCOMPARE(message, languageText(asked));
    // The pane closed its channel while the node was still there.
    QCOMPARE(pane.closedWhileInTree, shown && yes ? QList<bool>{true} : QList<bool>{});
    QCOMPARE(treeText(), tree);

    takeToasts();
    // With no current node, deleteItem() has nothing to ask about and shows a toast instead.
    view.setCurrentIndex({});
    view.deleteItem();
    QCOMPARE(takeToasts(), QStringList{languageText(155)});
}

OCELLUS_XVFB_TEST_MAIN(TestGroupView)

#include "tst_groupview.moc"
