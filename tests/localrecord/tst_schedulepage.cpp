// The schedule editor over a real database and group tree: what it shows at
// first start, which day rows Save and a change of strategy store, how the
// switch time is refused, and what a user without the schedule right can
// no longer change.

#include "core/iconpath.h"
#include "core/languagetable.h"
#include "data/dataservices.h"
#include "data/lucuruserright.h"
#include "data/lugroupchannel.h"
#include "data/lugroupsmodel.h"
#include "data/lulocalrecordstrategy.h"
#include "data/lulocalrecordstrategytime.h"
#include "data/lurecordschemodelmanager.h"
#include "localrecord/recscheduleboard.h"
#include "localrecord/widget_local_record_schedule.h"
#include "localrecord/widhet_local_record_scheandmng.h"
#include "support/groupsfixture.h"
#include "support/scriptedprompt.h"
#include "support/testhome.h"

#include <QBitArray>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolTip>
#include <QTest>

using namespace GroupsFixture;

namespace {
// The array has the full CellCount even for an empty list, because QBitArray compares sizes as
// well as bits and timeSlots() is compared with it directly.
QBitArray cellsOf(const QList<int> &set)
{
    QBitArray cells(RecScheduleBoard::CellCount);
    for (int cell : set)
        cells.setBit(cell);
    return cells;
}

// The stored day rows as "weekDay:mask" in weekDay order.
QString storedTimes()
{
    // The expected texts separate fields with a bar and rows with a semicolon, as in
    // 3|mask;7|mask. The order is by strategy first, so rows of two strategies do not mix.
    return rows(QStringLiteral("SELECT weekDay, NomalRecord FROM TLocalRecordStrategyTime "
                               "ORDER BY StrategyID, weekDay"));
}

// One row reads name, stream type, switch minutes: Strategy 0|0|30 is the state of a strategy
// nobody has changed.
QString storedStrategies()
{
    return rows(QStringLiteral("SELECT Name, LocalRecordStreamType, SwitchFileTime FROM "
                               "TLocalRecordStrategy ORDER BY ID"));
}

// The number the database holds for these cells, with bit i for cell i: {16, 17, 18} gives 65536 +
// 131072 + 262144 = 458752. It uses the program's own conversion, so it checks which cells are
// stored and not the encoding itself.
QString mask(const QList<int> &set)
{
    return slotsToNumberString(cellsOf(set));
}

// The toast of a saved strategy, which says how its channels start, or
// that it has none yet.
QString savedText(bool withChannels = false)
{
    return languageText(1288) + QLatin1Char(' ') +
           (withChannels ? languageText(93821).arg(languageText(1266), languageText(1267))
                         : languageText(93825));
}
} // namespace

// Each test starts from an empty strategy table and a tree with one group, one device and two
// channels. It opens the page itself, acts through its widgets, then reads the tables and the
// toasts to see what was stored and told.
class TstSchedulePage : public QObject
{
    Q_OBJECT

private:
    // Must be gone before stopModels(), since the page works on the strategies and the tree the
    // models hold; cleanup() keeps that order.
    std::unique_ptr<Widget_local_record_schedule> m_page;

    // Not part of init(), so that a test can prepare the application first or open the page a
    // second time to see what is loaded back. A second call needs m_page reset beforehand, or the
    // old page lives on while the new one is built.
    void openPage()
    {
        m_page = std::make_unique<Widget_local_record_schedule>();
        m_page->resize(900, 700);
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    }

    void setSwitchTime(const QString &text)
    {
        // The validator would keep some texts out; Save must refuse them
        // anyway when they arrive another way.
        m_page->switchTimeEdit()->setText(text);
    }

    // A real click, which a disabled button ignores. A test of the refusal behind a disabled
    // button has to call SaveStrategyResponse() itself.
    void save() { QTest::mouseClick(m_page->saveButton(), Qt::LeftButton); }

    // Row 0 is the every-day row and rows 1 to 7 are Monday to Sunday. The given cells replace
    // those in the row, and this works on a disabled row too, because no mouse input is involved.
    void paint(int dayRow, const QList<int> &cells) { m_page->dayRows()[dayRow]->setSlots(cellsOf(cells)); }

    // Cells first to last painted as the operator does, with a drag.
    void drag(int dayRow, int first, int last)
    {
        // Positions come from the board as laid out in the page, whose cell width is not fixed
        // here. The row must be enabled, as a disabled one takes no mouse input.
        RecScheduleBoard *board = m_page->dayRows()[dayRow]->scheduleWidget()->board();
        const QPoint from = board->cellRect(first).center();
        const QPoint to = board->cellRect(last).center();
        QTest::mousePress(board, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(board, to);
        QTest::mouseRelease(board, Qt::LeftButton, Qt::NoModifier, to);
    }

    // Makes SQLite abort the statements that match, for example BEFORE INSERT ON a table. The
    // trigger has a fixed name, so a second call fails until init() or the test drops the first
    // one.
    void injectFailure(const QString &when)
    {
        exec(QStringLiteral("CREATE TRIGGER Injected ") + when +
             QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'injected'); END"));
    }

private slots:
    void initTestCase() { setUp(); }

    void init()
    {
        // Has to come before the deletions below: deleteAsksFirst() ends with a trigger that
        // aborts a delete from TLocalRecordStrategy, and it would block the emptying of that
        // table.
        exec(QStringLiteral("DROP TRIGGER IF EXISTS Injected"));
        reset();
        // The tables are emptied so that the page finds no strategy and makes its first one, which
        // many expected texts rely on as Strategy 0.
        for (const char *table : {"TLocalRecordStrategyTime", "TLocalRecordStrategy"})
            exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
        login(0);
        // Builds the path G, Cam, c1 (and c2) that indexOf() looks up in the tests.
        const qint64 device = addDevice(QStringLiteral("D"), QStringLiteral("127.0.0.1"), 9000, 2);
        const qint64 node =
            addGroupDevice(addGroup(QStringLiteral("G"), 0), device, QStringLiteral("Cam"), 0);
        addChannel(node, QStringLiteral("c1"), 0, 0);
        addChannel(node, QStringLiteral("c2"), 1, 1);
        // Comes after the rows are written, because the models read the tables when they start.
        startModels();
        // Drops the answer function an earlier test may have left, and takeToasts() empties the
        // list so that a test compares only the toasts it caused itself.
        prompt().answer = nullptr;
        takeToasts();
    }

    void cleanup()
    {
        m_page.reset();
        stopModels();
    }

    void firstStartOffersOneEmptyStrategy()
    {
        openPage();
        QCOMPARE(m_page->strategyList()->count(), 1);
        QCOMPARE(m_page->strategyList()->item(0)->text(), languageText(862).arg(0));
        QCOMPARE(m_page->strategyList()->currentRow(), 0);
        // The strategy is in the database as soon as the page opens, without Save: stream type 0
        // and 30 minutes. Tests of a refused Save compare with this same row.
        QCOMPARE(storedStrategies(), QStringLiteral("Strategy 0|0|30"));
        for (Widget_RecordSche_time *row : m_page->dayRows()) {
            QVERIFY(row->isRowDisabled());
            QCOMPARE(row->timeSlots().count(true), 0);
        }
        QCOMPARE(m_page->switchTimeEdit()->text(), QStringLiteral("30"));
        QVERIFY(m_page->streamTypeBox(0)->isChecked());
        QVERIFY(!m_page->streamTypeBox(1)->isChecked());
        // The tree assigns channels to the selected strategy, so there must be one before the user
        // has clicked anything in the list.
        QVERIFY(Service::getGroupsModel()->selectedRecordStrategy());
    }

    // In the tab of a maximised 1280 x 800 window Save, New and Delete are
    // in sight without scrolling the strategy.
    void buttonsInSightInAMaximisedWindow()
    {
        // The client's style sheet makes its fields taller than plain ones.
        qApp->setStyleSheet(clientStyleSheet());
        // The style sheet belongs to the whole application. The guard takes it off even when a
        // failed QVERIFY returns early, so the tests after this one keep plain sizes.
        const auto plain = qScopeGuard([] { qApp->setStyleSheet(QString()); });
        Widhet_Local_record_ScheAndMng page;
        page.resize(1280, 698); // below the title bar and tab row, above the status bar
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTest::mouseClick(page.scheduleButton(), Qt::LeftButton);
        Widget_local_record_schedule *schedule = page.schedulePage();
        QTRY_VERIFY(schedule->isVisible());
        // The strategy's size as the window shows it, after its layouts ran.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // The buttons are looked up by object name, so renaming one of them in the page makes
        // findChild() return null and the check below fail.
        for (const char *name : {"m_SavePolyce", "m_pNewStrategy", "m_pDelStrategy"}) {
            const auto *button = schedule->findChild<QPushButton *>(QLatin1String(name));
            QVERIFY(button);
            // visibleRegion() leaves out what a parent or scroll area cuts off. Comparing it with
            // the full rectangle fails even if just the lower edge of a button is hidden.
            QCOMPARE(button->visibleRegion().boundingRect(), button->rect());
        }
    }

    void everyDayStoresOneRow()
    {
        openPage();
        m_page->everyDayBox()->setChecked(true);
        for (QCheckBox *box : m_page->weekdayBoxes()) {
            QVERIFY(box->isChecked());
            // The weekday boxes are ticked for show while the every-day box rules; disabling them
            // keeps the user from unticking a single day.
            QVERIFY(!box->isEnabled());
        }
        QVERIFY(!m_page->dayRows()[0]->isRowDisabled());
        for (int d = 1; d < 8; ++d)
            QVERIFY(m_page->dayRows()[d]->isRowDisabled());
        // Drawn with the mouse and not with paint(), so that the weekday rows are seen to follow a
        // real stroke on the every-day row.
        drag(0, 16, 18);
        QCOMPARE(m_page->dayRows()[0]->timeSlots(), cellsOf({16, 17, 18}));
        // Each weekday, ticked by "Every day", shows the half hours it
        // records: the every-day row's, following the drag.
        for (int d = 1; d < 8; ++d)
            QCOMPARE(m_page->dayRows()[d]->timeSlots(), m_page->dayRows()[0]->timeSlots());
        save();
        QCOMPARE(takeToasts(), QStringList{savedText()});
        // Seven boxes are ticked and seven rows show the cells, yet a single row with weekday 0 is
        // stored. The copies in rows 1 to 7 must not be saved as days of their own.
        QCOMPARE(storedTimes(), QStringLiteral("0|") + mask({16, 17, 18}));

        m_page->everyDayBox()->setChecked(false);
        for (QCheckBox *box : m_page->weekdayBoxes()) {
            QVERIFY(!box->isChecked());
            QVERIFY(box->isEnabled());
        }
        // Their own cells are back (none were painted).
        for (int d = 1; d < 8; ++d)
            QCOMPARE(m_page->dayRows()[d]->timeSlots(), QBitArray(48));
        for (Widget_RecordSche_time *row : m_page->dayRows())
            QVERIFY(row->isRowDisabled());
        // No day is chosen now, so Save refuses with text 1286 and must leave the row stored
        // before as it was, not delete it.
        save();
        QCOMPARE(takeToasts(), QStringList{languageText(1286)});
        QCOMPARE(storedTimes(), QStringLiteral("0|") + mask({16, 17, 18}));
    }

    // The box index is one less than the row index, as row 0 is the every-day row: box 2 switches
    // row 3 and box 6 switches row 7.
    void weekdayRowsStoreTheirCells()
    {
        openPage();
        m_page->weekdayBoxes()[2]->setChecked(true); // Wednesday
        QVERIFY(!m_page->dayRows()[3]->isRowDisabled());
        m_page->weekdayBoxes()[6]->setChecked(true); // Sunday
        // Cells 0 and 47 are the two ends of the mask, where a lost or shifted bit would show
        // first.
        paint(3, {0, 47});
        paint(7, {20});
        paint(5, {30}); // Friday stays off: its cells are not stored
        save();
        QCOMPARE(takeToasts(), QStringList{savedText()});
        QCOMPARE(storedTimes(), QStringLiteral("3|%1;7|%2").arg(mask({0, 47}), mask({20})));

        // What was stored comes back when the page is made again.
        m_page.reset();
        openPage();
        QVERIFY(m_page->weekdayBoxes()[2]->isChecked());
        QVERIFY(m_page->weekdayBoxes()[6]->isChecked());
        // Friday was painted but not ticked. As it was not stored, it has to come back unticked
        // and its row disabled.
        QVERIFY(!m_page->weekdayBoxes()[4]->isChecked());
        QCOMPARE(m_page->dayRows()[3]->timeSlots(), cellsOf({0, 47}));
        QVERIFY(m_page->dayRows()[5]->isRowDisabled());
    }

    // The refusal column holds the id of the text shown, 0 meaning that Save accepts. Accepted are
    // 5 to 60; zero, 1 to 4, and anything else each have their own text.
    void switchTimes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("refusal");
        QTest::newRow("empty") << QString() << 1285;
        QTest::newRow("not a number") << QStringLiteral("abc") << 1285;
        QTest::newRow("zero") << QStringLiteral("0") << 1283;
        QTest::newRow("one") << QStringLiteral("1") << 1284;
        QTest::newRow("four") << QStringLiteral("4") << 1284;
        QTest::newRow("five, the least") << QStringLiteral("5") << 0;
        QTest::newRow("sixty, the most") << QStringLiteral("60") << 0;
        // The validator lets "61" stand as an intermediate text.
        QTest::newRow("above sixty") << QStringLiteral("61") << 1285;
    }

    void switchTimes()
    {
        QFETCH(QString, text);
        QFETCH(int, refusal);
        openPage();
        // Gives the strategy a day and a marked half hour, so that the switch time is the one
        // thing left for Save to refuse.
        m_page->everyDayBox()->setChecked(true);
        paint(0, {0});
        setSwitchTime(text);
        save();
        if (refusal) {
            // A wrong switch time is told in a tool tip and not in a toast, and the tip may take a
            // moment to appear, so its text is polled.
            QTRY_COMPARE(QToolTip::text(), languageText(refusal));
            QVERIFY(takeToasts().isEmpty());
            // The refusal comes before anything is written: the old 30 minutes stay, and the
            // marked cell is not stored either.
            QCOMPARE(storedStrategies(), QStringLiteral("Strategy 0|0|30"));
            QCOMPARE(storedTimes(), QString());
        } else {
            QCOMPARE(takeToasts(), QStringList{savedText()});
            QCOMPARE(storedStrategies(), QStringLiteral("Strategy 0|0|") + text);
        }
    }

    // Save refuses a strategy that would record nothing and names what it
    // lacks; one without channels yet is saved and says so.
    void saveNamesWhatIsMissing_data()
    {
        // Row 1 is Monday, the one day the test ticks; row 2 is Tuesday, which stays unticked.
        QTest::addColumn<int>("painted"); // the day row with a marked half hour; -1: none
        QTest::addColumn<bool>("channel");
        QTest::addColumn<QString>("told");
        QTest::addColumn<bool>("stored");
        QTest::newRow("no hour, no channel") << -1 << false << languageText(93824) << false;
        QTest::newRow("no hour, a channel") << -1 << true << languageText(93823) << false;
        // Tuesday is not chosen: its cells are not saved.
        QTest::newRow("hours only on a day not chosen")
            << 2 << true << languageText(93823) << false;
        QTest::newRow("hours, no channel yet") << 1 << false << savedText(false) << true;
        QTest::newRow("hours and a channel") << 1 << true << savedText(true) << true;
    }

    void saveNamesWhatIsMissing()
    {
        QFETCH(int, painted);
        QFETCH(bool, channel);
        QFETCH(QString, told);
        QFETCH(bool, stored);
        openPage();
        m_page->weekdayBoxes()[0]->setChecked(true); // Monday
        if (painted >= 0)
            paint(painted, {10});
        // Assigns c1 to the selected strategy by ticking it in the tree, as the page made that
        // strategy the selected one when it opened.
        if (channel)
            QVERIFY(Service::getGroupsModel()->setData(indexOf({"G", "Cam", "c1"}), 2,
                                                       LUGroupsModel::RecordScheduleCheckRole));
        // Any accepted value other than the initial 30 will do: 15 or 30 in the table then tells
        // whether Save got as far as the strategy row.
        setSwitchTime(QStringLiteral("15"));
        save();
        QCOMPARE(takeToasts(), QStringList{told});
        QCOMPARE(storedStrategies(),
                 stored ? QStringLiteral("Strategy 0|0|15") : QStringLiteral("Strategy 0|0|30"));
        QCOMPARE(storedTimes(), stored ? QStringLiteral("1|") + mask({10}) : QString());
    }

    void leavingAStrategyStoresItsDays()
    {
        openPage();
        // New also selects the strategy it makes, so the edits that follow belong to the second
        // one.
        QTest::mouseClick(m_page->newButton(), Qt::LeftButton);
        QCOMPARE(m_page->strategyList()->count(), 2);
        QCOMPARE(m_page->strategyList()->currentRow(), 1);
        m_page->weekdayBoxes()[0]->setChecked(true);
        paint(1, {8, 9});
        // Back to the first without Save: the second's Monday is kept.
        m_page->strategyList()->setCurrentRow(0);
        QCOMPARE(storedTimes(), QStringLiteral("1|") + mask({8, 9}));
        // The first strategy has no day rows, so the cells painted for the second must not remain
        // on screen, where a later Save would store them under the first.
        for (Widget_RecordSche_time *row : m_page->dayRows())
            QCOMPARE(row->timeSlots().count(true), 0);
        m_page->strategyList()->setCurrentRow(1);
        QCOMPARE(m_page->dayRows()[1]->timeSlots(), cellsOf({8, 9}));
        QVERIFY(m_page->weekdayBoxes()[0]->isChecked());
    }

    void failedDayRowsKeepTheOldRows()
    {
        openPage();
        m_page->weekdayBoxes()[0]->setChecked(true);
        paint(1, {1});
        save();
        QCOMPARE(takeToasts(), QStringList{savedText()});
        // Save replaces the day rows, so the old ones are already deleted when this insert is
        // refused. The check below shows that the deletion is undone with it.
        injectFailure(QStringLiteral("BEFORE INSERT ON TLocalRecordStrategyTime"));
        paint(1, {2, 3});
        m_page->weekdayBoxes()[1]->setChecked(true);
        save();
        QCOMPARE(takeToasts(), QStringList{languageText(1289)});
        QCOMPARE(storedTimes(), QStringLiteral("1|") + mask({1}));
        // Memory has to match the database after the failure: the manager still lists the one old
        // row with cell 1, not the two rows that were refused.
        const LULocalRecordStrategy *strategy = Service::getGroupsModel()->selectedRecordStrategy();
        const QList<LULocalRecordStrategyTime *> kept =
            LURecordScheModelManager::instance()->timesOfStrategy(strategy->ID);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept.first()->NomalRecord, cellsOf({1}));
    }

    // The index of the ticked box is the stored stream type. Clicking the ticked box moves the
    // tick to the other one, so there is no state without a stream type.
    void streamTypeBoxesStayExclusive()
    {
        openPage();
        QTest::mouseClick(m_page->streamTypeBox(1), Qt::LeftButton);
        QVERIFY(m_page->streamTypeBox(1)->isChecked());
        QVERIFY(!m_page->streamTypeBox(0)->isChecked());
        QTest::mouseClick(m_page->streamTypeBox(1), Qt::LeftButton);
        QVERIFY(m_page->streamTypeBox(0)->isChecked());
        QTest::mouseClick(m_page->streamTypeBox(1), Qt::LeftButton);
        m_page->everyDayBox()->setChecked(true);
        paint(0, {0});
        save();
        QCOMPARE(storedStrategies(), QStringLiteral("Strategy 0|1|30"));
    }

    void deleteAsksFirst()
    {
        openPage();
        QTest::mouseClick(m_page->newButton(), Qt::LeftButton);
        QCOMPARE(m_page->strategyList()->count(), 2);
        // The answer function receives the id of the text that is asked and returns the user's
        // choice; here it says no, and the strategy must stay.
        prompt().answer = [](int) { return false; };
        QTest::mouseClick(m_page->deleteButton(), Qt::LeftButton);
        QCOMPARE(prompt().asked.last(), 533);
        QCOMPARE(m_page->strategyList()->count(), 2);
        prompt().answer = [](int textId) { return textId == 533; };
        QTest::mouseClick(m_page->deleteButton(), Qt::LeftButton);
        QCOMPARE(m_page->strategyList()->count(), 1);
        QCOMPARE(storedStrategies(), QStringLiteral("Strategy 0|0|30"));
        // After a deletion the tree's selected strategy must be the one the list shows. Otherwise
        // it would still point to the deleted strategy, and ticking a channel would assign to it.
        QCOMPARE(Service::getGroupsModel()->selectedRecordStrategy(),
                 m_page->strategyOfItem(m_page->strategyList()->currentItem()));
        // A failed deletion leaves the strategy listed.
        injectFailure(QStringLiteral("BEFORE DELETE ON TLocalRecordStrategy"));
        // The prompt still answers yes, so it is the database that stops this deletion, and the
        // item must keep its strategy.
        QTest::mouseClick(m_page->deleteButton(), Qt::LeftButton);
        QCOMPARE(m_page->strategyList()->count(), 1);
        QVERIFY(m_page->strategyOfItem(m_page->strategyList()->item(0)));
    }

    void treeDoubleClickSelectsTheChannelsStrategy()
    {
        openPage();
        LUGroupsModel *groups = Service::getGroupsModel();
        LULocalRecordStrategy *first = groups->selectedRecordStrategy();
        // c1 goes to the first strategy, because that one is selected at this point. New must come
        // afterwards, or c1 would get the second.
        QVERIFY(groups->setData(indexOf({"G", "Cam", "c1"}), 2, LUGroupsModel::RecordScheduleCheckRole));
        QTest::mouseClick(m_page->newButton(), Qt::LeftButton);
        QVERIFY(groups->selectedRecordStrategy() != first);
        // Cam is a device and has no strategy of its own, so the page tells text 1280 and keeps
        // the selection; the channel below it then switches to its strategy.
        m_page->clickTreeItemRes(indexOf({"G", "Cam"}));
        QCOMPARE(takeToasts(), QStringList{languageText(1280)});
        m_page->clickTreeItemRes(indexOf({"G", "Cam", "c1"}));
        QCOMPARE(groups->selectedRecordStrategy(), first);
        QCOMPARE(m_page->strategyList()->currentRow(), 0);
    }

    // Without the schedule right nothing the page stores may change, and
    // leaving a strategy stores nothing either.
    void withoutTheRightNothingIsStored()
    {
        openPage();
        m_page->weekdayBoxes()[0]->setChecked(true);
        paint(1, {4});
        save();
        QCOMPARE(storedTimes(), QStringLiteral("1|") + mask({4}));
        // Leaves two strategies in the list, so that the rows can be changed back and forth later.
        // This is done while the right is still there, since New stores a row.
        QTest::mouseClick(m_page->newButton(), Qt::LeftButton);
        m_page->strategyList()->setCurrentRow(0);
        takeToasts();

        login(1, false, QStringLiteral("viewer"));
        QVERIFY(!Service::getCurUserRight()->hasLocalRecordScheduleRight());
        // Called by hand after the login, so that the page reads the rights again and disables its
        // controls.
        m_page->curUserChangeRes();
        QVERIFY(!m_page->saveButton()->isEnabled());
        QVERIFY(!m_page->switchTimeEdit()->isEnabled());
        // setSlots() gets past the disabled controls, which leaves unsaved cells on the page.
        // Leaving the strategy would store them if that path did not check the right itself.
        paint(1, {4, 5, 6});
        m_page->strategyList()->setCurrentRow(1);
        m_page->strategyList()->setCurrentRow(0);
        // The buttons are disabled and would ignore a click, so the handlers are called directly
        // to see that they refuse on their own.
        m_page->SaveStrategyResponse();
        m_page->delStrateGyResponse();
        // One refusal from each handler. The two changes of strategy before them store nothing and
        // say nothing.
        QCOMPARE(takeToasts(), (QStringList{languageText(1482), languageText(1482)}));
        QCOMPARE(storedTimes(), QStringLiteral("1|") + mask({4}));
        QCOMPARE(m_page->strategyList()->count(), 2);
    }
};

OCELLUS_TEST_MAIN(TstSchedulePage)

#include "tst_schedulepage.moc"
