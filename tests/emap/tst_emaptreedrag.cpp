// The map page's tree on a real X server: a channel dragged far enough
// carries its ID to whatever takes "DragChannel_emap"; groups, group
// devices and short moves start nothing. Dropped on the page's map in edit
// mode it becomes a hot spot where it lands; the map refuses it in view
// mode, from another widget, for a channel it already shows and when its
// row cannot be written.
#include "support/groupsfixture.h"
#include "support/testhome.h"
#include "support/xvfb/xvfbdisplay.h"

#include "data/dataservices.h"
#include "data/lugroupchannel.h"
#include "data/lugroupsmodel.h"
#include "core/languagetable.h"
#include "emap/lueditemapwidget.h"
#include "emap/luemapobject.h"
#include "emap/luemapsmodel.h"
#include "emap/luemaptreeview.h"
#include "emap/widget_emap_object.h"
#include "emap/widget_emap.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QScopeGuard>
#include <QTimer>
#include <QTest>

#include <memory>

using namespace GroupsFixture;

namespace {
// Takes the map tree's payload and keeps the IDs dropped on it.
class DropTarget : public QWidget
{
public:
    // Qt sends drag and drop events just to widgets that ask for them, so without this call none
    // of the handlers below would run.
    DropTarget() { setAcceptDrops(true); }
    QList<qint64> dropped;
    // The source() of the last drop. Qt sets it when the drag began in the same application, so
    // drag() can check that the tree itself was the origin.
    QObject *source = nullptr;

protected:
    // Accepting the enter is what lets Qt deliver the moves and the drop that follow. A payload
    // without the tree's format is left unaccepted here.
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        if (event->mimeData()->hasFormat(LUEmapTreeView::MimeType))
            event->acceptProposedAction();
    }
    // No look at the format is needed: moves reach the widget after dragEnterEvent() has taken the
    // payload.
    void dragMoveEvent(QDragMoveEvent *event) override { event->acceptProposedAction(); }
    void dropEvent(QDropEvent *event) override
    {
        // An ID is kept when channelIdOf() reports success, so an unreadable payload adds no 0 to
        // the list.
        qint64 id = 0;
        if (LUEmapTreeView::channelIdOf(event->mimeData(), &id))
            dropped << id;
        source = event->source();
        event->acceptProposedAction();
    }
};
// Starts a drag of the map tree's payload from a widget that is no tree.
class ForeignSource : public QWidget
{
public:
    qint64 channel = 0;

protected:
    // The first move with the left button held starts the drag, with no start distance to cover.
    // The payload is the same as the tree's, so the source is all that differs for the map.
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!(event->buttons() & Qt::LeftButton))
            return;
        // The drag must live on the heap, since Qt disposes of it once it is over. setMimeData()
        // takes ownership of the payload.
        auto *drag = new QDrag(this);
        drag->setMimeData(LUEmapTreeView::channelMimeData(channel));
        // exec() runs its own event loop and returns when the drag has been dropped or given up.
        drag->exec(Qt::MoveAction);
    }
};

// Counts the drops that reached a widget, taken or not.
class DropCounter : public QObject
{
public:
    int count = 0;

protected:
    // Returning false passes the event on to the watched widget, so counting changes nothing about
    // how the drop is handled.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Drop)
            ++count;
        return false;
    }
};

} // namespace

class TestEmapTreeDrag : public QObject
{
    Q_OBJECT

private:
    // Owns the page and the drop target as child widgets; the two plain pointers below are dead
    // once it is reset.
    std::unique_ptr<QWidget> m_host;
    widget_Emap *m_page = nullptr;
    DropTarget *m_target = nullptr;
    qint64 m_channel = 0;

private slots:
    void initTestCase();
    void cleanupTestCase();
    void drag_data();
    void drag();
    void payloadIsReadWithinItsLength();
    void dropOnMap_data();
    void dropOnMap();
};

// The rows are written before startModels(), and the page is built after it because its tree shows
// the groups model. Both test functions rely on the channel made here.
void TestEmapTreeDrag::initTestCase()
{
    setUp();
    reset();
    exec(QStringLiteral("DELETE FROM TEmap"));
    const qint64 device = addDevice(QStringLiteral("D"), QStringLiteral("127.0.0.1"), 1, 1);
    const qint64 group = addGroup(QStringLiteral("G"), 0);
    const qint64 node = addGroupDevice(group, device, QStringLiteral("D"), 0);
    m_channel = addChannel(node, QStringLiteral("C1"), 0, 0);
    login(0);
    startModels();
    m_host = std::make_unique<QWidget>();
    m_host->resize(1000, 600);
    auto *layout = new QHBoxLayout(m_host.get());
    m_page = new widget_Emap(m_host.get());
    m_target = new DropTarget;
    m_target->setMinimumSize(200, 200);
    layout->addWidget(m_page);
    layout->addWidget(m_target);
    m_host->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
    // Without the animation the rows are at their final places as soon as expandAll() returns, so
    // visualRect() gives points that can be pressed.
    m_page->treeView()->setAnimated(false);
    m_page->treeView()->expandAll();
}

// The host takes the page and its tree along while the models they show still exist; stopping the
// models first would turn that order round.
void TestEmapTreeDrag::cleanupTestCase()
{
    m_host.reset();
    stopModels();
}

void TestEmapTreeDrag::drag_data()
{
    QTest::addColumn<QStringList>("path");
    // 0 is a case of its own: drag() turns it into a sideways move one pixel short of the start
    // distance.
    QTest::addColumn<int>("distance"); // in drag start distances
    QTest::addColumn<bool>("dropped");
    // The three long moves cover the same distance, so the kind of row decides alone whether a
    // drag begins.
    QTest::newRow("channel") << QStringList{"G", "D", "C1"} << 3 << true;
    QTest::newRow("group device") << QStringList{"G", "D"} << 3 << false;
    QTest::newRow("group") << QStringList{"G"} << 3 << false;
    QTest::newRow("channel, short move") << QStringList{"G", "D", "C1"} << 0 << false;
}

void TestEmapTreeDrag::drag()
{
    QFETCH(QStringList, path);
    QFETCH(int, distance);
    QFETCH(bool, dropped);
    m_target->dropped.clear();
    LUEmapTreeView *tree = m_page->treeView();
    const QModelIndex index = indexOf(path);
    QVERIFY(index.isValid());
    tree->scrollTo(index);
    const QPoint start = tree->visualRect(index).center();
    // With a start distance of 10 pixels, 3 gives a move of (0, 30) and 0 gives (9, 0), the
    // longest straight move that must not start a drag.
    const QPoint move = distance ? QPoint(0, distance * QApplication::startDragDistance())
                                 : QPoint(QApplication::startDragDistance() - 1, 0);
    QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, start);
    QPointer<DropTarget> target = m_target;
    // Runs inside the drag's own loop when a drag starts.
    QTimer::singleShot(0, m_target, [target] {
        // The move comes first and the release one turn of the loop later, so the target can be
        // entered before the button goes up over it.
        QTest::mouseMove(target, target->rect().center());
        QTimer::singleShot(0, target, [target] {
            QTest::mouseRelease(target, Qt::LeftButton, {}, target->rect().center());
        });
    });
    // If this move starts a drag, the drag's loop runs before the test goes on. The timers that
    // finish it must therefore be queued by now, or nobody would release the button.
    QTest::mouseMove(tree->viewport(), start + move);
    // Ends the press where no drag began, so the next row does not start with a button held down.
    QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, start + move);
    if (dropped) {
        QTRY_COMPARE(m_target->dropped, QList<qint64>{m_channel});
        QCOMPARE(m_target->source, tree);
    } else {
        // Without a drag the timers fire late. The first round runs the outer one, which queues
        // the inner one for the second; after both, an unwanted drop would show in the list.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QVERIFY(m_target->dropped.isEmpty());
    }
}

void TestEmapTreeDrag::payloadIsReadWithinItsLength()
{
    // The ID needs more than 32 bits: a reader that kept four bytes would return 0x3456789A.
    std::unique_ptr<QMimeData> data(LUEmapTreeView::channelMimeData(0x123456789ALL));
    qint64 id = 0;
    QVERIFY(LUEmapTreeView::channelIdOf(data.get(), &id));
    QCOMPARE(id, 0x123456789ALL);
    // A qint64 takes eight bytes. Nothing, four bytes and twelve bytes cover missing, too short
    // and too long, and all three must be refused.
    for (const QByteArray &bytes : {QByteArray(), QByteArray(4, 'x'), QByteArray(12, 'x')}) {
        QMimeData broken;
        broken.setData(LUEmapTreeView::MimeType, bytes);
        QVERIFY(!LUEmapTreeView::channelIdOf(&broken, &id));
    }
    // Here the format is absent altogether, unlike the empty byte array above, which is stored
    // under it.
    QMimeData other;
    QVERIFY(!LUEmapTreeView::channelIdOf(&other, &id));
}

void TestEmapTreeDrag::dropOnMap_data()
{
    QTest::addColumn<bool>("editing");
    QTest::addColumn<QString>("source"); // "tree" or "foreign"
    QTest::addColumn<bool>("failing");
    QTest::addColumn<bool>("onMap"); // the channel's hot spot is there already
    QTest::addColumn<bool>("placed");
    QTest::addColumn<QStringList>("toasts");
    QTest::newRow("edit mode") << true << "tree" << false << false << true << QStringList();
    QTest::newRow("view mode") << false << "tree" << false << false << false
                               << QStringList{languageText(465)};
    QTest::newRow("another widget") << true << "foreign" << false << false << false
                                    << QStringList{languageText(465)};
    QTest::newRow("insert refused") << true << "tree" << true << false << false
                                    << QStringList{languageText(466)};
    // The empty list means that this refusal is silent, unlike the three before it.
    QTest::newRow("already on the map") << true << "tree" << false << true << false
                                        << QStringList();
}

void TestEmapTreeDrag::dropOnMap()
{
    QFETCH(bool, editing);
    QFETCH(QString, source);
    QFETCH(bool, failing);
    QFETCH(bool, onMap);
    QFETCH(bool, placed);
    QFETCH(QStringList, toasts);
    // Each row starts from empty tables, so the counts of 1 and 0 checked at the end belong to
    // this row alone.
    exec(QStringLiteral("DELETE FROM TEmapObject"));
    exec(QStringLiteral("DELETE FROM TEmap"));
    QTemporaryDir dir;
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QVERIFY(picture.save(dir.filePath(QStringLiteral("a.png"))));
    const qint64 map = insert(QStringLiteral("INSERT INTO TEmap(Name, Path, ZoomRate, CoordinateX, "
                                             "CoordinateY, Width, Height) "
                                             "VALUES('A', ?, 1, 0, 0, 210, 180)"),
                              {dir.filePath(QStringLiteral("a.png"))});
    // The position 20, 20 is looked up again at the end to show that the refused drag left the old
    // hot spot where it was.
    if (onMap)
        insert(QStringLiteral("INSERT INTO TEmapObject(Type, EmapID, ChannelID, Name, CoordinateX, "
                              "CoordinateY) VALUES(0, ?, ?, 'C1', 20, 20)"),
               {map, m_channel});
    // The rows went straight into the database, so the model has to read them before the page can
    // open the map.
    Service::getEMapsModel()->load();
    auto *channel = qobject_cast<LUGroupChannel *>(
        Service::getGroupsModel()->itemFromIndex(indexOf({"G", "D", "C1"})));
    QVERIFY(channel);
    // The channel item is shared by all rows of this test, so its flag is set by hand to agree
    // with the table.
    channel->onEmap = onMap;
    // SQLite's RAISE(ABORT) undoes the insert that fired the trigger. The trigger comes after the
    // rows above, which therefore still get in.
    if (failing)
        exec(QStringLiteral("CREATE TRIGGER Injected BEFORE INSERT ON TEmapObject BEGIN "
                            "SELECT RAISE(ABORT, 'refused'); END"));
    // Runs on an early return from a failed check too; a trigger left behind would refuse the
    // inserts of later rows.
    const auto dropTrigger =
        qScopeGuard([] { exec(QStringLiteral("DROP TRIGGER IF EXISTS Injected")); });

    QWidget host;
    host.resize(1100, 600);
    auto *layout = new QHBoxLayout(&host);
    auto *page = new widget_Emap(&host);
    auto *foreign = new ForeignSource;
    foreign->channel = m_channel;
    foreign->setFixedSize(100, 100);
    layout->addWidget(foreign);
    layout->addWidget(page);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    page->treeView()->setAnimated(false);
    page->treeView()->expandAll();
    page->showMapById(int(map));
    LUEditEmapWidget *canvas = page->editWidget();
    QTRY_VERIFY(canvas->isVisible());
    canvas->setEditMode(editing);
    // The offsets from the centre differ, so a swapped x and y or a drop placed at the centre
    // would be noticed.
    const QPoint point = canvas->targetRect().center().toPoint() + QPoint(10, 5);
    DropCounter drops;
    canvas->installEventFilter(&drops);
    // Discards what opening the map may have reported, leaving the drop's own messages for the
    // checks below.
    takeToasts();

    QWidget *from = page->treeView()->viewport();
    QPoint start = page->treeView()->visualRect(indexOf({"G", "D", "C1"})).center();
    if (source == QLatin1String("foreign")) {
        from = foreign;
        start = foreign->rect().center();
    }
    dragAndDrop(from, start, canvas, point);

    if (placed) {
        QTRY_COMPARE(canvas->objectWidgets().size(), 1);
        const LUEmapObject *object = canvas->objectWidgets().first()->emapObject();
        QCOMPARE(object->ChannelID, m_channel);
        QCOMPARE(object->Type, quint8(LUEmapObject::HotSpot));
        // Stored in frame units, where it was dropped.
        const QPointF expected = canvas->framePoint(QPointF(point));
        QCOMPARE(QPointF(object->CoordinateX, object->CoordinateY), expected);
        QCOMPARE(value(QStringLiteral("SELECT CoordinateX FROM TEmapObject WHERE ID = ?"),
                       {object->ID})
                     .toDouble(),
                 expected.x());
        // The widget's corner lies 20 pixels left of and above the drop: a drop at (410, 305) puts
        // it at (390, 285).
        QCOMPARE(canvas->objectWidgets().first()->pos(), point - QPoint(20, 20));
        QVERIFY(canvas->objectWidgets().first()->isSelected());
        QVERIFY(channel->onEmap);
        QCOMPARE(Service::getEMapsModel()->mapsOfChannel(int(m_channel)), QList<int>{int(map)});
        QVERIFY(page->showsChannelHotSpot(m_channel));
        QCOMPARE(takeToasts(), toasts);
    } else if (onMap) {
        // One hot spot per channel and map: the drag is refused quietly (the
        // canvas takes no drop of it) and the hot spot already there stays
        // as it was.
        QCOMPARE(drops.count, 0);
        // No drop was counted, so the refusal came while the payload was still being dragged,
        // before the button went up.
        QCOMPARE(canvas->objectWidgets().size(), 1);
        QCOMPARE(canvas->objectWidgets().first()->emapObject()->CoordinateX, 20.0);
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM TEmapObject")).toInt(), 1);
        QVERIFY(channel->onEmap);
        QCOMPARE(Service::getEMapsModel()->mapsOfChannel(int(m_channel)), QList<int>{int(map)});
        QCOMPARE(takeToasts(), toasts);
    } else {
        // Shown once, whatever else the models told meanwhile.
        QStringList told;
        // Each poll appends the newly taken messages to the list, so one seen early is not lost
        // when the condition is tried again, and a failure can print them all.
        QTRY_VERIFY2((told << takeToasts(), told.contains(toasts.first())),
                     qPrintable(told.join(QLatin1Char('|'))));
        QCOMPARE(told.count(toasts.first()), 1);
        QVERIFY(canvas->objectWidgets().isEmpty());
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM TEmapObject")).toInt(), 0);
        QVERIFY(!channel->onEmap);
        QVERIFY(!Service::getEMapsModel()->isChannelOnMap(int(m_channel)));
    }
    // The models outlive the row. Without this the next one would find the channel marked as shown
    // on a map that is about to be deleted.
    Service::getEMapsModel()->removeChannelMap(int(m_channel), -1);
    channel->onEmap = false;
    canvas->closeMap();
}

OCELLUS_XVFB_TEST_MAIN(TestEmapTreeDrag)
#include "tst_emaptreedrag.moc"
