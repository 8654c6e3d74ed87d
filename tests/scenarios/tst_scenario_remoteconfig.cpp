// The remote configuration of the composed client: from the live view's
// device menu the dialog opens on the disk page of the demo DVR with
// devsim's disks; a choice made in the combo is saved to the device and a
// new dialog reads it back; the NVR's menu has the capture category and
// the camera names its choice "SD Card Overwrite". A save that fails says
// whether the device refused it or could not be reached.
#include "scenariopages.h"
#include "support/scenario/scenarioclient.h"

#include "core/languagetable.h"
#include "data/lugroupdevice.h"
#include "data/lugroupsmodel.h"
#include "device/ludevice.h"
#include "liveview/mainviewtree.h"
#include "liveview/widget_mainview.h"
#include "mainwindow/widget_controlpanel.h"
#include "remoteconfig/framework/listtreewidget.h"
#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/remotesetwidget.h"
#include "remoteconfig/device/hddpage.h"
#include "widgets/dialog_base.h"
#include "widgets/tabpage.h"

#include <QAction>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace ScenarioPages;

namespace {

constexpr int DiskPage = 17;
constexpr int CaptureCategory = 2;

// The window opens on the device's first built page; the operator presses
// the disk page's button when another one is shown.
HDDPage *diskPage(RemoteSetWidget *window)
{
    // A page without a button leaves the window where it is, so callers that need the disk page
    // check shownIndex() again afterwards.
    if (window->shownIndex() != DiskPage && window->pageButton(DiskPage))
        window->pageButton(DiskPage)->click();
    // Null when the page does not exist or is of another class; each caller tests for that before
    // using it.
    return qobject_cast<HDDPage *>(window->page(DiskPage));
}

} // namespace

// One client and one simulated fleet serve all the tests, so what a test saves on a device is
// still there for the next one. Each test waits for its device, works inside the
// openRemoteConfig() callback, and judges the outcome after the dialog has returned.
class TestScenarioRemoteConfig : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test calls this after every test function and every data row, while cleanupTestCase()
    // runs once at the end.
    void cleanup() { m_client.saveShotsIfFailed(); }
    void cleanupTestCase() { m_client.finish(); }

    void diskChoiceSavedAndReadBack();
    void saveFailureSaysWhy_data();
    void saveFailureSaysWhy();
    void categoriesByKind_data();
    void categoriesByKind();

private:
    // Null until the page exists as a Widget_MainView; initTestCase() waits for that, and the
    // tests then rely on it.
    Widget_MainView *livePage() const
    {
        return qobject_cast<Widget_MainView *>(m_client.page(ViewType::MainView));
    }
    int deviceOverwrite(const QString &device);

    ScenarioClient m_client;
};

void TestScenarioRemoteConfig::initTestCase()
{
    // The fleet is started before the client. A failure in this function makes Qt Test skip all
    // the tests.
    QVERIFY2(m_client.startFleet(), qPrintable(m_client.error()));
    QVERIFY2(m_client.start(), qPrintable(m_client.error()));
    QVERIFY(m_client.clickTile(Widget_ControlPanel::Tile::MainView));
    QTRY_VERIFY(livePage() && livePage()->isVisible());
}

// Asks the simulated device itself, not the client, so the answer shows what really reached it.
int TestScenarioRemoteConfig::deviceOverwrite(const QString &device)
{
    const QJsonObject reply =
        m_client.fleet().command({{"cmd", "param"}, {"device", device}, {"id", 503}});
    const QByteArray head = QByteArray::fromBase64(reply.value("head").toString().toLatin1());
    // The value is the fifth byte of the decoded head. The cast to quint8 keeps a byte such as 200
    // from turning negative, and a shorter reply gives -1, which no combo entry has as its index.
    return head.size() > 4 ? quint8(head.at(4)) : -1;
}

void TestScenarioRemoteConfig::diskChoiceSavedAndReadBack()
{
    QTRY_VERIFY_WITH_TIMEOUT(deviceReady(livePage(), "Demo DVR"), OnlineTimeoutMs);
    int chosen = -1;
    bool checked = false;
    // The callback returns an int, so it cannot use QVERIFY, whose failure path is a plain return.
    // It leaves its findings in the captured variables instead, and their starting values make the
    // checks below fail if it gives up early.
    QVERIFY(m_client.openRemoteConfig("Demo DVR", [&](Dialog_Base *dialog) {
        dialog->show();
        auto *window = qobject_cast<RemoteSetWidget *>(dialog->contentWidget());
        HDDPage *page = window ? diskPage(window) : nullptr;
        if (!page || window->shownIndex() != DiskPage)
            return int(RESULT_CANCEL);
        // The demo DVR's two disks, as devsim plays them.
        QTableWidget *table = page->diskTable();
        if (table->rowCount() != 2 || table->item(0, 2)->text() != QLatin1String("1000G"))
            return int(RESULT_CANCEL);
        ComboBox *combo = page->overwriteBox();
        // The next entry, wrapping at the end: with three entries, index 0 gives 1 and index 2
        // gives 0. The choice therefore always differs from the current one when there is more
        // than one entry.
        chosen = (combo->currentIndex() + 1) % combo->count();
        combo->setFocus();
        // The key must land on the entry computed above: Home for the wrap to 0, Down for the step
        // to the next.
        QTest::keyClick(combo, chosen == 0 ? Qt::Key_Home : Qt::Key_Down);
        // A click on a disabled button does nothing, so the edit must have enabled Save first.
        if (!QTest::qWaitFor([&] { return window->saveButton()->isEnabled(); }, ChildHangMs))
            return int(RESULT_CANCEL);
        QTest::mouseClick(window->saveButton(), Qt::LeftButton);
        const QString confirmed = languageText(613) + u' ' + languageText(649);
        checked = QTest::qWaitFor(
            [&] { return window->statusLabel()->text() == confirmed; }, 10000);
        return int(RESULT_ACCEPTED);
    }));
    QVERIFY(checked);
    QCOMPARE(deviceOverwrite("Demo DVR"), chosen);

    int shown = -1;
    // A second dialog is opened, so the index shown cannot be left over from the widgets edited
    // above.
    QVERIFY(m_client.openRemoteConfig("Demo DVR", [&](Dialog_Base *dialog) {
        auto *window = qobject_cast<RemoteSetWidget *>(dialog->contentWidget());
        HDDPage *page = window ? diskPage(window) : nullptr;
        shown = page ? page->overwriteBox()->currentIndex() : -1;
        return int(RESULT_ACCEPTED);
    }));
    QCOMPARE(shown, chosen);
}

void TestScenarioRemoteConfig::saveFailureSaysWhy_data()
{
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<QJsonObject>("mend");
    QTest::addColumn<bool>("offline");
    QTest::addColumn<int>("reason");
    QTest::addColumn<bool>("saveAll");
    // Save and Save All alike; devsim answers a refused write with status 4.
    for (const bool saveAll : {false, true}) {
        // The suffix keeps row names apart, as in "refused" and "refused, Save All".
        const char *button = saveAll ? ", Save All" : "";
        // Only parameter 503 is refused, the one deviceOverwrite() reads.
        QTest::addRow("refused%s", button)
            << QJsonObject{{"cmd", "refuseWrites"}, {"id", 503}, {"on", true}}
            << QJsonObject{{"cmd", "refuseWrites"}, {"id", 503}, {"on", false}} << false << 94012
            << saveAll;
        QTest::addRow("offline%s", button)
            << QJsonObject{{"cmd", "stop"}} << QJsonObject{{"cmd", "start"}} << true << 94010
            << saveAll;
        // Here offline is false, so the test clicks at once instead of waiting for the client to
        // notice that the device is gone.
        QTest::addRow("no answer%s", button)
            << QJsonObject{{"cmd", "freeze"}, {"on", true}}
            << QJsonObject{{"cmd", "freeze"}, {"on", false}} << false << 94011 << saveAll;
    }
}

void TestScenarioRemoteConfig::saveFailureSaysWhy()
{
    QFETCH(QJsonObject, fault);
    QFETCH(QJsonObject, mend);
    QFETCH(bool, offline);
    QFETCH(int, reason);
    QFETCH(bool, saveAll);
    const QString action = languageText(saveAll ? 614 : 613);
    QTRY_VERIFY_WITH_TIMEOUT(deviceReady(livePage(), Dvr), OnlineTimeoutMs);
    // Read afresh for each row, because earlier tests may have left any value on the device.
    const int before = deviceOverwrite(Dvr);
    QString status;
    bool saveOffered = false;
    QVERIFY(m_client.openRemoteConfig(Dvr, [&](Dialog_Base *dialog) {
        dialog->show();
        auto *window = qobject_cast<RemoteSetWidget *>(dialog->contentWidget());
        HDDPage *page = window ? diskPage(window) : nullptr;
        if (!page || window->shownIndex() != DiskPage)
            return int(RESULT_CANCEL);
        ComboBox *combo = page->overwriteBox();
        combo->setFocus();
        // Any other entry will do, as the save only needs a change: the last entry goes Home, the
        // others step Down.
        QTest::keyClick(combo, combo->currentIndex() + 1 == combo->count() ? Qt::Key_Home
                                                                           : Qt::Key_Down);
        if (!QTest::qWaitFor([&] { return window->saveButton()->isEnabled(); }))
            return int(RESULT_CANCEL);
        // The fault comes after the page is loaded and edited, so it hits the save alone. The rows
        // leave the device name out, and it is added here.
        fault["device"] = Dvr;
        m_client.fleet().command(fault);
        // The client must already show the device as offline, or the save could end with the
        // reason for a missing answer instead.
        if (offline && !QTest::qWaitFor([&] { return !online(livePage(), Dvr); }, OnlineTimeoutMs))
            return int(RESULT_CANCEL);
        QPushButton *button = saveAll ? window->saveAllButton() : window->saveButton();
        // Noted before the click, since saving may change the button's state.
        saveOffered = button->isEnabled();
        QTest::mouseClick(button, Qt::LeftButton);
        // Save All says how it went once its confirmation time is over.
        const QString saving = action + u',' + languageText(652);
        // If the progress text never goes away, status stays empty and the comparison below fails.
        if (QTest::qWaitFor([&] { return window->statusLabel()->text() != saving; }, ChildHangMs))
            status = window->statusLabel()->text();
        mend["device"] = Dvr;
        m_client.fleet().command(mend);
        return int(RESULT_ACCEPTED);
    }));
    QVERIFY(saveOffered);
    // The reason text has a placeholder that takes the name of the button's action, so one text
    // serves both Save and Save All.
    QCOMPARE(status, languageText(reason).arg(action));
    // The device kept its value.
    QTRY_VERIFY_WITH_TIMEOUT(online(livePage(), Dvr), OnlineTimeoutMs);
    QCOMPARE(deviceOverwrite(Dvr), before);
}

void TestScenarioRemoteConfig::categoriesByKind_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("capture");
    QTest::addColumn<QString>("choice");
    QTest::newRow("DVR") << "Demo DVR" << false << languageText(161);
    QTest::newRow("NVR") << "Demo NVR" << true << languageText(161);
    QTest::newRow("camera") << "Demo Camera-1" << false << "SD Card Overwrite";
}

void TestScenarioRemoteConfig::categoriesByKind()
{
    QFETCH(QString, device);
    QFETCH(bool, capture);
    QFETCH(QString, choice);
    QTRY_VERIFY_WITH_TIMEOUT(deviceReady(livePage(), device), OnlineTimeoutMs);
    // Neither 0 nor 1, so a callback that gave up early matches no row's expectation.
    int captureShown = -1;
    QString choiceLabel;
    QVERIFY(m_client.openRemoteConfig(device, [&](Dialog_Base *dialog) {
        auto *window = qobject_cast<RemoteSetWidget *>(dialog->contentWidget());
        if (!window)
            return int(RESULT_CANCEL);
        // This callback does not show the dialog itself, and isVisible() is false for any button
        // in an unshown window. isHidden() tells whether the button itself was hidden.
        captureShown = !window->categoryList()->categoryButton(CaptureCategory)->isHidden();
        if (HDDPage *page = diskPage(window))
            choiceLabel = page->choiceLabel();
        return int(RESULT_ACCEPTED);
    }));
    QCOMPARE(captureShown, int(capture));
    QCOMPARE(choiceLabel, choice);
}

OCELLUS_SCENARIO_MAIN(TestScenarioRemoteConfig)

#include "tst_scenario_remoteconfig.moc"
