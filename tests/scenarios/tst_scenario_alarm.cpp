// Alarms in the composed client: an alarm input of the Demo DVR switched on
// and off in devsim shows its start and then its end in the status bar's
// alarm list. The super user then gives the Demo DVR a
// strategy that takes a picture, records and pops the video up on motion;
// the DVR's motion alarm becomes the status bar's top row with blue
// picture and record names and a popup centred on the main window's
// screen; closing the client ends the popup, the record and every stream.
#include "support/scenario/scenarioclient.h"

#include "alarm/model_alarms.h"
#include "alarm/widget_alarmconfig.h"
#include "core/filesinwriting.h"
#include "data/lualarmconfig.h"
#include "data/lugroupchannel.h"
#include "data/lugroupsmodel.h"
#include "device/deviceevents.h"
#include "device/ludevice.h"
#include "dodiv/dodiv.h"
#include "mainwindow/widget_statuswidget.h"
#include "mainwindow/window_main.h"
#include "widgets/dialog_base.h"
#include "widgets/tabpage.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

namespace {
constexpr int TimeoutMs = 20000;
// Only a client or an emulator that hangs takes this long.
constexpr int HangMs = 60000;

Model_Alarm *alarmAt(const QAbstractItemModel *table, int row)
{
    return static_cast<Model_Alarm *>(
        table->index(row, 0).data(Model_Alarms::AlarmRole).value<void *>());
}

// The starts of that kind of the demo DVR's channel listed, newest first.
QList<Model_Alarm *> startsOf(int kind, int channel)
{
    QList<Model_Alarm *> starts;
    const QAbstractItemModel *table = Service::getAlarmsModel()->table();
    for (int row = 0; row < table->rowCount(); ++row) {
        Model_Alarm *alarm = alarmAt(table, row);
        if (alarm && alarm->kind == kind && alarm->state == 1 &&
            alarm->deviceName == QLatin1String("Demo DVR") && alarm->channel &&
            int(alarm->channel->NO) == channel)
            starts << alarm;
    }
    return starts;
}

// The newest started alarm of that kind on the Demo DVR's channel (counted
// from 0) that took a picture and started a record; null when the list has
// none.
Model_Alarm *newestLinkedStartOf(int kind, int channel)
{
    for (Model_Alarm *alarm : startsOf(kind, channel)) {
        if (!alarm->recordPath.isEmpty() && !alarm->capturePath.isEmpty())
            return alarm;
    }
    return nullptr;
}

// The texts of the alarm list's newest row of that kind, as the operator
// reads them, with the row's state; empty when the list has none.
QPair<QStringList, int> newestRowOf(const QAbstractItemModel *list, int kind)
{
    for (int row = 0; list && row < list->rowCount(); ++row) {
        const auto *alarm = static_cast<const Model_Alarm *>(
            list->index(row, 0).data(Model_Alarms::AlarmRole).value<void *>());
        if (!alarm || alarm->kind != kind)
            continue;
        QStringList texts;
        for (int column = 0; column < Model_Alarms::CaptureColumn; ++column)
            texts << list->index(row, column).data().toString();
        return {texts, alarm->state};
    }
    return {};
}
} // namespace

class TestScenarioAlarm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup() { m_client.saveShotsIfFailed(); }
    void alarmInputStartsAndEnds();
    void motionLinksAndCloseEndsAll();

private:
    ScenarioClient m_client;
};

void TestScenarioAlarm::initTestCase()
{
    QVERIFY2(m_client.startFleet(), qPrintable(m_client.error()));
    QVERIFY2(m_client.start(), qPrintable(m_client.error()));
}

void TestScenarioAlarm::alarmInputStartsAndEnds()
{
    const QAbstractItemModel *list = m_client.mainWindow()->statusWidget()->alarmView()->model();
    QVERIFY(list);
    const QJsonObject input{{"cmd", "alarm"}, {"device", "Demo DVR"}, {"kind", "input"},
                            {"channel", 1}};
    for (const bool on : {true, false}) {
        QJsonObject command = input;
        command.insert("on", on);
        // The DVR logs in and subscribes after the first paint: an alarm
        // sent before reaches nobody, so it is sent again until it shows.
        QDeadlineTimer deadline(HangMs);
        bool shown = false;
        while (!shown && !deadline.hasExpired()) {
            QVERIFY(m_client.fleet().ok(command));
            shown = QTest::qWaitFor(
                [&] { return newestRowOf(list, Model_Alarm::AlarmInput).second == int(on); },
                1000);
        }
        QVERIFY2(shown, on ? "start" : "end");
        const QStringList texts = newestRowOf(list, Model_Alarm::AlarmInput).first;
        QCOMPARE(texts.mid(1, 3), (QStringList{"Demo", "Demo DVR", "Channel 2"}));
        for (const QString &text : texts)
            QVERIFY2(!text.isEmpty(), qPrintable(texts.join(u'|')));
    }
}

void TestScenarioAlarm::motionLinksAndCloseEndsAll()
{
    QVERIFY(m_client.clickTile(Widget_ControlPanel::Tile::AlarmConfig));
    QTRY_VERIFY(m_client.page(ViewType::AlarmConfig));
    auto *page = qobject_cast<Widget_AlarmConfig *>(m_client.page(ViewType::AlarmConfig));
    QVERIFY(page);
    QTest::mouseClick(page->newButton(), Qt::LeftButton);
    QListWidget *list = page->strategyList();
    QTRY_VERIFY(list->count() >= 1);
    const QModelIndex dvr = ScenarioClient::rowAt(page->treeView(), {"Demo", "Demo DVR"});
    QVERIFY(dvr.isValid());
    // The tick of the DVR's row, as its check box sets it.
    QVERIFY(page->treeView()->model()->setData(dvr, 2, LUGroupsModel::AlarmStrategyCheckRole));
    const Widget_AlarmConfig::Panel &motion = page->panel(LUAlarmConfig::Motion);
    for (QCheckBox *box : {motion.capture, motion.record, motion.popup}) {
        if (!box->isChecked())
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
        QVERIFY(box->isChecked());
    }
    // The record and the popup last as long as the page allows: a starved
    // client can spend more than their default minute between the alarm
    // and the checks below, and an ended record or a closed popup would read
    // as one that never came.
    for (QLineEdit *time : {motion.recordTime, motion.popupTime}) {
        QVERIFY(time->isEnabled());
        time->selectAll();
        QTest::keyClicks(time, QStringLiteral("10"));
        QCOMPARE(time->text(), QStringLiteral("10"));
    }
    // The demo DVR's motion alarm walks over its channels on a timer, each
    // start a new alarm with this strategy's linkage and popup: stopped
    // before the strategy counts, the only linked motion alarm is the test's.
    QVERIFY(m_client.fleet().ok({{"cmd", "alarmPeriod"}, {"device", "Demo DVR"}, {"ms", 0}}));
    // What the walk pushed before it stopped may still wait in a starved
    // client's queue, and handled after the save it is linked, with a
    // popup of its own. The device's reports are handled in the order they
    // came: once a marker sent behind them (an alarm input's end, which no
    // strategy links) has been handled, so has the walk.
    {
        QSignalSpy reported(DeviceEvents::instance(), &DeviceEvents::alarmReported);
        QVERIFY(m_client.fleet().ok({{"cmd", "alarm"},
                                     {"device", "Demo DVR"},
                                     {"kind", "input"},
                                     {"channel", 2},
                                     {"on", false}}));
        const auto markerHandled = [&] {
            for (const QList<QVariant> &report : reported) {
                const auto *device = report.at(0).value<LUDevice *>();
                if (device && device->Name == QLatin1String("Demo DVR") &&
                    report.at(1).toInt() == DODIV_DATA_ALARM_INPUT)
                    return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(markerHandled(), HangMs);
    }
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);

    // Ended first in case the walk left it on, then started. A start the
    // client missed, or one that came before the saved strategy reached
    // the channel, is sent again until a start with its picture and record
    // shows (a start while the first one's popup is open only arms it).
    const int channel = 0;
    QJsonObject motionAlarm{
        {"cmd", "alarm"}, {"device", "Demo DVR"}, {"kind", "motion"}, {"channel", channel}};
    const auto linked = [&] { return newestLinkedStartOf(Model_Alarm::Motion, channel); };
    const auto pushed = [&] {
        return qint64(m_client.fleet()
                          .command({{"cmd", "alarmReports"}, {"device", "Demo DVR"}})["sent"]
                          .toDouble(-1));
    };
    // Sent again only when the client cannot have it (no session of the
    // client subscribed yet) or listed it without the linkage (the strategy
    // had not reached the channel): a start sent again while a starved
    // client still works off the first is a second alarm with a popup.
    QDeadlineTimer deadline(HangMs);
    while (!deadline.hasExpired()) {
        const qint64 pushedBefore = pushed();
        const qsizetype listedBefore = startsOf(Model_Alarm::Motion, channel).size();
        for (const bool on : {false, true}) {
            motionAlarm.insert("on", on);
            QVERIFY(m_client.fleet().ok(motionAlarm));
        }
        if (pushed() <= pushedBefore) {
            QTest::qWait(100); // a poll step: nothing was sent to the client
            continue;
        }
        QTRY_VERIFY_WITH_TIMEOUT(startsOf(Model_Alarm::Motion, channel).size() > listedBefore,
                                 HangMs);
        if (!startsOf(Model_Alarm::Motion, channel).first()->recordPath.isEmpty())
            break;
    }
    // The picture is named once it is written.
    QTRY_VERIFY_WITH_TIMEOUT(linked() != nullptr, HangMs);
    Model_Alarm *alarm = linked();
    QVERIFY2(alarm, "a motion start with its picture and record");
    // Its row: an end that came with it may list above it.
    const QAbstractItemModel *table = Service::getAlarmsModel()->table();
    int row = table->rowCount() - 1;
    while (row >= 0 && alarmAt(table, row) != alarm)
        --row;
    QVERIFY(row >= 0);
    QCOMPARE(table->index(row, Model_Alarms::RecordColumn).data(Qt::ForegroundRole),
             QVariant(QColor(Qt::blue)));
    QCOMPARE(table->index(row, Model_Alarms::CaptureColumn).data().toString(),
             QFileInfo(alarm->capturePath).fileName());
    QVERIFY(QFileInfo(alarm->capturePath).size() > 0);

    Model_Alarms *alarms = Service::getAlarmsModel();
    QTRY_COMPARE(alarms->popupCount(), 1);
    const ALARM_PROCESS_S *linkage = alarms->linkageOf(alarm->channel);
    QVERIFY(linkage && linkage->popupWindow);
    // Centred on the main window's screen, by the layout's rule: the window
    // manager may frame the window and shift it by its frame, and an odd
    // size centres to half a pixel, so the centre may be off by the frame's
    // width or height and a pixel. The window manager places it when it
    // gets to it: the state is waited for.
    const QRect screen = m_client.mainWindow()->screen()->geometry();
    QString placed;
    const auto centred = [&] {
        const QWidget *window = linkage->popupWindow;
        const QRect inner = window->geometry();
        const QRect frame = window->frameGeometry();
        placed = QStringLiteral("window %1,%2 %3x%4, frame %5,%6 %7x%8, screen %9x%10")
                     .arg(inner.x()).arg(inner.y()).arg(inner.width()).arg(inner.height())
                     .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())
                     .arg(screen.width()).arg(screen.height());
        return qAbs(inner.center().x() - screen.center().x()) <=
                   frame.width() - inner.width() + 1 &&
               qAbs(inner.center().y() - screen.center().y()) <=
                   frame.height() - inner.height() + 1;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(centred(), qPrintable(placed), TimeoutMs);
    // The record is being written: in the alarm's file, or, when a starved
    // client's record stream was lost on the way (its connection can time
    // out) and opened again, in the file that goes on with it.
    QTRY_VERIFY_WITH_TIMEOUT(!linkage->recordPath.isEmpty() &&
                                 FilesInWriting::instance()->contains(linkage->recordPath) &&
                                 QFileInfo(linkage->recordPath).size() > 0,
                             TimeoutMs);
    const QString record = linkage->recordPath;
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(alarm->recordPath).size() > 0, TimeoutMs);

    // Closing the client with the popup open ends it all.
    m_client.finish();
    QVERIFY(!FilesInWriting::instance()->contains(record));
    QVERIFY(!FilesInWriting::instance()->contains(alarm->recordPath));
    QTRY_VERIFY_WITH_TIMEOUT(m_client.fleet()
                                 .command({{"cmd", "sessions"}, {"device", "Demo DVR"}})
                                 .value(QStringLiteral("sessions"))
                                 .toArray()
                                 .isEmpty(),
                             TimeoutMs);
}

OCELLUS_SCENARIO_MAIN(TestScenarioAlarm)
#include "tst_scenario_alarm.moc"
