// The FTP page against emulated devices: what Save writes on recorders and
// on cameras (their option element), the test block the device receives and
// the texts its answers stand for, the test refusals that send nothing, and
// a test answer that outlives its window.
#include "remoteconfigfixture.h"
#include "servicepagetests.h"
#include "support/testhome.h"
#include "support/toasts.h"

#include "core/settings.h"
#include "device/configrecords.h"
#include "device/devicefacade.h"
#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/remotesetwidget.h"
#include "remoteconfig/network/ftppage.h"
#include "remoteconfig/network/servicetest.h"
#include "remoteconfig/remoteconfigdialogbase.h"
#include "widgets/model_msghelper.h"

#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QtEndian>
#include <QtTest>

#include <cstddef>
#include <cstring>

using namespace RemoteConfigTest;
using namespace ServicePageTest;

namespace {

constexpr int FtpPageIndex = 14;
// Recorders with the FTP page: bit 6 of information byte 229.
const QJsonObject FtpPage{{"229", 0x40}};

} // namespace

class TestFtpPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void recorderSaveAndReopen();
    void modeOffDisablesFieldsAndTest();
    void cameraOptions_data();
    void cameraOptions();
    void testBlockAndAnswers_data();
    void testBlockAndAnswers();
    void testRefusals_data();
    void testRefusals();
    void defaultChangesNothing();
    void answerOutlivesItsWindow();

private:
    FTPPage *open(RemoteConfigDialogBase &dialog);
    QJsonObject param(const QString &device);
    QList<QPair<int, QByteArray>> remoteLog(const QString &device);
    bool script(const QString &device, int command, const QJsonObject &reply);
    void fillForTest(FTPPage *page);

    DevsimFixture m_devsim;
    std::map<QString, std::unique_ptr<LUDevice>> m_devices;
};

void TestFtpPage::initTestCase()
{
    initClient();
    ServiceSlot<Model_MsgHelper>::instance = new Model_MsgHelper(this);
    const QString error =
        startRemoteFleet(&m_devsim, {fleetDevice("dvr", "dvr", {{"infoBytes", FtpPage}}),
                                    fleetDevice("cam", "camera")});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    for (const char *name : {"dvr", "cam"}) {
        auto device = loggedIn(m_devsim, QLatin1String(name));
        QVERIFY2(device, name);
        m_devices[QLatin1String(name)] = std::move(device);
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_devices["cam"]->sdCardPage, 1, 10000);
}

void TestFtpPage::cleanupTestCase()
{
    m_devices.clear();
    DevCleanup();
}

void TestFtpPage::init()
{
    // Every test starts from the factory's network settings.
    for (auto &[name, device] : m_devices)
        QVERIFY2(restoreNetwork(device.get()), qPrintable(name));
}

void TestFtpPage::cleanup()
{
    ServiceTest::setReplyTimeoutForTests(0);
    testsupport::closeToasts();
}

FTPPage *TestFtpPage::open(RemoteConfigDialogBase &dialog)
{
    return dynamic_cast<FTPPage *>(openPage(dialog, FtpPageIndex));
}

QJsonObject TestFtpPage::param(const QString &device)
{
    return m_devsim.command({{"cmd", "param"}, {"device", device}, {"id", DODIV_PARAM_FTP}});
}

QList<QPair<int, QByteArray>> TestFtpPage::remoteLog(const QString &device)
{
    return ServicePageTest::remoteLog(m_devsim, device);
}

bool TestFtpPage::script(const QString &device, int command, const QJsonObject &reply)
{
    return scriptReply(m_devsim, device, command, reply);
}

void TestFtpPage::fillForTest(FTPPage *page)
{
    choose(page->modeBox(), 1);
    type(page->serverEdit(), "127.0.0.1");
    type(page->portEdit(), "2121");
    type(page->userEdit(), "uploader");
    type(page->passwordEdit(), "secret");
}

void TestFtpPage::recorderSaveAndReopen()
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
    QByteArray expected = before;
    expected.replace(offsetof(FtpParam, server), 16, field("127.0.0.1", 16));
    expected.replace(offsetof(FtpParam, user), 64, field(user, 64));
    expected.replace(offsetof(FtpParam, password), 64, field("secret", 64));
    expected.replace(offsetof(FtpParam, path), 96, field("/cam/snapshots", 96));
    qToLittleEndian(qint32(2121), expected.data() + offsetof(FtpParam, port));
    qToLittleEndian(qint32(1), expected.data() + offsetof(FtpParam, mode));
    QTRY_COMPARE(QByteArray::fromBase64(param("dvr").value("head").toString().toLatin1()),
                 expected);
    QVERIFY(param("dvr").value("elements").toArray().isEmpty());

    RemoteConfigDialogBase again(m_devices["dvr"].get());
    FTPPage *second = open(again);
    QVERIFY(second);
    QCOMPARE(second->userEdit()->text(), QString::fromLatin1(user));
    QCOMPARE(second->portEdit()->text(), QStringLiteral("2121"));
    QCOMPARE(second->modeBox()->currentIndex(), 1);
}

void TestFtpPage::modeOffDisablesFieldsAndTest()
{
    RemoteConfigDialogBase dialog(m_devices["dvr"].get());
    FTPPage *page = open(dialog);
    QVERIFY(page);
    choose(page->modeBox(), 1);
    QVERIFY(page->serverEdit()->isEnabled());
    QVERIFY(page->testButton()->isEnabled());
    choose(page->modeBox(), 0);
    for (QWidget *w : {static_cast<QWidget *>(page->serverEdit()),
                       static_cast<QWidget *>(page->portEdit()),
                       static_cast<QWidget *>(page->userEdit()),
                       static_cast<QWidget *>(page->passwordEdit()),
                       static_cast<QWidget *>(page->pathEdit()),
                       static_cast<QWidget *>(page->testButton())})
        QVERIFY(!w->isEnabled());
}

void TestFtpPage::cameraOptions_data()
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

void TestFtpPage::cameraOptions()
{
    QFETCH(int, stored);
    QFETCH(bool, first);
    QFETCH(bool, second);
    QFETCH(bool, setFirst);
    QFETCH(bool, setSecond);
    QFETCH(int, written);
    FtpExtParam options;
    std::memset(&options, 0, sizeof options);
    options.size = sizeof options;
    options.reserved4[0] = 0x33; // bytes the page does not know go back as read
    options.options = quint8(stored);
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
    QVERIFY(!page->testButton()->isVisibleTo(page));
    QVERIFY(!page->pathEdit()->isVisibleTo(page));
    QCOMPARE(page->optionBox(0)->isChecked(), first);
    QCOMPARE(page->optionBox(1)->isChecked(), second);
    page->optionBox(0)->setChecked(setFirst);
    page->optionBox(1)->setChecked(setSecond);
    choose(page->modeBox(), 1);
    QTRY_VERIFY(window->saveButton()->isEnabled());
    QTest::mouseClick(window->saveButton(), Qt::LeftButton);
    FtpExtParam expected = options;
    expected.options = quint8(written);
    const QByteArray wanted(reinterpret_cast<const char *>(&expected), sizeof expected);
    QTRY_COMPARE(QByteArray::fromBase64(
                     param("cam").value("elements").toArray().first().toString().toLatin1()),
                 wanted);
}

void TestFtpPage::testBlockAndAnswers_data()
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

void TestFtpPage::testBlockAndAnswers()
{
    QFETCH(QJsonObject, reply);
    QFETCH(QString, status);
    RemoteConfigDialogBase dialog(m_devices["dvr"].get());
    RemoteSetWidget *window = dialog.remoteSetWidget();
    FTPPage *page = open(dialog);
    QVERIFY(page);
    fillForTest(page);
    QVERIFY(script("dvr", 323, reply));
    QTest::mouseClick(page->testButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!page->command(FTPPage::FtpTest)->replyPending(), 10000);
    QCOMPARE(window->statusLabel()->text(), status);
    QVERIFY(page->isEnabled());
    const auto log = remoteLog("dvr");
    QCOMPARE(log.last().first, 323);
    const QByteArray block = log.last().second;
    QCOMPARE(int(block.size()), FTPPage::TestBlockSize);
    QCOMPARE(textAt(block, 0, 36), QByteArray("127.0.0.1"));
    QCOMPARE(qFromLittleEndian<qint32>(block.constData() + 36), 2121);
    QCOMPARE(textAt(block, 40, 36), QByteArray("uploader"));
    QCOMPARE(textAt(block, 76, 36), QByteArray("secret"));
    QCOMPARE(block.mid(112), QByteArray(16, '\0'));
}

void TestFtpPage::testRefusals_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("toast");
    QTest::newRow("no user") << "" << "secret" << false;
    QTest::newRow("no password") << "uploader" << "" << false;
    // The record holds 63 bytes, the test 35: refused and named, never cut.
    QTest::newRow("user beyond the test's field") << QString(40, 'u') << "secret" << true;
}

void TestFtpPage::testRefusals()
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
    const int logged = int(remoteLog("dvr").size());
    QTest::mouseClick(page->testButton(), Qt::LeftButton);
    QCOMPARE(window->statusLabel()->text(), text(658));
    QVERIFY(!page->command(FTPPage::FtpTest)->replyPending());
    if (toast) {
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

void TestFtpPage::defaultChangesNothing()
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

void TestFtpPage::answerOutlivesItsWindow()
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
        QVERIFY(page->command(FTPPage::FtpTest)->replyPending());
        dialog.done(0);
    }
    RemoteConfigDialogBase dialog(m_devices["dvr"].get());
    RemoteSetWidget *window = dialog.remoteSetWidget();
    FTPPage *page = open(dialog);
    QVERIFY(page);
    QVERIFY(page->command(FTPPage::FtpTest)->replyPending());
    QVERIFY(!page->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(window->statusLabel()->text(), text(1758), 10000);
    QVERIFY(page->isEnabled());
    // With the answer shown the page reads again.
    QCOMPARE(page->getParam(), 0);
}

OCELLUS_TEST_MAIN(TestFtpPage)
#include "tst_ftpcloud.moc"
