// The group tree in real views: rows, icons and tool tips as a tree shows
// them, the drop line a view writes while dragging, and drops that do not
// come from a group view of this process.
#include "support/groupsfixture.h"

#include "core/languagetable.h"
#include "data/dataservices.h"
#include "data/ludevicesmodel.h"
#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"
#include "data/lugroupsmodel.h"
#include "data/luuser.h"
#include "device/ludevice.h"
#include "support/testhome.h"
#include "widgets/luitemdelegate.h"
#include "widgets/qindicatorlinedelegate.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QTreeView>
#include <QTest>

#include <memory>

using namespace GroupsFixture;

namespace {
// A group view as the device pages use it: it marks the row under the
// pointer while dragging and moves on a drop from a group view of its own
// kind.
class GroupTreeView : public QTreeView
{
    Q_OBJECT
public:
    // The delegate is parented to the view, because setItemDelegate takes no ownership. Drops are
    // enabled, yet the view's built-in indicator is off: the line between rows comes from the
    // model's drop marker instead.
    explicit GroupTreeView(QWidget *parent = nullptr) : QTreeView(parent)
    {
        setDragEnabled(true);
        setAcceptDrops(true);
        setDropIndicatorShown(false);
        setItemDelegate(new QIndicatorLineDelegate(this));
    }

    // The cast is unchecked, so a view of this class may only be given a LUGroupsModel directly. A
    // proxy model in between would make every call through this pointer invalid.
    LUGroupsModel *groups() const { return static_cast<LUGroupsModel *>(model()); }

protected:
    // Only the data format decides here, not where the drag started. A drag that carries the
    // format but has a foreign source still enters the view and is turned away later, in
    // dropEvent.
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        event->setAccepted(event->mimeData()->hasFormat(LUGroupsModel::NodeMimeType));
    }

    // Zone 1 is the upper half of the row and puts the marker above it; another zone from 0 up
    // puts it below. Over empty space the zone is -1 and the marker stays at the last row it was
    // set on, while the move is still accepted so that the drag goes on.
    void dragMoveEvent(QDragMoveEvent *event) override
    {
        const QPoint at = event->position().toPoint();
        const QModelIndex row = indexAt(at);
        const int zone = row.isValid() ? LUGroupsModel::dropZone(visualRect(row), at.y()) : -1;
        if (zone >= 0)
            groups()->setDropMarker(row, zone == 1);
        event->accept();
    }

    void dropEvent(QDropEvent *event) override
    {
        // Clearing comes before the source check, so that a refused drop does not leave its line
        // behind in the model, which other views may be showing too.
        groups()->clearDropMarker();
        if (!LUGroupsModel::isOwnDragSource(event->source(), "GroupTreeView")) {
            event->ignore();
            return;
        }
        const QPoint at = event->position().toPoint();
        const QModelIndex target = indexAt(at);
        // The data is turned into indexes only once the source has passed the check above.
        const QModelIndexList dragged = groups()->indexesFromMimeData(event->mimeData());
        const int zone =
            target.isValid() ? LUGroupsModel::dropZone(visualRect(target), at.y()) : -1;
        // Exactly one dragged node is moved. With none or several, or with a drop on empty space
        // (zone -1), the tree stays as it is. The half is worked out as in dragMoveEvent, so the
        // node lands where the marker showed.
        if (dragged.size() == 1 && zone >= 0)
            groups()->moveItem(dragged.first(), target, zone == 1);
        event->acceptProposedAction();
    }
};

// Rows are written for two groups: Lobby holds Front door and Hall, Yard holds Gate and the
// virtual device Entrances. The tests find nodes by these names and by the channel texts, so a
// change here must be followed there.
void seedTree()
{
    const qint64 lobby = addGroup(QStringLiteral("Lobby"), 0);
    const qint64 yard = addGroup(QStringLiteral("Yard"), 1);
    const qint64 door =
        addDevice(QStringLiteral("Front door"), QStringLiteral("127.0.0.1"), 5001, 4);
    const qint64 gate = addDevice(QStringLiteral("Gate"), QStringLiteral("127.0.0.2"), 5002, 2);
    const qint64 hall = addDevice(QStringLiteral("Hall"), QStringLiteral("127.0.0.3"), 5003, 2);
    const qint64 virt = addDevice(QStringLiteral("Entrances"), QString(), 0, 2, true);
    const qint64 v0 = addVirtualChannel(virt, door, 0, 0);
    // The first virtual channel refers to Front door; this one refers to the id 9999 rather than
    // one returned by addDevice, to have a channel whose source device is not there.
    const qint64 v1 = addVirtualChannel(virt, 9999, 1, 1);
    const qint64 a = addGroupDevice(lobby, door, QStringLiteral("Front door"), 0);
    // Names count from 1 while channel numbers count from 0: c = 0 becomes the channel named with
    // 1.
    for (int c = 0; c < 4; ++c)
        addChannel(a, languageText(477).arg(c + 1), c, c);
    const qint64 b = addGroupDevice(lobby, hall, QStringLiteral("Hall"), 1);
    addChannel(b, languageText(477).arg(1), 0, 0);
    // The zero channel carries number 200 although it is only the second row of its device; its
    // text is built with 0. The tool tip check in viewShowsTheTree depends on this number.
    addChannel(b, languageText(477).arg(0), 200, 1);
    const qint64 c = addGroupDevice(yard, gate, QStringLiteral("Gate"), 0);
    addChannel(c, languageText(477).arg(1), 0, 0);
    addChannel(c, languageText(477).arg(2), 1, 1);
    const qint64 d = addGroupDevice(yard, virt, QStringLiteral("Entrances"), 1);
    // The last argument ties the node to its virtual channel row, which is why v0 and v1 have to
    // be created first.
    addChannel(d, QStringLiteral("Front door_1"), 0, 0, v0);
    addChannel(d, QStringLiteral("Lost_2"), 0, 1, v1);
}
} // namespace

class TestGroupTreeView : public QObject
{
    Q_OBJECT
private slots:
    void dropsOnlyFromOwnWidgets();
    void initTestCase();
    void viewShowsTheTree();
    void dragMarksTheHalfUnderThePointer();
    void dropFromElsewhereMovesNothing();
    void cleanupTestCase();
};

// The rows are seeded before the models start, and everything after startModels looks devices and
// nodes up by name. Login states are set directly on the device objects, so no device has to
// answer for the tree to show them.
void TestGroupTreeView::initTestCase()
{
    setUp();
    reset();
    login(LUUser::SuperUser);
    seedTree();
    startModels();
    // Front door online with its second channel open live, Gate connecting
    // while its first channel waits in a window, Hall offline.
    LUDevice *door = named("Front door");
    door->setLoginState(LUDevice::Online);
    LUDevice *gate = named("Gate");
    for (const QModelIndex &at : Service::getGroupsModel()->allGroupDeviceIndexes()) {
        auto *node = static_cast<LUGroupDevice *>(at.internalPointer());
        if (node->device() == gate)
            node->channels().first()->setPreviewState(LUGroupChannel::Open, false);
    }
    gate->setLoginState(LUDevice::Connecting);
    // Its login to an address nothing answers on ends: offline, not retried.
    named("Hall")->logout();
    // Nodes are brought up to date by hand once all device states are set. The virtual node takes
    // Front door as the device that changed, since its first channel comes from there.
    for (const QModelIndex &at : Service::getGroupsModel()->allGroupDeviceIndexes()) {
        auto *node = static_cast<LUGroupDevice *>(at.internalPointer());
        if (node->isVirtual)
            node->updateFromDevice(door);
        else
            node->updateChannelStates();
    }
    // Set after the refresh loop, so this is the last state written to the channel. The text built
    // with 2 names channel number 1, the second of Front door.
    auto *open = static_cast<LUGroupChannel *>(
        indexOf({"Lobby", "Front door", languageText(477).arg(2)}).internalPointer());
    open->setPreviewState(LUGroupChannel::Open, true);
    open->onEmap = true;
}

void TestGroupTreeView::viewShowsTheTree()
{
    QWidget window;
    window.setWindowTitle(QStringLiteral("Group tree"));
    auto *layout = new QHBoxLayout(&window);
    // Left: live-view icons through the picture role; right: the decoration
    // (playback state) with the drop-line delegate.
    auto *live = new QTreeView(&window);
    live->setItemDelegate(new LuItemDelegate(live));
    live->setHeaderHidden(true);
    auto *tree = new GroupTreeView(&window);
    tree->setHeaderHidden(true);
    layout->addWidget(live);
    layout->addWidget(tree);
    // The list type is spelled out because the two pointers differ in type and could not be
    // deduced as one.
    for (QTreeView *view : std::initializer_list<QTreeView *>{live, tree}) {
        view->setModel(Service::getGroupsModel());
        view->expandAll();
    }
    window.resize(640, 420);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QModelIndex hall = indexOf({"Lobby", "Hall"});
    const QModelIndex zero = indexOf({"Lobby", "Hall", languageText(477).arg(0)});
    // A row below a collapsed parent has no valid rectangle, so this also shows that expandAll
    // reached the channel level.
    QVERIFY(live->visualRect(zero).isValid());
    // The number in brackets is the channel number plus one: 200 gives 201.
    QCOMPARE(zero.data(Qt::ToolTipRole).toString(), languageText(477).arg(0) + "(201)");
    QCOMPARE(hall.data(Qt::ToolTipRole).toString(), QStringLiteral("Hall"));
    QCOMPARE(live->model()->rowCount(), 2);
    // The marker goes below Gate so that the grab on the next line renders both views with a drop
    // line set. The picture is only checked for existence, not for its content.
    Service::getGroupsModel()->setDropMarker(indexOf({"Yard", "Gate"}), false);
    QVERIFY(!window.grab().isNull());

    // For a look at the window: OCELLUS_SHOW_MS keeps it on screen.
    const int showMs = qEnvironmentVariableIntValue("OCELLUS_SHOW_MS");
    // An unset or non-numeric variable reads as 0, so a normal run does not wait.
    if (showMs > 0)
        QTest::qWait(showMs);
    // The model is shared by all tests of this class, and a marker left set would carry over into
    // the next one.
    Service::getGroupsModel()->clearDropMarker();
}

void TestGroupTreeView::dragMarksTheHalfUnderThePointer()
{
    GroupTreeView view;
    view.setModel(Service::getGroupsModel());
    view.expandAll();
    view.resize(300, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QModelIndex gate = indexOf({"Yard", "Gate"});
    const QRect rect = view.visualRect(gate);
    // The caller owns the mime data, and the events only point to it, so it has to outlive them.
    std::unique_ptr<QMimeData> data(Service::getGroupsModel()->mimeData({indexOf({"Lobby"})}));
    QDragEnterEvent enter(rect.center(), Qt::MoveAction, data.get(), Qt::LeftButton,
                          Qt::NoModifier);
    // Events go to the viewport, as real drags do; the scroll area passes them on to the view's
    // handlers.
    QApplication::sendEvent(view.viewport(), &enter);
    QVERIFY(enter.isAccepted());
    // Both points lie one pixel inside the row. For a row with top 40 and height 20, bottom() is
    // 59, so y is 41 for the upper half and 58 for the lower. The marked row must stay the same
    // while only the half changes.
    for (const auto &[y, above] : {std::pair{rect.top() + 1, true}, {rect.bottom() - 1, false}}) {
        QDragMoveEvent move(QPoint(rect.center().x(), y), Qt::MoveAction, data.get(),
                            Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &move);
        QCOMPARE(Service::getGroupsModel()->dropMarkerIndex, QPersistentModelIndex(gate));
        QCOMPARE(gate.data(LUGroupsModel::DropAboveRole), QVariant(above));
    }
    Service::getGroupsModel()->clearDropMarker();
}

void TestGroupTreeView::dropFromElsewhereMovesNothing()
{
    GroupTreeView view;
    view.setModel(Service::getGroupsModel());
    view.expandAll();
    view.resize(300, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QString before = treeText();
    const QRect rect = view.visualRect(indexOf({"Yard"}));
    std::unique_ptr<QMimeData> data(Service::getGroupsModel()->mimeData({indexOf({"Lobby"})}));
    // No drag of this process is running: the events have no source.
    QDragEnterEvent enter(rect.center(), Qt::MoveAction, data.get(), Qt::LeftButton,
                          Qt::NoModifier);
    // This drag carries the model's own format, so the refusal checked below has to come from
    // dropEvent.
    QApplication::sendEvent(view.viewport(), &enter);
    // The point lies in the lower half of Yard, a place where a drop from a proper source would
    // move Lobby. That leaves the missing source as the reason for nothing moving.
    QDropEvent drop(QPointF(rect.center().x(), rect.bottom() - 1), Qt::MoveAction, data.get(),
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &drop);
    QVERIFY(!drop.isAccepted());
    QCOMPARE(treeText(), before);
}

void TestGroupTreeView::cleanupTestCase()
{
    reset();
}

void TestGroupTreeView::dropsOnlyFromOwnWidgets()
{
    QTreeView view;
    QObject plain;
    QVERIFY(LUGroupsModel::isOwnDragSource(&view, "QTreeView"));
    QVERIFY(!LUGroupsModel::isOwnDragSource(&view, "QTableView"));
    // The class name matches here, yet the object is refused: a drag source also has to be a
    // widget.
    QVERIFY(!LUGroupsModel::isOwnDragSource(&plain, "QObject"));
    // A drag from another program has no source object.
    QVERIFY(!LUGroupsModel::isOwnDragSource(nullptr, "QTreeView"));
}

OCELLUS_TEST_MAIN(TestGroupTreeView)
#include "tst_grouptreeview.moc"
