// The running-info table of the local record page: what the operator's
// reports show, where new rows go, the ticks and the header's tri-state,
// start and stop of ticked channels, and the settings and save roots above.

#include "core/languagetable.h"
#include "core/settings.h"
#include "data/dataservices.h"
#include "data/lugroupchannel.h"
#include "data/luclock.h"
#include "data/lugroupsmodel.h"
#include "data/lulocalrecordstrategy.h"
#include "data/lulocalrecordstrategytime.h"
#include "data/lurecordschemodelmanager.h"
#include "localrecord/lulocalrecordoperator.h"
#include "localrecord/lulocalrecordrunninginfomodel.h"
#include "localrecord/lusavepathlist.h"
#include "localrecord/widget_local_record_runninginfo.h"
#include "localrecord/widget_local_record_schedule.h"
#include "localrecord/widhet_local_record_scheandmng.h"
#include "support/groupsfixture.h"
#include "support/recordfixture.h"
#include "support/scriptedprompt.h"
#include "support/testhome.h"
#include "widgets/lutableview.h"

#include <QCheckBox>
#include <QDir>
#include <QSettings>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolTip>
#include <QTest>

using namespace GroupsFixture;

namespace {
using Reports = QList<QPair<int, int>>;

// One shared instance serves every test here, so rows left by one test would show up in the next;
// init and cleanup both check that none are there.
LULocalRecordRunningInfoModel *model()
{
    return LULocalRecordRunningInfoModel::instance();
}

// The cast is unchecked, so the path has to name a group, a group device and a channel, as {"G1",
// "Cam", "c2"} does. A shorter path would lead to an item that is not a channel.
LUGroupChannel *channelAtPath(const QStringList &path)
{
    return static_cast<LUGroupChannel *>(Service::getGroupsModel()->itemFromIndex(indexOf(path)));
}

// Gives only the channel's ID, state and result; the fourth member of the status keeps its
// default. evaluatedStateReplacesTheShownOne sets that member itself.
void report(const QStringList &path, int state, int result)
{
    // As the operator reports: through its signal.
    emit LULocalRecordOperator::instance()->localRecordStatusChanegeReq(
        LocalRecordStatus{channelAtPath(path)->ID, state, result});
}

// The tests read column 0 for the row number, 1 for the group, 2 for the group device, 3 for the
// channel, 7 for the state text and 8 for the result text.
QString cell(int row, int column)
{
    return model()->index(row, column).data().toString();
}

// The channel names of the rows, top to bottom.
QStringList rowNames()
{
    QStringList names;
    for (int row = 0; row < model()->rowCount(); ++row)
        names << cell(row, 3);
    return names;
}
} // namespace

// The tests send reports through the operator's signal, then read the cells of the shared model or
// click in a frame that shows it. Before each test init builds the same tree: G1 holds Cam with
// c1, c2 and c3 and Door with door, and G2 holds Yard with yard. The table starts empty, so row 0
// is the first row a test causes. The save roots are stored once in initTestCase and belong to a
// shared list, so what saveRoots changes there is not undone by init.
class TstRunningInfo : public QObject
{
    Q_OBJECT

private:
    // Not named again below: as a member it exists before initTestCase first reads the save roots
    // and lasts until the last test is done.
    FakeDiskSpace m_space;
    // The folder is deleted with this object, so it has to live as long as the shared list that
    // holds paths inside it.
    QTemporaryDir m_roots;

    // visualRect answers in viewport coordinates, so the click goes to the viewport and not to the
    // table. The table has to be laid out by then, which is why ticksAndHeader waits for its
    // window first.
    void clickRow(LuTableView *table, int row)
    {
        const QRect rect = table->visualRect(model()->index(row, 0));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    }

private slots:
    void initTestCase()
    {
        setUp();
        QVERIFY(m_roots.isValid());
        // Two save roots, the first current, before the list is first read.
        QSettings *settings = appSettings();
        // Elements left from an earlier run would otherwise mix with the two written below.
        settings->remove(QStringLiteral("LocalRecordSaveMng"));
        // Writes a QSettings array by hand: its elements count from 1 and its size is a key of its
        // own. For i = 0 the key LocalRecordSaveMng/1/Filepath gets the folder root0/.
        for (int i = 0; i < 2; ++i) {
            const QString root = m_roots.filePath(QStringLiteral("root%1/").arg(i));
            QVERIFY(QDir().mkpath(root));
            settings->setValue(QStringLiteral("LocalRecordSaveMng/%1/Filepath").arg(i + 1), root);
            settings->setValue(QStringLiteral("LocalRecordSaveMng/%1/flag").arg(i + 1), 1);
        }
        settings->setValue(QStringLiteral("LocalRecordSaveMng/size"), 2);
        // This index counts from 0, unlike the element keys, so 0 means the root stored under key
        // 1.
        settings->setValue(QStringLiteral("LocalRecordSaveMng/curSavePathInfoIndex"), 0);
        // The list reads the stored roots when it is first used, so this call has to come after
        // the writes above.
        QCOMPARE(LUSavePathList::instance()->savePathInfos().size(), 2);
    }

    void init()
    {
        reset();
        login(0);
        const qint64 d1 = addDevice(QStringLiteral("D1"), QStringLiteral("127.0.0.1"), 9000, 4);
        const qint64 d2 = addDevice(QStringLiteral("D2"), QStringLiteral("127.0.0.1"), 9001, 1);
        const qint64 g1 = addGroup(QStringLiteral("G1"), 0);
        const qint64 g2 = addGroup(QStringLiteral("G2"), 1);
        const qint64 cam = addGroupDevice(g1, d1, QStringLiteral("Cam"), 0);
        for (int no : {1, 2, 3})
            addChannel(cam, QStringLiteral("c%1").arg(no), no, no);
        addChannel(addGroupDevice(g1, d2, QStringLiteral("Door"), 1), QStringLiteral("door"), 0, 0);
        const qint64 d3 = addDevice(QStringLiteral("D3"), QStringLiteral("127.0.0.1"), 9002, 1);
        addChannel(addGroupDevice(g2, d3, QStringLiteral("Yard"), 0), QStringLiteral("yard"), 0, 0);
        // The devices, groups and channels are added first, so the models start with the whole
        // tree.
        startModels();
        prompt().answer = nullptr;
        // Drops messages left over from before. The tests compare the complete list of toasts, so
        // a stale one would fail them.
        takeToasts();
        QCOMPARE(model()->rowCount(), 0);
    }

    void cleanup()
    {
        // Stopping the models has to empty the table as well, which the next line checks.
        stopModels();
        QCOMPARE(model()->rowCount(), 0);
    }

    // Each row gives {state, result} pairs sent in order for one channel, then the language ids of
    // the two texts expected after the last pair. On a new row -1 reads 505; states 0 and 1 read
    // 506 and 507.
    void reportSequences_data()
    {
        QTest::addColumn<Reports>("reports");
        QTest::addColumn<int>("stateText");
        QTest::addColumn<int>("resultText");
        QTest::newRow("first report out of schedule") << Reports{{-1, 2}} << 505 << 512;
        QTest::newRow("then recording in schedule") << Reports{{-1, 2}, {0, 0}} << 506 << 509;
        // The first pair shows 505 and 512, the second 506 and 509. The third has state -1 on a
        // row that already shows a state, so only the result changes, to 515.
        QTest::newRow("-1 later keeps the state shown")
            << Reports{{-1, 2}, {0, 0}, {-1, 5}} << 506 << 515;
        // States outside -1, 0 and 1 share one text: -2 gives 508.
        QTest::newRow("a state other than -1, 0, 1") << Reports{{-2, 3}} << 508 << 513;
        // State 1 still gets its own text, 507, while result 9 falls back to 517.
        QTest::newRow("an unknown result") << Reports{{1, 9}} << 507 << 517;
    }

    void reportSequences()
    {
        QFETCH(Reports, reports);
        QFETCH(int, stateText);
        QFETCH(int, resultText);
        for (const auto &[state, result] : reports)
            report({"G1", "Cam", "c2"}, state, result);
        // Further reports for the same channel must update its row and not add another, so three
        // reports still leave one row.
        QCOMPARE(model()->rowCount(), 1);
        QCOMPARE(cell(0, 7), languageText(stateText));
        QCOMPARE(cell(0, 8), languageText(resultText));
        QCOMPARE(cell(0, 1), QStringLiteral("G1"));
        QCOMPARE(cell(0, 2), QStringLiteral("Cam"));
        QCOMPARE(cell(0, 5), QStringLiteral("3"));
    }

    // A state the operator evaluated for the channel is shown as it is: -1
    // is "out of schedule" then, also on a row that showed another state.
    void evaluatedStateReplacesTheShownOne()
    {
        // Puts state 0 on the row first; without it -1 would show as out of schedule anyway, as on
        // a new row.
        report({"G1", "Cam", "c2"}, 0, 0);
        // The fourth member, true here, marks the state as evaluated. With its default the same -1
        // would leave the text of state 0 in place, as reportSequences shows.
        emit LULocalRecordOperator::instance()->localRecordStatusChanegeReq(
            LocalRecordStatus{channelAtPath({"G1", "Cam", "c2"})->ID, -1, 2, true});
        QCOMPARE(cell(0, 7), languageText(505));
        QCOMPARE(cell(0, 8), languageText(512));
    }

    // Rows follow the order of the group tree, not that of the reports. After c3 and yard, c1 has
    // to go above c3, door between c3 and yard, and c2 between c1 and c3.
    void rowsStayGrouped()
    {
        report({"G1", "Cam", "c3"}, -1, 2);
        report({"G2", "Yard", "yard"}, -1, 2);
        report({"G1", "Cam", "c1"}, -1, 2);
        report({"G1", "Door", "door"}, -1, 2);
        report({"G1", "Cam", "c2"}, -1, 2);
        QCOMPARE(rowNames(), (QStringList{"c1", "c2", "c3", "door", "yard"}));
        // The number in column 0 is the row's present place, so rows pushed down by a later insert
        // must count anew.
        for (int row = 0; row < model()->rowCount(); ++row)
            QCOMPARE(cell(row, 0), QString::number(row + 1));
        // A channel that leaves the operator leaves the table.
        emit LULocalRecordOperator::instance()->channelRemoved(
            channelAtPath({"G1", "Cam", "c2"})->ID);
        QCOMPARE(rowNames(), (QStringList{"c1", "c3", "door", "yard"}));
    }

    // headerCheckState gives 0 for no tick, 2 for some and 1 for all. This is not the order of
    // Qt::CheckState, where 1 is partial and 2 is checked.
    void ticksAndHeader()
    {
        for (const char *name : {"c1", "c2", "c3"})
            report({"G1", "Cam", QLatin1String(name)}, -1, 2);
        Widget_local_record_RunningInfo frame;
        frame.resize(900, 600);
        frame.show();
        // Row and header positions are only dependable once the window is laid out, and the clicks
        // below are aimed by them.
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        LuTableView *table = frame.infoTable();
        QCOMPARE(model()->headerCheckState(), 0);
        QList<int> states;
        QList<QImage> headerBoxes;
        // QIcon has no comparison by value, so the icon is drawn to a 16 by 16 image that can be
        // compared.
        auto headerBox = [] {
            return model()->headerData(0, Qt::Horizontal, Qt::DecorationRole).value<QIcon>()
                .pixmap(16, 16).toImage();
        };
        // Index 0 holds the box with no tick, 1 and 2 the boxes with some rows ticked, and 3 the
        // one with all three ticked.
        headerBoxes << headerBox();
        for (int row = 0; row < 3; ++row) {
            clickRow(table, row);
            states << model()->headerCheckState();
            headerBoxes << headerBox();
        }
        // One and two ticks of three both count as some; the third tick turns the state to all.
        QCOMPARE(states, (QList<int>{2, 2, 1}));
        // The header shows a box for each state, one unlike the other.
        QVERIFY(!headerBoxes.at(0).isNull());
        QVERIFY(headerBoxes.at(0) != headerBoxes.at(1));
        QVERIFY(headerBoxes.at(1) != headerBoxes.at(3));
        QVERIFY(headerBoxes.at(0) != headerBoxes.at(3));
        // The tick is kept on the channel object itself, not just in the view.
        QVERIFY(channelAtPath({"G1", "Cam", "c2"})->IsChecked);

        QHeaderView *header = table->horizontalHeader();
        // A point 5 pixels into the first section, in coordinates of the header's viewport.
        const QPoint section0(header->sectionViewportPosition(0) + 5, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, section0);
        // With all rows ticked, a click on the header clears every tick.
        QCOMPARE(model()->headerCheckState(), 0);
        QVERIFY(!channelAtPath({"G1", "Cam", "c1"})->IsChecked);
        // From a partial state the header click goes the other way: one ticked row becomes three,
        // and the state goes from 2 to 1.
        clickRow(table, 1);
        QCOMPARE(model()->headerCheckState(), 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, section0);
        QCOMPARE(model()->headerCheckState(), 1);
        for (const char *name : {"c1", "c2", "c3"})
            QVERIFY(channelAtPath({"G1", "Cam", QLatin1String(name)})->IsChecked);
    }

    void startAndStopTickedRows()
    {
        for (const char *name : {"c1", "c2", "c3"})
            report({"G1", "Cam", QLatin1String(name)}, -1, 2);
        Widget_local_record_RunningInfo frame;
        // Nothing is ticked yet, so the click brings message 502 and starts no channel.
        QTest::mouseClick(frame.startButton(), Qt::LeftButton);
        QCOMPARE(takeToasts(), QStringList{languageText(502)});
        QVERIFY(!channelAtPath({"G1", "Cam", "c1"})->IsStart);

        // The frame is not shown in this test, so rows are ticked through the model and not by
        // clicks at row positions. Rows 0 and 2 are c1 and c3.
        model()->setData(model()->index(0, 0), Qt::Checked, Qt::CheckStateRole);
        model()->setData(model()->index(2, 0), Qt::Checked, Qt::CheckStateRole);
        QTest::mouseClick(frame.startButton(), Qt::LeftButton);
        QCOMPARE(QList<bool>({channelAtPath({"G1", "Cam", "c1"})->IsStart,
                              channelAtPath({"G1", "Cam", "c2"})->IsStart,
                              channelAtPath({"G1", "Cam", "c3"})->IsStart}),
                 (QList<bool>{true, false, true}));
        // Neither has a saved schedule: the user learns why they wait.
        QCOMPARE(takeToasts(), QStringList{languageText(93816).arg(2)});
        // c1 loses its tick but goes on running: Stop acts on the ticked rows alone, so only c3 is
        // stopped, and without a message.
        model()->setData(model()->index(0, 0), Qt::Unchecked, Qt::CheckStateRole);
        QTest::mouseClick(frame.stopButton(), Qt::LeftButton);
        QVERIFY(channelAtPath({"G1", "Cam", "c1"})->IsStart);
        QVERIFY(!channelAtPath({"G1", "Cam", "c3"})->IsStart);
        QVERIFY(takeToasts().isEmpty());

        // The acting slot checks the right, not only the button.
        login(1, false, QStringLiteral("viewer"));
        QTest::mouseClick(frame.startButton(), Qt::LeftButton);
        // Message 1482 and not 502 shows that the refusal is about the user's right and not about
        // missing ticks.
        QCOMPARE(takeToasts(), QStringList{languageText(1482)});
        QVERIFY(!channelAtPath({"G1", "Cam", "c3"})->IsStart);
    }

    // "Start Record" says when ticked channels are out of their saved
    // schedule: the row would only go on showing "Out of Schedule".
    void startOutsideTheSavedSchedule_data()
    {
        QTest::addColumn<int>("weekDay"); // -1: no day saved
        QTest::addColumn<QList<int>>("halfHours");
        QTest::addColumn<bool>("told");
        // A weekDay of -1 makes the test save an empty list of times.
        QTest::newRow("days never saved") << -1 << QList<int>{} << true;
        QTest::newRow("another weekday") << 3 << QList<int>{26} << true;
        // Half hour 27 begins at 13:30, so at 13:10 the schedule has not come round yet.
        QTest::newRow("another half hour") << 2 << QList<int>{27} << true;
        QTest::newRow("the present half hour") << 2 << QList<int>{26} << false;
        // weekDay 0 stands for every day, so it matches the Tuesday of the fixed clock just as 2
        // does.
        QTest::newRow("every day, this half hour") << 0 << QList<int>{26} << false;
    }

    void startOutsideTheSavedSchedule()
    {
        QFETCH(int, weekDay);
        QFETCH(QList<int>, halfHours);
        QFETCH(bool, told);
        // The half hour is hour times two plus one from minute 30 on: 13:10 gives 26, which covers
        // 13:00 to 13:30.
        struct FixedClock : LUClock
        {
            // A Tuesday, 13:10: half hour 26.
            QDateTime now() const override { return QDateTime(QDate(2024, 3, 12), QTime(13, 10)); }
        } clock;
        LUClock::setInstance(&clock);
        // The clock is a local object, so its pointer must not stay installed after this function.
        // A guard also covers the early return of a failed check, and it runs before the clock is
        // destroyed.
        const auto restore = qScopeGuard([] { LUClock::setInstance(nullptr); });
        LURecordScheModelManager *manager = LURecordScheModelManager::instance();
        LULocalRecordStrategy *strategy = manager->newStrategy(QStringLiteral("s"));
        QVERIFY(strategy);
        QList<LULocalRecordStrategyTime *> times;
        // Without a time object the strategy is left with no saved day at all.
        if (weekDay >= 0) {
            auto *time = new LULocalRecordStrategyTime;
            time->StrategyID = strategy->ID;
            time->weekDay = weekDay;
            for (int slot : halfHours)
                time->NomalRecord.setBit(slot);
            times.append(time);
        }
        QVERIFY(manager->replaceTimesOfStrategy(strategy->ID, times));
        LUGroupChannel *c1 = channelAtPath({"G1", "Cam", "c1"});
        c1->recordStrategy = strategy;
        // Takes the strategy off the channel before cleanup stops the models, also when a check
        // below fails.
        const auto leave = qScopeGuard([c1] { c1->recordStrategy = nullptr; });
        // The channel needs a row before it can be ticked.
        report({"G1", "Cam", "c1"}, -1, 2);
        model()->setData(model()->index(0, 0), Qt::Checked, Qt::CheckStateRole);

        // Starting succeeds in every case of the table. The message only informs, so IsStart is
        // true outside the schedule too.
        QVERIFY(model()->startCheckedRecords());
        QVERIFY(c1->IsStart);
        QCOMPARE(takeToasts(),
                 told ? QStringList{languageText(93816).arg(1)} : QStringList());
    }

    void durationMustBeANumber()
    {
        Settings *settings = Service::getSettings();
        // Set before the frame is built, because the frame fills its fields from the settings.
        settings->localRecordDays.setValue(30);
        settings->localRecordCover.setValue(true);
        Widget_local_record_RunningInfo frame;
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QCOMPARE(frame.durationEdit()->text(), QStringLiteral("30"));
        frame.loopBox()->setChecked(false);
        QVERIFY(!frame.durationEdit()->isEnabled());
        // setText also works on a disabled edit, so Save has to check the number even when the
        // loop box is off.
        frame.durationEdit()->setText(QStringLiteral("abc"));
        QTest::mouseClick(frame.saveButton(), Qt::LeftButton);
        // A bad number is told in a tooltip and not in a toast. The text is polled, so it may
        // appear a little after the click.
        QTRY_COMPARE(QToolTip::text(), languageText(1260));
        QVERIFY(takeToasts().isEmpty());
        // A refused Save stores nothing: the loop box was cleared, yet the stored cover setting is
        // still true.
        QCOMPARE(settings->localRecordDays.value(), 30);
        QVERIFY(settings->localRecordCover.value());

        frame.durationEdit()->setText(QStringLiteral("7"));
        QTest::mouseClick(frame.saveButton(), Qt::LeftButton);
        QCOMPARE(takeToasts(), QStringList{languageText(844)});
        QCOMPARE(settings->localRecordDays.value(), 7);
        QVERIFY(!settings->localRecordCover.value());
    }

    // Save puts the folder chosen for a row in place of its root when the
    // folder can be made and written; otherwise the row keeps its root.
    void saveRoots()
    {
        LUSavePathList *paths = LUSavePathList::instance();
        QVERIFY(paths->savePathInfos().size() >= 1);
        // An ordinary file in the place of a folder, so no folder can be made at this path.
        const QString blocker = m_roots.filePath(QStringLiteral("a-file"));
        QVERIFY(RecordFixture::touch(blocker));
        // Made by Save: the chosen folder need not exist yet.
        const QString second = m_roots.filePath(QStringLiteral("second/"));
        Widget_local_record_RunningInfo frame;
        QTableWidget *disks = frame.diskTable();
        // A row of the disk table has the same index as its root in the list, so this value is
        // used for both; it has to be 0 or more.
        const int current = paths->currentSavePathIndex();
        QVERIFY(current >= 0);
        const QString currentRoot = paths->savePathInfos().at(current).path;

        // The current root is refused, before and at Save.
        frame.OnDiskItemDoubleClick(disks->item(current, 1));
        QCOMPARE(takeToasts(), QStringList{languageText(1258)});
        // No cell widget means that the double click opened no editor.
        QVERIFY(!disks->cellWidget(current, 1));
        // Setting the text directly goes round the refused double click, so Save has to refuse the
        // change on its own.
        disks->item(current, 1)->setText(second);
        QTest::mouseClick(frame.saveButton(), Qt::LeftButton);
        // The refused root does not stop the rest of the page from being saved, hence the second
        // message.
        QCOMPARE(takeToasts(), (QStringList{languageText(1258), languageText(844)}));
        QCOMPARE(paths->savePathInfos().at(current).path, currentRoot);
        QCOMPARE(disks->item(current, 1)->text(), currentRoot);

        // While local playback runs no root may be edited.
        Widget_local_record_RunningInfo::setPlaybackRunningQuery([] { return true; });
        frame.OnDiskItemDoubleClick(disks->item(current, 1));
        QCOMPARE(takeToasts(), QStringList{languageText(1257)});
        // The query is static and would outlive this frame, so it is emptied again before the
        // saves below.
        Widget_local_record_RunningInfo::setPlaybackRunningQuery({});

        const int other = current == 0 ? 1 : 0;
        const QString before = paths->savePathInfos().at(other).path;
        disks->item(other, 1)->setText(blocker);
        QTest::mouseClick(frame.saveButton(), Qt::LeftButton);
        // The path in the message ends in a slash the cell did not have, so Save completes the
        // path before it tries the folder.
        QCOMPARE(takeToasts().first(), languageText(535) + blocker + QLatin1Char('/') + languageText(536));
        QCOMPARE(paths->savePathInfos().at(other).path, before);
        QVERIFY(QFileInfo(blocker).isFile());

        disks->item(other, 1)->setText(second);
        QTest::mouseClick(frame.saveButton(), Qt::LeftButton);
        QCOMPARE(paths->savePathInfos().at(other).path, second);
        QCOMPARE(disks->item(other, 1)->text(), second);
        QVERIFY(QFileInfo(second).isDir());
    }

    void pageShowsManagementFirst()
    {
        Widhet_Local_record_ScheAndMng page;
        page.resize(1000, 700);
        page.show();
        // A child of a window that is not shown is never visible, so the checks below need the
        // page on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(page.managementFrame()->isVisible());
        QVERIFY(!page.schedulePage()->isVisible());
        QTest::mouseClick(page.scheduleButton(), Qt::LeftButton);
        QVERIFY(!page.managementFrame()->isVisible());
        QVERIFY(page.schedulePage()->isVisible());
        QTest::mouseClick(page.managementButton(), Qt::LeftButton);
        QVERIFY(page.managementFrame()->isVisible());
        // The page reports the schedule type even while the management frame is on view.
        QCOMPARE(page.viewType(), ViewType::LocalRecordSchedule);
    }
};

OCELLUS_TEST_MAIN(TstRunningInfo)

#include "tst_runninginfo.moc"
