// The alarm configuration page offscreen over a real database and group
// tree: what it shows first, how New numbers strategies, Save's checks and
// what it stores, Delete, the tree's double click and check boxes, rights,
// and a database that refuses to be written.
#include "support/groupsfixture.h"

#include "alarm/lualarmcionfigdelege.h"
#include "alarm/widget_alarmconfig.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "data/dataservices.h"
#include "data/ludevicesmodel.h"
#include "data/lualarmconfig.h"
#include "data/lualarmconfigmodelmng.h"
#include "data/lualarmconfigstrategy.h"
#include "data/lugroupchannel.h"
#include "data/lugroupsmodel.h"
#include "data/luuser.h"
#include "data/luusersmodel.h"
#include "device/ludevice.h"
#include "support/scriptedprompt.h"
#include "support/testhome.h"
#include "widgets/dialog_base.h"
#include "widgets/widget_dialogbase.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolTip>
#include <QTreeView>
#include <QTest>

#include <memory>

using namespace GroupsFixture;

namespace {
// The role the tests both read and write on tree rows. The values they see are 0 for unticked, 2
// for ticked, and 1 on a parent where only some channels below are ticked.
constexpr int CheckRole = LUGroupsModel::AlarmStrategyCheckRole;

LUAlarmConfigModelMng *alarmManager()
{
    return Service::getAlarmConfigModelMng();
}

// Writes a strategy straight into the tables, with one config row per alarm type from 0 to configs
// - 1, and returns its ID. Call it before startModels(), so that the models load the rows. Passing
// 2 leaves out type 2, which makes the strategy incomplete. The sound path 'keep.wav' and the
// count 3 have no edit field on the page, so a save that damaged them would show up in the
// saveChecks comparison.
qint64 storePageStrategy(const QString &name, int configs = 3)
{
    const qint64 id =
        insert(QStringLiteral("INSERT INTO TAlarmConfigStrategy(Name) VALUES(?)"), {name});
    for (int type = 0; type < configs; ++type)
        exec(QStringLiteral("INSERT INTO TAlarmConfig(StrategyID, TriggerCapture, TriggerRecord, "
                            "TriggerRecordTime, TriggerPopup, TriggerPopupTime, TriggerSound, "
                            "SoundFilePath, CapturePicCount, AlarmType) "
                            "VALUES(?, 0, 0, 1, 0, 1, 0, 'keep.wav', 3, ?)"),
             {id, type});
    return id;
}

// Builds the numbered name from the language table, so the expectations hold in whichever language
// the texts are loaded.
QString strategyName(int number)
{
    return languageText(862).arg(number);
}

// Looks the channel up below group G and device D, the tree that init() builds. The cast gives
// null for an item that is not a channel, and callers dereference the result directly, so pass one
// of c1 to c4.
LUGroupChannel *channelNamed(const QString &name)
{
    return qobject_cast<LUGroupChannel *>(groups()->itemFromIndex(indexOf({"G", "D", name})));
}

// Flattens the config table into one string, with '|' between columns and ';' between rows.
// "0|0|0|1|0|1|1||0" reads as type 0, no capture, no record with time 1, no popup with time 1,
// sound on, an empty path and count 0. The ORDER BY keeps two readings comparable.
QString pageConfigRows()
{
    return rows(QStringLiteral("SELECT AlarmType, TriggerCapture, TriggerRecord, TriggerRecordTime, "
                               "TriggerPopup, TriggerPopupTime, TriggerSound, SoundFilePath, "
                               "CapturePicCount FROM TAlarmConfig ORDER BY StrategyID, AlarmType"));
}

// Gives one "channel name|strategy ID" entry per stored assignment, sorted by name. An unassigned
// channel has no row to join, so it does not appear at all.
QString assignmentRows()
{
    return rows(QStringLiteral("SELECT c.Name, s.StrategyID FROM TChannelAlarmStrategy s JOIN "
                               "TGroupChannel c ON c.ID = s.ChannelID ORDER BY c.Name"));
}

// Whether the tree's delegate draws the row's tick as one the user may
// change.
bool tickDrawnEnabled(const QModelIndex &index)
{
    // initStyleOption is protected in the delegate's Qt base class; the using-declaration makes it
    // public here so that it can be called without painting anything.
    struct Drawn : LUAlarmCionfigDelege
    {
        using LUAlarmCionfigDelege::initStyleOption;
    } delegate;
    QStyleOptionViewItem option;
    // The option starts out enabled, so a cleared flag afterwards can only be the delegate's
    // doing.
    option.state = QStyle::State_Enabled;
    delegate.initStyleOption(&option, index);
    return option.state & QStyle::State_Enabled;
}

// Makes SQLite refuse one kind of statement. The argument is the trigger's timing, event and
// table, such as "BEFORE INSERT ON TChannelAlarmStrategy". ABORT undoes the failing statement but
// leaves an open transaction open, so rolling back the earlier writes is left to the code under
// test. The fixed name lets init(), cleanup() and refusedWrites() drop the trigger, and allows one
// such trigger at a time.
void refusePageWith(const QString &when)
{
    exec(QStringLiteral("CREATE TRIGGER Injected ") + when +
         QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'injected'); END"));
}
} // namespace

// Drives a real page through mouse clicks and compares four things: the widgets, the records held
// by the models, the database rows and the toasts. A test first stores its rows, then calls
// startModels() and then openPage(), because the page shows what the models have loaded.
// takeToasts() is used both to check messages and to discard those of the preparation.
class TestAlarmConfigPage : public QObject
{
    Q_OBJECT

private:
    // Owned here rather than by a parent widget, so cleanup() can destroy the page before the data
    // under it is reset.
    std::unique_ptr<Widget_AlarmConfig> m_page;
    qint64 m_deviceId = -1;

    // Builds a new page on the models as they are now; settings, user and stored rows therefore
    // have to be in place before the call.
    void openPage()
    {
        m_page = std::make_unique<Widget_AlarmConfig>();
        m_page->resize(1000, 700);
        m_page->show();
        // Mouse events and item rectangles need a window that has been shown and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
        // A row below a collapsed parent has an empty visual rectangle, and delegateEvents needs
        // the real one of a channel.
        m_page->treeView()->expandAll();
    }

    // A check box takes a click on its indicator or text only, not beside
    // them in its fixed width.
    void click(QAbstractButton *button)
    {
        QPoint at = button->rect().center();
        if (auto *box = qobject_cast<QCheckBox *>(button)) {
            QStyleOptionButton option;
            // Copies the box's rectangle, state and font data into the option; the style computes
            // the indicator's place from these.
            option.initFrom(box);
            at = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box).center();
        }
        QTest::mouseClick(button, Qt::LeftButton, {}, at);
    }

    // Selects a strategy as a user would. The click goes to the viewport because that widget
    // receives a list's mouse events, and visualItemRect() is given in its coordinates.
    void clickItem(int row)
    {
        QListWidget *list = m_page->strategyList();
        QListWidgetItem *item = list->item(row);
        QVERIFY(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(item).center());
    }

    // Translates the keys in the saveChecks table into edits, since a data row is built before any
    // page exists. A key that names no edit gives null; "ioCapture" is a check box and is resolved
    // by saveChecks itself.
    QLineEdit *editNamed(const QString &key) const
    {
        const Widget_AlarmConfig::Panel &motion = m_page->panel(LUAlarmConfig::Motion);
        const Widget_AlarmConfig::Panel &io = m_page->panel(LUAlarmConfig::IoInput);
        if (key == QLatin1String("motionRecord"))
            return motion.recordTime;
        if (key == QLatin1String("motionPopup"))
            return motion.popupTime;
        if (key == QLatin1String("ioRecord"))
            return io.recordTime;
        if (key == QLatin1String("ioPopup"))
            return io.popupTime;
        return nullptr;
    }

    // Sums up each panel as ticks in the order capture, record, popup, sound, followed by the
    // record and popup times. "x--- 1 1" means capture ticked and both times 1. Widgets a panel
    // lacks are skipped, so the third panel, which has just a sound box, gives "-" or "x". Emptied
    // times still leave their two separating blanks, as in "----  ".
    QStringList panelState() const
    {
        QStringList state;
        for (int type = 0; type < 3; ++type) {
            const Widget_AlarmConfig::Panel &panel = m_page->panel(type);
            QString text;
            for (const QCheckBox *box : {panel.capture, panel.record, panel.popup, panel.sound})
                if (box)
                    text += box->isChecked() ? QLatin1Char('x') : QLatin1Char('-');
            for (const QLineEdit *edit : {panel.recordTime, panel.popupTime}) {
                if (edit)
                    text += QLatin1Char(' ') + edit->text();
            }
            state << text;
        }
        return state;
    }

private slots:
    void initTestCase()
    {
        setUp();
        // An edition whose alarm sound is on: elsewhere the ticks are not
        // offered (soundTicksFollowTheEdition).
        Service::getSettings()->alarmSound.setValue(true);
    }

    // Prepares the same tree for every test: group G, device D and channels c1 to c4. The trigger
    // is dropped before anything is written, so one left over cannot refuse the new rows.
    void init()
    {
        exec(QStringLiteral("DROP TRIGGER IF EXISTS Injected"));
        reset();
        login(LUUser::SuperUser);
        m_deviceId = addDevice(QStringLiteral("D"), QStringLiteral("127.0.0.1"), 9, 4);
        const qint64 node =
            addGroupDevice(addGroup(QStringLiteral("G"), 0), m_deviceId, QStringLiteral("D"), 0);
        // The running number starts at 0 while the names start at 1: n = 1 makes c2, whose mask
        // the tests read with alarmBits(1).
        for (int n = 0; n < 4; ++n)
            addChannel(node, QStringLiteral("c%1").arg(n + 1), n, n);
        prompt().answer = nullptr;
        // Dialogs are answered with Yes by default, so Delete goes through without anyone at the
        // screen. A test that counts dialogs or wants another answer installs its own hook.
        Dialog_Base::setExecHook([](Dialog_Base *) { return int(RESULT_YES); });
    }

    void cleanup()
    {
        m_page.reset();
        Dialog_Base::setExecHook({});
        exec(QStringLiteral("DROP TRIGGER IF EXISTS Injected"));
        exec(QStringLiteral("PRAGMA query_only = OFF"));
        reset();
    }

    // With no strategy stored, the page comes up with one numbered 0, complete with its three
    // configs and already selected in both the list and the group tree.
    void firstOpenShowsStrategyZero()
    {
        startModels();
        openPage();
        QListWidget *list = m_page->strategyList();
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->text(), strategyName(0));
        QCOMPARE(list->currentRow(), 0);
        // An exact comparison: it also shows that the item cannot be edited, dragged or ticked.
        QCOMPARE(list->item(0)->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        QCOMPARE(panelState(), QStringList({"---- 1 1", "---- 1 1", "-"}));
        // The time is shown but locked, because its record box is not ticked.
        QVERIFY(!m_page->panel(0).recordTime->isEnabled());
        QCOMPARE(m_page->shownConfigs().size(), 3);
        QCOMPARE(groups()->selectedAlarmStrategyId(), alarmManager()->strategies().first()->ID);
        QCOMPARE(indexOf({"G"}).data(CheckRole), QVariant(0));
        QCOMPARE(m_page->treeView()->model(), groups());
        QVERIFY(takeToasts().isEmpty());
    }

    // The expected number is one above the highest in use, with 0 taken as the highest when no
    // name carries a number. Gaps are not filled: 0, 1 and 5 give 6, not 2. Both an emptied list
    // and the name "Weekend" give 1.
    void newNumbersAfterTheHighest_data()
    {
        QTest::addColumn<QList<int>>("stored");
        QTest::addColumn<bool>("emptyFirst");
        QTest::addColumn<QString>("made");
        QTest::newRow("after 0, 1 and 5") << QList<int>{0, 1, 5} << false << strategyName(6);
        QTest::newRow("on an empty list") << QList<int>{} << true << strategyName(1);
        QTest::newRow("beside a name without number")
            << QList<int>{} << false << strategyName(1);
    }

    void newNumbersAfterTheHighest()
    {
        QFETCH(QList<int>, stored);
        QFETCH(bool, emptyFirst);
        QFETCH(QString, made);
        for (int number : stored)
            storePageStrategy(strategyName(number));
        if (stored.isEmpty() && !emptyFirst)
            storePageStrategy(QStringLiteral("Weekend"));
        startModels();
        openPage();
        // Opening over an empty table yields strategy 0, as firstOpenShowsStrategyZero checks, so
        // an empty list has to be reached through Delete.
        if (emptyFirst) {
            click(m_page->deleteButton());
            QCOMPARE(m_page->strategyList()->count(), 0);
        }
        click(m_page->newButton());
        QListWidget *list = m_page->strategyList();
        QCOMPARE(list->currentItem()->text(), made);
        QCOMPARE(list->count(), alarmManager()->strategies().size());
        // The new strategy is expected at the end of the manager's list. Its ID then ties the
        // tree's selection, the shown configs and the stored rows to the same strategy.
        const qint64 id = alarmManager()->strategies().last()->ID;
        QCOMPARE(alarmManager()->strategies().last()->Name, made);
        QCOMPARE(groups()->selectedAlarmStrategyId(), id);
        QCOMPARE(m_page->shownConfigs().first()->StrategyID, id);
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM TAlarmConfig WHERE StrategyID = ?"),
                       {id})
                     .toInt(),
                 3);
    }

    // Selecting a strategy that lacks a config row blanks the panels and gives a toast, while the
    // tree stays on the strategy selected before. The sound tick and the channel tick made
    // beforehand give both halves something to show: the first has to vanish, the second has to
    // remain.
    void incompleteStrategyGives842()
    {
        const qint64 whole = storePageStrategy(QStringLiteral("whole"));
        storePageStrategy(QStringLiteral("lacking"), 2);
        startModels();
        openPage();
        click(m_page->panel(0).sound);
        QVERIFY(groups()->setData(indexOf({"G", "D", "c1"}), 2, CheckRole));
        takeToasts();

        clickItem(1);
        QCOMPARE(takeToasts(), QStringList{languageText(842)});
        QCOMPARE(panelState(), QStringList({"----  ", "----  ", "-"}));
        QVERIFY(m_page->shownConfigs().isEmpty());
        QCOMPARE(groups()->selectedAlarmStrategyId(), whole);
        QCOMPARE(indexOf({"G", "D", "c1"}).data(CheckRole), QVariant(2));
        // Save has nothing to write.
        click(m_page->saveButton());
        // The blanked I/O popup time is the first thing Save checks, so the answer is 849, the
        // same as in the first row of saveChecks_data. The comparison polls, since the tip may not
        // be up when the click returns.
        QTRY_COMPARE(QToolTip::text(), languageText(849));
        QVERIFY(takeToasts().isEmpty());
    }

    // The numbered rows follow the order in which Save checks. Text that is not a number is
    // refused, while the range matters just for a ticked option: 0 and 11 are refused when ticked,
    // yet 20, 0, 0 and 11 are stored when nothing is ticked. Message 844 marks a successful save,
    // and its rows have no field to focus.
    void saveChecks_data()
    {
        QTest::addColumn<QStringList>("times"); // io popup, motion popup, motion record, io record
        QTest::addColumn<QString>("ticked");    // the same order, 'x' ticked
        QTest::addColumn<bool>("unfilled");
        QTest::addColumn<int>("message");
        QTest::addColumn<QString>("focused");

        const QStringList good{"2", "3", "4", "5"};
        QTest::newRow("1: I/O popup not a number")
            << QStringList{"", "3", "4", "5"} << "x---" << false << 849 << "ioPopup";
        QTest::newRow("2: I/O popup 11 ticked")
            << QStringList{"11", "3", "4", "5"} << "x---" << false << 850 << "ioPopup";
        QTest::newRow("3: motion popup not a number")
            << QStringList{"2", "a", "4", "5"} << "-x--" << false << 849 << "motionPopup";
        QTest::newRow("4: motion popup 0 ticked")
            << QStringList{"2", "0", "4", "5"} << "-x--" << false << 850 << "motionPopup";
        QTest::newRow("5: motion record not a number")
            << QStringList{"2", "3", " ", "5"} << "--x-" << false << 846 << "motionRecord";
        QTest::newRow("6: motion record 0 ticked")
            << QStringList{"2", "3", "0", "5"} << "--x-" << false << 847 << "motionRecord";
        // The times are all good here; what is missing is the config record, because the
        // incomplete strategy is selected. Its place in the order is after the motion record time
        // and before the I/O record time.
        QTest::newRow("7: capture count not held")
            << good << "----" << true << 859 << "ioCapture";
        QTest::newRow("8: I/O record not a number")
            << QStringList{"2", "3", "4", "x"} << "---x" << false << 846 << "ioRecord";
        QTest::newRow("9: I/O record 11 ticked")
            << QStringList{"2", "3", "4", "11"} << "---x" << false << 847 << "ioRecord";
        // Two faults at once: the one reported shows that the popup time is checked before the
        // record time.
        QTest::newRow("popup before record: both wrong")
            << QStringList{"2", "0", "0", "5"} << "-xx-" << false << 850 << "motionPopup";
        QTest::newRow("out of range, unticked: stored")
            << QStringList{"20", "0", "0", "11"} << "----" << false << 844 << "";
        QTest::newRow("in range, ticked: stored") << good << "xxxx" << false << 844 << "";
    }

    // Fills the four times and boxes, presses Save, and then follows one of two paths. A stored
    // row is compared in the manager's records and in the table; a refused one must focus the
    // faulty field, show the tip, give no toast and leave the config table as it was.
    void saveChecks()
    {
        QFETCH(QStringList, times);
        QFETCH(QString, ticked);
        QFETCH(bool, unfilled);
        QFETCH(int, message);
        QFETCH(QString, focused);
        storePageStrategy(QStringLiteral("whole"));
        storePageStrategy(QStringLiteral("lacking"), 2);
        startModels();
        openPage();
        if (unfilled)
            clickItem(1);
        const QString before = pageConfigRows();
        takeToasts();
        // Hides a tip from an earlier row, so that it is not mistaken for this row's answer.
        QToolTip::hideText();

        const Widget_AlarmConfig::Panel &motion = m_page->panel(LUAlarmConfig::Motion);
        const Widget_AlarmConfig::Panel &io = m_page->panel(LUAlarmConfig::IoInput);
        // Same order as the columns in saveChecks_data, so one index links them all: 2 is
        // motion.record, "motionRecord", times[2] and ticked[2].
        const QList<QCheckBox *> boxes{io.popup, motion.popup, motion.record, io.record};
        const QStringList keys{"ioPopup", "motionPopup", "motionRecord", "ioRecord"};
        for (int i = 0; i < 4; ++i) {
            boxes[i]->setChecked(ticked.at(i) == QLatin1Char('x'));
            // Texts the validator would stop can still arrive.
            editNamed(keys[i])->setText(times[i]);
        }
        click(m_page->saveButton());

        if (message == 844) {
            QCOMPARE(takeToasts(), QStringList{languageText(844)});
            // In the first strategy's configs, index 0 is motion and index 1 is I/O input. The
            // records in memory have to follow the save as well as the rows.
            QCOMPARE(alarmManager()->strategyConfigs(0)[0]->TriggerRecordTime, times[2].toInt());
            QCOMPARE(alarmManager()->strategyConfigs(0)[1]->TriggerPopupTime, times[0].toInt());
            // The lowest strategy ID sorts first, so LIMIT 2 picks the motion and I/O rows of
            // "whole". For times 2, 3, 4, 5 with everything ticked the result is
            // "4|3|1|1|keep.wav|3;5|2|1|1|keep.wav|3": record time before popup time, motion
            // before I/O.
            QCOMPARE(rows(QStringLiteral("SELECT TriggerRecordTime, TriggerPopupTime, "
                                         "TriggerRecord, TriggerPopup, SoundFilePath, "
                                         "CapturePicCount FROM TAlarmConfig WHERE AlarmType "
                                         "< 2 ORDER BY StrategyID, AlarmType LIMIT 2")),
                     QStringLiteral("%1|%2|%5|%6|keep.wav|3;%3|%4|%7|%8|keep.wav|3")
                         .arg(times[2], times[1], times[3], times[0])
                         .arg(int(ticked[2] == 'x'))
                         .arg(int(ticked[1] == 'x'))
                         .arg(int(ticked[3] == 'x'))
                         .arg(int(ticked[0] == 'x')));
            return;
        }
        QWidget *expected = focused == QLatin1String("ioCapture") ? static_cast<QWidget *>(io.capture)
                                                                : editNamed(focused);
        // Asks the page for its focus widget instead of the application, which would also require
        // the window to be active.
        QTRY_COMPARE(m_page->focusWidget(), expected);
        QTRY_COMPARE(QToolTip::text(), languageText(message));
        QVERIFY(takeToasts().isEmpty());
        QCOMPARE(pageConfigRows(), before);
    }

    // Ticking record unlocks the record time and not the popup time beside it. Emptying the edit
    // brings up tip 846 at once, without Save, and unticking locks the edit again.
    void timeEditsFollowTheirBoxes()
    {
        startModels();
        openPage();
        const Widget_AlarmConfig::Panel &motion = m_page->panel(LUAlarmConfig::Motion);
        click(motion.record);
        QVERIFY(motion.recordTime->isEnabled());
        QVERIFY(!motion.popupTime->isEnabled());
        motion.recordTime->selectAll();
        QTest::keyClick(motion.recordTime, Qt::Key_Backspace);
        QTRY_COMPARE(QToolTip::text(), languageText(846));
        click(motion.record);
        QVERIFY(!motion.recordTime->isEnabled());
    }

    // Follows one save from the boxes to the tables, the records in memory and the device's alarm
    // masks, with c2 as the one assigned channel.
    void saveStoresOptionsTicksAndMasks()
    {
        startModels();
        openPage();
        LUDevice *device = Service::getDevicesModel()->devices().first();
        QVERIFY(groups()->setData(indexOf({"G", "D", "c2"}), 2, CheckRole));
        click(m_page->panel(LUAlarmConfig::Motion).sound);
        click(m_page->panel(LUAlarmConfig::VideoLoss).sound);
        // The channel is ticked by now, but the sound options exist only in the panels; the mask
        // changes when Save stores them.
        QCOMPARE(device->alarmBits(1), 0);
        click(m_page->saveButton());
        QCOMPARE(takeToasts(), QStringList{languageText(844)});
        // Motion sound is bit 1, as refusedWrites also shows, and video loss sound is bit 2, so c2
        // gets 3. The unassigned c1 keeps 0.
        QCOMPARE(device->alarmBits(1), 1 | 2);
        QCOMPARE(device->alarmBits(0), 0);
        const qint64 id = alarmManager()->strategies().first()->ID;
        QCOMPARE(assignmentRows(), QStringLiteral("c2|%1").arg(id));
        // Sound is on for types 0 and 2 and off for type 1. Times are 1, while the path is empty
        // and the count 0, the values a strategy made by the page starts with.
        QCOMPARE(pageConfigRows(),
                 QStringLiteral("0|0|0|1|0|1|1||0;1|0|0|1|0|1|0||0;2|0|0|1|0|1|1||0"));
        // The records the alarm list holds carry the saved values.
        QVERIFY(
            alarmManager()->channelConfigs(channelNamed(QStringLiteral("c2")))[0]->TriggerSound);

        // An untick clears the channel's mask entry.
        QVERIFY(groups()->setData(indexOf({"G", "D", "c2"}), 0, CheckRole));
        // Unlike the options, a tick in the tree takes effect right away, with no Save in between.
        QCOMPARE(device->alarmBits(1), 0);
    }

    // Deletes one of two strategies that each have a channel. A tick goes to the strategy selected
    // at that moment, so the test selects "kept" before ticking c2 and then returns to "gone". The
    // capture tick is never saved; finding it afterwards shows that Delete does not reload the
    // panels from the remaining strategy.
    void deleteClearsTicksAndKeepsPanels()
    {
        const qint64 gone = storePageStrategy(QStringLiteral("gone"));
        const qint64 kept = storePageStrategy(QStringLiteral("kept"));
        startModels();
        openPage();
        QVERIFY(groups()->setData(indexOf({"G", "D", "c1"}), 2, CheckRole));
        clickItem(1);
        QVERIFY(groups()->setData(indexOf({"G", "D", "c2"}), 2, CheckRole));
        clickItem(0);
        click(m_page->panel(0).capture);
        QStringList asked;
        Dialog_Base::setExecHook([&asked](Dialog_Base *dialog) {
            asked << dialog->windowTitle();
            return int(RESULT_YES);
        });
        m_page->strategyList()->setCurrentRow(0);
        click(m_page->deleteButton());
        QCOMPARE(asked.size(), 1);
        QCOMPARE(m_page->strategyList()->count(), 1);
        QCOMPARE(m_page->strategyList()->item(0)->text(), QStringLiteral("kept"));
        // An ID of -1 stands for a channel without a strategy.
        QCOMPARE(channelNamed(QStringLiteral("c1"))->alarmStrategyID, qint64(-1));
        QCOMPARE(channelNamed(QStringLiteral("c2"))->alarmStrategyID, kept);
        QCOMPARE(indexOf({"G", "D", "c1"}).data(CheckRole), QVariant(0));
        QCOMPARE(panelState().first(), QStringLiteral("x--- 1 1"));
        QCOMPARE(assignmentRows(), QStringLiteral("c2|%1").arg(kept));
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM TAlarmConfig WHERE StrategyID = ?"),
                       {gone})
                     .toInt(),
                 0);

        // Cancel keeps everything.
        Dialog_Base::setExecHook([](Dialog_Base *) { return int(RESULT_CANCEL); });
        click(m_page->deleteButton());
        QCOMPARE(m_page->strategyList()->count(), 1);
        QCOMPARE(alarmManager()->strategies().size(), 1);
    }

    // The sound option and the assignment are written by SQL before the models start, so the page
    // has to find the channel's strategy from loaded data alone.
    void doubleClickShowsTheChannelsStrategy()
    {
        storePageStrategy(QStringLiteral("first"));
        const qint64 second = storePageStrategy(QStringLiteral("second"));
        exec(QStringLiteral("UPDATE TAlarmConfig SET TriggerSound = 1 WHERE StrategyID = ? AND "
                            "AlarmType = 2"),
             {second});
        exec(QStringLiteral("INSERT INTO TChannelAlarmStrategy(ChannelID, StrategyID) "
                            "SELECT ID, ? FROM TGroupChannel WHERE Name = 'c3'"),
             {second});
        startModels();
        openPage();
        QTreeView *tree = m_page->treeView();
        // Emitting the signal runs the page's slot by itself. A real double click would pass
        // through the delegate too, which flips the tick when the indicator is hit.
        emit tree->doubleClicked(indexOf({"G", "D", "c3"}));
        QCOMPARE(m_page->strategyList()->currentRow(), 1);
        QCOMPARE(groups()->selectedAlarmStrategyId(), second);
        QCOMPARE(panelState().last(), QStringLiteral("x"));
        // One of the device's four channels uses the selected strategy, so the device row is
        // partly ticked.
        QCOMPARE(indexOf({"G", "D"}).data(CheckRole), QVariant(1));

        // Group and device rows have no strategy of their own to show and answer with a toast.
        for (const QStringList &path : {QStringList{"G"}, QStringList{"G", "D"}}) {
            emit tree->doubleClicked(indexOf(path));
            QCOMPARE(takeToasts(), QStringList{languageText(852)});
        }
        // A channel without a strategy changes nothing.
        emit tree->doubleClicked(indexOf({"G", "D", "c1"}));
        QCOMPARE(m_page->strategyList()->currentRow(), 1);
        QVERIFY(takeToasts().isEmpty());
    }

    // Column "handled" is what editorEvent returns, "after" the row's tick (2 flipped, 0
    // unchanged) and "toast" the expected text number, with 0 for none. A missed indicator or the
    // right button returns false, whereas a missing right returns true and explains itself in a
    // toast.
    void delegateEvents_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("inside");
        QTest::addColumn<bool>("right");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<int>("after");
        QTest::addColumn<int>("toast");

        const int press = QEvent::MouseButtonPress;
        const int left = Qt::LeftButton;
        QTest::newRow("press inside flips") << press << left << true << true << true << 2 << 0;
        QTest::newRow("release inside keeps")
            << int(QEvent::MouseButtonRelease) << left << true << true << true << 0 << 0;
        QTest::newRow("double click inside flips")
            << int(QEvent::MouseButtonDblClick) << left << true << true << true << 2 << 0;
        QTest::newRow("press outside the indicator")
            << press << left << false << true << false << 0 << 0;
        QTest::newRow("right button") << press << int(Qt::RightButton) << true << true << false
                                      << 0 << 0;
        QTest::newRow("no right: 1482") << press << left << true << false << true << 0 << 1482;
        QTest::newRow("other events are swallowed")
            << int(QEvent::MouseMove) << left << true << true << true << 0 << 0;
    }

    // Hands the delegate one event directly and checks its return value, the tick, the toast and
    // the stored assignments. The row count shows that a flip is written to the database at once.
    void delegateEvents()
    {
        QFETCH(int, type);
        QFETCH(int, button);
        QFETCH(bool, inside);
        QFETCH(bool, right);
        QFETCH(bool, handled);
        QFETCH(int, after);
        QFETCH(int, toast);
        if (!right) {
            // init() has already signed in a super user, who is replaced here by an operator
            // lacking the right.
            Service::setCurUser(nullptr);
            login(LUUser::Operator, false, QStringLiteral("op"));
        }
        storePageStrategy(QStringLiteral("s"));
        startModels();
        openPage();
        takeToasts();
        QTreeView *tree = m_page->treeView();
        const QModelIndex index = indexOf({"G", "D", "c2"});
        QStyleOptionViewItem option;
        // initFrom() sets rectangle and state from the viewport, so the row's own rectangle has to
        // be assigned after it.
        option.initFrom(tree->viewport());
        option.rect = tree->visualRect(index);
        option.widget = tree;
        option.state |= QStyle::State_Enabled;
        // The style reserves room for an indicator only when this feature is set. It goes on a
        // copy, and the delegate still receives the plain option.
        QStyleOptionViewItem checked(option);
        checked.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QRect box =
            tree->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &checked, tree);
        QVERIFY(!box.isEmpty());
        // The outside point lies near the row's right edge at the same height, so it differs from
        // the inside one just in how far along the row it is.
        const QPoint at = inside ? box.center() : QPoint(option.rect.right() - 2, box.center().y());
        QMouseEvent event(QEvent::Type(type), at, tree->viewport()->mapToGlobal(at),
                          Qt::MouseButton(button), Qt::MouseButtons(button), Qt::NoModifier);
        QAbstractItemDelegate *delegate = tree->itemDelegate();
        QCOMPARE(delegate->editorEvent(&event, groups(), option, index), handled);
        QCOMPARE(index.data(CheckRole), QVariant(after));
        QCOMPARE(takeToasts(), toast ? QStringList{languageText(toast)} : QStringList());
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM TChannelAlarmStrategy")).toInt(),
                 after == 2 ? 1 : 0);
    }

    // Starts as an operator without the right: the editing controls are locked, but the list and
    // the tree stay usable for looking. After the switch to an administrator the same page has to
    // unlock without being rebuilt.
    void userChangeAppliesRights()
    {
        Service::setCurUser(nullptr);
        login(LUUser::Operator, false, QStringLiteral("op"));
        startModels();
        openPage();
        const Widget_AlarmConfig::Panel &motion = m_page->panel(LUAlarmConfig::Motion);
        QVERIFY(!motion.record->isEnabled());
        QVERIFY(!m_page->saveButton()->isEnabled());
        QVERIFY(m_page->strategyList()->isEnabled());
        QVERIFY(m_page->treeView()->isEnabled());
        // The ticks are drawn as what they are to him: not his to change.
        QVERIFY(!tickDrawnEnabled(indexOf({"G", "D", "c2"})));
        // The slot refuses even when reached another way.
        m_page->SaveConcreteStrategy();
        m_page->addStrategy();
        QCOMPARE(takeToasts(), QStringList({languageText(1482), languageText(1482)}));

        login(LUUser::Administrator, true, QStringLiteral("admin"));
        // The open page takes up the new user's rights on this signal.
        emit Service::getUsersModel()->curUserChangeSingal();
        QVERIFY(motion.record->isEnabled());
        QVERIFY(m_page->newButton()->isEnabled());
        QVERIFY(tickDrawnEnabled(indexOf({"G", "D", "c2"})));
        // Having the right is not enough for a time edit; its own box has to be ticked as well.
        QVERIFY(!motion.recordTime->isEnabled());
        click(motion.record);
        QVERIFY(motion.recordTime->isEnabled());
    }

    // Each button is tried against a read-only connection and a database locked by someone else,
    // and has its own failure message. The last row refuses just the assignment insert, to show
    // that a save failing on that part leaves no other part behind.
    void refusedWrites_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("message");
        for (const char *how : {"read-only", "locked"}) {
            QTest::addRow("New, %s", how) << "new" << how << 431;
            QTest::addRow("Delete, %s", how) << "delete" << how << 433;
            QTest::addRow("Save, %s", how) << "save" << how << 92100;
        }
        QTest::newRow("Save, assignment refused") << "save" << "trigger" << 92100;
    }

    // Whatever refuses the write, nothing may change: not the file, the records in memory, the
    // device mask or the channel's strategy. c1 is ticked before the snapshot and so belongs to
    // the state to keep, while the sound tick is the unsaved edit that Save would write.
    void refusedWrites()
    {
        QFETCH(QString, action);
        QFETCH(QString, how);
        QFETCH(int, message);
        storePageStrategy(QStringLiteral("s"));
        startModels();
        openPage();
        QVERIFY(groups()->setData(indexOf({"G", "D", "c1"}), 2, CheckRole));
        LUDevice *device = Service::getDevicesModel()->devices().first();
        click(m_page->panel(0).sound);
        takeToasts();
        const QString before = snapshot(installClientDatabase());

        // A second connection to the same file, which plays the other program holding the lock.
        QSqlDatabase other;
        // The lock goes first: with it held the client cannot drop the trigger.
        const auto release = [&other] {
            if (other.isOpen()) {
                QSqlQuery(other).exec(QStringLiteral("ROLLBACK"));
                other.close();
            }
            other = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("locker"));
            exec(QStringLiteral("PRAGMA query_only = OFF"));
            exec(QStringLiteral("DROP TRIGGER IF EXISTS Injected"));
        };
        const auto releaseAtEnd = qScopeGuard(release);
        if (how == QLatin1String("read-only")) {
            exec(QStringLiteral("PRAGMA query_only = ON"));
        } else if (how == QLatin1String("locked")) {
            other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("locker"));
            other.setDatabaseName(installClientDatabase());
            QVERIFY(other.open());
            // The exclusive transaction stays open across the click, so the page's own write meets
            // a locked database.
            QVERIFY(QSqlQuery(other).exec(QStringLiteral("BEGIN EXCLUSIVE")));
        } else {
            refusePageWith(QStringLiteral("BEFORE INSERT ON TChannelAlarmStrategy"));
        }

        QPushButton *button = action == QLatin1String("new")      ? m_page->newButton()
                              : action == QLatin1String("delete") ? m_page->deleteButton()
                                                                  : m_page->saveButton();
        click(button);
        QCOMPARE(takeToasts(), QStringList{languageText(message)});
        // Released before the comparison, because the snapshot has to read the file that the lock
        // closes off.
        release();

        QCOMPARE(snapshot(installClientDatabase()), before);
        QCOMPARE(m_page->strategyList()->count(), 1);
        QCOMPARE(alarmManager()->strategies().size(), 1);
        QCOMPARE(alarmManager()->configs().size(), 3);
        QVERIFY(!alarmManager()->configs().first()->TriggerSound);
        QCOMPARE(device->alarmBits(0), 0);
        QCOMPARE(channelNamed(QStringLiteral("c1"))->alarmStrategyID,
                 alarmManager()->strategies().first()->ID);
        // The panels keep the edit, and the page goes on working.
        QVERIFY(m_page->panel(0).sound->isChecked());
        click(m_page->saveButton());
        QCOMPARE(takeToasts(), QStringList{languageText(844)});
        // The same unsaved tick now reaches the mask: motion sound is bit 1 and c1 is entry 0.
        QCOMPARE(device->alarmBits(0), 1);
        click(m_page->newButton());
        QCOMPARE(m_page->strategyList()->count(), 2);
    }

    // A table the models need is missing, so loading gives one toast and the page stays empty,
    // with Save doing nothing. Renaming rather than dropping the table lets the guard put it back
    // for later tests.
    void missingTablesGiveAToastAndAnEmptyPage()
    {
        exec(QStringLiteral("ALTER TABLE TAlarmConfig RENAME TO TAlarmConfigAside"));
        const auto restore = qScopeGuard(
            [] { exec(QStringLiteral("ALTER TABLE TAlarmConfigAside RENAME TO TAlarmConfig")); });
        startModels();
        openPage();
        QCOMPARE(takeToasts(), QStringList{languageText(92101)});
        QCOMPARE(m_page->strategyList()->count(), 0);
        click(m_page->saveButton());
        QVERIFY(takeToasts().isEmpty());
        // The page and the models are shut down here because the guard runs after the last
        // statement; the table gets its name back once nothing is using it.
        m_page.reset();
        stopModels();
    }

    // The sound boxes are offered when the switch is on, or when edition flag 11 or 18 is set even
    // with the switch off.
    void soundTicksFollowTheEdition_data()
    {
        QTest::addColumn<int>("editionFlag"); // 0: none set
        QTest::addColumn<bool>("soundSwitch");
        QTest::addColumn<bool>("offered");
        QTest::newRow("the edition switches sound off") << 0 << false << false;
        QTest::newRow("the edition switches sound on") << 0 << true << true;
        QTest::newRow("edition 11, its own sound button") << 11 << false << true;
        QTest::newRow("edition 18, its own sound button") << 18 << false << true;
    }

    void soundTicksFollowTheEdition()
    {
        QFETCH(int, editionFlag);
        QFETCH(bool, soundSwitch);
        QFETCH(bool, offered);
        Settings *settings = Service::getSettings();
        settings->alarmSound.setValue(soundSwitch);
        if (editionFlag)
            settings->setEditionFlag(editionFlag, true);
        // The settings object is shared with the other tests, so the guard restores the value from
        // initTestCase() and clears the flag again, including after a failed check.
        const auto restore = qScopeGuard([settings, editionFlag] {
            settings->alarmSound.setValue(true);
            if (editionFlag)
                settings->setEditionFlag(editionFlag, false);
        });
        startModels();
        openPage();
        for (int type = 0; type < 3; ++type) {
            QCheckBox *sound = m_page->panel(type).sound;
            QCOMPARE(sound->isEnabled(), offered);
            // A locked sound box explains itself in its tooltip; an offered one has none.
            QCOMPARE(sound->toolTip(), offered ? QString() : languageText(93201));
            // The other ticks stay offered either way.
            if (QCheckBox *capture = m_page->panel(type).capture)
                QVERIFY(capture->isEnabled());
        }
        m_page.reset();
        stopModels();
    }
};

// The moc file is included below because the Q_OBJECT class is defined in this .cpp and not in a
// header.
OCELLUS_TEST_MAIN(TestAlarmConfigPage)
#include "tst_alarmconfigpage.moc"
