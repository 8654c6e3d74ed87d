// The schedule boards of the composed client, as an operator uses them:
// the demo NVR's record schedule takes a drag on Monday morning and shows
// it again in a new dialog; the demo DVR's older schedule copies Monday to
// every day; the demo HVR's snapshot plan copies channel 2 to channel 3.
// Each board is pictured into the build folder's "scenario-shots".
#include "scenariopages.h"
#include "support/hangguard.h"
#include "support/scenario/scenarioclient.h"

#include "core/languagetable.h"
#include "data/lugroupdevice.h"
#include "data/lugroupsmodel.h"
#include "device/configrecords.h"
#include "device/ludevice.h"
#include "liveview/mainviewtree.h"
#include "liveview/widget_mainview.h"
#include "mainwindow/widget_controlpanel.h"
#include "remoteconfig/framework/recschedulebox.h"
#include "remoteconfig/framework/remotesetwidget.h"
#include "remoteconfig/record/schedulepage.h"
#include "remoteconfig/framework/weekscheduleboard.h"
#include "remoteconfig/framework/weekschedulepage.h"
#include "support/testhome.h"
#include "widgets/dialog_base.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QtEndian>

#include <cstddef>

using namespace ScenarioPages;

namespace {

// Page numbers in the remote configuration window, used for both its buttons and its pages. The
// same number can hold different classes on different devices: page 4 is a WeekSchedulePage on the
// Demo NVR and a SchedulePage on the Demo DVR, so the template argument of showPage has to fit the
// device.
constexpr int SchedulePageIndex = 4;
constexpr int PlanPageIndex = 50;

// Brings a page up as an operator would, by its button, and skips the click when the page is
// already shown. The result is null when there is no such button, when the window stays on another
// page, or when the page is of another class. Callers must test it before use.
template <typename Page> Page *showPage(RemoteSetWidget *window, int index)
{
    if (window->shownIndex() != index && window->pageButton(index))
        window->pageButton(index)->click();
    return window->shownIndex() == index ? qobject_cast<Page *>(window->page(index)) : nullptr;
}

// Builds the event by hand and delivers it with sendEvent, so the widget's handler has run by the
// time this returns and the next step of a drag sees its effect.
void sendMouse(QWidget *w, QEvent::Type type, const QPoint &at)
{
    // Qt's buttons() gives the state after the event, so a release of the only held button carries
    // none, while a press and a move carry the left one.
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton, held,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
}

// Presses in cell s0, jumps to s1 in a single move and releases there. The cells between get no
// event of their own, so the board has to fill them in. Both ends count: 16 to 23 on day 1 is the
// eight cells that mondayMorning looks at.
void dragDay(WeekScheduleBoard *board, int day, int s0, int s1)
{
    sendMouse(board, QEvent::MouseButtonPress, board->cellRect(day, s0).center());
    sendMouse(board, QEvent::MouseMove, board->cellRect(day, s1).center());
    sendMouse(board, QEvent::MouseButtonRelease, board->cellRect(day, s1).center());
}

// Saves through the window's own button and reports whether the page's success text appeared. The
// button is waited for first, because a click on a disabled button does nothing and the second
// wait would then run out for the wrong reason.
bool pageSaved(RemoteSetWidget *window, ParamDlg *page)
{
    if (!QTest::qWaitFor([&] { return window->saveButton()->isEnabled(); }, ChildHangMs))
        return false;
    QTest::mouseClick(window->saveButton(), Qt::LeftButton);
    // The text is put together from the client's language table and the page's name. The label has
    // to equal it exactly, so another page's message or a different result does not count as
    // saved.
    const QString sent = languageText(613) + u' ' + page->pageName() + u' ' + languageText(651) +
                         u',' + languageText(652);
    return QTest::qWaitFor([&] { return window->statusLabel()->text() == sent; }, ChildHangMs);
}

// A picture of the page, to be looked at.
void boardPicture(QWidget *page, const QString &name)
{
    // The folder lies beside the one with the binaries. mkpath also succeeds when it already
    // exists, so the tests can share it.
    const QString folder = TestHome::binDir() + QStringLiteral("/../scenario-shots/schedules");
    QDir().mkpath(folder);
    page->grab().save(QDir(folder).absoluteFilePath(name + QStringLiteral(".png")));
}

// Tells whether the band drawn by dragDay(board, 1, 16, 23) is in the table. The table holds one
// byte per cell, 48 cells a day, with day 1 as Monday: cell 16 is byte 64 and cell 23 is byte 71.
// Each type has its own bit, so type 1 is tested with mask 2 and other types in the same cell do
// not matter. A null table counts as no band.
bool mondayMorning(const quint8 *table, int type)
{
    for (int s = 16; s < 24; ++s) {
        if (!table || !(table[48 + s] & (1 << type)))
            return false;
    }
    return true;
}

} // namespace

// One client and one fleet serve all the tests. Each test changes a different device, so none
// depends on what another has saved.
class TestScenarioSchedules : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup() { m_client.saveShotsIfFailed(); }
    // Qt Test calls this after the last test even when one has failed, whereas a failing QVERIFY
    // would return from a test before any ending written there.
    void cleanupTestCase() { m_client.finish(); }

    void recorderScheduleBand();
    void olderScheduleMondayToEveryDay();
    void snapshotPlanCopiedToChannel3();

private:
    // Null while the client has no such page. That is why initTestCase tests the pointer before
    // isVisible(), both inside the retried expression.
    Widget_MainView *livePage() const
    {
        return qobject_cast<Widget_MainView *>(m_client.page(ViewType::MainView));
    }
    // Asks devsim, not the client, for the elements of a parameter, so a test can check what
    // reached the device apart from what the client shows. A reply without elements gives an empty
    // list.
    QList<QByteArray> records(const QString &device, int id)
    {
        const QJsonObject reply =
            m_client.fleet().command({{"cmd", "param"}, {"device", device}, {"id", id}});
        QList<QByteArray> out;
        for (const QJsonValue &e : reply.value("elements").toArray())
            out << QByteArray::fromBase64(e.toString().toLatin1());
        return out;
    }

    ScenarioClient m_client;
};

void TestScenarioSchedules::initTestCase()
{
    QVERIFY2(m_client.startFleet(), qPrintable(m_client.error()));
    QVERIFY2(m_client.start(), qPrintable(m_client.error()));
    QVERIFY(m_client.clickTile(Widget_ControlPanel::Tile::MainView));
    QTRY_VERIFY(livePage() && livePage()->isVisible());
}

// The checks inside the dialogs are carried out through captured flags: QVERIFY returns without a
// value and cannot be used in a handler that returns an int. The flags start as false, so a
// handler that cancels early fails the test afterwards.
void TestScenarioSchedules::recorderScheduleBand()
{
    QTRY_VERIFY_WITH_TIMEOUT(online(livePage(), "Demo NVR"), OnlineTimeoutMs);
    // The factory schedule has type 0 on working days: type 1 is free.
    bool done = false;
    QVERIFY(m_client.openRemoteConfig("Demo NVR", [&](Dialog_Base *dialog) {
        dialog->show();
        auto *window = qobject_cast<RemoteSetWidget *>(dialog->contentWidget());
        auto *page = window ? showPage<WeekSchedulePage>(window, SchedulePageIndex) : nullptr;
        if (!page || !page->typeButton(1))
            return int(RESULT_CANCEL);
        // The type is chosen before the drag, since the mouse events say only where the band goes,
        // not which type it has.
        page->typeButton(1)->click();
        dragDay(page->frame()->board(), 1, 16, 23);
        boardPicture(page, QStringLiteral("nvr-record-schedule"));
        done = pageSaved(window, page);
        return int(RESULT_ACCEPTED);
    }));
    QVERIFY(done);
    bool shown = false;
    QVERIFY(m_client.openRemoteConfig("Demo NVR", [&](Dialog_Base *dialog) {
        auto *window = qobject_cast<RemoteSetWidget *>(dialog->contentWidget());
        auto *page = window ? showPage<WeekSchedulePage>(window, SchedulePageIndex) : nullptr;
        // Read from the board of a newly opened dialog, so the band cannot be a leftover of the
        // widget it was drawn on.
        shown = page && mondayMorning(page->frame()->board()->scheduleData(), 1);
        return int(RESULT_ACCEPTED);
    }));
    QVERIFY(shown);
}

void TestScenarioSchedules::olderScheduleMondayToEveryDay()
{
    QTRY_VERIFY_WITH_TIMEOUT(online(livePage(), "Demo DVR"), OnlineTimeoutMs);
    bool done = false;
    QVERIFY(m_client.openRemoteConfig("Demo DVR", [&](Dialog_Base *dialog) {
        dialog->show();
        auto *window = qobject_cast<RemoteSetWidget *>(dialog->contentWidget());
        auto *page = window ? showPage<SchedulePage>(window, SchedulePageIndex) : nullptr;
        if (!page)
            return int(RESULT_CANCEL);
        // Entry 1 is Monday, the same day number as in the stored record. The two clicks below act
        // on the day chosen here, so this comes first.
        page->findChild<QComboBox *>("week")->setCurrentIndex(1);
        // The clicks toggle. The checks below expect button 3 of the first row to end up off and
        // button 20 of the second row on, which relies on the demo schedule having them the other
        // way round.
        QTest::mouseClick(page->row(0)->button(3), Qt::LeftButton);
        QTest::mouseClick(page->row(1)->button(20), Qt::LeftButton);
        page->findChild<QPushButton *>("weekCopy")->click();
        CopyWidget *copy = page->copyDialog();
        if (!copy)
            return int(RESULT_CANCEL);
        QTest::mouseClick(copy->checkAll, Qt::LeftButton);
        copy->okButton->click();
        boardPicture(page, QStringLiteral("dvr-older-schedule"));
        done = pageSaved(window, page);
        return int(RESULT_ACCEPTED);
    }));
    QVERIFY(done);
    // Every day of channel 1 matches Monday, in a new dialog too.
    const QByteArray r = records("Demo DVR", 520).value(0);
    // The reads below use raw offsets into the bytes, so the size must be right first. A missing
    // element arrives here as an empty array.
    QVERIFY(r.size() == int(sizeof(RecordScheduleRecord)));
    const int first = int(offsetof(RecordScheduleRecord, hours_first));
    const int second = int(offsetof(RecordScheduleRecord, hours_second));
    // Each row is seven little-endian 32-bit words, one per day, with one bit per button. Monday
    // is day 1, so its word starts 4 bytes into the row.
    const quint32 monday = qFromLittleEndian<quint32>(r.constData() + first + 4);
    // Without this, seven equal days would also pass if the click on Monday had never been stored.
    QVERIFY(!(monday & (1u << 3)));
    for (int d = 0; d < 7; ++d) {
        QCOMPARE(qFromLittleEndian<quint32>(r.constData() + first + 4 * d), monday);
        QVERIFY(qFromLittleEndian<quint32>(r.constData() + second + 4 * d) & (1u << 20));
    }
    QList<bool> days;
    QVERIFY(m_client.openRemoteConfig("Demo DVR", [&](Dialog_Base *dialog) {
        auto *window = qobject_cast<RemoteSetWidget *>(dialog->contentWidget());
        auto *page = window ? showPage<SchedulePage>(window, SchedulePageIndex) : nullptr;
        // With no page the loop does not run and the list stays empty, which fails the comparison
        // with seven true values.
        for (int d = 0; page && d < 7; ++d) {
            page->findChild<QComboBox *>("week")->setCurrentIndex(d);
            days << (!page->row(0)->button(3)->isChecked() && page->row(1)->button(20)->isChecked());
        }
        return int(RESULT_ACCEPTED);
    }));
    QCOMPARE(days, QList<bool>(7, true));
}

void TestScenarioSchedules::snapshotPlanCopiedToChannel3()
{
    QTRY_VERIFY_WITH_TIMEOUT(online(livePage(), "Demo HVR"), OnlineTimeoutMs);
    bool done = false;
    QVERIFY(m_client.openRemoteConfig("Demo HVR", [&](Dialog_Base *dialog) {
        dialog->show();
        auto *window = qobject_cast<RemoteSetWidget *>(dialog->contentWidget());
        auto *page = window ? showPage<WeekSchedulePage>(window, PlanPageIndex) : nullptr;
        if (!page)
            return int(RESULT_CANCEL);
        // Rows count from 0, so row 1 is channel 2. It is selected before drawing so that the band
        // belongs to that channel and is there to be copied.
        page->channelList()->setCurrentIndex(1);
        page->typeButton(1)->click();
        dragDay(page->frame()->board(), 1, 16, 23);
        page->copyButton()->click();
        CopyWidget *copy = page->copyDialog();
        if (!copy)
            return int(RESULT_CANCEL);
        // The boxes count from 0 as well: box 2 is channel 3.
        QTest::mouseClick(copy->channelBoxes[2], Qt::LeftButton);
        copy->okButton->click();
        boardPicture(page, QStringLiteral("hvr-snapshot-plan"));
        done = pageSaved(window, page);
        return int(RESULT_ACCEPTED);
    }));
    QVERIFY(done);
    QList<bool> shown;
    QVERIFY(m_client.openRemoteConfig("Demo HVR", [&](Dialog_Base *dialog) {
        auto *window = qobject_cast<RemoteSetWidget *>(dialog->contentWidget());
        auto *page = window ? showPage<WeekSchedulePage>(window, PlanPageIndex) : nullptr;
        for (int row = 0; page && row < 4; ++row) {
            page->channelList()->setCurrentIndex(row);
            shown << mondayMorning(page->frame()->board()->scheduleData(), 1);
        }
        return int(RESULT_ACCEPTED);
    }));
    // Channels 1 and 4 must stay without the band, which shows that the copy went to the ticked
    // channel alone. The outer parentheses keep the preprocessor from splitting the list at its
    // commas.
    QCOMPARE(shown, (QList<bool>{false, true, true, false}));
}

OCELLUS_SCENARIO_MAIN(TestScenarioSchedules)

#include "tst_scenario_schedules.moc"
