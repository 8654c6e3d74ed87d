// The firmware upgrade page: a file reaching devsim byte for byte, each
// progress status in its section, Stop, the camera channel boxes by type,
// protocol, state and file marker, a second camera upgrade after the first
// ended, and starts that cannot go out.
#include "remoteconfigfixture.h"

#include "core/settings.h"
#include "device/devicecustomevents.h"
#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/remotesetwidget.h"
#include "remoteconfig/remoteconfigdialogbase.h"
#include "remoteconfig/advanced/autoupgradepage.h"
#include "remoteconfig/advanced/firmwarepage.h"
#include "support/testhome.h"
#include "support/toasts.h"
#include "widgets/model_msghelper.h"

#include <QCryptographicHash>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>
#include <QTest>
#include <QToolTip>

using namespace RemoteConfigTest;

namespace {

constexpr int FirmwareIndex = 26;
// Has to match the page's own wording, since startsThatCannotGoOut() looks for it among the
// toasts.
const QString StartRefused = QStringLiteral("The upgrade could not be started.");

// Plays one status of a running upgrade to the page. The number travels in the pointer argument
// itself, so 57 is passed as an address that must not be followed. sendEvent() returns after the
// page has handled it, and the caller can check the widgets right away.
void progress(FirmwareUpdatePage *page, int code, int value = 0)
{
    QFileEvent event(UpgradeProgressEventType, code,
                     reinterpret_cast<const void *>(qintptr(value)), 0, 0);
    QCoreApplication::sendEvent(page, &event);
}

// Channel state records: state, camera type and protocol per channel.
QByteArray channelRecords(const QList<std::tuple<int, int, int>> &channels)
{
    // Each record has 48 bytes, with the state at 28, the type at 38 and the protocol as four
    // little-endian bytes from 40. {2, 1, 5} gives r[28] = 2, r[38] = 1 and r[40] = 5; all other
    // bytes stay zero.
    QByteArray out;
    for (const auto &[state, type, protocol] : channels) {
        QByteArray r(48, '\0');
        r[28] = char(state);
        r[38] = char(type);
        qToLittleEndian<quint32>(quint32(protocol), r.data() + 40);
        out += r;
    }
    return out;
}

} // namespace

// All tests share one simulated recorder and one login. What a test changes on the device
// therefore stays for the next, and a test that asks the simulator for the last firmware has to
// run its own upgrade to the end first.
class TestFirmwarePage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void fileReachesDevice();
    void statuses_data();
    void statuses();
    void stop();
    void deviceDropsMidUpgrade();
    void cameraBoxes_data();
    void cameraBoxes();
    void secondCameraUpgrade();
    void upgradesOfTwoPagesStayApart();
    void cameraChannelMask_data();
    void cameraChannelMask();
    void startsThatCannotGoOut_data();
    void startsThatCannotGoOut();
    void onlineUpgradeRecord_data();
    void onlineUpgradeRecord();

private:
    QString writeFile(const QString &name, const QByteArray &bytes);
    void prepareCameraUpgrade(FirmwareUpdatePage &page, RemoteDeviceInfo *info,
                              const QString &path, int channels);

    DevsimFixture m_devsim;
    std::unique_ptr<LUDevice> m_dvr;
    QTemporaryDir m_files;
};

void TestFirmwarePage::initTestCase()
{
    initClient();
    // The test object is the parent and owns the helper; the slot only points to it.
    ServiceSlot<Model_MsgHelper>::instance = new Model_MsgHelper(this);
    // The fleet start answers with an error text, and an empty one means success. The login below
    // needs the simulator running.
    const QString error = startRemoteFleet(&m_devsim, {fleetDevice("dvr", "dvr")});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    m_dvr = loggedIn(m_devsim, "dvr");
    QVERIFY(m_dvr);
    QVERIFY(m_files.isValid());
}

void TestFirmwarePage::cleanupTestCase()
{
    // The login goes before the client library is shut down. Left to the destructor of the test
    // object, it would be released after DevCleanup().
    m_dvr.reset();
    DevCleanup();
}

void TestFirmwarePage::cleanup()
{
    // Runs after every data row. The settings are shared by the whole process, so edition flag 9
    // would otherwise stay set for later tests, and a toast left open could satisfy the next row
    // of startsThatCannotGoOut().
    Settings::instance()->clearEditionFlags();
    testsupport::closeToasts();
}

QString TestFirmwarePage::writeFile(const QString &name, const QByteArray &bytes)
{
    // An existing file of that name is overwritten. The file closes when the function returns, so
    // the bytes are on disk before a page opens the path. An empty path means it could not be
    // opened.
    const QString path = m_files.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    f.write(bytes);
    return path;
}

// A page on the recorder's login with the camera file chosen.
void TestFirmwarePage::prepareCameraUpgrade(FirmwareUpdatePage &page, RemoteDeviceInfo *info,
                                            const QString &path, int channels)
{
    // The page gets its device, session and channel count before initPage(), and the file last.
    // Callers declare info before the page, so the pointer stays good for as long as the page
    // lives.
    page.setDeviceInfo(info);
    page.setSession(m_dvr->getSession());
    page.setChannelCount(channels);
    page.initPage();
    page.chooseCameraFile(path);
}

void TestFirmwarePage::fileReachesDevice()
{
    // Four fixed bytes and 50000 random ones, 50004 in all. With random content a lost, doubled or
    // swapped block changes the hash, which a repeated byte could hide.
    QByteArray image = QByteArrayLiteral("OCFW");
    for (int i = 0; i < 50000; ++i)
        image += char(QRandomGenerator::global()->bounded(256));
    const QString path = writeFile(QStringLiteral("device.sw"), image);
    RemoteConfigDialogBase dialog(m_dvr.get());
    dialog.remoteSetWidget()->openPage(FirmwareIndex);
    auto *page = qobject_cast<FirmwareUpdatePage *>(dialog.remoteSetWidget()->page(FirmwareIndex));
    QVERIFY(page);
    // isVisibleTo() asks whether the section would show once the page does, so the answer does not
    // depend on the dialog being open.
    QVERIFY(!page->cameraSection()->isVisibleTo(page));
    QVERIFY(!page->stopButton()->isEnabled());
    page->chooseDeviceFile(path);
    QTest::mouseClick(page->deviceStart(), Qt::LeftButton);
    QVERIFY(page->deviceRunning());
    QVERIFY(page->stopButton()->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!page->deviceRunning(), 30000);
    QCOMPARE(page->deviceStatus()->text(), text(120));
    QVERIFY(!page->stopButton()->isEnabled());
    // The simulator reports what it received, so size and hash are compared with the far end of
    // the transfer and not with what the page believes it sent.
    const QJsonObject firmware = m_devsim.command({{"cmd", "firmware"}, {"device", "dvr"}});
    QCOMPARE(firmware.value("size").toInt(), image.size());
    QCOMPARE(firmware.value("sha256").toString(),
             QString::fromLatin1(QCryptographicHash::hash(image, QCryptographicHash::Sha256).toHex()));
}

void TestFirmwarePage::statuses_data()
{
    QTest::addColumn<bool>("deviceLast"); // the section started last
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("inDevice");   // which section shows it
    QTest::addColumn<int>("textId");
    // Every code runs once after each section was started last. The codes from 390 up follow that
    // section; 1, -1, -2 and 0 belong to the cameras either way. Code 394 has no row, as
    // statuses() sends it first in each of them.
    for (bool deviceLast : {true, false}) {
        const char *s = deviceLast ? "device" : "cameras";
        QTest::addRow("%s, 390", s) << deviceLast << 390 << deviceLast << 120;
        QTest::addRow("%s, 391", s) << deviceLast << 391 << deviceLast << 121;
        QTest::addRow("%s, 392", s) << deviceLast << 392 << deviceLast << 122;
        QTest::addRow("%s, 393", s) << deviceLast << 393 << deviceLast << 123;
        QTest::addRow("%s, 395", s) << deviceLast << 395 << deviceLast << 125;
        QTest::addRow("%s, 396", s) << deviceLast << 396 << deviceLast << 126;
        // Camera statuses whatever ran last.
        QTest::addRow("%s, 1", s) << deviceLast << 1 << false << 121;
        QTest::addRow("%s, -1", s) << deviceLast << -1 << false << 122;
        QTest::addRow("%s, -2", s) << deviceLast << -2 << false << 120;
        QTest::addRow("%s, 0", s) << deviceLast << 0 << false << 124;
    }
}

void TestFirmwarePage::statuses()
{
    QFETCH(bool, deviceLast);
    QFETCH(int, code);
    QFETCH(bool, inDevice);
    QFETCH(int, textId);
    // A network recorder of the edition that upgrades its cameras.
    Settings::instance()->setEditionFlag(9, true);
    RemoteDeviceInfo info;
    info.block[5] = char(3);
    FirmwareUpdatePage page;
    page.setDeviceInfo(&info);
    page.initPage();
    QVERIFY(page.cameraSection()->isVisibleTo(&page));
    // Starts with nothing to send only choose the section, and ask for a
    // file.
    page.show();
    if (deviceLast)
        page.clickedButtonStart();
    else
        page.IPCclickedButtonStart();
    QTRY_COMPARE(QToolTip::text(), FirmwareUpdatePage::noFileNote());
    QToolTip::hideText();
    // Brings the section into the middle of an upgrade, with the bar at 57 and the text narrowed
    // beside it. Only from there can the final status show that it hides the bar and widens the
    // text again.
    progress(&page, 394, 57);
    QProgressBar *bar = deviceLast ? page.deviceProgress() : page.cameraProgress();
    QCOMPARE(bar->value(), 57);
    QVERIFY(bar->isVisibleTo(&page));
    QCOMPARE((deviceLast ? page.deviceStatus() : page.cameraStatus())->text(), text(124));
    progress(&page, code);
    // Chosen by where the status belongs, not by what ran last. For "device, 1" the 57 went to the
    // device section, while text and hidden bar are checked in the camera section.
    QLineEdit *status = inDevice ? page.deviceStatus() : page.cameraStatus();
    // A refused file is said to be refused, after the end text.
    const QString refused = code == 391 ? u' ' + FirmwareUpdatePage::refusedNote() : QString();
    QCOMPARE(status->text(), text(textId) + refused);
    QVERIFY(status->isVisibleTo(&page));
    // The text is not cut to the width the progress left it.
    QCOMPARE(status->width(), 360);
    QVERIFY(!(inDevice ? page.deviceProgress() : page.cameraProgress())->isVisibleTo(&page));
}

void TestFirmwarePage::stop()
{
    // 8 << 20 is 8388608 bytes. A small file could be through before Stop is clicked, and the test
    // would then see a finished upgrade instead of a stopped one.
    QByteArray image = QByteArrayLiteral("OCFW") + QByteArray(8 << 20, 'x');
    const QString path = writeFile(QStringLiteral("big.sw"), image);
    RemoteConfigDialogBase dialog(m_dvr.get());
    dialog.remoteSetWidget()->openPage(FirmwareIndex);
    auto *page = qobject_cast<FirmwareUpdatePage *>(dialog.remoteSetWidget()->page(FirmwareIndex));
    QVERIFY(page);
    page->chooseDeviceFile(path);
    page->clickedButtonStart();
    QVERIFY(page->deviceRunning());
    // A second Start while it runs starts nothing new.
    page->clickedButtonStart();
    QTest::mouseClick(page->stopButton(), Qt::LeftButton);
    // Checked without waiting: Stop has to end the upgrade within the click, put the bar back to 0
    // and free the start button.
    QVERIFY(!page->deviceRunning());
    QCOMPARE(page->deviceProgress()->value(), 0);
    QVERIFY(page->deviceStart()->isEnabled());
}

// The device goes away while it writes the firmware: the page shows the
// broken transfer, hands the upgrade back and can start again.
void TestFirmwarePage::deviceDropsMidUpgrade()
{
    const QString path = writeFile(QStringLiteral("dropped.sw"),
                                   QByteArrayLiteral("OCFW") + QByteArray(100000, 'd'));
    RemoteConfigDialogBase dialog(m_dvr.get());
    dialog.remoteSetWidget()->openPage(FirmwareIndex);
    auto *page = qobject_cast<FirmwareUpdatePage *>(dialog.remoteSetWidget()->page(FirmwareIndex));
    QVERIFY(page);
    page->chooseDeviceFile(path);
    QTest::mouseClick(page->deviceStart(), Qt::LeftButton);
    QVERIFY(page->deviceRunning());
    // The transfer is the first nine tenths; the rest is the device writing.
    QTRY_VERIFY_WITH_TIMEOUT(page->deviceProgress()->value() > 90, 30000);
    QVERIFY(m_devsim.ok({{"cmd", "drop"}, {"device", "dvr"}}));
    QTRY_VERIFY_WITH_TIMEOUT(!page->deviceRunning(), 30000);
    // The break can reach the page as either of two statuses, depending on where it is noticed, so
    // both texts are accepted and any other is printed.
    QVERIFY2(page->deviceStatus()->text() == text(122) || page->deviceStatus()->text() == text(126),
             qPrintable(page->deviceStatus()->text()));
    QVERIFY(page->deviceStart()->isEnabled());
    QVERIFY(!page->stopButton()->isEnabled());
    // Once the login is back the same page upgrades again.
    QTRY_VERIFY_WITH_TIMEOUT((page->clickedButtonStart(), page->deviceRunning()), 30000);
    // The wait above clicks Start again at each check, because a start fails while the login is
    // still down. Once one has taken hold, this waits for its end without further clicks.
    QTRY_VERIFY_WITH_TIMEOUT(!page->deviceRunning(), 30000);
    QCOMPARE(page->deviceStatus()->text(), text(120));
}

void TestFirmwarePage::cameraBoxes_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QList<bool>>("enabled");
    // Channels: type 1 online code 0; type 2 online code 0; type 1 offline
    // code 0; online code 5; offline code 5.
    QTest::newRow(".sw for type 1") << "fw_PV418.sw" << QList<bool>{true, false, false, false, false};
    QTest::newRow("marker in any case") << "fw_pv416.SW" << QList<bool>{true, false, false, false, false};
    QTest::newRow(".sw for type 2") << "fw_PV503.sw" << QList<bool>{false, true, false, false, false};
    QTest::newRow(".img") << "cam.IMG" << QList<bool>{false, false, false, true, false};
    // The name carries both endings. Only channel 2 opens, with type 2 and code 0, while channel 4
    // with code 5 stays closed, so .sw has decided.
    QTest::newRow("both: counts as .sw") << "pv50x.img.sw" << QList<bool>{false, true, false, false, false};
}

void TestFirmwarePage::cameraBoxes()
{
    QFETCH(QString, file);
    QFETCH(QList<bool>, enabled);
    Settings::instance()->setEditionFlag(9, true);
    RemoteDeviceInfo info;
    info.block[5] = char(3); // a network recorder
    // State 2 is the online one. The third channel with state 1 and the fifth with state 0 count
    // as offline, and no file opens them. The array is handed over by address below and has to
    // outlive the page's use of it.
    const QByteArray records =
        channelRecords({{2, 1, 0}, {2, 2, 0}, {1, 1, 0}, {2, 1, 5}, {0, 1, 5}});
    FirmwareUpdatePage page;
    page.setDeviceInfo(&info);
    page.setChannelCount(5);
    page.setChannelStates(ChannelStates(&records));
    page.initPage();
    QVERIFY(page.cameraSection()->isVisibleTo(&page));
    QVERIFY(page.channelBox(4)->isVisibleTo(&page));
    // The page holds more boxes than the recorder has channels. With a count of 5 the last one
    // shown is box 4, and box 5 exists but stays hidden.
    QVERIFY(!page.channelBox(5)->isVisibleTo(&page));
    page.chooseCameraFile(file);
    QList<bool> got;
    for (int n = 0; n < 5; ++n)
        got << page.channelBox(n)->isEnabled();
    QCOMPARE(got, enabled);
    // A name of neither kind leaves the boxes as they are.
    page.chooseCameraFile(QStringLiteral("notes.txt"));
    got.clear();
    for (int n = 0; n < 5; ++n)
        got << page.channelBox(n)->isEnabled();
    QCOMPARE(got, enabled);
}

void TestFirmwarePage::secondCameraUpgrade()
{
    const QString path = writeFile(QStringLiteral("cam_PV418.sw"),
                                   QByteArrayLiteral("OCFW") + QByteArray(20000, 'c'));
    RemoteDeviceInfo info;
    FirmwareUpdatePage page;
    // A channel count of 0 and no ticked box do not keep the upgrade from starting.
    prepareCameraUpgrade(page, &info, path, 0);
    page.IPCclickedButtonStart();
    QVERIFY(page.cameraRunning());
    // The final status of the camera upgrade hands it back.
    QTRY_VERIFY_WITH_TIMEOUT(!page.cameraRunning(), 30000);
    // Started on the same page without setting anything again, so this works only if the end of
    // the first upgrade released it and kept the file and the session.
    page.IPCclickedButtonStart();
    QVERIFY(page.cameraRunning());
    QTRY_VERIFY_WITH_TIMEOUT(!page.cameraRunning(), 30000);
}

// Two pages on the same login (a window closed and opened again while an
// upgrade ran): each hears only of its own upgrade.
void TestFirmwarePage::upgradesOfTwoPagesStayApart()
{
    const QString camera = writeFile(QStringLiteral("apart.img"),
                                     QByteArrayLiteral("OCFW") + QByteArray(30000, 'a'));
    const QString device = writeFile(QStringLiteral("apart.sw"),
                                     QByteArrayLiteral("OCFW") + QByteArray(30000, 'b'));
    RemoteDeviceInfo cameraInfo;
    FirmwareUpdatePage cameraPage;
    prepareCameraUpgrade(cameraPage, &cameraInfo, camera, 4);
    // The camera upgrade is started first and so holds the device; the order of the two starts
    // decides which page is refused below.
    cameraPage.channelBox(0)->setChecked(true);
    cameraPage.IPCclickedButtonStart();
    QVERIFY(cameraPage.cameraRunning());

    RemoteDeviceInfo deviceInfo;
    FirmwareUpdatePage devicePage;
    devicePage.setDeviceInfo(&deviceInfo);
    // The same session as the first page. Only the upgrade itself can tell the two pages' statuses
    // apart.
    devicePage.setSession(m_dvr->getSession());
    devicePage.initPage();
    devicePage.chooseDeviceFile(device);
    devicePage.clickedButtonStart();
    QVERIFY(devicePage.deviceRunning());

    // The device takes one upgrade at a time: the second page hears that,
    // the first its own end. The refusal closes the second upgrade's
    // connection while the file is still going out, so it can also reach
    // the client as a broken transfer.
    QTRY_VERIFY_WITH_TIMEOUT(!cameraPage.cameraRunning() && !devicePage.deviceRunning(), 30000);
    QCOMPARE(cameraPage.cameraStatus()->text(), text(120));
    const QString refused = devicePage.deviceStatus()->text();
    QVERIFY2(refused == text(125) || refused == text(122), qPrintable(refused));
    // Each page's other section must have stayed empty. A status delivered to the wrong page would
    // have left its text there.
    QVERIFY(cameraPage.deviceStatus()->text().isEmpty());
    QVERIFY(devicePage.cameraStatus()->text().isEmpty());
}

void TestFirmwarePage::cameraChannelMask_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<QList<int>>("ticked");
    QTest::addColumn<qint64>("mask");
    // Box n sets bit n: boxes 0 and 2 give 1 + 4 = 5.
    QTest::newRow("first and third") << 4 << QList<int>{0, 2} << qint64(0x5);
    // Bit 31 is the top of 32 bits. The column is qint64 because 0x80000000 would not fit a signed
    // int.
    QTest::newRow("channel 32") << 32 << QList<int>{31} << qint64(0x80000000);
    // Box 6 can be ticked although only 4 channels exist, but it must not reach the device. Of
    // boxes 1 and 6 only bit 1 is left, which is 2.
    QTest::newRow("box above the channel count") << 4 << QList<int>{1, 6} << qint64(0x2);
    QTest::newRow("none") << 4 << QList<int>{} << qint64(0);
}

// The ticked channels reach the device with the camera upgrade.
void TestFirmwarePage::cameraChannelMask()
{
    QFETCH(int, channels);
    QFETCH(QList<int>, ticked);
    QFETCH(qint64, mask);
    const QString path = writeFile(QStringLiteral("cam.img"),
                                   QByteArrayLiteral("OCFW") + QByteArray(5000, 'm'));
    RemoteDeviceInfo info;
    FirmwareUpdatePage page;
    prepareCameraUpgrade(page, &info, path, channels);
    for (int n : ticked)
        page.channelBox(n)->setChecked(true);
    page.IPCclickedButtonStart();
    QVERIFY(page.cameraRunning());
    // One camera's end is not the upgrade's: the next ticked one follows.
    progress(&page, 1);
    QCOMPARE(page.cameraStatus()->text(), text(121));
    QVERIFY(page.cameraRunning());
    QTRY_VERIFY_WITH_TIMEOUT(!page.cameraRunning(), 30000);
    // The real end of the upgrade replaces the text of the single camera that was played above.
    QCOMPARE(page.cameraStatus()->text(), text(120));
    const QJsonObject firmware = m_devsim.command({{"cmd", "firmware"}, {"device", "dvr"}});
    // JSON numbers are read as double, which holds all 32 bits exactly. toInt() would give 0 for
    // the mask of channel 32, as it lies beyond the range of int.
    QCOMPARE(qint64(firmware.value("channelMask").toDouble()), mask);
}

void TestFirmwarePage::startsThatCannotGoOut_data()
{
    QTest::addColumn<bool>("camera");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("session");
    // In each row one thing alone is wrong. Here the file is in order and only the session is
    // missing; in the rows below the session is there and the file is at fault.
    QTest::newRow("device, no session") << false << "device.sw" << false;
    QTest::newRow("device, file vanished") << false << "missing.sw" << true;
    QTest::newRow("device, empty file") << false << "empty.sw" << true;
    QTest::newRow("cameras, neither .sw nor .img") << true << "camera.bin" << true;
}

void TestFirmwarePage::startsThatCannotGoOut()
{
    QFETCH(bool, camera);
    QFETCH(QString, name);
    QFETCH(bool, session);
    // For missing.sw the path is built but nothing is written, so the page is given a name with no
    // file behind it.
    QString path = m_files.filePath(name);
    if (name != QLatin1String("missing.sw"))
        path = writeFile(name, name == QLatin1String("empty.sw") ? QByteArray() : QByteArray("OCFW"));
    RemoteDeviceInfo info;
    FirmwareUpdatePage page;
    page.setDeviceInfo(&info);
    if (session)
        page.setSession(m_dvr->getSession());
    page.initPage();
    if (camera) {
        page.chooseCameraFile(path);
        page.IPCclickedButtonStart();
        QVERIFY(!page.cameraRunning());
    } else {
        page.chooseDeviceFile(path);
        page.clickedButtonStart();
        QVERIFY(!page.deviceRunning());
        QVERIFY(page.deviceStart()->isEnabled());
    }
    // The refusal itself is checked at once above; the toast may come a little later, so it is
    // waited for.
    QTRY_VERIFY(testsupport::toasts().contains(StartRefused));
}

void TestFirmwarePage::onlineUpgradeRecord_data()
{
    QTest::addColumn<int>("storedCheck");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<bool>("refused");
    QTest::newRow("check on") << 1 << true << false;
    // Only a stored 1 ticks the box. A stored 2 leaves it clear, and the next save then writes 0
    // in its place.
    QTest::newRow("check 2 counts as off") << 2 << false << false;
    QTest::newRow("device refuses the write") << 1 << true << true;
}

void TestFirmwarePage::onlineUpgradeRecord()
{
    QFETCH(int, storedCheck);
    QFETCH(bool, ticked);
    QFETCH(bool, refused);
    // The device's record with marks in the bytes the page does not set.
    QByteArray stored(88, '\0');
    // The record opens with its own length of 88 in four little-endian bytes. Byte 4 is the switch
    // and byte 5 the check; from byte 6 on each byte holds its own position as a mark.
    qToLittleEndian<qint32>(88, stored.data());
    stored[5] = char(storedCheck);
    for (int i = 6; i < 88; ++i)
        stored[i] = char(i);
    ParamSetRequest set{556, stored.constData(), nullptr, 0, 0};
    // The record is put on the device before refuseWrites is set, since otherwise this write would
    // be refused as well.
    QCOMPARE(DevSetParam(m_dvr->getSession(), &set), 0);
    QVERIFY(m_devsim.ok({{"cmd", "refuseWrites"}, {"device", "dvr"}, {"id", 556}, {"on", refused}}));

    RemoteDeviceInfo info;
    AutoUpgrade page;
    page.setDeviceInfo(&info);
    page.setSession(m_dvr->getSession());
    page.initPage();
    QCOMPARE(page.getParam(), 0);
    // Byte 4 was stored as 0, so the page must start with the switch at its first entry; the
    // change to 1 below is then a real one.
    QCOMPARE(page.autoSwitch()->currentIndex(), 0);
    QCOMPARE(page.checkForUpdate()->isChecked(), ticked);
    page.autoSwitch()->setCurrentIndex(1);
    QCOMPARE(page.setParam() == 0, !refused);
    // The refusal is a setting of the shared simulator and would last beyond this row, so it is
    // lifted as soon as the save has been tried.
    QVERIFY(m_devsim.ok({{"cmd", "refuseWrites"}, {"device", "dvr"}, {"id", 556}, {"on", false}}));
    const QJsonObject reply = m_devsim.command({{"cmd", "param"}, {"device", "dvr"}, {"id", 556}});
    const QByteArray written = QByteArray::fromBase64(reply.value("head").toString().toLatin1());
    QCOMPARE(written.size(), 88);
    // An accepted save turns byte 4 from 0 to 1, a refused one leaves the stored 0.
    QCOMPARE(int(written.at(4)), refused ? 0 : 1);
    // With 2 stored and the write accepted, the clear box is written as 0. In the refused row the
    // stored 1 must still be there.
    QCOMPARE(int(written.at(5)), refused ? storedCheck : (ticked ? 1 : 0));
    // The marks in bytes 6 to 87 come back unchanged, so the page has to save the record it read
    // with its two bytes replaced, not a newly built one.
    QCOMPARE(written.mid(6), stored.mid(6));
    // Without a session nothing goes out.
    page.setSession(nullptr);
    QCOMPARE(page.setParam(), 1);
}

OCELLUS_TEST_MAIN(TestFirmwarePage)
#include "tst_firmwarepage.moc"
