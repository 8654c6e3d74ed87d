// The device page on an emulated fleet: which buttons a user may press for
// which selection, what modify does to the remote button, adding found
// devices, deleting only on Yes, and remote configuration of an offline
// device.
#include "devicepagesfixture.h"
#include "support/hangguard.h"

#include "devices/widget_devicemanagement.h"
#include "mediaui/remoteconfigopener.h"
#include "remoteconfig/remoteconfigdialogbase.h"
#include "remoteconfig/remoteconfigrun.h"
#include "support/testhome.h"
#include "widgets/lutableview.h"
#include "widgets/widget_confirmbox.h"

#include <QItemSelectionModel>
#include <QPushButton>
#include <QSignalSpy>

using namespace DevicePages;
using namespace GroupsFixture;

namespace {

// "1" per enabled button: modify, delete, remote.
QString states(const Widget_DeviceManagement &page)
{
    // The order of the names fixes the order of the digits, so the expected strings in
    // buttonStates_data() depend on it: "110" means modify and delete are enabled and remote is
    // not.
    QString s;
    for (const char *name : {"m_pBtnModify", "m_pBtnDelete", "m_pBtnRemote"})
        s += formButton(page, name)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

// The position in the model's device list serves as the table row, which holds as long as the
// table shows the devices in model order. A device that is not in the list gives -1.
int rowOf(const QString &name)
{
    return int(Service::getDevicesModel()->devices().indexOf(deviceNamed(name)));
}

// Replaces the selection by the named devices. The old choice is cleared first, so an empty list
// leaves nothing selected, and the last name given ends up as the current row.
void select(Widget_DeviceManagement &page, const QStringList &names)
{
    LuTableView *table = page.deviceTable();
    table->clearSelection();
    for (const QString &name : names) {
        const QModelIndex index = table->model()->index(rowOf(name), 0);
        // Select without Clear keeps the rows chosen in earlier rounds, so two names give two
        // selected rows. Rows widens the choice to the full row, which selectedRows() needs in
        // order to count it.
        table->selectionModel()->setCurrentIndex(index, QItemSelectionModel::Select |
                                                            QItemSelectionModel::Rows);
    }
}

} // namespace

// One emulated fleet serves all tests, while init() writes the device rows anew before each test
// and each data row. The tests call startModels() themselves, so they can still change the rows
// before the models start.
class TestDevicePage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void buttonStates_data();
    void buttonStates();
    void userChangeClearsTheChoice();
    void modifyAndRemote_data();
    void modifyAndRemote();
    void addFoundDevices();
    void deleteOnlyOnYes_data();
    void deleteOnlyOnYes();
    void remoteConfiguration_data();
    void remoteConfiguration();

private:
    DevsimFixture m_devsim;
};

void TestDevicePage::initTestCase()
{
    // The client installs it at start-up.
    RemoteConfigOpener::install(&runRemoteConfig);
    // The nvr joins the fleet but gets no row in init(), so it is a device the client does not
    // know until addFoundDevices() adds it.
    const QString error =
        startPagesFleet(&m_devsim, {fleetDevice("nvr", "nvr", {{"channels", 8}})});
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestDevicePage::cleanupTestCase()
{
    endPagesFleet();
}

void TestDevicePage::init()
{
    reset();
    Service::getSettings()->clearEditionFlags();
    // Answers and toasts are left over from the previous test unless they are emptied here, and a
    // later comparison of toasts would then see foreign ones.
    prompt().answer = {};
    takeToasts();
    login(LUUser::SuperUser);
    for (const char *name : {"dvr", "cam"}) {
        const QString device = QString::fromLatin1(name);
        const qint64 id = addDevice(device, QStringLiteral("127.0.0.1"), m_devsim.port(device), 4);
        // addDevice() is given no password, so it is written straight into the row. Without the
        // fleet's password the waits for Online in the tests could not succeed.
        exec(QStringLiteral("UPDATE TDevice SET Password = ? WHERE ID = ?"), {FleetPassword, id});
    }
    // Never answers: stays offline.
    addDevice(QStringLiteral("gone"), QStringLiteral("127.0.0.1"), 1, 4);
}

void TestDevicePage::cleanup()
{
    // The nvr is listed although init() adds no row for it, because addFoundDevices() does. The
    // check makes a failed ending count as a failure of the test that just ran.
    QVERIFY(endPageTest(m_devsim, {"dvr", "cam", "nvr"}));
}

// Rights x selection x login state -> modify, delete, remote.
void TestDevicePage::buttonStates_data()
{
    // Together the rows pin down three rules: modify needs the device right and exactly one
    // device, delete needs the device right and at least one, and remote needs the configuration
    // right and exactly one online device. Hence two devices give "010" with all rights and "000"
    // without the device right.
    QTest::addColumn<bool>("deviceRight");
    QTest::addColumn<bool>("configRight");
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QString>("enabled");
    QTest::newRow("nothing selected") << true << true << QStringList{} << "000";
    QTest::newRow("one online") << true << true << QStringList{"dvr"} << "111";
    QTest::newRow("one offline") << true << true << QStringList{"gone"} << "110";
    QTest::newRow("two") << true << true << QStringList{"dvr", "cam"} << "010";
    QTest::newRow("one online, may not configure") << true << false << QStringList{"dvr"} << "110";
    QTest::newRow("no device right, one online") << false << true << QStringList{"dvr"} << "001";
    QTest::newRow("no device right, two") << false << true << QStringList{"dvr", "cam"} << "000";
}

void TestDevicePage::buttonStates()
{
    QFETCH(bool, deviceRight);
    QFETCH(bool, configRight);
    QFETCH(QStringList, selected);
    QFETCH(QString, enabled);
    startModels();
    // Logins finish in the background. The page is built after both devices are online, otherwise
    // the "one online" rows could find remote still disabled.
    for (const char *name : {"dvr", "cam"})
        QTRY_COMPARE_WITH_TIMEOUT(deviceNamed(QString::fromLatin1(name))->getLoginState(),
                                  int(LUDevice::Online), 10000);
    // Replaces the super user from init() by one with the rights of this data row, before the page
    // is built and reads them. The two middle arguments stay the same for all rows.
    loginWith(deviceRight, true, false, configRight);
    Widget_DeviceManagement page;
    // Before any selection the three buttons are off whatever the rights are, whereas adding and
    // searching need no selection and follow the device right alone.
    QCOMPARE(states(page), QStringLiteral("000"));
    QCOMPARE(formButton(page, "m_pBtnAdd")->isEnabled(), deviceRight);
    QCOMPARE(formButton(page, "m_pBtnOnlineDevice")->isEnabled(), deviceRight);
    select(page, selected);
    QCOMPARE(states(page), enabled);
}

void TestDevicePage::userChangeClearsTheChoice()
{
    startModels();
    Widget_DeviceManagement page;
    select(page, {"dvr", "cam"});
    QCOMPARE(states(page), QStringLiteral("010"));
    // The new user keeps the device right, so modify and delete go off below because the selection
    // is gone and not because a right is missing. The user must be in place before the change is
    // announced.
    loginWith(true, true);
    announceUserChange();
    QVERIFY(page.deviceTable()->selectionModel()->selectedRows().isEmpty());
    // The first two digits are modify and delete; the state of remote is not part of this check.
    QCOMPARE(states(page).left(2), QStringLiteral("00"));
}

// Remote stays usable after a modify only when the device was online and
// its credentials did not change; otherwise it waits for the new login.
void TestDevicePage::modifyAndRemote_data()
{
    // The second flag matters in the wrong-password row alone: modifyAndRemote() returns before
    // using it when remote is already enabled or the device is not dvr.
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("remoteAfterDialog");
    QTest::addColumn<bool>("remoteAfterLogin");
    QTest::newRow("online, only the name changed") << "dvr"
                                                   << "admin" << FleetPassword << true << true;
    QTest::newRow("online, wrong password") << "dvr"
                                            << "admin"
                                            << "wrong" << false << false;
    QTest::newRow("offline device") << "gone"
                                    << "admin" << FleetPassword << false << false;
}

void TestDevicePage::modifyAndRemote()
{
    QFETCH(QString, device);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, remoteAfterDialog);
    QFETCH(bool, remoteAfterLogin);
    startModels();
    QTRY_COMPARE_WITH_TIMEOUT(deviceNamed(QStringLiteral("dvr"))->getLoginState(),
                              int(LUDevice::Online), 10000);
    Widget_DeviceManagement page;
    select(page, {device});
    // The handler must be in place before the click, since it answers the dialog while click() is
    // still running. By the next line the dialog is closed and its title recorded.
    Dialogs dialogs({[&](Dialog_Base *d) {
        return submit(d, device + QStringLiteral("-renamed"), QString(), -1, user, password);
    }});
    formButton(page, "m_pBtnModify")->click();
    QCOMPARE(dialogs.titles, texts({942}));
    // Finding the device under its new name shows that the change reached the model, and the check
    // keeps a null pointer away from the signal spy below.
    LUDevice *modified = deviceNamed(device + QStringLiteral("-renamed"));
    QVERIFY(modified);
    QCOMPARE(formButton(page, "m_pBtnRemote")->isEnabled(), remoteAfterDialog);
    // With remote enabled there is no new login to wait for, and "gone" never answers, so waiting
    // for it would just run into the time limit.
    if (remoteAfterDialog || device != QLatin1String("dvr"))
        return;
    // The login with the new credentials reports back.
    QSignalSpy login(modified, &LUDevice::loginSuccessful);
    // The signal is awaited although the password is wrong, so its arrival must not be read as
    // proof of good credentials: remote has to stay disabled after it.
    QVERIFY(login.wait(DeviceHangMs));
    QCOMPARE(formButton(page, "m_pBtnRemote")->isEnabled(), remoteAfterLogin);
}

// Three found devices, one user name and password typed once.
void TestDevicePage::addFoundDevices()
{
    // Removing the rows before the models start leaves "gone" as the sole known device, so all
    // three found devices are new to the client.
    exec(QStringLiteral("DELETE FROM TDevice WHERE Name IN ('dvr', 'cam')"));
    startModels();
    Widget_DeviceManagement fresh;
    const QList<quint16> ports{m_devsim.port(QStringLiteral("nvr")),
                               m_devsim.port(QStringLiteral("dvr")),
                               m_devsim.port(QStringLiteral("cam"))};
    // Handlers answer the dialogs in the order they open: first the choice among the found
    // devices, then the shared user name and password. The devices are picked by port because they
    // share the address 127.0.0.1.
    Dialogs dialogs({[&ports](Dialog_Base *d) { return chooseFound(d, ports); },
                     [](Dialog_Base *d) {
                         return submit(d, QString(), QString(), -1, QStringLiteral("admin"),
                                       FleetPassword);
                     }});
    formButton(fresh, "m_pBtnOnlineDevice")->click();
    QCOMPARE(dialogs.titles, texts({944, 937}));
    QStringList expected{QStringLiteral("gone")};
    for (quint16 port : ports)
        expected << QStringLiteral("127.0.0.1:%1").arg(port);
    QCOMPARE(deviceNames(), expected);
    for (const LUDevice *d : Service::getDevicesModel()->devices()) {
        if (d->Name == QLatin1String("gone"))
            continue;
        QCOMPARE(d->User, QStringLiteral("admin"));
        QCOMPARE(d->Password, FleetPassword);
    }
}

void TestDevicePage::deleteOnlyOnYes_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("Cancel") << int(RESULT_CANCEL) << QStringList{"dvr", "cam", "gone"};
    // -2 is this test's own marker, which makes the handler in deleteOnlyOnYes() close the dialog
    // instead of returning an answer.
    QTest::newRow("title bar closed") << -2 << QStringList{"dvr", "cam", "gone"};
    QTest::newRow("Yes") << int(RESULT_YES) << QStringList{"cam"};
}

void TestDevicePage::deleteOnlyOnYes()
{
    QFETCH(int, answer);
    QFETCH(QStringList, left);
    startModels();
    Widget_DeviceManagement page;
    select(page, {"dvr", "gone"});
    Dialogs dialogs({[answer](Dialog_Base *d) {
        if (answer == -2) {
            // Closing the dialog and passing on its own result lets the page see what the dialog
            // itself reports, not a value made up by the test.
            d->close();
            return d->result();
        }
        return answer;
    }});
    formButton(page, "m_pBtnDelete")->click();
    // Two devices are selected, yet a single title is expected: one question covers the whole
    // selection.
    QCOMPARE(dialogs.titles, texts({944}));
    QCOMPARE(dialogs.contents, QStringList{"Widget_ConfirmBox"});
    QCOMPARE(deviceNames(), left);
}

void TestDevicePage::remoteConfiguration_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QStringList>("toasts");
    QTest::addColumn<QStringList>("opened");
    QTest::newRow("online: opens") << "dvr" << QStringList{} << QStringList{"dvr"};
    QTest::newRow("offline: 945") << "gone" << texts({945}) << QStringList{};
}

// Calls the slot directly instead of clicking, because the button is disabled for an offline
// device and a click on it would do nothing. The slot must then refuse by itself, with a toast and
// without a dialog.
void TestDevicePage::remoteConfiguration()
{
    QFETCH(QString, device);
    QFETCH(QStringList, toasts);
    QFETCH(QStringList, opened);
    startModels();
    QTRY_COMPARE_WITH_TIMEOUT(deviceNamed(QStringLiteral("dvr"))->getLoginState(),
                              int(LUDevice::Online), 10000);
    QStringList got;
    // Stands in for running a dialog, so nothing blocks. Each dialog is answered with Cancel, and
    // those for remote configuration leave their device's name in the list.
    Dialog_Base::setExecHook([&got](Dialog_Base *d) {
        if (auto *config = qobject_cast<RemoteConfigDialogBase *>(d))
            got << config->device()->Name;
        return int(RESULT_CANCEL);
    });
    Widget_DeviceManagement page;
    select(page, {device});
    // Drops toasts raised while the models started or the row was selected, so the comparison sees
    // those of the slot alone.
    takeToasts();
    // The slot asks again: the button may be stale.
    page.remoteConfiguration();
    QCOMPARE(takeToasts(), toasts);
    QCOMPARE(got, opened);
}

OCELLUS_TEST_MAIN(TestDevicePage)
#include "tst_devicepage.moc"
