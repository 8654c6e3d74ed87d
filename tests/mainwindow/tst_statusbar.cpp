// The alarm panel at the bottom of the main window on a real X server:
// where it lies collapsed and expanded, the buttons that move it, hover
// auto-hide, the tab and back, the filters and clear, the alarm list's
// texts shown whole, and the sound state that outlives the window.

#include "support/groupsfixture.h"
#include "support/xvfb/xvfbdisplay.h"

#include "alarm/model_alarms.h"
#include "core/iconpath.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "data/dataservices.h"
#include "data/dbfaults.h"
#include "data/luclock.h"
#include "data/lugroup.h"
#include "data/lugroupdevice.h"
#include "data/lugroupsmodel.h"
#include "distributor/devmsgdistributor.h"
#include "mainwindow/alarmflicker.h"
#include "mainwindow/tabbar.h"
#include "mainwindow/widget_statusbar.h"
#include "mainwindow/widget_statuswidget.h"
#include "mainwindow/widget_tabwidget.h"
#include "mainwindow/window_main.h"
#include "mainwindow/windowstatus.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSqlError>
#include <QTest>
#include <QThread>
#include <QToolButton>

#include <memory>

namespace {

LUGroupDevice *firstGroupDevice()
{
    LUGroupsModel *groups = Service::getGroupsModel();
    if (!groups || groups->groups().isEmpty() || groups->groups().first()->groupDevices().isEmpty())
        return nullptr;
    return groups->groups().first()->groupDevices().first();
}

// The kinds of the alarm table's rows, top first.
QList<int> shownKinds()
{
    QList<int> kinds;
    const QAbstractItemModel *table = Service::getAlarmsModel()->table();
    for (int row = 0; row < table->rowCount(); ++row) {
        auto *alarm = static_cast<Model_Alarm *>(
            table->index(row, 0).data(Model_Alarms::AlarmRole).value<void *>());
        kinds << (alarm ? alarm->kind : -1);
    }
    return kinds;
}

} // namespace

class TestStatusBar : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        GroupsFixture::setUp();
        GroupsFixture::reset();
        GroupsFixture::login(0);
        const qint64 device =
            GroupsFixture::addDevice(QStringLiteral("dvr"), QStringLiteral("127.0.0.1"), 1, 2);
        const qint64 group = GroupsFixture::addGroup(QStringLiteral("hall"), 0);
        const qint64 node = GroupsFixture::addGroupDevice(group, device, QStringLiteral("dvr"), 0);
        GroupsFixture::addChannel(node, QStringLiteral("CH1"), 1, 0);
        GroupsFixture::addChannel(node, QStringLiteral("CH2"), 2, 1);
    }
    void init()
    {
        QFile::remove(windowStatusFilePath());
        GroupsFixture::startModels();
        QVERIFY(Service::getAlarmsModel());
        QVERIFY(firstGroupDevice());
    }
    void cleanup() { GroupsFixture::stopModels(); }

    void firstStartIsCollapsedStrip();
    void placement_data();
    void placement();
    void alarmButtonToggles();
    void eventButtonExpandsOnEventList();
    void autoHideFollowsMouse();
    void maximiseToTabAndBack();
    void filters_data();
    void filters();
    void clearEmptiesListAndCounters();
    void alarmTextsShowWhole_data();
    void alarmTextsShowWhole();
    void soundStatePersists();
    void alarmsBeyondLimitDropOldest();
    void databaseFaultIsShown();
    void rowUnderPointerStaysDuringStorm();
    void rowShowsArrivalAndWholeFileName();
    void droppedReportsSaidOnce();
};

void TestStatusBar::firstStartIsCollapsedStrip()
{
    Window_Main main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    Widget_StatusBar *bar = main.statusBar();
    QVERIFY(bar->isCollapsed());
    QVERIFY(!bar->isAutoHide());
    QCOMPARE(bar->hideIconName(), QStringLiteral("statusbarshow"));
    QCOMPARE(main.alarmDock()->geometry(), QRect(0, main.height() - 31, main.width(), 30));
    QVERIFY(!main.statusWidget()->isVisible());
    QVERIFY(main.alarmDock()->isVisible());
}

void TestStatusBar::placement_data()
{
    QTest::addColumn<bool>("collapsed");
    QTest::addColumn<QRect>("dock");
    QTest::newRow("expanded 230 px over the pages") << false << QRect(0, 794, 1280, 230);
    QTest::newRow("collapsed strip 1 px above the edge") << true << QRect(0, 993, 1280, 30);
}

void TestStatusBar::placement()
{
    QFETCH(bool, collapsed);
    QFETCH(QRect, dock);
    Window_Main main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    if (!collapsed)
        main.statusBar()->setHide(false);
    main.show12801024Response();
    QTRY_COMPARE(main.size(), QSize(1280, 1024));
    QTRY_COMPARE(main.alarmDock()->geometry(), dock);
    QCOMPARE(main.statusWidget()->isVisible(), !collapsed);
    QCOMPARE(main.statusBar()->hideIconName(),
             collapsed ? QStringLiteral("statusbarshow") : QStringLiteral("statusbarhide"));
    // The panel lies over the page: nothing of a page beneath shows
    // through it, such as the outlines of buttons under its last row.
    QWidget beneath(&main);
    QPalette red = beneath.palette();
    red.setColor(QPalette::Window, Qt::red);
    beneath.setPalette(red);
    beneath.setAutoFillBackground(true);
    beneath.setGeometry(dock);
    beneath.show();
    main.alarmDock()->raise();
    QCOMPARE(main.grab(dock).toImage().convertToFormat(QImage::Format_RGB32),
             main.alarmDock()->grab().toImage().convertToFormat(QImage::Format_RGB32));
}

void TestStatusBar::alarmButtonToggles()
{
    Window_Main main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    main.statusWidget()->setCurrentIndex(1);
    QTest::mouseClick(main.statusBar()->alarmButton(), Qt::LeftButton);
    QCOMPARE(main.alarmDock()->height(), 230);
    QCOMPARE(main.statusWidget()->currentIndex(), 0);
    QVERIFY(main.statusWidget()->isVisible());
    QTest::mouseClick(main.statusBar()->alarmButton(), Qt::LeftButton);
    QCOMPARE(main.alarmDock()->height(), 30);
    QVERIFY(!main.statusWidget()->isVisible());
}

void TestStatusBar::eventButtonExpandsOnEventList()
{
    Window_Main main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    // The event button is hidden; its slot still serves the menu.
    main.statusBar()->btnEventClicked();
    QCOMPARE(main.alarmDock()->height(), 230);
    QCOMPARE(main.statusWidget()->currentIndex(), 1);
    main.statusBar()->btnEventClicked();
    QCOMPARE(main.alarmDock()->height(), 230);
}

void TestStatusBar::autoHideFollowsMouse()
{
    Window_Main main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    main.activateWindow();
    const QPoint inside = main.mapToGlobal(QPoint(main.width() / 2, main.height() - 15));
    const QPoint above = main.mapToGlobal(QPoint(main.width() / 2, 200));

    // Off: hovering changes nothing. The spans are the hover's own delays:
    // nothing marks that the dock did not move.
    QCursor::setPos(above);
    QTest::qWait(50);
    QCursor::setPos(inside);
    QTest::qWait(300);
    QCOMPARE(main.alarmDock()->height(), 30);
    QCursor::setPos(above);
    QTest::qWait(100);

    QTest::mouseClick(main.statusBar()->autoHideButton(), Qt::LeftButton);
    QVERIFY(main.statusBar()->isAutoHide());
    QCOMPARE(main.statusBar()->autoHideIconName(), QStringLiteral("enableautohide"));
    QCOMPARE(main.alarmDock()->height(), 30); // switching on does not move it

    QCursor::setPos(inside);
    QTRY_COMPARE(main.alarmDock()->height(), 230);
    QCursor::setPos(above);
    QTRY_COMPARE(main.alarmDock()->height(), 30);
}

void TestStatusBar::maximiseToTabAndBack()
{
    Window_Main main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    Widget_StatusBar *bar = main.statusBar();
    QTest::mouseClick(bar->maxButton(), Qt::LeftButton);
    const int tab = main.tabBar()->indexOfPage(main.alarmDock());
    QVERIFY(tab >= 0);
    QVERIFY(bar->isMaximised());
    QVERIFY(!bar->autoHideButton()->isVisible());
    QVERIFY(!bar->maxButton()->isVisible());
    QVERIFY(!bar->hideButton()->isVisible());
    QVERIFY(main.statusWidget()->isVisible());
    // While a tab, the alarm button only switches the list.
    bar->btnAlarmClicked();
    QVERIFY(main.statusWidget()->isVisible());

    main.tabWidget()->removeTab(tab);
    QCOMPARE(main.tabBar()->indexOfPage(main.alarmDock()), -1);
    QVERIFY(!bar->isMaximised());
    QVERIFY(bar->maxButton()->isVisible());
    QCOMPARE(main.alarmDock()->parentWidget(), static_cast<QWidget *>(&main));
    QCOMPARE(main.alarmDock()->geometry(), QRect(0, main.height() - 31, main.width(), 30));
}

void TestStatusBar::filters_data()
{
    QTest::addColumn<QList<int>>("unchecked"); // box indexes
    QTest::addColumn<QList<int>>("kinds");     // rows left, top first
    QTest::newRow("all shown") << QList<int>{} << QList<int>{2, 1, 0};
    QTest::newRow("no motion") << QList<int>{0} << QList<int>{2, 1};
    QTest::newRow("no alarm input") << QList<int>{1} << QList<int>{2, 0};
    QTest::newRow("no video loss") << QList<int>{2} << QList<int>{1, 0};
    QTest::newRow("none") << QList<int>{0, 1, 2} << QList<int>{};
}

void TestStatusBar::filters()
{
    QFETCH(QList<int>, unchecked);
    QFETCH(QList<int>, kinds);
    Window_Main main;
    Model_Alarms *alarms = Service::getAlarmsModel();
    for (int kind : {0, 1, 2})
        alarms->addAlarm(firstGroupDevice(), 1, kind, 1);
    QCOMPARE(alarms->alarms().size(), 3);
    Widget_StatusBottom *row = main.statusWidget()->filterRow();
    for (int box : unchecked)
        row->box(box)->setChecked(false);
    QCOMPARE(shownKinds(), kinds);
    // The rows come back in time order when the boxes are checked again.
    for (int box : unchecked)
        row->box(box)->setChecked(true);
    QCOMPARE(shownKinds(), (QList<int>{2, 1, 0}));
    QCOMPARE(alarms->table()->columnCount(), 8);
}

void TestStatusBar::clearEmptiesListAndCounters()
{
    Window_Main main;
    Model_Alarms *alarms = Service::getAlarmsModel();
    alarms->addAlarm(firstGroupDevice(), 1, 0, 1);
    alarms->addAlarm(firstGroupDevice(), 2, 2, 1);
    alarms->addAlarm(firstGroupDevice(), 9, 0, 1); // no such channel: no row
    alarms->addAlarm(firstGroupDevice(), 1, 7, 1); // no such kind: no row
    AlarmFlicker *counters = main.statusBar()->alarmCounters();
    QCOMPARE(counters->counterOf(0)->text(), QStringLiteral("1"));
    QCOMPARE(counters->counterOf(2)->text(), QStringLiteral("1"));
    QCOMPARE(counters->counterOf(1)->text(), QString());
    QCOMPARE(alarms->table()->rowCount(), 2);
    // The numbers of the invalid alarms went back to the counter.
    QCOMPARE(alarms->alarms().last()->sequence, alarms->alarms().first()->sequence + 1);
    // A filter change shows the rows again but counts nothing new.
    main.statusWidget()->filterRow()->box(1)->setChecked(false);
    main.statusWidget()->filterRow()->box(1)->setChecked(true);
    QCOMPARE(counters->counterOf(0)->text(), QStringLiteral("1"));

    main.statusBar()->btnClearClicked();
    QCOMPARE(alarms->table()->rowCount(), 0);
    QCOMPARE(alarms->table()->columnCount(), 8);
    QVERIFY(alarms->alarms().isEmpty());
    for (int kind : {0, 1, 2})
        QCOMPARE(counters->counterOf(kind)->text(), QString());
    alarms->addAlarm(firstGroupDevice(), 1, 1, 1);
    QCOMPARE(alarms->alarms().last()->sequence, quint64(1));
}

void TestStatusBar::alarmTextsShowWhole_data()
{
    QTest::addColumn<bool>("filterChanged");
    QTest::newRow("as the list is built") << false;
    QTest::newRow("after a filter change") << true;
}

// "Time" and "Prompt" above, the alarm time below: no column of texts cut
// or wrapped.
void TestStatusBar::alarmTextsShowWhole()
{
    QFETCH(bool, filterChanged);
    // The client's own look: its fonts decide what fits.
    qApp->setStyleSheet(clientStyleSheet());
    const auto plain = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    Window_Main main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    Model_Alarms *alarms = Service::getAlarmsModel();
    alarms->addAlarm(firstGroupDevice(), 1, Model_Alarm::AlarmInput, 1);
    LUAlarmTableView *view = main.statusWidget()->alarmView();
    if (filterChanged) {
        main.statusWidget()->filterRow()->box(0)->setChecked(false);
        main.statusWidget()->filterRow()->box(0)->setChecked(true);
    }
    const QAbstractItemModel *table = view->model();
    QCOMPARE(table->rowCount(), 1);
    view->ensurePolished();
    view->horizontalHeader()->ensurePolished();
    // What the delegate and the header need to draw a text on one line,
    // margins and sort arrow included.
    const QAbstractItemView *cells = view;
    for (int c = 0; c < Model_Alarms::CaptureColumn; ++c) {
        const QString title = table->headerData(c, Qt::Horizontal).toString();
        QVERIFY(!title.isEmpty());
        QTRY_VERIFY2(view->columnWidth(c) >= view->horizontalHeader()->sectionSizeHint(c) &&
                         view->columnWidth(c) >= cells->sizeHintForColumn(c),
                     qPrintable(QStringLiteral("%1: %2 < %3, %4")
                                    .arg(title)
                                    .arg(view->columnWidth(c))
                                    .arg(view->horizontalHeader()->sectionSizeHint(c))
                                    .arg(cells->sizeHintForColumn(c))));
    }
}

void TestStatusBar::soundStatePersists()
{
    Settings *settings = Service::getSettings();
    settings->setEditionFlag(11, true);
    settings->alarmSound.setValue(true);
    {
        Window_Main main;
        Widget_StatusBar *bar = main.statusBar();
        QVERIFY(bar->isSoundOn());
        QCOMPARE(bar->soundIconName(), QStringLiteral("AlarmSoundOn"));
        QVERIFY(!bar->soundButton()->isHidden());
        QTest::mouseClick(bar->soundButton(), Qt::LeftButton);
        QCOMPARE(bar->soundIconName(), QStringLiteral("AlarmSoundOff"));
        QVERIFY(settings->alarmSound.value()); // written when the bar goes
    }
    QVERIFY(!settings->alarmSound.value());
    settings->setEditionFlag(11, false);
    {
        Window_Main main;
        QVERIFY(!main.statusBar()->isSoundOn());
        QVERIFY(main.statusBar()->soundButton()->isHidden());
    }
}

void TestStatusBar::alarmsBeyondLimitDropOldest()
{
    Model_Alarms *alarms = Service::getAlarmsModel();
    for (int i = 0; i < Model_Alarms::MaxAlarms + 5; ++i)
        alarms->addAlarm(firstGroupDevice(), 1 + i % 2, i % 3, 1);
    QCOMPARE(alarms->alarms().size(), Model_Alarms::MaxAlarms);
    QCOMPARE(alarms->table()->rowCount(), Model_Alarms::MaxAlarms);
    QCOMPARE(alarms->alarms().first()->sequence + Model_Alarms::MaxAlarms - 1,
             alarms->alarms().last()->sequence);
    // The newest row is the newest alarm, the bottom one the oldest kept.
    QCOMPARE(alarms->table()->index(0, 0).data(Model_Alarms::AlarmRole).value<void *>(),
             static_cast<void *>(alarms->alarms().last()));
    QCOMPARE(alarms->table()
                 ->index(Model_Alarms::MaxAlarms - 1, 0)
                 .data(Model_Alarms::AlarmRole)
                 .value<void *>(),
             static_cast<void *>(alarms->alarms().first()));
}

// A database fault met on another thread reaches the strip, told once.
void TestStatusBar::databaseFaultIsShown()
{
    Window_Main main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QLabel *fault = main.statusBar()->databaseFaultLabel();
    QVERIFY(!fault->isVisible());
    const auto failOnAThread = [](const QString &words) {
        std::unique_ptr<QThread> thread(QThread::create([words] {
            DbFaults::note(QSqlError(QString(), words, QSqlError::StatementError,
                                     QStringLiteral("11")));
        }));
        thread->start();
        thread->wait();
    };
    failOnAThread(QStringLiteral("database disk image is malformed"));
    QTRY_VERIFY(fault->isVisible());
    QVERIFY2(fault->text().contains(QStringLiteral("(database disk image is malformed)")),
             qPrintable(fault->text()));
    failOnAThread(QStringLiteral("a later fault"));
    QCoreApplication::processEvents();
    QVERIFY2(!fault->text().contains(QStringLiteral("later")), qPrintable(fault->text()));
    DbFaults::resetForTests();
}

// The operator aims at a row while alarms keep coming: the row under the
// pointer stays the one aimed at; away from the list, the newest is on top.
void TestStatusBar::rowUnderPointerStaysDuringStorm()
{
    Window_Main main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QTest::mouseClick(main.statusBar()->alarmButton(), Qt::LeftButton);
    QTRY_COMPARE(main.alarmDock()->height(), 230);
    Model_Alarms *alarms = Service::getAlarmsModel();
    for (int i = 0; i < 20; ++i)
        alarms->addAlarm(firstGroupDevice(), 1 + i % 2, Model_Alarm::Motion, 1);
    LUAlarmTableView *view = main.statusWidget()->alarmView();
    const auto alarmAt = [view](const QPoint &at) {
        return view->indexAt(at).siblingAtColumn(0).data(Model_Alarms::AlarmRole).value<void *>();
    };
    const QPoint aim(view->viewport()->width() / 2, view->rowViewportPosition(2) + 5);
    QCursor::setPos(view->viewport()->mapToGlobal(aim));
    QTRY_VERIFY(view->holdsRows());
    void *aimed = alarmAt(aim);
    QVERIFY(aimed);
    for (int burst = 0; burst < 3; ++burst) {
        for (int i = 0; i < 7; ++i)
            alarms->addAlarm(firstGroupDevice(), 1 + i % 2, Model_Alarm::Motion, 1 - i % 2);
        QCoreApplication::processEvents();
        QCOMPARE(alarmAt(aim), aimed);
    }
    QCOMPARE(alarms->table()->rowCount(), 41);
    // Away from the list, the newest row shows at the top again.
    QCursor::setPos(main.mapToGlobal(QPoint(main.width() / 2, 40)));
    QTRY_VERIFY(!view->holdsRows());
    QTRY_COMPARE(view->verticalScrollBar()->value(), 0);
    QCOMPARE(alarmAt(QPoint(5, view->rowViewportPosition(0) + 2)),
             static_cast<void *>(alarms->alarms().last()));
}

// A row tells when its report arrived, not when it was handled; a file name
// too long for the capture cell is cut once, on one line, and its tool tip
// has the whole path.
void TestStatusBar::rowShowsArrivalAndWholeFileName()
{
    Window_Main main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    Model_Alarms *alarms = Service::getAlarmsModel();
    const qint64 arrived = QDateTime::currentMSecsSinceEpoch() - 7 * 60 * 1000;
    alarms->addAlarm(firstGroupDevice(), 1, Model_Alarm::Motion, 1, arrived);
    Model_Alarm *alarm = alarms->alarms().last();
    QCOMPARE(alarm->time.toMSecsSinceEpoch(), arrived);
    const QAbstractItemModel *table = alarms->table();
    QCOMPARE(table->index(0, 0).data().toString(), localSecond(arrived).text);

    alarm->capturePath = QDir::homePath() +
                         QStringLiteral("/ocellus/picture/a-rather-long-folder/"
                                        "hall_dvr_CH1_20260102030405_alarm_capture_0001.jpg");
    const QModelIndex capture = table->index(0, Model_Alarms::CaptureColumn);
    QCOMPARE(capture.data(Qt::ToolTipRole).toString(),
             QDir::toNativeSeparators(alarm->capturePath));
    QCOMPARE(capture.data().toString(), QFileInfo(alarm->capturePath).fileName());
    LUAlarmTableView *view = main.statusWidget()->alarmView();
    QVERIFY(!view->wordWrap());
    QCOMPARE(view->textElideMode(), Qt::ElideMiddle);
    QVERIFY(table->index(0, 0).data(Qt::ToolTipRole).isNull());
}

// Reports dropped at the bound are said once, when the queue is empty
// again: one line in the status bar, with the count.
void TestStatusBar::droppedReportsSaidOnce()
{
    Window_Main main;
    DevMsgDistributor *hub = Service::getDevMsgDistributor();
    QVERIFY(hub);
    QLabel *notice = main.statusBar()->noticeLabel();
    QVERIFY(notice->isHidden());
    int told = 0;
    connect(hub, &DevMsgDistributor::alarmReportsDropped, &main, [&told] { ++told; });
    emit hub->alarmReportsDropped(1234);
    QCOMPARE(told, 1);
    QVERIFY(!notice->isHidden());
    QCOMPARE(notice->text(), languageText(93200).arg(1234));
    // Clearing the list clears what was said about it.
    QTest::mouseClick(main.statusBar()->clearButton(), Qt::LeftButton);
    QVERIFY(notice->isHidden());
}

OCELLUS_XVFB_TEST_MAIN(TestStatusBar)
#include "tst_statusbar.moc"
