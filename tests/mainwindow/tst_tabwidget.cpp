// The tab row of a window: which tabs go into the hidden-pages menu when
// the row is full or narrows, which come back, and what closing a tab asks.

#include "support/scriptedprompt.h"
#include "support/testhome.h"
#include "testpage.h"

#include "mainwindow/tabbar.h"
#include "mainwindow/tabdropposition.h"
#include "mainwindow/widget_tabbar.h"
#include "mainwindow/widget_tabwidget.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {

// Runs the layout requests that showing or hiding the menu button posts.
void settle()
{
    // Posted layout requests go first, then processEvents handles what the window system delivered
    // and what the first pass posted in turn, so widths read afterwards are current.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

QStringList tabTitles(const Widget_TabWidget &tabs)
{
    QStringList titles;
    // Counts only the tabs in the row; pages moved into the menu show up in menuTitles instead.
    for (int i = 0; i < tabs.tabBar()->count(); ++i)
        titles << tabs.tabBar()->tabText(i);
    return titles;
}

QStringList menuTitles(const Widget_TabWidget &tabs)
{
    QStringList titles;
    for (const QAction *entry : tabs.tabRow()->entries())
        titles << entry->text();
    return titles;
}

QWidget *currentPage(const Widget_TabWidget &tabs)
{
    return tabs.tabBar()->pageAt(tabs.tabBar()->currentIndex());
}

int tabWidth(const Widget_TabWidget &tabs, const QString &title)
{
    for (int i = 0; i < tabs.tabBar()->count(); ++i) {
        if (tabs.tabBar()->tabText(i) == title)
            return tabs.tabBar()->tabRect(i).width();
    }
    // A title without a tab in the row, such as a hidden page, gives -1, so callers measure a tab
    // while it is still shown.
    return -1;
}

// A shown tab widget with the control panel and pages "Page 1" to "Page n".
class Row
{
public:
    Row(int width, int pageCount)
    {
        // Sized, shown and laid out before the first insert, so that pages are fitted against a
        // real row width.
        tabs.resize(width, 300);
        tabs.show();
        settle();
        add(new TestPage(ViewType::ControlPanel, QStringLiteral("Control Panel")));
        for (int i = 1; i <= pageCount; ++i)
            add(new TestPage(ViewType::Log, QStringLiteral("Page %1").arg(i)));
    }

    TestPage *add(TestPage *page)
    {
        // Index -1 appends. Settling after each insert lets a menu button that has just appeared
        // change the row's width before the next page comes.
        tabs.insertPage(-1, page, QIcon(), page->title());
        pages << page;
        settle();
        return page;
    }

    TestPage *page(const QString &title) const
    {
        // Reads the title of each listed page, including those already hidden or closed, so a page
        // must stay alive as long as it is in the list. The first match wins, which is why titles
        // within a row are unique.
        for (TestPage *page : pages) {
            if (page->title() == title)
                return page;
        }
        return nullptr;
    }

    void makeCurrent(const QString &title)
    {
        // Meant for a page with a tab in the row: indexOfPage is negative for others.
        tabs.tabBar()->setCurrentIndex(tabs.tabBar()->indexOfPage(page(title)));
    }

    // Gives the tabs exactly this much room.
    void setTabRoom(int room)
    {
        // Everything in the widget's width that is not tab bar. If the widget is 1600 wide and the
        // bar 1560, the chrome is 40, and a room of 500 resizes the widget to 540.
        const int chrome = tabs.width() - tabs.tabBar()->width();
        tabs.resize(chrome + room, tabs.height());
        settle();
    }

    Widget_TabWidget tabs;
    // Plain pointers in the order of adding. Pages handed straight to addHiddenPage are not
    // listed, so page() does not find them.
    QList<TestPage *> pages;
};

} // namespace

class TestTabWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initClientValues(); }
    void addingIntoFullRowHidesFromTheLeft();
    void narrowingHidesFromTheRightAndWideningBringsBack();
    void hiddenPagesCountAfterTheTabs();
    void closingTabBringsFirstHiddenPageBack();
    void fittingToLimitKeepsCurrentTab();
    void closingBusyPageAsks_data();
    void closingBusyPageAsks();
    void dropPositions_data();
    void dropPositions();
};

void TestTabWidget::addingIntoFullRowHidesFromTheLeft()
{
    // Starts with the control panel alone, so the loop can check the row after every single
    // insert, both before and after it fills up.
    Row row(700, 0);
    QStringList added;
    for (int i = 1; i <= 9; ++i) {
        TestPage *page = row.add(new TestPage(ViewType::Log, QStringLiteral("Page %1").arg(i)));
        added << page->title();
        QCOMPARE(currentPage(row.tabs), page);
        QCOMPARE(row.tabs.tabBar()->tabText(0), QStringLiteral("Control Panel"));
        QVERIFY(row.tabs.tabBar()->tabsWidth() < row.tabs.tabBar()->width());
    }
    const QStringList hidden = menuTitles(row.tabs);
    // Tab widths depend on font and style. Without at least two hidden pages the comparisons below
    // would hold without showing any order.
    QVERIFY2(hidden.size() >= 2, "the row was never full");
    // With three hidden pages, for example, the row is the control panel and Pages 4 to 9, and the
    // menu lists Pages 1 to 3 in that order.
    QCOMPARE(tabTitles(row.tabs), QStringList(QStringLiteral("Control Panel")) + added.mid(hidden.size()));
    QCOMPARE(hidden, added.mid(0, hidden.size()));
    QVERIFY(row.tabs.tabRow()->menuButton()->isVisible());
    // The control panel plus nine pages: pages() includes the hidden ones.
    QCOMPARE(row.tabs.pages().size(), 10);
}

void TestTabWidget::narrowingHidesFromTheRightAndWideningBringsBack()
{
    Row row(1600, 5);
    QVERIFY(menuTitles(row.tabs).isEmpty());
    QCOMPARE(currentPage(row.tabs), row.page(QStringLiteral("Page 5")));
    // Measured while all tabs are shown. If all is 640 and each page tab 100, the room below is
    // 640 - 100 - 50 = 490: hiding Page 4 leaves 540, still too wide, so Page 3 goes too and 440
    // fits.
    const int all = row.tabs.tabBar()->tabsWidth();
    const int page4 = tabWidth(row.tabs, QStringLiteral("Page 4"));
    const int page3 = tabWidth(row.tabs, QStringLiteral("Page 3"));

    // Room for all but Page 4 and half of Page 3: the current last tab
    // stays, the two before it go, the newest entry on top.
    row.setTabRoom(all - page4 - page3 / 2);
    QCOMPARE(tabTitles(row.tabs), (QStringList{"Control Panel", "Page 1", "Page 2", "Page 5"}));
    QCOMPARE(menuTitles(row.tabs), (QStringList{"Page 3", "Page 4"}));
    QCOMPARE(currentPage(row.tabs), row.page(QStringLiteral("Page 5")));
    QVERIFY(row.tabs.tabRow()->menuButton()->isVisible());

    row.setTabRoom(all + 10);
    // Returning pages are appended from the top of the menu down, so Page 3 and Page 4 end up
    // behind Page 5 rather than in their old places. Unlike a newly added page, they do not become
    // current.
    QCOMPARE(tabTitles(row.tabs),
             (QStringList{"Control Panel", "Page 1", "Page 2", "Page 5", "Page 3", "Page 4"}));
    QVERIFY(menuTitles(row.tabs).isEmpty());
    QVERIFY(!row.tabs.tabRow()->menuButton()->isVisible());
    QCOMPARE(currentPage(row.tabs), row.page(QStringLiteral("Page 5")));
}

void TestTabWidget::hiddenPagesCountAfterTheTabs()
{
    Row row(1600, 4);
    auto *first = new TestPage(ViewType::File, QStringLiteral("Files"));
    auto *second = new TestPage(ViewType::EMap, QStringLiteral("Map"));
    row.tabs.addHiddenPage(first, QIcon(), first->title());
    row.tabs.addHiddenPage(second, QIcon(), second->title());
    settle();

    // The wide row has space for both pages, yet they stay in the menu: settling alone brings none
    // back.
    QCOMPARE(row.tabs.tabBar()->count(), 5);
    QCOMPARE(row.tabs.indexOf(row.page(QStringLiteral("Page 2"))), 2);
    // The five tabs take indexes 0 to 4, so the menu entries continue at 5 and 6 in menu order.
    QCOMPARE(row.tabs.indexOf(first), 5);
    QCOMPARE(row.tabs.indexOf(second), 6);
    TestPage stranger(ViewType::Log, QStringLiteral("elsewhere"));
    QCOMPARE(row.tabs.indexOf(&stranger), -1);
    QVERIFY(row.tabs.tabRow()->menuButton()->isVisible());

    // Chosen from the menu, a hidden page comes back as the current tab.
    row.tabs.tabRow()->hiddenPagesMenu()->actions().at(1)->trigger();
    QCOMPARE(currentPage(row.tabs), second);
    QCOMPARE(row.tabs.tabBar()->count(), 6);
    QCOMPARE(menuTitles(row.tabs), QStringList{"Files"});
}

void TestTabWidget::closingTabBringsFirstHiddenPageBack()
{
    Row row(700, 9);
    const QStringList hidden = menuTitles(row.tabs);
    QVERIFY2(hidden.size() >= 2, "the row was never full");
    ScriptedPrompt prompt;

    // The control panel's tab is never closed, and nobody is asked.
    row.tabs.removeTab(0);
    QCOMPARE(row.tabs.tabBar()->tabText(0), QStringLiteral("Control Panel"));
    QVERIFY(prompt.asked.isEmpty());

    QSignalSpy removed(&row.tabs, &Widget_TabWidget::widgetRemoved);
    // Page 9 was added last and is therefore the current tab; closing it leaves the row without a
    // current page until another takes over.
    row.tabs.removeTab(row.tabs.tabBar()->indexOfPage(row.page(QStringLiteral("Page 9"))));
    settle();
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.at(0).at(0).value<QWidget *>(), row.page(QStringLiteral("Page 9")));
    // Only one page returns, at the end of the row and as the current tab. If Pages 1 to 3 were
    // hidden, Page 1 comes back and Pages 2 and 3 stay in the menu.
    QCOMPARE(tabTitles(row.tabs).last(), hidden.first());
    QCOMPARE(currentPage(row.tabs), row.page(hidden.first()));
    QCOMPARE(menuTitles(row.tabs), hidden.mid(1));
}

void TestTabWidget::fittingToLimitKeepsCurrentTab()
{
    Row row(1600, 6);
    row.makeCurrent(QStringLiteral("Page 2"));
    const int width = tabWidth(row.tabs, QStringLiteral("Page 2"));
    // Room for the control panel and two page tabs, with one pixel to spare because the tabs must
    // stay narrower than the limit.
    row.tabs.setWidthLimit(tabWidth(row.tabs, QStringLiteral("Control Panel")) + 2 * width + 1);
    row.tabs.fitTabs();
    // Checked without settling, so fitTabs has to do its work before it returns. The last tab
    // stays although it is not current; Pages 5, 4 and 3 go, the current Page 2 is passed over,
    // and Page 1 goes as well.
    QCOMPARE(tabTitles(row.tabs), (QStringList{"Control Panel", "Page 2", "Page 6"}));
    QCOMPARE(menuTitles(row.tabs), (QStringList{"Page 1", "Page 3", "Page 4", "Page 5"}));
    QCOMPARE(currentPage(row.tabs), row.page(QStringLiteral("Page 2")));
}

void TestTabWidget::closingBusyPageAsks_data()
{
    QTest::addColumn<ViewType>("kind");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<bool>("answer");
    // The number of the expected question, or 0 when none may be asked.
    QTest::addColumn<int>("question");
    QTest::addColumn<bool>("closed");

    // The scripted answer is no, yet the page closes: an idle page must not consult the prompt at
    // all.
    QTest::newRow("live view without video") << ViewType::MainView << false << false << 0 << true;
    QTest::newRow("live view with video, yes") << ViewType::MainView << true << true << 1190 << true;
    QTest::newRow("live view with video, no") << ViewType::MainView << true << false << 1190 << false;
    QTest::newRow("playing playback, yes") << ViewType::Playback << true << true << 1191 << true;
    QTest::newRow("playing local playback, no")
        << ViewType::LocalPlayback << true << false << 1192 << false;
}

void TestTabWidget::closingBusyPageAsks()
{
    QFETCH(ViewType, kind);
    QFETCH(bool, busy);
    QFETCH(bool, answer);
    QFETCH(int, question);
    QFETCH(bool, closed);

    Row row(1600, 1);
    TestPage *page = row.add(new TestPage(kind, QStringLiteral("Busy")));
    page->busy = busy;
    ScriptedPrompt prompt;
    prompt.answer = [answer](int) { return answer; };
    QSignalSpy removed(&row.tabs, &Widget_TabWidget::widgetRemoved);

    row.tabs.removeTab(row.tabs.tabBar()->indexOfPage(page));
    QCOMPARE(prompt.asked, question ? QList<int>{question} : QList<int>{});
    QCOMPARE(row.tabs.tabBar()->indexOfPage(page) < 0, closed);
    // A refused close must not announce a removal either.
    QCOMPARE(removed.count(), closed ? 1 : 0);
    // Stopped exactly when it was busy and the user let it go.
    QCOMPARE(page->stops, busy && closed ? 1 : 0);
}

// Three tabs of 100 px from x = 0, and where a tab dropped at x goes.
void TestTabWidget::dropPositions_data()
{
    QTest::addColumn<QList<QRect>>("tabs");
    QTest::addColumn<int>("x");
    // -1 means append.
    QTest::addColumn<int>("insertIndex");
    // The index of the tab the indicator follows: -1 puts it in front of the first tab, -2 means
    // none is shown.
    QTest::addColumn<int>("indicator");

    const QList<QRect> three{QRect(0, 0, 100, 30), QRect(100, 0, 100, 30), QRect(200, 0, 100, 30)};
    // QRect(200, 0, 100, 30) covers x from 200 to 299, so 300 is the first pixel beyond it.
    QTest::newRow("beyond the last tab: appended") << three << 300 << -1 << 2;
    QTest::newRow("last pixel of the last tab") << three << 299 << 3 << 2;
    // The second tab covers 100 to 199, and its right half begins at 150. QRect::center() rounds
    // down to 149, which still belongs to the left half.
    QTest::newRow("middle of a tab counts as its right half") << three << 150 << 2 << 1;
    QTest::newRow("just left of a tab's middle") << three << 149 << 1 << 0;
    QTest::newRow("left half of the first tab") << three << 10 << 0 << -1;
    QTest::newRow("the first tab's left edge") << three << 0 << 0 << -1;
    // The tabs cover 0 to 99 and 110 to 209, so x = 105 hits neither.
    const QList<QRect> gap{QRect(0, 0, 100, 30), QRect(110, 0, 100, 30)};
    QTest::newRow("between two tabs: appended, no indicator") << gap << 105 << -1 << -2;
    QTest::newRow("no tabs") << QList<QRect>{} << 40 << -1 << -1;
}

void TestTabWidget::dropPositions()
{
    QFETCH(QList<QRect>, tabs);
    QFETCH(int, x);
    QFETCH(int, insertIndex);
    QFETCH(int, indicator);
    // Both functions get the same rectangles and x, since they have to agree: over a tab, the
    // indicator is one less than the insert index.
    QCOMPARE(TabDropPosition::insertIndex(tabs, x), insertIndex);
    QCOMPARE(TabDropPosition::indicator(tabs, x), indicator);
}

OCELLUS_TEST_MAIN(TestTabWidget)
#include "tst_tabwidget.moc"
