// The device list on an emulated fleet: rows and pictures by device kind,
// heights, refreshes, choosing devices and channels for import, modify,
// delete (with what a deleted device takes from virtual devices), sorting,
// rights, remote configuration and the apply step of the virtual-device
// dialog.
#include "support/devicefixture.h"

#include "core/languagetable.h"
#include "data/dataservices.h"
#include "data/ludevicesmodel.h"
#include "data/lugroup.h"
#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"
#include "data/lugroupsmodel.h"
#include "data/luuser.h"
#include "data/luusersmodel.h"
#include "device/ludevice.h"
#include "device/luvirtualchannel.h"
#include "devices/channelicons.h"
#include "devices/channelrows.h"
#include "devices/widget_device_add.h"
#include "devices/widget_device_item.h"
#include "devices/widget_device_item_titlebar.h"
#include "devices/widget_device_items.h"
#include "mediaui/remoteconfigopener.h"
#include "mediaui/widget_changepwd.h"
#include "remoteconfig/remoteconfigdialogbase.h"
#include "remoteconfig/remoteconfigrun.h"
#include "support/groupsfixture.h"
#include "support/scriptedprompt.h"
#include "support/testhome.h"
#include "widgets/dialog_base.h"
#include "widgets/widget_confirmbox.h"

#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace GroupsFixture;

namespace {

// Reads the table, not the model, so it works before the models are started. That is when most
// callers need the ID, to add virtual channels and group devices.
qint64 idOf(const QString &name)
{
    return value(QStringLiteral("SELECT ID FROM TDevice WHERE Name = ?"), {name}).toLongLong();
}

// The list as the import page holds it, filled with every configured
// device in model order.
struct List
{
    // Reads the devices model, so startModels() or startFleetModels() must have run first. A
    // device added to the table after that is not in the list.
    List()
    {
        items.resize(600, 900);
        items.addDeviceItems(Service::getDevicesModel()->devices());
        items.show();
    }
    // Matches the device's current name, so after a rename the item is found under the new one.
    // Null means that the list has no such item; a pointer from here must not be kept across a
    // deletion.
    Widget_Device_Item *item(const QString &name) const
    {
        for (Widget_Device_Item *i : items.m_DeviceItems) {
            if (i->device() && i->device()->Name == name)
                return i;
        }
        return nullptr;
    }
    // An item without a device is listed as "?" instead of being left out, so it makes a
    // comparison of names fail.
    QStringList names() const
    {
        QStringList list;
        for (Widget_Device_Item *i : items.m_DeviceItems)
            list << (i->device() ? i->device()->Name : QStringLiteral("?"));
        return list;
    }
    Widget_Device_Items items;
};

// Takes the texts from the list widget and not from the device, so it shows whether a change in
// the device has reached the rows.
QStringList rowTexts(const Widget_Device_Item *item)
{
    QStringList texts;
    for (int i = 0; i < item->channelList()->count(); ++i)
        texts << item->channelList()->item(i)->text();
    return texts;
}

// "1" for a row with the connected picture, "0" for the other.
QString rowStates(const Widget_Device_Item *item)
{
    // Copies of one QIcon share its cache key, so equal keys mean the same cached picture. This
    // compares identity and not pixels: an equal-looking icon loaded separately would count as
    // "0".
    const qint64 on = cachedIcon(QStringLiteral("channel")).cacheKey();
    QString states;
    for (int i = 0; i < item->channelList()->count(); ++i)
        states += item->channelList()->item(i)->icon().cacheKey() == on ? QLatin1Char('1')
                                                                        : QLatin1Char('0');
    return states;
}

// Goes through the rows from the top, so the numbers come out ascending whatever the order in
// which the rows were selected.
QStringList selectedRows(const Widget_Device_Item *item)
{
    QStringList rows;
    for (int i = 0; i < item->channelList()->count(); ++i) {
        if (item->channelList()->item(i)->isSelected())
            rows << QString::number(i);
    }
    return rows;
}

// Answers every confirm box with Yes while the answer list says so and
// keeps the language ids of what was asked.
struct Answers
{
    // The hook captures this object, so it must not outlive it; the destructor removes it. There
    // is one hook for all dialogs, so a later setExecHook() call replaces this one.
    explicit Answers(QList<bool> yes) : m_yes(std::move(yes))
    {
        Dialog_Base::setExecHook([this](Dialog_Base *d) {
            // A dialog that is not a confirm box is cancelled and not recorded, so it neither uses
            // up an answer nor appears in the list of questions.
            auto *box = qobject_cast<Widget_ConfirmBox *>(d->contentWidget());
            if (!box)
                return int(RESULT_CANCEL);
            asked << idOfText(box->messageLabel()->text());
            texts << box->messageLabel()->text();
            // Once the answers are used up, each further question is cancelled. An unexpected
            // extra question therefore appears in asked instead of failing on an empty list.
            const bool yes = m_yes.isEmpty() ? false : m_yes.takeFirst();
            return int(yes ? RESULT_YES : RESULT_CANCEL);
        });
    }
    ~Answers() { Dialog_Base::setExecHook({}); }
    // Turns a shown text back into its language ID, so that the expectations don't depend on the
    // wording. A text that matches none of the four IDs gives -1, which fails the comparison with
    // the expected IDs.
    static int idOfText(const QString &text)
    {
        // A question may name its object on a line of its own.
        for (int id : {978, 982, 989, 991}) {
            if (text == languageText(id) || text.startsWith(languageText(id) + u'\n'))
                return id;
        }
        return -1;
    }
    QList<int> asked;
    QStringList texts;

private:
    QList<bool> m_yes;
};

// Finds a field through the label the form layout pairs it with, and gives null if there is none.
// The modify test uses it to type into a form while its dialog is being answered.
QLineEdit *formField(Widget_Device_Add *form, const QString &labelName)
{
    auto *layout = qobject_cast<QFormLayout *>(form->layout()->itemAt(0)->layout());
    for (QLineEdit *edit : form->findChildren<QLineEdit *>()) {
        auto *label = layout ? qobject_cast<QLabel *>(layout->labelForField(edit)) : nullptr;
        if (label && label->objectName() == labelName)
            return edit;
    }
    return nullptr;
}

// Objects released with deleteLater() are destroyed only when their deferred-delete event is
// handled, which does not happen by itself in the middle of a test function. A null receiver
// covers all waiting objects.
void deleteLaterNow()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Marks the first channel of the device's first group device as shown live.
void showLive(const QString &device)
{
    // Searches all groups and stops at the first group device with this name. It needs the models
    // to be started; QFAIL marks the test as failed but leaves only this helper, not its caller.
    for (LUGroup *group : Service::getGroupsModel()->groups()) {
        for (LUGroupDevice *node : group->groupDevices()) {
            if (node->Name == device) {
                // Only the state is set and no video is opened, which is enough for the delete
                // code to ask its second question. The group device must have at least one
                // channel, as both callers make sure.
                node->channels().first()->setPreviewState(LUGroupChannel::Open, false);
                return;
            }
        }
    }
    QFAIL("no group device");
}

} // namespace

// The emulator runs for the whole class, while the database is rebuilt for each row. A test first
// adds its virtual devices or groups to the tables, then starts the models, and only then builds
// its List.
class TestDeviceItems : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void rowsOfTheFleet_data();
    void rowsOfTheFleet();
    void rowRules_data();
    void rowRules();
    void toolTipsAndHeights();
    void refreshKeepsOrRebuilds();
    void selection_data();
    void selection();
    void selectedChannels();
    void modifyAndTheRemoteButton();
    void deleteAsks_data();
    void deleteAsks();
    void deletedDeviceLeavesVirtualDevices();
    void deleteVirtualAsks_data();
    void deleteVirtualAsks();
    void sortByName();
    void rightsInTheSlots();
    void remoteConfiguration();
    void applyVirtualDevices();

private:
    // Not part of init(), because the models must start after a test has written its own rows.
    void startFleetModels();
    // Shared by all tests, so a change made to an emulated device lasts beyond one test unless it
    // is undone.
    DevsimFixture m_devsim;
};

void TestDeviceItems::initTestCase()
{
    qRegisterMetaType<ResultType>("ResultType");
    setUp();
    // The client installs it at start-up.
    RemoteConfigOpener::install(&runRemoteConfig);
    // The one account of the three devices set up below. The password is the one that init()
    // writes into each stored device, so the logins succeed.
    const QJsonArray users{QJsonObject{{"name", "admin"}, {"password", FleetPassword}}};
    // The offline channels count from 0: 1 and 3 are the rows CH2 and CH4 of the recorder, which
    // rowsOfTheFleet() expects as "0" in "1010111111111111".
    const QString error = startFleet(
        &m_devsim,
        {DevsimFixture::device("nvr", "nvr", {}, {},
                               {{"users", users}, {"channels", 16}, {"offlineChannels", QJsonArray{1, 3}}}),
         DevsimFixture::device("zero", "dvr", {}, {},
                               {{"users", users}, {"channels", 4}, {"infoBytes", QJsonObject{{"247", 2}}}}),
         DevsimFixture::device("none", "dvr", {}, {}, {{"users", users}})});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // A configured device that never answers keeps the channel count it was
    // stored with: 0.
    QVERIFY(m_devsim.ok({{"cmd", "stop"}, {"device", "none"}}));
}

void TestDeviceItems::init()
{
    reset();
    prompt().answer = {};
    prompt().asked.clear();
    // Throws away toasts left by an earlier test, because later calls compare everything collected
    // so far with an exact list.
    takeToasts();
    login(LUUser::SuperUser);
    for (const auto &[name, channels] : {std::pair{"dvr", 4}, {"nvr", 16}, {"cam", 1},
                                         {"zero", 4}, {"none", 0}}) {
        const QString device = QString::fromLatin1(name);
        // The devices share one address and differ only by the port that the emulator gave each of
        // them, so the port must be asked for and cannot be fixed.
        const qint64 id = addDevice(device, QStringLiteral("127.0.0.1"), m_devsim.port(device),
                                    channels);
        // Added to the row before the models start, since the devices log in with what is stored
        // there.
        exec(QStringLiteral("UPDATE TDevice SET Password = ? WHERE ID = ?"), {FleetPassword, id});
    }
}

void TestDeviceItems::cleanup()
{
    // Goes first, because a hook set by a test may refer to local variables that no longer exist.
    // The widgets follow before the logout, so that no item is left waiting for deletion when the
    // devices and models go.
    Dialog_Base::setExecHook({});
    deleteLaterNow();
    // There is no model if a test stopped before starting it, so this must cope with null.
    if (LUDevicesModel *devices = Service::getDevicesModel()) {
        for (LUDevice *device : devices->devices())
            device->logout();
    }
    reset();
    // The emulated devices take a bounded number of sessions.
    for (const char *name : {"dvr", "nvr", "cam", "zero"})
        QVERIFY(m_devsim.ok({{"cmd", "drop"}, {"device", name}}));
}

// The models as start-up makes them, with every answering device logged in
// and the recorder's channel reports in.
void TestDeviceItems::startFleetModels()
{
    startModels();
    // "none" is left out because its emulated device was stopped in initTestCase() and it would
    // not come online within the time limit.
    for (const char *name : {"dvr", "nvr", "cam", "zero"})
        QTRY_COMPARE_WITH_TIMEOUT(named(QString::fromLatin1(name))->getLoginState(),
                                  int(LUDevice::Online), 10000);
    // Being online does not mean that the channel reports have arrived, so they are waited for
    // separately. Channel 0 connected shows that they are in; channel 1, set up as offline, must
    // then read 0.
    LUDevice *nvr = named(QStringLiteral("nvr"));
    QTRY_COMPARE_WITH_TIMEOUT(nvr->channelConnectState(0), int(LUDevice::ChannelConnected), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(nvr->channelConnectState(1), 0, 5000);
}

// The states string has one digit per row, in the order of the rows, as rowStates() builds it. The
// number in the label is the count of rows shown, not the stored channel count.
void TestDeviceItems::rowsOfTheFleet_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("states");
    QStringList sixteen;
    for (int n = 1; n <= 16; ++n)
        sixteen << QStringLiteral("CH%1").arg(n);
    QTest::newRow("recorder, its own state") << "dvr" << "dvr(4)"
                                             << QStringList{"CH1", "CH2", "CH3", "CH4"} << "1111";
    QTest::newRow("recorder of kind 3, channels by their reports")
        << "nvr" << "nvr(16)" << sixteen << "1010111111111111";
    QTest::newRow("camera") << "cam" << "cam(1)" << QStringList{"CH1"} << "1";
    // Stored with 4 channels but shown with 5, because the extra one is counted in the label too.
    // It comes after CH4 although its number is 0.
    QTest::newRow("zero channel last, numbered 0")
        << "zero" << "zero(5)" << QStringList{"CH1", "CH2", "CH3", "CH4", "CH0"} << "11111";
    QTest::newRow("no channels") << "none" << "none(0)" << QStringList{} << "";
    // The rows follow the row numbers given to addVirtualChannel() and use the lenders' names with
    // channel numbers from 1. Channel 1 of nvr becomes CH(nvr_2) and is offline; channel 2 of dvr
    // and channel 0 of nvr are connected, hence "011".
    QTest::newRow("virtual: borrowed names, borrowed states")
        << "V" << "V(3)" << QStringList{"CH(nvr_2)", "CH(dvr_3)", "CH(nvr_1)"} << "011";
}

void TestDeviceItems::rowsOfTheFleet()
{
    QFETCH(QString, device);
    QFETCH(QString, label);
    QFETCH(QStringList, rows);
    QFETCH(QString, states);
    // Added for each data row, though only the last one looks at it, and before the models start
    // so that they load it. The last two arguments are the lender's channel, counted from 0, and
    // the row.
    const qint64 v = addDevice(QStringLiteral("V"), QString(), 0, 3, true);
    addVirtualChannel(v, idOf(QStringLiteral("nvr")), 1, 0);
    addVirtualChannel(v, idOf(QStringLiteral("dvr")), 2, 1);
    addVirtualChannel(v, idOf(QStringLiteral("nvr")), 0, 2);
    startFleetModels();
    List list;
    Widget_Device_Item *item = list.item(device);
    QVERIFY(item);
    QCOMPARE(item->titleBar()->nameLabel()->text(), label);
    QCOMPARE(rowTexts(item), rows);
    QCOMPARE(rowStates(item), states);
    // The list is exactly as tall as its rows: 16 rows for nvr, and a height of 0 for "none".
    QCOMPARE(item->channelList()->height(), Widget_Device_Item::RowHeight * rows.size());
    // A virtual device with a connected channel is online once shown.
    if (item->device()->IsVirtualDevice)
        QCOMPARE(item->device()->getLoginState(), int(LUDevice::Online));
}

// The rule that the fleet cannot show: which recorder kinds count their
// channel reports, for a device itself and for a virtual device borrowing
// from it.
void TestDeviceItems::rowRules_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("records");
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("borrowed");
    QTest::addColumn<bool>("connected");
    // Channel 0 is reported offline wherever reports exist.
    QTest::newRow("kind 3, reports win over online") << 3 << true << true << false << false;
    QTest::newRow("kind 6, reports win over online") << 6 << true << true << false << false;
    // Without any reports a kind 3 recorder falls back on its login state, so the missing data
    // does not make its channels look offline.
    QTest::newRow("kind 3 without reports: online") << 3 << false << true << false << true;
    QTest::newRow("kind 0 with reports: online") << 0 << true << true << false << true;
    QTest::newRow("kind 0 offline") << 0 << true << false << false << false;
    QTest::newRow("borrowed from kind 3: reports") << 3 << true << true << true << false;
    // Here the two views part: kind 6 goes by its reports for its own rows, as shown above, but by
    // its login state when a virtual device borrows from it. Kind 3 goes by the reports in both
    // cases.
    QTest::newRow("borrowed from kind 6: online") << 6 << true << true << true << true;
    QTest::newRow("borrowed from kind 6, offline") << 6 << true << false << true << false;
}

void TestDeviceItems::rowRules()
{
    QFETCH(int, kind);
    QFETCH(bool, records);
    QFETCH(bool, online);
    QFETCH(bool, borrowed);
    QFETCH(bool, connected);
    // Built by hand, without models or emulator, so that kind, reports and login state can be
    // combined freely. It is declared before the virtual device that points to it and so outlives
    // it.
    LUDevice real;
    real.Name = QStringLiteral("r");
    real.ChannelNum = 2;
    real.deviceType = quint8(kind);
    real.setLoginState(online ? LUDevice::Online : LUDevice::Offline);
    // Two zeroed records, one for each channel. Only channel 1 is then set as connected, so a rule
    // that looked at the wrong record would show channel 0, the one compared below, as connected.
    if (records) {
        real.channelRecords = QByteArray(2 * LUDevice::ChannelRecordSize, '\0');
        real.setChannelConnectState(1, LUDevice::ChannelConnected);
    }
    LUDevice virt;
    virt.IsVirtualDevice = true;
    auto *entry = new LUVirtualChannel;
    entry->ChannelNo = 0;
    entry->realDevice = &real;
    virt.appendVirtualChannel(entry);
    const QList<ChannelRow> rows = channelRowsOf(borrowed ? &virt : &real);
    QCOMPARE(rows.first().connected, connected);
}

void TestDeviceItems::toolTipsAndHeights()
{
    const qint64 v = addDevice(QStringLiteral("V"), QString(), 0, 1, true);
    addVirtualChannel(v, idOf(QStringLiteral("dvr")), 0, 0);
    startFleetModels();
    List list;
    Widget_Device_Item *nvr = list.item(QStringLiteral("nvr"));
    const QString address = QStringLiteral("IP/Domain/ID:127.0.0.1\nPort:%1\nStatus:")
                                .arg(m_devsim.port(QStringLiteral("nvr")));
    QCOMPARE(nvr->titleBar()->toolTip(), address);
    // A virtual device has no address of its own: its name stands in that place and the port line
    // is missing.
    QCOMPARE(list.item(QStringLiteral("V"))->titleBar()->toolTip(),
             QStringLiteral("IP/Domain/ID:V\nStatus:"));
    // A failure text made to follow a device name in a toast reads after
    // "Status:" without a second colon.
    nvr->device()->lastError = QStringLiteral(": login given up");
    // Setting lastError alone changes nothing on screen; this call builds the tool tip anew. The
    // text ": login given up" loses its leading colon, which would otherwise follow the one in
    // "Status:".
    nvr->titleBar()->updateStateIcon(nvr->device());
    QVERIFY2(nvr->titleBar()->toolTip().endsWith(QLatin1String("\nStatus: login given up")),
             qPrintable(nvr->titleBar()->toolTip()));
    nvr->device()->lastError.clear();
    nvr->titleBar()->updateStateIcon(nvr->device());

    // The height without rows, 32 in all, as the plain number in refreshKeepsOrRebuilds()
    // confirms. With 16 rows of 20 the recorder grows to 352.
    const int collapsed = Widget_Device_Item_TitleBar::BarHeight + 2 * Widget_Device_Item::Margin;
    QCOMPARE(nvr->height(), collapsed);
    QVERIFY(nvr->channelList()->isHidden());
    QTest::mouseDClick(nvr->titleBar(), Qt::LeftButton);
    QCOMPARE(nvr->height(), collapsed + 16 * Widget_Device_Item::RowHeight);
    QVERIFY(nvr->isExpanded() && !nvr->channelList()->isHidden());
    nvr->show(); // twice: no taller
    QCOMPARE(nvr->height(), collapsed + 16 * Widget_Device_Item::RowHeight);
    // The left button opened the item and the right one closes it again, so a double click toggles
    // with either of them.
    QTest::mouseDClick(nvr->titleBar(), Qt::RightButton);
    QCOMPARE(nvr->height(), collapsed);
    Widget_Device_Item *none = list.item(QStringLiteral("none"));
    // With no rows to show, an expanded item keeps the collapsed height.
    none->show();
    QCOMPARE(none->height(), collapsed);
    list.items.showAllChannels();
    // Five rows, since the extra channel counts too: 32 + 5 * 20 = 132.
    QCOMPARE(list.item(QStringLiteral("zero"))->height(), collapsed + 5 * 20);
    list.items.hideAllChannels();
    QCOMPARE(list.item(QStringLiteral("zero"))->height(), collapsed);
}

void TestDeviceItems::refreshKeepsOrRebuilds()
{
    startFleetModels();
    List list;
    Widget_Device_Item *dvr = list.item(QStringLiteral("dvr"));
    Widget_Device_Item *cam = list.item(QStringLiteral("cam"));
    dvr->show();
    dvr->selectChannel(2);
    // Kept to compare addresses: the same row object after the refresh proves that the rows were
    // not rebuilt. The pointer must not be used after the next refresh, which replaces them.
    QListWidgetItem *kept = dvr->channelList()->item(0);
    dvr->device()->Name = QStringLiteral("dvr2");
    dvr->refreshFromDevice();
    QCOMPARE(dvr->channelList()->item(0), kept);
    QCOMPARE(selectedRows(dvr), QStringList{"2"});
    QCOMPARE(dvr->titleBar()->nameLabel()->text(), QStringLiteral("dvr2(4)"));

    // A different channel count forces new rows. The selection is lost with the old ones, but the
    // item stays open and grows to fit, from 4 rows to 6.
    dvr->device()->ChannelNum = 6;
    dvr->refreshFromDevice();
    QCOMPARE(rowTexts(dvr).size(), 6);
    QVERIFY(selectedRows(dvr).isEmpty());
    QVERIFY(dvr->isExpanded() && !dvr->channelList()->isHidden());
    QCOMPARE(dvr->height(), 32 + 6 * 20);

    // The same rebuild on a closed item: the new rows exist but stay hidden, and the height stays
    // at 32.
    cam->device()->ChannelNum = 3;
    cam->refreshFromDevice();
    QCOMPARE(rowTexts(cam), (QStringList{"CH1", "CH2", "CH3"}));
    QVERIFY(!cam->isExpanded() && cam->channelList()->isHidden());
    QCOMPARE(cam->height(), 32);
}

// Steps: "press D", "ctrl D", "ctrlshift D" on a title bar; "row D n",
// "ctrlrow D n" on a channel row; "pick D n" from outside.
void TestDeviceItems::selection_data()
{
    // The expected lists are in the order of the items on the page, not of the clicks, because
    // selection() collects them by going through the items.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("chosen");      // m_bDevIsChecked
    QTest::addColumn<QStringList>("highlighted"); // title bar "selected"
    QTest::addColumn<QString>("current");
    QTest::addColumn<QStringList>("rows"); // "device:row" selected
    QTest::newRow("press") << QStringList{"press dvr"} << QStringList{"dvr"}
                           << QStringList{"dvr"} << "dvr" << QStringList{};
    QTest::newRow("press, press another") << QStringList{"press dvr", "press nvr"}
                                          << QStringList{"nvr"} << QStringList{"nvr"} << "nvr"
                                          << QStringList{};
    QTest::newRow("ctrl adds") << QStringList{"press dvr", "ctrl nvr"}
                               << QStringList{"dvr", "nvr"} << QStringList{"dvr", "nvr"} << "nvr"
                               << QStringList{};
    // Shift cancels the effect of Ctrl: the earlier choice is dropped, as with a press without
    // modifiers, and no range is selected.
    QTest::newRow("ctrl+shift is a plain press")
        << QStringList{"press dvr", "ctrlshift nvr"} << QStringList{"nvr"} << QStringList{"nvr"}
        << "nvr" << QStringList{};
    // Chosen and highlighted are separate states. Clicking a channel row makes its device the
    // chosen and current one, but takes the highlight off all title bars.
    QTest::newRow("row click chooses without highlight")
        << QStringList{"press dvr", "row nvr 2"} << QStringList{"nvr"} << QStringList{} << "nvr"
        << QStringList{"nvr:2"};
    QTest::newRow("plain row click drops other rows")
        << QStringList{"row dvr 1", "row nvr 2"} << QStringList{"nvr"} << QStringList{} << "nvr"
        << QStringList{"nvr:2"};
    QTest::newRow("ctrl row click keeps other choices")
        << QStringList{"row dvr 1", "ctrlrow nvr 2"} << QStringList{"dvr", "nvr"}
        << QStringList{} << "nvr" << QStringList{"dvr:1", "nvr:2"};
    QTest::newRow("press clears chosen rows")
        << QStringList{"row dvr 1", "press nvr"} << QStringList{"nvr"} << QStringList{"nvr"}
        << "nvr" << QStringList{};
    // Channel -1 stands for the device itself, so it is highlighted and becomes current, and the
    // row chosen before is cleared.
    QTest::newRow("pick a device from outside")
        << QStringList{"row dvr 1", "pick nvr -1"} << QStringList{"nvr"} << QStringList{"nvr"}
        << "nvr" << QStringList{};
    // With a real channel number the row is selected and its device chosen, but the list is left
    // without a current item, unlike after a click on the same row.
    QTest::newRow("pick a channel from outside")
        << QStringList{"press dvr", "pick nvr 3"} << QStringList{"nvr"} << QStringList{} << ""
        << QStringList{"nvr:3"};
}

void TestDeviceItems::selection()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, chosen);
    QFETCH(QStringList, highlighted);
    QFETCH(QString, current);
    QFETCH(QStringList, rows);
    startFleetModels();
    List list;
    // The rows must be expanded and the window exposed before clicking, because the click
    // positions are computed from the laid-out rows.
    list.items.showAllChannels();
    QVERIFY(QTest::qWaitForWindowExposed(&list.items));
    for (const QString &step : steps) {
        const QStringList parts = step.split(QLatin1Char(' '));
        Widget_Device_Item *item = list.item(parts.at(1));
        const QString verb = parts.at(0);
        if (verb == "press" || verb == "ctrl" || verb == "ctrlshift") {
            const Qt::KeyboardModifiers mods = verb == "press" ? Qt::NoModifier
                                               : verb == "ctrl"
                                                   ? Qt::ControlModifier
                                                   : Qt::ControlModifier | Qt::ShiftModifier;
            QTest::mousePress(item->titleBar(), Qt::LeftButton, mods, QPoint(5, 5));
            QTest::mouseRelease(item->titleBar(), Qt::LeftButton, mods, QPoint(5, 5));
        } else if (verb == "row" || verb == "ctrlrow") {
            QListWidget *rowsList = item->channelList();
            // visualItemRect() gives viewport coordinates, and the list takes its mouse events
            // through the viewport, so the click goes there and not to the list itself.
            const QPoint at = rowsList->visualItemRect(rowsList->item(parts.at(2).toInt())).center();
            QTest::mouseClick(rowsList->viewport(), Qt::LeftButton,
                              verb == "row" ? Qt::NoModifier : Qt::ControlModifier, at);
        } else {
            list.items.selectDeviceChannel(item->device(), parts.at(2).toInt());
        }
    }
    QStringList isChosen, isHighlighted, selected;
    for (Widget_Device_Item *item : list.items.m_DeviceItems) {
        if (item->m_bDevIsChecked)
            isChosen << item->device()->Name;
        if (item->titleBar()->isSelected())
            isHighlighted << item->device()->Name;
        for (const QString &row : selectedRows(item))
            selected << item->device()->Name + QLatin1Char(':') + row;
    }
    QCOMPARE(isChosen, chosen);
    QCOMPARE(isHighlighted, highlighted);
    // No current item is written as an empty name, which is what the last data row expects.
    QCOMPARE(list.items.currentItem() ? list.items.currentItem()->device()->Name : QString(),
             current);
    QCOMPARE(selected, rows);
}

void TestDeviceItems::selectedChannels()
{
    const qint64 v = addDevice(QStringLiteral("V"), QString(), 0, 2, true);
    const qint64 first = addVirtualChannel(v, idOf(QStringLiteral("nvr")), 5, 0);
    addVirtualChannel(v, idOf(QStringLiteral("dvr")), 2, 1);
    startFleetModels();
    List list;
    // Writes each channel as real device, channel number, virtual device and whether it has a
    // virtual channel ID. The caller of selectedChannels() owns the objects, so they are deleted
    // once they have been described.
    const auto take = [](Widget_Device_Item *item) {
        QStringList out;
        const QList<LUGroupChannel *> channels = item->selectedChannels();
        for (LUGroupChannel *c : channels)
            out << QStringLiteral("%1/%2/%3/%4")
                       .arg(c->realDevice ? c->realDevice->Name : QStringLiteral("-"))
                       .arg(c->NO)
                       .arg(c->isVirtual ? c->virtualDevice->Name : QStringLiteral("-"))
                       .arg(c->VirtualChID == 0 ? QStringLiteral("0") : QStringLiteral("id"));
        qDeleteAll(channels);
        return out;
    };
    Widget_Device_Item *nvr = list.item(QStringLiteral("nvr"));
    QVERIFY(take(nvr).isEmpty());
    nvr->channelList()->item(1)->setSelected(true);
    nvr->channelList()->item(3)->setSelected(true);
    // Row 1 gives channel number 1, so the numbers count from 0 although the row reads CH2. For a
    // real device there is no virtual device, and the virtual channel ID is 0.
    QCOMPARE(take(nvr), (QStringList{"nvr/1/-/0", "nvr/3/-/0"}));

    Widget_Device_Item *virt = list.item(QStringLiteral("V"));
    virt->channelList()->item(0)->setSelected(true);
    virt->channelList()->item(1)->setSelected(true);
    QCOMPARE(take(virt), (QStringList{"nvr/5/V/id", "dvr/2/V/id"}));
    const QList<LUGroupChannel *> one = virt->selectedChannels();
    // The ID is that of the stored virtual channel. The text form above shows only that it isn't
    // 0, so the exact value is compared here.
    QCOMPARE(one.first()->VirtualChID, first);
    qDeleteAll(one);
    // A row whose virtual channel went without a refresh is skipped; the
    // others are still imported instead of the whole device.
    virt->device()->removeVirtualChannel(1);
    // Both rows are still selected in the widget, but the second no longer has a channel behind it
    // in the device.
    QCOMPARE(take(virt), QStringList{"nvr/5/V/id"});
}

void TestDeviceItems::modifyAndTheRemoteButton()
{
    startFleetModels();
    List list;
    Widget_Device_Item *dvr = list.item(QStringLiteral("dvr"));
    QPushButton *control = dvr->titleBar()->controlButton();
    QVERIFY(control->isEnabled());
    // Leaves a hook behind that fills in the next form and submits it. The values are captured by
    // copy because the hook runs after this function has returned.
    const auto answerForm = [](const QString &name, const QString &password) {
        Dialog_Base::setExecHook([=](Dialog_Base *d) {
            auto *form = qobject_cast<Widget_Device_Add *>(d->contentWidget());
            formField(form, QStringLiteral("label"))->setText(name);
            // A null password means "leave the field alone", so the stored one is submitted again.
            // An empty but non-null text would clear the field.
            if (!password.isNull())
                formField(form, QStringLiteral("label_8"))->setText(password);
            form->addDevice();
            // The hook stands in for exec(), so it must return what the form made the dialog end
            // with; modifyDevice() acts on that value.
            return d->result();
        });
    };
    // A new name only: the device stays logged in and configurable.
    answerForm(QStringLiteral("renamed"), QString());
    dvr->modifyDevice();
    QCOMPARE(dvr->device()->Name, QStringLiteral("renamed"));
    QVERIFY(control->isEnabled());

    // A new password: configurable again only after the device took it.
    QVERIFY(m_devsim.ok({{"cmd", "password"}, {"device", "dvr"}, {"user", "admin"},
                         {"password", "n3wpass"}}));
    // The emulated device already has the new password at this point, so the login that follows
    // the modify can succeed.
    answerForm(QStringLiteral("renamed"), QStringLiteral("n3wpass"));
    dvr->modifyDevice();
    // Checked straight after the modify, before events are handled: the button must be off until
    // the new login is through. The button may follow the login state with a delay, so it gets a
    // wait of its own below.
    QVERIFY(!control->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(dvr->device()->getLoginState(), int(LUDevice::Online), 10000);
    QTRY_VERIFY(control->isEnabled());

    // Cancel changes nothing.
    Dialog_Base::setExecHook([](Dialog_Base *) { return int(RESULT_CANCEL); });
    dvr->modifyDevice();
    QCOMPARE(dvr->device()->Name, QStringLiteral("renamed"));
    // The emulator is shared by the whole class, while init() stores the fleet password again.
    // Without this step the next test could not log in to dvr.
    QVERIFY(m_devsim.ok({{"cmd", "password"}, {"device", "dvr"}, {"user", "admin"},
                         {"password", FleetPassword}}));
}

void TestDeviceItems::deleteAsks_data()
{
    // The second question, 982, comes only when a channel of the device is shown live. Cancelling
    // either question keeps the device.
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<QList<int>>("asked");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("not shown, yes") << false << QList<bool>{true} << QList<int>{978} << true;
    QTest::newRow("not shown, cancel") << false << QList<bool>{false} << QList<int>{978} << false;
    QTest::newRow("shown, yes twice") << true << QList<bool>{true, true} << QList<int>{978, 982}
                                      << true;
    QTest::newRow("shown, second cancelled")
        << true << QList<bool>{true, false} << QList<int>{978, 982} << false;
}

void TestDeviceItems::deleteAsks()
{
    QFETCH(bool, shown);
    QFETCH(QList<bool>, answers);
    QFETCH(QList<int>, asked);
    QFETCH(bool, deleted);
    // The group device is there in each row, so the only difference between the "shown" rows and
    // the others is the live state of its channel.
    const qint64 node = addGroupDevice(addGroup(QStringLiteral("G"), 0), idOf("cam"),
                                       QStringLiteral("cam"), 0);
    addChannel(node, QStringLiteral("c1"), 0, 0);
    startFleetModels();
    if (shown)
        showLive(QStringLiteral("cam"));
    List list;
    // A QPointer becomes null when its widget is destroyed, so the checks below can tell whether
    // the item still exists without touching freed memory.
    QPointer<Widget_Device_Item> item = list.item(QStringLiteral("cam"));
    Answers answer(answers);
    // All questions are asked and answered within this call, so the result can be compared
    // directly. Virtual devices behave differently, see deleteVirtualAsks().
    item->titleBar()->deleteButton()->click();
    QCOMPARE(answer.asked, asked);
    // The item whose button was pressed outlives the click.
    QVERIFY(item);
    // The item is only marked for deletion during the click, because its own button is still
    // handling it. It is destroyed here.
    deleteLaterNow();
    QCOMPARE(!item, deleted);
    QCOMPARE(named(QStringLiteral("cam")) == nullptr, deleted);
    QCOMPARE(list.names().contains(QStringLiteral("cam")), !deleted);
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM TDevice WHERE Name = 'cam'")).toInt(),
             deleted ? 0 : 1);
}

void TestDeviceItems::deletedDeviceLeavesVirtualDevices()
{
    const qint64 dvr = idOf(QStringLiteral("dvr")), nvr = idOf(QStringLiteral("nvr"));
    // Borrows from dvr only, so nothing is left of it once dvr is deleted and it must go too.
    // "Part" also borrows a channel from nvr and stays with that one.
    const qint64 whole = addDevice(QStringLiteral("Whole"), QString(), 0, 2, true);
    addVirtualChannel(whole, dvr, 0, 0);
    addVirtualChannel(whole, dvr, 1, 1);
    const qint64 part = addDevice(QStringLiteral("Part"), QString(), 0, 3, true);
    addVirtualChannel(part, dvr, 3, 0);
    addVirtualChannel(part, nvr, 4, 1);
    addVirtualChannel(part, dvr, 2, 2);
    startFleetModels();
    List list;
    // One answer is enough: the user is asked about dvr alone, and the virtual devices that shrink
    // or vanish with it raise no question of their own.
    Answers answer({true});
    list.item(QStringLiteral("dvr"))->titleBar()->deleteButton()->click();
    QCOMPARE(answer.asked, QList<int>{978});
    // The question names the device it deletes.
    QCOMPARE(answer.texts.value(0), languageText(978) + QStringLiteral("\ndvr"));
    deleteLaterNow();
    QCOMPARE(list.names(), (QStringList{"nvr", "cam", "zero", "none", "Part"}));
    QVERIFY(!named(QStringLiteral("Whole")));
    QCOMPARE(rowTexts(list.item(QStringLiteral("Part"))), QStringList{"CH(nvr_5)"});
    QCOMPARE(list.item(QStringLiteral("Part"))->titleBar()->nameLabel()->text(),
             QStringLiteral("Part(1)"));
    // Exactly one virtual channel may remain, channel 4 of nvr, shown above as CH(nvr_5). The rows
    // of "Whole" must be gone from the table as well.
    QCOMPARE(rows(QStringLiteral("SELECT VirtualDeviceID, RealDeviceID, ChannelNo "
                                 "FROM TVirtualChannel")),
             QStringLiteral("%1|%2|4").arg(part).arg(nvr));
}

void TestDeviceItems::deleteVirtualAsks_data()
{
    // Same pattern as for a real device but with other questions: 989 first, and 991 only while a
    // channel is shown live.
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<QList<int>>("asked");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("yes") << false << QList<bool>{true} << QList<int>{989} << true;
    QTest::newRow("cancel") << false << QList<bool>{false} << QList<int>{989} << false;
    QTest::newRow("shown, yes twice") << true << QList<bool>{true, true} << QList<int>{989, 991}
                                      << true;
    QTest::newRow("shown, second cancelled")
        << true << QList<bool>{true, false} << QList<int>{989, 991} << false;
}

void TestDeviceItems::deleteVirtualAsks()
{
    QFETCH(bool, shown);
    QFETCH(QList<bool>, answers);
    QFETCH(QList<int>, asked);
    QFETCH(bool, deleted);
    const qint64 v = addDevice(QStringLiteral("V"), QString(), 0, 1, true);
    // The ID is passed on to addChannel() below, which ties the group's channel to this virtual
    // channel.
    const qint64 borrowed = addVirtualChannel(v, idOf(QStringLiteral("dvr")), 0, 0);
    const qint64 node =
        addGroupDevice(addGroup(QStringLiteral("G"), 0), v, QStringLiteral("V"), 0);
    addChannel(node, QStringLiteral("v1"), 0, 0, borrowed);
    startFleetModels();
    if (shown)
        showLive(QStringLiteral("V"));
    List list;
    Answers answer(answers);
    list.item(QStringLiteral("V"))->titleBar()->deleteButton()->click();
    // Asked only once control is back in the event loop.
    QVERIFY(answer.asked.isEmpty());
    // Handles events until the questions have been asked. Only then is the outcome fixed, so the
    // checks on list, model and table must stay below this line.
    QTRY_COMPARE(answer.asked, asked);
    deleteLaterNow();
    QCOMPARE(list.names().contains(QStringLiteral("V")), !deleted);
    QCOMPARE(named(QStringLiteral("V")) == nullptr, deleted);
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM TVirtualChannel")).toInt(), deleted ? 0 : 1);
}

void TestDeviceItems::sortByName()
{
    // Removes the fleet that init() stored. startModels() is called directly afterwards, because
    // startFleetModels() would wait for devices that are no longer there.
    exec(QStringLiteral("DELETE FROM TDevice"));
    for (const char *name : {"b", "A", "a", "B"})
        addDevice(QString::fromLatin1(name), QStringLiteral("127.0.0.1"), 1, 2);
    startModels();
    List list;
    list.items.showAllChannels();
    // Together with the expanded rows this gives the list a choice, a highlight and a current item
    // to lose, so the checks after sorting mean something.
    QTest::mousePress(list.item(QStringLiteral("a"))->titleBar(), Qt::LeftButton);
    list.items.sortByName();
    deleteLaterNow();
    // Compared by character code, so both capitals come before the small letters. Ignoring the
    // case would put "a" next to "A".
    QCOMPARE(list.names(), (QStringList{"A", "B", "a", "b"}));
    QVERIFY(!list.items.currentItem());
    for (Widget_Device_Item *item : list.items.m_DeviceItems)
        QVERIFY(!item->isExpanded() && !item->m_bDevIsChecked && !item->titleBar()->isSelected());
}

void TestDeviceItems::rightsInTheSlots()
{
    startFleetModels();
    List list;
    Widget_Device_Item *dvr = list.item(QStringLiteral("dvr"));
    QVERIFY(dvr->titleBar()->modifyButton()->isEnabled());
    login(LUUser::Operator, false, QStringLiteral("operator"));
    // Emitted by hand so that the title bars look at the new user's rights and switch their
    // buttons off.
    emit Service::getUsersModel()->curUserChangeSingal();
    QVERIFY(!dvr->titleBar()->modifyButton()->isEnabled());
    QVERIFY(!dvr->titleBar()->deleteButton()->isEnabled());
    QVERIFY(!dvr->titleBar()->controlButton()->isEnabled());
    // The slots check for themselves: no dialog opens.
    int opened = 0;
    // Would answer Yes to any dialog, so a slot that relied on its disabled button alone would go
    // through with the action and be noticed in the count.
    Dialog_Base::setExecHook([&](Dialog_Base *) {
        ++opened;
        return int(RESULT_YES);
    });
    dvr->modifyDevice();
    dvr->deleteDevice();
    dvr->deviceRemoteConfig();
    QCOMPARE(opened, 0);
    // Three identical toasts, one for each slot called. The slots are called directly, which
    // bypasses the disabled buttons.
    QCOMPARE(takeToasts(), QStringList(3, languageText(1482)));
    QVERIFY(named(QStringLiteral("dvr")));
    login(LUUser::SuperUser);
    emit Service::getUsersModel()->curUserChangeSingal();
    QVERIFY(dvr->titleBar()->deleteButton()->isEnabled());
    QVERIFY(dvr->titleBar()->controlButton()->isEnabled());
}

void TestDeviceItems::remoteConfiguration()
{
    startFleetModels();
    List list;
    // The configuration dialog of each device, in the order they opened.
    QList<LUDevice *> opened;
    // Records configuration dialogs without running them and cancels the one for a new password.
    // Other dialogs get Yes, so that a question in between does not stop the flow.
    Dialog_Base::setExecHook([&opened](Dialog_Base *d) {
        if (auto *config = qobject_cast<RemoteConfigDialogBase *>(d))
            opened << config->device();
        return qobject_cast<Widget_ChangePwd *>(d->contentWidget()) ? int(RESULT_CANCEL)
                                                                      : int(RESULT_YES);
    });
    // This device is not logged in, so the request ends with a toast before any configuration
    // dialog is opened.
    list.item(QStringLiteral("none"))->deviceRemoteConfig();
    QCOMPARE(takeToasts(), QStringList{languageText(984)});
    QVERIFY(opened.isEmpty());
    Widget_Device_Item *dvr = list.item(QStringLiteral("dvr"));
    dvr->deviceRemoteConfig();
    QCOMPARE(opened, QList<LUDevice *>{dvr->device()});
    // A device that must get a new password asks for it and opens nothing.
    dvr->device()->askNewPassword = true;
    // The hook cancels the password dialog, so the request ends in toast 987 and the count stays
    // at the one dialog opened before.
    dvr->deviceRemoteConfig();
    QCOMPARE(opened.size(), 1);
    QCOMPARE(takeToasts(), QStringList{languageText(987)});
}

void TestDeviceItems::applyVirtualDevices()
{
    const qint64 dvr = idOf(QStringLiteral("dvr"));
    const qint64 gone = addDevice(QStringLiteral("Gone"), QString(), 0, 1, true);
    addVirtualChannel(gone, dvr, 0, 0);
    const qint64 edited = addDevice(QStringLiteral("Edited"), QString(), 0, 1, true);
    addVirtualChannel(edited, dvr, 1, 0);
    const qint64 hidden = addDevice(QStringLiteral("Hidden"), QString(), 0, 1, true);
    addVirtualChannel(hidden, dvr, 2, 0);
    startFleetModels();
    List list;
    // The page may show a device without showing "Hidden".
    list.items.removeItemById(hidden);
    deleteLaterNow();

    // Marks on the model's own objects carry the deletions and renames. Nothing happens until
    // applyVirtualDevices() acts on them.
    named(QStringLiteral("Gone"))->deleteMark = true;
    LUDevice *stored = named(QStringLiteral("Edited"));
    stored->renameMark = true;
    stored->pendingName = QStringLiteral("Renamed");
    // The ID is set in a step of its own after the assignment, and the copy gives up the session
    // data it took over. The caller has to delete the copy.
    const auto copyOf = [](LUDevice *device) {
        auto *copy = new LUDevice;
        *copy = *device;
        copy->ID = device->ID;
        copy->clearSession();
        return copy;
    };
    LUDevice *editedCopy = copyOf(stored);
    // The channel counts from 0, so 7 appears later as CH(nvr_8). The return value is the number
    // of channels added.
    QCOMPARE(editedCopy->addVirtualChannels(named(QStringLiteral("nvr")), 7), 1);
    LUDevice *hiddenCopy = copyOf(named(QStringLiteral("Hidden")));
    QCOMPARE(hiddenCopy->addVirtualChannels(named(QStringLiteral("cam")), 0), 1);
    auto *fresh = new LUDevice;
    fresh->Name = QStringLiteral("Fresh");
    fresh->IsVirtualDevice = true;
    QCOMPARE(fresh->addVirtualChannels(named(QStringLiteral("zero")), 4), 1);
    // "Hidden" still exists in the model although the page has no item for it, so a new device
    // with this name must be refused.
    auto *duplicate = new LUDevice;
    duplicate->Name = QStringLiteral("Hidden");
    duplicate->IsVirtualDevice = true;
    // Serves as input and output: applyVirtualDevices() takes out the devices it keeps, here only
    // the new one, and leaves the rest in their order.
    QList<LUDevice *> result{editedCopy, hiddenCopy, fresh, duplicate};

    list.items.applyVirtualDevices(result);
    deleteLaterNow();
    // The refused duplicate and the copies stay with the caller.
    QCOMPARE(result, (QList<LUDevice *>{editedCopy, hiddenCopy, duplicate}));
    // Frees the two copies and the refused duplicate. "Fresh" must not be among them, since the
    // list and the model go on using it below.
    qDeleteAll(result);
    QCOMPARE(list.names(), (QStringList{"dvr", "nvr", "cam", "zero", "none", "Renamed", "Fresh"}));
    QVERIFY(!named(QStringLiteral("Gone")));
    QCOMPARE(rowTexts(list.item(QStringLiteral("Renamed"))),
             (QStringList{"CH(dvr_2)", "CH(nvr_8)"}));
    QCOMPARE(rowTexts(list.item(QStringLiteral("Fresh"))), QStringList{"CH(zero_5)"});
    // The edit reaches the model even though this device has no item on the page: its own channel
    // plus the one added from cam.
    QCOMPARE(named(QStringLiteral("Hidden"))->virtualChannels().size(), 2);
    // Confirms that the table agrees with the model. Added channels take the next row, so
    // "Renamed" has channel 1 in row 0 and channel 7 in row 1, and the rows of "Gone" no longer
    // appear.
    QCOMPARE(rows(QStringLiteral("SELECT d.Name, v.ChannelNo, v.RowNo FROM TVirtualChannel v "
                                 "JOIN TDevice d ON d.ID = v.VirtualDeviceID ORDER BY d.Name, "
                                 "v.RowNo")),
             QStringLiteral("Fresh|4|0;Hidden|2|0;Hidden|0|1;Renamed|1|0;Renamed|7|1"));
}

OCELLUS_TEST_MAIN(TestDeviceItems)

#include "tst_deviceitems.moc"
