// The main window apart from its geometry: page slots and their rules,
// the menus of the editions, what the saved status brings back, the close
// with its questions and the workers' end, and the menu commands.

#include "support/groupsfixture.h"
#include "support/scriptedprompt.h"
#include "support/testhome.h"
#include "support/threadnames.h"
#include "testpage.h"

#include "core/appglobals.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "data/dataservices.h"
#include "data/lugroup.h"
#include "data/lugroupdevice.h"
#include "data/lugroupsmodel.h"
#include "data/lulog.h"
#include "data/lulogwriter.h"
#include "data/luuser.h"
#include "localplayback/widget_menu_openvideo.h"
#include "localrecord/lulocaldiskinfo.h"
#include "localrecord/lulocalrecordoperator.h"
#include "mainwindow/lutoolbutton.h"
#include "mainwindow/pagefactory.h"
#include "mainwindow/widget_controlpanel.h"
#include "mainwindow/tabbar.h"
#include "mainwindow/widget_tabbar.h"
#include "mainwindow/widget_tabwidget.h"
#include "mainwindow/window_main.h"
#include "mainwindow/windowstatus.h"
#include "rodede/rodede.h"
#include "rodede/rodedetest.h"
#include "widgets/desktopopener.h"
#include "widgets/dialog_base.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTest>
#include <QThread>

#include <memory>

namespace {

using GroupsFixture::exec;
using GroupsFixture::value;

// Every page kind made of test pages; a live view's status is its state
// text, kept as the screen index.
void installTestKinds(QList<QWidget *> *openedAll = nullptr)
{
    // The loop covers the kinds 1 to 12, so a status with the view type 13 has no page kind behind
    // it. The kind is captured by value, and each create function keeps its own.
    for (int k = 1; k <= 12; ++k) {
        const auto kind = ViewType(k);
        PageKind pageKind;
        pageKind.create = [kind](QWidget *main) {
            return new TestPage(kind, PageName::of(kind), main);
        };
        // The static cast holds because the create functions used with this hook make TestPage
        // objects or a class derived from it.
        pageKind.saveStatus = [](QWidget *page) {
            return QVariantList{
                QVariantMap{{QStringLiteral("screenIndex"), static_cast<TestPage *>(page)->state}}};
        };
        // An empty list or a missing key gives an invalid QVariant, which turns into an empty
        // state instead of a crash. A number is accepted too: 7 becomes the text "7".
        pageKind.restoreStatus = [](QWidget *page, const QVariantList &status) {
            static_cast<TestPage *>(page)->state =
                status.value(0).toMap().value(QStringLiteral("screenIndex")).toString();
        };
        // The list is captured as a pointer, so it must outlive every page whose groups may still
        // be opened. With the default null pointer the call is simply dropped.
        pageKind.openAllGroups = [openedAll](QWidget *page) {
            if (openedAll)
                openedAll->append(page);
        };
        // Page kinds are global to the factory, so this replaces whatever an earlier call
        // installed, and cleanup() has to reset it.
        PageFactory::setKind(kind, pageKind);
    }
}

TestPage *testPage(QWidget *page)
{
    // Gives null for a page of another class, which pagesOf() uses as its filter.
    return dynamic_cast<TestPage *>(page);
}

QList<TestPage *> pagesOf(const Window_Main &main, ViewType kind)
{
    // The pages come out in the order of the window's page list. The tests rely on this when they
    // take the first page as the oldest and the last as the newest.
    QList<TestPage *> found;
    for (QWidget *page : main.pageList()) {
        if (TestPage *test = testPage(page); test && test->viewType() == kind)
            found << test;
    }
    return found;
}

// The titles of a window's tabs, then "|" and its hidden pages.
QString tabsOf(Window_Base *window)
{
    // Two tabs A and B with a hidden page C give "A,B|C". With nothing hidden the bar is left out
    // and the result is "A,B", so comparing with a plain title also proves that no page is hidden.
    QStringList tabs;
    for (int i = 0; i < window->tabBar()->count(); ++i)
        tabs << window->tabBar()->tabText(i);
    QStringList hidden;
    for (QAction *entry : window->tabWidget()->tabRow()->entries())
        hidden << entry->text();
    if (hidden.isEmpty())
        return tabs.join(QLatin1Char(','));
    return tabs.join(QLatin1Char(',')) + QLatin1Char('|') + hidden.join(QLatin1Char(','));
}

QString currentTab(Window_Base *window)
{
    return window->tabBar()->tabText(window->tabBar()->currentIndex());
}

// The caller gets a bare pointer and does not delete it. Secondary windows still alive at the end
// of a test are deleted in cleanup().
Window_Base *newSecondary()
{
    auto *window = new Window_Base;
    window->initSubWindow();
    window->show();
    return window;
}

// A live view that notes, at each stop, whether the live pictures are held.
class HoldProbePage : public TestPage
{
public:
    HoldProbePage(QList<bool> *heldAtStops, QWidget *host)
        : TestPage(ViewType::MainView, PageName::of(ViewType::MainView), host),
          m_heldAtStops(heldAtStops)
    {
    }

    void stop() override
    {
        // The reading is taken before the base class stops the page, so it shows the state that
        // the caller had set up by the time of the stop.
        m_heldAtStops->append(rodede::livePicturesHeld());
        TestPage::stop();
    }

private:
    // Belongs to the test, which declares it before the main window so that it is still there when
    // the window closes and is destroyed.
    QList<bool> *m_heldAtStops;
};

// Moves a page into another window, as a tab drag does.
void moveTo(QWidget *page, Window_Base *from, Window_Base *to)
{
    // The false keeps the page alive, since it is added to the other window right after. Without
    // that argument removing a tab ends the page, as the test of the single kinds shows. The
    // object name serves as the new tab's title.
    from->tabWidget()->removeTab(from->tabBar()->indexOfPage(page), false);
    to->addPage(page, QIcon(), page->objectName());
    testPage(page)->setHostWindow(to);
}

// The order is the place in the tab row and is independent of the place in the list given to
// window(), so a test can save views in one order and expect tabs in another.
ViewStatus view(ViewType kind, int order, bool current = false)
{
    ViewStatus v;
    v.viewType = int(kind);
    v.order = order;
    v.isCurView = current;
    return v;
}

WindowStatus window(bool main, const QList<ViewStatus> &views, int maxTab = -2)
{
    WindowStatus w;
    w.isMainWindow = main;
    w.windowGeometry = QRect(40, 30, 1024, 768);
    w.views = views;
    // -2 stands for "not given" and makes every view a visible tab: three views give a last tab
    // index of 2. It cannot be -1, because that is a real result, the one for an empty list.
    w.maxTabIndex = maxTab == -2 ? int(views.size()) - 1 : maxTab;
    return w;
}

void runDeferredDeletes()
{
    // Qt handles deleteLater() only in a suitable event loop, which a test function does not run
    // by itself. A null receiver takes the pending deletions of all objects of this thread.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// Every test starts from the state that init() builds and then prepares its status file, settings
// and page kinds before it calls makeMain(), because the window takes them up while it is
// constructed. Changes made after that would come too late for the restore.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstStartShowsOnlyTheControlPanel();
    void badStatusFileGivesFirstStart_data();
    void badStatusFileGivesFirstStart();
    void liveViewSlotRules_data();
    void liveViewSlotRules();
    void singleKindOpensOnceInItsHostWindow();
    void mapPagePerWindow();
    void unbuiltKindsMakeNothing();
    void editionMenus_data();
    void editionMenus();

    void restoresWindowsPagesAndTabs();
    void restoresHiddenPagesAndAlarmSubscriptions();
    void autoLive_data();
    void autoLive();
    void restoresMoreThanFourLiveViews();
    void unknownViewTypeMakesNoPage();
    void mainWindowNeverStaysEmpty();
    void closeThenRestartBringsEverythingBack();

    void closeQuestions_data();
    void closeQuestions();
    void closeWaitsForEveryWorker();
    void closeHoldsLivePicturesAndEndsLiveThreads();

    void switchUserWithOneUser();
    void manualOpensThroughTheDesktop_data();
    void manualOpensThroughTheDesktop();
    void videoEntryKeepsOnePlayer();
    void aboutSizes_data();
    void aboutSizes();

private:
    std::unique_ptr<Window_Main> makeMain();

    // Points to the prompt owned by the fixture. A test sets its answer function and then reads
    // which questions were asked and which messages were told.
    ScriptedPrompt *m_prompt = nullptr;
    // The ids of the two group device rows, Demo's first and Yard's second, in the same order as
    // the result of alarmFlags(). They are made anew for every test.
    QList<qint64> m_groupDevices;
};

void TestMainWindow::initTestCase()
{
    GroupsFixture::setUp();
    m_prompt = &GroupsFixture::prompt();
    // Each window's workers start and stop; the log writer flushes fast.
    LULogWriter::setFlushInterval(50);
}

void TestMainWindow::init()
{
    // The database rows are written before the models start, so the models have the full group
    // tree to load. The login comes first, since the windows are built for a logged-in user.
    GroupsFixture::reset();
    GroupsFixture::login(LUUser::SuperUser);
    const qint64 device = GroupsFixture::addDevice(QStringLiteral("dvr"),
                                                   QStringLiteral("127.0.0.1"), 1, 2);
    const qint64 demo = GroupsFixture::addGroup(QStringLiteral("Demo"), 0);
    const qint64 yard = GroupsFixture::addGroup(QStringLiteral("Yard"), 1);
    // One device stands in two groups and so has two nodes in the tree. Each node carries its own
    // alarm flag, which is why the tests compare lists of two values.
    m_groupDevices = {GroupsFixture::addGroupDevice(demo, device, QStringLiteral("dvr"), 0),
                      GroupsFixture::addGroupDevice(yard, device, QStringLiteral("dvr"), 0)};
    GroupsFixture::startModels();
    // A close writes this file, so without the removal a test would restore the windows of the one
    // before it.
    QFile::remove(windowStatusFilePath());
    // The settings object is shared by all tests in the process, so the values that some of them
    // change are put back here.
    Service::getSettings()->alarmSubscribedDevices.setValue({});
    Service::getSettings()->autoLive.setValue(false);
    Service::getSettings()->clearEditionFlags();
    installTestKinds();
    m_prompt->asked.clear();
    m_prompt->answer = nullptr;
    // Called for its side effect: it takes out the messages of earlier tests, so that a later
    // takeTold() gives only the new ones.
    m_prompt->takeTold();
}

void TestMainWindow::cleanup()
{
    // The page kinds, the desktop handler and the dialog hook may hold references to local
    // variables of the test that just ended. They are dropped before anything else can call them.
    PageFactory::resetKinds();
    DesktopOpener::setHandler({});
    Dialog_Base::setExecHook({});
    GroupsFixture::stopModels();
    // Windows and pages already waiting for deletion go first, so the search below finds only what
    // is really left over.
    runDeferredDeletes();
    // Secondary windows whose pages were not the main window's.
    QList<QPointer<Window_Base>> secondaries;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *base = qobject_cast<Window_Base *>(top); base && base->isSubWindow())
            secondaries << base;
    }
    // Deleting one window may take another with it. The QPointer is then null, and deleting null
    // does nothing.
    for (const QPointer<Window_Base> &base : std::as_const(secondaries))
        delete base.data();
}

std::unique_ptr<Window_Main> TestMainWindow::makeMain()
{
    // The window is only built and not shown here. Tests about visibility or closing call show()
    // themselves where it matters.
    return std::make_unique<Window_Main>();
}

// The alarm flags of the group tree's device nodes, in tree order.
static QList<bool> alarmFlags()
{
    // Walks the groups and then their nodes, so with the rows of init() the first value is Demo's
    // node and the second is Yard's.
    QList<bool> flags;
    for (LUGroup *group : Service::getGroupsModel()->groups()) {
        for (LUGroupDevice *node : group->groupDevices())
            flags << node->alarmEnabled;
    }
    return flags;
}

void TestMainWindow::firstStartShowsOnlyTheControlPanel()
{
    const auto main = makeMain();
    // The plain title without a comma or bar says that there is one tab and no hidden page.
    QCOMPARE(tabsOf(main.get()), languageText(1319));
    // The control panel has a tab but does not count as a page, so the list is empty although the
    // tab row is not.
    QVERIFY(main->pageList().isEmpty());
    QCOMPARE(main->size(), QSize(1024, 768));
    QCOMPARE(alarmFlags(), QList<bool>({true, true}));
    QVERIFY(!main->liveViewRestored());
}

void TestMainWindow::badStatusFileGivesFirstStart_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("readable");
    QTest::newRow("damaged") << QByteArray("[window_status\n\x01\x02=\xff\n1\\views=[[") << true;
    // The content itself is well formed and names a main window with one view. Only the missing
    // read permission can lead to a first start here, which keeps this row apart from the damaged
    // one.
    QTest::newRow("unreadable")
        << QByteArray("[window_status]\n1\\isMainWindow=true\n1\\view_status\\size=1\n"
                      "1\\view_status\\1\\viewType=4\nsize=1\n")
        << false;
    QTest::newRow("no windows") << QByteArray("[other]\nkey=1\n") << true;
}

void TestMainWindow::badStatusFileGivesFirstStart()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, readable);
    QFile file(windowStatusFilePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    if (!readable) {
        // Write permission alone is left. A privileged user can still read the file, so the open
        // below tries it and the row is skipped in that case, as it would prove nothing.
        file.setPermissions(QFileDevice::WriteOwner);
        if (QFile(windowStatusFilePath()).open(QIODevice::ReadOnly))
            QSKIP("this user reads every file");
    }
    const auto main = makeMain();
    // Given back before the checks, because a failing QCOMPARE returns at once and would leave the
    // file without read permission.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QCOMPARE(tabsOf(main.get()), languageText(1319));
    QVERIFY(main->pageList().isEmpty());
    QCOMPARE(alarmFlags(), QList<bool>({true, true}));
}

void TestMainWindow::liveViewSlotRules_data()
{
    QTest::addColumn<int>("inMain");
    QTest::addColumn<int>("elsewhere");
    QTest::addColumn<int>("liveViewsAfter");
    // "main:<n>": the n-th live view (creation order) is the main window's
    // current tab; "other:<n>": that one is current in its own window.
    QTest::addColumn<QString>("current");
    // With no live view anywhere the request makes the first one, in the main window.
    QTest::newRow("none") << 0 << 0 << 1 << "main:0";
    QTest::newRow("two in the main window") << 2 << 0 << 2 << "main:1";
    QTest::newRow("one elsewhere") << 0 << 1 << 2 << "main:1";
    // Three are still below the limit of four, so a fourth is made in the main window, although
    // others could have been shown instead.
    QTest::newRow("three elsewhere") << 0 << 3 << 4 << "main:3";
    // At four the request makes no more. It brings forward the first live view in the window where
    // that one is.
    QTest::newRow("four elsewhere") << 0 << 4 << 4 << "other:0";
    QTest::newRow("five elsewhere") << 0 << 5 << 5 << "other:0";
    // A live view in the main window wins over the limit and over those elsewhere: nothing is made
    // and the main window's own one is shown.
    QTest::newRow("one in main, four elsewhere") << 1 << 4 << 5 << "main:0";
}

void TestMainWindow::liveViewSlotRules()
{
    QFETCH(int, inMain);
    QFETCH(int, elsewhere);
    QFETCH(int, liveViewsAfter);
    QFETCH(QString, current);

    const auto main = makeMain();
    // Live views beyond four come only from a restore; here they are
    // made directly.
    QList<Window_Base *> others;
    // The first inMain pages stay and each of the others moves to a window of its own. With 1 and
    // 4, page 0 stays and pages 1 to 4 go into four windows.
    for (int i = 0; i < inMain + elsewhere; ++i) {
        auto *page = PageFactory::create(ViewType::MainView, main.get());
        // Adding to the page list and adding the tab are two steps. The list belongs to the main
        // window and still holds the page after its tab has moved elsewhere.
        main->addToPageList(page);
        main->addPage(page, QIcon(), QStringLiteral("live %1").arg(i));
        if (i >= inMain) {
            others << newSecondary();
            moveTo(page, main.get(), others.last());
        }
    }
    // Another page is current everywhere before the request.
    main->showControlPanel();
    for (Window_Base *other : std::as_const(others)) {
        // Without a second tab the live view would be current in its window anyway, and the check
        // after the request would prove nothing. This log page is not put on the main window's
        // list.
        auto *log = new TestPage(ViewType::Log, QStringLiteral("log"), other);
        other->addPage(log, QIcon(), QStringLiteral("log"));
    }

    main->mainviewResponse();

    const QList<TestPage *> liveViews = pagesOf(*main, ViewType::MainView);
    QCOMPARE(liveViews.size(), liveViewsAfter);
    // Takes the part after the colon: "other:0" gives 0. The index counts in the page list, which
    // is in creation order.
    const int n = current.section(QLatin1Char(':'), 1).toInt();
    TestPage *expected = liveViews.at(n);
    if (current.startsWith(QLatin1String("main"))) {
        QCOMPARE(expected->hostWindow(), main.get());
        QCOMPARE(main->tabBar()->pageAt(main->tabBar()->currentIndex()), expected);
    } else {
        auto *host = qobject_cast<Window_Base *>(expected->hostWindow());
        QVERIFY(host && host != main.get());
        QCOMPARE(host->tabBar()->pageAt(host->tabBar()->currentIndex()), expected);
        // When the request is answered in another window, the main window must stay on its control
        // panel.
        QCOMPARE(currentTab(main.get()), languageText(1319));
    }
}

void TestMainWindow::singleKindOpensOnceInItsHostWindow()
{
    const auto main = makeMain();
    main->importResponse();
    // Moves away from the import page, so that the second request has to switch back to it and not
    // merely leave it current.
    main->showControlPanel();
    main->importResponse();
    QCOMPARE(pagesOf(*main, ViewType::Import).size(), 1);
    TestPage *import = pagesOf(*main, ViewType::Import).first();
    QCOMPARE(main->tabBar()->pageAt(main->tabBar()->currentIndex()), import);
    import->state = QStringLiteral("typed");

    // Dragged into a secondary window: the request shows it there and
    // leaves the main window alone.
    Window_Base *other = newSecondary();
    // The state text set above marks this very page object. A page built later starts with an
    // empty state, which tells the two apart at the end.
    moveTo(import, main.get(), other);
    // The log tab is added after the import page, so the request has to change the current tab of
    // that window.
    other->addPage(new TestPage(ViewType::Log, QStringLiteral("log"), other), QIcon(),
                   QStringLiteral("log"));
    main->importResponse();
    QCOMPARE(pagesOf(*main, ViewType::Import).size(), 1);
    QCOMPARE(other->tabBar()->pageAt(other->tabBar()->currentIndex()), import);
    QCOMPARE(tabsOf(main.get()), languageText(1319));

    // Its tab closed: the next request builds a fresh one.
    other->tabWidget()->removeTab(other->tabBar()->indexOfPage(import));
    // Removing the tab only schedules the page for deletion. Until that has run, the main window's
    // page list may still hold it, and the next request is meant to find none.
    runDeferredDeletes();
    QVERIFY(pagesOf(*main, ViewType::Import).isEmpty());
    main->importResponse();
    QCOMPARE(pagesOf(*main, ViewType::Import).size(), 1);
    QCOMPARE(pagesOf(*main, ViewType::Import).first()->state, QString());
    QCOMPARE(pagesOf(*main, ViewType::Import).first()->hostWindow(), main.get());
}

void TestMainWindow::mapPagePerWindow()
{
    const auto main = makeMain();
    main->eMapResponse();
    TestPage *first = pagesOf(*main, ViewType::EMap).first();
    main->eMapResponse();
    QCOMPARE(pagesOf(*main, ViewType::EMap).size(), 1);
    // Unlike the import page, a map page that has moved away does not answer the main window's
    // request. Each window may have one, so the next request makes a second.
    moveTo(first, main.get(), newSecondary());
    main->eMapResponse();
    QCOMPARE(pagesOf(*main, ViewType::EMap).size(), 2);
    // The last page in creation order is the new one.
    QCOMPARE(pagesOf(*main, ViewType::EMap).last()->hostWindow(), main.get());
}

void TestMainWindow::unbuiltKindsMakeNothing()
{
    // An empty PageKind has no create function, which marks the kind as not available. It must be
    // set before the window is built, because menu entries and tiles are checked as they stand
    // right after that.
    PageFactory::setKind(ViewType::Playback, {});
    PageFactory::setKind(ViewType::MainView, {});
    const auto main = makeMain();
    main->playbackResponse();
    main->mainviewResponse();
    QVERIFY(main->pageList().isEmpty());
    QVERIFY(!main->menuAction(1307)->isEnabled());
    QVERIFY(!main->menuAction(1305)->isEnabled());
    // This entry and the local playback tile below keep their kind and stay enabled, which shows
    // that the others are disabled one by one and not all together.
    QVERIFY(main->menuAction(1314)->isEnabled());
    auto *panel = static_cast<Widget_ControlPanel *>(main->controlPanel());
    QVERIFY(!panel->tile(Widget_ControlPanel::Tile::Playback)->isEnabled());
    QVERIFY(!panel->tile(Widget_ControlPanel::Tile::MainView)->isEnabled());
    QVERIFY(panel->tile(Widget_ControlPanel::Tile::LocalPlayback)->isEnabled());
}

void TestMainWindow::editionMenus_data()
{
    QTest::addColumn<QList<int>>("flags");
    QTest::addColumn<QList<int>>("pagesMenu");
    QTest::addColumn<QList<int>>("helpMenu");
    QTest::addColumn<QList<int>>("tiles");
    const QList<int> full = {1319, 1305, 1307, 1315, 1314, 1335};
    // The flags 10, 11 and 18 each cut the pages menu to these three entries and also shorten the
    // tiles. The flags 9 and 34 leave both at full length.
    const QList<int> small = {1319, 1305, 1307};
    // Tiles by their place in the panel (0 live view ... 12 device
    // information); the device and device information tiles never show.
    const QList<int> allTiles = {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11};
    const QList<int> fewTiles = {0, 1, 2, 3, 5, 6, 7};
    QTest::newRow("none") << QList<int>{} << full << QList<int>{1338, 1340} << allTiles;
    QTest::newRow("9") << QList<int>{9} << full << QList<int>{1338, 1339, 1340} << allTiles;
    QTest::newRow("10") << QList<int>{10} << small << QList<int>{1338, 1340} << fewTiles;
    QTest::newRow("11") << QList<int>{11} << small << QList<int>{1338, 1339, 1340} << fewTiles;
    QTest::newRow("18") << QList<int>{18} << small << QList<int>{1338, 1340} << fewTiles;
    QTest::newRow("34") << QList<int>{34} << full << QList<int>{1338, 1340, 2093} << allTiles;
    // Flags add up: 9 brings the entry 1339 and 34 brings 2093, and with both set the help menu
    // has both.
    QTest::newRow("9 and 34") << QList<int>{9, 34} << full << QList<int>{1338, 1339, 1340, 2093}
                              << allTiles;
}

// The text ids of a menu's visible entries, separators and the size
// entries left out.
static QList<int> visibleEntries(QMenu *menu)
{
    // An action's own visibility does not depend on the menu being open, so this works on menus
    // that were never shown. The ids keep the menu's order, which the comparisons therefore check
    // as well.
    QList<int> ids;
    for (QAction *action : menu->actions()) {
        if (action->isVisible() && action->property("textId").isValid())
            ids << action->property("textId").toInt();
    }
    return ids;
}

void TestMainWindow::editionMenus()
{
    QFETCH(QList<int>, flags);
    QFETCH(QList<int>, pagesMenu);
    QFETCH(QList<int>, helpMenu);
    QFETCH(QList<int>, tiles);
    for (int flag : flags)
        Service::getSettings()->setEditionFlag(flag, true);
    const auto main = makeMain();
    const QList<QMenu *> menus = main->menus();
    QCOMPARE(visibleEntries(menus.at(0)), QList<int>({1324, 1325, 1327}));
    QCOMPARE(visibleEntries(menus.at(1)), QList<int>({1328, 1329, 1330}));
    QCOMPARE(visibleEntries(menus.at(2)), pagesMenu);
    QCOMPARE(visibleEntries(menus.at(3)), QList<int>({1336, 1337}));
    QCOMPARE(visibleEntries(menus.at(4)), helpMenu);
    // The configuration import and export, the alarm configuration and the
    // log viewer never show.
    for (int never : {1326, 1331, 1332, 1333})
        QVERIFY(!main->menuAction(never)->isVisible());
    auto *panel = static_cast<Widget_ControlPanel *>(main->controlPanel());
    QList<int> shown;
    // isHidden() tells whether the tile itself was hidden. isVisible() would be false for every
    // tile, because the main window is not shown in this test.
    for (int t = 0; t < Widget_ControlPanel::TileCount; ++t) {
        if (!panel->tile(Widget_ControlPanel::Tile(t))->isHidden())
            shown << t;
    }
    QCOMPARE(shown, tiles);
}

void TestMainWindow::restoresWindowsPagesAndTabs()
{
    // Main window: control panel and a log page; secondary window: live
    // view, import and account in the tab order import, live view,
    // account with the live view current.
    saveWindowStatus({window(true, {view(ViewType::ControlPanel, 0), view(ViewType::Log, 1, true)}),
                      window(false, {view(ViewType::MainView, 1, true),
                                     view(ViewType::Account, 2), view(ViewType::Import, 0)})});
    // Saved as a number and read back through toString(), so the page's state is expected to be
    // the text "7".
    QVariantMap screen{{QStringLiteral("screenIndex"), 7}};
    {
        // view() leaves the live view's own status empty, so the file is read back, completed and
        // written again. The index pair relies on the file keeping the views in the order they
        // were given, with the live view first, and not in tab order.
        QList<WindowStatus> saved = restoreWindowStatus();
        saved[1].views[0].mainviews = {screen};
        saveWindowStatus(saved);
    }
    const auto main = makeMain();
    QCOMPARE(tabsOf(main.get()), languageText(1319) + QLatin1Char(',') + languageText(1309));
    QCOMPARE(currentTab(main.get()), languageText(1309));
    // value(0) gives null for an empty list, so the check below fails cleanly where first() would
    // assert.
    TestPage *liveView = pagesOf(*main, ViewType::MainView).value(0);
    QVERIFY(liveView);
    auto *other = qobject_cast<Window_Base *>(liveView->window());
    QVERIFY(other && other != main.get() && other->isSubWindow());
    // The widget tree and the page's own note of its host are set separately, so both are checked.
    QCOMPARE(liveView->hostWindow(), other);
    // The tabs follow the saved orders 0, 1 and 2, not the order of the list.
    QCOMPARE(tabsOf(other), QStringList({languageText(1308), languageText(1305), languageText(1310)})
                                .join(QLatin1Char(',')));
    QCOMPARE(currentTab(other), languageText(1305));
    QCOMPARE(liveView->state, QStringLiteral("7"));
    QVERIFY(main->liveViewRestored());
    // A restored single page is found again by its slot.
    main->importResponse();
    // A second import page would mean that the restore had not filled the slot that the request
    // looks into.
    QCOMPARE(pagesOf(*main, ViewType::Import).size(), 1);
    QCOMPARE(currentTab(other), languageText(1308));
}

void TestMainWindow::restoresHiddenPagesAndAlarmSubscriptions()
{
    // Names only Yard's node, so the flags are expected as false for Demo and true for Yard. The
    // text that is no number must be skipped without spoiling the rest of the list.
    Service::getSettings()->alarmSubscribedDevices.setValue(
        {QString::number(m_groupDevices.at(1)), QStringLiteral("junk")});
    // Two tabs were visible; the alarm configuration sat in the menu.
    saveWindowStatus({window(true,
                             {view(ViewType::ControlPanel, 0), view(ViewType::AlarmConfig, 2),
                              view(ViewType::Log, 1, true)},
                             1)});
    const auto main = makeMain();
    // It goes into the menu; the tab row takes it back as a tab while it
    // has room for it. Either way it stays behind the visible tabs, titled
    // as a restored page.
    QCOMPARE(tabsOf(main.get()).remove(QLatin1Char('|')).replace(QLatin1Char(','), QLatin1Char(' ')),
             QStringList({languageText(1319), languageText(1309), languageText(1316)})
                 .join(QLatin1Char(' ')));
    QCOMPARE(main->tabWidget()->indexOf(pagesOf(*main, ViewType::AlarmConfig).value(0)), 2);
    QCOMPARE(currentTab(main.get()), languageText(1309));
    QCOMPARE(alarmFlags(), QList<bool>({false, true}));
}

void TestMainWindow::autoLive_data()
{
    QTest::addColumn<bool>("liveViewSaved");
    QTest::addColumn<int>("liveViews");
    // Both rows end with one live view: the automatic one is made only when the saved status
    // brings none.
    QTest::newRow("no live view saved") << false << 1;
    QTest::newRow("live view saved") << true << 1;
}

void TestMainWindow::autoLive()
{
    QFETCH(bool, liveViewSaved);
    QFETCH(int, liveViews);
    QList<QWidget *> openedAll;
    // Replaces the kinds from init() with ones that note which page was asked to open all groups.
    // It has to come before the window is built, because the automatic opening happens then.
    installTestKinds(&openedAll);
    Service::getSettings()->autoLive.setValue(true);
    // When a live view is saved, the log page is made before it and takes the first place in the
    // page list. An automatic live view comes before both.
    QList<ViewStatus> views{view(ViewType::ControlPanel, 0), view(ViewType::Log, 1, true)};
    if (liveViewSaved)
        views << view(ViewType::MainView, 2);
    saveWindowStatus({window(true, views)});
    const auto main = makeMain();
    const QList<TestPage *> live = pagesOf(*main, ViewType::MainView);
    QCOMPARE(live.size(), liveViews);
    // Made before the saved pages, the automatic one is the first page;
    // every live view opens all groups once.
    QCOMPARE(main->pageList().first() == live.first(), !liveViewSaved);
    // Comparing the whole list also shows that no page was asked twice.
    QCOMPARE(openedAll, QList<QWidget *>({live.first()}));
    // The saved current tab wins.
    QCOMPARE(currentTab(main.get()), languageText(1309));
}

void TestMainWindow::restoresMoreThanFourLiveViews()
{
    QList<ViewStatus> views{view(ViewType::ControlPanel, 0)};
    // Six live views are above the limit of four that holds for requests. A restore is not bound
    // by it and must bring back all six.
    for (int i = 1; i <= 6; ++i)
        views << view(ViewType::MainView, i);
    saveWindowStatus({window(true, views)});
    const auto main = makeMain();
    QCOMPARE(pagesOf(*main, ViewType::MainView).size(), 6);
}

void TestMainWindow::unknownViewTypeMakesNoPage()
{
    ViewStatus unknown = view(ViewType::Log, 1);
    // 13 is the first number past the known kinds and -1 lies below them, so both ends of the
    // range are tried.
    unknown.viewType = 13;
    ViewStatus negative = view(ViewType::Log, 2);
    negative.viewType = -1;
    saveWindowStatus({window(true, {view(ViewType::ControlPanel, 0), unknown, negative,
                                    view(ViewType::File, 3)})});
    const auto main = makeMain();
    // Only the file page is left. The orders 1 and 2 of the dropped views leave no gap, as the tab
    // text shows the file page right after the control panel.
    QCOMPARE(main->pageList().size(), 1);
    QCOMPARE(tabsOf(main.get()), languageText(1319) + QLatin1Char(',') + languageText(917));
}

void TestMainWindow::mainWindowNeverStaysEmpty()
{
    // Only a secondary window was saved, and one with nothing to make.
    ViewStatus unknown = view(ViewType::Log, 0);
    unknown.viewType = 40;
    // No main window is in this status, so its control panel has to come from the start itself and
    // not from a saved view.
    saveWindowStatus({window(false, {view(ViewType::Log, 0)}), window(false, {unknown})});
    const auto main = makeMain();
    // A window dropped for having no pages may still wait for its deletion. It has to be gone
    // before the top-level windows are counted.
    runDeferredDeletes();
    QCOMPARE(tabsOf(main.get()), languageText(1319));
    TestPage *log = pagesOf(*main, ViewType::Log).value(0);
    QVERIFY(log && log->window() != main.get());
    int secondaries = 0;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        auto *base = qobject_cast<Window_Base *>(top);
        // The condition counts as 0 or 1, so the sum is the number of secondary windows.
        secondaries += base && base->isSubWindow();
    }
    QCOMPARE(secondaries, 1);
}

void TestMainWindow::closeThenRestartBringsEverythingBack()
{
    // The close asks before it goes on, so without a yes the window would stay open.
    m_prompt->answer = [](int) { return true; };
    {
        // The inner block ends the first window completely before the second is built, as between
        // two runs of the program.
        const auto main = makeMain();
        // Switches off the first of the two nodes, so the restart has to bring back one flag of
        // each value and not simply the default.
        Service::getGroupsModel()->groups().first()->groupDevices().first()->setAlarmEnabled(false);
        main->logResponse();
        main->mainviewResponse();
        TestPage *liveView = pagesOf(*main, ViewType::MainView).first();
        liveView->state = QStringLiteral("3");
        Window_Base *other = newSecondary();
        moveTo(liveView, main.get(), other);
        main->accountResponse();
        moveTo(pagesOf(*main, ViewType::Account).first(), main.get(), other);
        // The live view moved first and has the index 0, the account page the index 1. Choosing 0
        // makes the current tab differ from the one added last.
        other->tabBar()->setCurrentIndex(0);
        QVERIFY(main->close());
        QVERIFY(!other->isVisible());
    }
    // The models are started again for the second window, as init() does for the first.
    GroupsFixture::startModels();
    const auto main = makeMain();
    QCOMPARE(tabsOf(main.get()), languageText(1319) + QLatin1Char(',') + languageText(1309));
    TestPage *liveView = pagesOf(*main, ViewType::MainView).value(0);
    QVERIFY(liveView);
    QCOMPARE(liveView->state, QStringLiteral("3"));
    auto *other = qobject_cast<Window_Base *>(liveView->window());
    QVERIFY(other != main.get());
    QCOMPARE(tabsOf(other), languageText(1305) + QLatin1Char(',') + languageText(1310));
    QCOMPARE(currentTab(other), languageText(1305));
    // Nothing was put into the subscription setting by hand in this test, so these values come
    // from what the close saved.
    QCOMPARE(alarmFlags(), QList<bool>({false, true}));
}

void TestMainWindow::closeQuestions_data()
{
    QTest::addColumn<bool>("liveVideo");
    QTest::addColumn<bool>("playback");
    QTest::addColumn<bool>("localPlayback");
    QTest::addColumn<bool>("yes");
    // The text id of the one question expected. It depends on what plays: live video with playback
    // has its own, 1300, while live video with only local playback gets the same as live video
    // alone, 1298.
    QTest::addColumn<int>("question");
    QTest::newRow("nothing plays, cancel") << false << false << false << false << 1304;
    QTest::newRow("nothing plays, yes") << false << false << false << true << 1304;
    QTest::newRow("live video, cancel") << true << false << false << false << 1298;
    QTest::newRow("live video and playback, yes") << true << true << false << true << 1300;
    QTest::newRow("live video and local playback") << true << false << true << true << 1298;
    // Playback comes before local playback: with both running the question is the one for
    // playback.
    QTest::newRow("playback") << false << true << true << false << 1301;
    QTest::newRow("local playback") << false << false << true << true << 1302;
}

void TestMainWindow::closeQuestions()
{
    QFETCH(bool, liveVideo);
    QFETCH(bool, playback);
    QFETCH(bool, localPlayback);
    QFETCH(bool, yes);
    QFETCH(int, question);
    // Gives the same answer to any question. Which one was asked is checked afterwards through the
    // prompt's list.
    m_prompt->answer = [yes](int) { return yes; };
    const auto main = makeMain();
    main->show();
    main->mainviewResponse();
    main->playbackResponse();
    main->localplayBackResponse();
    // A second live view without video never counts and is never stopped.
    auto *idle = PageFactory::create(ViewType::MainView, main.get());
    main->addToPageList(idle);
    main->addPage(idle, QIcon(), QStringLiteral("idle"));
    // The idle live view was added later, so the first of its kind is the one made by the request.
    const QList<TestPage *> pages = {pagesOf(*main, ViewType::MainView).first(),
                                     pagesOf(*main, ViewType::Playback).first(),
                                     pagesOf(*main, ViewType::LocalPlayback).first()};
    pages.at(0)->busy = liveVideo;
    pages.at(1)->busy = playback;
    pages.at(2)->busy = localPlayback;

    // close() returns false when the window refuses, so its result has to match the answer.
    QCOMPARE(main->close(), yes);
    // The full list is compared, so a second question in the same close would fail too.
    QCOMPARE(m_prompt->asked, QList<int>{question});
    QCOMPARE(main->isVisible(), !yes);
    // The pages outlast the close: the four are still in the list after a yes as well as after a
    // cancel, and their counters can be read below.
    QCOMPARE(main->pageList().size(), 4);
    QCOMPARE(testPage(idle)->stops, 0);
    // Popups over other windows go at the close attempt, whatever the answer.
    QCOMPARE(testPage(idle)->popupCloses, 1);
    for (const TestPage *page : pages)
        QCOMPARE(page->popupCloses, 1);
    // Yes stops what plays; Cancel stops nothing.
    const QList<bool> played = {liveVideo, playback, localPlayback};
    // A page is expected to be stopped once if the answer was yes and it was busy, and otherwise
    // not at all. With yes, live video and playback the counts are 1, 1 and 0.
    for (int i = 0; i < pages.size(); ++i)
        QCOMPARE(pages.at(i)->stops, int(yes && played.at(i)));
    // The workers end only when the close goes through. After a cancel the window is still in use
    // and needs them.
    QCOMPARE(main->workerThreads().isEmpty(), yes);
    QCOMPARE(LULogWriter::isThreadRunning(), !yes);
}

void TestMainWindow::closeWaitsForEveryWorker()
{
    m_prompt->answer = [](int) { return true; };
    // Set before the window starts the writer. With a minute between flushes, a row found right
    // after the close cannot have come from the timer.
    LULogWriter::setFlushInterval(60000);
    const auto main = makeMain();
    const QList<QThread *> threads = main->workerThreads();
    QCOMPARE(threads.size(), 2);
    // The worker starts on its own thread some time after the window is built, so this waits for
    // it instead of checking once.
    QTRY_VERIFY(LULocalDiskInfo::instance()->isWorking());
    QCOMPARE(LULocalDiskInfo::instance()->thread(), threads.first());
    // Empties the table, so that rows from earlier work cannot be counted at the end.
    exec(QStringLiteral("DELETE FROM TSystemLog"));
    // Queued in the writer, whose own timer would not write it for a minute.
    logOperation(1, 1, 0);
    logSystem(7);

    QVERIFY(main->close());
    QVERIFY(!LULocalDiskInfo::instance()->isWorking());
    QVERIFY(main->workerThreads().isEmpty());
    QVERIFY(!LULogWriter::isThreadRunning());
    for (QObject *worker : {static_cast<QObject *>(LULocalDiskInfo::instance()),
                            static_cast<QObject *>(LULocalRecordOperator::instance()),
                            static_cast<QObject *>(LULogWriter::instance())})
        QCOMPARE(worker->thread(), QThread::currentThread());
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM TSystemLog WHERE LogType = 7")).toInt(), 1);
    LULogWriter::setFlushInterval(50);
}

// The close holds the live pictures while it stops what plays (the live
// views, then the records and the alarm linkages), so that every player it
// stops has an idle decoder; they are let go once it is done. The live
// players' threads are told to end together first: once it is done none is
// left, though the instance here was never destroyed.
void TestMainWindow::closeHoldsLivePicturesAndEndsLiveThreads()
{
    QCOMPARE(RODedeInitPlayLib(0, 0, 0), RODEDE_OK);
    const RODedePort port = RODedeCreatePlayInstance(RODEDE_KIND_LIVE);
    QVERIFY(port > 0);
    const auto destroy = qScopeGuard([port] { RODedeDestroyPlayInstance(port); });
    QTRY_COMPARE(threadsNamed("rodede-live"), 1);
    m_prompt->answer = [](int) { return true; };
    QList<bool> heldAtStops;
    PageKind liveView = PageFactory::kind(ViewType::MainView);
    liveView.create = [&heldAtStops](QWidget *main) {
        return new HoldProbePage(&heldAtStops, main);
    };
    PageFactory::setKind(ViewType::MainView, liveView);
    const auto main = makeMain();
    main->show();
    main->mainviewResponse();
    const QList<TestPage *> views = pagesOf(*main, ViewType::MainView);
    QCOMPARE(views.size(), 1);
    views.first()->busy = true;
    QVERIFY(!rodede::livePicturesHeld());

    QVERIFY(main->close());
    QCOMPARE(heldAtStops, QList<bool>{true});
    QVERIFY(!rodede::livePicturesHeld());
    QTRY_COMPARE(threadsNamed("rodede-live"), 0);
}

void TestMainWindow::switchUserWithOneUser()
{
    const auto main = makeMain();
    int dialogs = 0;
    Dialog_Base::setExecHook([&dialogs](Dialog_Base *) {
        ++dialogs;
        return -1;
    });
    main->menuAction(1329)->trigger();
    QCOMPARE(m_prompt->takeTold(), QStringList{languageText(1344)});
    QCOMPARE(dialogs, 0);

    GroupsFixture::login(LUUser::Operator, true, QStringLiteral("second"));
    main->menuAction(1329)->trigger();
    QCOMPARE(dialogs, 1);
    QVERIFY(m_prompt->takeTold().isEmpty());
}

void TestMainWindow::manualOpensThroughTheDesktop_data()
{
    QTest::addColumn<int>("flag");
    QTest::addColumn<QString>("file");
    QTest::newRow("english") << 11 << "USER_MANUAL_EN.pdf";
    QTest::newRow("edition 9") << 9 << "USER_MANUAL_EDITION9.pdf";
}

void TestMainWindow::manualOpensThroughTheDesktop()
{
    QFETCH(int, flag);
    QFETCH(QString, file);
    Service::getSettings()->setEditionFlag(flag, true);
    QList<QUrl> opened;
    DesktopOpener::setHandler([&opened](DesktopOpener::Action action, const QUrl &url) {
        if (action == DesktopOpener::OpenFile)
            opened << url;
        return true;
    });
    const auto main = makeMain();
    main->menuAction(1339)->trigger();
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(QCoreApplication::applicationDirPath() +
                                                      QLatin1Char('/') + file)});
    QCOMPARE(opened.first().scheme(), QStringLiteral("file"));
}

void TestMainWindow::videoEntryKeepsOnePlayer()
{
    const auto main = makeMain();
    main->menuAction(1325)->trigger();
    Dialog_Base *first = Window_Main::localPlayerDialog();
    QVERIFY(first && first->isVisible());
    main->menuAction(1325)->trigger();
    QCOMPARE(Window_Main::localPlayerDialog(), first);
    int players = 0;
    for (QWidget *widget : QApplication::allWidgets())
        players += qobject_cast<Widget_Menu_OpenVideo *>(widget) != nullptr;
    QCOMPARE(players, 1);
    // The player drops a file that does not exist; one it cannot play stays.
    QTemporaryDir records;
    const QString file = records.filePath(QStringLiteral("a.rf"));
    QFile(file).open(QIODevice::WriteOnly);
    main->openLocalVideoFile(file, 5);
    main->openLocalVideoFile(file, 9);
    auto *player = qobject_cast<Widget_Menu_OpenVideo *>(first->contentWidget());
    QCOMPARE(player->playlist(), QStringList{file});
    first->hide();
}

void TestMainWindow::aboutSizes_data()
{
    QTest::addColumn<int>("flag");
    QTest::addColumn<int>("entry");
    QTest::addColumn<QSize>("size");
    QTest::newRow("about") << 0 << 1340 << QSize(400, 150);
    QTest::newRow("about, edition 48") << 48 << 1340 << QSize(477, 300);
    QTest::newRow("contact") << 34 << 2093 << QSize(800, 600);
}

void TestMainWindow::aboutSizes()
{
    QFETCH(int, flag);
    QFETCH(int, entry);
    QFETCH(QSize, size);
    if (flag)
        Service::getSettings()->setEditionFlag(flag, true);
    const auto main = makeMain();
    QSize shown;
    Dialog_Base::setExecHook([&shown](Dialog_Base *dialog) {
        shown = dialog->contentWidget()->size();
        return -1;
    });
    main->menuAction(entry)->trigger();
    QCOMPARE(shown, size);
}

OCELLUS_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
