// Frameless windows apart from their geometry: what closing a secondary
// window asks and stops, the last tab, and the lock.

#include "support/scriptedprompt.h"
#include "support/testhome.h"
#include "support/usersfixture.h"
#include "testpage.h"

#include "accounts/widget_account_lock.h"
#include "app/model_servicelocator.h"
#include "core/languagetable.h"
#include "data/dataservices.h"
#include "data/luuser.h"
#include "data/luusersmodel.h"
#include "mainwindow/tabbar.h"
#include "mainwindow/widget_tabwidget.h"
#include "mainwindow/widget_titlebar.h"
#include "mainwindow/window_base.h"
#include "widgets/dialog_base.h"
#include "widgets/dialog_titlebar.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>

// Drives Window_Base objects through their title bar buttons and tabs and compares the outcome
// with what was recorded: the numbers of the prompts asked, the events the test pages log, and the
// page list of the main window. Each test builds its own Windows, which registers a main window
// for as long as the test lasts and gives its pages one common event list. Closing only schedules
// deletion, so the tests call runDeferredDeletes() before they look at a QPointer or at the
// events.
Q_DECLARE_METATYPE(ViewType)

namespace {

// Closing windows deletes them later; this lets it happen.
void runDeferredDeletes()
{
    // The null receiver takes in every object that is waiting for deletion. No event loop runs
    // between a close and the checks that follow it, so nothing else would deliver these events in
    // time.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The main window with its page list, and pages opened in any window.
class Windows
{
public:
    Windows() { Window_Base::setMainWindow(&main); }
    // A destructor body runs before the members are destroyed, so the static pointer is cleared
    // while main still exists and does not dangle into the next test.
    ~Windows() { Window_Base::setMainWindow(nullptr); }

    // The window has no owner but itself: initSubWindow() makes it delete itself on close. A
    // caller holds it in a QPointer and deletes it by hand if it is still open at the end.
    Window_Base *newSecondary()
    {
        auto *window = new Window_Base;
        window->initSubWindow();
        window->show();
        return window;
    }

    TestPage *open(Window_Base *window, ViewType kind, const QString &title, bool hidden = false)
    {
        auto *page = new TestPage(kind, title, window);
        // Set before the page joins a window, so that nothing it logs is lost. One list for all
        // pages also keeps the order of events between pages.
        page->events = &events;
        // The list is the main window's, whichever window shows the page; this is how a test sees
        // that a closed secondary window took its pages off it.
        main.addToPageList(page);
        if (hidden)
            window->addHiddenPage(page, QIcon(), title);
        else
            window->addPage(page, QIcon(), title);
        return page;
    }

    Window_Base main;
    QStringList events;
};

} // namespace

class TestWindowBase : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void closingSecondaryWindow_data();
    void closingSecondaryWindow();
    void closingLastTabClosesSecondaryWindow();
    void mainWindowKeepsControlPanelTab();
    void lockHoldsUntilAUserLogsIn();

private:
    // A member, so that the services made in initTestCase() are still there when the later tests
    // run.
    std::unique_ptr<Model_ServiceLocator> m_locator;
};

void TestWindowBase::initTestCase()
{
    UsersFixture::setUp();
    m_locator = std::make_unique<Model_ServiceLocator>();
    m_locator->createCoreServices();
}

// Each row: the window's pages, the last one in the hidden-pages menu.
// A page is busy when its title starts with "busy".
void TestWindowBase::closingSecondaryWindow_data()
{
    // kinds and titles run in parallel, one entry a page. answer is what the prompt replies, and
    // question is the number expected to be asked, 0 for none. Empty events mean that the window
    // is to stay open.
    QTest::addColumn<QList<ViewType>>("kinds");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<int>("question");
    QTest::addColumn<QStringList>("events");

    using K = ViewType;
    // The answer is no here, so a question asked by mistake would keep the window open and fail
    // the row on its events as well.
    QTest::newRow("idle pages: no question")
        << QList<K>{K::MainView, K::Log} << QStringList{"live", "log"} << false << 0
        << QStringList{"delete live", "delete log"};
    QTest::newRow("busy live view")
        << QList<K>{K::MainView, K::Log} << QStringList{"busy live", "log"} << true << 1298
        << QStringList{"stop busy live", "delete busy live", "delete log"};
    QTest::newRow("busy live view, answered no")
        << QList<K>{K::MainView} << QStringList{"busy live"} << false << 1298 << QStringList{};
    // One combined question, 1296, replaces the separate 1298 and 1299. Both pages are stopped
    // before the first one is deleted.
    QTest::newRow("busy live view and playing playback")
        << QList<K>{K::MainView, K::Playback} << QStringList{"busy live", "busy playback"}
        << true << 1296
        << QStringList{"stop busy live", "stop busy playback", "delete busy live",
                       "delete busy playback"};
    QTest::newRow("busy live view and playing local playback")
        << QList<K>{K::LocalPlayback, K::MainView} << QStringList{"busy local", "busy live"}
        << true << 1297
        << QStringList{"stop busy local", "stop busy live", "delete busy local",
                       "delete busy live"};
    QTest::newRow("playing playback only")
        << QList<K>{K::Playback, K::MainView} << QStringList{"busy playback", "live"} << true
        << 1299 << QStringList{"stop busy playback", "delete busy playback", "delete live"};
    // The busy page is the last of two and therefore hidden: pages in the menu count for the
    // question just like tabs.
    QTest::newRow("playing local playback only, hidden")
        << QList<K>{K::Log, K::LocalPlayback} << QStringList{"log", "busy local"} << true << 1302
        << QStringList{"stop busy local", "delete log", "delete busy local"};
    QTest::newRow("playing local playback only, answered no")
        << QList<K>{K::LocalPlayback} << QStringList{"busy local"} << false << 1302
        << QStringList{};
}

void TestWindowBase::closingSecondaryWindow()
{
    QFETCH(QList<ViewType>, kinds);
    QFETCH(QStringList, titles);
    QFETCH(bool, answer);
    QFETCH(int, question);
    QFETCH(QStringList, events);

    Windows windows;
    QPointer<Window_Base> window = windows.newSecondary();
    QList<QPointer<TestPage>> pages;
    for (int i = 0; i < kinds.size(); ++i) {
        // i > 0 keeps a lone page in a tab, since index 0 is then also the last. With two pages,
        // index 1 is the hidden one.
        TestPage *page = windows.open(window, kinds.at(i), titles.at(i), i > 0 && i == kinds.size() - 1);
        page->busy = titles.at(i).startsWith(QLatin1String("busy"));
        pages << page;
    }
    ScriptedPrompt prompt;
    // Has to be in place before the click, because the question comes up while click() is still
    // running.
    prompt.answer = [answer](int) { return answer; };

    window->titleBar()->closeButton()->click();
    runDeferredDeletes();
    QCOMPARE(prompt.asked, question ? QList<int>{question} : QList<int>{});
    QCOMPARE(windows.events, events);
    // Rows that close the window expect at least one delete, rows answered no expect no event, so
    // the events alone tell the two apart.
    const bool closed = !events.isEmpty();
    QCOMPARE(window.isNull(), closed);
    QCOMPARE(windows.main.pageList().size(), closed ? 0 : int(kinds.size()));
    if (!closed) {
        // Pages that are still busy show that nothing was stopped before the answer was known.
        for (const QPointer<TestPage> &page : pages)
            QVERIFY(page && page->busy);
        delete window;
    }
}

void TestWindowBase::closingLastTabClosesSecondaryWindow()
{
    Windows windows;
    QPointer<Window_Base> window = windows.newSecondary();
    windows.open(window, ViewType::Log, QStringLiteral("log"));
    windows.open(window, ViewType::File, QStringLiteral("files"));

    // Index 0 is the log. Once it is gone the files page moves up to 0, so the second call uses
    // the same index and removes the last tab.
    window->tabWidget()->removeTab(0);
    runDeferredDeletes();
    QVERIFY(window);
    QCOMPARE(windows.events, QStringList{"delete log"});

    window->tabWidget()->removeTab(0);
    runDeferredDeletes();
    QVERIFY(!window);
    QCOMPARE(windows.events, (QStringList{"delete log", "delete files"}));
    QVERIFY(windows.main.pageList().isEmpty());
}

void TestWindowBase::mainWindowKeepsControlPanelTab()
{
    Windows windows;
    windows.main.show();
    // Made without open(), so it gets a tab but no entry in the page list and no event list from
    // this test.
    auto *panel = new TestPage(ViewType::ControlPanel, QStringLiteral("Control Panel"));
    windows.main.addPage(panel, QIcon(), panel->title());
    TestPage *log = windows.open(&windows.main, ViewType::Log, QStringLiteral("log"));
    QSignalSpy closeRequests(&windows.main, &Window_Base::closeWindowRequest);

    // The first call must leave the panel's tab alone, the second must remove the log. Each index
    // is looked up right before its use, so it is right whether or not the first call removed
    // something.
    windows.main.tabWidget()->removeTab(windows.main.tabBar()->indexOfPage(panel));
    windows.main.tabWidget()->removeTab(windows.main.tabBar()->indexOfPage(log));
    QCOMPARE(windows.main.tabBar()->count(), 1);
    QCOMPARE(windows.main.tabBar()->pageAt(0), panel);
    QVERIFY(windows.main.isVisible());

    // The main window's close button leaves the closing to the client.
    windows.main.titleBar()->closeButton()->click();
    QCOMPARE(closeRequests.count(), 1);
    QVERIFY(windows.main.isVisible());
}

void TestWindowBase::lockHoldsUntilAUserLogsIn()
{
    UsersFixture::reset();
    std::unique_ptr<LUUser> admin(
        UsersFixture::addUser(QStringLiteral("admin"), QStringLiteral("secret"), 0));
    QVERIFY(Service::getUsersModel()->login(QStringLiteral("admin"), QStringLiteral("secret")));
    Windows windows;

    int shown = 0;
    Dialog_Base::setExecHook([&shown](Dialog_Base *dialog) {
        ++shown;
        auto *lock = qobject_cast<Widget_Account_Lock *>(dialog->contentWidget());
        if (!lock)
            return int(RESULT_CANCEL);
        // A failed QVERIFY or QCOMPARE leaves its function with a plain return, which a lambda
        // that returns int cannot contain. The inner lambda returns nothing, so a failure ends
        // only that one; currentTestFailed() passes it on to the test below.
        [&] {
            QCOMPARE(dialog->titleBar()->title(), languageText(1303));
            QVERIFY(!dialog->titleBar()->closeButton()->isVisible());
            QVERIFY(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
            // Neither closing nor Escape ends the lock.
            QVERIFY(!dialog->close());
            QTest::keyClick(dialog, Qt::Key_Escape);
            QVERIFY(dialog->isVisible());
            lock->passwordEdit()->setText(QStringLiteral("wrong1"));
            lock->loginButton()->click();
            QVERIFY(dialog->isVisible());
            lock->passwordEdit()->setText(QStringLiteral("secret"));
            lock->loginButton()->click();
            QCOMPARE(dialog->result(), int(RESULT_ACCEPTED));
        }();
        return dialog->result();
    });
    windows.main.titleBar()->lockButton()->click();
    // The hook refers to the local variable shown, so it has to be taken off before this function
    // returns.
    Dialog_Base::setExecHook({});
    QCOMPARE(shown, 1);
    QVERIFY(!QTest::currentTestFailed());
    UsersFixture::reset();
}

OCELLUS_TEST_MAIN(TestWindowBase)
#include "tst_windowbase.moc"
