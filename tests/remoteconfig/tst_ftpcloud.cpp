// The FTP page and the cloud storage page with its mail account against
// emulated devices: what Save writes on recorders and on cameras (their
// option element) and in both cloud record forms, the test blocks the
// device receives and the texts its answers stand for, the test refusals
// that send nothing, the activation link, the confirmed upgrade, and a
// test answer that outlives its window.
#include "remoteconfigfixture.h"
#include "servicepagetests.h"
#include "support/testhome.h"
#include "support/toasts.h"

#include "core/settings.h"
#include "device/configrecords.h"
#include "device/devicefacade.h"
#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/recschedulebox.h"
#include "remoteconfig/framework/remotesetwidget.h"
#include "remoteconfig/network/cloudpage.h"
#include "remoteconfig/network/emailpage.h"
#include "remoteconfig/network/ftppage.h"
#include "remoteconfig/network/servicetest.h"
#include "remoteconfig/remoteconfigdialogbase.h"
#include "widgets/desktopopener.h"
#include "widgets/dialog_base.h"
#include "widgets/model_msghelper.h"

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

// open() hands this number to openPage(). If it leads to another kind of page, the cast there
// yields null and each FTP test stops at its QVERIFY(page).
constexpr int FtpPageIndex = 14;
// Recorders with the FTP page: bit 6 of information byte 229.
const QJsonObject FtpPage{{"229", 0x40}};
// The cloud page (bit 7 of byte 229): the plain form on eight channels;
// cloud kind 3 (byte 230, bits 1-4) on 40 channels offering only the
// second service (byte 231).
const QJsonObject CloudPage{{"229", 0x80}};
// 3 << 1 is 6, which places kind 3 in bits 1-4 and leaves bit 0 clear. 0x02 sets only bit 1 of
// byte 231, so the service box gets a single entry, and choosing it writes service 1, not 0.
const QJsonObject CloudKind3{{"229", 0x80}, {"230", 3 << 1}, {"231", 0x02}};

// A cloud answer's code sits in byte 1 of the block devsim fills from its
// 32-bit code.
int cloudCode(int code)
{
    // The mask keeps a negative code inside its one byte: -104 becomes 0x98 and the result 0x9800.
    // Without it the sign bits would also fill the bytes above.
    return (code & 0xff) << 8;
}

} // namespace

// Four emulated devices are started and logged in once, then shared by all tests. A test plants or
// scripts what it needs, works the page in a window of its own, and reads back the stored record
// or the log of commands. Because the devices keep their state, init() restores the network
// settings before each run and cleanup() takes back the global hooks and flags.
class TestFtpCloud : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void recorderSaveAndReopen();
    void modeOffDisablesFieldsAndTest();
    void switchedOnWithoutServerIsRefused();
    void cameraOptions_data();
    void cameraOptions();
    void testBlockAndAnswers_data();
    void testBlockAndAnswers();
    void testRefusals_data();
    void testRefusals();
    void defaultChangesNothing();
    void answerOutlivesItsWindow();

    void cloudEnableOffDisablesAll();
    void cloudPlainSaveAndFourChannels();
    void cloudKind3ChannelsAndService();
    void cloudRefusalKeepsEdits();
    void cloudActivation_data();
    void cloudActivation();
    void cloudUpgrade_data();
    void cloudUpgrade();
    void cloudMailReceiverByKind_data();
    void cloudMailReceiverByKind();
    void cloudMailPresetAndRefusal();
    void cloudMailWrittenOnlyOnceOpened();

private:
    CloudStorage_And_EmailPage *openCloud(RemoteConfigDialogBase &dialog);
    QByteArray head(const QString &device, int id);
    void plant(const QString &device, int id, const QByteArray &record);
    FTPPage *open(RemoteConfigDialogBase &dialog);
    QJsonObject param(const QString &device);
    QList<QPair<int, QByteArray>> remoteLog(const QString &device);
    bool script(const QString &device, int command, const QJsonObject &reply);
    void fillForTest(FTPPage *page);

    // Declared before m_devices, so it is destroyed after them and the logged-in devices never
    // outlive the emulator they talk to.
    DevsimFixture m_devsim;
    // Owns the logins, keyed by fleet name. The dialogs get bare pointers from here, so each
    // dialog has to be gone before its entry is cleared; as locals of the tests they are.
    std::map<QString, std::unique_ptr<LUDevice>> m_devices;
    // Filled by the DesktopOpener handler, compared in cloudActivation() and emptied in cleanup(),
    // so one row's link cannot count for the next.
    QList<QUrl> m_opened;
};

// The client has to be up before the logins, and the fleet before anything can log in to it. A
// failure here makes QtTest skip all the test functions, so they can use m_devices without
// checking for null.
void TestFtpCloud::initTestCase()
{
    initClient();
    ServiceSlot<Model_MsgHelper>::instance = new Model_MsgHelper(this);
    const QString error =
        startRemoteFleet(&m_devsim, {fleetDevice("dvr", "dvr", {{"infoBytes", FtpPage}}),
                                    fleetDevice("cam", "camera"),
                                    fleetDevice("cloud", "dvr", {{"infoBytes", CloudPage}}),
                                    fleetDevice("cloudx", "dvr",
                                                {{"infoBytes", CloudKind3}, {"channels", 40}})});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The handler only records the URL and reports success, so a test run can check which links
    // were opened. It captures this, which is why cleanupTestCase() takes it out again.
    DesktopOpener::setHandler([this](DesktopOpener::Action, const QUrl &url) {
        m_opened.append(url);
        return true;
    });
    // The names must match those given to fleetDevice() above, since they are also the keys by
    // which the tests look up a device. QVERIFY2 leaves the function at the first failed login,
    // before a null pointer can be stored.
    for (const char *name : {"dvr", "cam", "cloud", "cloudx"}) {
        auto device = loggedIn(m_devsim, QLatin1String(name));
        QVERIFY2(device, name);
        m_devices[QLatin1String(name)] = std::move(device);
    }
    // The value may arrive some time after the login, so it is polled for up to ten seconds. No
    // test starts before the camera has reported it.
    QTRY_COMPARE_WITH_TIMEOUT(m_devices["cam"]->sdCardPage, 1, 10000);
}

// The order matters: the handler that captures this goes first, then the devices while the client
// is still running, and DevCleanup() comes last.
void TestFtpCloud::cleanupTestCase()
{
    DesktopOpener::setHandler({});
    m_devices.clear();
    DevCleanup();
}

// QtTest calls this before each data row too, so the rows of cameraOptions() do not see one
// another's writes. All four devices are restored, whichever of them the test uses, and a failed
// restore keeps the test from running.
void TestFtpCloud::init()
{
    // Every test starts from the factory's network settings.
    for (auto &[name, device] : m_devices)
        QVERIFY2(restoreNetwork(device.get()), qPrintable(name));
}

// Runs even after a test has stopped at a failed check, so everything global that a test may
// change is reset here and not at the end of that test.
void TestFtpCloud::cleanup()
{
    // The hook set in cloudUpgrade() captures that function's locals by reference. Left in place,
    // the next dialog to run would reach variables that no longer exist.
    Dialog_Base::setExecHook({});
    // Only cloudMailPresetAndRefusal() sets a flag; left on, it would change the mail page of
    // later tests.
    Settings::instance()->clearEditionFlags();
    m_opened.clear();
    // Takes back the 300 set by cloudActivation(), so tests with slower answers do not time out
    // early.
    ServiceTest::setReplyTimeoutForTests(0);
    testsupport::closeToasts();
}

// Returns null when the page opened is not an FTPPage, so each caller checks the result before
// using it. The pointer is good only as long as the dialog passed in.
FTPPage *TestFtpCloud::open(RemoteConfigDialogBase &dialog)
{
    return dynamic_cast<FTPPage *>(openPage(dialog, FtpPageIndex));
}

// Without a "head" the command reads. The answer carries the record in base64 under "head" and any
// option elements, also in base64, in the array "elements". Sending a "head", as cameraOptions()
// does, writes instead.
QJsonObject TestFtpCloud::param(const QString &device)
{
    return m_devsim.command({{"cmd", "param"}, {"device", device}, {"id", DODIV_PARAM_FTP}});
}

// Each entry pairs a command number with the block sent along, the newest last. The log keeps
// growing over the tests, so callers look at its end or note its size first. The namespace is
// spelled out because this member hides the function of the same name.
QList<QPair<int, QByteArray>> TestFtpCloud::remoteLog(const QString &device)
{
    return ServicePageTest::remoteLog(m_devsim, device);
}

// Must be called before the click that sends the command, or the device answers without the
// script. cloudUpgrade() calls it twice for one command and gets the replies in that order.
bool TestFtpCloud::script(const QString &device, int command, const QJsonObject &reply)
{
    return scriptReply(m_devsim, device, command, reply);
}

// The mode is switched on first because the fields and the test button are disabled while it is
// off. All the texts fit the test block's 36-byte fields, so a test can change one of them and
// know which one caused a refusal.
void TestFtpCloud::fillForTest(FTPPage *page)
{
    choose(page->modeBox(), 1);
    type(page->serverEdit(), "127.0.0.1");
    type(page->portEdit(), "2121");
    type(page->userEdit(), "uploader");
    type(page->passwordEdit(), "secret");
}

// Compares the whole stored record with the one read beforehand plus the edits, so a byte the page
// changes without being asked fails the test as well.
void TestFtpCloud::recorderSaveAndReopen()
{
    const QByteArray before =
        QByteArray::fromBase64(param("dvr").value("head").toString().toLatin1());
    RemoteConfigDialogBase dialog(m_devices["dvr"].get());
    RemoteSetWidget *window = dialog.remoteSetWidget();
    FTPPage *page = open(dialog);
    QVERIFY(page);
    fillForTest(page);
    // A user of 40 characters is stored whole: the record holds 63 bytes.
    const QByteArray user(40, 'u');
    type(page->userEdit(), QString::fromLatin1(user));
    type(page->pathEdit(), "/cam/snapshots");
    QTRY_VERIFY(window->saveButton()->isEnabled());
    QTest::mouseClick(window->saveButton(), Qt::LeftButton);
    // Each replacement is as long as the part it replaces. A shorter one would shift everything
    // behind it and make the later offsets wrong. Padding to the full width also requires that
    // nothing of an older, longer text is left behind.
    QByteArray expected = before;
    expected.replace(offsetof(FtpParam, server), 16, field("127.0.0.1", 16));
    expected.replace(offsetof(FtpParam, user), 64, field(user, 64));
    expected.replace(offsetof(FtpParam, password), 64, field("secret", 64));
    expected.replace(offsetof(FtpParam, path), 96, field("/cam/snapshots", 96));
    // The record is little-endian whatever the host is: 2121 is 0x0849 and is stored as 49 08 00
    // 00.
    qToLittleEndian(qint32(2121), expected.data() + offsetof(FtpParam, port));
    qToLittleEndian(qint32(1), expected.data() + offsetof(FtpParam, mode));
    // The record may reach the device after the click has returned, so it is read again until it
    // matches or the wait runs out.
    QTRY_COMPARE(QByteArray::fromBase64(param("dvr").value("head").toString().toLatin1()),
                 expected);
    // The option element belongs to cameras; saving on a recorder must not add one.
    QVERIFY(param("dvr").value("elements").toArray().isEmpty());

    // A new window has to get its values from the device, not from the first page's fields. The
    // 40-character user shows that reading does not shorten it either.
    RemoteConfigDialogBase again(m_devices["dvr"].get());
    FTPPage *second = open(again);
    QVERIFY(second);
    QCOMPARE(second->userEdit()->text(), QString::fromLatin1(user));
    QCOMPARE(second->portEdit()->text(), QStringLiteral("2121"));
    QCOMPARE(second->modeBox()->currentIndex(), 1);
}

// Switches on before switching off, so the check sees the controls change and does not pass merely
// because they were disabled from the start.
void TestFtpCloud::modeOffDisablesFieldsAndTest()
{
    RemoteConfigDialogBase dialog(m_devices["dvr"].get());
    FTPPage *page = open(dialog);
    QVERIFY(page);
    choose(page->modeBox(), 1);
    QVERIFY(page->serverEdit()->isEnabled());
    QVERIFY(page->testButton()->isEnabled());
    choose(page->modeBox(), 0);
    // The casts give the list a single element type; edits and a button side by side would not
    // compile in a braced range.
    for (QWidget *w : {static_cast<QWidget *>(page->serverEdit()),
                       static_cast<QWidget *>(page->portEdit()),
                       static_cast<QWidget *>(page->userEdit()),
                       static_cast<QWidget *>(page->passwordEdit()),
                       static_cast<QWidget *>(page->pathEdit()),
                       static_cast<QWidget *>(page->testButton())})
        QVERIFY(!w->isEnabled());
}

// FTP on with no server is refused at Save, at the server field, where the
// device would take it and upload nowhere.
void TestFtpCloud::switchedOnWithoutServerIsRefused()
{
    RemoteConfigDialogBase dialog(m_devices["dvr"].get());
    dialog.show();
    FTPPage *page = open(dialog);
    QVERIFY(page);
    choose(page->modeBox(), 1);
    // Two blanks have to count as no server, so a check for an empty text alone would not pass
    // here.
    page->serverEdit()->setText(QStringLiteral("  "));
    // setParam() is called directly, without the Save button, because its result is the point: 1
    // refuses and 0 accepts. The tool tip shows that the reason was put at the server field.
    QCOMPARE(page->setParam(), 1);
    QCOMPARE(page->serverEdit()->toolTip(), FTPPage::noServerText());
    // The refusal must not stick: the same page accepts as soon as the field holds an address.
    page->serverEdit()->setText(QStringLiteral("127.0.0.9"));
    QCOMPARE(page->setParam(), 0);
}

// The first option is bit 1 (value 2) and the second bit 2 (value 4), so 6 is both. Each row
// changes at least one box from its stored state, so both setting and clearing a bit are covered.
void TestFtpCloud::cameraOptions_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("first");
    QTest::addColumn<bool>("second");
    QTest::addColumn<bool>("setFirst");
    QTest::addColumn<bool>("setSecond");
    QTest::addColumn<int>("written");
    QTest::newRow("6 shows both, none written 0") << 6 << true << true << false << false << 0;
    QTest::newRow("2 shows the first, both written 6") << 2 << true << false << true << true << 6;
    QTest::newRow("0 shows none, second written 4") << 0 << false << false << false << true << 4;
}

// Plants an option element, checks how the page shows it, changes the boxes and compares the whole
// element that Save wrote.
void TestFtpCloud::cameraOptions()
{
    QFETCH(int, stored);
    QFETCH(bool, first);
    QFETCH(bool, second);
    QFETCH(bool, setFirst);
    QFETCH(bool, setSecond);
    QFETCH(int, written);
    FtpExtParam options;
    // Clearing the structure gives its reserved and padding bytes known values, which the
    // byte-for-byte comparison at the end relies on.
    std::memset(&options, 0, sizeof options);
    options.size = sizeof options;
    options.reserved4[0] = 0x33; // bytes the page does not know go back as read
    options.options = quint8(stored);
    // The head is sent back just as it was read, so only the element changes. This has to happen
    // before the window opens, since the page shows what it reads then.
    QVERIFY(m_devsim.ok(
        {{"cmd", "param"},
         {"device", "cam"},
         {"id", DODIV_PARAM_FTP},
         {"head", param("cam").value("head")},
         {"elements",
          QJsonArray{QString::fromLatin1(
              QByteArray(reinterpret_cast<const char *>(&options), sizeof options).toBase64())}}}));
    RemoteConfigDialogBase dialog(m_devices["cam"].get());
    RemoteSetWidget *window = dialog.remoteSetWidget();
    FTPPage *page = open(dialog);
    QVERIFY(page);
    // isVisibleTo() asks whether the button would show if the page did, so the answer does not
    // depend on the window being on screen. Cameras offer neither the test nor a path.
    QVERIFY(!page->testButton()->isVisibleTo(page));
    QVERIFY(!page->pathEdit()->isVisibleTo(page));
    QCOMPARE(page->optionBox(0)->isChecked(), first);
    QCOMPARE(page->optionBox(1)->isChecked(), second);
    page->optionBox(0)->setChecked(setFirst);
    page->optionBox(1)->setChecked(setSecond);
    choose(page->modeBox(), 1);
    // Switched on, FTP needs its server.
    page->serverEdit()->setText(QStringLiteral("127.0.0.9"));
    QTRY_VERIFY(window->saveButton()->isEnabled());
    QTest::mouseClick(window->saveButton(), Qt::LeftButton);
    // Starts from the planted element, so the marker 0x33 has to come back along with the new
    // option bits.
    FtpExtParam expected = options;
    expected.options = quint8(written);
    const QByteArray wanted(reinterpret_cast<const char *>(&expected), sizeof expected);
    QTRY_COMPARE(QByteArray::fromBase64(
                     param("cam").value("elements").toArray().first().toString().toLatin1()),
                 wanted);
}

// For known codes the text number is 1756 plus the code: 3 gives 1759 and 6 gives 1762. Code 9
// would give 1765 but is unknown, so text 663, shown when the test starts, stays.
void TestFtpCloud::testBlockAndAnswers_data()
{
    QTest::addColumn<QJsonObject>("reply");
    QTest::addColumn<QString>("status");
    QTest::newRow("code 0") << QJsonObject{{"code", 0}} << text(1756);
    QTest::newRow("code 3") << QJsonObject{{"code", 3}} << text(1759);
    QTest::newRow("code 6") << QJsonObject{{"code", 6}} << text(1762);
    QTest::newRow("unknown code keeps the start") << QJsonObject{{"code", 9}} << text(663);
    // A text filling the whole answer: the recorder shows the code's text.
    QTest::newRow("long text") << QJsonObject{{"code", 1}, {"text", QString(255, 'x')}}
                               << text(1757);
}

void TestFtpCloud::testBlockAndAnswers()
{
    QFETCH(QJsonObject, reply);
    QFETCH(QString, status);
    RemoteConfigDialogBase dialog(m_devices["dvr"].get());
    RemoteSetWidget *window = dialog.remoteSetWidget();
    FTPPage *page = open(dialog);
    QVERIFY(page);
    fillForTest(page);
    // 323 is the FTP test's command number. The same number is looked for in the log below.
    QVERIFY(script("dvr", 323, reply));
    QTest::mouseClick(page->testButton(), Qt::LeftButton);
    // Waits for the pending flag and not for the label: in the unknown-code row the expected text
    // is already there when the test starts, so waiting for the text would end before the answer
    // came.
    QTRY_VERIFY_WITH_TIMEOUT(!page->command(FTPPage::FtpTest)->replyPending(), 10000);
    QCOMPARE(window->statusLabel()->text(), status);
    QVERIFY(page->isEnabled());
    const auto log = remoteLog("dvr");
    QCOMPARE(log.last().first, 323);
    // The block has the server at 0, the port at 36, the user at 40 and the password at 76. Each
    // text field is 36 bytes, which leaves 35 characters and a closing zero.
    const QByteArray block = log.last().second;
    QCOMPARE(int(block.size()), FTPPage::TestBlockSize);
    QCOMPARE(textAt(block, 0, 36), QByteArray("127.0.0.1"));
    QCOMPARE(qFromLittleEndian<qint32>(block.constData() + 36), 2121);
    QCOMPARE(textAt(block, 40, 36), QByteArray("uploader"));
    QCOMPARE(textAt(block, 76, 36), QByteArray("secret"));
    // The fields end at 76 + 36 = 112, and 16 zero bytes fill the block up to 128.
    QCOMPARE(block.mid(112), QByteArray(16, '\0'));
}

// Only the over-long user brings a toast. The two missing entries are refused with the status text
// alone.
void TestFtpCloud::testRefusals_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("toast");
    QTest::newRow("no user") << "" << "secret" << false;
    QTest::newRow("no password") << "uploader" << "" << false;
    // The record holds 63 bytes, the test 35: refused and named, never cut.
    QTest::newRow("user beyond the test's field") << QString(40, 'u') << "secret" << true;
}

void TestFtpCloud::testRefusals()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, toast);
    RemoteConfigDialogBase dialog(m_devices["dvr"].get());
    RemoteSetWidget *window = dialog.remoteSetWidget();
    FTPPage *page = open(dialog);
    QVERIFY(page);
    fillForTest(page);
    type(page->userEdit(), user);
    type(page->passwordEdit(), password);
    // The log also holds commands from earlier tests, so only its growth tells whether this click
    // sent anything.
    const int logged = int(remoteLog("dvr").size());
    QTest::mouseClick(page->testButton(), Qt::LeftButton);
    // All three refusals leave the same status text, so the toast is what sets the over-long field
    // apart.
    QCOMPARE(window->statusLabel()->text(), text(658));
    QVERIFY(!page->command(FTPPage::FtpTest)->replyPending());
    if (toast) {
        // The macro evaluates its expression again on each poll, so the loop sits in a lambda
        // called on the spot. Only the start of the toast is compared, which has to name the user
        // field.
        QTRY_VERIFY([] {
            for (const QString &t : testsupport::toasts()) {
                if (t.startsWith(ServiceTest::fieldName(text(1463))))
                    return true;
            }
            return false;
        }());
    }
    QCOMPARE(int(remoteLog("dvr").size()), logged);
}

// The edit is never saved, so the check would notice both a reset to fixed values and a fresh read
// from the device.
void TestFtpCloud::defaultChangesNothing()
{
    RemoteConfigDialogBase dialog(m_devices["dvr"].get());
    RemoteSetWidget *window = dialog.remoteSetWidget();
    FTPPage *page = open(dialog);
    QVERIFY(page);
    choose(page->modeBox(), 1);
    type(page->serverEdit(), "127.0.0.5");
    QTest::mouseClick(window->defaultButton(), Qt::LeftButton);
    QCOMPARE(page->serverEdit()->text(), QStringLiteral("127.0.0.5"));
}

void TestFtpCloud::answerOutlivesItsWindow()
{
    // A test whose window closed before the answer: the answer reaches
    // nobody, and a new window takes over one still waiting.
    QVERIFY(script("dvr", 323, {{"code", 2}, {"delayMs", 600}}));
    {
        RemoteConfigDialogBase dialog(m_devices["dvr"].get());
        FTPPage *page = open(dialog);
        QVERIFY(page);
        fillForTest(page);
        QTest::mouseClick(page->testButton(), Qt::LeftButton);
        // Makes sure the test really is waiting when the window closes. After done() the block
        // ends and destroys the dialog and its page, so nothing of that page may be touched by the
        // late answer.
        QVERIFY(page->command(FTPPage::FtpTest)->replyPending());
        dialog.done(0);
    }
    RemoteConfigDialogBase dialog(m_devices["dvr"].get());
    RemoteSetWidget *window = dialog.remoteSetWidget();
    FTPPage *page = open(dialog);
    QVERIFY(page);
    // This page never sent a test, so the pending state must have outlived the first window. Until
    // the answer comes the page stays disabled, which keeps a second test from being started.
    QVERIFY(page->command(FTPPage::FtpTest)->replyPending());
    QVERIFY(!page->isEnabled());
    // Code 2 belongs to text 1758. The new window shows it although the old one asked.
    QTRY_COMPARE_WITH_TIMEOUT(window->statusLabel()->text(), text(1758), 10000);
    QVERIFY(page->isEnabled());
    // With the answer shown the page reads again.
    QCOMPARE(page->getParam(), 0);
}

// Returns the container that holds the storage page and the mail page, or null if the page is of
// another kind. Callers check it before asking for either page.
CloudStorage_And_EmailPage *TestFtpCloud::openCloud(RemoteConfigDialogBase &dialog)
{
    return dynamic_cast<CloudStorage_And_EmailPage *>(openPage(dialog, CloudPageIndex));
}

// Reads any record by its number and decodes it. A reply without a "head" gives an empty array,
// which then differs from any expected record.
QByteArray TestFtpCloud::head(const QString &device, int id)
{
    const QJsonObject reply = m_devsim.command({{"cmd", "param"}, {"device", device}, {"id", id}});
    return QByteArray::fromBase64(reply.value("head").toString().toLatin1());
}

// Writes a whole record straight to the device, past the pages. Call it before opening the window
// that is to show it, because the page works on what it has read.
void TestFtpCloud::plant(const QString &device, int id, const QByteArray &record)
{
    QVERIFY(m_devsim.ok({{"cmd", "param"},
                         {"device", device},
                         {"id", id},
                         {"head", QString::fromLatin1(record.toBase64())}}));
}

void TestFtpCloud::cloudEnableOffDisablesAll()
{
    RemoteConfigDialogBase dialog(m_devices["cloud"].get());
    RemoteSetWidget *window = dialog.remoteSetWidget();
    CloudStorage_And_EmailPage *container = openCloud(dialog);
    QVERIFY(container);
    CloudStoragePage *page = container->storagePage();
    // The plain form has no service to choose but carries its own receiver; the extended form in
    // cloudKind3ChannelsAndService() is the reverse.
    QVERIFY(!page->serviceBox()->isVisibleTo(page));
    QVERIFY(page->receiverEdit()->isVisibleTo(page));
    // Everything that depends on the enable box. The box itself is left out, since it has to stay
    // usable to switch the service on again.
    const QList<QWidget *> controls{page->periodBox(),    page->optionBox(),
                                    page->accountEdit(),  page->receiverEdit(),
                                    page->channelBox(),   page->testButton(),
                                    page->emailButton(),  page->upgradeButton()};
    QCOMPARE(page->enableBox()->currentIndex(), 0);
    for (QWidget *w : controls)
        QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
    choose(page->enableBox(), 1);
    for (QWidget *w : controls)
        QVERIFY(w->isEnabled());
    type(page->accountEdit(), "kept");
    // The page has no factory values: Default changes nothing.
    QTest::mouseClick(window->defaultButton(), Qt::LeftButton);
    QCOMPARE(page->accountEdit()->text(), QStringLiteral("kept"));
    QCOMPARE(page->enableBox()->currentIndex(), 1);
    // Switching off after an edit has to disable the controls again, so the rule is tested in both
    // directions and not only on the freshly loaded page.
    choose(page->enableBox(), 0);
    for (QWidget *w : controls)
        QVERIFY(!w->isEnabled());
}

void TestFtpCloud::cloudPlainSaveAndFourChannels()
{
    // The record is cleared and then marked in bytes the page does not show. As the comparison
    // covers the whole record, those marks must survive the save.
    CloudStorageParam planted;
    std::memset(&planted, 0, sizeof planted);
    planted.size = sizeof planted;
    // Four of the eight channels, and a bit beyond them the page keeps.
    planted.channels = 0x0f | (1u << 20);
    planted.reserved27[2] = 0x5a;
    planted.reserved68[71] = 0xa5;
    plant("cloud", DODIV_PARAM_CLOUD_STORAGE, recordBytes(planted));
    RemoteConfigDialogBase dialog(m_devices["cloud"].get());
    RemoteSetWidget *window = dialog.remoteSetWidget();
    CloudStorage_And_EmailPage *container = openCloud(dialog);
    QVERIFY(container);
    CloudStoragePage *page = container->storagePage();
    RecScheduleBox *channels = page->channelBox();
    QCOMPARE(channels->buttonCount(), 8);
    choose(page->enableBox(), 1);
    // Four are chosen: a fifth cannot be, until one is given up.
    QVERIFY(!channels->button(4)->isEnabled());
    QTest::mouseClick(channels->button(4), Qt::LeftButton);
    QVERIFY(!channels->button(4)->isChecked());
    // Giving up channel 0 leaves three chosen, which enables button 4 again. Channel 6 then takes
    // the free place.
    QTest::mouseClick(channels->button(0), Qt::LeftButton);
    QVERIFY(!channels->button(0)->isChecked());
    QVERIFY(channels->button(4)->isEnabled());
    QTest::mouseClick(channels->button(6), Qt::LeftButton);
    QVERIFY(channels->button(6)->isChecked());
    choose(page->periodBox(), 2);
    choose(page->optionBox(), 1);
    type(page->accountEdit(), "cloud-user");
    type(page->receiverEdit(), "cloud@example.invalid");
    QTRY_VERIFY(window->saveButton()->isEnabled());
    QTest::mouseClick(window->saveButton(), Qt::LeftButton);
    CloudStorageParam expected = planted;
    expected.enable = 1;
    // Channels 1, 2, 3 and 6 are left: 0x02 + 0x04 + 0x08 + 0x40 = 0x4e. Bit 20 lies beyond the
    // eight buttons and is carried over from the planted record.
    expected.channels = 0x4e | (1u << 20);
    expected.period = 2;
    expected.option = 1;
    std::strcpy(expected.account, "cloud-user");
    std::strcpy(expected.receiver, "cloud@example.invalid");
    QTRY_COMPARE(head("cloud", DODIV_PARAM_CLOUD_STORAGE), recordBytes(expected));
    // The mail account was never opened: not written.
    QVERIFY(!container->visited());

    // Opened anew, so the values have to come from the stored record and not from the first
    // window's fields.
    RemoteConfigDialogBase again(m_devices["cloud"].get());
    CloudStorage_And_EmailPage *second = openCloud(again);
    QVERIFY(second);
    QCOMPARE(second->storagePage()->accountEdit()->text(), QStringLiteral("cloud-user"));
    QCOMPARE(second->storagePage()->periodBox()->currentIndex(), 2);
    QVERIFY(second->storagePage()->channelBox()->button(6)->isChecked());
}

void TestFtpCloud::cloudKind3ChannelsAndService()
{
    CloudStorageExParam planted;
    std::memset(&planted, 0, sizeof planted);
    planted.size = sizeof planted;
    planted.reserved4[0] = 0x33;
    planted.reserved428[35] = 0x44;
    planted.service = 0; // not offered by this device
    planted.period = 1;
    plant("cloudx", DODIV_PARAM_CLOUD_STORAGE_EX, recordBytes(planted));
    RemoteConfigDialogBase dialog(m_devices["cloudx"].get());
    RemoteSetWidget *window = dialog.remoteSetWidget();
    CloudStorage_And_EmailPage *container = openCloud(dialog);
    QVERIFY(container);
    CloudStoragePage *page = container->storagePage();
    QVERIFY(page->extendedForm());
    QVERIFY(!page->receiverEdit()->isVisibleTo(page));
    // The stored service 0 is not on offer, so the box has one entry and nothing selected, instead
    // of showing the wrong service as chosen.
    QCOMPARE(page->serviceBox()->count(), 1);
    QCOMPARE(page->serviceBox()->itemText(0), text(33));
    QCOMPARE(page->serviceBox()->currentIndex(), -1);
    QCOMPARE(page->channelBox()->buttonCount(), 40);
    choose(page->enableBox(), 1);
    // No four-channel limit on this kind.
    for (int channel : {0, 1, 2, 3, 4, 35})
        QTest::mouseClick(page->channelBox()->button(channel), Qt::LeftButton);
    QVERIFY(page->channelBox()->button(35)->isChecked());
    // More than four of the first 32 with the shortest period: refused.
    choose(page->periodBox(), 0);
    // Channels 0 to 4 are five of the first 32, one too many for period 0. No service is chosen
    // yet either, so toast 1772 is what shows that the channel rule refused, and the record must
    // still be as planted.
    QCOMPARE(container->setParam(), 1);
    QVERIFY(testsupport::toasted(1772));
    QCOMPARE(head("cloudx", DODIV_PARAM_CLOUD_STORAGE_EX), recordBytes(planted));
    choose(page->periodBox(), 3);
    // The entry's position in the box is not the service number: index 0 is the only service
    // offered, and the record gets 1.
    choose(page->serviceBox(), 0);
    QTRY_VERIFY(window->saveButton()->isEnabled());
    QTest::mouseClick(window->saveButton(), Qt::LeftButton);
    CloudStorageExParam expected = planted;
    expected.enable = 1;
    expected.period = 3;
    expected.service = 1;
    // Channels 0 to 4 are the low five bits, 0x1f. Channel 35 goes into the next word, as 35 - 32
    // = 3, so bit 3 is set there.
    expected.channels0 = 0x1f;
    expected.channels1[0] = 1u << 3; // channel 35, at offset 464
    QTRY_COMPARE(head("cloudx", DODIV_PARAM_CLOUD_STORAGE_EX), recordBytes(expected));
}

void TestFtpCloud::cloudRefusalKeepsEdits()
{
    const QByteArray before = head("cloud", DODIV_PARAM_CLOUD_STORAGE);
    // Refuses writes of this one record only; reading it still works, so the window opens as
    // usual.
    QVERIFY(m_devsim.ok(
        {{"cmd", "refuseWrites"}, {"device", "cloud"}, {"id", DODIV_PARAM_CLOUD_STORAGE}}));
    {
        // The window lives in its own block, so it is gone before writes are allowed again and
        // cannot be what changes the record later.
        RemoteConfigDialogBase dialog(m_devices["cloud"].get());
        RemoteSetWidget *window = dialog.remoteSetWidget();
        CloudStorage_And_EmailPage *container = openCloud(dialog);
        QVERIFY(container);
        choose(container->storagePage()->enableBox(), 1);
        type(container->storagePage()->accountEdit(), "refused");
        QTRY_VERIFY(window->saveButton()->isEnabled());
        QTest::mouseClick(window->saveButton(), Qt::LeftButton);
        // The status has to give the device's reason. The typed account stays and Save remains
        // enabled, so the user can try again without entering it anew.
        QTRY_COMPARE(window->statusLabel()->text(), saveFailed(DeviceForbids));
        QCOMPARE(container->storagePage()->accountEdit()->text(), QStringLiteral("refused"));
        QVERIFY(window->saveButton()->isEnabled());
    }
    // Allowed again here because later tests save the same record on this shared device.
    QVERIFY(m_devsim.ok({{"cmd", "refuseWrites"},
                         {"device", "cloud"},
                         {"id", DODIV_PARAM_CLOUD_STORAGE},
                         {"on", false}}));
    QCOMPARE(head("cloud", DODIV_PARAM_CLOUD_STORAGE), before);
}

// Codes other than 0 go through cloudCode(); 0 is the same with or without the shift. In the link
// rows the text is the address to open, and status 1705 is expected even when the link is not
// opened.
void TestFtpCloud::cloudActivation_data()
{
    QTest::addColumn<QJsonObject>("reply");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("opened"); // empty: nothing opened
    const QString link = QStringLiteral("http://127.0.0.1:8080/activate?id=7");
    QTest::newRow("code 0 opens its link") << QJsonObject{{"code", 0}, {"text", link}} << 1705
                                           << link;
    QTest::newRow("a link that is no web page stays shut")
        << QJsonObject{{"code", 0}, {"text", "file:///etc/passwd"}} << 1705 << QString();
    const QString longLink = QStringLiteral("https://127.0.0.1/") + QString(237, QLatin1Char('a'));
    QTest::newRow("a link of 255 bytes") << QJsonObject{{"code", 0}, {"text", longLink}} << 1705
                                         << longLink;
    QTest::newRow("code 1") << QJsonObject{{"code", cloudCode(1)}} << 1706 << QString();
    QTest::newRow("code -1") << QJsonObject{{"code", cloudCode(-1)}} << 665 << QString();
    QTest::newRow("code -104") << QJsonObject{{"code", cloudCode(-104)}} << 671 << QString();
    QTest::newRow("unknown code") << QJsonObject{{"code", cloudCode(9)}} << 672 << QString();
    QTest::newRow("refused by the device") << QJsonObject{{"refuse", true}} << 659 << QString();
    // The library's own answer (999, "Timeout") ends the wait.
    QTest::newRow("silent device") << QJsonObject{{"silent", true}} << 672 << QString();
}

void TestFtpCloud::cloudActivation()
{
    QFETCH(QJsonObject, reply);
    QFETCH(int, status);
    QFETCH(QString, opened);
    // Shortens the wait for the silent device, which would otherwise hold up its row for the full
    // time. cleanup() sets it back.
    ServiceTest::setReplyTimeoutForTests(300);
    RemoteConfigDialogBase dialog(m_devices["cloud"].get());
    RemoteSetWidget *window = dialog.remoteSetWidget();
    CloudStorage_And_EmailPage *container = openCloud(dialog);
    QVERIFY(container);
    CloudStoragePage *page = container->storagePage();
    choose(page->enableBox(), 1);
    QVERIFY(script("cloud", CloudStoragePage::ActivateCommand, reply));
    QTest::mouseClick(page->testButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!page->command().replyPending(), 10000);
    QCOMPARE(window->statusLabel()->text(), text(status));
    // Compares the whole list, so a link opened twice fails just as a missing one does.
    QCOMPARE(m_opened, opened.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl(opened)});
    QVERIFY(page->isEnabled());
    const auto log = remoteLog("cloud");
    QCOMPARE(log.last().first, CloudStoragePage::ActivateCommand);
    // The activation request carries no data of its own; only the command number is sent.
    QVERIFY(log.last().second.isEmpty());
    // With the answer shown the page reads again.
    QCOMPARE(container->getParam(), 0);
}

// Step 1 asks the device. Status 3 ends there with toast 2137, while status 2 leads to the second
// question, and only a yes to that sends step 2, whose status 6 gives toast 2139. So {1, 2, 2, 6}
// is phase 1 with status 2, then phase 2 with status 6.
void TestFtpCloud::cloudUpgrade_data()
{
    QTest::addColumn<QList<int>>("answers");   // of the questions, in order
    QTest::addColumn<QList<int>>("phases");    // the device's answers: phase, status, ...
    QTest::addColumn<QList<int>>("steps");     // the steps sent
    QTest::addColumn<int>("toast");            // 0: none
    QTest::newRow("not confirmed: nothing sent")
        << QList<int>{RESULT_CANCEL} << QList<int>{} << QList<int>{} << 0;
    QTest::newRow("up to date") << QList<int>{RESULT_ACCEPTED} << QList<int>{1, 3}
                                << QList<int>{1} << 2137;
    QTest::newRow("upgrade offered, confirmed, done")
        << QList<int>{RESULT_ACCEPTED, RESULT_ACCEPTED} << QList<int>{1, 2, 2, 6}
        << QList<int>{1, 2} << 2139;
    QTest::newRow("upgrade offered, declined")
        << QList<int>{RESULT_ACCEPTED, RESULT_CANCEL} << QList<int>{1, 2} << QList<int>{1} << 0;
}

void TestFtpCloud::cloudUpgrade()
{
    QFETCH(QList<int>, answers);
    QFETCH(QList<int>, phases);
    QFETCH(QList<int>, steps);
    QFETCH(int, toast);
    QStringList asked;
    // Answers the dialogs in place of a user, so the test does not block on them. Each question's
    // text is noted and the prepared answer of the same position returned; a question beyond those
    // is cancelled. A dialog that is no Confirm_Widget is noted as an empty text.
    Dialog_Base::setExecHook([&](Dialog_Base *d) {
        auto *confirm = qobject_cast<Confirm_Widget *>(d->contentWidget());
        asked << (confirm ? confirm->m_pLabel->text() : QString());
        return asked.size() <= answers.size() ? answers.at(asked.size() - 1) : int(RESULT_CANCEL);
    });
    // Takes the list in pairs and scripts all the answers beforehand, because the second step may
    // follow at once when the second question is accepted. The phase goes into byte 1 of the code
    // and the status is the single character of the text.
    for (int i = 0; i + 1 < phases.size(); i += 2) {
        QVERIFY(script("cloud", CloudStoragePage::UpgradeCommand,
                       {{"code", phases[i] << 8}, {"text", QString(QChar(phases[i + 1]))}}));
    }
    RemoteConfigDialogBase dialog(m_devices["cloud"].get());
    RemoteSetWidget *window = dialog.remoteSetWidget();
    CloudStorage_And_EmailPage *container = openCloud(dialog);
    QVERIFY(container);
    CloudStoragePage *page = container->storagePage();
    choose(page->enableBox(), 1);
    const int logged = int(remoteLog("cloud").size());
    QTest::mouseClick(page->upgradeButton(), Qt::LeftButton);
    // The second question appears only after the device has answered step 1, so the count is
    // polled.
    QTRY_COMPARE_WITH_TIMEOUT(asked.size(), answers.size(), 10000);
    QCOMPARE(asked.first(), text(2141));
    if (asked.size() > 1)
        QCOMPARE(asked.at(1), text(2136));
    if (!steps.isEmpty())
        QTRY_VERIFY_WITH_TIMEOUT(!page->command().replyPending(), 10000);
    QTRY_COMPARE(int(remoteLog("cloud").size()), logged + int(steps.size()));
    // Skips what earlier tests and rows left in the log, so index 0 is this run's first step.
    const auto log = remoteLog("cloud").mid(logged);
    for (int i = 0; i < steps.size(); ++i) {
        // Byte 0 is 1, byte 1 the step, and the rest stays zero. Comparing whole blocks also
        // catches stray bytes behind the two.
        QByteArray block(CloudStoragePage::UpgradeBlockSize, '\0');
        block[0] = 1;
        block[1] = char(steps[i]);
        QCOMPARE(log.at(i).first, CloudStoragePage::UpgradeCommand);
        QCOMPARE(log.at(i).second, block);
    }
    if (toast)
        QTRY_VERIFY(testsupport::toasted(toast));
    // The upgrade's answers leave the status line empty once shown.
    if (!steps.isEmpty())
        QTRY_COMPARE(window->statusLabel()->text(), QString());
    QVERIFY(!page->command().replyPending());
}

void TestFtpCloud::cloudMailReceiverByKind_data()
{
    QTest::addColumn<QString>("device");
    QTest::newRow("plain form: the storage page's receiver") << "cloud";
    QTest::newRow("kind 3: its own receiver") << "cloudx";
}

// Runs the same mail test on both record forms. They differ in where the receiver comes from: the
// mail page itself on kind 3, the storage page on the plain form.
void TestFtpCloud::cloudMailReceiverByKind()
{
    QFETCH(QString, device);
    RemoteConfigDialogBase dialog(m_devices[device].get());
    RemoteSetWidget *window = dialog.remoteSetWidget();
    CloudStorage_And_EmailPage *container = openCloud(dialog);
    QVERIFY(container);
    CloudStoragePage *storage = container->storagePage();
    CloudEmailPage *mail = container->emailPage();
    const bool own = mail->extendedForm();
    QCOMPARE(mail->receiverEdit()->isVisibleTo(mail), own);
    choose(storage->enableBox(), 1);
    if (!own)
        type(storage->receiverEdit(), "storage@example.invalid");
    // The container swaps its two pages on this click, so the mail page must be showing and the
    // storage page hidden.
    QTest::mouseClick(storage->emailButton(), Qt::LeftButton);
    QVERIFY(mail->isVisible());
    QVERIFY(storage->isHidden());
    choose(mail->enableBox(), 1);
    choose(mail->encryptionBox(), 1);
    type(mail->portEdit(), "2525");
    type(mail->serverEdit(), "127.0.0.1");
    // The test block holds ASCII: a sender it cannot hold is named, never cut.
    mail->senderEdit()->setText(QStringLiteral("d\u00e9p\u00f4t@example.invalid"));
    type(mail->passwordEdit(), "secret");
    if (own)
        type(mail->receiverEdit(), "own@example.invalid");
    const int logged = int(remoteLog(device).size());
    QTest::mouseClick(mail->testButton(), Qt::LeftButton);
    // The refusal comes at once and sends nothing. The toast then has to name the sender field, so
    // the user knows which entry to change.
    QCOMPARE(window->statusLabel()->text(), text(658));
    QCOMPARE(int(remoteLog(device).size()), logged);
    QTRY_VERIFY([] {
        for (const QString &t : testsupport::toasts()) {
            if (t.startsWith(ServiceTest::fieldName(text(18))))
                return true;
        }
        return false;
    }());
    // The same page goes on with a valid sender, which shows that the refusal left it usable.
    type(mail->senderEdit(), "cloud@example.invalid");
    QVERIFY(script(device, CloudEmailPage::TestCommand, {{"code", 4}}));
    QTest::mouseClick(mail->testButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!mail->command().replyPending(), 10000);
    QCOMPARE(window->statusLabel()->text(), text(1673));
    QVERIFY(mail->isEnabled());
    const auto log = remoteLog(device);
    QCOMPARE(log.last().first, CloudEmailPage::TestCommand);
    const QByteArray block = log.last().second;
    QCOMPARE(int(block.size()), ServiceTest::MailTestBlockSize);
    // Encryption and port take two bytes each, then come four 36-byte texts: server at 4, sender
    // at 40, receiver at 76 and password at 112.
    QCOMPARE(qFromLittleEndian<quint16>(block.constData()), quint16(1));
    QCOMPARE(qFromLittleEndian<quint16>(block.constData() + 2), quint16(2525));
    QCOMPARE(textAt(block, 4, 36), QByteArray("127.0.0.1"));
    QCOMPARE(textAt(block, 40, 36), QByteArray("cloud@example.invalid"));
    // The field where the two forms differ: the plain one has to fetch the receiver from the
    // storage page, although the mail page is the one that sends the test.
    QCOMPARE(textAt(block, 76, 36),
             own ? QByteArray("own@example.invalid") : QByteArray("storage@example.invalid"));
    QCOMPARE(textAt(block, 112, 36), QByteArray("secret"));
    // The texts end at 112 + 36 = 148, and 160 zero bytes bring the block to 308.
    QCOMPARE(block.mid(148), QByteArray(160, '\0'));
}

void TestFtpCloud::cloudMailPresetAndRefusal()
{
    // This flag adds the third entry to the mail page's enable box and hides the test button.
    // cleanup() clears it again.
    Settings::instance()->setEditionFlag(10, true);
    RemoteConfigDialogBase dialog(m_devices["cloud"].get());
    CloudStorage_And_EmailPage *container = openCloud(dialog);
    QVERIFY(container);
    choose(container->storagePage()->enableBox(), 1);
    QTest::mouseClick(container->storagePage()->emailButton(), Qt::LeftButton);
    CloudEmailPage *mail = container->emailPage();
    QCOMPARE(mail->enableBox()->count(), 3);
    // The edition hides the test; the operation still runs from the window.
    QVERIFY(!mail->testButton()->isVisibleTo(mail));
    // Entry 2 is the preset: it fills in port and server itself and locks them with the
    // encryption, and the password field disappears.
    choose(mail->enableBox(), 2);
    QCOMPARE(mail->portEdit()->text(), QStringLiteral("2525"));
    QCOMPARE(mail->serverEdit()->text(), EmailPage::presetHost());
    QVERIFY(!mail->portEdit()->isEnabled());
    QVERIFY(!mail->serverEdit()->isEnabled());
    QVERIFY(!mail->encryptionBox()->isEnabled());
    QVERIFY(!mail->passwordEdit()->isVisibleTo(mail));
    // The sender is still needed.
    const int logged = int(remoteLog("cloud").size());
    // Started through the container because the button is hidden. 1 means refused, here with toast
    // 25 and nothing sent; with a sender filled in, the same call returns 0.
    QCOMPARE(container->startOperation(CloudStorage_And_EmailPage::CloudEmailTest), 1);
    QVERIFY(testsupport::toasted(25));
    QCOMPARE(int(remoteLog("cloud").size()), logged);
    mail->senderEdit()->setText(QStringLiteral("preset@example.invalid"));
    QCOMPARE(container->startOperation(CloudStorage_And_EmailPage::CloudEmailTest), 0);
    // The log is checked for being empty first, since last() must not be called on an empty list.
    QTRY_VERIFY(!remoteLog("cloud").isEmpty() &&
                remoteLog("cloud").last().first == CloudEmailPage::TestCommand);
    const QByteArray block = remoteLog("cloud").last().second;
    // The preset sends encryption 0, and port and host come from the locked fields.
    QCOMPARE(qFromLittleEndian<quint16>(block.constData()), quint16(0));
    QCOMPARE(qFromLittleEndian<quint16>(block.constData() + 2), quint16(2525));
    QCOMPARE(textAt(block, 4, 36), EmailPage::presetHost().toLatin1());
    // The window shows the answer as soon as it comes and then clears the
    // page's arrival flag; a quick device answers while the log above is
    // still being read. Wait for the state that stays: answer kept, shown.
    QTRY_VERIFY_WITH_TIMEOUT(mail->command().reply().answered() && !mail->command().replyPending(),
                             10000);
    QCOMPARE(mail->command().reply().command, quint16(CloudEmailPage::TestCommand));
}

// A save leaves the mail record alone until the user has opened the mail page, even if its fields
// differ from what was read.
void TestFtpCloud::cloudMailWrittenOnlyOnceOpened()
{
    const QByteArray before = head("cloud", DODIV_PARAM_CLOUD_EMAIL);
    RemoteConfigDialogBase dialog(m_devices["cloud"].get());
    CloudStorage_And_EmailPage *container = openCloud(dialog);
    QVERIFY(container);
    CloudEmailPage *mail = container->emailPage();
    // Sets the field without showing the page, so there is a difference that the first setParam()
    // would write if it did not look at visited().
    mail->serverEdit()->setText(QStringLiteral("127.0.0.8"));
    choose(container->storagePage()->enableBox(), 1);
    QCOMPARE(container->setParam(), 0);
    QCOMPARE(head("cloud", DODIV_PARAM_CLOUD_EMAIL), before);
    QTest::mouseClick(container->storagePage()->emailButton(), Qt::LeftButton);
    QVERIFY(container->visited());
    // Going back to the storage page does not undo the visit, so the next setParam() writes the
    // mail record as well.
    QTest::mouseClick(mail->returnButton(), Qt::LeftButton);
    QVERIFY(container->storagePage()->isVisible());
    QCOMPARE(container->setParam(), 0);
    // Everything but the server must be as before. The field is cleared in full first, so the
    // comparison also demands zeros behind the new name.
    CloudEmailParam expected;
    std::memcpy(&expected, before.constData(), sizeof expected);
    std::memset(expected.server, 0, sizeof expected.server);
    std::strcpy(expected.server, "127.0.0.8");
    QCOMPARE(head("cloud", DODIV_PARAM_CLOUD_EMAIL), recordBytes(expected));
}

// Provides the program's entry point for this class. The include below it is needed because a
// Q_OBJECT class defined in a source file has its generated code compiled in the same unit.
OCELLUS_TEST_MAIN(TestFtpCloud)
#include "tst_ftpcloud.moc"
