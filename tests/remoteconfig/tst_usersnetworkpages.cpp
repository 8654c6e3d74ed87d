// The device users, network, IP filter and 802.1X pages against emulated
// devices: what the page shows of planted and factory records, what Save
// sends (and what it refuses to send), and what the device then holds.
#include "remoteconfigfixture.h"

#include "core/settings.h"
#include "device/configrecords.h"
#include "device/devicefacade.h"
#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/recschedulebox.h"
#include "remoteconfig/framework/remotesetwidget.h"
#include "remoteconfig/network/ieeepage.h"
#include "remoteconfig/network/ipfilter.h"
#include "remoteconfig/system/checkcurrentpassword.h"
#include "remoteconfig/network/networkpage.h"
#include "remoteconfig/system/userspage.h"
#include "remoteconfig/remoteconfigdialogbase.h"
#include "support/testhome.h"
#include "widgets/dialog_base.h"
#include "widgets/model_msghelper.h"
#include "widgets/widget_confirmbox.h"

#include "dodiv/dodiv.h"
#include "dodiv/dodivparams.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QMap>
#include <QListWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtEndian>
#include <QTest>

#include <cstring>

using namespace RemoteConfigTest;

namespace {

// Page numbers as the settings window counts them. open() passes them to pageButton() and page(),
// and the network and IP filter tests also use theirs to ask editState() whether the page holds
// unsaved edits.
constexpr int NetworkIndex = 6;
constexpr int UsersIndex = 23;
constexpr int IpFilterIndex = 38;
constexpr int IeeeIndex = 54;

// One account for the emulator's "users" list. The password is in use unless the caller says
// otherwise; here only the admin of "free" passes false, together with an empty password.
QJsonObject userEntry(const QString &name, const QString &password, bool usePassword = true)
{
    return {{"name", name}, {"password", password}, {"usePassword", usePassword}};
}

// Chooses a combo box entry as a user would. Qt emits activated() only for user interaction, so
// setCurrentIndex() alone would not reach slots connected to that signal. The explicit emit also
// fires when the index was already current.
void pick(QComboBox *box, int index)
{
    box->setCurrentIndex(index);
    emit box->activated(index);
}

QByteArray addressEntry(int row, const char *address, bool enabled)
{
    IpFilterEntry e;
    // The tests compare whole records byte for byte, so bytes that are not set below, padding
    // included, must have a fixed value.
    std::memset(&e, 0, sizeof e);
    e.size = sizeof e;
    e.index_bit = 1u << row;
    const QStringList parts = QString::fromLatin1(address).split('.');
    for (int i = 0; i < 4; ++i)
        e.address[i] = quint8(parts.at(i).toInt());
    e.enabled = enabled ? 1 : 0;
    return recordBytes(e);
}

} // namespace

// Most tests follow one path: optionally plant() records in an emulated device, open() a page in a
// real dialog, edit its controls, save(), then read the records back with head() and elements().
// The devices start and log in once and are shared by all tests, so cleanup() must put their
// records back after each run. Device records are checked through the emulator's command channel
// rather than through the page, which keeps a page's own view from vouching for itself.
class TestUsersNetworkPages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void usersEightAccountsRenameAndRights();
    void usersNames_data();
    void usersNames();
    void usersDuplicateNameRefusedByDevice();
    void usersChannelMaskWidth_data();
    void usersChannelMaskWidth();
    void usersTableMode_data();
    void usersTableMode();
    void usersRefusalKeepsUsePassword();
    void usersVerifyPassword();
    void usersPlantedRecords();

    void networkRowsByMode_data();
    void networkRowsByMode();
    void networkRefusals_data();
    void networkRefusals();
    void networkDeviceRefusesAddressMove();
    void networkRoundTrip();

    void ipFilterListKept();
    void ipFilterAddresses_data();
    void ipFilterAddresses();
    void ipFilterEditsMarkModified();
    void ipFilterLimit();

    void ieeeInstallAndDelete();
    void ieeeOversizedCertificateRefused();
    void ieeePlantedPresence();

private:
    QByteArray head(const QString &device, int id);
    QList<QByteArray> elements(const QString &device, int id);
    // A null head or withElements set to false leaves that part out of the command, so a test can
    // plant just a head or just a list.
    void plant(const QString &device, int id, const QByteArray &headBytes,
               const QList<QByteArray> &elementBytes, bool withElements);
    // Returns null when the page has no button, the button is not available, or the window did not
    // switch to the page. Callers check the result with qobject_cast and QVERIFY before using it.
    ParamDlg *open(RemoteConfigDialogBase &dialog, int index);
    void save(RemoteConfigDialogBase &dialog);

    DevsimFixture m_devsim;
    // Logged-in clients by emulator device name. Dialogs receive raw pointers into this map, so
    // the entries have to stay until every dialog is gone; cleanupTestCase() clears them.
    std::map<QString, std::unique_ptr<LUDevice>> m_devices;
    QStringList m_messages; // texts of the confirm boxes shown
    // Decides the result of each box run through the exec hook. While it is empty, every box is
    // answered with RESULT_YES.
    std::function<int(Dialog_Base *)> m_answer;
    QTemporaryDir m_files;
    // Head and elements of the four parameters on each device as they were after login, keyed by
    // device name and parameter id. cleanup() plants them again.
    QMap<std::pair<QString, int>, std::pair<QByteArray, QList<QByteArray>>> m_factory;
};

void TestUsersNetworkPages::initTestCase()
{
    initClient();
    ServiceSlot<Model_MsgHelper>::instance = new Model_MsgHelper(this);
    // Eight accounts, one more than the page lists. The last one, "u7", lets the tests check that
    // an unlisted account still counts for duplicate names and survives a save.
    const QJsonArray eight{userEntry("admin", FleetPassword),
                           userEntry("u1", "old111"),
                           userEntry("u2", "p2"),
                           userEntry("u3", "p3"),
                           userEntry("u4", "p4"),
                           userEntry("u5", "p5"),
                           userEntry("u6", "p6"),
                           userEntry("u7", "p7")};
    const QJsonArray nvrUsers{userEntry("admin", FleetPassword), userEntry("user7", "x"),
                              userEntry("op", "op1")};
    // Each device stands for one case: "dvr" has the eight accounts and 16 channels, "wide" has 64
    // channels, "nvrt" has accounts besides the login one, "nvr3" is used for the four network
    // modes, "camb" for the IP filter and 802.1X pages, and "free" has a first account without a
    // password.
    QVERIFY(m_devsim.start(QJsonObject{
        {"devices",
         QJsonArray{
             DevsimFixture::device("dvr", "dvr", {}, {}, {{"users", eight}, {"channels", 16}}),
             DevsimFixture::device(
                 "wide", "dvr", {}, {},
                 {{"users", QJsonArray{userEntry("admin", FleetPassword), userEntry("u1", "p1")}},
                  {"channels", 64}}),
             DevsimFixture::device(
                 "nvrt", "nvr", {}, {},
                 {{"users", nvrUsers}, {"channels", 4}, {"infoBytes", QJsonObject{{"173", 0}}}}),
             fleetDevice("nvr3", "nvr",
                         {{"channels", 4}, {"infoBytes", QJsonObject{{"229", 0x0c}}}}),
             fleetDevice("cam", "camera"),
             fleetDevice("camb", "camera", {{"infoBytes", QJsonObject{{"4", 1}}}}),
             DevsimFixture::device("free", "dvr", {}, {},
                                   {{"users", QJsonArray{userEntry("admin", "", false),
                                                         userEntry("u1", "p1")}}})}}}));
    // The search port comes from the running emulator, so the libraries can start only after it.
    // Anything but an empty result ends the setup.
    QVERIFY(startDeviceLibraries(m_devsim.searchPort()).isEmpty());
    for (const char *name : {"dvr", "wide", "nvrt", "nvr3", "cam", "camb", "free"}) {
        // "free" logs in with an empty password because its admin uses none; the other devices
        // take the common one.
        auto device = loggedIn(m_devsim, QLatin1String(name),
                               QLatin1String(name) == QLatin1String("free") ? QString() : FleetPassword);
        QVERIFY2(device, name);
        m_devices[QLatin1String(name)] = std::move(device);
    }
    // Taken before the first test touches anything: seven devices times four parameters gives 28
    // entries. A test that edits another parameter would need its id added here, or its changes
    // would leak into later tests.
    for (const auto &[name, device] : m_devices) {
        for (int id : {int(DODIV_PARAM_USERS), int(DODIV_PARAM_NETWORK), int(DODIV_PARAM_IP_FILTER),
                       int(DODIV_PARAM_IEEE8021X)})
            m_factory.insert({name, id}, {head(name, id), elements(name, id)});
    }
    // This value need not have arrived when the login returns, so it is polled for up to ten
    // seconds before tests build dialogs on the two cameras.
    QTRY_COMPARE_WITH_TIMEOUT(m_devices["cam"]->sdCardPage, 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(m_devices["camb"]->sdCardPage, 1, 10000);
    // Boxes are answered here, as no user is present to close them. Only confirm boxes leave their
    // text in m_messages, and it is stored before m_answer runs, so a test can count messages
    // whichever answer it gives.
    Dialog_Base::setExecHook([this](Dialog_Base *box) {
        if (auto *confirm = qobject_cast<Widget_ConfirmBox *>(box->contentWidget()))
            m_messages << confirm->messageLabel()->text();
        return m_answer ? m_answer(box) : int(RESULT_YES);
    });
}

void TestUsersNetworkPages::cleanupTestCase()
{
    // The hook holds a pointer to this object and is kept outside it, so it is removed before the
    // object goes away.
    Dialog_Base::setExecHook({});
    IEEEPage::setFileChooser({});
    // The sessions are closed while the device library is still up; DevCleanup() comes last.
    m_devices.clear();
    DevCleanup();
}

void TestUsersNetworkPages::cleanup()
{
    // Every device's records of these pages back as they started.
    for (auto it = m_factory.cbegin(); it != m_factory.cend(); ++it) {
        const auto &[device, id] = it.key();
        // Passing true sends the element list even when it is empty. That is what removes filter
        // entries a test added to a device whose list started out empty.
        plant(device, id, it.value().first, it.value().second, true);
    }
    Settings::instance()->clearEditionFlags();
    m_messages.clear();
    // An answer set by a test may capture that test's local variables by reference, as in
    // usersVerifyPassword(), and would be left with dangling references if it outlived the test.
    m_answer = {};
    IEEEPage::setFileChooser({});
}

QByteArray TestUsersNetworkPages::head(const QString &device, int id)
{
    // Asks the emulator for what the device holds now. With neither "head" nor "elements" in the
    // command, nothing is changed.
    const QJsonObject reply = m_devsim.command({{"cmd", "param"}, {"device", device}, {"id", id}});
    return QByteArray::fromBase64(reply.value("head").toString().toLatin1());
}

QList<QByteArray> TestUsersNetworkPages::elements(const QString &device, int id)
{
    const QJsonObject reply = m_devsim.command({{"cmd", "param"}, {"device", device}, {"id", id}});
    QList<QByteArray> out;
    // The order of the reply is kept, so an index here is the position of the record in the
    // device: at(1) on "dvr" is "u1".
    for (const QJsonValue &v : reply.value("elements").toArray())
        out << QByteArray::fromBase64(v.toString().toLatin1());
    return out;
}

void TestUsersNetworkPages::plant(const QString &device, int id, const QByteArray &headBytes,
                                  const QList<QByteArray> &elementBytes, bool withElements)
{
    QJsonObject command{{"cmd", "param"}, {"device", device}, {"id", id}};
    // The test is for null, not for empty: a null array means the head is left out of the command.
    if (!headBytes.isNull())
        command.insert("head", QString::fromLatin1(headBytes.toBase64()));
    if (withElements) {
        QJsonArray list;
        for (const QByteArray &e : elementBytes)
            list.append(QString::fromLatin1(e.toBase64()));
        command.insert("elements", list);
    }
    // A failed QVERIFY returns only from this helper. The test is marked as failed, but the caller
    // carries on with its next line.
    QVERIFY(m_devsim.ok(command));
}

ParamDlg *TestUsersNetworkPages::open(RemoteConfigDialogBase &dialog, int index)
{
    RemoteSetWidget *window = dialog.remoteSetWidget();
    QPushButton *button = window->pageButton(index);
    // Clicking would prove nothing if the device does not offer the page, so a missing or
    // unavailable button ends here.
    if (!button || !window->buttonAvailable(index))
        return nullptr;
    button->click();
    // The window may stay on another page after the click, so the index is compared instead of
    // handing out a page that is not shown.
    return window->shownIndex() == index ? window->page(index) : nullptr;
}

void TestUsersNetworkPages::save(RemoteConfigDialogBase &dialog)
{
    RemoteSetWidget *window = dialog.remoteSetWidget();
    // The button may become enabled only after an edit has been noticed, so this waits. On a
    // timeout the macro leaves save() without a click, and the caller's checks then run against an
    // unsaved page.
    QTRY_VERIFY(window->saveButton()->isEnabled());
    // Callers read the status line and the device's records right after this returns, without
    // waiting, so they rely on the save being finished within the click.
    QTest::mouseClick(window->saveButton(), Qt::LeftButton);
}

// ---- users ----

void TestUsersNetworkPages::usersEightAccountsRenameAndRights()
{
    // Kept as raw bytes so that accounts the test does not touch can be compared in full
    // afterwards.
    const QList<QByteArray> before = elements("dvr", DODIV_PARAM_USERS);
    QCOMPARE(before.size(), 8);
    {
        RemoteConfigDialogBase dialog(m_devices["dvr"].get());
        dialog.show();
        auto *page = qobject_cast<UsersPage *>(open(dialog, UsersIndex));
        QVERIFY(page);
        auto *list = page->findChild<QListWidget *>("userList");
        QCOMPARE(list->count(), 7); // the eighth is not listed
        // Row 1 is "u1", whose password "old111" is used again below to show that it no longer
        // works.
        list->setCurrentRow(1);
        QCOMPARE(page->currentRow(), 1);
        typeOver(page->findChild<QLineEdit *>("userName"), "guest");
        pick(page->findChild<QComboBox *>("usePassword"), 1);
        typeOver(page->findChild<QLineEdit *>("password"), "abc123");
        typeOver(page->findChild<QLineEdit *>("confirmPassword"), "abc123");
        auto *preview = page->findChild<QCheckBox *>("preview");
        // setChecked() sets a known starting state without emitting clicked(). The click() that
        // follows then surely switches the box on and emits the signal a user would cause.
        preview->setChecked(false);
        preview->click();
        QVERIFY(preview->isChecked());
        auto *channels = page->findChild<RecScheduleBox *>("previewChannels");
        QCOMPARE(channels->buttonCount(), 16);
        // All channels off, then buttons 0 to 3 on, gives the low bits 0x000f. The upper 16 bits
        // belong to channels this device does not have and stay 0xffff, hence 0xffff000f below.
        channels->setAllButtonChecked(false);
        for (int i = 0; i < 4; ++i)
            QTest::mouseClick(channels->button(i), Qt::LeftButton);
        save(dialog);
        QCOMPARE(dialog.remoteSetWidget()->statusLabel()->text(), saveSent(page->pageName()));
    }
    const QList<QByteArray> after = elements("dvr", DODIV_PARAM_USERS);
    QCOMPARE(after.size(), 8);
    QCOMPARE(after.at(0).toHex(), before.at(0).toHex());
    QCOMPARE(after.at(7).toHex(), before.at(7).toHex()); // the hidden account kept
    DeviceUserRecord guest;
    // Copied into a struct instead of casting the array's data pointer, which need not be aligned
    // for the record type.
    std::memcpy(&guest, after.at(1).constData(), sizeof guest);
    QCOMPARE(QByteArray(guest.user_name), QByteArray("guest"));
    QCOMPARE(int(guest.use_password), 1);
    QCOMPARE(QByteArray(guest.password, 6), QByteArray("abc123"));
    QCOMPARE(int(guest.preview_enable), 1);
    QCOMPARE(quint32(guest.preview_channels), 0xffff000fu); // channels 17-32 as read
    // Channels the device does not have keep their bits as read.
    QCOMPARE(QByteArray(after.at(1).constData() + offsetof(DeviceUserRecord, preview_ex), 32),
             QByteArray(before.at(1).constData() + offsetof(DeviceUserRecord, preview_ex), 32));

    // The device takes the new password and only that one.
    FacadeLogin fresh(m_devsim.port("dvr"), "guest", "abc123");
    QVERIFY(fresh.online(15000));
    // The same name with the old password has to fail with the wrong-password status in
    // particular; a mere failure to connect would not show that the password was replaced.
    FacadeLogin stale(m_devsim.port("dvr"), "guest", "old111");
    QVERIFY(stale.receiver.waitForCode(ConnectStatusEventType, DODIV_STATUS_WRONG_PASSWORD, 15000));

    // A new dialog has none of the first page's edits, so the name it lists was read back.
    RemoteConfigDialogBase again(m_devices["dvr"].get());
    auto *page = qobject_cast<UsersPage *>(open(again, UsersIndex));
    QVERIFY(page);
    QCOMPARE(page->findChild<QListWidget *>("userList")->item(1)->text(), QStringLiteral("guest"));
}

void TestUsersNetworkPages::usersNames_data()
{
    // Each name is tried on row 1, "u1", so "u2" and "u7" belong to other accounts. The accepted
    // "a !" shows that one letter is enough and that blanks and punctuation are allowed beside it.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("message"); // language text of the refusal, 0: accepted

    QTest::newRow("spaces only") << "   " << 743;
    QTest::newRow("no letter or digit") << "!!" << 743;
    QTest::newRow("one letter among others") << "a !" << 0;
    QTest::newRow("taken by another account") << "u2" << 744;
    QTest::newRow("taken by the unlisted eighth") << "u7" << 744;
}

void TestUsersNetworkPages::usersNames()
{
    QFETCH(QString, name);
    QFETCH(int, message);
    const QList<QByteArray> before = elements("dvr", DODIV_PARAM_USERS);
    RemoteConfigDialogBase dialog(m_devices["dvr"].get());
    dialog.show();
    auto *page = qobject_cast<UsersPage *>(open(dialog, UsersIndex));
    QVERIFY(page);
    page->findChild<QListWidget *>("userList")->setCurrentRow(1);
    auto *edit = page->findChild<QLineEdit *>("userName");
    typeOver(edit, name);
    // Typing does not take the focus away from the edit, so the signal of a finished entry is sent
    // by hand to run the check that normally happens on leaving it.
    emit edit->editingFinished();
    if (message) {
        QCOMPARE(m_messages, QStringList{text(message)});
        QCOMPARE(edit->text(), QStringLiteral("u1")); // back to the stored name
        // Typed again and saved without leaving the edit: refused at Save.
        typeOver(edit, name);
        // setParam() is called directly to get its result: 1 means refused before anything was
        // sent, which the unchanged records confirm.
        QCOMPARE(page->setParam(), 1);
        QCOMPARE(elements("dvr", DODIV_PARAM_USERS), before);
        // Unlike leaving the edit, which brings back the stored name, a refused save leaves the
        // typed text for the user to correct.
        QCOMPARE(edit->text(), name);
    } else {
        QVERIFY(m_messages.isEmpty());
        save(dialog);
        const QList<QByteArray> after = elements("dvr", DODIV_PARAM_USERS);
        // Built from a plain char pointer, so the text ends at the first NUL and leftovers behind
        // it in the field do not matter.
        QCOMPARE(QByteArray(after.at(1).constData() + offsetof(DeviceUserRecord, user_name)),
                 name.toUtf8());
    }
}

void TestUsersNetworkPages::usersDuplicateNameRefusedByDevice()
{
    // Goes round the page and sends the list through the client library, so the refusal seen here
    // is the device's own and not the page's name check.
    QList<QByteArray> records = elements("dvr", DODIV_PARAM_USERS);
    // Three bytes, including the NUL, turn "u2" into "u1", the name that record 1 already has.
    std::memcpy(records[2].data() + offsetof(DeviceUserRecord, user_name), "u1\0", 3);
    // The request only points at these bytes, so the joined array has to live until DevSetParam()
    // returns. The records must lie one after another, which join() provides.
    const QByteArray all = records.join();
    ParamSetRequest request;
    std::memset(&request, 0, sizeof request);
    request.paramId = DODIV_PARAM_USERS;
    request.elements = all.constData();
    request.elementCount = qint32(records.size());
    // A result other than 0 means refusal. The check after it shows that the device did not keep
    // the changed name either.
    QVERIFY(DevSetParam(m_devices["dvr"]->getSession(), &request) != 0);
    QCOMPARE(QByteArray(elements("dvr", DODIV_PARAM_USERS).at(2).constData() +
                        offsetof(DeviceUserRecord, user_name)),
             QByteArray("u2"));
}

void TestUsersNetworkPages::usersChannelMaskWidth_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("buttons");
    QTest::newRow("16 channels: word 0 only") << "dvr" << 16;
    QTest::newRow("64 channels: every word") << "wide" << 64;
}

void TestUsersNetworkPages::usersChannelMaskWidth()
{
    QFETCH(QString, device);
    QFETCH(int, buttons);
    // Only record 1 is altered; the rest of the list is planted as read, since the element list is
    // replaced as a whole.
    QList<QByteArray> planted = elements(device, DODIV_PARAM_USERS);
    DeviceUserRecord r;
    std::memcpy(&r, planted.at(1).constData(), sizeof r);
    r.ptz_enable = 1;
    // Word 0 covers channels 1 to 32 and ptz_ex[0] the next 32, so bit 1 of ptz_ex[0] is channel
    // 32 + 2 = 34, which is button 33 counting from zero.
    r.ptz_channels = 0x1;
    std::memset(r.ptz_ex, 0, sizeof r.ptz_ex);
    r.ptz_ex[0] = 0x2; // channel 34
    r.ptz_ex[7] = 0xabcd; // the unused last word of the field
    planted[1] = recordBytes(r);
    plant(device, DODIV_PARAM_USERS, head(device, DODIV_PARAM_USERS), planted, true);

    RemoteConfigDialogBase dialog(m_devices[device].get());
    dialog.show();
    auto *page = qobject_cast<UsersPage *>(open(dialog, UsersIndex));
    QVERIFY(page);
    page->findChild<QListWidget *>("userList")->setCurrentRow(1);
    auto *box = page->findChild<RecScheduleBox *>("ptzChannels");
    QCOMPARE(box->buttonCount(), buttons);
    QVERIFY(box->button(0)->isChecked());
    // With 16 channels there is no button 33 to ask for.
    if (buttons > 33)
        QVERIFY(box->button(33)->isChecked());
    // Button 1 starts unchecked because bit 1 is clear, so the click sets it: 0x1 becomes 0x3. One
    // changed bit is enough to make the page write its mask back.
    box->button(1)->click();
    QCOMPARE(page->setParam(), 0);
    DeviceUserRecord after;
    std::memcpy(&after, elements(device, DODIV_PARAM_USERS).at(1).constData(), sizeof after);
    QCOMPARE(quint32(after.ptz_channels), 0x3u);
    // Channel 34 is the device's on 64 channels, and kept as read on 16.
    QCOMPARE(quint32(after.ptz_ex[0]), 0x2u);
    // A page that rebuilt the field from its buttons would lose this word, as no button stands for
    // it on either device.
    QCOMPARE(quint32(after.ptz_ex[7]), 0xabcdu);
}

void TestUsersNetworkPages::usersTableMode_data()
{
    // "writes" tells whether the page sends anything at all; without it the test ends after
    // checking that the records are unchanged.
    QTest::addColumn<QString>("device");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<bool>("writes");
    QTest::newRow("camera: every account, nothing written") << "cam" << QStringList{"admin"} << false;
    QTest::newRow("type 3: the login account only") << "nvrt" << QStringList{"admin"} << true;
}

void TestUsersNetworkPages::usersTableMode()
{
    QFETCH(QString, device);
    QFETCH(QStringList, rows);
    QFETCH(bool, writes);
    const QList<QByteArray> before = elements(device, DODIV_PARAM_USERS);
    RemoteConfigDialogBase dialog(m_devices[device].get());
    dialog.show();
    auto *page = qobject_cast<UsersPage *>(open(dialog, UsersIndex));
    QVERIFY(page);
    // Rights mode is the list with channel rights used on "dvr" and "wide". Here the page shows
    // its accounts in a table instead.
    QVERIFY(!page->rightsMode());
    QTableWidget *table = page->table();
    QVERIFY(table);
    QStringList shown;
    for (int r = 0; r < table->rowCount(); ++r)
        shown << table->item(r, 1)->text();
    QCOMPARE(shown, rows);
    // The page has to hold every account it read, listed or not, because a save sends the whole
    // list back. On "nvrt" that is three records behind a single row.
    QCOMPARE(page->records().size(), before.size()); // "user7" kept though not listed
    if (!writes) {
        // A page with nothing to write reports 0, the same as success, so the comparison of the
        // records is what shows that nothing changed.
        QCOMPARE(page->setParam(), 0);
        QCOMPARE(elements(device, DODIV_PARAM_USERS), before);
        return;
    }
    // The login account's password; "user7" and "op" go back as read.
    auto *password = page->findChild<QLineEdit *>("password");
    // The field starts out with the account's present password. The test replaces it and also
    // fills in the current password before saving.
    QCOMPARE(password->text(), FleetPassword);
    typeOver(page->findChild<QLineEdit *>("currentPassword"), FleetPassword);
    typeOver(password, "admin77");
    typeOver(page->findChild<QLineEdit *>("confirmPassword"), "admin77");
    save(dialog);
    const QList<QByteArray> after = elements(device, DODIV_PARAM_USERS);
    QCOMPARE(after.size(), before.size());
    QCOMPARE(QByteArray(after.at(0).constData() + offsetof(DeviceUserRecord, password), 7),
             QByteArray("admin77"));
    // Everything from record 1 on must match byte for byte, so neither the names nor the rights of
    // the unlisted accounts may change.
    QCOMPARE(after.mid(1), before.mid(1));
    FacadeLogin fresh(m_devsim.port(device), "admin", "admin77");
    QVERIFY(fresh.online(15000));
}

void TestUsersNetworkPages::usersRefusalKeepsUsePassword()
{
    // A refused password answered with Cancel empties the entries but
    // leaves the account's password in use: Save never turns it off.
    m_answer = [](Dialog_Base *) { return int(RESULT_CANCEL); };
    RemoteConfigDialogBase dialog(m_devices["dvr"].get());
    dialog.show();
    auto *page = qobject_cast<UsersPage *>(open(dialog, UsersIndex));
    QVERIFY(page);
    // Row 2 is "u2". Its password is refused when replaced by "abc", while the longer "abc123"
    // passes in the rename test.
    page->findChild<QListWidget *>("userList")->setCurrentRow(2);
    auto *use = page->findChild<QComboBox *>("usePassword");
    pick(use, 1);
    typeOver(page->findChild<QLineEdit *>("password"), "abc");
    typeOver(page->findChild<QLineEdit *>("confirmPassword"), "abc");
    const QList<QByteArray> before = elements("dvr", DODIV_PARAM_USERS);
    save(dialog);
    QCOMPARE(m_messages.size(), 1);
    // The combo box must stay at "in use" although the two entries are now empty; otherwise the
    // next save would store the account without a password.
    QCOMPARE(use->currentIndex(), 1);
    QVERIFY(page->findChild<QLineEdit *>("password")->text().isEmpty());
    QCOMPARE(elements("dvr", DODIV_PARAM_USERS), before);
}

void TestUsersNetworkPages::usersVerifyPassword()
{
    // No password on the first account: nothing to ask.
    {
        RemoteConfigDialogBase dialog(m_devices["free"].get());
        auto *page = qobject_cast<UsersPage *>(open(dialog, UsersIndex));
        QVERIFY(page);
        QVERIFY(page->verifyPassword());
        QVERIFY(m_messages.isEmpty());
    }
    // A long device password is typed whole into the check.
    RemoteConfigDialogBase dialog(m_devices["dvr"].get());
    auto *page = qobject_cast<UsersPage *>(open(dialog, UsersIndex));
    QVERIFY(page);
    page->findChild<QListWidget *>("userList")->setCurrentRow(1);
    // Leaves an unsaved edit on the page while the password is being asked for. Nothing in this
    // test saves it.
    typeOver(page->findChild<QLineEdit *>("userName"), "renamed");
    int asked = 0;
    QString typed;
    // Works the real check box instead of just returning a result. It captures by reference, so
    // the test can change "typed" between two calls.
    m_answer = [&](Dialog_Base *box) {
        ++asked;
        auto *check = qobject_cast<CheckCurrentPassword *>(box->contentWidget());
        // Any other box is accepted but still counted, so the final count of 2 also shows that no
        // further box appeared.
        if (!check)
            return int(RESULT_YES);
        QTest::keyClicks(check->lineEdit(), typed);
        check->okButton()->click();
        // The box does not run its own event loop here. The click on OK sets its result, which is
        // passed on as if exec() had returned it.
        return box->result();
    };
    typed = FleetPassword;
    QVERIFY(page->verifyPassword());
    // One wrong entry gives false at once; the count shows that the page does not ask a second
    // time.
    typed = QStringLiteral("wrong");
    QVERIFY(!page->verifyPassword());
    QCOMPARE(asked, 2);
    CheckCurrentPassword wide(32);
    QCOMPARE(wide.lineEdit()->maxLength(), 32);
}

void TestUsersNetworkPages::usersPlantedRecords()
{
    // A head that counts more accounts than arrive; a name filling its
    // nine bytes without a NUL.
    UsersHead h;
    std::memset(&h, 0, sizeof h);
    h.size = sizeof h;
    // The head claims twelve accounts while two elements are planted. The page has to go by what
    // arrives, or it would read past the end of the list.
    h.count = 12;
    QList<QByteArray> records = elements("wide", DODIV_PARAM_USERS);
    // Nine bytes without the terminator leave no NUL in the field. Reading the name has to stop at
    // the field's length, or the bytes of the next field would show up in the list.
    std::memcpy(records[1].data() + offsetof(DeviceUserRecord, user_name), "ABCDEFGHI", 9);
    plant("wide", DODIV_PARAM_USERS, recordBytes(h), records, true);
    RemoteConfigDialogBase dialog(m_devices["wide"].get());
    auto *page = qobject_cast<UsersPage *>(open(dialog, UsersIndex));
    QVERIFY(page);
    auto *list = page->findChild<QListWidget *>("userList");
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->item(1)->text(), QStringLiteral("ABCDEFGHI"));
    QCOMPARE(page->records().size(), 2);
}

// ---- network ----

void TestUsersNetworkPages::networkRowsByMode_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("shown");
    // Applies to the five address rows only. The other controls are checked for visibility but not
    // for whether they can be edited.
    QTest::addColumn<QStringList>("editable");
    // Number of entries in the mode list: 4 on "nvr3", 3 on "dvr", which does not offer mode 3.
    QTest::addColumn<int>("modes");

    const QStringList addresses{"address", "mask", "gateway", "dns1", "dns2"};
    QTest::newRow("mode 0") << "nvr3" << 0 << addresses << QStringList{"dns2"} << 4;
    QTest::newRow("mode 1") << "nvr3" << 1
                            << QStringList{"address", "gateway", "dns1", "dns2", "mode1Name",
                                           "mode1Password"}
                            << QStringList{"dns1", "dns2"} << 4;
    QTest::newRow("mode 2") << "nvr3" << 2 << addresses << addresses << 4;
    QTest::newRow("mode 3 with the capability bits")
        << "nvr3" << 3
        << QStringList{"address", "dns1", "dns2", "mode3Text1", "mode3Text2", "mode3Name",
                       "mode3Password"}
        << QStringList{"dns2"} << 4;
    QTest::newRow("no fourth mode without them") << "dvr" << 2 << addresses << addresses << 3;
}

void TestUsersNetworkPages::networkRowsByMode()
{
    QFETCH(QString, device);
    QFETCH(int, mode);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, editable);
    QFETCH(int, modes);
    RemoteConfigDialogBase dialog(m_devices[device].get());
    dialog.show();
    auto *page = qobject_cast<NetworkPage *>(open(dialog, NetworkIndex));
    QVERIFY(page);
    auto *modeList = page->findChild<QComboBox *>("mode");
    QCOMPARE(modeList->count(), modes);
    // The mode is the entry's data, not its position, so it is looked up; the list may leave modes
    // out.
    pick(modeList, modeList->findData(mode));
    for (const char *name : {"address", "mask", "gateway", "dns1", "dns2", "mode1Name",
                             "mode1Password", "mode3Text1", "mode3Text2", "mode3Name",
                             "mode3Password"}) {
        auto *control = page->findChild<QWidget *>(name);
        // isVisible() is true only when the parents are shown too, which is why the dialog is
        // shown before the page is opened.
        QCOMPARE(control->isVisible(), shown.contains(name));
        const bool address = QStringList{"address", "mask", "gateway", "dns1", "dns2"}.contains(name);
        // A hidden row is left out here, as its enabled state makes no difference to the user.
        if (address && shown.contains(name))
            QCOMPARE(control->isEnabled(), editable.contains(name));
    }
    // The extra value says what it is wherever it is shown.
    auto *extra = page->findChild<QWidget *>("extraValue");
    if (extra->isVisible())
        QCOMPARE(extra->toolTip(), text(94640));
}

void TestUsersNetworkPages::networkRefusals_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("messages"); // boxes shown; 0: the control's tool tip says why
    QTest::addColumn<bool>("typed");   // typed key by key, else set as a paste

    // All rows end without anything sent. They differ in how the page explains it: a box for the
    // two addresses, the control's tool tip for the rest.
    QTest::newRow("address 0.0.0.0") << "address" << "0.0.0.0" << 1 << false;
    QTest::newRow("address 255.255.255.255") << "address" << "255.255.255.255" << 1 << false;
    QTest::newRow("gateway of three parts") << "gateway" << "127.0.0" << 0 << false;
    QTest::newRow("media port above 65535") << "mediaPort" << "70000" << 0 << false;
    QTest::newRow("web port above 65535") << "webPort" << "99999" << 0 << false;
    QTest::newRow("extra value above 65535") << "extraValue" << "70000" << 0 << false;
    // Kept as typed, not turned into 99.1.1.1, and refused at Save.
    QTest::newRow("DNS typed with 999") << "dns1" << "999.1.1.1" << 0 << true;
}

void TestUsersNetworkPages::networkRefusals()
{
    QFETCH(QString, control);
    QFETCH(QString, value);
    QFETCH(int, messages);
    QFETCH(bool, typed);
    const QByteArray before = head("dvr", DODIV_PARAM_NETWORK);
    RemoteConfigDialogBase dialog(m_devices["dvr"].get());
    dialog.show();
    auto *page = qobject_cast<NetworkPage *>(open(dialog, NetworkIndex));
    QVERIFY(page);
    auto *edit = page->findChild<QLineEdit *>(control);
    if (typed) {
        typeOver(edit, value);
    } else {
        // Past the edit's validator, as a paste of intermediate text would be.
        edit->setText(value);
        // setText() emits textChanged() but not textEdited(), the signal for changes by the user,
        // so it is sent by hand for the page to treat the value as an edit.
        emit edit->textEdited(value);
    }
    // A second, valid edit on the same page. If the save sent the good fields and dropped only the
    // bad one, the head would change and the comparison below would fail.
    typeOver(page->findChild<QLineEdit *>("dns2"), "127.0.0.9");
    save(dialog);
    QCOMPARE(m_messages.size(), messages);
    QCOMPARE(head("dvr", DODIV_PARAM_NETWORK).toHex(), before.toHex());
    QCOMPARE(edit->text(), value);
    // The page must stay marked as modified, or the user could leave it believing the values were
    // stored.
    QVERIFY(dialog.remoteSetWidget()->editState().modified(NetworkIndex));
    if (!messages)
        QVERIFY(!edit->toolTip().isEmpty());
}

void TestUsersNetworkPages::networkDeviceRefusesAddressMove()
{
    const QByteArray before = head("dvr", DODIV_PARAM_NETWORK);
    RemoteConfigDialogBase dialog(m_devices["dvr"].get());
    dialog.show();
    auto *page = qobject_cast<NetworkPage *>(open(dialog, NetworkIndex));
    QVERIFY(page);
    auto *address = page->findChild<QLineEdit *>("address");
    QCOMPARE(address->text(), QStringLiteral("127.0.0.1"));
    typeOver(address, "0.0.0.1"); // the page takes it; the device does not move
    save(dialog);
    QVERIFY(m_messages.isEmpty());
    // The reason separates this from a refusal by the page: the request went out and the device
    // turned it down, so the status names the device and no box appears.
    QCOMPARE(dialog.remoteSetWidget()->statusLabel()->text(), saveFailed(DeviceForbids));
    QCOMPARE(address->text(), QStringLiteral("0.0.0.1"));
    QCOMPARE(head("dvr", DODIV_PARAM_NETWORK).toHex(), before.toHex());
}

void TestUsersNetworkPages::networkRoundTrip()
{
    const QByteArray before = head("nvr3", DODIV_PARAM_NETWORK);
    {
        RemoteConfigDialogBase dialog(m_devices["nvr3"].get());
        dialog.show();
        auto *page = qobject_cast<NetworkPage *>(open(dialog, NetworkIndex));
        QVERIFY(page);
        // The mask and gateway have to be typed before the switch to mode 1, which hides the mask
        // and locks the gateway. The DNS entries stay editable there.
        typeOver(page->findChild<QLineEdit *>("mask"), "255.255.0.0");
        typeOver(page->findChild<QLineEdit *>("gateway"), "127.0.0.254");
        typeOver(page->findChild<QLineEdit *>("dns1"), "127.0.0.53");
        pick(page->findChild<QComboBox *>("optionA"), 1);
        auto *mode = page->findChild<QComboBox *>("mode");
        pick(mode, mode->findData(1));
        // A mode-1 name shorter than the one held leaves no trace.
        typeOver(page->findChild<QLineEdit *>("mode1Name"), "ab");
        save(dialog);
        QCOMPARE(dialog.remoteSetWidget()->statusLabel()->text(), saveSent(page->pageName()));
    }
    NetworkParam r;
    const QByteArray after = head("nvr3", DODIV_PARAM_NETWORK);
    std::memcpy(&r, after.constData(), sizeof r);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(r.netmask), 4), QByteArray("\xff\xff\0\0", 4));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(r.gateway), 4), QByteArray("\x7f\0\0\xfe", 4));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(r.dns1), 4), QByteArray("\x7f\0\0\x35", 4));
    QCOMPARE(int(r.option_a), 1);
    QCOMPARE(int(r.mode), 1);
    // The whole field of 36 bytes is compared, "ab" and 34 zeros, so that the tail of an earlier,
    // longer name cannot go unnoticed.
    QCOMPARE(QByteArray(r.mode1_name, 36), QByteArray("ab") + QByteArray(34, '\0'));
    // Everything else as it was.
    QCOMPARE(after.mid(253).toHex(), before.mid(253).toHex());
    QCOMPARE(after.mid(0, 8).toHex(), before.mid(0, 8).toHex());
    QCOMPARE(after.mid(16, 8).toHex(), before.mid(16, 8).toHex());

    RemoteConfigDialogBase again(m_devices["nvr3"].get());
    auto *page = qobject_cast<NetworkPage *>(open(again, NetworkIndex));
    QVERIFY(page);
    QCOMPARE(page->findChild<QLineEdit *>("dns1")->text(), QStringLiteral("127.0.0.53"));
    QCOMPARE(page->findChild<QComboBox *>("mode")->currentData().toInt(), 1);
}

// ---- IP filter ----

void TestUsersNetworkPages::ipFilterListKept()
{
    IpFilterHead h;
    h.size = sizeof h;
    h.mode = 0x7a000001; // mode 1; upper bytes the page does not know
    const QList<QByteArray> planted{addressEntry(0, "10.0.0.1", true),
                                    addressEntry(1, "0.0.0.0", false),
                                    addressEntry(2, "10.0.0.2", true)};
    plant("camb", DODIV_PARAM_IP_FILTER, recordBytes(h), planted, true);
    RemoteConfigDialogBase dialog(m_devices["camb"].get());
    dialog.show();
    auto *page = qobject_cast<IPFilter *>(open(dialog, IpFilterIndex));
    QVERIFY(page);
    QCOMPARE(page->rowCount(), 3); // not cut at 0.0.0.0
    // The table pads every part of an address to three digits. The saved bytes compared below show
    // that this is display only.
    QCOMPARE(page->table()->item(2, 1)->text(), QStringLiteral("010.000.000.002"));
    QCOMPARE(page->findChild<QComboBox *>("mode")->currentIndex(), 1);
    pick(page->findChild<QComboBox *>("mode"), 2);
    save(dialog);
    const QByteArray savedHead = head("camb", DODIV_PARAM_IP_FILTER);
    // The mode follows the four-byte size and is little-endian. Going from 1 to 2 may change the
    // low part only, so 0x7a000001 becomes 0x7a000002.
    QCOMPARE(qFromLittleEndian<quint32>(savedHead.constData() + 4), 0x7a000002u);
    QCOMPARE(elements("camb", DODIV_PARAM_IP_FILTER), planted);
}

void TestUsersNetworkPages::ipFilterAddresses_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored"); // empty: refused

    // Leading zeros do not make a part octal: "010" is stored as 10, not 8. This matters because
    // the table itself shows addresses padded in this way.
    QTest::newRow("leading zeros") << "127.000.000.010" << "127.0.0.10";
    QTest::newRow("plain") << "127.0.0.5" << "127.0.0.5";
    QTest::newRow("three parts") << "1.2.3" << "";
    QTest::newRow("octet 256") << "10.0.0.256" << "";
    QTest::newRow("five parts") << "1.2.3.4.5" << "";
    QTest::newRow("empty") << "" << "";
}

void TestUsersNetworkPages::ipFilterAddresses()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    RemoteConfigDialogBase dialog(m_devices["camb"].get());
    dialog.show();
    auto *page = qobject_cast<IPFilter *>(open(dialog, IpFilterIndex));
    QVERIFY(page);
    // The new row is row 0 only if the list starts empty, which cleanup() sees to between the data
    // rows.
    QCOMPARE(page->rowCount(), 0);
    page->findChild<QPushButton *>("add")->click();
    page->table()->item(0, 1)->setText(typed);
    page->table()->item(0, 2)->setCheckState(Qt::Checked);
    save(dialog);
    const QList<QByteArray> after = elements("camb", DODIV_PARAM_IP_FILTER);
    if (stored.isEmpty()) {
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(after.isEmpty());
        // A refused entry stays in its row as typed and the page stays modified, so the user can
        // correct it and save again.
        QCOMPARE(page->table()->item(0, 1)->text(), typed);
        QVERIFY(dialog.remoteSetWidget()->editState().modified(IpFilterIndex));
        // The page said why; the window adds no "Save failed!" of the device.
        QCOMPARE(dialog.remoteSetWidget()->statusLabel()->text(), saveFailed(NothingSent));
        return;
    }
    // The device must hold exactly one entry, for row 0 and enabled, with no trace of how the
    // address was written.
    QCOMPARE(after, QList<QByteArray>{addressEntry(0, qPrintable(stored), true)});
}

void TestUsersNetworkPages::ipFilterEditsMarkModified()
{
    plant("camb", DODIV_PARAM_IP_FILTER, head("camb", DODIV_PARAM_IP_FILTER),
          {addressEntry(0, "127.0.0.7", false), addressEntry(1, "127.0.0.8", true)}, true);
    RemoteConfigDialogBase dialog(m_devices["camb"].get());
    dialog.show();
    RemoteSetWidget *window = dialog.remoteSetWidget();
    auto *page = qobject_cast<IPFilter *>(open(dialog, IpFilterIndex));
    QVERIFY(page);
    // Filling the table on load sets check boxes too, and that must not count as an edit by the
    // user.
    QVERIFY(!window->editState().modified(IpFilterIndex));
    // A row's box alone.
    page->table()->item(0, 2)->setCheckState(Qt::Checked);
    QTRY_VERIFY(window->editState().modified(IpFilterIndex));
    save(dialog);
    // A successful save clears the mark, so the mark tested after the deletion can only come from
    // the deletion.
    QTRY_VERIFY(!window->editState().modified(IpFilterIndex));
    QCOMPARE(elements("camb", DODIV_PARAM_IP_FILTER).at(0), addressEntry(0, "127.0.0.7", true));
    // Delete alone: the second entry goes, the first moves up.
    page->table()->setCurrentCell(0, 1);
    page->findChild<QPushButton *>("delete")->click();
    QTRY_VERIFY(window->editState().modified(IpFilterIndex));
    save(dialog);
    // Moving up also renumbers: the remaining entry was planted for row 1 with index_bit 2 and is
    // expected back for row 0 with index_bit 1.
    QCOMPARE(elements("camb", DODIV_PARAM_IP_FILTER),
             QList<QByteArray>{addressEntry(0, "127.0.0.8", true)});
}

void TestUsersNetworkPages::ipFilterLimit()
{
    QList<QByteArray> full;
    for (int i = 0; i < IPFilter::MaxEntries; ++i)
        full << addressEntry(i, qPrintable(QStringLiteral("127.0.1.%1").arg(i + 1)), true);
    plant("camb", DODIV_PARAM_IP_FILTER, head("camb", DODIV_PARAM_IP_FILTER), full, true);
    RemoteConfigDialogBase dialog(m_devices["camb"].get());
    dialog.show();
    auto *page = qobject_cast<IPFilter *>(open(dialog, IpFilterIndex));
    QVERIFY(page);
    QCOMPARE(page->rowCount(), 32);
    // One more than the limit brings up a box and adds nothing, neither to the page's count nor to
    // the table.
    page->findChild<QPushButton *>("add")->click();
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(page->rowCount(), 32);
    QCOMPARE(page->table()->rowCount(), 32);
}

// ---- 802.1X ----

void TestUsersNetworkPages::ieeeInstallAndDelete()
{
    const QString file = m_files.filePath("ca.crt");
    QFile crt(file);
    QVERIFY(crt.open(QIODevice::WriteOnly));
    crt.write(QByteArray(100, 'C'));
    crt.close();
    // Stands in for the file dialog and returns the path at once. The path is captured by value,
    // since the chooser stays set until cleanup() replaces it.
    IEEEPage::setFileChooser([file](QWidget *, const QString &) { return file; });

    RemoteConfigDialogBase dialog(m_devices["camb"].get());
    dialog.show();
    RemoteSetWidget *window = dialog.remoteSetWidget();
    auto *page = qobject_cast<IEEEPage *>(open(dialog, IeeeIndex));
    QVERIFY(page);
    auto *caDelete = page->findChild<QPushButton *>("caDelete");
    // Nothing is installed yet, so there is nothing to delete and both buttons start disabled.
    QVERIFY(!caDelete->isEnabled());
    QVERIFY(!page->findChild<QPushButton *>("ccDelete")->isEnabled());
    QCOMPARE(page->findChild<QLabel *>("ccStatus")->text(), text(2154));
    page->findChild<QPushButton *>("caScan")->click();
    QCOMPARE(page->findChild<QLineEdit *>("caPath")->text(), file);
    // Install sends the block by itself, without the Save button, so the status line and the
    // record can be checked straight away.
    page->findChild<QPushButton *>("caInstall")->click();
    QCOMPARE(window->statusLabel()->text(), saveSent(page->pageName()));
    Ieee8021xParam r;
    std::memcpy(&r, head("camb", DODIV_PARAM_IEEE8021X).constData(), sizeof r);
    QCOMPARE(int(r.install_request), 1);
    QCOMPARE(int(r.ca_present), 1);
    // The 100 bytes of the file are followed by zeros up to the end of the field, so no other data
    // travels with a short certificate.
    QCOMPARE(QByteArray(r.certificate, 100), QByteArray(100, 'C'));
    QCOMPARE(QByteArray(r.certificate + 100, sizeof r.certificate - 100),
             QByteArray(int(sizeof r.certificate) - 100, '\0'));

    // The next save sends no request.
    typeOver(page->findChild<QLineEdit *>("userName"), "ops");
    save(dialog);
    std::memcpy(&r, head("camb", DODIV_PARAM_IEEE8021X).constData(), sizeof r);
    QCOMPARE(int(r.install_request), 0);
    QCOMPARE(QByteArray(r.user_name), QByteArray("ops"));

    // After a query the item shows installed and can be deleted.
    QTest::mouseClick(window->refreshButton(), Qt::LeftButton);
    QCOMPARE(page->findChild<QLabel *>("caStatus")->text(), text(2155));
    QVERIFY(caDelete->isEnabled());
    // Delete also sends at once. The device answers by clearing ca_present, and the record still
    // shows the request it was given.
    caDelete->click();
    std::memcpy(&r, head("camb", DODIV_PARAM_IEEE8021X).constData(), sizeof r);
    QCOMPARE(int(r.delete_request), 1);
    QCOMPARE(int(r.ca_present), 0);
}

void TestUsersNetworkPages::ieeeOversizedCertificateRefused()
{
    const QString file = m_files.filePath("big.crt");
    QFile crt(file);
    QVERIFY(crt.open(QIODevice::WriteOnly));
    // One byte more than the field holds, the smallest size that has to be refused.
    crt.write(QByteArray(IEEEPage::CertificateSize + 1, 'B'));
    crt.close();
    IEEEPage::setFileChooser([file](QWidget *, const QString &) { return file; });
    const QByteArray before = head("camb", DODIV_PARAM_IEEE8021X);
    RemoteConfigDialogBase dialog(m_devices["camb"].get());
    dialog.show();
    auto *page = qobject_cast<IEEEPage *>(open(dialog, IeeeIndex));
    QVERIFY(page);
    page->findChild<QPushButton *>("cpkScan")->click();
    page->findChild<QPushButton *>("cpkInstall")->click();
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(head("camb", DODIV_PARAM_IEEE8021X).toHex(), before.toHex());
    // The page's own copy must not keep the request either, or the next ordinary save would send
    // it along.
    QCOMPARE(int(page->block().at(offsetof(Ieee8021xParam, install_request))), 0);
    // Install without a chosen file sends nothing either.
    page->findChild<QPushButton *>("ccInstall")->click();
    QCOMPARE(head("camb", DODIV_PARAM_IEEE8021X).toHex(), before.toHex());
}

void TestUsersNetworkPages::ieeePlantedPresence()
{
    Ieee8021xParam r;
    std::memset(&r, 0, sizeof r);
    r.size = sizeof r;
    // Any value other than 0 counts as present, so 7 must show the same status text and the same
    // enabled button as 1 does.
    r.cc_present = 7;
    std::memset(r.user_name, 'U', sizeof r.user_name); // no NUL
    r.install_request = 2; // a request the device left behind
    // This parameter is a single block, so only the head is planted and the element list is left
    // alone.
    plant("camb", DODIV_PARAM_IEEE8021X, recordBytes(r), {}, false);
    RemoteConfigDialogBase dialog(m_devices["camb"].get());
    dialog.show();
    auto *page = qobject_cast<IEEEPage *>(open(dialog, IeeeIndex));
    QVERIFY(page);
    QCOMPARE(page->findChild<QLabel *>("ccStatus")->text(), text(2155));
    QVERIFY(page->findChild<QPushButton *>("ccDelete")->isEnabled());
    // The name fills all 32 bytes, so reading it has to stop at the field's size rather than look
    // for a NUL.
    QCOMPARE(page->findChild<QLineEdit *>("userName")->text(), QString(32, QLatin1Char('U')));
    // An edit that has nothing to do with certificates, so that Save has something to send.
    // Whatever else the block carries comes from what the page read.
    pick(page->findChild<QComboBox *>("version"), 1);
    save(dialog);
    Ieee8021xParam after;
    std::memcpy(&after, head("camb", DODIV_PARAM_IEEE8021X).constData(), sizeof after);
    QCOMPARE(int(after.version), 1);
    QCOMPARE(int(after.install_request), 0); // read requests are not repeated
    // The full name goes back without being cut to make room for a terminator.
    QCOMPARE(QByteArray(after.user_name, 32), QByteArray(32, 'U'));
}

// The class with Q_OBJECT is declared in a .cpp file, so the code moc generates for it has to be
// included here, after the class.
OCELLUS_TEST_MAIN(TestUsersNetworkPages)
#include "tst_usersnetworkpages.moc"
