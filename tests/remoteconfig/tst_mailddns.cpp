// The e-mail page with its container and the DDNS page against emulated
// devices: what Save writes, the test blocks the device receives, the
// refusals that send nothing, the library's own time-out answer, the older
// recorders' mail hours, and the DDNS service list, domain modes and
// domain-id fetch. Answers no emulator sends come from a device the test
// plays.
#include "remoteconfigfixture.h"
#include "servicepagetests.h"
#include "support/testhome.h"
#include "support/toasts.h"

#include "core/settings.h"
#include "device/configrecords.h"
#include "device/devicefacade.h"
#include "remoteconfig/framework/copywidget.h"
#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/recschedulebox.h"
#include "remoteconfig/framework/remotedeviceinfo.h"
#include "remoteconfig/framework/remotesetwidget.h"
#include "remoteconfig/network/ddnspage.h"
#include "remoteconfig/network/emailpage.h"
#include "remoteconfig/network/emailschedulepage.h"
#include "remoteconfig/network/networkpages.h"
#include "remoteconfig/network/servicetest.h"
#include "remoteconfig/remoteconfigdialogbase.h"
#include "dodiv/dodivparamlist.h"
#include "support/devicefixture.h"
#include "support/scripteddevice.h"
#include "widgets/desktopopener.h"
#include "widgets/model_msghelper.h"

#include <QCheckBox>

#include <QGroupBox>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QtEndian>
#include <QTest>

#include <cstddef>
#include <cstring>

using namespace RemoteConfigTest;
using namespace ServicePageTest;

namespace {

// Menu indexes of the pages under test. hostileAnswers also branches on them and takes an index
// that is neither mail nor cloud as the DDNS page.
constexpr int EmailPageIndex = 10;
constexpr int DdnsPageIndex = 12;
// Older recorders with mail hours of their own (byte 228 bit 7 with byte
// 229 bit 0) and the second row of hours (byte 168), and the RTSP page
// they have anyway (byte 228 bit 1).
const QJsonObject MailHours{{"168", 4}, {"228", 0x82}, {"229", 0x01}};

// Reads a little-endian word at a byte offset, aligned or not. The four bytes must lie within the
// record, as nothing checks it.
quint32 wordAt(const QByteArray &record, int offset)
{
    return qFromLittleEndian<quint32>(record.constData() + offset);
}

} // namespace

// The fleet's six devices stay logged in for the whole run, and their records outlast a test.
// init() therefore restores the network settings before each test, and cleanup() undoes the
// process-wide switches after it.
class TestMailDdns : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void mailSaveWritesOnlyItsFields_data();
    void mailSaveWritesOnlyItsFields();
    void mailTestBlock();
    void mailTestRefusals_data();
    void mailTestRefusals();
    void presetServiceLoadedOrChosen();
    void silentDeviceEndsWithLibraryAnswer();
    void deviceRefusalKeepsEdits();
    void recorderScheduleSaved();
    void olderHours_data();
    void olderHours();
    void olderHoursCopies();

    void ddnsListFromMasks();
    void ddnsSaveAndReopen();
    void ddnsIdModeKeepsDomain();
    void ddnsTestJoinsSuffix();
    void ddnsGet_data();
    void ddnsGet();
    void ddnsCode15HasItsOwnText();

    void hostileAnswers_data();
    void hostileAnswers();

private:
    ParamDlg *open(RemoteConfigDialogBase &dialog, int index);
    // Reads a configuration record straight from the emulator, past the client library, so the
    // comparison sees what the device really holds. A reply without "head" gives an empty array.
    QByteArray head(const QString &device, int id);
    // Writes a record straight into the emulator. A page reads its record when it opens, so the
    // tests plant before they open the window.
    void plant(const QString &device, int id, const QByteArray &bytes);
    // The remote commands the device has received, oldest first, as command number and block.
    // Tests compare its length before and after an action to show that one command, or none, was
    // sent.
    QList<QPair<int, QByteArray>> remoteLog(const QString &device);
    // Sets how the device answers one command. It has to be called before the click that sends
    // that command.
    bool script(const QString &device, int command, const QJsonObject &reply);
    void save(RemoteSetWidget *window);

    DevsimFixture m_devsim;
    // Keyed by the fleet's device names. operator[] with a name that is not there adds a null
    // device, so a name used in a test must also be in the login loop of initTestCase.
    std::map<QString, std::unique_ptr<LUDevice>> m_devices;
};

void TestMailDdns::initTestCase()
{
    initClient();
    ServiceSlot<Model_MsgHelper>::instance = new Model_MsgHelper(this);
    // The second DVR has the extended mail form (byte 287 bit 4).
    const QString error = startRemoteFleet(
        &m_devsim, {fleetDevice("dvr", "dvr"),
                    fleetDevice("dvrx", "dvr", {{"infoBytes", QJsonObject{{"287", 0x10}}}}),
                    fleetDevice("nvr", "nvr", {{"channels", 4}}),
                    fleetDevice("cam", "camera"),
                    fleetDevice("dvrh", "dvr", {{"infoBytes", MailHours}}),
                    fleetDevice("dvrh17", "dvr", {{"infoBytes", MailHours}, {"channels", 17}})});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    for (const char *name : {"dvr", "dvrx", "nvr", "cam", "dvrh", "dvrh17"}) {
        auto device = loggedIn(m_devsim, QLatin1String(name));
        QVERIFY2(device, name);
        m_devices[QLatin1String(name)] = std::move(device);
    }
}

void TestMailDdns::cleanupTestCase()
{
    // The logged-in devices are released first, while the library is still running.
    m_devices.clear();
    DevCleanup();
}

void TestMailDdns::init()
{
    // Every test starts from the factory's network settings.
    for (auto &[name, device] : m_devices)
        QVERIFY2(restoreNetwork(device.get()), qPrintable(name));
}

void TestMailDdns::cleanup()
{
    // hostileAnswers installs a handler that refers to a list of its own, so the handler must not
    // stay installed after the test.
    DesktopOpener::setHandler({});
    Settings::instance()->clearEditionFlags();
    // Takes back the short time-out of silentDeviceEndsWithLibraryAnswer; left in place, it could
    // end the waits of later tests too early.
    ServiceTest::setReplyTimeoutForTests(0);
    testsupport::closeToasts();
}

ParamDlg *TestMailDdns::open(RemoteConfigDialogBase &dialog, int index)
{
    return openPage(dialog, index);
}

QByteArray TestMailDdns::head(const QString &device, int id)
{
    const QJsonObject reply = m_devsim.command({{"cmd", "param"}, {"device", device}, {"id", id}});
    return QByteArray::fromBase64(reply.value("head").toString().toLatin1());
}

void TestMailDdns::plant(const QString &device, int id, const QByteArray &bytes)
{
    // A failure here is recorded but returns from this helper alone, so the calling test goes on
    // with the record the device had before.
    QVERIFY(m_devsim.ok({{"cmd", "param"},
                         {"device", device},
                         {"id", id},
                         {"head", QString::fromLatin1(bytes.toBase64())}}));
}

QList<QPair<int, QByteArray>> TestMailDdns::remoteLog(const QString &device)
{
    return ServicePageTest::remoteLog(m_devsim, device);
}

bool TestMailDdns::script(const QString &device, int command, const QJsonObject &reply)
{
    return scriptReply(m_devsim, device, command, reply);
}

void TestMailDdns::save(RemoteSetWidget *window)
{
    // The window enables Save once it has noticed an edit, which may take a turn of the event
    // loop.
    QTRY_VERIFY(window->saveButton()->isEnabled());
    QTest::mouseClick(window->saveButton(), Qt::LeftButton);
}

void TestMailDdns::mailSaveWritesOnlyItsFields_data()
{
    // "extended" says whether the device's page shows receivers 2 and 3 and the user name, and so
    // whether it may change them.
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("extended");
    QTest::newRow("plain form keeps receivers 2, 3 and the user") << "dvr" << false;
    QTest::newRow("extended form writes them") << "dvrx" << true;
}

// Plants a record with values in fields the plain form does not show, edits a few others, and
// compares the whole record afterwards. A save that cleared or rebuilt anything beyond the edited
// fields would differ.
void TestMailDdns::mailSaveWritesOnlyItsFields()
{
    QFETCH(QString, device);
    QFETCH(bool, extended);
    EmailParam planted;
    // Clearing the structure first makes the unused tails of the text fields zero, so the later
    // comparison byte by byte has a defined start.
    std::memset(&planted, 0, sizeof planted);
    planted.size = sizeof planted;
    std::strcpy(planted.server, "127.0.0.1");
    std::strcpy(planted.receiver2, "second@example.invalid");
    std::strcpy(planted.receiver3, "third@example.invalid");
    std::strcpy(planted.user_name, "smtp-user");
    planted.port = 25;
    // A byte no control stands for: it must come back as it was read.
    planted.reserved227 = 0x5a;
    const QByteArray before(reinterpret_cast<const char *>(&planted), sizeof planted);
    plant(device, DODIV_PARAM_EMAIL, before);

    RemoteConfigDialogBase dialog(m_devices[device].get());
    RemoteSetWidget *window = dialog.remoteSetWidget();
    auto *container = dynamic_cast<Email_And_EmailSchedulePage *>(open(dialog, EmailPageIndex));
    QVERIFY(container);
    EmailPage *page = container->emailPage();
    // receiverEdit counts from 0, so this is the second receiver, the first control that separates
    // the two forms.
    QCOMPARE(page->receiverEdit(1)->isVisibleTo(page), extended);
    choose(page->enableBox(), 1);
    type(page->serverEdit(), "127.0.0.2");
    type(page->portEdit(), "2525");
    type(page->senderEdit(), "dvr@example.invalid");
    type(page->receiverEdit(0), "ops@example.invalid");
    choose(page->intervalBox(), 3);
    if (extended)
        type(page->userEdit(), "other-user");
    save(window);
    // The save may end with the button disabled or with text 651 in the status line; either one is
    // accepted here, and the record itself is compared below.
    QTRY_VERIFY(!window->saveButton()->isEnabled() ||
                window->statusLabel()->text().contains(text(651)));

    QByteArray expected = before;
    const auto put = [&expected](int offset, const QByteArray &text, int width) {
        expected.replace(offset, width, text + QByteArray(width - text.size(), '\0'));
    };
    put(offsetof(EmailParam, server), "127.0.0.2", 36);
    put(offsetof(EmailParam, sender), "dvr@example.invalid", 36);
    put(offsetof(EmailParam, receiver1), "ops@example.invalid", 36);
    if (extended)
        put(offsetof(EmailParam, user_name), "other-user", 36);
    // The port is a 32-bit number: 2525 = 0x09dd is stored as dd 09 00 00.
    qToLittleEndian(qint32(2525), expected.data() + offsetof(EmailParam, port));
    expected[int(offsetof(EmailParam, enable))] = 1;
    expected[int(offsetof(EmailParam, interval))] = 3;
    QTRY_COMPARE(head(device, DODIV_PARAM_EMAIL), expected);

    // A new window shows what was written.
    RemoteConfigDialogBase again(m_devices[device].get());
    auto *second = dynamic_cast<Email_And_EmailSchedulePage *>(open(again, EmailPageIndex));
    QVERIFY(second);
    QCOMPARE(second->emailPage()->serverEdit()->text(), QStringLiteral("127.0.0.2"));
    QCOMPARE(second->emailPage()->portEdit()->text(), QStringLiteral("2525"));
    QCOMPARE(second->emailPage()->enableBox()->currentIndex(), 1);
}

// Fills the extended form, runs the mail test, and checks every part of the block the device
// received. The values all differ, so fields in the wrong place would show.
void TestMailDdns::mailTestBlock()
{
    RemoteConfigDialogBase dialog(m_devices["dvrx"].get());
    RemoteSetWidget *window = dialog.remoteSetWidget();
    auto *container = dynamic_cast<Email_And_EmailSchedulePage *>(open(dialog, EmailPageIndex));
    QVERIFY(container);
    EmailPage *page = container->emailPage();
    choose(page->enableBox(), 1);
    choose(page->encryptionBox(), 2);
    type(page->serverEdit(), "127.0.0.1");
    type(page->portEdit(), "2525");
    type(page->senderEdit(), "sender@example.invalid");
    type(page->passwordEdit(), "secret");
    type(page->receiverEdit(0), "to@example.invalid");
    type(page->userEdit(), "smtp");
    const int logged = int(remoteLog("dvrx").size());
    // The scripted code 3 must appear as text 1672, which shows that the status line comes from
    // the device's answer.
    QVERIFY(script("dvrx", 413, {{"code", 3}}));
    QTest::mouseClick(page->testButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(window->statusLabel()->text(), text(1672), 10000);
    const auto log = remoteLog("dvrx");
    QCOMPARE(int(log.size()), logged + 1);
    QCOMPARE(log.last().first, 413);
    const QByteArray block = log.last().second;
    QCOMPARE(int(block.size()), EmailPage::TestBlockSize);
    // The block starts with two 16-bit numbers, encryption and port. Four text fields of 36 bytes
    // follow from byte 4 and end at 4 + 4 * 36 = 148; bytes 148 to 271 are zero in this test, and
    // the user name starts at 272.
    QCOMPARE(qFromLittleEndian<quint16>(block.constData()), quint16(2));
    QCOMPARE(qFromLittleEndian<quint16>(block.constData() + 2), quint16(2525));
    QCOMPARE(textAt(block, 4, 36), QByteArray("127.0.0.1"));
    QCOMPARE(textAt(block, 40, 36), QByteArray("sender@example.invalid"));
    QCOMPARE(textAt(block, 76, 36), QByteArray("to@example.invalid"));
    QCOMPARE(textAt(block, 112, 36), QByteArray("secret"));
    QCOMPARE(block.mid(148, 124), QByteArray(124, '\0'));
    QCOMPARE(textAt(block, 272, 36), QByteArray("smtp"));
    // The page is locked while a test is under way and must be usable again after the answer.
    QVERIFY(page->isEnabled());
}

void TestMailDdns::mailTestRefusals_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("toast"); // a language text, or part of the toast
    QTest::newRow("no port") << "" << "127.0.0.1" << "a@b" << text(23);
    QTest::newRow("no server") << "25" << "" << "a@b" << text(24);
    QTest::newRow("no sender") << "25" << "127.0.0.1" << "" << text(25);
    // The test block holds ASCII: a sender it cannot hold is named, never cut.
    QTest::newRow("sender beyond ASCII")
        << "25" << "127.0.0.1" << QStringLiteral("d\u00e9p\u00f4t@example.invalid")
        << ServiceTest::fieldName(text(55));
}

// A refused test must leave no trace on the device: the status shows the failure at once, no reply
// is pending, and the command log has not grown.
void TestMailDdns::mailTestRefusals()
{
    QFETCH(QString, port);
    QFETCH(QString, server);
    QFETCH(QString, sender);
    QFETCH(QString, toast);
    RemoteConfigDialogBase dialog(m_devices["dvr"].get());
    RemoteSetWidget *window = dialog.remoteSetWidget();
    auto *container = dynamic_cast<Email_And_EmailSchedulePage *>(open(dialog, EmailPageIndex));
    QVERIFY(container);
    EmailPage *page = container->emailPage();
    choose(page->enableBox(), 1);
    page->portEdit()->setText(port);
    page->serverEdit()->setText(server);
    page->senderEdit()->setText(sender);
    const int logged = int(remoteLog("dvr").size());
    QTest::mouseClick(page->testButton(), Qt::LeftButton);
    QCOMPARE(window->statusLabel()->text(), text(658));
    QVERIFY(!page->command().replyPending());
    // The condition is a lambda called anew on each try, since the toast may appear a little after
    // the click. It looks for part of a toast, because the last row knows only the field's name.
    QTRY_VERIFY([&] {
        for (const QString &t : testsupport::toasts()) {
            if (t.contains(toast))
                return true;
        }
        return false;
    }());
    QCOMPARE(int(remoteLog("dvr").size()), logged);
}

// Under edition flag 10, entry 2 of the enable box is a preset mail service. The test reaches it
// in two ways, from the loaded record and by the user's choice, because only the second may empty
// the account fields.
void TestMailDdns::presetServiceLoadedOrChosen()
{
    Settings::instance()->setEditionFlag(10, true);
    EmailParam planted;
    std::memset(&planted, 0, sizeof planted);
    // Server and port stay zero in the record, so the host and port seen on the page can only come
    // from the preset.
    planted.size = sizeof planted;
    planted.enable = 2;
    std::strcpy(planted.sender, "kept@example.invalid");
    std::strcpy(planted.receiver1, "kept-to@example.invalid");
    plant("dvr", DODIV_PARAM_EMAIL,
          QByteArray(reinterpret_cast<const char *>(&planted), sizeof planted));
    RemoteConfigDialogBase dialog(m_devices["dvr"].get());
    auto *container = dynamic_cast<Email_And_EmailSchedulePage *>(open(dialog, EmailPageIndex));
    QVERIFY(container);
    EmailPage *page = container->emailPage();
    // Loaded: the sender and receiver stay, host and port are the preset's.
    QCOMPARE(page->enableBox()->currentIndex(), 2);
    QCOMPARE(page->senderEdit()->text(), QStringLiteral("kept@example.invalid"));
    QCOMPARE(page->receiverEdit(0)->text(), QStringLiteral("kept-to@example.invalid"));
    QCOMPARE(page->portEdit()->text(), QStringLiteral("2525"));
    QCOMPARE(page->serverEdit()->text(), EmailPage::presetHost());
    QVERIFY(!page->portEdit()->isEnabled());
    // Chosen by hand after another choice: the account fields empty.
    choose(page->enableBox(), 1);
    // Leaving the preset has to give the port back to the user.
    QVERIFY(page->portEdit()->isEnabled());
    QVERIFY(page->passwordEdit()->isVisibleTo(page));
    choose(page->enableBox(), 2);
    QVERIFY(page->senderEdit()->text().isEmpty());
    QVERIFY(page->receiverEdit(0)->text().isEmpty());
}

void TestMailDdns::silentDeviceEndsWithLibraryAnswer()
{
    // Set before the click, so that the wait begins with the short time-out instead of the normal
    // one.
    ServiceTest::setReplyTimeoutForTests(300);
    RemoteConfigDialogBase dialog(m_devices["dvr"].get());
    RemoteSetWidget *window = dialog.remoteSetWidget();
    auto *container = dynamic_cast<Email_And_EmailSchedulePage *>(open(dialog, EmailPageIndex));
    QVERIFY(container);
    EmailPage *page = container->emailPage();
    choose(page->enableBox(), 1);
    type(page->serverEdit(), "127.0.0.1");
    type(page->portEdit(), "25");
    type(page->senderEdit(), "a@example.invalid");
    // On this device the mail test is command 301, where the extended form receives 413. The
    // answer is withheld, so nothing but the time-out can end the wait.
    QVERIFY(script("dvr", 301, {{"silent", true}}));
    QTest::mouseClick(page->testButton(), Qt::LeftButton);
    QVERIFY(page->command().replyPending());
    // While the test waits, the page refuses a query.
    QCOMPARE(container->getParam(), 1);
    // The library's own answer (999, "Timeout") ends the wait like any
    // other: the extended codes show the text of an unknown code.
    QTRY_VERIFY_WITH_TIMEOUT(!page->command().replyPending(), 10000);
    QCOMPARE(window->statusLabel()->text(), text(1687));
    QCOMPARE(page->command().reply().code, 999);
    QVERIFY(page->isEnabled());
    // Once the wait is over the same query goes through, so the refusal above was tied to the
    // pending test.
    QCOMPARE(container->getParam(), 0);
}

void TestMailDdns::deviceRefusalKeepsEdits()
{
    // The emulator rejects writes of this record from now on. The content is read afterwards, to
    // show at the end that nothing got through.
    QVERIFY(m_devsim.ok({{"cmd", "refuseWrites"}, {"device", "dvr"}, {"id", DODIV_PARAM_EMAIL}}));
    const QByteArray before = head("dvr", DODIV_PARAM_EMAIL);
    {
        RemoteConfigDialogBase dialog(m_devices["dvr"].get());
        RemoteSetWidget *window = dialog.remoteSetWidget();
        auto *container =
            dynamic_cast<Email_And_EmailSchedulePage *>(open(dialog, EmailPageIndex));
        QVERIFY(container);
        choose(container->emailPage()->enableBox(), 1);
        type(container->emailPage()->serverEdit(), "127.0.0.9");
        save(window);
        QTRY_COMPARE(window->statusLabel()->text(), saveFailed(DeviceForbids));
        QCOMPARE(container->emailPage()->serverEdit()->text(), QStringLiteral("127.0.0.9"));
        // The edits are still unsaved, so Save has to stay available for another try.
        QVERIFY(window->saveButton()->isEnabled());
    }
    // The emulator runs on after this test, so the refusal has to be taken back. The dialog is
    // closed by then, and its edits go with it.
    QVERIFY(m_devsim.ok(
        {{"cmd", "refuseWrites"}, {"device", "dvr"}, {"id", DODIV_PARAM_EMAIL}, {"on", false}}));
    QCOMPARE(head("dvr", DODIV_PARAM_EMAIL), before);
}

// The container holds the mail page and the schedule, and remembers whether the schedule was
// opened. The test calls setParam on both sides of that step and expects it to succeed each time.
void TestMailDdns::recorderScheduleSaved()
{
    RemoteConfigDialogBase dialog(m_devices["nvr"].get());
    RemoteSetWidget *window = dialog.remoteSetWidget();
    auto *container = dynamic_cast<Email_And_EmailSchedulePage *>(open(dialog, EmailPageIndex));
    QVERIFY(container);
    QVERIFY(container->schedulePage());
    QVERIFY(container->emailPage()->scheduleButton()->isVisibleTo(container));
    // Not opened: Save writes the mail settings only.
    choose(container->emailPage()->enableBox(), 1);
    type(container->emailPage()->serverEdit(), "127.0.0.3");
    QCOMPARE(container->setParam(), 0);
    QVERIFY(!container->visited());
    QTest::mouseClick(container->emailPage()->scheduleButton(), Qt::LeftButton);
    // The button swaps the two pages within the container: one is shown, the other hidden.
    QVERIFY(container->schedulePage()->isVisible());
    QVERIFY(container->emailPage()->isHidden());
    QVERIFY(container->visited());
    QCOMPARE(container->setParam(), 0);
    Q_UNUSED(window);
}

void TestMailDdns::ddnsListFromMasks()
{
    DdnsParam planted;
    std::memset(&planted, 0, sizeof planted);
    planted.size = sizeof planted;
    // A set bit offers the service of that number. Bits of the second mask count on from 32, so
    // its bit 1 is 32 + 1 = 33, and the list holds 3, 12, 31 and 33 in that order.
    planted.service_mask0 = (1u << 3) | (1u << 12) | (1u << 31);
    planted.service_mask1 = 1u << 1; // value 33
    planted.service = 12;
    plant("dvr", DODIV_PARAM_DDNS,
          QByteArray(reinterpret_cast<const char *>(&planted), sizeof planted));
    RemoteConfigDialogBase dialog(m_devices["dvr"].get());
    auto *page = dynamic_cast<DDNSPage *>(open(dialog, DdnsPageIndex));
    QVERIFY(page);
    QCOMPARE(page->serviceBox()->count(), 4);
    QCOMPARE(page->serviceBox()->itemText(0), QStringLiteral("3322"));
    QCOMPARE(page->serviceBox()->itemText(1), QStringLiteral("NO-IP"));
    QCOMPARE(page->serviceBox()->itemData(2).toInt(), 31);
    QCOMPARE(page->serviceBox()->itemData(3).toInt(), 33);
    // The record's service number 12 selects the entry by its value, not by its position, which is
    // 1.
    QCOMPARE(page->serviceBox()->currentText(), QStringLiteral("NO-IP"));
}

// Saves three edited settings and the switch, compares the whole record with the one read before,
// then opens a second window to see that they are read back.
void TestMailDdns::ddnsSaveAndReopen()
{
    RemoteConfigDialogBase dialog(m_devices["nvr"].get());
    RemoteSetWidget *window = dialog.remoteSetWidget();
    auto *page = dynamic_cast<DDNSPage *>(open(dialog, DdnsPageIndex));
    QVERIFY(page);
    QStringList names;
    for (int i = 0; i < page->serviceBox()->count(); ++i)
        names << page->serviceBox()->itemText(i);
    for (const char *name : {"3322", "DYNDNS", "NO-IP", "FREEDNS", "CHANGEIP", "DNSEXIT"})
        QVERIFY2(names.contains(QLatin1String(name)), name);
    const QByteArray before = head("nvr", DODIV_PARAM_DDNS);
    page->enableBox()->setChecked(true);
    // setChecked does not emit clicked, so the signal is sent by hand to let the page react as it
    // does to a user.
    emit page->enableBox()->clicked(true);
    choose(page->serviceBox(), int(names.indexOf("NO-IP")));
    type(page->domainEdit(), "camera.example.invalid");
    type(page->userEdit(), "ddns-user");
    save(window);
    QByteArray expected = before;
    const auto put = [&expected](int offset, const QByteArray &text, int width) {
        expected.replace(offset, width, text + QByteArray(width - text.size(), '\0'));
    };
    put(offsetof(DdnsParam, domain), "camera.example.invalid", 36);
    put(offsetof(DdnsParam, user), "ddns-user", 36);
    // The service is stored as its number: NO-IP is 12, whatever its place in the list.
    expected[int(offsetof(DdnsParam, service))] = 12;
    expected[int(offsetof(DdnsParam, enable))] = 1;
    QTRY_COMPARE(head("nvr", DODIV_PARAM_DDNS), expected);

    RemoteConfigDialogBase again(m_devices["nvr"].get());
    auto *second = dynamic_cast<DDNSPage *>(open(again, DdnsPageIndex));
    QVERIFY(second);
    QCOMPARE(second->serviceBox()->currentText(), QStringLiteral("NO-IP"));
    QCOMPARE(second->domainEdit()->text(), QStringLiteral("camera.example.invalid"));
    QVERIFY(second->enableBox()->isChecked());
}

void TestMailDdns::ddnsIdModeKeepsDomain()
{
    RemoteConfigDialogBase dialog(m_devices["dvr"].get());
    auto *page = dynamic_cast<DDNSPage *>(open(dialog, DdnsPageIndex));
    QVERIFY(page);
    page->enableBox()->setChecked(true);
    QComboBox *box = page->serviceBox();
    // Looked up by service number, since the position depends on what the device offers. Service 3
    // takes a typed domain, while 18 shows an identity that cannot be edited.
    const int normal = box->findData(3);
    const int id = box->findData(18);
    QVERIFY(normal >= 0 && id >= 0);
    choose(box, normal);
    type(page->domainEdit(), "typed.example.invalid");
    choose(box, id);
    QVERIFY(page->domainEdit()->isReadOnly());
    QCOMPARE(page->domainEdit()->text(), QStringLiteral("ID0017"));
    QVERIFY(!page->userEdit()->isVisibleTo(page));
    QVERIFY(!page->testButton()->isVisibleTo(page));
    // Going back has to bring the typed domain again, so the page must keep it apart from the
    // identity it showed in the same edit.
    choose(box, normal);
    QCOMPARE(page->domainEdit()->text(), QStringLiteral("typed.example.invalid"));
    QVERIFY(!page->domainEdit()->isReadOnly());
}

void TestMailDdns::ddnsTestJoinsSuffix()
{
    RemoteConfigDialogBase dialog(m_devices["dvr"].get());
    RemoteSetWidget *window = dialog.remoteSetWidget();
    auto *page = dynamic_cast<DDNSPage *>(open(dialog, DdnsPageIndex));
    QVERIFY(page);
    page->enableBox()->setChecked(true);
    emit page->enableBox()->clicked(true);
    // Service 8 is one with a fixed suffix beside the domain edit. The user types the front part
    // alone, and the test must send the two joined.
    choose(page->serviceBox(), page->serviceBox()->findData(8));
    const QString suffix = page->suffixLabel()->text();
    QVERIFY(!suffix.isEmpty());
    type(page->domainEdit(), "cam1");
    type(page->userEdit(), "u");
    type(page->passwordEdit(), "p");
    QVERIFY(script("dvr", 302, {{"code", 5}}));
    QTest::mouseClick(page->testButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(window->statusLabel()->text(), text(1690), 10000);
    // Read after the status has changed, so the command has surely reached the device.
    const QByteArray block = remoteLog("dvr").last().second;
    QCOMPARE(remoteLog("dvr").last().first, 302);
    QCOMPARE(int(block.size()), DDNSPage::TestBlockSize);
    // The block is packed: the service number takes byte 0, and the 36-byte texts follow at 1, 37
    // and 73 without alignment.
    QCOMPARE(int(quint8(block.at(0))), 8);
    QCOMPARE(textAt(block, 1, 36), QByteArray("cam1") + suffix.toLatin1());
    QCOMPARE(textAt(block, 37, 36), QByteArray("u"));
    QCOMPARE(textAt(block, 73, 36), QByteArray("p"));
    QCOMPARE(int(block.at(111)), 1);

    // Domain and suffix beyond the test's field: refused and named.
    type(page->domainEdit(), QString(30, QLatin1Char('d')));
    const int logged = int(remoteLog("dvr").size());
    QTest::mouseClick(page->testButton(), Qt::LeftButton);
    QCOMPARE(window->statusLabel()->text(), text(658));
    QCOMPARE(int(remoteLog("dvr").size()), logged);
    QTRY_VERIFY(!testsupport::toasts().isEmpty());
}

void TestMailDdns::ddnsGet_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("account"); // empty: nothing may be sent
    QTest::newRow("the first account's name only") << "dvr" << "admin";
    // The camera's login has no rights to read accounts: no id, no account.
    QTest::newRow("neither id nor account") << "cam" << "";
}

// The Get button asks the device for an identity. The planted record has none yet, so the page
// falls back to the name of an account, and without that it must give up before it sends anything.
void TestMailDdns::ddnsGet()
{
    QFETCH(QString, device);
    QFETCH(QString, account);
    // The test relies on this flag for the Get button.
    Settings::instance()->setEditionFlag(9, true);
    DdnsParam planted;
    std::memset(&planted, 0, sizeof planted);
    planted.size = sizeof planted;
    planted.service_mask0 = 1u << 18;
    planted.service = 18;
    planted.enable = 1;
    plant(device, DODIV_PARAM_DDNS,
          QByteArray(reinterpret_cast<const char *>(&planted), sizeof planted));
    RemoteConfigDialogBase dialog(m_devices[device].get());
    RemoteSetWidget *window = dialog.remoteSetWidget();
    auto *page = dynamic_cast<DDNSPage *>(open(dialog, DdnsPageIndex));
    QVERIFY(page);
    QVERIFY(page->getButton()->isVisibleTo(page));
    if (!account.isEmpty())
        QVERIFY(script(device, 403, {{"text", "NEWID"}, {"result", 0}}));
    const int logged = int(remoteLog(device).size());
    QTest::mouseClick(page->getButton(), Qt::LeftButton);
    // Compared straight after the click, as the page looks for the account before it sends.
    QCOMPARE(page->accountName(), account);
    if (account.isEmpty()) {
        QCOMPARE(window->statusLabel()->text(), text(1775));
        QVERIFY(testsupport::toasted(1777));
        QCOMPARE(int(remoteLog(device).size()), logged);
        QVERIFY(page->isEnabled());
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(window->statusLabel()->text(), text(1776), 10000);
    // The text of the answer becomes the domain shown on the page.
    QCOMPARE(page->domainEdit()->text(), QStringLiteral("NEWID"));
    const auto log = remoteLog(device);
    QCOMPARE(int(log.size()), logged + 1);
    QCOMPARE(log.last().first, 403);
    // The request for a new identity carries no data, so the account name is not in its block.
    QVERIFY(log.last().second.isEmpty());
}

void TestMailDdns::olderHours_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("first");  // the first row's array
    QTest::addColumn<int>("second"); // the second row's
    QTest::addColumn<int>("other");  // the pair of the other channel counts
    // Offsets into the record. The first pair of arrays has 16 channels * 8 days * 4 bytes = 512
    // bytes each, which leads from 4 to 516 and on to 1028. The second pair has room for 32
    // channels, 1,024 bytes each, from 1064 to 2088. With 17 channels the first pair is too small.
    QTest::newRow("8 channels") << "dvrh" << 4 << 516 << 1064;
    QTest::newRow("17 channels") << "dvrh17" << 1064 << 2088 << 4;
}

// Plants values the page has no control for beside one it shows, edits three rows on different
// channels and days, and compares the whole record after Save.
void TestMailDdns::olderHours()
{
    QFETCH(QString, device);
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(int, other);
    // One word for a channel and day, with eight words to a channel: in the array at 4, channel 2
    // and day 0 is 4 + (2 * 8 + 0) * 4 = 68.
    const auto entry = [](int array, int channel, int day) { return array + (channel * 8 + day) * 4; };
    QByteArray planted(int(sizeof(EmailScheduleParam)), '\0');
    // Bits above hour 23, the eighth entries and the other pair are not the
    // page's: they go back as read.
    qToLittleEndian(quint32(1u << 30 | 1u << 1), planted.data() + entry(first, 2, 0));
    qToLittleEndian(quint32(0x77), planted.data() + entry(1028, 0, 7));
    qToLittleEndian(quint32(0x5a5a), planted.data() + entry(other, 1, 1));
    // The record's first word lies before the arrays and must survive as well.
    qToLittleEndian(quint32(0x11), planted.data());
    plant(device, DODIV_PARAM_OLD_EMAIL_SCHEDULE, planted);

    RemoteConfigDialogBase dialog(m_devices[device].get());
    RemoteSetWidget *window = dialog.remoteSetWidget();
    auto *container = dynamic_cast<Email_And_EmailSchedulePage *>(open(dialog, EmailPageIndex));
    QVERIFY(container);
    auto *page = qobject_cast<EmailSchedulePage *>(container->schedulePage());
    QVERIFY(page);
    QVERIFY(container->emailPage()->scheduleButton()->isVisibleTo(container));
    choose(container->emailPage()->enableBox(), 1);
    QTest::mouseClick(container->emailPage()->scheduleButton(), Qt::LeftButton);
    QVERIFY(page->isVisible());
    QCOMPARE(page->channelBox()->count(), first == 4 ? 8 : 17);
    page->channelBox()->setCurrentIndex(2);
    QVERIFY(page->row(0)->button(1)->isChecked());
    // Choosing a channel or a day is no edit.
    QVERIFY(!window->saveButton()->isEnabled());
    QTest::mouseClick(page->row(0)->button(5), Qt::LeftButton);
    // Changing the channel before saving must not lose the edit just made; coming back to channel
    // 2 at the end checks that.
    page->channelBox()->setCurrentIndex(5);
    QTest::mouseClick(page->row(1)->button(7), Qt::LeftButton);
    page->dayBox()->setCurrentIndex(3);
    // The third row has one set of hours for all channels. Although channel 5 is chosen, the edit
    // is expected in the array at 1028 under channel 0, day 3, which is byte 1040.
    QTest::mouseClick(page->row(2)->button(9), Qt::LeftButton);
    page->channelBox()->setCurrentIndex(2);
    page->dayBox()->setCurrentIndex(0);
    QVERIFY(page->row(0)->button(5)->isChecked());
    QTRY_VERIFY(window->saveButton()->isEnabled());
    QTest::mouseClick(window->saveButton(), Qt::LeftButton);

    QByteArray expected = planted;
    // Hour 5 joins what was there: bits 30, 5 and 1 together are 0x40000022.
    qToLittleEndian(quint32(1u << 30 | 1u << 1 | 1u << 5), expected.data() + entry(first, 2, 0));
    qToLittleEndian(quint32(1u << 7), expected.data() + entry(second, 5, 0));
    qToLittleEndian(quint32(1u << 9), expected.data() + entry(1028, 0, 3));
    QTRY_COMPARE(head(device, DODIV_PARAM_OLD_EMAIL_SCHEDULE), expected);
}

// Copies hours first to another channel, then to another day, and saves. The order matters for the
// result: the second copy starts from the shown channel and does not reach the first one's target.
void TestMailDdns::olderHoursCopies()
{
    plant("dvrh", DODIV_PARAM_OLD_EMAIL_SCHEDULE,
          QByteArray(int(sizeof(EmailScheduleParam)), '\0'));
    RemoteConfigDialogBase dialog(m_devices["dvrh"].get());
    RemoteSetWidget *window = dialog.remoteSetWidget();
    auto *container = dynamic_cast<Email_And_EmailSchedulePage *>(open(dialog, EmailPageIndex));
    QVERIFY(container);
    auto *page = qobject_cast<EmailSchedulePage *>(container->schedulePage());
    QVERIFY(page);
    // The hours open only with mail switched on.
    choose(container->emailPage()->enableBox(), 1);
    QTest::mouseClick(container->emailPage()->scheduleButton(), Qt::LeftButton);
    QVERIFY(page->isVisible());
    page->channelBox()->setCurrentIndex(1);
    // Each row gets an hour of its own, 1, 2 and 3, so a copy that mixed up the rows would be
    // seen.
    for (int row = 0; row < EmailSchedulePage::Rows; ++row)
        QTest::mouseClick(page->row(row)->button(row + 1), Qt::LeftButton);
    // To channel 4: the first two rows of every day; the shown channel is
    // no target.
    QTest::mouseClick(page->copyButton(), Qt::LeftButton);
    QVERIFY(page->copyDialog());
    QVERIFY(!page->copyDialog()->channelBoxes[1]->isEnabled());
    // Channels count from 0 here, as in the channel box and the record.
    page->copyDialog()->channelBoxes[4]->setChecked(true);
    QTest::mouseClick(page->copyDialog()->okButton, Qt::LeftButton);
    // To Wednesday: all three rows, the third for every channel.
    QTest::mouseClick(page->weekCopyButton(), Qt::LeftButton);
    QVERIFY(page->copyDialog());
    // Day 3 is Wednesday, so the week in the record starts with Sunday as day 0.
    page->copyDialog()->weekBoxes[3]->setChecked(true);
    QTest::mouseClick(page->copyDialog()->okButton, Qt::LeftButton);
    save(window);
    // Saved: the window takes the page's mark off.
    QTRY_VERIFY(!window->saveButton()->isEnabled());
    const QByteArray r = head("dvrh", DODIV_PARAM_OLD_EMAIL_SCHEDULE);
    // Finds a word by array, channel and day, with the same layout as in olderHours.
    const auto at = [&r](int array, int channel, int day) {
        return wordAt(r, array + (channel * 8 + day) * 4);
    };
    QCOMPARE(at(4, 1, 0), 1u << 1);
    QCOMPARE(at(516, 1, 0), 1u << 2);
    QCOMPARE(at(1028, 0, 0), 1u << 3);
    QCOMPARE(at(4, 4, 0), 1u << 1);
    QCOMPARE(at(516, 4, 0), 1u << 2);
    QCOMPARE(at(4, 1, 3), 1u << 1);
    QCOMPARE(at(516, 1, 3), 1u << 2);
    QCOMPARE(at(1028, 0, 3), 1u << 3);
    // Channel 4 was copied before the days were: its Wednesday stays empty.
    QCOMPARE(at(4, 4, 3), 0u);
    // Default reads the factory hours and offers Save.
    QTest::mouseClick(window->defaultButton(), Qt::LeftButton);
    QTRY_VERIFY(window->saveButton()->isEnabled());
    // Read from the page, not the device, as the factory hours are not saved yet. Channel 1, day 0
    // lies at byte 36, where the saved record has hour 1 set.
    QCOMPARE(wordAt(page->record(), 4 + (1 * 8 + 0) * 4), 0u);
}

void TestMailDdns::ddnsCode15HasItsOwnText()
{
    // The DDNS answer 15 and the IP channels' offline toast had one text.
    QCOMPARE(RemoteConfig::ReplyTexts::ddns(15, false), 94902);
    QVERIFY(text(94902) != text(1694));
}

void TestMailDdns::hostileAnswers_data()
{
    QTest::addColumn<int>("pageIndex");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("opened");
    // The code 5 as a little-endian word, then text up to the last byte of the block. The expected
    // status is exactly 60 letters, so the page has to stop at the block's length. The literal's
    // size is given because it contains zeros.
    const QByteArray unterminated = QByteArray("\x05\0\0\0", 4) + QByteArray(60, 'A');
    QTest::newRow("mail text without its terminator")
        << EmailPageIndex << unterminated << QString(60, QLatin1Char('A')) << QString();
    // Follows four zero bytes in the answer and ends with the block. It must be opened in full and
    // with nothing after it.
    const QByteArray link = "http://127.0.0.1/activate/" + QByteArray(40, 'a');
    QTest::newRow("cloud link without its terminator")
        << CloudPageIndex << QByteArray(4, '\0') + link << text(1705)
        << QString::fromLatin1(link);
    // The identity answer holds its result at byte 36: a block of 20 bytes
    // holds none, so no identity was given.
    QTest::newRow("identity answer under 40 bytes")
        << DdnsPageIndex << QByteArray("NEWID") + QByteArray(15, '\0') << text(1775) << QString();
}

// Plays a device itself, so that answers can have shapes the emulator does not send. The window is
// put together by hand around that session, and one command is started for each page.
void TestMailDdns::hostileAnswers()
{
    QFETCH(int, pageIndex);
    QFETCH(QByteArray, answer);
    QFETCH(QString, status);
    QFETCH(QString, opened);
    // This test makes the window without RemoteConfigDialogBase, so it registers the pages itself
    // before the menu is built.
    NetworkPages::registerAll();
    Settings::instance()->setEditionFlag(9, true);
    QList<QUrl> links;
    DesktopOpener::setHandler([&links](DesktopOpener::Action, const QUrl &url) {
        links << url;
        return true;
    });
    std::vector<dodiv::wire::ParamDescriptor> table;
    for (const auto &row : dodiv::ParamList)
        table.push_back(row.descriptor());
    // A DDNS record whose device gave an identity: the Get asks for a new one.
    DdnsParam ddns;
    std::memset(&ddns, 0, sizeof ddns);
    ddns.size = sizeof ddns;
    ddns.service_mask0 = 1u << 18;
    ddns.service = 18;
    ddns.enable = 1;
    std::strcpy(ddns.domain_id, "OLDID");
    const std::map<uint32_t, std::string> heads{
        {DODIV_PARAM_DDNS, std::string(reinterpret_cast<const char *>(&ddns), sizeof ddns)}};
    // Whatever command arrives gets the row's answer, as the handler ignores the command number.
    // The DDNS record comes from the prepared bytes.
    ScriptedDevice device(table, [&](ScriptedDevice::Session &s) {
        s.serve(table, [&answer](uint32_t) { return answer.toStdString(); }, heads);
    });
    // The played device speaks plain sessions only.
    QCOMPARE(DevSetEncryption(0, 0), 0);
    FacadeLogin login(device.port());
    const bool online = login.online();
    // Encryption is switched on again before the login is checked: a failed QVERIFY returns, and
    // would otherwise leave it off for the rest of the run.
    QCOMPARE(DevSetEncryption(0, 1), 0);
    QVERIFY(online);

    RemoteSetWidget window;
    RemoteDeviceInfo *info = window.deviceInfo();
    info->session = login.session;
    // The device information is filled in by hand and before buildMenu, so that the menu and the
    // page already find it.
    info->block[DevInfo::Ability] = 1;
    info->block[DevInfo::ChannelCount] = 4;
    info->block[DevInfo::Flags229] = char(0x80);
    window.buildMenu();
    window.openPage(pageIndex);
    ParamDlg *page = window.page(pageIndex);
    QVERIFY(page);
    QVERIFY(page->isEnabled());
    // The commands are started through the window's own functions rather than by clicks, so the
    // buttons do not have to be shown for this made-up device.
    if (pageIndex == EmailPageIndex) {
        EmailPage *mail = static_cast<Email_And_EmailSchedulePage *>(page)->emailPage();
        choose(mail->enableBox(), 1);
        mail->portEdit()->setText(QStringLiteral("25"));
        mail->serverEdit()->setText(QStringLiteral("127.0.0.1"));
        mail->senderEdit()->setText(QStringLiteral("a@example.invalid"));
        window.email_testing();
    } else if (pageIndex == CloudPageIndex) {
        window.OnBtnClickedButtonCloudActivate();
    } else {
        window.DDNS_GetID();
    }
    QTRY_COMPARE_WITH_TIMEOUT(window.statusLabel()->text(), status, 10000);
    // Just the cloud row may open a link; the mail and identity answers must open none.
    QCOMPARE(links, opened.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl(opened)});
    // The window, the login and the played device end with this function, in that order, so the
    // window stops receiving replies before any of them goes.
    window.detachReplyReceivers();
}

OCELLUS_TEST_MAIN(TestMailDdns)
#include "tst_mailddns.moc"
