// The virtual-device dialog on a real database: what the trees show, how
// channels are copied in and reported, names, deletes with the question for
// open channels, and that nothing but a confirmed result leaves a trace.
#include "support/devicefixture.h"
#include "support/groupsfixture.h"

#include "core/languagetable.h"
#include "data/dataservices.h"
#include "data/ludevicesmodel.h"
#include "data/lugroup.h"
#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"
#include "data/lugroupsmodel.h"
#include "data/luuser.h"
#include "device/ludevice.h"
#include "device/luvirtualchannel.h"
#include "devices/channelicons.h"
#include "devices/lurealdevicetree.h"
#include "devices/luvirtualdevicetree.h"
#include "devices/virtualdeviceedits.h"
#include "devices/widget_device_add_virtual.h"
#include "devices/widget_device_group_input.h"
#include "support/scriptedprompt.h"
#include "support/testhome.h"
#include "widgets/dialog_base.h"
#include "widgets/dialog_titlebar.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace GroupsFixture;
namespace Edits = VirtualDeviceEdits;

namespace {

// The dialog in its frame, as the import page runs it.
struct Dialog
{
    Dialog() : content(new Widget_Device_Add_Virtual), frame(content, QString()) { frame.show(); }
    LURealDeviceTree *real() const { return content->realTree(); }
    LUVirtualDeviceTree *virt() const { return content->virtualTree(); }
    QTreeWidgetItem *realItem(const QString &name) const
    {
        // Without the recursive flag this searches top-level items, so a channel is not found by
        // its text. An unknown name gives null.
        const auto found = real()->findItems(name, Qt::MatchExactly);
        return found.value(0);
    }
    QTreeWidgetItem *virtItem(const QString &name) const
    {
        return virt()->findItems(name, Qt::MatchExactly).value(0);
    }
    void importFrom(const QString &device, int channel = -1)
    {
        QTreeWidgetItem *item = realItem(device);
        // The channel is a row counted from 0, and -1 picks the device item, which copies its
        // channels together. With a row given, the device must be in the tree. OnImport works on
        // the current items of both trees, so the left one is set first.
        real()->setCurrentItem(channel < 0 ? item : item->child(channel));
        content->OnImport();
    }
    QStringList childTexts(const QString &device) const
    {
        QStringList texts;
        QTreeWidgetItem *item = virtItem(device);
        // An unknown device gives an empty list, as the loop checks the item before each step.
        for (int i = 0; item && i < item->childCount(); ++i)
            texts << item->child(i)->text(0);
        return texts;
    }
    // The order of these two members matters: content is declared first, so the widget exists when
    // the frame's constructor receives it.
    Widget_Device_Add_Virtual *content;
    Dialog_Base frame;
};

QString iconOf(const QTreeWidgetItem *item)
{
    for (const char *name : {"channel", "channel-disconnect", "device", "device-offline"}) {
        // Copies of one QIcon share its cache key, so an item matches when its icon was taken from
        // the same cache. An icon from elsewhere gives an empty name, which fails the comparison
        // in the test.
        if (item->icon(0).cacheKey() == cachedIcon(QString::fromLatin1(name)).cacheKey())
            return QString::fromLatin1(name);
    }
    return QString();
}

QStringList numberedChannels(const QString &device, int first, int last)
{
    QStringList texts;
    // Numbers are the ones shown to the user, and both ends are included: 1 to 8 gives eight
    // texts, 0 to 0 gives one.
    for (int n = first; n <= last; ++n)
        texts << LUVirtualDeviceTree::channelText(named(device), n);
    return texts;
}

// Replies to the next name input with the text; returns what the dialog asked.
void answerName(const QString &text)
{
    // The text is captured by value because the hook outlives this call. It stays set until
    // another hook replaces it or cleanup() clears it, so it would answer further name inputs too.
    Dialog_Base::setExecHook([text](Dialog_Base *d) {
        auto *input = qobject_cast<Widget_Device_Group_Input *>(d->contentWidget());
        input->lineEdit()->setText(text);
        input->yesButton()->click();
        return d->result();
    });
}

QString everything()
{
    // Both tables are joined into one string. Sorting by ID keeps the row order fixed, so two
    // snapshots differ when the data differs.
    return rows(QStringLiteral("SELECT * FROM TDevice ORDER BY ID")) + QLatin1Char('/') +
           rows(QStringLiteral("SELECT * FROM TVirtualChannel ORDER BY ID"));
}

} // namespace

class TestVirtualDevices : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void iconRules_data();
    void iconRules();
    void treesShowTheFleet();
    void firstOpen();
    void importReports();
    void fullVirtualDevice();
    void extraChannelNumbering();
    void channelsBeyond64();
    void uniqueNames();
    void lastChannelTakesTheDevice();
    void realDeviceGone();
    void channelInUseAsks();
    void cancelLeavesEverything_data();
    void cancelLeavesEverything();
    void importAllStopsWhenFull_data();
    void importAllStopsWhenFull();
    void resultContract();

private:
    // The simulator is started once and serves the whole class, so no test should change its
    // devices.
    DevsimFixture m_devsim;
    qint64 m_v1 = -1;
};

void TestVirtualDevices::initTestCase()
{
    qRegisterMetaType<ResultType>("ResultType");
    setUp();
    const QJsonArray users{QJsonObject{{"name", "admin"}, {"password", FleetPassword}}};
    // The extra settings come by value, so adding the users to them touches this device's entry
    // alone. The devices share the password that init() writes into the database.
    const auto device = [&](const char *name, const char *profile, QJsonObject extra) {
        extra.insert(QStringLiteral("users"), users);
        return DevsimFixture::device(QString::fromLatin1(name), QString::fromLatin1(profile), {},
                                     {}, extra);
    };
    // offlineChannels counts from 0: channels 2 and 5 are the rows 2 and 5 of a tree and carry the
    // numbers 3 and 6.
    QVERIFY2(m_devsim.start(QJsonObject{
                 {"devices",
                  QJsonArray{device("DVR", "dvr", {{"channels", 8}}),
                             device("NVR", "nvr",
                                    {{"channels", 16}, {"offlineChannels", QJsonArray{2, 5}}}),
                             device("Stopped", "dvr", {{"channels", 4}})}}}),
             qPrintable(m_devsim.error()));
    // This device is started with the others and then stopped, so the simulator still knows its
    // port for init() while nothing logs in there.
    QVERIFY(m_devsim.ok({{"cmd", "stop"}, {"device", "Stopped"}}));
    const QString error = startDeviceLibraries(m_devsim.searchPort());
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestVirtualDevices::init()
{
    reset();
    // The scripted prompt is shared by the tests. An empty answer counts as a refusal, which
    // channelInUseAsks() relies on, and the list of questions has to start empty.
    prompt().answer = {};
    prompt().asked.clear();
    login(LUUser::SuperUser);
    // The channel counts repeat those given to the simulator in initTestCase() and have to be
    // changed together with them.
    for (const auto &[name, channels] :
         {std::pair{"DVR", 8}, std::pair{"NVR", 16}, std::pair{"Stopped", 4}}) {
        const QString device = QString::fromLatin1(name);
        const qint64 id = addDevice(device, QStringLiteral("127.0.0.1"), m_devsim.port(device),
                                    channels);
        exec(QStringLiteral("UPDATE TDevice SET Password = ? WHERE ID = ?"), {FleetPassword, id});
    }
    // A device without channels must stay out of the left tree, which is why treesShowTheFleet()
    // expects three items from these four devices.
    addDevice(QStringLiteral("Empty"), QStringLiteral("127.0.0.1"), 8004, 0);
}

void TestVirtualDevices::cleanup()
{
    // Tests leave their hooks set, some of them referring to dialogs that are gone by now. Qt Test
    // calls this function after a failed test as well, so the next one starts without a hook.
    Dialog_Base::setExecHook({});
    reset();
}

// The fleet once logged in: the DVR online, the NVR a recorder that
// reports its channels with two of them offline, the third device stopped.
static void bringFleetUp()
{
    // The macro keeps the event loop running while it waits, which the logins need. On a timeout
    // it returns from this helper only; the calling test goes on, although it is already marked as
    // failed.
    for (const char *name : {"DVR", "NVR"})
        QTRY_COMPARE_WITH_TIMEOUT(named(QString::fromLatin1(name))->getLoginState(),
                                  int(LUDevice::Online), 10000);
    LUDevice *nvr = named(QStringLiteral("NVR"));
    // Channel reports may arrive after the login, so they are awaited separately: channel 0 is
    // connected, and channel 2 is one of the two offline ones.
    QTRY_COMPARE_WITH_TIMEOUT(nvr->channelConnectState(0), int(LUDevice::ChannelConnected), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(nvr->channelConnectState(2), 0, 5000);
    // Kind 3 is the one iconRules_data() treats as reporting its channels, so the NVR takes that
    // path through the icon rules.
    QCOMPARE(int(nvr->deviceType), 3);
}

void TestVirtualDevices::iconRules_data()
{
    QTest::addColumn<int>("rule");
    QTest::addColumn<int>("kind");     // deviceType of the real device, -1: no device
    QTest::addColumn<bool>("records"); // it reports its channels
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("realOnline");
    QTest::addColumn<bool>("virtualOnline");
    QTest::addColumn<QString>("icon");
    // The rules are stored as int, so the column needs no metatype of its own; iconRules() casts
    // them back.
    const int real = int(ChannelIconRule::RealTree);
    const int load = int(ChannelIconRule::VirtualLoad);
    const int import = int(ChannelIconRule::VirtualImport);
    const QString on = QStringLiteral("channel"), off = QStringLiteral("channel-disconnect");
    // Records decide wherever they exist.
    QTest::newRow("real: records, connected") << real << 3 << true << true << false << false << on;
    // Both devices are online, and the record still wins.
    QTest::newRow("real: records, not connected")
        << real << 3 << true << false << true << true << off;
    // The reverse case: both devices are offline, and the connected record still gives the normal
    // icon.
    QTest::newRow("load: records, connected, virtual offline")
        << load << 3 << true << true << false << false << on;
    QTest::newRow("import: records, not connected")
        << import << 3 << true << false << true << true << off;
    // A reporting kind that has not reported yet.
    QTest::newRow("real: kind 3 without records")
        << real << 3 << false << false << false << false << on;
    // Without a record the rules part: the real tree shows the channel as connected even with the
    // device offline, while loading and importing show it as disconnected even with the real
    // device online.
    QTest::newRow("load: kind 3 without records")
        << load << 3 << false << false << true << false << off;
    QTest::newRow("import: kind 3 without records")
        << import << 3 << false << false << true << true << off;
    // Everyone else follows a device's state: the real one, or the virtual one when loading.
    QTest::newRow("real: other kind online") << real << 0 << false << false << true << false << on;
    // The virtual device is online here to show that the real tree ignores it.
    QTest::newRow("real: other kind offline")
        << real << 0 << false << false << false << true << off;
    // This row and the next set the two states against each other, so a rule that looked at the
    // wrong device would fail one of them.
    QTest::newRow("load: real online, virtual offline")
        << load << 0 << false << false << true << false << off;
    QTest::newRow("load: virtual online") << load << 0 << false << false << false << true << on;
    QTest::newRow("import: real online") << import << 0 << false << false << true << false << on;
    QTest::newRow("import: real offline") << import << 0 << false << false << false << true << off;
    // With no real device there is nothing to ask, but loading needs just the virtual state and
    // still finds an icon.
    QTest::newRow("load: real device gone, virtual online")
        << load << -1 << false << false << false << true << on;
}

void TestVirtualDevices::iconRules()
{
    QFETCH(int, rule);
    QFETCH(int, kind);
    QFETCH(bool, records);
    QFETCH(bool, connected);
    QFETCH(bool, realOnline);
    QFETCH(bool, virtualOnline);
    QFETCH(QString, icon);
    LUDevice device;
    // Kind -1 would wrap to 255 in a quint8, so it is raised to 0. The device is not used in that
    // case, as a null pointer is passed below.
    device.deviceType = quint8(qMax(kind, 0));
    device.setLoginState(realOnline ? LUDevice::Online : LUDevice::Offline);
    // Leaving the state unset is a case of its own: no record is different from a record that says
    // not connected.
    if (records)
        device.setChannelConnectState(1, connected ? LUDevice::ChannelConnected : 0);
    QCOMPARE(channelIconName(ChannelIconRule(rule), kind < 0 ? nullptr : &device, 1, virtualOnline),
             icon);
}

void TestVirtualDevices::treesShowTheFleet()
{
    startModels();
    // The states have to settle before the dialog is built, because the icon checks below read
    // them once and do not wait.
    bringFleetUp();
    Dialog dialog;
    // Devices with channels only, in the model's order.
    QCOMPARE(dialog.real()->topLevelItemCount(), 3);
    QCOMPARE(dialog.real()->topLevelItem(0)->text(0), QStringLiteral("DVR"));
    QCOMPARE(iconOf(dialog.realItem(QStringLiteral("DVR"))), QStringLiteral("device"));
    QCOMPARE(iconOf(dialog.realItem(QStringLiteral("Stopped"))), QStringLiteral("device-offline"));
    QTreeWidgetItem *nvr = dialog.realItem(QStringLiteral("NVR"));
    QCOMPARE(nvr->childCount(), 16);
    // Rows count from 0 and labels from 1, so row 0 reads 1.
    QCOMPARE(nvr->child(0)->text(0), languageText(1489) + QStringLiteral("1"));
    QCOMPARE(iconOf(nvr->child(1)), QStringLiteral("channel"));
    QCOMPARE(iconOf(nvr->child(2)), QStringLiteral("channel-disconnect"));
    QCOMPARE(iconOf(dialog.realItem(QStringLiteral("Stopped"))->child(0)),
             QStringLiteral("channel-disconnect"));

    // Copied in, an NVR channel keeps its own state; the DVR's follow the DVR.
    dialog.importFrom(QStringLiteral("NVR"));
    QTreeWidgetItem *target = dialog.virt()->topLevelItem(0);
    QCOMPARE(iconOf(target->child(1)), QStringLiteral("channel"));
    QCOMPARE(iconOf(target->child(5)), QStringLiteral("channel-disconnect"));
    dialog.importFrom(QStringLiteral("Stopped"), 0);
    // The 16 NVR channels hold rows 0 to 15, so the channel copied next is row 16.
    QCOMPARE(iconOf(target->child(16)), QStringLiteral("channel-disconnect"));
}

void TestVirtualDevices::firstOpen()
{
    startModels();
    const QString before = everything();
    Dialog dialog;
    QCOMPARE(dialog.virt()->topLevelItemCount(), 1);
    QTreeWidgetItem *item = dialog.virt()->topLevelItem(0);
    // With no virtual device in the database the dialog offers one under a default name. It is
    // already the current item, so other tests can import straight away.
    QCOMPARE(item->text(0), languageText(584));
    QCOMPARE(dialog.virt()->currentItem(), item);
    QCOMPARE(iconOf(item), QStringLiteral("device"));
    QCOMPARE(dialog.virt()->devices().size(), 1);
    // The ID -1 marks a device that has no row in the database yet.
    QCOMPARE(dialog.virt()->devices().first()->ID, qint64(-1));
    QVERIFY(dialog.virt()->devices().first()->IsVirtualDevice);
    // The offered device lives in the dialog alone; opening it must not write a row.
    QCOMPARE(everything(), before);
}

void TestVirtualDevices::importReports()
{
    startModels();
    bringFleetUp();
    Dialog dialog;
    // Toasts raised before the first import are dropped, so that each later call returns what one
    // action reported.
    takeToasts();
    dialog.importFrom(QStringLiteral("DVR"));
    QCOMPARE(takeToasts(), QStringList(QStringLiteral("8") + languageText(597)));
    QCOMPARE(dialog.childTexts(languageText(584)), numberedChannels(QStringLiteral("DVR"), 1, 8));
    // The channel count of the device has to follow the copied channels.
    QCOMPARE(dialog.virt()->devices().first()->ChannelNum, 8u);
    // A whole device that adds nothing new, a single channel already present and a single new
    // channel each have their own message: 594, 595 and 596.
    dialog.importFrom(QStringLiteral("DVR"));
    QCOMPARE(takeToasts(), QStringList(languageText(594)));
    dialog.importFrom(QStringLiteral("DVR"), 3);
    QCOMPARE(takeToasts(), QStringList(languageText(595)));
    dialog.importFrom(QStringLiteral("NVR"), 4);
    QCOMPARE(takeToasts(), QStringList(languageText(596)));
    // Row 4 is the channel numbered 5, and it goes behind the eight from the DVR.
    QCOMPARE(dialog.childTexts(languageText(584)).last(),
             LUVirtualDeviceTree::channelText(named(QStringLiteral("NVR")), 5));

    // Nothing picked on the left, or no virtual device to copy into.
    dialog.real()->setCurrentItem(nullptr);
    dialog.content->OnImport();
    QCOMPARE(takeToasts(), QStringList(languageText(531)));
    dialog.virt()->setCurrentItem(nullptr);
    dialog.importFrom(QStringLiteral("DVR"), 0);
    QCOMPARE(takeToasts(), QStringList(languageText(590)));
    // Eight channels from the DVR and one from the NVR make nine; the two refused imports added
    // nothing.
    QCOMPARE(dialog.virt()->topLevelItem(0)->childCount(), 9);
}

void TestVirtualDevices::fullVirtualDevice()
{
    addDevice(QStringLiteral("Big"), QStringLiteral("127.0.0.1"), 8005, 60);
    startModels();
    Dialog dialog;
    dialog.importFrom(QStringLiteral("Big"));
    takeToasts();
    dialog.importFrom(QStringLiteral("DVR"));
    // A virtual device holds 64 channels. With 60 taken, four of the DVR's eight fit, and the
    // toast counts the copied ones, not the ones asked for.
    QCOMPARE(takeToasts(), QStringList(QStringLiteral("4") + languageText(597)));
    QCOMPARE(dialog.childTexts(languageText(584)).mid(60),
             numberedChannels(QStringLiteral("DVR"), 1, 4));
    dialog.importFrom(QStringLiteral("NVR"));
    // Once the device is full, an import copies nothing and the message names the limit instead of
    // a count.
    QCOMPARE(takeToasts(),
             QStringList(languageText(592) + QStringLiteral("64") + languageText(593)));
    QCOMPARE(dialog.virt()->topLevelItem(0)->childCount(), 64);
}

void TestVirtualDevices::extraChannelNumbering()
{
    addDevice(QStringLiteral("Zero"), QStringLiteral("127.0.0.1"), 8005, 5);
    startModels();
    // This is set before the dialog is built, as the tree's labels depend on it. The last of the
    // five channels then reads 0 and the others keep 1 to 4.
    named(QStringLiteral("Zero"))->zeroChannel = 1;
    {
        Dialog dialog;
        QTreeWidgetItem *left = dialog.realItem(QStringLiteral("Zero"));
        QCOMPARE(left->child(4)->text(0), languageText(1489) + QStringLiteral("0"));
        dialog.importFrom(QStringLiteral("Zero"));
        QCOMPARE(dialog.childTexts(languageText(584)),
                 numberedChannels(QStringLiteral("Zero"), 1, 4) +
                     numberedChannels(QStringLiteral("Zero"), 0, 0));
        // Applied as the device list does for a new virtual device.
        dialog.content->OnYes();
        std::unique_ptr<QObject> result(dialog.frame.resultObject());
        auto *list = qobject_cast<VirtualDeviceList *>(result.get());
        QVERIFY(list);
        // The device is taken out of the list before the model receives it, so the two do not both
        // hold it.
        LUDevice *made = list->devices.takeFirst();
        QCOMPARE(Service::getDevicesModel()->addDevice(made, false), 0);
    }
    Dialog reopened;
    // After the device was added and the dialog reopened, the extra channel goes by its place: the
    // fifth channel reads 5, where the import showed 0.
    QCOMPARE(reopened.childTexts(languageText(584)),
             numberedChannels(QStringLiteral("Zero"), 1, 5));
}

void TestVirtualDevices::channelsBeyond64()
{
    addDevice(QStringLiteral("NVR128"), QStringLiteral("127.0.0.1"), 8005, 128);
    startModels();
    Dialog dialog;
    // Row 100 carries the number 101. It is imported before row 64 to show that channels stay in
    // the order they were copied and are not sorted.
    dialog.importFrom(QStringLiteral("NVR128"), 100);
    dialog.importFrom(QStringLiteral("NVR128"), 64);
    QCOMPARE(dialog.childTexts(languageText(584)),
             numberedChannels(QStringLiteral("NVR128"), 101, 101) +
                 numberedChannels(QStringLiteral("NVR128"), 65, 65));
    // The rest of the room goes to the lowest free numbers; 64 and 100 are
    // not taken twice.
    dialog.importFrom(QStringLiteral("NVR128"));
    const QStringList texts = dialog.childTexts(languageText(584));
    // Two places were taken, so 62 more channels fit: numbers 1 to 62, which are ChannelNo 0 to
    // 61.
    QCOMPARE(texts.size(), 64);
    QCOMPARE(texts.mid(2), numberedChannels(QStringLiteral("NVR128"), 1, 62));
    const QList<LUVirtualChannel *> channels = dialog.virt()->devices().first()->virtualChannels();
    QCOMPARE(channels.first()->ChannelNo, 100);
    QCOMPARE(channels.at(1)->ChannelNo, 64);
    QCOMPARE(channels.last()->ChannelNo, 61);
}

void TestVirtualDevices::uniqueNames()
{
    // A stored virtual device replaces the default one, so the tree starts with this single item.
    m_v1 = addDevice(QStringLiteral("Lobby"), QString(), 0, 0, true);
    startModels();
    Dialog dialog;
    takeToasts();
    answerName(QStringLiteral("Lobby"));
    dialog.virt()->OnAddDev();
    // A taken name is refused with a toast, and no item is added.
    QCOMPARE(takeToasts(), QStringList(languageText(586)));
    QCOMPARE(dialog.virt()->topLevelItemCount(), 1);

    // Names are compared with their case, so "lobby" is free although "Lobby" exists.
    answerName(QStringLiteral("lobby"));
    dialog.virt()->OnAddDev();
    QCOMPARE(dialog.virt()->topLevelItemCount(), 2);
    QCOMPARE(dialog.virt()->currentItem()->text(0), QStringLiteral("lobby"));
    QCOMPARE(dialog.virt()->devices().last()->Name, QStringLiteral("lobby"));

    // Renaming to its own name is refused like any other taken name.
    dialog.virt()->setCurrentItem(dialog.virtItem(QStringLiteral("Lobby")));
    answerName(QStringLiteral("Lobby"));
    dialog.virt()->OnModify();
    QCOMPARE(takeToasts(), QStringList(languageText(586)));
    // A refused rename must not leave a mark on the stored device.
    QVERIFY(!Edits::renameMark(named(QStringLiteral("Lobby"))));

    answerName(QStringLiteral("Hall"));
    dialog.virt()->OnModify();
    // The device is still found under its old name because the rename is only noted on it. The new
    // name is kept as pending, while the dialog's own list already shows it.
    LUDevice *stored = named(QStringLiteral("Lobby"));
    QVERIFY(Edits::renameMark(stored));
    QCOMPARE(Edits::pendingName(stored), QStringLiteral("Hall"));
    QCOMPARE(dialog.virt()->devices().first()->Name, QStringLiteral("Hall"));
    QVERIFY(dialog.virtItem(QStringLiteral("Hall")));

    // Modify applies to device items only.
    auto *modify = dialog.content->modifyButton();
    dialog.virt()->setCurrentItem(dialog.virtItem(QStringLiteral("lobby")));
    // The new device needs a channel item to click on, and the import goes into the current
    // virtual device.
    dialog.importFrom(QStringLiteral("DVR"), 0);
    QTreeWidgetItem *channel = dialog.virtItem(QStringLiteral("lobby"))->child(0);
    dialog.content->OnRightTreeItemClicked(channel, 0);
    QVERIFY(!modify->isEnabled());
    dialog.content->OnRightTreeItemClicked(dialog.virtItem(QStringLiteral("lobby")), 0);
    QVERIFY(modify->isEnabled());
}

void TestVirtualDevices::lastChannelTakesTheDevice()
{
    const qint64 v = addDevice(QStringLiteral("V1"), QString(), 0, 1, true);
    // The last two arguments are the channel number counted from 0 and the position within the
    // virtual device.
    addVirtualChannel(
        v, value(QStringLiteral("SELECT ID FROM TDevice WHERE Name='DVR'")).toLongLong(), 0, 0);
    startModels();
    Dialog dialog;
    answerName(QStringLiteral("Fresh"));
    dialog.virt()->OnAddDev();
    dialog.importFrom(QStringLiteral("DVR"), 2);
    QTreeWidgetItem *fresh = dialog.virtItem(QStringLiteral("Fresh"));
    // This device was never stored, so losing its last channel simply drops it from the tree and
    // the list; there is nothing to mark.
    dialog.virt()->setCurrentItem(fresh->child(0));
    dialog.virt()->OnDelete();
    QVERIFY(!dialog.virtItem(QStringLiteral("Fresh")));
    QCOMPARE(dialog.virt()->devices().size(), 1);

    // A stored device vanishes from the dialog in the same way, but the object in the model stays
    // and carries marks for itself and its channel.
    dialog.virt()->setCurrentItem(dialog.virtItem(QStringLiteral("V1"))->child(0));
    dialog.virt()->OnDelete();
    // Removing the last device leaves the tree empty; no default device is put in its place.
    QCOMPARE(dialog.virt()->topLevelItemCount(), 0);
    QVERIFY(dialog.virt()->devices().isEmpty());
    LUDevice *stored = named(QStringLiteral("V1"));
    QVERIFY(Edits::deleteMark(stored));
    QVERIFY(stored->virtualChannels().first()->removeMark);
}

void TestVirtualDevices::realDeviceGone()
{
    const qint64 v = addDevice(QStringLiteral("Orphans"), QString(), 0, 2, true);
    const qint64 dvr =
        value(QStringLiteral("SELECT ID FROM TDevice WHERE Name='DVR'")).toLongLong();
    // No device has this ID. With no device name to show, the label is the plain channel text with
    // 6 + 1 = 7.
    addVirtualChannel(v, 999999, 6, 0);
    addVirtualChannel(v, dvr, 1, 1);
    startModels();
    Dialog dialog;
    QCOMPARE(dialog.childTexts(QStringLiteral("Orphans")),
             QStringList({languageText(1489) + QStringLiteral("7"),
                          LUVirtualDeviceTree::channelText(named(QStringLiteral("DVR")), 2)}));
    // It still takes channels and lets its orphan go.
    dialog.virt()->setCurrentItem(dialog.virtItem(QStringLiteral("Orphans")));
    // Row 1 of the DVR is the channel this device already holds, so the count stays at 2.
    dialog.importFrom(QStringLiteral("DVR"), 1);
    QCOMPARE(dialog.childTexts(QStringLiteral("Orphans")).size(), 2);
    // Row 0 is the orphan. Deleting it leaves the DVR's channel, and with it the device.
    dialog.virt()->setCurrentItem(dialog.virtItem(QStringLiteral("Orphans"))->child(0));
    dialog.virt()->OnDelete();
    QCOMPARE(dialog.childTexts(QStringLiteral("Orphans")),
             QStringList(LUVirtualDeviceTree::channelText(named(QStringLiteral("DVR")), 2)));
}

void TestVirtualDevices::channelInUseAsks()
{
    const qint64 dvr =
        value(QStringLiteral("SELECT ID FROM TDevice WHERE Name='DVR'")).toLongLong();
    const qint64 v = addDevice(QStringLiteral("V1"), QString(), 0, 2, true);
    const qint64 shown = addVirtualChannel(v, dvr, 0, 0);
    addVirtualChannel(v, dvr, 1, 1);
    const qint64 group = addGroup(QStringLiteral("G"), 0);
    const qint64 node = addGroupDevice(group, v, QStringLiteral("V1"), 0);
    addChannel(node, QStringLiteral("first"), 0, 0, shown);
    startModels();
    LUGroupChannel *pane =
        Service::getGroupsModel()->groups().first()->groupDevices().first()->channels().first();
    QCOMPARE(pane->VirtualChID, shown);
    // The open preview is what makes the channel count as in use; the group's channel points to it
    // through VirtualChID.
    pane->setPreviewState(LUGroupChannel::Open, false);

    Dialog dialog;
    QTreeWidgetItem *item = dialog.virtItem(QStringLiteral("V1"));
    LUDevice *stored = named(QStringLiteral("V1"));
    dialog.virt()->setCurrentItem(item->child(0));
    dialog.virt()->OnDelete();
    // Question 589 is asked for a single channel, and 588 further down for a whole device.
    QCOMPARE(prompt().asked, QList<int>({589}));
    // No answer is set yet, so the question is refused and both the item and the stored channel
    // stay as they were.
    QCOMPARE(item->childCount(), 2);
    QVERIFY(!stored->virtualChannels().first()->removeMark);

    // The channel that is not shown goes without a question.
    prompt().asked.clear();
    dialog.virt()->setCurrentItem(item->child(1));
    dialog.virt()->OnDelete();
    QVERIFY(prompt().asked.isEmpty());
    // A marked channel stays in the stored list, so the index is still 1 although its item has
    // left the tree.
    QVERIFY(stored->virtualChannels().at(1)->removeMark);

    dialog.virt()->setCurrentItem(item);
    dialog.virt()->OnDelete();
    QCOMPARE(prompt().asked, QList<int>({588}));
    // The open channel blocks the whole device too: a refusal leaves the device without a mark.
    QVERIFY(!Edits::deleteMark(stored));

    // From here on questions are answered with yes. Row 0 is by now the last channel left, so
    // deleting it marks the device as well.
    prompt().answer = [](int) { return true; };
    dialog.virt()->setCurrentItem(item->child(0));
    dialog.virt()->OnDelete();
    QVERIFY(stored->virtualChannels().first()->removeMark);
    QVERIFY(Edits::deleteMark(stored));
}

void TestVirtualDevices::cancelLeavesEverything_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("Cancel") << 0;
    QTest::newRow("title-bar close") << 1;
    // Nothing is clicked in this row, so the undo has to come from destroying the dialog.
    QTest::newRow("dialog destroyed") << 2;
}

void TestVirtualDevices::cancelLeavesEverything()
{
    QFETCH(int, how);
    const qint64 dvr =
        value(QStringLiteral("SELECT ID FROM TDevice WHERE Name='DVR'")).toLongLong();
    const qint64 v1 = addDevice(QStringLiteral("V1"), QString(), 0, 2, true);
    addVirtualChannel(v1, dvr, 0, 0);
    addVirtualChannel(v1, dvr, 1, 1);
    const qint64 v2 = addDevice(QStringLiteral("V2"), QString(), 0, 1, true);
    addVirtualChannel(v2, dvr, 5, 0);
    startModels();
    const QString before = everything();
    {
        // The block ends the dialog in all three cases, so the checks after it see what is left
        // once it is gone.
        Dialog dialog;
        dialog.virt()->setCurrentItem(dialog.virtItem(QStringLiteral("V1"))->child(0));
        dialog.virt()->OnDelete();
        dialog.virt()->setCurrentItem(dialog.virtItem(QStringLiteral("V1")));
        answerName(QStringLiteral("Renamed"));
        dialog.virt()->OnModify();
        dialog.virt()->setCurrentItem(dialog.virtItem(QStringLiteral("V2")));
        dialog.virt()->OnDelete();
        dialog.importFrom(QStringLiteral("NVR"));
        // The marks are checked before leaving; if they had not been set, finding none afterwards
        // would prove nothing.
        QVERIFY(Edits::renameMark(named(QStringLiteral("V1"))));
        QVERIFY(Edits::deleteMark(named(QStringLiteral("V2"))));
        if (how == 0)
            dialog.content->findChild<QPushButton *>(QStringLiteral("m_pBtnCancel"))->click();
        else if (how == 1)
            dialog.frame.titleBar()->closeButton()->click();
    }
    for (const QString &name : {QStringLiteral("V1"), QStringLiteral("V2")}) {
        LUDevice *stored = named(name);
        QVERIFY(stored);
        QVERIFY(!Edits::deleteMark(stored));
        QVERIFY(!Edits::renameMark(stored));
        for (const LUVirtualChannel *channel : stored->virtualChannels())
            QVERIFY(!channel->removeMark);
    }
    // Both channels are still there, the one deleted in the dialog included, as deleting had just
    // marked it.
    QCOMPARE(named(QStringLiteral("V1"))->virtualChannels().size(), 2);
    QCOMPARE(everything(), before);
    // A new dialog reads the stored devices again, so a leftover mark or channel would show in its
    // tree.
    Dialog reopened;
    QCOMPARE(reopened.childTexts(QStringLiteral("V1")),
             numberedChannels(QStringLiteral("DVR"), 1, 2));
    QCOMPARE(reopened.childTexts(QStringLiteral("V2")),
             numberedChannels(QStringLiteral("DVR"), 6, 6));
}

void TestVirtualDevices::importAllStopsWhenFull_data()
{
    QTest::addColumn<int>("held"); // channels of Big already in the virtual device
    // The number of Big's channels expected at the end. In the first row the others bring 8 + 16 +
    // 4 = 28, which leaves 64 - 28 = 36 for Big.
    QTest::addColumn<int>("fromBig");
    QTest::addColumn<int>("toast");
    // The real devices come in the order DVR (8), NVR (16), Stopped (4), Big (64).
    QTest::newRow("the last device fills it") << 0 << 36 << 599;
    // Four places are left and the DVR, first in line, takes them, so Big stays at 60.
    QTest::newRow("full on the second device") << 60 << 60 << 599;
    // Nothing can be copied at all, which has its own message, 598.
    QTest::newRow("full before the first") << 64 << 64 << 598;
}

void TestVirtualDevices::importAllStopsWhenFull()
{
    QFETCH(int, held);
    QFETCH(int, fromBig);
    QFETCH(int, toast);
    addDevice(QStringLiteral("Big"), QStringLiteral("127.0.0.1"), 8005, 64);
    startModels();
    Dialog dialog;
    LUDevice *target = dialog.virt()->devices().first();
    // Importing single rows puts Big's channels 0 to held - 1 in place before the run; with held
    // at 0 the loop does nothing.
    for (int n = 0; n < held; ++n)
        dialog.importFrom(QStringLiteral("Big"), n);
    takeToasts();
    dialog.content->OnImportAll();
    // The whole run reports once, not once for each device it went through.
    QCOMPARE(takeToasts(), QStringList(languageText(toast)));
    const QList<LUVirtualChannel *> channels = target->virtualChannels();
    QCOMPARE(channels.size(), 64);
    const qint64 big = named(QStringLiteral("Big"))->ID;
    QCOMPARE(
        int(std::count_if(channels.begin(), channels.end(),
                          [big](const LUVirtualChannel *c) { return c->RealDeviceID == big; })),
        fromBig);
    if (held == 60) {
        // The DVR, first in line, filled the last four places.
        QCOMPARE(channels.at(60)->RealDeviceID, named(QStringLiteral("DVR"))->ID);
    }
}

void TestVirtualDevices::resultContract()
{
    const qint64 dvr =
        value(QStringLiteral("SELECT ID FROM TDevice WHERE Name='DVR'")).toLongLong();
    const qint64 v1 = addDevice(QStringLiteral("V1"), QString(), 0, 2, true);
    const qint64 kept = addVirtualChannel(v1, dvr, 0, 0);
    const qint64 dropped = addVirtualChannel(v1, dvr, 1, 1);
    const qint64 v2 = addDevice(QStringLiteral("V2"), QString(), 0, 1, true);
    addVirtualChannel(v2, dvr, 3, 0);
    startModels();
    const QString before = everything();
    // The result is declared outside the block because it has to outlive the dialog that made it.
    std::unique_ptr<QObject> result;
    {
        Dialog dialog;
        QTreeWidgetItem *first = dialog.virtItem(QStringLiteral("V1"));
        dialog.virt()->setCurrentItem(first->child(1));
        dialog.virt()->OnDelete();
        dialog.virt()->setCurrentItem(first);
        // V1 lost its second channel and gets one from the NVR, so the copy has to show a kept
        // channel next to a new one.
        dialog.importFrom(QStringLiteral("NVR"), 0);
        answerName(QStringLiteral("V1 new"));
        dialog.virt()->OnModify();
        dialog.virt()->setCurrentItem(dialog.virtItem(QStringLiteral("V2")));
        dialog.virt()->OnDelete();
        answerName(QStringLiteral("V3"));
        dialog.virt()->OnAddDev();
        dialog.importFrom(QStringLiteral("DVR"), 7);
        // This replaces the hook that answered the name inputs and has to be set after the last of
        // them, since exec() would otherwise run that one.
        Dialog_Base::setExecHook([&dialog](Dialog_Base *d) {
            dialog.content->findChild<QPushButton *>(QStringLiteral("m_pBtnOk"))->click();
            return d->result();
        });
        QCOMPARE(dialog.frame.exec(), int(RESULT_ACCEPTED));
        result.reset(dialog.frame.resultObject());
    }
    // The frame is gone; the result alone holds the copies and new devices.
    auto *list = qobject_cast<VirtualDeviceList *>(result.get());
    QVERIFY(list);
    // V1, which was changed, and the new V3 are in the list. The deleted V2 is not; its mark on
    // the stored device is the sole sign of it.
    QCOMPARE(list->devices.size(), 2);
    LUDevice *copy = list->devices.at(0);
    // The copy keeps the stored ID, which ties it to the device it replaces. Its kept channel has
    // its old ID too, while the imported one has -1 until it is stored.
    QCOMPARE(copy->ID, v1);
    QCOMPARE(copy->Name, QStringLiteral("V1 new"));
    QCOMPARE(copy->virtualChannels().size(), 2);
    QCOMPARE(copy->virtualChannels().at(0)->ID, kept);
    QCOMPARE(copy->virtualChannels().at(1)->ID, qint64(-1));
    QCOMPARE(copy->virtualChannels().at(1)->RealDeviceID, named(QStringLiteral("NVR"))->ID);
    // The new channel already points to V1, since that ID is known; V3 itself still has -1.
    QCOMPARE(copy->virtualChannels().at(1)->VirtualDeviceID, v1);
    LUDevice *fresh = list->devices.at(1);
    QCOMPARE(fresh->ID, qint64(-1));
    QVERIFY(fresh->IsVirtualDevice);
    QCOMPARE(fresh->Name, QStringLiteral("V3"));
    QCOMPARE(fresh->ChannelNum, 1u);

    LUDevice *stored1 = named(QStringLiteral("V1"));
    // Accepting leaves the stored device under its old name, with the new one pending and the
    // dropped channel marked.
    QCOMPARE(stored1->Name, QStringLiteral("V1"));
    QCOMPARE(Edits::pendingName(stored1), QStringLiteral("V1 new"));
    QVERIFY(stored1->findVirtualChannel(dropped)->removeMark);
    QVERIFY(!stored1->findVirtualChannel(kept)->removeMark);
    QVERIFY(Edits::deleteMark(named(QStringLiteral("V2"))));
    // Even an accepted dialog writes nothing to these tables; storing the result is left to the
    // caller.
    QCOMPARE(everything(), before);
}

OCELLUS_TEST_MAIN(TestVirtualDevices)
#include "tst_virtualdevices.moc"
