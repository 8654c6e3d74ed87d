// The maintenance and load-default pages of the composed client against
// the demo fleet: a weekly reboot at 3 PM saved and read back by Refresh;
// the category that holds the plan restored to devsim's factory plan; the
// NVR's camera boxes; and a reboot with the password and confirmation
// answered, during which the DVR goes offline and comes back.
#include "scenariopages.h"
#include "support/scenario/scenarioclient.h"

#include "core/languagetable.h"
#include "core/settings.h"
#include "data/lugroupdevice.h"
#include "data/lugroupsmodel.h"
#include "device/ludevice.h"
#include "liveview/mainviewtree.h"
#include "liveview/widget_mainview.h"
#include "mainwindow/widget_controlpanel.h"
#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/remotesetwidget.h"
#include "remoteconfig/advanced/loaddefaultpage.h"
#include "remoteconfig/advanced/maintainpage.h"
#include "widgets/dialog_base.h"
#include "widgets/widget_check_password.h"
#include "widgets/widget_confirmbox.h"

#include <QAction>
#include <QGroupBox>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace ScenarioPages;

namespace {

// Carries the DVR's reboot plan through a save, a restore and a reboot, and in between counts the
// camera boxes the NVR offers. The tests share one client and one fleet, and QtTest runs them in
// the order they are declared. That order matters: the restore test starts from the plan the first
// test saved. Each test works inside a dialog handler that fills locals, then compares them after
// the window has closed, partly against the plan read straight from the fleet.
constexpr int LoadDefaultIndex = 27;
constexpr int MaintainIndex = 29;
// The category of parameter 521 that restores the reboot plan: "Advanced",
// as the menu lists the maintenance page there.
constexpr int PlanCategory = 6;

// The operator's click on a check box: the pointer enters it, then presses
// its indicator.
void tick(QAbstractButton *box)
{
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(box, &enter);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
}

} // namespace

class TestScenarioMaintenance : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup() { m_client.saveShotsIfFailed(); }
    void cleanupTestCase() { m_client.finish(); }

    void weeklyRebootSavedAndRefreshed();
    void loadDefaultRestoresTheFactoryPlan();
    void nvrCameraBoxes();
    void rebootGoesOfflineAndBack();

private:
    // Null until the live page exists with the expected type; initTestCase waits for it, and the
    // tests then use its tree to find their devices.
    Widget_MainView *livePage() const
    {
        return qobject_cast<Widget_MainView *>(m_client.page(ViewType::MainView));
    }
    bool openRemoteConfig(const QString &device, ScenarioClient::DialogHandler handler);
    QByteArray plan();

    // What one test changes on a device is still there for the next, as the fleet is started once
    // for the whole class.
    ScenarioClient m_client;
};

void TestScenarioMaintenance::initTestCase()
{
    QVERIFY2(m_client.startFleet(), qPrintable(m_client.error()));
    QVERIFY2(m_client.start(), qPrintable(m_client.error()));
    QVERIFY(m_client.clickTile(Widget_ControlPanel::Tile::MainView));
    QTRY_VERIFY(livePage() && livePage()->isVisible());
}

// The handler is captured by reference, and the tests' own lambdas capture their locals the same
// way. This relies on the client running the handler before its openRemoteConfig returns.
bool TestScenarioMaintenance::openRemoteConfig(const QString &device,
                                               ScenarioClient::DialogHandler handler)
{
    // Shown, so that its pages lay out as they do for the operator.
    return m_client.openRemoteConfig(device, [&](Dialog_Base *dialog) {
        dialog->show();
        return handler(dialog);
    });
}

// Reads the plan from the fleet, past the client and its pages, so a value that was only shown but
// not stored is noticed. A reply without a "head" decodes to an empty array, while the callers
// read bytes up to index 9.
QByteArray TestScenarioMaintenance::plan()
{
    const QJsonObject reply =
        m_client.fleet().command({{"cmd", "param"}, {"device", "Demo DVR"}, {"id", 525}});
    return QByteArray::fromBase64(reply.value("head").toString().toLatin1());
}

void TestScenarioMaintenance::weeklyRebootSavedAndRefreshed()
{
    QTRY_VERIFY_WITH_TIMEOUT(online(livePage(), "Demo DVR"), OnlineTimeoutMs);
    QTime refreshed;
    int period = -1;
    QVERIFY(openRemoteConfig("Demo DVR", [&](Dialog_Base *dialog) {
        auto *window = qobject_cast<RemoteSetWidget *>(dialog->contentWidget());
        auto *page = pressPage<MaintainPage>(window, MaintainIndex);
        if (!page)
            return int(RESULT_CANCEL);
        // Automatic reboot on, once a week, at 3 PM.
        page->autoRebootBox()->setFocus();
        // End goes to the last entry, and Home followed by Down to the second, whatever was
        // selected before. The second entry is index 1, the value period is compared with.
        QTest::keyClick(page->autoRebootBox(), Qt::Key_End);
        page->periodBox()->setFocus();
        QTest::keyClick(page->periodBox(), Qt::Key_Home);
        QTest::keyClick(page->periodBox(), Qt::Key_Down);
        page->timeEdit()->setTime(QTime(15, 0));
        // The save button becomes enabled once the page has a change to save; clicking it earlier
        // would do nothing, as a disabled button takes no clicks.
        if (!QTest::qWaitFor([&] { return window->saveButton()->isEnabled(); }, ChildHangMs))
            return int(RESULT_CANCEL);
        QTest::mouseClick(window->saveButton(), Qt::LeftButton);
        if (!saveConfirmed(window))
            return int(RESULT_CANCEL);
        // Moves the edit away from the saved time, so that 15:00 seen afterwards can only have
        // come from Refresh and not from what was typed above.
        page->timeEdit()->setTime(QTime(1, 0));
        QTest::mouseClick(window->refreshButton(), Qt::LeftButton);
        // Read straight after the click, without a wait, so Refresh has to have filled the page by
        // the time the click returns.
        refreshed = page->timeEdit()->time();
        period = page->periodBox()->currentIndex();
        return int(RESULT_ACCEPTED);
    }));
    QCOMPARE(refreshed, QTime(15, 0));
    QCOMPARE(period, 1);
    const QByteArray stored = plan();
    // Byte 4 carries the hour in 24-hour form: 3 PM is stored as 15, and the factory plan's 3 AM
    // reads as 3 in the next test.
    QCOMPARE(int(stored.at(4)), 15);
    QCOMPARE(int(stored.at(8)), 1);
    QCOMPARE(int(stored.at(9)), 1);
}

void TestScenarioMaintenance::loadDefaultRestoresTheFactoryPlan()
{
    QTRY_VERIFY_WITH_TIMEOUT(online(livePage(), "Demo DVR"), OnlineTimeoutMs);
    // Makes sure the plan differs from the factory one beforehand; had the hour been 3 already,
    // the restore would prove nothing. It holds only after weeklyRebootSavedAndRefreshed has run.
    QCOMPARE(int(plan().at(4)), 15);
    QTime shown;
    bool restoreAsked = false;
    QVERIFY(openRemoteConfig("Demo DVR", [&](Dialog_Base *dialog) {
        auto *window = qobject_cast<RemoteSetWidget *>(dialog->contentWidget());
        auto *page = pressPage<LoadDefaultPage>(window, LoadDefaultIndex);
        if (!page)
            return int(RESULT_CANCEL);
        tick(page->categoryBox(PlanCategory));
        if (!QTest::qWaitFor([&] { return window->saveButton()->isEnabled(); }, ChildHangMs))
            return int(RESULT_CANCEL);
        // Registered before the save button is pressed, because the question comes up as part of
        // that save. restoreAsked records that it was really put.
        m_client.answerNext(QStringLiteral("Widget_ConfirmBox"), [&](Dialog_Base *box) {
            restoreAsked = true;
            qobject_cast<Widget_ConfirmBox *>(box->contentWidget())->yesButton()->click();
            return box->result();
        });
        QTest::mouseClick(window->saveButton(), Qt::LeftButton);
        if (!saveConfirmed(window))
            return int(RESULT_CANCEL);
        auto *maintain = pressPage<MaintainPage>(window, MaintainIndex);
        if (!maintain)
            return int(RESULT_CANCEL);
        // Reads the plan anew after the restore, so the time taken next is the device's and not
        // one the page held from before.
        QTest::mouseClick(window->refreshButton(), Qt::LeftButton);
        shown = maintain->timeEdit()->time();
        return int(RESULT_ACCEPTED);
    }));
    QVERIFY(restoreAsked);
    // devsim's factory plan: 3 AM, off.
    QCOMPARE(shown, QTime(3, 0));
    // The page and the fleet must agree: 3:00 shown and hour 3 stored.
    QCOMPARE(int(plan().at(4)), 3);
}

void TestScenarioMaintenance::nvrCameraBoxes()
{
    Settings::instance()->setEditionFlag(9, true);
    QTRY_VERIFY_WITH_TIMEOUT(online(livePage(), "Demo NVR"), OnlineTimeoutMs);
    // Stays -1 if the handler leaves early, which tells that apart from a page with no visible
    // box, counted as 0.
    int visibleBoxes = -1;
    QVERIFY(openRemoteConfig("Demo NVR", [&](Dialog_Base *dialog) {
        auto *window = qobject_cast<RemoteSetWidget *>(dialog->contentWidget());
        auto *page = pressPage<LoadDefaultPage>(window, LoadDefaultIndex);
        if (!page || page->cameraGroup()->isHidden())
            return int(RESULT_CANCEL);
        visibleBoxes = 0;
        // isVisible() is true only when every parent is shown too, so the count depends on the
        // dialog having been shown by openRemoteConfig. Each visible box adds 1.
        for (int i = 0; i < LoadDefaultPage::CameraBoxes; ++i)
            visibleBoxes += page->cameraBox(i)->isVisible();
        return int(RESULT_ACCEPTED);
    }));
    // Put back ahead of the comparisons below, because a failing one leaves the function at once
    // and the settings object is shared with the other tests.
    Settings::instance()->setEditionFlag(9, false);
    LUDevice *nvr = deviceOf(livePage(), "Demo NVR");
    QVERIFY(nvr);
    // One box for each channel, up to 32: a recorder with 16 channels shows 16 boxes, one with 64
    // shows 32.
    QCOMPARE(visibleBoxes, qMin(32, int(nvr->ChannelNum)));
}

void TestScenarioMaintenance::rebootGoesOfflineAndBack()
{
    // An edition whose recorders offer the reboot (edition flag 9).
    Settings::instance()->setEditionFlag(9, true);
    QTRY_VERIFY_WITH_TIMEOUT(online(livePage(), "Demo DVR"), OnlineTimeoutMs);
    LUDevice *dvr = deviceOf(livePage(), "Demo DVR");
    QVERIFY(dvr);
    // The answers for both dialogs are in place before the window opens, since the reboot button
    // brings them up inside the handler below. Each presses the dialog's own button and hands back
    // the result that set.
    m_client.answerNext(QStringLiteral("Widget_Check_Password"), [](Dialog_Base *dialog) {
        auto *check = qobject_cast<Widget_Check_Password *>(dialog->contentWidget());
        check->passwordEdit()->setText(QStringLiteral("demo1234"));
        check->okButton()->click();
        return dialog->result();
    });
    m_client.answerNext(QStringLiteral("Widget_ConfirmBox"), [](Dialog_Base *dialog) {
        qobject_cast<Widget_ConfirmBox *>(dialog->contentWidget())->yesButton()->click();
        return dialog->result();
    });
    bool wentOffline = false;
    bool cameBack = false;
    QString sentText;
    QVERIFY(openRemoteConfig("Demo DVR", [&](Dialog_Base *dialog) {
        auto *window = qobject_cast<RemoteSetWidget *>(dialog->contentWidget());
        auto *page = pressPage<MaintainPage>(window, MaintainIndex);
        // A hidden button means the edition does not offer the reboot, and the test then ends
        // through the cancelled window.
        if (!page || page->rebootButton()->isHidden())
            return int(RESULT_CANCEL);
        QTest::mouseClick(page->rebootButton(), Qt::LeftButton);
        // Taken right after the click, before the long waits, during which the label could change.
        sentText = window->statusLabel()->text();
        // Offline has to be seen first. Right after the click the DVR may still count as online,
        // and the second wait alone would then succeed at once without any reboot.
        wentOffline = QTest::qWaitFor(
            [&] { return dvr->getLoginState() != LUDevice::Online; }, OnlineTimeoutMs);
        // Allowed twice as long as going offline, as the device has to come up and log in again.
        cameBack = QTest::qWaitFor(
            [&] { return dvr->getLoginState() == LUDevice::Online; }, 2 * OnlineTimeoutMs);
        return int(RESULT_ACCEPTED);
    }));
    Settings::instance()->setEditionFlag(9, false);
    QCOMPARE(sentText, languageText(306));
    QVERIFY(wentOffline);
    QVERIFY(cameBack);
}

OCELLUS_SCENARIO_MAIN(TestScenarioMaintenance)

#include "tst_scenario_maintenance.moc"
