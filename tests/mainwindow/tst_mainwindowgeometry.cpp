// Where the main window and the restored windows stand, on a real X
// server: the first start, the saved size modes and a saved screen that is
// gone; and the tab order, which must come back as it was closed, run after
// run, also when the tabs do not all fit the restored row.

#include "support/groupsfixture.h"
#include "support/xvfb/xvfbdisplay.h"
#include "testpage.h"

#include "core/settings.h"
#include "mainwindow/pagefactory.h"
#include "mainwindow/widget_tabwidget.h"
#include "mainwindow/window_main.h"
#include "mainwindow/windowstatus.h"

#include <QApplication>
#include <QFile>
#include <QMap>
#include <QScreen>
#include <QTest>

#include <memory>

namespace {

// Builds a status with one page of type 0 at order 0, so maxTabIndex is 0. Despite its name,
// secondaryToo does not add a window: it marks this one as not the main window, and the caller
// must store a main window beside it.
WindowStatus mainWindowAt(const QRect &geometry, bool secondaryToo = false)
{
    WindowStatus w;
    w.isMainWindow = !secondaryToo;
    w.windowGeometry = geometry;
    ViewStatus panel;
    panel.viewType = 0;
    panel.order = 0;
    w.views = {panel};
    w.maxTabIndex = 0;
    return w;
}

// Every page of the window, tabs first and then the tab row's menu, by
// the order the window status records.
QList<int> pageOrder(Window_Main &main)
{
    QList<QWidget *> pages = main.pageList();
    pages << main.findChild<QWidget *>(PageName::ControlPanel);
    // QMap keeps its keys sorted, so values() gives the page kinds in tab order, whatever order
    // pageList() has.
    QMap<int, int> byOrder;
    for (QWidget *page : pages) {
        const int at = main.tabWidget()->indexOf(page);
        // A page that is not in the tab widget is left out, so the list comes out shorter and the
        // caller's comparison fails.
        if (at < 0)
            continue;
        TabPage *tabPage = tabPageOf(page);
        // A page without a TabPage is reported as the control panel.
        byOrder.insert(at, tabPage ? int(tabPage->viewType()) : int(ViewType::ControlPanel));
    }
    return byOrder.values();
}

} // namespace

class TestMainWindowGeometry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        GroupsFixture::setUp();
        GroupsFixture::login(0);
        PageKind log;
        log.create = [](QWidget *main) {
            return new TestPage(ViewType::Log, QStringLiteral("log"), main);
        };
        PageFactory::setKind(ViewType::Log, log);
    }
    // The kinds set in PageFactory outlast a single test: those of the tab order test stay
    // registered until this reset.
    void cleanupTestCase() { PageFactory::resetKinds(); }
    // Qt Test runs this before every data row too, so no row starts from a window status that an
    // earlier one saved.
    void init() { QFile::remove(windowStatusFilePath()); }
    void firstStartIsCentred();
    void savedGeometry_data();
    void savedGeometry();
    void maximisedComesBackMaximised_data();
    void maximisedComesBackMaximised();
    void tabOrderSurvivesRestarts_data();
    void tabOrderSurvivesRestarts();
};

void TestMainWindowGeometry::firstStartIsCentred()
{
    const auto main = std::make_unique<Window_Main>();
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main.get()));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QCOMPARE(main->geometry(),
             QRect((screen.width() - 1024) / 2, (screen.height() - 768) / 2, 1024, 768));
}

void TestMainWindowGeometry::savedGeometry_data()
{
    QTest::addColumn<QRect>("saved");
    QTest::addColumn<bool>("secondary");
    QTest::addColumn<QRect>("restored");
    const QRect screen(QPoint(0, 0), XvfbTestScreen);
    QTest::newRow("1024x768") << QRect(50, 60, 1024, 768) << false << QRect(50, 60, 1024, 768);
    QTest::newRow("1280x1024 kept") << QRect(30, 20, 1280, 1024) << false
                                    << QRect(30, 20, 1280, 1024);
    // The size equals the screen but isFullScreen is not set, so the window falls back to 1024x768
    // at the saved corner.
    QTest::newRow("screen-sized but not maximised: 1024x768")
        << screen << false << QRect(0, 0, 1024, 768);
    // 900x600 is neither of the two kept sizes; the size becomes 1024x768 while the position 70,
    // 80 stays.
    QTest::newRow("odd size") << QRect(70, 80, 900, 600) << false << QRect(70, 80, 1024, 768);
    QTest::newRow("screen gone to the right")
        << QRect(2200, 100, 1024, 768) << false
        << QRect((screen.width() - 1024) / 2, (screen.height() - 768) / 2, 1024, 768);
    // The bottom edge lies at -1500 + 1024 = -476, wholly above the screen, so the position is
    // given up for the centre and the size is kept.
    QTest::newRow("screen gone above, secondary")
        << QRect(100, -1500, 1280, 1024) << true
        << QRect((screen.width() - 1280) / 2, (screen.height() - 1024) / 2, 1280, 1024);
    // A default QRect has its corner at 0, 0 and size 0x0, so it is treated like an odd size.
    QTest::newRow("null geometry at the origin") << QRect() << false << QRect(0, 0, 1024, 768);
}

void TestMainWindowGeometry::savedGeometry()
{
    QFETCH(QRect, saved);
    QFETCH(bool, secondary);
    QFETCH(QRect, restored);
    QList<WindowStatus> windows{mainWindowAt(QRect(10, 10, 1024, 768))};
    if (secondary) {
        WindowStatus other = mainWindowAt(saved, true);
        other.views.first().viewType = 4;
        windows << other;
    } else {
        windows = {mainWindowAt(saved)};
    }
    saveWindowStatus(windows);
    // Nothing here calls show(): with a stored status, constructing the main window must bring up
    // the windows itself, or the wait below fails.
    const auto main = std::make_unique<Window_Main>();
    QWidget *window = main.get();
    if (secondary) {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            auto *base = qobject_cast<Window_Base *>(top);
            if (base && base->isSubWindow() && base->isVisible())
                window = base;
        }
        // Without this check a missing secondary window would leave the main window, stored at 10,
        // 10, to be measured in its place.
        QVERIFY(window != main.get());
    }
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->geometry(), restored);
}

void TestMainWindowGeometry::maximisedComesBackMaximised_data()
{
    QTest::addColumn<QSize>("normalSize");
    QTest::newRow("from 1024x768") << QSize(1024, 768);
    QTest::newRow("from 1280x1024") << QSize(1280, 1024);
}

// Closed maximised, the main window reopens maximised, and restoring it
// gives back the size and place it had before it was maximised.
void TestMainWindowGeometry::maximisedComesBackMaximised()
{
    QFETCH(QSize, normalSize);
    const QRect normal(QPoint(40, 30), normalSize);
    saveWindowStatus({mainWindowAt(normal)});
    {
        // The inner scope destroys the first window before the second is built from the saved
        // file.
        Window_Main first;
        QVERIFY(QTest::qWaitForWindowExposed(&first));
        QCOMPARE(first.geometry(), normal);
        // showMaxResponse() toggles: it maximises here and restores the normal size when called on
        // the second window.
        first.showMaxResponse();
        QVERIFY(first.isMaximised());
        first.saveStatus();
    }
    const QList<WindowStatus> saved = restoreWindowStatus();
    QCOMPARE(saved.size(), 1);
    QVERIFY(saved.first().isFullScreen);
    // While maximised, the status still records the normal geometry; the second window needs it to
    // restore to.
    QCOMPARE(saved.first().windowGeometry, normal);

    Window_Main second;
    QVERIFY(QTest::qWaitForWindowExposed(&second));
    QVERIFY(second.isMaximised());
    QTRY_COMPARE(second.geometry(), second.screen()->availableGeometry());
    second.showMaxResponse();
    QVERIFY(!second.isMaximised());
    QTRY_COMPARE(second.geometry(), normal);
}

void TestMainWindowGeometry::tabOrderSurvivesRestarts_data()
{
    QTest::addColumn<QList<int>>("kinds"); // in tab order
    QTest::addColumn<bool>("maximised");
    const QList<int> few{0, 4, 2};
    // Type 1 is there twice, at positions 6 and 11, and both tabs must come back in their own
    // places.
    const QList<int> all{0, 4, 2, 11, 3, 5, 1, 7, 9, 10, 8, 1, 12, 6};
    QTest::newRow("three tabs") << few << false;
    QTest::newRow("more tabs than the row holds") << all << false;
    QTest::newRow("more tabs than the row holds, maximised") << all << true;
}

void TestMainWindowGeometry::tabOrderSurvivesRestarts()
{
    QFETCH(QList<int>, kinds);
    QFETCH(bool, maximised);
    for (int k = 1; k <= 12; ++k) {
        PageKind kind;
        // k is captured by value because the factory calls this after the loop step has ended.
        kind.create = [k](QWidget *main) {
            return new TestPage(ViewType(k), PageFactory::title(ViewType(k)), main);
        };
        PageFactory::setKind(ViewType(k), kind);
    }
    WindowStatus saved = mainWindowAt(QRect(40, 30, 1024, 768));
    saved.isFullScreen = maximised;
    saved.views.clear();
    for (int i = 0; i < kinds.size(); ++i) {
        ViewStatus view;
        view.viewType = kinds.at(i);
        view.order = i;
        view.isCurView = i == 1;
        saved.views << view;
    }
    saved.maxTabIndex = int(kinds.size()) - 1;
    saveWindowStatus({saved});
    // The status is written by hand once; after that, each run restores what the previous one
    // saved, so an order changed by saving or restoring shows up in a later run.
    for (int run = 0; run < 3; ++run) {
        Window_Main main;
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        // The window's width decides how many tabs fit the row, so the order is compared after the
        // maximised size has arrived.
        if (maximised)
            QTRY_COMPARE(main.geometry(), main.screen()->availableGeometry());
        QTRY_COMPARE(pageOrder(main), kinds);
        main.saveStatus();
    }
}

OCELLUS_XVFB_TEST_MAIN(TestMainWindowGeometry)
#include "tst_mainwindowgeometry.moc"
