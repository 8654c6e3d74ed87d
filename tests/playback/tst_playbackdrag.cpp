// Drags and full screen on a real X server: a channel dragged from the
// page's tree plays in the window it is dropped on; a group starts no drag;
// a drop from another widget is refused; Escape toggles full screen.

#include "playbackharness.h"

#include "mediaui/lutreeview.h"
#include "playback/playbacksurface.h"
#include "playback/widget_playback_timectrl.h"
#include "playback/widget_playback_videos.h"

#include "core/appglobals.h"
#include "distributor/devmsgdistributor.h"
#include "support/dbfixture.h"
#include "support/dodiv/mediafixture.h"
#include "support/xvfb/xvfbdisplay.h"
#include "widgets/lucalendar.h"

#include <QComboBox>
#include <QDir>
#include <QDrag>
#include <QLabel>
#include <QMouseEvent>
#include <QMimeData>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

using namespace pb;

namespace {

// Handed to the simulated recorder as recordEnd. The pages select the day two before it,
// 2024-03-18.
const QDate DragLastDay(2024, 3, 20);

// Presses on the tree row, moves far enough to start a drag, and lets go
// over target.
void dragRow(LuTreeView *tree, const QModelIndex &index, QWidget *target)
{
    // The row must be scrolled into view first, because the press goes to the position it has in
    // the viewport.
    tree->scrollTo(index);
    const QPoint start = tree->visualRect(index).center();
    QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, start);
    // Queued before the move that starts the drag, because QDrag::exec runs its own event loop and
    // returns only when the drag is over. The timer fires inside that loop and brings the pointer
    // to the target. The lambda holds a plain pointer, so target must outlive it.
    QTimer::singleShot(0, [=] {
        QTest::mouseMove(target, target->rect().center());
        QTest::qWait(50);
        QTest::mouseRelease(target, Qt::LeftButton, {}, target->rect().center());
    });
    // Three times the start distance is safely past the threshold below which a move is not yet a
    // drag.
    QTest::mouseMove(tree->viewport(), start + QPoint(0, 3 * QApplication::startDragDistance()));
    QTest::qWait(200);
    // Ends the press on the tree itself, which matters when no drag began, as with a group row.
    // Otherwise the next test would start with the button still down.
    QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, start);
}

// Another kind of widget that drags the same payload the tree writes.
class OtherSource : public QLabel
{
public:
    void mousePressEvent(QMouseEvent *event) override { pressed = event->position().toPoint(); }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        // Moves keep arriving, so started keeps a second drag from being opened, and moves shorter
        // than the start distance are ignored.
        if (started || (event->position().toPoint() - pressed).manhattanLength()
                           < QApplication::startDragDistance())
            return;
        auto *drag = new QDrag(this);
        drag->setMimeData(LuTreeView::channelMimeData(channelId));
        // Set before exec, which blocks until the drop, so that moves delivered meanwhile already
        // see it.
        started = true;
        result = drag->exec(Qt::MoveAction);
    }
    qint64 channelId = 0;
    QPoint pressed;
    bool started = false;
    // Begins as MoveAction, so an IgnoreAction found later can only have come from exec.
    Qt::DropAction result = Qt::MoveAction;
};

} // namespace

// The page, the hub and the recorder are built once and shared by all tests, which run in the
// order declared here. A test that plays stops playback at its end, and the drag tests aim at
// different windows (2, 1 and 3), so one test's drop cannot pass for another's.
class TestPlaybackDrag : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void channelDroppedOnWindowThreePlaysThere();
    void groupStartsNoDrag();
    void dropFromAnotherWidgetIsRefused();
    void escapeTogglesFullScreen();
    void screenshots();

private:
    void showPage();

    DevsimFixture devsim;
    std::unique_ptr<DevMsgDistributor> hub;
    LUGroupsModel *groups = nullptr;
    LUGroup *group = nullptr;
    std::unique_ptr<Recorder> rec;
    std::unique_ptr<QWidget> host;
    // A child of host, which deletes it, so this pointer is no longer valid once host is reset.
    Widget_Playback *page = nullptr;
};

void TestPlaybackDrag::initTestCase()
{
    ClientDb::setUp();
    // startFleet returns an error text, and an empty one means success. The recorder's port is
    // asked for only after that.
    const QString error = startFleet(
        &devsim, {DevsimFixture::device(QStringLiteral("rec"), QStringLiteral("nvr"),
                                        QStringLiteral("admin"), FleetPassword,
                                        {{"channels", 4},
                                         {"mediaSeed", 7},
                                         {"recordEnd", DragLastDay.toString(Qt::ISODate)}})});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    groups = startModels(this);
    hub = std::make_unique<DevMsgDistributor>();
    // The slot holds a bare pointer and does not own the hub, so cleanupTestCase clears it before
    // the hub is freed.
    ServiceSlot<DevMsgDistributor>::instance = hub.get();
    group = groups->addGroup(QStringLiteral("g"));
    rec = std::make_unique<Recorder>(group, devsim.port(QStringLiteral("rec")), 1, 4);
    QVERIFY(rec->online());
    // Comes last because a failed QVERIFY inside showPage leaves only showPage, not this method.
    showPage();
}

void TestPlaybackDrag::showPage()
{
    host = std::make_unique<QWidget>();
    host->resize(1280, 900);
    auto *layout = new QVBoxLayout(host.get());
    page = new Widget_Playback(host.get());
    layout->addWidget(page);
    host->show();
    QVERIFY(QTest::qWaitForWindowExposed(host.get()));
    // Without animation the rows are at their final places as soon as the tree is expanded.
    // dragRow relies on that, and on the rows being expanded at all, since a hidden row has no
    // rectangle to press on.
    page->tree()->setAnimated(false);
    page->tree()->expandAll();
    page->calendar()->setSelectedDate(DragLastDay.addDays(-2));
    // The entry is found by its data rather than by position, so reordering the box does not
    // matter.
    page->fileTypeBox()->setCurrentIndex(page->fileTypeBox()->findData(-1));
}

void TestPlaybackDrag::cleanupTestCase()
{
    // Playback stops while the page, recorder and hub still exist. Then the page goes before the
    // recorder whose channels it shows, and the hub goes after both.
    page->stopPlayback();
    host.reset();
    rec.reset();
    ServiceSlot<DevMsgDistributor>::instance = nullptr;
    hub.reset();
    Service::setCurUser(nullptr);
    DevCleanup();
}

void TestPlaybackDrag::channelDroppedOnWindowThreePlaysThere()
{
    LUGroupChannel *channel = rec->channel(0);
    // Windows are counted from 0, so this is the third one.
    Widget_Playback_Video *target = page->windows().at(2);
    dragRow(page->tree(), groups->indexOfItem(channel), target);
    QTRY_COMPARE(target->channel(), channel);
    QTRY_VERIFY_WITH_TIMEOUT(target->playObject(), 10000);
    QCOMPARE(page->currentIndex(), 2);
    for (int i : {0, 1, 3})
        QVERIFY(!page->windows().at(i)->channel());
    QVERIFY(page->ruler()->recordCount(2) > 0);
    // A play object exists before a picture has to be visible, so the surface is grabbed again and
    // again until it shows the colour of channel 0, for at most 10 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(
        showsColour(target->surface()->grab().toImage(), testmedia::channelColour(0)), 10000);
    page->stopPlayback();
}

void TestPlaybackDrag::groupStartsNoDrag()
{
    // Checks both kinds of row above the channels, the group and the recorder node. The casts give
    // the list one common element type.
    for (QObject *node : {static_cast<QObject *>(group), static_cast<QObject *>(rec->node)}) {
        dragRow(page->tree(), groups->indexOfItem(node), page->windows().at(1));
        // Something that must not happen cannot be polled for, so a fixed time passes before the
        // window is checked.
        QTest::qWait(300);
        QVERIFY(!page->windows().at(1)->channel());
    }
}

void TestPlaybackDrag::dropFromAnotherWidgetIsRefused()
{
    OtherSource other;
    // The id belongs to a real channel, so a refusal must be due to the source of the drag and not
    // to a bad payload.
    other.channelId = rec->channel(1)->ID;
    other.setText(QStringLiteral("a channel"));
    other.resize(200, 100);
    other.move(0, 0);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    Widget_Playback_Video *target = page->windows().at(3);
    const QPoint start = other.rect().center();
    QTest::mousePress(&other, Qt::LeftButton, {}, start);
    // Queued ahead of the move for the same reason as in dragRow: exec blocks in mouseMoveEvent.
    QTimer::singleShot(0, [=] {
        QTest::mouseMove(target, target->rect().center());
        QTest::qWait(50);
        QTest::mouseRelease(target, Qt::LeftButton, {}, target->rect().center());
    });
    QTest::mouseMove(&other, start + QPoint(0, 3 * QApplication::startDragDistance()));
    QTest::qWait(500);
    // Shows that a drag really took place; without it the empty window below would prove nothing.
    QVERIFY(other.started);
    QCOMPARE(other.result, Qt::IgnoreAction);
    QVERIFY(!target->channel());
    QVERIFY(!target->playObject());
}

void TestPlaybackDrag::escapeTogglesFullScreen()
{
    Widget_Playback_Videos *videos = page->videos();
    videos->setFocus();
    QTest::keyClick(videos, Qt::Key_Escape);
    QTRY_VERIFY(page->isVideosFullScreen());
    // In full screen the video area is a top-level window of its own and the page's host is
    // hidden. The second Escape must put it back into its stack and show the host again.
    QVERIFY(videos->isWindow());
    QTRY_VERIFY(!host->isVisible());
    QTest::keyClick(videos, Qt::Key_Escape);
    QTRY_VERIFY(!page->isVideosFullScreen());
    QCOMPARE(videos->parentWidget(), page->videosStack());
    QTRY_VERIFY(host->isVisible());
    // Any other key is left to others.
    QTest::keyClick(videos, Qt::Key_A);
    QVERIFY(!page->isVideosFullScreen());
}

// Pictures for a look at the page: OCELLUS_PLAYBACK_SHOTS names the folder.
void TestPlaybackDrag::screenshots()
{
    const QString folder = qEnvironmentVariable("OCELLUS_PLAYBACK_SHOTS");
    if (folder.isEmpty())
        QSKIP("OCELLUS_PLAYBACK_SHOTS is not set");
    QDir().mkpath(folder);
    // Waits a while so the page can settle before it is grabbed. The QVERIFY leaves only the
    // lambda, so the remaining pictures are still taken after a failed save.
    auto shoot = [&](QWidget *w, const QString &name) {
        QTest::qWait(1500);
        QVERIFY(w->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
    };
    choose(groups, {rec->channel(0), rec->channel(1), rec->channel(2), rec->channel(3)});
    page->searchRecFilesByDay();
    page->play();
    // Only windows that found records for the day are waited for.
    for (int i = 0; i < 4; ++i)
        if (page->windows().at(i)->hasRecords())
            QTRY_VERIFY_WITH_TIMEOUT(page->windows().at(i)->playObject(), 10000);
    QTest::qWait(2500);
    for (int i = 0; i < 4; ++i)
        page->windows().at(i)->SetTitelTime();
    shoot(host.get(), QStringLiteral("playback-four-level0"));
    for (int i = 0; i < 3; ++i)
        page->ruler()->btnZoomOut();
    for (int i = 0; i < 30; ++i)
        page->ruler()->btnForward();
    shoot(host.get(), QStringLiteral("playback-four-level3"));
    page->FullScreen();
    QTRY_VERIFY(page->isVideosFullScreen());
    shoot(page->videos(), QStringLiteral("playback-fullscreen"));
    // FullScreen is a toggle, so this second call brings the videos back into the page.
    page->FullScreen();
    page->stopPlayback();

    // The limit is global and is raised before the second page is built. It goes back to 4 at the
    // end of the test.
    appMaxPlaybackChannels() = 16;
    QWidget wide;
    wide.resize(1280, 900);
    auto *layout = new QVBoxLayout(&wide);
    auto *sixteen = new Widget_Playback(&wide);
    layout->addWidget(sixteen);
    wide.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wide));
    sixteen->calendar()->setSelectedDate(DragLastDay.addDays(-2));
    sixteen->fileTypeBox()->setCurrentIndex(sixteen->fileTypeBox()->findData(-1));
    // Channel 0 is chosen twice, which makes five choices out of the recorder's four channels.
    choose(groups, {rec->channel(0), rec->channel(1), rec->channel(2), rec->channel(3),
                    rec->channel(0)});
    sixteen->setVideoLayout(Widget_Playback::LayoutSixteen);
    sixteen->searchRecFilesByDay();
    // Set again after the search, so the picture shows sixteen windows whatever layout the search
    // leaves behind.
    sixteen->setVideoLayout(Widget_Playback::LayoutSixteen);
    sixteen->play();
    shoot(&wide, QStringLiteral("playback-sixteen"));
    sixteen->stopPlayback();
    appMaxPlaybackChannels() = 4;
}

OCELLUS_XVFB_TEST_MAIN(TestPlaybackDrag)

#include "tst_playbackdrag.moc"
