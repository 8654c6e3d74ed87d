// The device import page on an emulated fleet: the first group of a fresh
// database, importing devices and channels into groups, the list following
// the devices model, adding devices by hand and from the LAN, the
// virtual-device dialog's title and check, rights and edition visibility,
// what an item says of a device that does not answer, and the status
// report.
#include "devicepagesfixture.h"

#include "core/settings.h"
#include "data/luclock.h"
#include "data/lucuruserright.h"
#include "data/lugroup.h"
#include "data/lugroupdevice.h"
#include "data/lugroupsmodel.h"
#include "device/deviceblocks.h"
#include "device/devicecustomevents.h"
#include "support/ludevicetestaccess.h"
#include "devices/addresskinds.h"
#include "devices/groupview.h"
#include "devices/statusreportrun.h"
#include "devices/widget_device_item.h"
#include "devices/widget_device_item_titlebar.h"
#include "devices/widget_device_items.h"
#include "devices/widget_wizard_importgroup.h"
#include "distributor/devmsgdistributor.h"
#include "liveview/mainviewtree.h"
#include "liveview/widget_mainview.h"
#include "support/testhome.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

using namespace DevicePages;
using namespace GroupsFixture;

namespace {

// The P2P IDs the emulated devices report to the LAN search.
const QString TenA = QStringLiteral("P2PID00010");
// Ten characters like TenA: the lanDevices rows with two short IDs need both of them at this
// length.
const QString TenB = QStringLiteral("P2PID00020");
// One character longer than TenA and TenB, 5 + 6 = 11 instead of 5 + 5 = 10. The lanDevices rows
// turn on that difference, so a changed ID has to keep its length.
const QString Eleven = QStringLiteral("P2PID000030");

// Compares names in list order and returns the first match. An item without a device is skipped,
// and nullptr means no item carries the name, so tests that dereference the result check it first.
Widget_Device_Item *itemOf(const Widget_Wizard_ImportGroup &page, const QString &name)
{
    for (Widget_Device_Item *item : page.deviceList()->m_DeviceItems) {
        if (item->device() && item->device()->Name == name)
            return item;
    }
    return nullptr;
}

// Names in list order. An item without a device still takes its place as "?", so that a comparison
// shows a surplus item instead of losing it.
QStringList listed(const Widget_Wizard_ImportGroup &page)
{
    QStringList names;
    for (Widget_Device_Item *item : page.deviceList()->m_DeviceItems)
        names << (item->device() ? item->device()->Name : QStringLiteral("?"));
    return names;
}

// Rows count from 0, so {0, 2} selects "Channel 1" and "Channel 3". Each row has to exist, since
// the item is dereferenced unchecked.
void selectRows(Widget_Device_Item *item, const QList<int> &rows)
{
    for (int row : rows)
        item->channelList()->item(row)->setSelected(true);
}

// Clears first, so the edition has exactly the given flags afterwards and {} means none. Without
// the clearing, flags of an earlier data row would add up with the new ones.
void setFlags(const QList<int> &flags)
{
    Settings *settings = Service::getSettings();
    settings->clearEditionFlags();
    for (int flag : flags)
        settings->setEditionFlag(flag, true);
}

} // namespace

// Qt Test runs the private slots as tests in the order they are declared, with init() before and
// cleanup() after every data row; a slot ending in _data supplies the rows of its namesake. The
// emulated fleet lives through the whole run, so a test that stops or freezes one of its devices
// has to bring it back.
class TestImportPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void freshDatabaseGetsTheFirstGroup();
    void import_data();
    void import();
    void importAll_data();
    void importAll();
    void liveViewTreeShowsTheImport();
    void listFollowsTheModel_data();
    void listFollowsTheModel();
    void treeClickPicksTheDevice();
    void addDeviceByHand();
    void refusedDeviceGetsNoItem();
    void lanDevices_data();
    void lanDevices();
    void virtualDeviceDialog();
    void rights_data();
    void rights();
    void editionVisibility_data();
    void editionVisibility();
    void statusReportOfTheOnlineDevices();
    void retriedDeviceReadsWhyAfterStatus();
    void statusReportNamesTheSilentDevice_data();
    void statusReportNamesTheSilentDevice();
    void statusReportRefusals_data();
    void statusReportRefusals();

private:
    // Writes devices of the running fleet to the database. The tests call it before startModels(),
    // so that the models find the devices when they load.
    void configureFleet(const QStringList &names);
    // Devices that never answer: their channel counts stay as stored.
    static void configureOffline(const QStringList &names);
    // Needs started models, as it looks the devices up by name and polls their login state.
    void waitOnline(const QStringList &names);
    DevsimFixture m_devsim;
};

void TestImportPage::initTestCase()
{
    // Two channels each, the count configureFleet() stores for every device but the nvr. The
    // serial is what the LAN search hands back as the device's ID.
    const auto withId = [](const char *name, const QString &serial) {
        return fleetDevice(name, "dvr", {{"channels", 2}, {"serial", serial}});
    };
    // Adds four devices to the fleet: three with a chosen ID and an 8-channel nvr. The tests also
    // ask for the ports of dvr and cam, which are not in this list.
    const QString error = startPagesFleet(
        &m_devsim, {withId("p10a", TenA), withId("p10b", TenB), withId("p11", Eleven),
                    fleetDevice("nvr", "nvr", {{"channels", 8}})});
    // A failure here makes Qt Test skip all the tests, and the message tells what kept the fleet
    // from starting.
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestImportPage::cleanupTestCase()
{
    endPagesFleet();
}

// Every data row starts from the same state: no edition flags, no prepared prompt answer, no
// pending toasts and the super user logged in. Tests of rights or editions change this themselves
// afterwards.
void TestImportPage::init()
{
    reset();
    setFlags({});
    prompt().answer = {};
    // Tests compare the whole list of toasts, so one left over from an earlier row would make them
    // fail.
    takeToasts();
    login(LUUser::SuperUser);
}

void TestImportPage::cleanup()
{
    LUClock::setInstance(nullptr);
    // Objects given to deleteLater() wait for the event loop. Deleting them now keeps widgets of
    // this test from living on into the end check and the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(endPageTest(m_devsim, {"dvr", "cam", "nvr", "p10a", "p10b", "p11"}));
}

// The port comes from the emulator, as it is known only once the fleet runs. The stored channel
// count matches the emulated one: 8 for the nvr, 2 for the others.
void TestImportPage::configureFleet(const QStringList &names)
{
    for (const QString &name : names) {
        const qint64 id = addDevice(name, QStringLiteral("127.0.0.1"), m_devsim.port(name),
                                    name == QLatin1String("nvr") ? 8 : 2);
        // addDevice() is given no password here, so it is written straight into the row; the login
        // to the emulated device depends on it.
        exec(QStringLiteral("UPDATE TDevice SET Password = ? WHERE ID = ?"), {FleetPassword, id});
    }
}

void TestImportPage::configureOffline(const QStringList &names)
{
    // Counts up so that no two devices share an address and port: {"dvr", "cam"} get ports 1 and
    // 2. With 4 stored channels, a whole imported device shows "Channel 1" to "Channel 4".
    int port = 1;
    for (const QString &name : names)
        addDevice(name, QStringLiteral("127.0.0.1"), port++, 4);
}

// The devices are awaited one after another with up to 10 seconds each. The macro evaluates the
// state again on every try, so a login that completes meanwhile is seen.
void TestImportPage::waitOnline(const QStringList &names)
{
    for (const QString &name : names)
        QTRY_COMPARE_WITH_TIMEOUT(deviceNamed(name)->getLoginState(), int(LUDevice::Online), 10000);
}

void TestImportPage::freshDatabaseGetsTheFirstGroup()
{
    startModels();
    // Makes sure that starting the models adds no group, so the one found below comes from
    // building the page.
    QVERIFY(Service::getGroupsModel()->groups().isEmpty());
    {
        Widget_Wizard_ImportGroup page;
        // Group names are followed by their devices in brackets, so "[]" is a group without
        // devices.
        QCOMPARE(treeText(), languageText(1215) + QStringLiteral("[]"));
    }
    // A second page (the wizard's) finds the group and adds none.
    Widget_Wizard_ImportGroup again;
    QCOMPARE(Service::getGroupsModel()->groups().size(), 1);
}

// Two devices marked for import: the first with two of its channel rows
// selected, the second with none (the whole device).
void TestImportPage::import_data()
{
    // A path of names from the root: group, device, channel. Three names also tell import() to
    // create the nvr and its channel, and an empty path stands for no current node.
    QTest::addColumn<QStringList>("current");
    QTest::addColumn<QStringList>("toasts");
    QTest::addColumn<QString>("tree");
    const QString none = QStringLiteral("Yard[]");
    // Rows 0 and 2 of dvr give "Channel 1" and "Channel 3", while cam without a selection brings
    // all four. The toasts are 1207 for each of the two devices, then 1208 once for the end.
    QTest::newRow("a group: two channels, then the whole device")
        << QStringList{"Yard"} << texts({1207, 1207, 1208})
        << "Yard[dvr(Channel 1,Channel 3),cam(Channel 1,Channel 2,Channel 3,Channel 4)]";
    // Both marked devices are refused separately, hence 1210 twice, and Yard stays empty.
    QTest::newRow("no current node: 1210 per listed device")
        << QStringList{} << texts({1210, 1210}) << none;
    // With a channel current the refusal comes once, not per device, and the tree keeps just what
    // the test put there.
    QTest::newRow("a channel: 1210 once")
        << QStringList{"Yard", "nvr", "Channel 1"} << texts({1210}) << "Yard[nvr(Channel 1)]";
}

void TestImportPage::import()
{
    QFETCH(QStringList, current);
    QFETCH(QStringList, toasts);
    QFETCH(QString, tree);
    configureOffline({"dvr", "cam"});
    const qint64 yard = addGroup(QStringLiteral("Yard"), 0);
    // The channel row needs a device that is already in the group. Its port 9 keeps clear of 1 and
    // 2, which configureOffline() has handed out.
    if (current.size() == 3) {
        const qint64 nvr = addDevice(QStringLiteral("nvr"), QStringLiteral("127.0.0.1"), 9, 8);
        addChannel(addGroupDevice(yard, nvr, QStringLiteral("nvr"), 0), QStringLiteral("Channel 1"),
                   0, 0);
    }
    startModels();
    Widget_Wizard_ImportGroup page;
    // An empty path: no current node at all (the tree may have made one).
    page.groupTree()->setCurrentIndex(current.isEmpty() ? QModelIndex() : indexOf(current));
    Widget_Device_Item *dvr = itemOf(page, QStringLiteral("dvr"));
    Widget_Device_Item *cam = itemOf(page, QStringLiteral("cam"));
    QVERIFY(dvr && cam);
    // The mark is set in the field itself, so the test does not depend on how a click on the item
    // changes it.
    dvr->m_bDevIsChecked = true;
    cam->m_bDevIsChecked = true;
    selectRows(dvr, {0, 2});
    // Drops whatever starting the models and building the page reported, leaving the toasts of the
    // click alone.
    takeToasts();
    formButton(page, "m_pImportBtn")->click();
    QCOMPARE(takeToasts(), toasts);
    QCOMPARE(treeText(), tree);
}

void TestImportPage::importAll_data()
{
    QTest::addColumn<QStringList>("devices");
    QTest::addColumn<bool>("groupCurrent");
    QTest::addColumn<QStringList>("toasts");
    QTest::addColumn<QString>("tree");
    // The closing toast 1211 comes even when there was nothing to import; rights() relies on this.
    QTest::newRow("empty list: only the end") << QStringList{} << true << texts({1211}) << "Yard[]";
    QTest::newRow("every device, whatever was chosen")
        << QStringList{"dvr", "cam"} << true << texts({1211})
        << "Yard[dvr(Channel 1,Channel 2,Channel 3,Channel 4),cam(Channel 1,Channel 2,Channel 3,"
           "Channel 4)]";
    // The missing group is reported once for the whole run, unlike the marked import, which
    // reports it for each device.
    QTest::newRow("no group: 1210 once, nothing added")
        << QStringList{"dvr", "cam"} << false << texts({1210}) << "Yard[]";
}

void TestImportPage::importAll()
{
    QFETCH(QStringList, devices);
    QFETCH(bool, groupCurrent);
    QFETCH(QStringList, toasts);
    QFETCH(QString, tree);
    // An empty list configures nothing, which makes the row with the empty device list.
    configureOffline(devices);
    addGroup(QStringLiteral("Yard"), 0);
    startModels();
    Widget_Wizard_ImportGroup page;
    page.groupTree()->setCurrentIndex(groupCurrent ? indexOf({QStringLiteral("Yard")})
                                                   : QModelIndex());
    takeToasts();
    // The button is looked up by this string, so the spelling has to stay the same as the object
    // name in the page.
    formButton(page, "m_pImporAllBtn")->click();
    QCOMPARE(takeToasts(), toasts);
    QCOMPARE(treeText(), tree);
}

// The live view was open before the import: its tree follows the groups
// model, not a copy made when it was built.
void TestImportPage::liveViewTreeShowsTheImport()
{
    configureOffline({"dvr", "cam"});
    addGroup(QStringLiteral("Yard"), 0);
    addGroup(QStringLiteral("Gate"), 1);
    startModels();
    // Built before the import on purpose: its tree can show the new devices only by following the
    // model.
    Widget_MainView liveView;
    Widget_Wizard_ImportGroup page;
    Widget_Device_Item *dvr = itemOf(page, QStringLiteral("dvr"));
    Widget_Device_Item *cam = itemOf(page, QStringLiteral("cam"));
    QVERIFY(dvr && cam);
    dvr->m_bDevIsChecked = true;
    // Rows 1 and 3 are "Channel 2" and "Channel 4", a choice that differs from the whole device
    // imported for cam.
    selectRows(dvr, {1, 3});
    page.groupTree()->setCurrentIndex(indexOf({QStringLiteral("Yard")}));
    formButton(page, "m_pImportBtn")->click();
    // The mark is taken back, or the second import would put dvr into Gate as well.
    dvr->m_bDevIsChecked = false;
    cam->m_bDevIsChecked = true;
    page.groupTree()->setCurrentIndex(indexOf({QStringLiteral("Gate")}));
    formButton(page, "m_pImportBtn")->click();

    // Every row the live view's tree shows, indented by its depth.
    QTreeView *tree = liveView.tree();
    // indexBelow() steps through visible rows only, so a collapsed node would hide its children
    // from the loop.
    tree->expandAll();
    QStringList shown;
    for (QModelIndex at = tree->model()->index(0, 0); at.isValid(); at = tree->indexBelow(at)) {
        int depth = 0;
        // The depth is the number of valid parents. A channel below a device below a group has
        // two, which gives four spaces.
        for (QModelIndex up = at.parent(); up.isValid(); up = up.parent())
            ++depth;
        shown << QString(2 * depth, QLatin1Char(' ')) + at.data().toString();
    }
    QCOMPARE(shown,
             (QStringList{"Yard", "  dvr", "    Channel 2", "    Channel 4", "Gate", "  cam",
                          "    Channel 1", "    Channel 2", "    Channel 3", "    Channel 4"}));
}

// Which devices a refresh of the model leaves in the list, in order.
void TestImportPage::listFollowsTheModel_data()
{
    QTest::addColumn<QStringList>("devices");
    // Passed on unchanged with the signal. With 0 the unknown device is appended, with
    // RefreshRemoved the named ones go, and with -1 the unknown device is left out.
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("a known device changed: no second item")
        << QStringList{"cam"} << int(LUDevicesModel::RefreshChanged) << QStringList{"dvr", "cam"};
    QTest::newRow("known and new: only the new one appended")
        << QStringList{"dvr", "new"} << 0 << QStringList{"dvr", "cam", "new"};
    QTest::newRow("removed") << QStringList{"dvr"} << int(LUDevicesModel::RefreshRemoved)
                             << QStringList{"cam"};
    QTest::newRow("another negative code: nothing")
        << QStringList{"new"} << -1 << QStringList{"dvr", "cam"};
}

void TestImportPage::listFollowsTheModel()
{
    QFETCH(QStringList, devices);
    QFETCH(int, code);
    // This local hides the helper of the same name, which is why the comparison below has to write
    // ::listed.
    QFETCH(QStringList, listed);
    configureOffline({"dvr", "cam"});
    startModels();
    Widget_Wizard_ImportGroup page;
    // Lives on the stack and belongs to no model. It is declared after the page and so destroyed
    // before it, which makes the clearing at the end of this test necessary.
    LUDevice fresh;
    fresh.ID = 999999;
    fresh.Name = QStringLiteral("new");
    QList<LUDevice *> list;
    for (const QString &name : devices)
        list << (name == QLatin1String("new") ? &fresh : deviceNamed(name));
    // The signal is sent by hand while the model itself keeps dvr and cam. The result therefore
    // shows how the list reacts to the signal alone.
    emit Service::getDevicesModel()->refresh(list, code);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(::listed(page), listed);
    // An item for "new" points at the local device. The items have to go, including their deferred
    // deletion on the next line, while that device still exists.
    page.deviceList()->clearItems();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestImportPage::treeClickPicksTheDevice()
{
    configureOffline({"dvr", "cam"});
    const qint64 yard = addGroup(QStringLiteral("Yard"), 0);
    // configureOffline() returns no IDs, so the device's ID is read back from the database by its
    // name.
    const qint64 node = addGroupDevice(yard,
                                       value(QStringLiteral("SELECT ID FROM TDevice WHERE "
                                                            "Name = 'cam'"))
                                           .toLongLong(),
                                       QStringLiteral("cam"), 0);
    addChannel(node, QStringLiteral("Channel 1"), 0, 0);
    startModels();
    Widget_Wizard_ImportGroup page;
    // A channel index is sent, two levels below the group, and the item of the device above it has
    // to become current.
    emit page.groupTree()->clicked(indexOf({"Yard", "cam", "Channel 1"}));
    QCOMPARE(page.deviceList()->currentItem(), itemOf(page, QStringLiteral("cam")));
    // A group stands for no device.
    page.deviceList()->setCurrentItem(nullptr);
    // The current item was cleared just before; otherwise cam from the first click would still be
    // current and the comparison could not tell whether the group picked anything.
    emit page.groupTree()->clicked(indexOf({"Yard"}));
    QCOMPARE(page.deviceList()->currentItem(), nullptr);
}

void TestImportPage::addDeviceByHand()
{
    startModels();
    Widget_Wizard_ImportGroup page;
    // One handler stands for one dialog, in the order they open. It fills in the address, port and
    // login of the emulated dvr.
    Dialogs dialogs({[this](Dialog_Base *d) {
        return submit(d, QStringLiteral("yard dvr"), QStringLiteral("127.0.0.1"),
                      m_devsim.port(QStringLiteral("dvr")), QStringLiteral("admin"), FleetPassword);
    }});
    formButton(page, "Add_dev_Btn")->click();
    QCOMPARE(dialogs.titles, texts({1201}));
    QCOMPARE(listed(page), QStringList{"yard dvr"});
    // Going online proves that the typed port, user and password reached the device unchanged, not
    // just the list.
    waitOnline({QStringLiteral("yard dvr")});
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM TDevice")).toInt(), 1);
}

// Of two found devices one is configured already: the model stores the
// other, and only it gets an item.
void TestImportPage::refusedDeviceGetsNoItem()
{
    // p10a is stored with the address and port under which the search will find it, so choosing it
    // again meets a known device.
    configureFleet({"p10a"});
    startModels();
    Widget_Wizard_ImportGroup page;
    const QList<quint16> ports{m_devsim.port(QStringLiteral("p10a")),
                               m_devsim.port(QStringLiteral("p10b"))};
    // The first handler picks both ports in the search dialog, the second gives the login for
    // them. It passes no name, so the new device is expected under its address and port.
    Dialogs dialogs({[&ports](Dialog_Base *d) { return chooseFound(d, ports); },
                     [](Dialog_Base *d) {
                         return submit(d, QString(), QString(), -1, QStringLiteral("admin"),
                                       FleetPassword);
                     }});
    formButton(page, "m_pShowOnlineDev")->click();
    const QString added = QStringLiteral("127.0.0.1:%1").arg(ports.at(1));
    QCOMPARE(listed(page), (QStringList{"p10a", added}));
    // The list alone could hide a stored duplicate, so the stored names are compared too.
    QCOMPARE(deviceNames(), (QStringList{"p10a", added}));
}

void TestImportPage::lanDevices_data()
{
    // The found devices in the order they are chosen; the expected addresses and names follow the
    // same order.
    QTest::addColumn<QStringList>("found");
    // An index of the dialog's login type box: 0 is P2P and 1 is IP.
    QTest::addColumn<int>("loginType");
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<QStringList>("names");
    // A single device takes even a 10-character ID as its address, and the name typed in the login
    // dialog.
    QTest::newRow("one, P2P login, 10-character ID: the ID")
        << QStringList{"p10a"} << 0 << QStringList{TenA} << QStringList{"typed"};
    QTest::newRow("one, IP login: the address")
        << QStringList{"p10a"} << 1 << QStringList{"127.0.0.1"} << QStringList{"typed"};
    // "%p10a" stands for the port of p10a, which is unknown until the fleet runs; lanDevices()
    // puts the number in.
    QTest::newRow("several with 10-character IDs keep their addresses")
        << QStringList{"p10a", "p10b"} << 0 << QStringList{"127.0.0.1", "127.0.0.1"}
        << QStringList{"127.0.0.1:%p10a", "127.0.0.1:%p10b"};
    QTest::newRow("several: an 11-character ID replaces the address")
        << QStringList{"p10a", "p11"} << 0 << QStringList{"127.0.0.1", Eleven}
        << QStringList{"127.0.0.1:%p10a", "127.0.0.1:%p11"};
    QTest::newRow("several, IP login: every address kept")
        << QStringList{"p10a", "p11"} << 1 << QStringList{"127.0.0.1", "127.0.0.1"}
        << QStringList{"127.0.0.1:%p10a", "127.0.0.1:%p11"};
}

void TestImportPage::lanDevices()
{
    QFETCH(QStringList, found);
    QFETCH(int, loginType);
    QFETCH(QStringList, addresses);
    QFETCH(QStringList, names);
    // The edition whose search dialog lets the user pick the login type.
    setFlags({18});
    startModels();
    Widget_Wizard_ImportGroup page;
    QList<quint16> ports;
    for (const QString &name : found)
        ports << m_devsim.port(name);
    Dialogs dialogs({[&](Dialog_Base *d) {
                         auto *box = d->contentWidget()->findChild<QComboBox *>(
                             QStringLiteral("m_pComType"));
                         // The login type is set before the devices are chosen, since choosing
                         // them ends the dialog.
                         box->setCurrentIndex(loginType);
                         return chooseFound(d, ports);
                     },
                     [](Dialog_Base *d) {
                         return submit(d, QStringLiteral("typed"), QString(), -1,
                                       QStringLiteral("admin"), FleetPassword);
                     }});
    formButton(page, "m_pShowOnlineDev")->click();
    // The login dialog opens once even when several devices were chosen, so one user and password
    // serve them all.
    QCOMPARE(dialogs.titles, texts({1212, 1201}));
    QStringList gotAddresses, gotNames, expectedNames;
    for (LUDevice *d : Service::getDevicesModel()->devices()) {
        gotAddresses << d->Address;
        gotNames << d->Name;
        QCOMPARE(d->User, QStringLiteral("admin"));
        QCOMPARE(d->Password, FleetPassword);
        // The type has to fit the address as it was finally stored, which may be the ID and not
        // the address the search reported.
        QCOMPARE(d->IDType, addressType(d->Address));
    }
    for (int i = 0; i < names.size(); ++i)
        expectedNames << QString(names.at(i))
                             .replace(QStringLiteral("%") + found.at(i),
                                      QString::number(m_devsim.port(found.at(i))));
    QCOMPARE(gotAddresses, addresses);
    QCOMPARE(gotNames, expectedNames);
    QCOMPARE(listed(page), expectedNames);
}

void TestImportPage::virtualDeviceDialog()
{
    setFlags({10});
    // With 0 channels this device is in the list but has nothing to lend, which leads to toast
    // 1213 instead of a dialog.
    const qint64 empty = addDevice(QStringLiteral("empty"), QStringLiteral("127.0.0.1"), 1, 0);
    Q_UNUSED(empty)
    startModels();
    Widget_Wizard_ImportGroup page;
    QVERIFY(!formButton(page, "Add_VirtualDev_Btn")->isHidden());
    Dialogs dialogs;
    // Only a real device with channels can lend them.
    takeToasts();
    formButton(page, "Add_VirtualDev_Btn")->click();
    QCOMPARE(takeToasts(), texts({1213}));
    QVERIFY(dialogs.titles.isEmpty());

    addDevice(QStringLiteral("dvr"), QStringLiteral("127.0.0.1"), 2, 4);
    // The models are started again to load the device just added to the database, and a second
    // page is built on them.
    startModels();
    Widget_Wizard_ImportGroup withSource;
    emit withSource.deviceList()->modifyVirtualDevRequest();
    QTRY_COMPARE(dialogs.titles, texts({1214}));
    // The modifying state has to end with its dialog. The next click then opens the dialog under
    // the title for adding, 1200, and not under 1214 again.
    QVERIFY(!withSource.isModifyingVirtualDevices());
    formButton(withSource, "Add_VirtualDev_Btn")->click();
    QCOMPARE(dialogs.titles, texts({1214, 1200}));
    QCOMPARE(takeToasts(), QStringList{});
}

// Who may press what: the device buttons follow the device right, the
// group and import buttons the group right; a user change applies at once.
void TestImportPage::rights_data()
{
    QTest::addColumn<bool>("device");
    QTest::addColumn<bool>("group");
    QTest::newRow("both") << true << true;
    QTest::newRow("devices only") << true << false;
    QTest::newRow("groups only") << false << true;
    QTest::newRow("neither") << false << false;
}

void TestImportPage::rights()
{
    QFETCH(bool, device);
    QFETCH(bool, group);
    setFlags({10});
    startModels();
    // The page is built for a user without either right, so buttons enabled later can only come
    // from the user change.
    loginWith(false, false);
    Widget_Wizard_ImportGroup page;
    // Each name is checked by itself and given as the message, so a failure tells which button is
    // wrong.
    const auto check = [&page](bool devices, bool groups) {
        for (const char *name : {"Add_VirtualDev_Btn", "Add_dev_Btn", "m_pShowOnlineDev"})
            QVERIFY2(formButton(page, name)->isEnabled() == devices, name);
        for (const char *name : {"AddGroup_Btn", "ModifyGroup_Btn", "DeleteGroup_Btn",
                                 "m_pImportBtn", "m_pImporAllBtn"})
            QVERIFY2(formButton(page, name)->isEnabled() == groups, name);
    };
    check(false, false);
    loginWith(device, group);
    // Comes after the login, because the page then reads the rights of the user who is logged in
    // at that moment.
    announceUserChange();
    check(device, group);
    // The slots ask again: a click that gets through changes nothing.
    if (!group) {
        takeToasts();
        // Called directly, since click() does nothing on a disabled button. Even an empty import
        // ends with 1211, so its absence shows that the slot turned the call down.
        page.importAll();
        QVERIFY(!takeToasts().contains(languageText(1211)));
    }
}

// Which of the file, report and sort buttons an edition shows.
void TestImportPage::editionVisibility_data()
{
    QTest::addColumn<QList<int>>("flags");
    QTest::addColumn<QString>("shown"); // export, import, report, sort, group sort, virtual
    QTest::newRow("none") << QList<int>{} << "000000";
    QTest::newRow("31: files and report") << QList<int>{31} << "111000";
    QTest::newRow("34: files and sorting") << QList<int>{34} << "110110";
    // Against flag 31 alone, the third place goes from 1 to 0 and the fifth, the group sorting,
    // from 0 to 1.
    QTest::newRow("26 hides the report again") << QList<int>{31, 26} << "110010";
    QTest::newRow("15: files and sorting") << QList<int>{15} << "110110";
    QTest::newRow("53 hides files and sorting") << QList<int>{34, 53} << "000000";
    // Only the first two places return; the two sorting buttons stay hidden.
    QTest::newRow("9 brings the files back after 53") << QList<int>{53, 9} << "110000";
    QTest::newRow("10: virtual devices") << QList<int>{10} << "000001";
    QTest::newRow("11: virtual devices") << QList<int>{11} << "000001";
}

void TestImportPage::editionVisibility()
{
    QFETCH(QList<int>, flags);
    QFETCH(QString, shown);
    setFlags(flags);
    startModels();
    Widget_Wizard_ImportGroup page;
    QString got;
    // The order of these names gives the places in the expected string, so both have to change
    // together. isHidden() is asked because the page is not shown here, and isVisible() would be
    // false for every button.
    for (const char *name : {"m_pExportDevice", "m_pImportDevice", "m_pExportReport", "m_pSort",
                             "SortGroup_Btn", "Add_VirtualDev_Btn"})
        got += formButton(page, name)->isHidden() ? QLatin1Char('0') : QLatin1Char('1');
    QCOMPARE(got, shown);
    QVERIFY(page.findChild<QComboBox *>(QStringLiteral("Device_comboBox"))->isHidden());
}

void TestImportPage::statusReportOfTheOnlineDevices()
{
    setFlags({31});
    // The process ID keeps test runs at the same time out of each other's folder.
    const QString folder =
        QDir::temp().filePath(QStringLiteral("reports-%1").arg(QCoreApplication::applicationPid()));
    Settings::instance()->reportFolder.setValue(folder);
    // Clears what an earlier process with the same ID may have left, or the count of exactly one
    // file could be wrong.
    QDir(folder).removeRecursively();
    configureFleet({"dvr", "cam", "nvr"});
    // Stopped before the models start, so the nvr is configured but does not come online, and the
    // report has to pass over it.
    QVERIFY(m_devsim.ok({{"cmd", "stop"}, {"device", "nvr"}}));
    startModels();
    waitOnline({"dvr", "cam"});
    Widget_Wizard_ImportGroup page;
    formButton(page, "m_pExportReport")->click();
    QCOMPARE(page.statusReport()->askedDevices().size(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(!page.statusReport()->isWaiting(), 8000);
    const QStringList files = QDir(folder).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    QFile file(QDir(folder).filePath(files.first()));
    // Opened without text mode, which could turn "\r\n" into "\n" while reading and spoil the
    // count of line ends below.
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Six lines per device.
    QCOMPARE(file.readAll().count("\r\n"), 12);
    // The fleet is shared, so the nvr has to run again for the tests that follow.
    QVERIFY(m_devsim.ok({{"cmd", "start"}, {"device", "nvr"}}));
}

// The library retries a device that stopped answering without a word (for
// ever by default): its item says why after "Status:" all the same.
void TestImportPage::retriedDeviceReadsWhyAfterStatus()
{
    configureFleet({"dvr", "cam"});
    startModels();
    waitOnline({"dvr", "cam"});
    Widget_Wizard_ImportGroup page;
    Widget_Device_Item *cam = itemOf(page, QStringLiteral("cam"));
    QVERIFY(cam);
    // Its session held: the stop is an outage, not a close at login.
    LUDevice *device = deviceNamed(QStringLiteral("cam"));
    LUDeviceTestAccess::setHeldSpan(*device, 0);
    QTRY_VERIFY_WITH_TIMEOUT(LUDeviceTestAccess::sessionHeld(*device), DeviceHangMs);
    QVERIFY(m_devsim.ok({{"cmd", "stop"}, {"device", "cam"}}));
    // Starts cam again on every way out, also when one of the checks below fails and returns
    // early.
    const auto restart = qScopeGuard([this] { m_devsim.ok({{"cmd", "start"}, {"device", "cam"}}); });
    const QString unreachable = languageText(95070);
    QVERIFY(unreachable.startsWith(QStringLiteral(": ")));
    // The text begins with ": ", and mid(2) cuts these two characters off. A text ": no answer"
    // would thus be expected as "Status: no answer" on a line of its own.
    const QString status = QStringLiteral("\nStatus: ") + unreachable.mid(2);
    QTRY_VERIFY_WITH_TIMEOUT(cam->titleBar()->toolTip().endsWith(status), DeviceHangMs);
}

void TestImportPage::statusReportNamesTheSilentDevice_data()
{
    QTest::addColumn<bool>("earlyBlock");
    QTest::newRow("only the answering device sends a block") << false;
    // Devices push status blocks of their own (at login, after an alarm):
    // one that came just before the request is handled after it.
    QTest::newRow("the frozen device's block came just before the request") << true;
}

void TestImportPage::statusReportNamesTheSilentDevice()
{
    QFETCH(bool, earlyBlock);
    setFlags({31});
    configureFleet({"dvr", "cam"});
    startModels();
    waitOnline({"dvr", "cam"});
    // Frozen after its login, cam still counts as online and is asked, but sends no answer.
    QVERIFY(m_devsim.ok({{"cmd", "freeze"}, {"device", "cam"}}));
    Widget_Wizard_ImportGroup page;
    takeToasts();
    LUDevice *dvr = deviceNamed(QStringLiteral("dvr"));
    LUDevice *cam = deviceNamed(QStringLiteral("cam"));
    if (earlyBlock) {
        const QByteArray block(StatusBlock::Size, '\0');
        // Posted, not sent: the event waits in the queue until the event loop runs, and so is
        // handled after the click below has sent the request. The queue takes over the event,
        // which therefore has to come from new.
        QCoreApplication::postEvent(cam,
                                    new QAlaramEvent(AlarmEventType, 614, cam->sessionSerial(),
                                                     block.constData(), int(block.size())));
    }
    formButton(page, "m_pExportReport")->click();
    StatusReportRun *run = page.statusReport();
    QVERIFY(run->isWaiting());
    // The wait is cut short once the device that answers has answered: a
    // short wait of its own would name that device too on a busy machine.
    const DevMsgDistributor *hub = Service::getDevMsgDistributor();
    // The list has to hold dvr alone. In the second row this also shows that the early block of
    // cam is not taken for its answer.
    QTRY_COMPARE_WITH_TIMEOUT(hub->answeredDevices(), QList<LUDevice *>{dvr}, 10000);
    // Proves that the early block really was handled; without this the row could pass with the
    // event still waiting in the queue.
    if (earlyBlock)
        QVERIFY(hub->reportedDevices().contains(cam));
    QVERIFY(run->isWaiting());
    // Restarting the run's own timer with 0 ends the wait at the next pass of the event loop,
    // along the same path as a real timeout.
    run->timer()->start(0);
    QTRY_VERIFY_WITH_TIMEOUT(!run->isWaiting(), 5000);
    // One toast naming cam and nothing else: dvr answered and must not be listed with it.
    QCOMPARE(takeToasts(), QStringList{languageText(91201).arg(QStringLiteral("cam"))});
    // Thaws cam, as the fleet goes on to the next row and the following tests.
    QVERIFY(m_devsim.ok({{"cmd", "freeze"}, {"device", "cam"}, {"on", false}}));
}

void TestImportPage::statusReportRefusals_data()
{
    // The third argument of loginWith(); the device and group rights are given in both rows, so
    // they cannot be what causes the refusal.
    QTest::addColumn<bool>("right");
    QTest::addColumn<QString>("toast");
    QTest::newRow("no report right") << false << "You have no permition!";
    QTest::newRow("no device online") << true << languageText(91200);
}

void TestImportPage::statusReportRefusals()
{
    QFETCH(bool, right);
    QFETCH(QString, toast);
    setFlags({31});
    // Nothing of the fleet is behind port 1, so this device stays offline and the second row has a
    // device but none to ask.
    addDevice(QStringLiteral("gone"), QStringLiteral("127.0.0.1"), 1, 4);
    startModels();
    loginWith(true, true, right);
    Widget_Wizard_ImportGroup page;
    takeToasts();
    formButton(page, "m_pExportReport")->click();
    QCOMPARE(takeToasts(), QStringList{toast});
    // A refusal must leave no run behind: it is not waiting, and no device was asked.
    QVERIFY(!page.statusReport()->isWaiting());
    QVERIFY(page.statusReport()->askedDevices().isEmpty());
}

// The .moc file is included after this because the class with Q_OBJECT is declared in a .cpp file;
// without it the class's meta-object code would be missing at link time.
OCELLUS_TEST_MAIN(TestImportPage)
#include "tst_importpage.moc"
