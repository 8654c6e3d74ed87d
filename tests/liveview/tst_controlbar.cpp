// Control bars and the grid under a real X server: the overflow arithmetic
// of the bar, the floating bar following the mouse between frames and onto
// itself, the tips of the tools a user may not use, the colour panel at the
// desktop's right edge, and drops from the live-view group tree into and
// beside frames.

#include "gridharness.h"

#include "livepreview/previewrgbpanel.h"
#include "liveview/grouptreedrag.h"
#include "liveview/mainviewtree.h"
#include "liveview/videocontrolbarmanager.h"
#include "liveview/widget_video_controlbar.h"

#include "support/dbfixture.h"
#include "support/xvfb/xvfbdisplay.h"

#include <QDrag>
#include <QHBoxLayout>
#include <QLabel>
#include <QScopeGuard>
#include <QToolButton>

using namespace grid;

namespace {

// Lists the bar's buttons in layout order by their "n" property. Layout items that hold no widget,
// such as spacers, are skipped, and so is the menu button, which overflow() checks on its own.
// isVisibleTo() asks whether a button would show along with the bar, so the state of the bar's own
// window does not matter.
QStringList rowOf(Widget_Video_Controlbar &bar)
{
    QStringList names;
    for (int i = 0; i < bar.layout()->count(); ++i) {
        QWidget *w = bar.layout()->itemAt(i)->widget();
        if (w && w != bar.menuButton() && w->isVisibleTo(&bar))
            names << w->property("n").toString();
    }
    return names;
}

// Takes no null entries: lists from buttons() that may hold one must not be passed here.
QStringList namesOf(const QList<QWidget *> &widgets)
{
    QStringList names;
    for (QWidget *w : widgets)
        names << w->property("n").toString();
    return names;
}

// An empty name becomes a null entry, which is how the data rows put gaps into the bar's lists.
// The buttons are made without a parent.
QList<QWidget *> buttons(const QStringList &names)
{
    QList<QWidget *> list;
    for (const QString &name : names) {
        if (name.isEmpty()) {
            list << nullptr;
            continue;
        }
        auto *b = new QToolButton;
        b->setProperty("n", name);
        list << b;
    }
    return list;
}

// Inside a running drag: to the point, then the button goes up there.
void dropAt(QWidget *target, const QPoint &pos)
{
    QTest::mouseMove(target, pos);
    // The running drag has to handle the move before the button goes up, or the release could come
    // while the target has not yet been entered.
    QTest::qWait(50);
    QTest::mouseRelease(target, Qt::LeftButton, {}, pos);
}

} // namespace

class TestControlBar : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void overflow_data();
    void overflow();
    void emptyMenuHasNoHeight();
    void barFollowsTheMouse();
    void toolsNameTheRightsTheyLack();
    void colourPanelOpensLeftAtTheRightEdge();
    void dropsFromTheTree_data();
    void dropsFromTheTree();

private:
    TestSessions sessions;
    LUGroupsModel *groups = nullptr;
    LUGroup *group = nullptr;
    // Declared last and therefore destroyed first, while the sessions it was given still exist.
    std::unique_ptr<GridDevice> cams;
};

void TestControlBar::initTestCase()
{
    ClientDb::setUp();
    PaneSessions::install(&sessions);
    groups = startModels(this);
    group = groups->addGroup(QStringLiteral("g1"));
    QVERIFY(group);
    // The device row of dropsFromTheTree() expects frames 0 to 5 to be bound, so this device needs
    // exactly six channels.
    cams = std::make_unique<GridDevice>(&sessions, group, 0, 7, 6);
}

// Runs after each data row, so that a refusal toasted in one row cannot satisfy the toast check of
// a later one.
void TestControlBar::cleanup()
{
    closeToasts();
}

// What overflows and whether the menu button shows are separate columns because neither follows
// from the other: two rows below have the one without the other.
void TestControlBar::overflow_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QStringList>("right");
    QTest::addColumn<bool>("hideSixth");
    QTest::addColumn<QStringList>("row");
    QTest::addColumn<QStringList>("menu");
    QTest::addColumn<bool>("menuButton");
    const QStringList five{"r0", "r1", "r2", "r3", "r4"};
    const QStringList seven{"r0", "r1", "r2", "r3", "r4", "r5", "r6"};
    QTest::newRow("50 px: one place for the first left button")
        << 50 << QStringList{"l0", "l1"} << five << false << QStringList{"l0"}
        << QStringList{"l1", "r0", "r1", "r2", "r3", "r4"} << true;
    // r1 has overflowed into the menu, yet the menu button stays hidden. Deriving the button's
    // state from a non-empty overflow would fail here.
    QTest::newRow("places count 34 px, the menu test 27 px a right button")
        << 110 << QStringList{"l0"} << QStringList{"r0", "r1"} << false
        << QStringList{"l0", "r0"} << QStringList{"r1"} << false;
    // r5 is the sixth right button. Two buttons fit at 100 px, and the overflow then runs r2, r3,
    // r4, r6, passing over r5.
    QTest::newRow("hidden sixth is neither in the menu")
        << 100 << QStringList{} << seven << true << QStringList{"r0", "r1"}
        << QStringList{"r2", "r3", "r4", "r6"} << true;
    QTest::newRow("hidden sixth is nor in the row")
        << 400 << QStringList{} << seven << true
        << QStringList{"r0", "r1", "r2", "r3", "r4", "r6"} << QStringList{} << false;
    QTest::newRow("a null entry keeps its place in the row")
        << 200 << QStringList{"l0", "", "l2"} << QStringList{"r0"} << false
        << QStringList{"l0", "l2", "r0"} << QStringList{} << false;
    // The reverse of the 110 px row: the overflow is empty and the menu button shows. l2, behind
    // the gap, is neither in the row nor in the menu, which is the case the loop at the end of
    // overflow() looks at.
    QTest::newRow("a null entry beyond the places ends the left overflow")
        << 50 << QStringList{"l0", "", "l2"} << QStringList{} << false << QStringList{"l0"}
        << QStringList{} << true;
}

void TestControlBar::overflow()
{
    QFETCH(int, width);
    QFETCH(QStringList, left);
    QFETCH(QStringList, right);
    QFETCH(bool, hideSixth);
    QFETCH(QStringList, row);
    QFETCH(QStringList, menu);
    QFETCH(bool, menuButton);
    QWidget host;
    const QList<QWidget *> l = buttons(left), r = buttons(right);
    auto *bar = new Widget_Video_Controlbar(&host, l, r);
    bar->setHideSixth(hideSixth);
    bar->resize(width, Widget_Video_Controlbar::BarHeight);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // Qt sends no resize event when the size stays the same. Going one pixel wider and back makes
    // the visible bar lay itself out again, ending at the width under test.
    bar->resize(width + 1, Widget_Video_Controlbar::BarHeight);
    bar->resize(width, Widget_Video_Controlbar::BarHeight);
    QCOMPARE(rowOf(*bar), row);
    QCOMPARE(namesOf(bar->overflow()), menu);
    // The menu's own list is compared just when something should be in it; the overflow() check
    // above covers the empty case.
    if (!menu.isEmpty())
        QCOMPARE(namesOf(bar->menu()->buttons()), menu);
    QCOMPARE(bar->menuButton()->isVisibleTo(bar), menuButton);
    // Rows that set hideSixth must list at least six right buttons, or at(5) is out of range.
    if (hideSixth)
        QVERIFY(!r.at(5)->isVisibleTo(bar) && !bar->menu()->buttons().contains(r.at(5)));
    // Buttons that are nowhere stay the bar's children.
    for (QWidget *b : l)
        if (b && !row.contains(b->property("n").toString()) && !menu.contains(b->property("n").toString()))
            QCOMPARE(b->parentWidget(), bar);
}

void TestControlBar::emptyMenuHasNoHeight()
{
    Widget_Video_Controlbar bar;
    Widget_Video_Controlbar_Menu menu(&bar, {}, {});
    // A widget that was never shown does not have height 0 by default in Qt, so the zero has to
    // come from the menu itself.
    QCOMPARE(menu.height(), 0);
}

void TestControlBar::barFollowsTheMouse()
{
    ShownGrid g(FourWindows);
    QVERIFY(QTest::qWaitForWindowExposed(&g.stack));
    g.frame(0)->setChannel(cams->channel(0));
    g.frame(1)->setChannel(cams->channel(1));
    Widget_Video_Controlbar *bar = g.screen.controlBarManager()->controlBar();

    // The bar lies one pixel inside the frame at the left, right and bottom. For a frame at x 100,
    // 300 wide, with bottom 199, it must be at x 101, 298 wide, with bottom 198. Both geometries
    // are compared unmapped, so bar and frame must share a parent.
    auto overFrame = [&](int w) {
        const QRect f = g.frame(w)->geometry();
        return bar->isVisible() && bar->x() == f.x() + 1 && bar->width() == f.width() - 2
               && bar->geometry().bottom() == f.bottom() - 1;
    };
    QTest::mouseMove(g.frame(0), g.frame(0)->rect().center());
    QTRY_VERIFY(overFrame(0));
    QTest::mouseMove(g.frame(1), g.frame(1)->rect().center());
    QTRY_VERIFY(overFrame(1));
    QCOMPARE(g.screen.controlBarManager()->currentVideo(), g.frame(1));

    // Onto the bar, which covers the frame's bottom: it stays.
    QTest::mouseMove(bar, bar->rect().center());
    // It stays: nothing marks that the bar did not leave but a span.
    QTest::qWait(100);
    QVERIFY(overFrame(1));

    // Onto a frame without a channel: it goes.
    QTest::mouseMove(g.frame(2), g.frame(2)->rect().center());
    QTRY_VERIFY(!bar->isVisible());
}

// An operator without rights on a shown channel finds Capture and Record
// off, their tips naming the right each lacks; with the rights back they
// are on and their tips plain.
void TestControlBar::toolsNameTheRightsTheyLack()
{
    ShownGrid g(FourWindows);
    QVERIFY(QTest::qWaitForWindowExposed(&g.stack));
    g.frame(0)->setChannel(cams->channel(0));
    g.frame(1)->setChannel(cams->channel(1));
    VideoControlBarManager *manager = g.screen.controlBarManager();
    // Each tool as "enabled|tip".
    const auto tools = [manager] {
        // The enabled state goes in as 0 or 1, so one comparison covers state and tip, and a
        // failure prints both.
        QStringList shown;
        for (const QToolButton *tool : {manager->captureButton(), manager->recordButton()})
            shown << QString::number(tool->isEnabled()) + QLatin1Char('|') + tool->toolTip();
        return shown;
    };
    // The text is a pattern: arg() puts in the name of the missing right, on a line of its own
    // below the tool's name.
    const QString lacks = QStringLiteral("\n") + languageText(93700);

    loginOperator();
    // The login is shared by all tests. A failed comparison returns from the function at once, and
    // without the guard later tests would run as the operator.
    const auto super = qScopeGuard([] { loginSuper(); });
    QTest::mouseMove(g.frame(0), g.frame(0)->rect().center());
    QTRY_COMPARE(manager->currentVideo(), g.frame(0));
    QCOMPARE(tools(), (QStringList{
                          QStringLiteral("0|") + languageText(745) + lacks.arg(languageText(801)),
                          QStringLiteral("0|") + languageText(746) + lacks.arg(languageText(784)),
                      }));

    loginSuper();
    // Goes to another frame because frame 0 is already current: waiting for it again would succeed
    // at once and prove nothing about the new rights.
    QTest::mouseMove(g.frame(1), g.frame(1)->rect().center());
    QTRY_COMPARE(manager->currentVideo(), g.frame(1));
    QCOMPARE(tools(), (QStringList{QStringLiteral("1|") + languageText(745),
                                   QStringLiteral("1|") + languageText(746)}));
}

void TestControlBar::colourPanelOpensLeftAtTheRightEdge()
{
    ShownGrid g(FourWindows);
    g.stack.move(XvfbTestScreen.width() - g.stack.width(), 0);
    QVERIFY(QTest::qWaitForWindowExposed(&g.stack));
    g.frame(1)->setChannel(cams->channel(1));
    QTest::mouseMove(g.frame(1), g.frame(1)->rect().center());
    VideoControlBarManager *manager = g.screen.controlBarManager();
    QTRY_VERIFY(manager->controlBar()->isVisible());
    manager->showRgbPanel();
    PreviewRgbPanel *panel = manager->rgbPanel();
    QVERIFY(panel->isVisible());
    // The bar's position is relative to the screen widget, while the panel's is compared in global
    // coordinates, so the bar's is mapped first.
    const QPoint bar = g.screen.mapToGlobal(manager->controlBar()->pos());
    // The panel's right edge meets the bar's left edge, and their bottoms are level: with a bar at
    // y 500, 30 high, a panel 200 high stands at y 330.
    QCOMPARE(panel->x(), bar.x() - VideoControlBarManager::RgbPanelWidth);
    QCOMPARE(panel->y() + panel->height(), bar.y() + manager->controlBar()->height());
    QCOMPARE(panel->frame, g.frame(1));
    panel->hide();
}

void TestControlBar::dropsFromTheTree_data()
{
    // Kind 3 goes with a channel's ID and kind 2 with the device's; the ID in the drag is read
    // according to it.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("channel");  // of the stand-in device; -1 the device
    QTest::addColumn<int>("dropOn");   // frame, -1 beside every frame
    QTest::addColumn<int>("selected"); // frame selected before, -1 none
    QTest::addColumn<bool>("fromTree");
    QTest::addColumn<bool>("rights"); // false: an operator without any right
    QTest::addColumn<QList<int>>("bound");
    // Frame 0 is selected but the drop is on frame 2, so this row fails if the selection decides
    // instead of the mouse.
    QTest::newRow("channel into the frame under the mouse")
        << 3 << 2 << 2 << 0 << true << true << QList<int>{2};
    QTest::newRow("channel beside the frames opens in the first free frame")
        << 3 << 2 << -1 << -1 << true << true << QList<int>{0};
    // Six channels dropped on a grid of four windows: the grid has to provide more frames, and
    // filling starts at frame 0 although the drop is on frame 1.
    QTest::newRow("device: every channel")
        << 2 << -1 << 1 << -1 << true << true << QList<int>{0, 1, 2, 3, 4, 5};
    // The drag carries the same data as the first row; only its source widget differs, so that
    // alone must make the grid ignore it.
    QTest::newRow("from a widget that is no tree")
        << 3 << 2 << 2 << -1 << false << true << QList<int>{};
    QTest::newRow("channel without the live-view right: refused by name")
        << 3 << 2 << 2 << -1 << true << false << QList<int>{};
}

void TestControlBar::dropsFromTheTree()
{
    QFETCH(int, kind);
    QFETCH(int, channel);
    QFETCH(int, dropOn);
    QFETCH(int, selected);
    QFETCH(bool, fromTree);
    QFETCH(bool, rights);
    QFETCH(QList<int>, bound);
    if (!rights)
        loginOperator();
    const auto super = qScopeGuard([] { loginSuper(); });
    ShownGrid g(FourWindows);
    QVERIFY(QTest::qWaitForWindowExposed(&g.stack));
    g.screen.setSelectedVideo(selected >= 0 ? g.frame(selected) : nullptr);
    MainViewTree tree;
    QLabel other;
    QWidget *source = fromTree ? static_cast<QWidget *>(&tree) : &other;
    source->setGeometry(0, 700, 200, 100);
    source->show();
    QVERIFY(QTest::qWaitForWindowExposed(source));

    const qint64 id = channel >= 0 ? cams->channel(channel)->ID : cams->groupDevice->ID;
    QWidget *target = dropOn >= 0 ? static_cast<QWidget *>(g.frame(dropOn)) : &g.screen;
    // The screen's corner has to lie outside every frame for the "beside" row to test what it
    // says.
    const QPoint at = dropOn >= 0 ? g.frame(dropOn)->rect().center() : QPoint(0, 0);
    QTest::mousePress(source, Qt::LeftButton, {}, {10, 10});
    // On the heap, because Qt deletes the drag object itself once the drag is over.
    auto *drag = new QDrag(source);
    drag->setMimeData(grouptreedrag::make(kind, id));
    // exec() blocks in an event loop of its own until the drop, so the mouse steps are queued
    // beforehand and run inside that loop. The values are captured by copy.
    QTimer::singleShot(0, [=] { dropAt(target, at); });
    drag->exec(Qt::MoveAction);
    QCOMPARE(boundFrames(g.screen), bound);
    // A refused drop must name the channel and the right it lacks. The selection checks below are
    // for accepted drops, and bound is empty here, so first() would be invalid.
    if (!rights) {
        const QString refused = languageText(576) + cams->channel(channel)->Name +
                                QLatin1Char(' ') + languageText(1482) + QLatin1Char(' ') +
                                languageText(93700).arg(languageText(793));
        QTRY_VERIFY2(toasts().contains(refused), qPrintable(toasts().join(u'|')));
        return;
    }
    if (kind == 3 && fromTree) {
        const int expected = bound.first();
        QCOMPARE(g.screen.selectedVideo(), g.frame(expected));
    }
    // A whole device leaves no frame selected, unlike a single channel, which selects the frame it
    // opened in.
    if (kind == 2)
        QCOMPARE(g.screen.selectedVideo(), nullptr);
}

OCELLUS_XVFB_TEST_MAIN(TestControlBar)

#include "tst_controlbar.moc"
