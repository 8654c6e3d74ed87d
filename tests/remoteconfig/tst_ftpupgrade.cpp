// The FTP upgrade dialog: its rows and ticks against stand-in devices, then
// against an emulated device with new firmware: the status report lists the
// device, Start runs its upgrade to the end, going offline removes it; and
// the online upgrade page's answer box under the edition that asks.
#include "remoteconfigfixture.h"

#include "core/settings.h"
#include "device/deviceevents.h"
#include "remoteconfig/framework/remotesetwidget.h"
#include "remoteconfig/remoteconfigdialogbase.h"
#include "remoteconfig/advanced/autoupgradepage.h"
#include "remoteconfig/advanced/ftpupgradedialog.h"
#include "support/testhome.h"
#include "widgets/dialog_base.h"
#include "widgets/widget_confirmbox.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace RemoteConfigTest;

namespace {

// Information bytes of a device that takes part in FTP upgrades.
const QJsonObject FtpUpgradeInfo{{"231", 0x40}, {"173", 1}};

QString statusOf(Widget_Ftp_Upgrade *dialog, int row)
{
    QTableWidgetItem *item = dialog->table()->item(row, 4);
    return item ? item->text() : QString();
}

void tick(Widget_Ftp_Upgrade *dialog, int row, bool on)
{
    dialog->table()->item(row, 0)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

} // namespace

class TestFtpUpgrade : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    // Runs first: nothing has created the dialog yet.
    void departureCreatesNoDialog();
    void rowsFollowTicksAndDepartures();
    void statusTexts_data();
    void statusTexts();
    void reportedDeviceUpgradesToTheEnd();
    void upgradeAskedByTheDeviceStartsAtOnce();
    void answerOfTheOnlineUpgradePage_data();
    void answerOfTheOnlineUpgradePage();

private:
    LUDevice *standIn(qint64 id, const QString &name);
    void clearDialog();

    DevsimFixture m_devsim;
    std::unique_ptr<LUDevice> m_dvr;
    QList<std::shared_ptr<LUDevice>> m_standIns;
};

void TestFtpUpgrade::initTestCase()
{
    initClient();
    const QString error = startRemoteFleet(
        &m_devsim, {fleetDevice("dvr", "dvr", {{"upgradeAvailable", true}, {"infoBytes", FtpUpgradeInfo}}),
                    fleetDevice("nvr", "nvr", {{"channels", 4}})});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The client's own wiring, for the life of this test object.
    connectFtpUpgradeDialog(this);
}

void TestFtpUpgrade::cleanupTestCase()
{
    m_dvr.reset();
    DevCleanup();
}

void TestFtpUpgrade::cleanup()
{
    Dialog_Base::setExecHook({});
    Settings::instance()->clearEditionFlags();
    setFtpUpgradePopupEnabled(false);
    m_devsim.ok({{"cmd", "upgradeState"}, {"device", "dvr"}, {"state", -1}, {"push", false}});
    if (hasFtpUpgradeDialog())
        clearDialog();
}

LUDevice *TestFtpUpgrade::standIn(qint64 id, const QString &name)
{
    auto device = std::make_shared<LUDevice>();
    device->ID = id;
    device->Name = name;
    device->Address = QStringLiteral("127.0.0.%1").arg(id);
    device->Port = quint16(9000 + id);
    m_standIns << device;
    return device.get();
}

void TestFtpUpgrade::clearDialog()
{
    Widget_Ftp_Upgrade *dialog = ftpUpgradeDialog();
    for (const auto &d : m_standIns)
        dialog->removeDevice(d.get(), 0, 0, true);
    if (m_dvr)
        dialog->removeDevice(m_dvr.get(), 0, 0, true);
    QCOMPARE(dialog->entryCount(), 0);
}

void TestFtpUpgrade::departureCreatesNoDialog()
{
    QVERIFY(!hasFtpUpgradeDialog());
    LUDevice *d = standIn(1, QStringLiteral("one"));
    QVERIFY(!updateFtpUpgradeState(d, 0, 0, true));
    QVERIFY(!hasFtpUpgradeDialog());
    // A progress report does create it, and is ignored for a device not listed.
    updateFtpUpgradeState(d, 1, 40, false);
    QVERIFY(hasFtpUpgradeDialog());
    QCOMPARE(ftpUpgradeDialog()->entryCount(), 0);
}

void TestFtpUpgrade::rowsFollowTicksAndDepartures()
{
    Widget_Ftp_Upgrade *dialog = ftpUpgradeDialog();
    LUDevice *a = standIn(11, QStringLiteral("north"));
    LUDevice *b = standIn(12, QStringLiteral("south"));
    LUDevice *c = standIn(13, QStringLiteral("east"));
    addFtpUpgradeDevice(a);
    addFtpUpgradeDevice(b);
    addFtpUpgradeDevice(b); // listed already
    addFtpUpgradeDevice(c);
    QCOMPARE(dialog->entryCount(), 3);
    QCOMPARE(dialog->table()->rowCount(), 3);
    QCOMPARE(dialog->table()->item(1, 1)->text(), QStringLiteral("south"));
    QCOMPARE(dialog->table()->item(1, 2)->text(), QStringLiteral("127.0.0.12"));
    QCOMPARE(dialog->table()->item(1, 3)->text(), QStringLiteral("9012"));
    QCOMPARE(statusOf(dialog, 1), text(1479));

    tick(dialog, 1, true);
    QVERIFY(!dialog->isChecked(a));
    QVERIFY(dialog->isChecked(b));
    QVERIFY(!dialog->isChecked(c));

    // Offline devices get no command but count as started: their rows stay
    // ticked.
    dialog->startButton()->click();
    QVERIFY(dialog->isSent(b));
    QVERIFY(!dialog->isSent(a));
    QVERIFY(dialog->startButton()->isEnabled());
    tick(dialog, 1, false);
    QCOMPARE(dialog->table()->item(1, 0)->checkState(), Qt::Checked);
    QVERIFY(dialog->isChecked(b));
    tick(dialog, 0, true);
    tick(dialog, 0, false);
    QVERIFY(!dialog->isChecked(a));

    // The first device leaves: the others move up and keep their entries.
    updateFtpUpgradeState(a, 0, 0, true);
    QCOMPARE(dialog->entryCount(), 2);
    QCOMPARE(dialog->table()->rowCount(), 2);
    QCOMPARE(dialog->rowOf(b), 0);
    QCOMPARE(dialog->rowOf(c), 1);
    QCOMPARE(dialog->table()->item(1, 1)->text(), QStringLiteral("east"));
    updateFtpUpgradeState(c, 1, 57, false);
    QCOMPARE(statusOf(dialog, 1), QStringLiteral("57%"));
    QCOMPARE(statusOf(dialog, 0), text(1479));
    // The sent mark moved with its row.
    tick(dialog, 0, false);
    QCOMPARE(dialog->table()->item(0, 0)->checkState(), Qt::Checked);
}

void TestFtpUpgrade::statusTexts_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("percent");
    QTest::addColumn<QString>("shown");
    QTest::newRow("running") << 1 << 57 << "57%";
    QTest::newRow("done") << 0 << 100 << text(649);
    QTest::newRow("finished") << 2 << 0 << text(649);
    QTest::newRow("failed") << 3 << 20 << text(650);
    QTest::newRow("unknown") << 9 << 0 << text(650);
}

void TestFtpUpgrade::statusTexts()
{
    QFETCH(int, state);
    QFETCH(int, percent);
    QFETCH(QString, shown);
    LUDevice *d = standIn(21, QStringLiteral("west"));
    addFtpUpgradeDevice(d);
    updateFtpUpgradeState(d, state, percent, false);
    QCOMPARE(statusOf(ftpUpgradeDialog(), ftpUpgradeDialog()->rowOf(d)), shown);
}

void TestFtpUpgrade::reportedDeviceUpgradesToTheEnd()
{
    m_dvr = loggedIn(m_devsim, "dvr");
    QVERIFY(m_dvr);
    QVERIFY(m_dvr->ftpUpgrade);
    Widget_Ftp_Upgrade *dialog = ftpUpgradeDialog();
    int poppedUp = 0;
    Dialog_Base::setExecHook([&poppedUp](Dialog_Base *d) {
        poppedUp += qobject_cast<Widget_Ftp_Upgrade *>(d->contentWidget()) != nullptr;
        return 0;
    });
    setFtpUpgradePopupEnabled(true);
    // The device answers with a status report that offers new firmware:
    // the dialog lists it and pops up.
    DevSimpleCmd(m_dvr->getSession(), 610, 890, 0, 0);
    QTRY_COMPARE_WITH_TIMEOUT(dialog->rowOf(m_dvr.get()), 0, 15000);
    QTRY_COMPARE_WITH_TIMEOUT(poppedUp, 1, 5000);
    const int row = dialog->rowOf(m_dvr.get());
    tick(dialog, row, true);
    dialog->startButton()->click();
    QVERIFY(dialog->isSent(m_dvr.get()));
    // The device counts up in reports and ends with success.
    QTRY_COMPARE_WITH_TIMEOUT(statusOf(dialog, row), text(649), 20000);

    // Going offline takes the device off the list and hides the dialog.
    dialog->window()->show();
    m_dvr->logout(false);
    QCOMPARE(dialog->entryCount(), 0);
    QVERIFY(!dialog->window()->isVisible());
    m_dvr.reset();
}

void TestFtpUpgrade::upgradeAskedByTheDeviceStartsAtOnce()
{
    // A device that says to upgrade now is started even though it was not
    // listed before: the row is ticked and the command goes out.
    m_dvr = loggedIn(m_devsim, "dvr");
    QVERIFY(m_dvr);
    emit DeviceEvents::instance()->ftpUpgradeOffered(m_dvr.get(), true);
    Widget_Ftp_Upgrade *dialog = ftpUpgradeDialog();
    QVERIFY(dialog->isSent(m_dvr.get()));
    QCOMPARE(dialog->table()->item(dialog->rowOf(m_dvr.get()), 0)->checkState(), Qt::Checked);
    QTRY_COMPARE_WITH_TIMEOUT(statusOf(dialog, dialog->rowOf(m_dvr.get())), text(649), 20000);
    m_dvr->logout(false);
    m_dvr.reset();
}

void TestFtpUpgrade::answerOfTheOnlineUpgradePage_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("listed");
    const QString available = QStringLiteral("New firmware update is available ! Do you want to upgrade?");
    QTest::newRow("available, yes adds the device") << 1 << true << available << true;
    QTest::newRow("available, cancel adds nothing") << 1 << false << available << false;
    QTest::newRow("upgrading") << 2 << true << "Remote upgrading..." << false;
    QTest::newRow("upgrade now: the latest") << 5 << true << "The current version is the latest." << false;
    QTest::newRow("nothing new") << 0 << true << "The current version is the latest." << false;
}

void TestFtpUpgrade::answerOfTheOnlineUpgradePage()
{
    QFETCH(int, state);
    QFETCH(bool, yes);
    QFETCH(QString, message);
    QFETCH(bool, listed);
    Settings::instance()->setEditionFlag(18, true);
    m_devsim.ok({{"cmd", "upgradeState"}, {"device", "dvr"}, {"state", state}, {"push", false}});
    m_dvr = loggedIn(m_devsim, "dvr");
    QVERIFY(m_dvr);
    QStringList asked;
    Dialog_Base::setExecHook([&asked, yes](Dialog_Base *d) {
        if (auto *box = qobject_cast<Widget_ConfirmBox *>(d->contentWidget())) {
            asked << box->messageLabel()->text();
            (yes ? box->yesButton() : box->cancelButton())->click();
        }
        return d->result();
    });
    {
        RemoteConfigDialogBase window(m_dvr.get());
        window.remoteSetWidget()->openPage(34);
        auto *page = qobject_cast<AutoUpgrade *>(window.remoteSetWidget()->page(34));
        QVERIFY(page);
        page->detectButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(asked.size(), 1, 15000);
        QCOMPARE(asked.first(), message);
        // Under this edition only the operator's yes lists the device.
        QCOMPARE(hasFtpUpgradeDialog() && ftpUpgradeDialog()->rowOf(m_dvr.get()) >= 0, listed);
    }
    // The page went with its window: later reports reach nobody.
    QVERIFY(!m_dvr->upgradeChecker);
    m_dvr->logout(false);
    m_dvr.reset();
}

OCELLUS_TEST_MAIN(TestFtpUpgrade)
#include "tst_ftpupgrade.moc"
