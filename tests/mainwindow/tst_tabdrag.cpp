// Dragging tabs between windows with real drags on a private X server:
// where a dropped tab lands, the new window for a drop on no tab row, what
// may not be dragged, and drops that are not ours.

#include "support/xvfb/xvfbdisplay.h"
#include "testpage.h"

#include "mainwindow/tabbar.h"
#include "mainwindow/tabdragregistry.h"
#include "mainwindow/widget_tabwidget.h"
#include "mainwindow/window_base.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QScreen>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

QStringList tabTitles(const Window_Base &window)
{
    QStringList titles;
    for (int i = 0; i < window.tabBar()->count(); ++i)
        titles << window.tabBar()->tabText(i);
    return titles;
}

// The X server's top-level windows from the bottom of the stack to its
// top: without a window manager they are the root window's children.
QList<WId> stackingOrder()
{
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return {};
    xcb_connection_t *connection = x11->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_query_tree_reply_t *tree =
        xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr);
    if (!tree)
        return {};
    const xcb_window_t *children = xcb_query_tree_children(tree);
    QList<WId> order;
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
        order << WId(children[i]);
    std::free(tree);
    return order;
}

QWidget *currentPage(const Window_Base &window)
{
    return window.tabBar()->pageAt(window.tabBar()->currentIndex());
}

QList<Window_Base *> shownWindows()
{
    QList<Window_Base *> windows;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<Window_Base *>(widget); window && window->isVisible())
            windows << window;
    }
    return windows;
}

// Inside a running drag: the mouse goes to the point of the widget and
// the button is let go there. When a tab row there takes the drop, the
// button waits until the drag has heard so from it (the drag cursor
// shows it), as a user's hand is slower than that answer.
void dropInsideDrag(QWidget *target, const QPoint &pos, bool taken)
{
    QTest::mouseMove(target, pos);
    if (taken) {
        QTRY_VERIFY(QGuiApplication::overrideCursor() &&
                    QGuiApplication::overrideCursor()->shape() == Qt::DragMoveCursor);
    }
    QTest::mouseRelease(target, Qt::LeftButton, {}, pos);
}

// Puts the pointer where the drop will be (a new window opens at the
// pointer), presses on the tab and pulls it down out of the row; the drop
// happens inside the drag's own event loop.
void dragTabTo(TabBar *bar, int index, QWidget *target, const QPoint &pos, bool taken)
{
    QCursor::setPos(target->mapToGlobal(pos));
    QCoreApplication::processEvents();
    const QPoint start = bar->tabRect(index).center();
    QTest::mousePress(bar, Qt::LeftButton, {}, start);
    QTimer::singleShot(0, [=] { dropInsideDrag(target, pos, taken); });
    QTest::mouseMove(bar, QPoint(start.x(), bar->height() + 40));
}

// A main window and a secondary window beside it on the 1600x1200 screen,
// each with pages.
class Desk
{
public:
    Desk()
    {
        Window_Base::setMainWindow(&main);
        main.setGeometry(0, 0, 800, 600);
        main.show();
        QCursor::setPos(850, 0);
        second = new Window_Base;
        second->initSubWindow();
        second->resize(700, 500);
        second->show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QVERIFY(QTest::qWaitForWindowExposed(second));
    }

    ~Desk()
    {
        for (Window_Base *window : shownWindows()) {
            if (window != &main)
                window->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Window_Base::setMainWindow(nullptr);
    }

    TestPage *open(Window_Base *window, ViewType kind, const QString &title)
    {
        auto *page = new TestPage(kind, title, window);
        page->state = title + QStringLiteral(" state");
        main.addToPageList(page);
        window->addPage(page, QIcon(), title);
        return page;
    }

    Window_Base main;
    QPointer<Window_Base> second;
};

} // namespace

class TestTabDrag : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initClientValues(); }
    void dropOnTabRow_data();
    void dropOnTabRow();
    void dropOnNoTabRowOpensWindow_data();
    void dropOnNoTabRowOpensWindow();
    void newWindowOverFullScreenWindow();
    void dropBackOnOwnRow();
    void lastTabOfSecondaryWindowLeavesIt();
    void tabsTheMainWindowKeeps_data();
    void tabsTheMainWindowKeeps();
    void dropsNotFromOurTabsAreIgnored();
};

void TestTabDrag::dropOnTabRow_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QStringList>("tabs");
    QTest::newRow("right half of a tab: after it")
        << "right of Two" << QStringList{"One", "Two", "Moved", "Three"};
    QTest::newRow("left half of a tab: before it")
        << "left of Two" << QStringList{"One", "Moved", "Two", "Three"};
    QTest::newRow("beyond the last tab: at the end")
        << "beyond" << QStringList{"One", "Two", "Three", "Moved"};
    QTest::newRow("at the first tab's left edge: in front")
        << "front" << QStringList{"Moved", "One", "Two", "Three"};
}

void TestTabDrag::dropOnTabRow()
{
    QFETCH(QString, where);
    QFETCH(QStringList, tabs);

    Desk desk;
    desk.open(&desk.main, ViewType::Log, QStringLiteral("Stays"));
    TestPage *moved = desk.open(&desk.main, ViewType::MainView, QStringLiteral("Moved"));
    moved->busy = true;
    for (const char *title : {"One", "Two", "Three"})
        desk.open(desk.second, ViewType::Log, QString::fromLatin1(title));
    TabBar *target = desk.second->tabBar();
    const QRect two = target->tabRect(1);
    const QPoint at = where == QLatin1String("right of Two")  ? two.center() + QPoint(two.width() / 4, 0)
                      : where == QLatin1String("left of Two") ? two.center() - QPoint(two.width() / 4, 0)
                      : where == QLatin1String("beyond")
                          ? QPoint(target->tabRect(2).right() + 20, two.center().y())
                          : QPoint(target->tabRect(0).left(), two.center().y());

    dragTabTo(desk.main.tabBar(), desk.main.tabBar()->indexOfPage(moved), target, at, true);
    QCOMPARE(tabTitles(*desk.second), tabs);
    QCOMPARE(tabTitles(desk.main), QStringList{"Stays"});
    // The very page, with its state, now hosted by the other window.
    QCOMPARE(currentPage(*desk.second), moved);
    QCOMPARE(moved->hostWindow(), desk.second.data());
    QCOMPARE(moved->state, QStringLiteral("Moved state"));
    QVERIFY(moved->busy);
    QCOMPARE(moved->stops, 0);
    QVERIFY(desk.main.pageList().contains(moved));
    QCOMPARE(shownWindows().size(), 2);
    QVERIFY(!target->dropIndicator()->isVisible());
}

void TestTabDrag::dropOnNoTabRowOpensWindow_data()
{
    QTest::addColumn<QPoint>("drop");
    QTest::addColumn<QPoint>("topLeft");
    // The whole window lands on the screen it was dropped on (1600x1200).
    QTest::newRow("on the desktop") << QPoint(200, 300) << QPoint(200, 300);
    QTest::newRow("on a window's pages") << QPoint(300, 400) << QPoint(300, 400);
    QTest::newRow("low: lifted onto the screen")
        << QPoint(200, 800) << QPoint(200, 1200 - 768);
    QTest::newRow("near the corner: pulled in whole")
        << QPoint(1599, 1199) << QPoint(1600 - 1024, 1200 - 768);
    QTest::newRow("near the right edge") << QPoint(1000, 100) << QPoint(1600 - 1024, 100);
}

void TestTabDrag::dropOnNoTabRowOpensWindow()
{
    QFETCH(QPoint, drop);
    QFETCH(QPoint, topLeft);

    Desk desk;
    desk.open(&desk.main, ViewType::Log, QStringLiteral("Stays"));
    TestPage *moved = desk.open(&desk.main, ViewType::Playback, QStringLiteral("Moved"));
    dragTabTo(desk.main.tabBar(), 1, &desk.main, drop - desk.main.pos(), false);

    QList<Window_Base *> windows = shownWindows();
    windows.removeAll(&desk.main);
    windows.removeAll(desk.second.data());
    QCOMPARE(windows.size(), 1);
    Window_Base *opened = windows.first();
    QVERIFY(opened->isSubWindow());
    QCOMPARE(opened->geometry(), QRect(topLeft, QSize(1024, 768)));
    QCOMPARE(tabTitles(*opened), QStringList{"Moved"});
    QCOMPARE(currentPage(*opened), moved);
    QCOMPARE(moved->hostWindow(), opened);
    QCOMPARE(moved->state, QStringLiteral("Moved state"));
    QCOMPARE(tabTitles(desk.main), QStringList{"Stays"});
}

// A tab dropped over a main window that fills the screen opens its window
// in front, the active one. This X server has no window manager: the
// stacking asked for is the stacking the server keeps.
void TestTabDrag::newWindowOverFullScreenWindow()
{
    Desk desk;
    desk.open(&desk.main, ViewType::Log, QStringLiteral("Stays"));
    desk.open(&desk.main, ViewType::Playback, QStringLiteral("Moved"));
    desk.main.setGeometry(QGuiApplication::primaryScreen()->geometry());
    desk.main.raise();
    desk.main.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &desk.main);
    QTRY_COMPARE(stackingOrder().constLast(), desk.main.winId());

    dragTabTo(desk.main.tabBar(), 1, &desk.main, QPoint(400, 400), false);
    QList<Window_Base *> windows = shownWindows();
    windows.removeAll(&desk.main);
    windows.removeAll(desk.second.data());
    QCOMPARE(windows.size(), 1);
    Window_Base *opened = windows.first();
    QTRY_COMPARE(QApplication::activeWindow(), opened);
    // Above the full-screen window, and above the one that was shown before.
    const QList<WId> order = stackingOrder();
    QVERIFY(order.indexOf(opened->winId()) > order.indexOf(desk.main.winId()));
    QVERIFY(order.indexOf(opened->winId()) > order.indexOf(desk.second->winId()));
}

void TestTabDrag::dropBackOnOwnRow()
{
    Desk desk;
    desk.open(&desk.main, ViewType::Log, QStringLiteral("One"));
    TestPage *moved = desk.open(&desk.main, ViewType::MainView, QStringLiteral("Moved"));
    desk.open(&desk.main, ViewType::File, QStringLiteral("Three"));
    TabBar *bar = desk.main.tabBar();
    const QRect three = bar->tabRect(2);

    dragTabTo(bar, 1, bar, three.center() + QPoint(three.width() / 4, 0), true);
    QCOMPARE(tabTitles(desk.main), (QStringList{"One", "Three", "Moved"}));
    QCOMPARE(currentPage(desk.main), moved);
    QCOMPARE(moved->hostWindow(), &desk.main);
    QCOMPARE(moved->state, QStringLiteral("Moved state"));
    QCOMPARE(shownWindows().size(), 2);
}

void TestTabDrag::lastTabOfSecondaryWindowLeavesIt()
{
    Desk desk;
    desk.open(&desk.main, ViewType::Log, QStringLiteral("One"));
    desk.open(&desk.main, ViewType::File, QStringLiteral("Two"));
    TestPage *only = desk.open(desk.second, ViewType::MainView, QStringLiteral("Only"));
    TabBar *target = desk.main.tabBar();

    dragTabTo(desk.second->tabBar(), 0, target,
              target->tabRect(0).center() + QPoint(target->tabRect(0).width() / 4, 0), true);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!desk.second);
    QCOMPARE(tabTitles(desk.main), (QStringList{"One", "Only", "Two"}));
    QCOMPARE(only->hostWindow(), &desk.main);
    QCOMPARE(only->state, QStringLiteral("Only state"));
}

void TestTabDrag::tabsTheMainWindowKeeps_data()
{
    QTest::addColumn<QString>("dragged");
    QTest::addColumn<bool>("withOthers");
    QTest::newRow("control panel") << PageName::ControlPanel << true;
    QTest::newRow("alarm list") << PageName::AlarmList << true;
    QTest::newRow("only tab") << QStringLiteral("log") << false;
}

// Refused: the mouse leaves the row, no drag starts, every further move
// outside is swallowed until the button is let go.
void TestTabDrag::tabsTheMainWindowKeeps()
{
    QFETCH(QString, dragged);
    QFETCH(bool, withOthers);

    Desk desk;
    auto *page = new TestPage(ViewType::Log, QStringLiteral("Kept"));
    page->setObjectName(dragged);
    desk.main.addPage(page, QIcon(), page->title());
    if (withOthers)
        desk.open(&desk.main, ViewType::Log, QStringLiteral("Other"));
    const QStringList before = tabTitles(desk.main);
    TabBar *bar = desk.main.tabBar();

    // Should a drag start all the same, it is cancelled, not left hanging.
    bool dragRan = false;
    QTimer::singleShot(0, [&dragRan, bar] {
        if (QGuiApplication::overrideCursor()) {
            dragRan = true;
            QTest::keyClick(bar, Qt::Key_Escape);
        }
    });
    const QPoint start = bar->tabRect(0).center();
    QTest::mousePress(bar, Qt::LeftButton, {}, start);
    QTest::mouseMove(bar, QPoint(start.x(), bar->height() + 40));
    QTest::mouseMove(bar, QPoint(start.x() + 30, bar->height() + 80));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(start.x() + 30, bar->height() + 80));
    QCoreApplication::processEvents();

    QVERIFY(!dragRan);
    QCOMPARE(tabTitles(desk.main), before);
    QCOMPARE(bar->pageAt(0), page);
    QCOMPARE(shownWindows().size(), 2);
}

void TestTabDrag::dropsNotFromOurTabsAreIgnored()
{
    Desk desk;
    desk.open(desk.second, ViewType::Log, QStringLiteral("One"));
    TestPage *wanted = desk.open(&desk.main, ViewType::Log, QStringLiteral("Wanted"));
    desk.open(&desk.main, ViewType::Log, QStringLiteral("Other"));
    TabBar *target = desk.second->tabBar();
    const QPoint onRow = target->tabRect(0).center();

    // Data naming a tab that is being dragged, but from outside this
    // process: a drop without a drag of ours has no source.
    QMimeData *named = TabDragRegistry::add({wanted, QIcon(), QStringLiteral("Wanted")});
    QDragEnterEvent enter(onRow, Qt::MoveAction, named, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QVERIFY(!enter.isAccepted());
    QDropEvent drop(onRow, Qt::MoveAction, named, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    QVERIFY(!drop.isAccepted());
    QVERIFY(TabDragRegistry::take(named));
    delete named;

    // A drag of our tab bar whose data names no dragged tab, or is no number.
    for (const QByteArray &data : {QByteArray("987654321"), QByteArray("12abc"), QByteArray()}) {
        auto *drag = new QDrag(desk.main.tabBar());
        auto *mimeData = new QMimeData;
        mimeData->setData(TabDragRegistry::MimeFormat, data);
        drag->setMimeData(mimeData);
        QTest::mousePress(desk.second->tabWidget()->pageStack(), Qt::LeftButton, {}, QPoint(5, 5));
        QTimer::singleShot(0, [&] { dropInsideDrag(target, onRow, false); });
        QCOMPARE(drag->exec(Qt::MoveAction), Qt::IgnoreAction);
        delete drag;
    }
    QCOMPARE(tabTitles(*desk.second), QStringList{"One"});
    QCOMPARE(tabTitles(desk.main), (QStringList{"Wanted", "Other"}));
    QCOMPARE(shownWindows().size(), 2);
}

OCELLUS_XVFB_TEST_MAIN(TestTabDrag)
#include "tst_tabdrag.moc"
