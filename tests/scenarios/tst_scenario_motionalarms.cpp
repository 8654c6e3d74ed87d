// The motion, alarm input and event pages of the composed client against
// the demo fleet's DVR: a block of zone cells painted over the moving
// picture and saved, found again; alarm input 2's first output switched on
// and copied to inputs 3 and 4; the second event changed and kept; the
// alarm kit offered nowhere.
#include "scenariopages.h"
#include "support/scenario/scenarioclient.h"

#include "core/languagetable.h"
#include "data/lugroupdevice.h"
#include "data/lugroupsmodel.h"
#include "device/configrecords.h"
#include "device/ludevice.h"
#include "liveview/mainviewtree.h"
#include "liveview/widget_mainview.h"
#include "mainwindow/widget_controlpanel.h"
#include "remoteconfig/alarm/alarminputpage.h"
#include "remoteconfig/advanced/eventspage.h"
#include "remoteconfig/alarm/motionpage.h"
#include "remoteconfig/framework/copywidget.h"
#include "remoteconfig/framework/recschedulebox.h"
#include "remoteconfig/framework/remotesetwidget.h"
#include "remoteconfig/framework/rubberwidget.h"
#include "widgets/dialog_base.h"

#include "dodiv/dodivalarms.h"

#include <QJsonArray>
#include <QGroupBox>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

using namespace ScenarioPages;

namespace {

// KitIndex goes straight to pageButton and the other three to pressPage. Writing and reading
// windows use the same constant, so a page that gets another number in the configuration window
// needs changing only here.
constexpr int MotionIndex = 15;
constexpr int AlarmInputIndex = 16;
constexpr int EventsIndex = 28;
constexpr int KitIndex = 43;

// Walks the cells in index order from 0 to rows times columns minus 1, so the result is sorted and
// two lists can be compared directly, whatever order the cells were painted in. An empty list
// means that no cell is set.
QList<int> zoneCells(const RubberWidget *zone)
{
    QList<int> cells;
    for (int cell = 0; cell < zone->rows() * zone->columns(); ++cell) {
        if (zone->zone(cell))
            cells << cell;
    }
    return cells;
}

} // namespace

// Qt Test runs the slots in the order declared, after initTestCase has started fleet and client
// once for all of them. Each test edits and saves in one configuration window, then opens a second
// one to read the value back, so a value that lived only in the first window's widgets is not
// enough to pass.
class TestScenarioMotionAlarms : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test calls this after each test function, also one that returned early on a failed check,
    // so the shots are taken before the next test changes the client.
    void cleanup() { m_client.saveShotsIfFailed(); }
    void cleanupTestCase() { m_client.finish(); }

    void zoneCellsPaintedAndKept();
    void alarmInputOutputCopied();
    void secondEventKeptAndKitNotOffered();

private:
    // Gives null while there is no such page or it has another type, which is why initTestCase
    // tests the pointer before asking for visibility.
    Widget_MainView *livePage() const
    {
        return qobject_cast<Widget_MainView *>(m_client.page(ViewType::MainView));
    }
    // The dialog is shown before the handler runs, so that the handler clicks on widgets that are
    // laid out and visible. The inner lambda holds the handler by reference and must therefore run
    // before this function returns.
    bool openRemoteConfig(ScenarioClient::DialogHandler handler)
    {
        return m_client.openRemoteConfig(Dvr, [&](Dialog_Base *dialog) {
            dialog->show();
            return handler(dialog);
        });
    }
    QList<QByteArray> records(int id);

    ScenarioClient m_client;
};

void TestScenarioMotionAlarms::initTestCase()
{
    // QVERIFY2 returns at the first failure, and a failed initTestCase keeps Qt Test from running
    // the test functions against a fleet or client that never started.
    QVERIFY2(m_client.startFleet(), qPrintable(m_client.error()));
    QVERIFY2(m_client.start(), qPrintable(m_client.error()));
    QVERIFY(m_client.clickTile(Widget_ControlPanel::Tile::MainView));
    QTRY_VERIFY(livePage() && livePage()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(online(livePage(), Dvr), OnlineTimeoutMs);
}

// Asks the simulated fleet instead of the client, so the checks see what the device holds. The
// elements arrive as base64 text in JSON; a reply without them gives an empty list.
QList<QByteArray> TestScenarioMotionAlarms::records(int id)
{
    const QJsonObject reply =
        m_client.fleet().command({{"cmd", "param"}, {"device", Dvr}, {"id", id}});
    QList<QByteArray> out;
    for (const QJsonValue &e : reply.value("elements").toArray())
        out << QByteArray::fromBase64(e.toString().toLatin1());
    return out;
}

void TestScenarioMotionAlarms::zoneCellsPaintedAndKept()
{
    // The handler returns int, so QVERIFY with its bare return cannot stand inside it. Results go
    // into these outer variables and are checked once the window has been dealt with.
    QList<int> painted;
    bool moving = false;
    QVERIFY(openRemoteConfig([&](Dialog_Base *dialog) {
        auto *window = qobject_cast<RemoteSetWidget *>(dialog->contentWidget());
        auto *page = pressPage<MotionPage>(window, MotionIndex);
        // Leaving here keeps moving false and painted empty, so the checks after the window fail
        // as well.
        if (!page || !page->preview().running())
            return int(RESULT_CANCEL);
        RubberWidget *zone = page->zoneEditor();
        moving = ScenarioClient::pictureMoves(zone, 10000);
        // A block of cells dragged out from the top left.
        QTest::mousePress(zone, Qt::LeftButton, {}, QPoint(30, 30));
        // The steps run from (50, 45) to (110, 90), where the button is then released. A move
        // event has no button of its own as its cause; the left button passed as held is what
        // marks it as part of a drag.
        for (int i = 1; i <= 4; ++i) {
            const QPoint at(30 + 20 * i, 30 + 15 * i);
            QMouseEvent move(QEvent::MouseMove, at, zone->mapToGlobal(at), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(zone, &move);
        }
        QTest::mouseRelease(zone, Qt::LeftButton, {}, QPoint(110, 90));
        painted = zoneCells(zone);
        return saved(window) ? int(RESULT_ACCEPTED) : int(RESULT_CANCEL);
    }));
    QVERIFY(moving);
    // Two empty lists would compare equal, so without this a drag that painted nothing could pass
    // the comparison at the end.
    QVERIFY(painted.size() >= 4);
    QList<int> shown;
    QVERIFY(openRemoteConfig([&](Dialog_Base *dialog) {
        auto *window = qobject_cast<RemoteSetWidget *>(dialog->contentWidget());
        auto *page = pressPage<MotionPage>(window, MotionIndex);
        if (!page)
            return int(RESULT_CANCEL);
        shown = zoneCells(page->zoneEditor());
        return int(RESULT_ACCEPTED);
    }));
    QCOMPARE(shown, painted);
}

void TestScenarioMotionAlarms::alarmInputOutputCopied()
{
    QVERIFY(openRemoteConfig([&](Dialog_Base *dialog) {
        auto *window = qobject_cast<RemoteSetWidget *>(dialog->contentWidget());
        auto *page = pressPage<AlarmPage>(window, AlarmInputIndex);
        if (!page)
            return int(RESULT_CANCEL);
        // Rows count from 0, so row 1 is alarm input 2. The copy boxes and the stored records
        // below are indexed the same way.
        page->findChild<QComboBox *>("input")->setCurrentIndex(1);
        auto *outputs = page->findChild<RecScheduleBox *>("outputs");
        if (!outputs || outputs->buttonCount() != 4)
            return int(RESULT_CANCEL);
        QTest::mouseClick(outputs->button(0), Qt::LeftButton);
        QTest::mouseClick(page->findChild<QPushButton *>("copy"), Qt::LeftButton);
        // Fetched without waiting, so the click on the copy button must have created the widget by
        // the time it returns.
        CopyWidget *copy = page->copyDialog();
        if (!copy)
            return int(RESULT_CANCEL);
        copy->channelBoxes[2]->setChecked(true);
        copy->channelBoxes[3]->setChecked(true);
        QTest::mouseClick(copy->okButton, Qt::LeftButton);
        return saved(window) ? int(RESULT_ACCEPTED) : int(RESULT_CANCEL);
    }));
    const QList<QByteArray> inputs = records(DODIV_PARAM_ALARM_INPUT);
    // Input 1 was neither edited nor ticked as a target, so its byte 20 has to stay 0. Records 1
    // to 3 are the edited input and its two copies, and all have to hold 1.
    QCOMPARE(int(inputs.at(0).at(20)), 0);
    for (int i = 1; i < 4; ++i)
        QCOMPARE(int(inputs.at(i).at(20)), 1);
    bool kept = false;
    QVERIFY(openRemoteConfig([&](Dialog_Base *dialog) {
        auto *window = qobject_cast<RemoteSetWidget *>(dialog->contentWidget());
        auto *page = pressPage<AlarmPage>(window, AlarmInputIndex);
        if (!page)
            return int(RESULT_CANCEL);
        // Row 3 is input 4, a copy target and not the input that was clicked, so the window has to
        // show the copied value.
        page->findChild<QComboBox *>("input")->setCurrentIndex(3);
        kept = page->findChild<RecScheduleBox *>("outputs")->button(0)->isChecked();
        return int(RESULT_ACCEPTED);
    }));
    QVERIFY(kept);
}

void TestScenarioMotionAlarms::secondEventKeptAndKitNotOffered()
{
    bool kitHidden = false;
    QVERIFY(openRemoteConfig([&](Dialog_Base *dialog) {
        auto *window = qobject_cast<RemoteSetWidget *>(dialog->contentWidget());
        QPushButton *kit = window->pageButton(KitIndex);
        // A missing button and a hidden one both count as not offered.
        kitHidden = !kit || kit->isHidden();
        auto *page = pressPage<EventsPage>(window, EventsIndex);
        if (!page)
            return int(RESULT_CANCEL);
        page->findChild<QComboBox *>("event")->setCurrentIndex(1);
        auto *group = page->findChild<QGroupBox *>("handled");
        // A click toggles the group, so it is sent only when the group is off; otherwise it would
        // switch the event off. The point (8, 8) aims at the check mark in the top left corner.
        if (!group->isChecked())
            QTest::mouseClick(group, Qt::LeftButton, {}, QPoint(8, 8));
        auto *option = page->findChild<QComboBox *>("option1477");
        option->setFocus();
        option->setCurrentIndex(2);
        // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user,
        // so the signal is sent by hand.
        emit option->activated(2);
        return saved(window) ? int(RESULT_ACCEPTED) : int(RESULT_CANCEL);
    }));
    QVERIFY(kitHidden);
    // Record 1 is the second event, and its byte 9 has to equal the row chosen above.
    QCOMPARE(int(records(DODIV_PARAM_EVENTS).at(1).at(9)), 2);
    int shown = -1;
    QVERIFY(openRemoteConfig([&](Dialog_Base *dialog) {
        auto *window = qobject_cast<RemoteSetWidget *>(dialog->contentWidget());
        auto *page = pressPage<EventsPage>(window, EventsIndex);
        if (!page)
            return int(RESULT_CANCEL);
        page->findChild<QComboBox *>("event")->setCurrentIndex(1);
        shown = page->findChild<QComboBox *>("option1477")->currentIndex();
        return int(RESULT_ACCEPTED);
    }));
    QCOMPARE(shown, 2);
}

// A Q_OBJECT class defined in a .cpp file needs its moc output included after the class, hence the
// include that follows.
OCELLUS_SCENARIO_MAIN(TestScenarioMotionAlarms)
#include "tst_scenario_motionalarms.moc"
