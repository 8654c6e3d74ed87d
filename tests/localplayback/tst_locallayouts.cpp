// How the 32 windows of the local playback page are laid out: the twelve
// layouts, paging, maximising one window, swaps, and how a window's
// control bar fits its buttons.

#include "localplayfixture.h"

#include "data/lugroupchannel.h"
#include "localplayback/localrectimelabel.h"
#include "localplayback/rodedebackvideoscreenlayoutmanager.h"
#include "localplayback/widget_local_playback.h"
#include "localplayback/widget_local_playback_layoutmenu.h"
#include "localplayback/widget_localplayback_timectrl.h"
#include "localplayback/widget_localvideo_controlbar.h"
#include "mediaui/luvideoscreenlayout.h"
#include "support/testhome.h"

#include <QSignalSpy>
#include <QToolButton>
#include <QTest>

namespace {

QList<int> numbers(const QList<Widget_local_Playback_Video *> &windows)
{
    QList<int> out;
    for (const Widget_local_Playback_Video *w : windows)
        out << w->windowIndex();
    return out;
}

QList<int> range(int from, int to)
{
    QList<int> out;
    for (int k = from; k <= to; ++k)
        out << k;
    return out;
}

} // namespace

class TstLocalLayouts : public QObject
{
    Q_OBJECT

    QList<LUGroupChannel *> m_channels;

    // Channels bound to the first `count` windows, as a day search leaves them.
    void bind(widget_local_playback &page, int count)
    {
        while (m_channels.size() < 32) {
            auto *channel = new LUGroupChannel(this);
            channel->ID = 1000 + m_channels.size();
            m_channels << channel;
        }
        for (int k = 0; k < count; ++k)
            page.windows()[k]->setChannel(m_channels[k]);
    }

private slots:
    void initTestCase() { LocalPlayFixture::setUp(this); }

    void catalogue_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("windows");
        QTest::addColumn<QList<int>>("firstRow");
        QTest::newRow("1") << 0 << 1 << 1 << QList<int>{1};
        QTest::newRow("4") << 1 << 2 << 4 << QList<int>{1, 1};
        QTest::newRow("6") << 2 << 3 << 6 << QList<int>{2, 0, 1};
        QTest::newRow("8") << 3 << 4 << 8 << QList<int>{3, 0, 0, 1};
        QTest::newRow("9") << 4 << 3 << 9 << QList<int>{1, 1, 1};
        QTest::newRow("10") << 5 << 5 << 10 << QList<int>{4, 0, 0, 0, 1};
        QTest::newRow("13") << 6 << 4 << 13 << QList<int>{1, 1, 1, 1};
        QTest::newRow("16") << 7 << 4 << 16 << QList<int>{1, 1, 1, 1};
        QTest::newRow("17") << 8 << 5 << 17 << QList<int>{3, 0, 0, 1, 1};
        QTest::newRow("22") << 9 << 5 << 22 << QList<int>{2, 0, 1, 1, 1};
        QTest::newRow("25") << 10 << 5 << 25 << QList<int>{1, 1, 1, 1, 1};
        QTest::newRow("32") << 11 << 7 << 32 << QList<int>{2, 0, 2, 0, 1, 1, 1};
    }

    void catalogue()
    {
        QFETCH(int, index);
        QFETCH(int, side);
        QFETCH(int, windows);
        QFETCH(QList<int>, firstRow);
        LUVideoScreenLayout *layout = RODedeBackVideoScreenLayoutManager::instance()->layout(index);
        QVERIFY(layout);
        quint8 rows = 0;
        quint8 cols = 0;
        layout->getSize(rows, cols);
        QCOMPARE(int(rows), side);
        QCOMPARE(int(cols), side);
        QCOMPARE(layout->windowCount(), windows);
        QList<int> row;
        for (int c = 0; c < side; ++c)
            row << layout->cellAt(0, c);
        QCOMPARE(row, firstRow);
        QCOMPARE(RODedeBackVideoScreenLayoutManager::instance()->layout(12), nullptr);
    }

    // The 32-window layout: the 3 x 3 block sits at rows 2-4, columns 2-4,
    // and row 4 starts with two single cells.
    void thirtyTwoWindowShape()
    {
        LUVideoScreenLayout *layout = RODedeBackVideoScreenLayoutManager::instance()->layout(11);
        QCOMPARE(layout->cellAt(2, 2), quint8(3));
        QCOMPARE(layout->cellAt(2, 0), quint8(2));
        QCOMPARE(layout->cellAt(4, 0), quint8(1));
        QCOMPARE(layout->cellAt(4, 2), quint8(0));
        QCOMPARE(layout->cellAt(6, 6), quint8(1));
    }

    void menuReportsCatalogueIndexes()
    {
        Widget_local_playback_layoutMenu menu;
        QSignalSpy chosen(&menu, &Widget_local_playback_layoutMenu::currentIndexChanged);
        QCOMPARE(menu.buttons().size(), 12);
        menu.buttons().first()->click();
        menu.buttons().last()->click();
        QCOMPARE(chosen.size(), 2);
        QCOMPARE(chosen.at(0).at(0).toInt(), 0);
        QCOMPARE(chosen.at(1).at(0).toInt(), 11);
        QCOMPARE(menu.buttons().last()->text(), QStringLiteral("32"));
    }

    void paging()
    {
        widget_local_playback page;
        bind(page, 10);
        QCOMPARE(numbers(page.shownWindows()), range(0, 3));
        page.OnNextScreen();
        QCOMPARE(numbers(page.shownWindows()), range(4, 7));
        page.OnNextScreen();
        QCOMPARE(numbers(page.shownWindows()), range(8, 11));
        page.OnNextScreen();
        QCOMPARE(numbers(page.shownWindows()), range(0, 3));
        page.OnPreScreen();
        QCOMPARE(numbers(page.shownWindows()), range(8, 11));
        page.OnPreScreen();
        QCOMPARE(numbers(page.shownWindows()), range(4, 7));

        // A layout that already holds every window in use does not page.
        page.switchVideoLayout(7);
        page.OnNextScreen();
        QCOMPARE(page.firstShownWindow(), 0);
        QCOMPARE(numbers(page.shownWindows()), range(0, 15));
    }

    void pagingWithoutChannelsDoesNothing()
    {
        widget_local_playback page;
        page.OnNextScreen();
        page.OnPreScreen();
        QCOMPARE(numbers(page.shownWindows()), range(0, 3));
    }

    // The last page of 25 windows holds the seven windows left and leaves
    // the other cells empty.
    void lastPageOfTwentyFive()
    {
        widget_local_playback page;
        bind(page, 32);
        page.switchVideoLayout(10);
        page.OnNextScreen();
        QCOMPARE(page.firstShownWindow(), 25);
        QCOMPARE(numbers(page.shownWindows()), range(25, 31));
    }

    void menuChoiceRepeatedDoesNothing()
    {
        widget_local_playback page;
        bind(page, 10);
        page.switchVideoLayout(1);
        page.OnNextScreen();
        page.switchVideoLayout(1);
        QCOMPARE(page.firstShownWindow(), 4);
    }

    // Double-clicking window 9 of the 4-window layout shows it alone; again,
    // the 4-window page that holds it comes back. The menu's remembered
    // choice stays, so choosing it again still does nothing.
    void maximiseAndRestore()
    {
        widget_local_playback page;
        bind(page, 12);
        page.switchVideoLayout(1);
        emit page.windows()[9]->mouseDoubleClickSignal();
        QCOMPARE(numbers(page.shownWindows()), QList<int>{9});
        QCOMPARE(page.layoutIndex(), 1);
        emit page.windows()[9]->mouseDoubleClickSignal();
        QCOMPARE(numbers(page.shownWindows()), range(8, 11));
        QCOMPARE(page.firstShownWindow(), 8);
        page.switchVideoLayout(1);
        QCOMPARE(page.firstShownWindow(), 8);
    }

    // A swap exchanges the windows' places, keeps their numbers and swaps
    // the time line's rows with them.
    void swapWindows()
    {
        widget_local_playback page;
        bind(page, 4);
        Widget_local_Playback_Video *first = page.windows()[0];
        Widget_local_Playback_Video *third = page.windows()[2];
        emit third->switchVideoFrame(first, third);
        QCOMPARE(page.windows()[2], first);
        QCOMPARE(page.windows()[0], third);
        QCOMPARE(numbers(page.shownWindows()), (QList<int>{2, 1, 0, 3}));
        QCOMPARE(page.timeline()->bars()->positionOfWindow(0), 2);
        QCOMPARE(page.timeline()->bars()->rowAt(0)->area()->windowNumber(), 2);
        // Dropped on itself: nothing moves.
        emit first->switchVideoFrame(first, first);
        QCOMPARE(numbers(page.shownWindows()), (QList<int>{2, 1, 0, 3}));
    }

    void controlBarFits_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("inRow");
        QTest::addColumn<int>("inPopup");
        QTest::addColumn<bool>("menuShown");
        QTest::newRow("214: all transport, tools in the popup") << 214 << 6 << 4 << true;
        QTest::newRow("248: one tool fits") << 248 << 7 << 3 << true;
        QTest::newRow("350: everything fits") << 350 << 10 << 0 << false;
        QTest::newRow("43: nothing fits") << 43 << 0 << 10 << true;
        QTest::newRow("44: one transport button") << 44 << 1 << 9 << true;
        QTest::newRow("600: everything fits, no gaps") << 600 << 10 << 0 << false;
    }

    void controlBarFits()
    {
        QFETCH(int, width);
        QFETCH(int, inRow);
        QFETCH(int, inPopup);
        QFETCH(bool, menuShown);
        QWidget window;
        window.resize(400, 100);
        QList<QToolButton *> left;
        QList<QToolButton *> right;
        for (int i = 0; i < 6; ++i)
            left << new QToolButton(&window);
        for (int i = 0; i < 4; ++i)
            right << new QToolButton(&window);
        Widget_LocalVideo_Controlbar bar(&window, left, right);
        window.show();
        bar.show();
        bar.resize(width, 30);
        QApplication::processEvents();
        const QList<QToolButton *> row = bar.rowButtons();
        QCOMPARE(row.size(), inRow);
        // The row keeps the list order: transport first, then tools.
        QCOMPARE(row, (left + right).mid(0, inRow));
        Widget_LocalVideo_Controlbar_Menu *popup = bar.popup();
        QCOMPARE(int(popup->firstButtons().size() + popup->secondButtons().size()), inPopup);
        QCOMPARE(bar.menuButton()->isVisibleTo(&bar), menuShown);
        for (QToolButton *b : row)
            QVERIFY(b->isVisibleTo(&bar));
        // With everything in the row, the buttons sit together from the
        // left margin at the bar's spacing, however wide the bar is. (With
        // the menu button the fit leaves no room for it, and the layout
        // squeezes the gaps.)
        if (menuShown)
            return;
        int x = 5;
        for (QToolButton *b : row) {
            QCOMPARE(b->x(), x);
            x += b->width() + 4;
        }
    }
};

OCELLUS_TEST_MAIN(TstLocalLayouts)
#include "tst_locallayouts.moc"
