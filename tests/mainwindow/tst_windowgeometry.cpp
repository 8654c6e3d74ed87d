// Window sizes, maximising, the size menu and moving, on a real X server:
// only there do windows keep the positions they are given.

#include "support/xvfb/xvfbdisplay.h"

#include "mainwindow/widget_tabwidget.h"
#include "mainwindow/widget_titlebar.h"
#include "mainwindow/window_base.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

namespace {

// Checks the size, position and menu ticks of Window_Base in absolute pixels, with available() as
// the area a maximised window has to fill. shownSecondary() opens a window at a chosen cursor
// position, sizeMark() turns the state of the size menu into one word that can be compared, and
// menuOpenedBy() runs a click and tells where a menu came up. Every test owns its window through a
// unique_ptr, so neither size nor ticks carry over to the next.
QRect available()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// Gives a window of 1024x768 with its top left corner at cursor. It may not be on screen yet:
// tests that depend on that wait for the exposure themselves.
std::unique_ptr<Window_Base> shownSecondary(const QPoint &cursor)
{
    // Comes first because a secondary window takes its position from the pointer when it is
    // opened.
    QCursor::setPos(cursor);
    auto window = std::make_unique<Window_Base>();
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->initSubWindow();
    // initSubWindow made it delete itself on close; the test owns it.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->show();
    return window;
}

// The checked size action, which must also be the only disabled one.
QString sizeMark(const Window_Base &window)
{
    QString checked;
    for (QAction *action : window.sizeMenu()->actions()) {
        // Ticked and enabled must be opposites: the current size cannot be chosen again, the
        // others can. Equal flags give a text that matches no expected mark, so the failed
        // comparison names the action at fault.
        if (action->isChecked() == action->isEnabled())
            return QStringLiteral("inconsistent at ") + action->text();
        // An action that is neither of the two compared here is taken for 1024x768.
        if (action->isChecked())
            checked = action == window.fullScreenAction()     ? QStringLiteral("full screen")
                      : action == window.size1280x1024Action() ? QStringLiteral("1280x1024")
                                                              : QStringLiteral("1024x768");
    }
    return checked;
}

// Runs the slot; when it opens a pop-up menu, notes where and closes it.
QPoint menuOpenedBy(const std::function<void()> &slot)
{
    // Stays at (-1, -1) when no menu opens, which the main window rows rely on.
    QPoint shownAt(-1, -1);
    // Queued before slot() runs, because an open menu holds slot() up in an event loop of its own.
    // The timer fires in that loop and closes the menu, which lets slot() return.
    QTimer::singleShot(0, [&shownAt] {
        if (QWidget *popup = QApplication::activePopupWidget()) {
            shownAt = popup->pos();
            popup->close();
        }
    });
    slot();
    return shownAt;
}

} // namespace

class TestWindowGeometry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initClientValues(); }
    void secondaryWindowOpensAtCursor();
    void maximiseAndRestore_data();
    void maximiseAndRestore();
    void maximiseButtonAndDoubleClick_data();
    void maximiseButtonAndDoubleClick();
    void maximisedByTheWindowManager();
    void moveIsPulledBackOnScreen_data();
    void moveIsPulledBackOnScreen();
    void draggingTheTitleBarMovesTheWindow();
};

void TestWindowGeometry::secondaryWindowOpensAtCursor()
{
    const std::unique_ptr<Window_Base> window = shownSecondary(QPoint(140, 90));
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // Without a frame, geometry() and pos() agree, so the cursor position is directly the corner
    // of the rectangle.
    QCOMPARE(window->geometry(), QRect(140, 90, 1024, 768));
    QVERIFY(window->windowFlags() & Qt::Tool);
    QCOMPARE(sizeMark(*window), QStringLiteral("1024x768"));
    QVERIFY(!window->titleBar()->minButton()->isVisible());
}

void TestWindowGeometry::maximiseAndRestore_data()
{
    QTest::addColumn<QSize>("size");
    // The width limit the tab widget must have once the window is restored; it goes with the
    // ticked size, 1050 for 1280x1024 and 811 for the other.
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("mark");
    QTest::newRow("1280x1024") << QSize(1280, 1024) << 1050 << "1280x1024";
    QTest::newRow("1024x768") << QSize(1024, 768) << 811 << "1024x768";
    // 1100x700 is no menu entry. The window gets exactly this size back, while tick and limit are
    // those of 1024x768.
    QTest::newRow("any other size") << QSize(1100, 700) << 811 << "1024x768";
}

void TestWindowGeometry::maximiseAndRestore()
{
    QFETCH(QSize, size);
    QFETCH(int, limit);
    QFETCH(QString, mark);

    const std::unique_ptr<Window_Base> window = shownSecondary(QPoint(60, 50));
    if (size == QSize(1280, 1024))
        window->size1280x1024Action()->trigger();
    else
        window->resize(size);
    // Kept for the comparison after restoring. The check also shows that neither the action nor
    // resize() moved the window away from (60, 50).
    const QRect before = window->geometry();
    QCOMPARE(before, QRect(QPoint(60, 50), size));

    window->fullScreenAction()->trigger();
    QVERIFY(window->isMaximised());
    QCOMPARE(window->geometry(), available());
    QCOMPARE(sizeMark(*window), QStringLiteral("full screen"));

    // A toggle: the window is maximised at this point, so the call restores it.
    // moveIsPulledBackOnScreen() uses the same call to maximise.
    window->showMaxResponse();
    QVERIFY(!window->isMaximised());
    QCOMPARE(window->geometry(), before);
    QCOMPARE(window->tabWidget()->widthLimit(), limit);
    QCOMPARE(sizeMark(*window), mark);
}

// The window manager's maximising (a key, its own frame) is ticked in the
// Window menu and counts as maximised for the next start, as the client's
// own maximising does.
void TestWindowGeometry::maximisedByTheWindowManager()
{
    const std::unique_ptr<Window_Base> window = shownSecondary(QPoint(60, 50));
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QCOMPARE(sizeMark(*window), QStringLiteral("1024x768"));
    // Goes past the client's own size actions, so the tick can only come from the window noticing
    // its change of state. QWidget sends that event from within the call, hence no waiting before
    // the checks.
    window->setWindowState(Qt::WindowMaximized);
    QCOMPARE(sizeMark(*window), QStringLiteral("full screen"));
    QVERIFY(window->isMaximised());
    QCOMPARE(window->unmaximisedGeometry().size(), QSize(1024, 768));
    window->setWindowState(Qt::WindowNoState);
    QCOMPARE(sizeMark(*window), QStringLiteral("1024x768"));
    QVERIFY(!window->isMaximised());
}

void TestWindowGeometry::maximiseButtonAndDoubleClick_data()
{
    QTest::addColumn<bool>("secondary");
    QTest::addColumn<bool>("doubleClick");
    QTest::newRow("main window, button") << false << false;
    QTest::newRow("main window, double click") << false << true;
    QTest::newRow("secondary window, button") << true << false;
    QTest::newRow("secondary window, double click") << true << true;
}

// The main window toggles maximised; a secondary window opens its size
// menu below the button instead. A double click on the bar does the same.
void TestWindowGeometry::maximiseButtonAndDoubleClick()
{
    QFETCH(bool, secondary);
    QFETCH(bool, doubleClick);

    std::unique_ptr<Window_Base> window;
    if (secondary) {
        window = shownSecondary(QPoint(30, 40));
    } else {
        // Without initSubWindow() the window acts as a main window. It does not take its place
        // from the cursor, so the geometry is set by hand.
        window = std::make_unique<Window_Base>();
        window->setGeometry(30, 40, 1024, 768);
        window->show();
    }
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    Widget_TitleBar *bar = window->titleBar();
    const auto click = [&] {
        if (doubleClick)
            QTest::mouseDClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, 15));
        else
            bar->maxButton()->click();
    };

    // The main window goes through menuOpenedBy() too, to prove that no menu opened there.
    const QPoint menuAt = menuOpenedBy(click);
    if (secondary) {
        QToolButton *button = bar->maxButton();
        // The menu's corner is the bottom left of the button, also after a double click, where the
        // pointer is elsewhere on the bar.
        QCOMPARE(menuAt, button->mapToGlobal(QPoint(0, button->height())));
        QVERIFY(!window->isMaximised());
        return;
    }
    QCOMPARE(menuAt, QPoint(-1, -1));
    QVERIFY(window->isMaximised());
    QCOMPARE(window->geometry(), available());
    // The second click has to undo the first and bring back the exact geometry from before.
    click();
    QVERIFY(!window->isMaximised());
    QCOMPARE(window->geometry(), QRect(30, 40, 1024, 768));
}

void TestWindowGeometry::moveIsPulledBackOnScreen_data()
{
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<QPoint>("expected");
    const QRect area = available();
    // The limits hold for the top left corner, so all but a 3 px strip of the window may hang off
    // the screen. For an area starting at y 0 and 1080 high, this gives 1077.
    const int bottom = area.y() + area.height() - 3;
    const int right = area.x() + area.width() - 3;
    QTest::newRow("within the screen") << QPoint(50, 30) << QPoint(250, 230);
    QTest::newRow("past the bottom: 3 px above it") << QPoint(0, 5000) << QPoint(200, bottom);
    QTest::newRow("past the right edge: 3 px inside") << QPoint(5000, 0) << QPoint(right, 200);
    // Each axis is limited by itself: y stops at the top of the area while x still moves from 200
    // to 210.
    QTest::newRow("above the top: at the top") << QPoint(10, -900) << QPoint(210, area.y());
    // There is no limit on this side: 200 - 700 leaves the corner at -500.
    QTest::newRow("past the left edge: allowed") << QPoint(-700, 0) << QPoint(-500, 200);
    QTest::newRow("past bottom and left") << QPoint(-700, 5000) << QPoint(-500, bottom);
}

void TestWindowGeometry::moveIsPulledBackOnScreen()
{
    QFETCH(QPoint, delta);
    QFETCH(QPoint, expected);

    const std::unique_ptr<Window_Base> window = shownSecondary(QPoint(200, 200));
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->MoveWindow(delta);
    QCOMPARE(window->pos(), expected);

    // A maximised window stays where it is.
    window->showMaxResponse();
    window->MoveWindow(QPoint(40, 40));
    QCOMPARE(window->geometry(), available());
}

void TestWindowGeometry::draggingTheTitleBarMovesTheWindow()
{
    const std::unique_ptr<Window_Base> window = shownSecondary(QPoint(200, 150));
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    Widget_TitleBar *bar = window->titleBar();
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(300, 15));
    QTest::mouseMove(bar, QPoint(350, 45));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(350, 45));
    // The pointer went from (300, 15) to (350, 45), that is 50 right and 30 down, which takes the
    // window from (200, 150) to (250, 180). The release at the same point of the bar adds nothing.
    QCOMPARE(window->pos(), QPoint(250, 180));
}

OCELLUS_XVFB_TEST_MAIN(TestWindowGeometry)
#include "tst_windowgeometry.moc"
