// The maintenance and load-default pages against emulated devices: the
// reboot plan's round trips (the day numberings, the 12-hour clock, the
// entry choice), the reboots with their password and confirmation, the
// camera commands' channel masks, a second window while a reboot is under
// way, and the categories the device restores.
#include "remoteconfigfixture.h"
#include "support/testhome.h"

#include "core/settings.h"
#include "device/devicefacade.h"
#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/remotesetwidget.h"
#include "remoteconfig/advanced/loaddefaultpage.h"
#include "remoteconfig/advanced/maintainpage.h"
#include "remoteconfig/remoteconfigdialogbase.h"
#include "widgets/dialog_base.h"
#include "widgets/widget_check_password.h"
#include "widgets/widget_confirmbox.h"

#include "dodiv/dodivparams.h"

#include <QGroupBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtEndian>
#include <QTest>

#include <cstring>

using namespace RemoteConfigTest;

namespace {

// Scripted replies for the dialogs a page raises. The defaults accept both: the fleet's password
// is typed and the confirmation is answered yes, so a test changes only the answer it wants
// refused.
struct Answers
{
    QString password = FleetPassword; // empty: cancel the password
    bool confirm = true;
    // Counts every dialog that runs through the hook, whatever its content, and is never reset by
    // the hook. A test that installs several hooks on one Answers sees a running total.
    int asked = 0;
};

// Answers the password check and the confirmation while it lives.
class DialogAnswers
{
public:
    // Keeps the pointer, not a copy: the Answers must outlive this object, and a test may change
    // its fields between dialogs.
    explicit DialogAnswers(Answers *answers)
    {
        // The hook belongs to the class Dialog_Base, not to one dialog, so it meets each dialog
        // the page runs in turn. The click settles the dialog before result() is read, and that
        // value is what the hook returns to the page.
        Dialog_Base::setExecHook([answers](Dialog_Base *d) {
            ++answers->asked;
            // The content widget tells the two questions apart. A dialog with any other content is
            // counted but gets no click, and the result it already holds is returned.
            if (auto *check = qobject_cast<Widget_Check_Password *>(d->contentWidget())) {
                if (answers->password.isEmpty()) {
                    check->cancelButton()->click();
                } else {
                    check->passwordEdit()->setText(answers->password);
                    check->okButton()->click();
                }
            } else if (auto *box = qobject_cast<Widget_ConfirmBox *>(d->contentWidget())) {
                (answers->confirm ? box->yesButton() : box->cancelButton())->click();
            }
            return d->result();
        });
    }
    // The hook holds a raw Answers pointer, so it must be taken out before those answers go out of
    // scope.
    ~DialogAnswers() { Dialog_Base::setExecHook({}); }
};

// A check box toggles only on its indicator and text, at its left end.
void tick(QAbstractButton *box)
{
    // The pointer enters the box first (the offscreen platform sends no
    // Enter of its own).
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(box, &enter);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
}

// Builds a plan with automatic reboot on and the minute fixed at 30; the 4:30 expected in
// dayNumbering comes from there. The tests look at the raw bytes by offset: the hour is at 4, the
// period at 9 and the day at 10.
QByteArray maintainRecord(int hour, int period, int day, bool clock12 = false)
{
    DODivMaintainRecord r;
    // Clears the fields not set below and any padding too, so the bytes entryChoice patches at 11
    // to 13 start from zero.
    std::memset(&r, 0, sizeof r);
    r.size = sizeof r;
    r.hour = quint8(hour);
    r.minute = 30;
    r.auto_reboot = 1;
    r.period = quint8(period);
    r.day = quint8(day);
    r.clock12 = clock12 ? 1 : 0;
    // This constructor copies the bytes, so the array stays valid after the local record is gone.
    return QByteArray(reinterpret_cast<const char *>(&r), sizeof r);
}

} // namespace

// The emulated devices are logged in once and shared by all tests, and what a test writes to them
// stays there for the next. A test that checks the reboot plan therefore writes its own record
// first instead of relying on what it finds.
class TestMaintenancePages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void dayNumbering_data();
    void dayNumbering();
    void twelveHourClockWritesTheHourItRead();
    void entryChoice();
    void rebootWithPasswordAndConfirmation();
    void rebootOfferedAsTheTextSays_data();
    void rebootOfferedAsTheTextSays();
    void rebootCancelledSendsNothing_data();
    void rebootCancelledSendsNothing();
    void cameraRebootMask();
    // The reboot of "nvr" is still unanswered when this test ends. Qt Test runs the slots in the
    // order declared here, so tests that need an enabled MaintainPage on "nvr" stand before it;
    // the later ones use "dvr" or the load-default page.
    void secondWindowWhileRebootPending();
    void loadDefaultRestoresTickedCategories();
    void loadDefaultHiddenBoxes();
    void cameraDefaultsMask();
    void statusLineNamesThePage_data();
    void statusLineNamesThePage();

private:
    LUDevice *device(const QString &name);
    QByteArray deviceParam(const QString &name, int id);
    bool writeMaintain(const QString &name, const QByteArray &record);
    QList<QPair<int, QByteArray>> remoteLog(const QString &name);
    MaintainPage *maintainPage(RemoteConfigDialogBase &dialog);

    DevsimFixture m_devsim;
    // Owns the clients; the dialogs only borrow the pointers. Declared after m_devsim, so the
    // devices would also be destroyed before the emulator.
    std::map<QString, std::unique_ptr<LUDevice>> m_devices;
};

void TestMaintenancePages::initTestCase()
{
    initClient();
    // The 16 channels given to "nvr" decide the camera boxes in the mask tests: boxes 0 to 15 are
    // offered and box 16 is hidden.
    const QString error = startRemoteFleet(
        &m_devsim, {fleetDevice("dvr", "dvr", {{"rebootMs", 300}}),
                    fleetDevice("nvr", "nvr", {{"channels", 16}}),
                    fleetDevice("cam", "camera"), fleetDevice("hybrid", "hybrid")});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    for (const char *name : {"dvr", "nvr", "cam", "hybrid"}) {
        m_devices[name] = loggedIn(m_devsim, name);
        QVERIFY2(m_devices[name], name);
    }
}

void TestMaintenancePages::cleanupTestCase()
{
    // The devices must go before DevCleanup(), so that no LUDevice with its session outlives the
    // client library.
    m_devices.clear();
    DevCleanup();
}

void TestMaintenancePages::cleanup()
{
    // Runs after each test, also after one that a failed QVERIFY left early, so an edition flag
    // set there cannot change which buttons the next test finds.
    Settings::instance()->clearEditionFlags();
}

LUDevice *TestMaintenancePages::device(const QString &name)
{
    // The map keeps ownership. A name that is not in the fleet would insert an empty entry and
    // return null.
    return m_devices[name].get();
}

QByteArray TestMaintenancePages::deviceParam(const QString &name, int id)
{
    // Asks the emulator itself, past the client and the page, so the result is what the device
    // holds and not what a widget shows. The bytes travel as base64 inside the JSON reply.
    const QJsonObject reply = m_devsim.command({{"cmd", "param"}, {"device", name}, {"id", id}});
    return QByteArray::fromBase64(reply.value("head").toString().toLatin1());
}

bool TestMaintenancePages::writeMaintain(const QString &name, const QByteArray &record)
{
    // Goes through the device's session but past the page, so an open page keeps its old widgets
    // until it reads again. The tests use this to make device and page differ on purpose. The head
    // pointer borrows the record, which has to live until DevSetParam returns.
    ParamSetRequest request{};
    request.paramId = DODIV_PARAM_MAINTAIN;
    request.head = record.constData();
    return DevSetParam(device(name)->getSession(), &request) == 0;
}

QList<QPair<int, QByteArray>> TestMaintenancePages::remoteLog(const QString &name)
{
    // Lists the commands the emulator has recorded for this device, each with its raw data. The
    // log runs on across tests, so callers look at the last entry or compare sizes instead of
    // expecting a fixed length.
    QList<QPair<int, QByteArray>> out;
    const QJsonObject reply = m_devsim.command({{"cmd", "remoteLog"}, {"device", name}});
    for (const QJsonValue &v : reply.value("commands").toArray()) {
        const QJsonObject o = v.toObject();
        out.append({o.value("command").toInt(),
                    QByteArray::fromBase64(o.value("data").toString().toLatin1())});
    }
    return out;
}

MaintainPage *TestMaintenancePages::maintainPage(RemoteConfigDialogBase &dialog)
{
    // Opening the page also loads the device's record into it, so a test that checks the widgets
    // right away must write its record before calling this. The cast gives null if index 29 holds
    // another kind of page, which is why callers verify the pointer.
    dialog.remoteSetWidget()->openPage(29);
    return qobject_cast<MaintainPage *>(dialog.remoteSetWidget()->page(29));
}

void TestMaintenancePages::dayNumbering_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("period");
    QTest::addColumn<int>("dayByte");
    QTest::addColumn<QString>("shown");
    QTest::newRow("recorder: day plus 6") << "dvr" << 2 << 21 << "15";
    QTest::newRow("network recorder: the day") << "nvr" << 2 << 21 << "21";
    QTest::newRow("camera family: the day") << "cam" << 2 << 21 << "21";
    QTest::newRow("hybrid: the day") << "hybrid" << 2 << 21 << "21";
    // The top of the shifted range: day 31 is stored as 31 + 6 = 37.
    QTest::newRow("recorder: last day") << "dvr" << 2 << 37 << "31";
    QTest::newRow("weekday") << "dvr" << 1 << 6 << text(1532);
}

void TestMaintenancePages::dayNumbering()
{
    QFETCH(QString, device);
    QFETCH(int, period);
    QFETCH(int, dayByte);
    QFETCH(QString, shown);
    QVERIFY(writeMaintain(device, maintainRecord(4, period, dayByte)));
    // The fetched column named device hides the member function, hence the this->.
    RemoteConfigDialogBase dialog(this->device(device));
    MaintainPage *page = maintainPage(dialog);
    QVERIFY(page);
    QVERIFY(page->isEnabled());
    QCOMPARE(page->periodBox()->currentIndex(), period);
    QCOMPARE(page->dayBox()->currentText(), shown);
    QCOMPARE(page->timeEdit()->time(), QTime(4, 30));
    // Saving writes the byte it read.
    QVERIFY(writeMaintain(device, maintainRecord(4, 0, 0)));
    // The device has just been given period 0 and day 0, so the old bytes can only come back from
    // the page's widgets. In the first row 21 is read, shown as 15 and must be written as 15 + 6 =
    // 21 again.
    QCOMPARE(page->setParam(), 0);
    QByteArray stored = deviceParam(device, DODIV_PARAM_MAINTAIN);
    QCOMPARE(int(quint8(stored.at(10))), dayByte);
    QCOMPARE(int(quint8(stored.at(9))), period);
    // The defaults show the day by the same rule.
    QVERIFY(writeMaintain(device, maintainRecord(4, period, dayByte)));
    QCOMPARE(page->getDefaultParam(), 0);
    // Each row uses period 1 or 2, so an index of 0 shows that the defaults replaced the plan that
    // was just written.
    QCOMPARE(page->periodBox()->currentIndex(), 0); // the device's factory plan
}

void TestMaintenancePages::twelveHourClockWritesTheHourItRead()
{
    RemoteConfigDialogBase dialog(device("nvr"));
    MaintainPage *page = maintainPage(dialog);
    QVERIFY(page);
    // Goes through all 24 hours because the edges are where a 12-hour clock slips: 0 and 12 must
    // both show an hour from 1 to 12, differ only in the AM/PM box, and still be saved as 0 and
    // 12.
    for (int hour = 0; hour < 24; ++hour) {
        QVERIFY(writeMaintain("nvr", maintainRecord(hour, 0, 0, true)));
        QCOMPARE(page->getParam(), 0);
        // The dialog is never shown here, so isVisible() would be false for every child.
        // isHidden() tells whether the page itself has hidden the box.
        QVERIFY(!page->amPmBox()->isHidden());
        const int shown = page->timeEdit()->time().hour();
        QVERIFY2(shown >= 1 && shown <= 12, qPrintable(QString::number(hour)));
        QCOMPARE(page->amPmBox()->currentIndex(), hour >= 12 ? 1 : 0);
        // Overwrites the hour so that, from hour 1 on, a save that wrote nothing would be noticed.
        QVERIFY(writeMaintain("nvr", maintainRecord(0, 0, 0, true)));
        QCOMPARE(page->setParam(), 0);
        QCOMPARE(int(quint8(deviceParam("nvr", DODIV_PARAM_MAINTAIN).at(4))), hour);
    }
}

void TestMaintenancePages::entryChoice()
{
    QByteArray record = maintainRecord(2, 0, 0);
    record[11] = 3; // entry 2 chosen
    record[12] = 5; // entries 0 and 2
    // Byte 13 switches the choice on; the last part of this test clears it and expects box and
    // label to go.
    record[13] = 1;
    QVERIFY(writeMaintain("nvr", record));
    RemoteConfigDialogBase dialog(device("nvr"));
    MaintainPage *page = maintainPage(dialog);
    QVERIFY(page);
    QVERIFY(!page->entryBox()->isHidden());
    QStringList items;
    for (int i = 0; i < page->entryBox()->count(); ++i)
        items << page->entryBox()->itemText(i);
    // The mask 5 is binary 101, so entries 0 and 2 are listed after a first item that stands for
    // no entry of the mask. List position and entry number therefore differ: entry 0 is at index
    // 1, entry 2 at index 2.
    QCOMPARE(items, (QStringList{text(1492), text(1500), text(1501) + "2"}));
    QCOMPARE(page->entryBox()->currentIndex(), 2);
    page->entryBox()->setCurrentIndex(1);
    QCOMPARE(page->setParam(), 0);
    // The record counts entries from one: index 1 is entry 0 and is stored as 1, just as entry 2
    // was given as 3 above.
    QCOMPARE(int(deviceParam("nvr", DODIV_PARAM_MAINTAIN).at(11)), 1);

    // Bytes 11 and 12 still name a choice and its entries; byte 13 alone hides them.
    record[13] = 0;
    QVERIFY(writeMaintain("nvr", record));
    QCOMPARE(page->getParam(), 0);
    QVERIFY(page->entryBox()->isHidden());
    QVERIFY(page->entryLabel()->isHidden());
}

void TestMaintenancePages::rebootWithPasswordAndConfirmation()
{
    // Flag 9 is what makes the page offer its reboot button. It is set before the dialog is built,
    // as in the other tests that use it.
    Settings::instance()->setEditionFlag(9, true);
    LUDevice *dvr = device("dvr");
    RemoteConfigDialogBase dialog(dvr);
    RemoteSetWidget *window = dialog.remoteSetWidget();
    MaintainPage *page = maintainPage(dialog);
    QVERIFY(page);
    QVERIFY(!page->rebootButton()->isHidden());
    // Set up before the click, so the signal that reports the lost connection cannot be missed.
    QSignalSpy login(dvr, &LUDevice::loginSuccessful);
    Answers answers;
    {
        // The click returns only after the dialogs have been answered, so the hook is needed just
        // for this block.
        DialogAnswers hook(&answers);
        QTest::mouseClick(page->rebootButton(), Qt::LeftButton);
    }
    // One dialog for the password and one for the confirmation.
    QCOMPARE(answers.asked, 2);
    QCOMPARE(window->statusLabel()->text(), text(306));
    QVERIFY(page->command(RemoteConfig::RemoteCommandPage::Reboot)->replyPending());
    // While the reboot is under way the page does not ask the device.
    QCOMPARE(page->getParam(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!page->command(RemoteConfig::RemoteCommandPage::Reboot)->replyPending(),
                             10000);
    QVERIFY(page->isEnabled());
    // Two signals at least: the first carries false when the connection drops, the last true once
    // the client is logged in again.
    QTRY_VERIFY_WITH_TIMEOUT(login.size() >= 2, 30000);
    QCOMPARE(login.at(0).at(0).toBool(), false);
    QCOMPARE(login.last().at(0).toBool(), true);
    // The device is shared, so the test waits until it is online again before later tests use it.
    QTRY_COMPARE_WITH_TIMEOUT(dvr->getLoginState(), int(LUDevice::Online), 30000);
    QCOMPARE(remoteLog("dvr").last().first, 303);
}

// The page's line speaks of a reboot "now" only where it has the button.
void TestMaintenancePages::rebootOfferedAsTheTextSays_data()
{
    QTest::addColumn<bool>("editionReboots");
    QTest::addColumn<int>("textId");
    QTest::newRow("default edition: the schedule only") << false << 94030;
    QTest::newRow("edition with the button") << true << 295;
}

void TestMaintenancePages::rebootOfferedAsTheTextSays()
{
    QFETCH(bool, editionReboots);
    QFETCH(int, textId);
    Settings::instance()->setEditionFlag(9, editionReboots);
    RemoteConfigDialogBase dialog(device("dvr"));
    MaintainPage *page = maintainPage(dialog);
    QVERIFY(page);
    QCOMPARE(page->rebootButton()->isHidden(), !editionReboots);
    QCOMPARE(page->infoLabel()->text(), text(textId));
}

void TestMaintenancePages::rebootCancelledSendsNothing_data()
{
    QTest::addColumn<bool>("cancelPassword");
    QTest::newRow("password cancelled") << true;
    QTest::newRow("confirmation cancelled") << false;
}

void TestMaintenancePages::rebootCancelledSendsNothing()
{
    QFETCH(bool, cancelPassword);
    Settings::instance()->setEditionFlag(9, true);
    RemoteConfigDialogBase dialog(device("nvr"));
    RemoteSetWidget *window = dialog.remoteSetWidget();
    MaintainPage *page = maintainPage(dialog);
    QVERIFY(page);
    // Earlier tests have left entries in this log, so only its growth can show that something was
    // sent.
    const qsizetype before = remoteLog("nvr").size();
    Answers answers;
    // With the password left in place the first dialog is passed, so the second row really reaches
    // the confirmation.
    if (cancelPassword)
        answers.password.clear();
    else
        answers.confirm = false;
    {
        DialogAnswers hook(&answers);
        QTest::mouseClick(page->rebootButton(), Qt::LeftButton);
    }
    QCOMPARE(window->statusLabel()->text(), text(307));
    QCOMPARE(remoteLog("nvr").size(), before);
    // A receiver left behind would mean the page still waits for the reply to a command it never
    // sent.
    QVERIFY(!page->command(RemoteConfig::RemoteCommandPage::Reboot)->receiverRegistered());
    QVERIFY(page->isEnabled());
}

void TestMaintenancePages::cameraRebootMask()
{
    Settings::instance()->setEditionFlag(9, true);
    RemoteConfigDialogBase dialog(device("nvr"));
    RemoteSetWidget *window = dialog.remoteSetWidget();
    MaintainPage *page = maintainPage(dialog);
    QVERIFY(page);
    QVERIFY(!page->cameraGroup()->isHidden());
    QVERIFY(!page->cameraRebootButton()->isHidden());
    // Channel 15 is the last of the 16; the box after it exists but is hidden.
    QVERIFY(page->cameraBox(15)->isEnabled());
    QVERIFY(page->cameraBox(16)->isHidden());
    // Nothing ticked: nothing sent.
    QTest::mouseClick(page->cameraRebootButton(), Qt::LeftButton);
    // No hook is installed for this click: the page has to stop at the empty selection before it
    // asks for a password.
    QCOMPARE(window->statusLabel()->text(), text(305));
    page->cameraBox(0)->setChecked(true);
    page->cameraBox(15)->setChecked(true);
    Answers answers;
    {
        DialogAnswers hook(&answers);
        QTest::mouseClick(page->cameraRebootButton(), Qt::LeftButton);
    }
    QCOMPARE(window->statusLabel()->text(), text(306));
    const auto last = remoteLog("nvr").last();
    QCOMPARE(last.first, 329);
    QCOMPARE(last.second.size(), 48);
    // Camera n is bit n of a little-endian 32-bit mask at offset 4: bit 0 and bit 15 give 0x0001 +
    // 0x8000 = 0x8001.
    QCOMPARE(qFromLittleEndian<quint32>(last.second.constData() + 4), 0x8001u);
    // The mask fills two bytes, 01 at offset 4 and 80 at offset 5. The other 46 of the 48 must be
    // zero, so nothing else may be set in the command.
    QCOMPARE(last.second.count('\0'), 46);
    // Waits for the answer so that no camera command is still pending on the shared "nvr" when the
    // next test opens its page.
    QTRY_VERIFY_WITH_TIMEOUT(page->isEnabled() &&
                                 !page->command(RemoteConfig::RemoteCommandPage::CameraReboot)
                                      ->replyPending(),
                             10000);
}

void TestMaintenancePages::secondWindowWhileRebootPending()
{
    Settings::instance()->setEditionFlag(9, true);
    // The device takes the command and answers much later.
    QVERIFY(m_devsim.command({{"cmd", "scriptReply"}, {"device", "nvr"}, {"command", 303},
                              {"silent", true}})
                .value("ok")
                .toBool());
    {
        // The first window lives in its own block, so its page is destroyed before the next window
        // opens.
        RemoteConfigDialogBase dialog(device("nvr"));
        MaintainPage *page = maintainPage(dialog);
        QVERIFY(page);
        Answers answers;
        DialogAnswers hook(&answers);
        QTest::mouseClick(page->rebootButton(), Qt::LeftButton);
        QVERIFY(page->command(RemoteConfig::RemoteCommandPage::Reboot)->receiverRegistered());
        // Closing withdraws the receiver although the device has not answered, so a late reply
        // cannot reach a page that is gone.
        dialog.done(0);
        QVERIFY(!page->command(RemoteConfig::RemoteCommandPage::Reboot)->receiverRegistered());
    }
    RemoteConfigDialogBase again(device("nvr"));
    MaintainPage *page = maintainPage(again);
    QVERIFY(page);
    // The page that sent the reboot no longer exists, so the pending state must be kept outside
    // the pages. The new page finds it, disables itself and takes over the wait.
    QVERIFY(!page->isEnabled());
    QVERIFY(page->command(RemoteConfig::RemoteCommandPage::Reboot)->replyPending());
    QCOMPARE(page->getParam(), 1);
    QCOMPARE(page->getDefaultParam(), 1);
    // Closing this window lets the next one take it over again.
    again.done(0);
    RemoteConfigDialogBase third(device("nvr"));
    QVERIFY(!maintainPage(third)->isEnabled());
}

void TestMaintenancePages::loadDefaultRestoresTickedCategories()
{
    // Hour 15 marks the plan as changed; the factory plan has hour 3, so the byte at offset 4
    // tells whether a restore has happened.
    QVERIFY(writeMaintain("dvr", maintainRecord(15, 1, 2)));
    RemoteConfigDialogBase dialog(device("dvr"));
    RemoteSetWidget *window = dialog.remoteSetWidget();
    window->openPage(27);
    auto *page = qobject_cast<LoadDefaultPage *>(window->page(27));
    QVERIFY(page);
    // tick() aims at half the box's height, so the window is shown first to let the layouts give
    // the boxes their size.
    dialog.show();
    // The category that holds the reboot plan ("Advanced", where the menu
    // lists its page), ticked with the pointer.
    tick(page->categoryBox(6));
    QTRY_VERIFY(window->saveButton()->isEnabled());
    QVERIFY(!page->selectAllBox()->isChecked());
    // The first four bytes hold the record's length, 12, in little-endian order. One byte for each
    // category follows from offset 4, so category 6 is at 4 + 6 = 10. The length is passed
    // explicitly because the data contains zero bytes, at which a plain C string would end.
    const QByteArray record("\x0c\0\0\0\0\0\0\0\0\0\x01\0", 12);
    // Declined, nothing is restored and the window says nothing went out.
    Answers answers;
    answers.confirm = false;
    {
        DialogAnswers hook(&answers);
        QTest::mouseClick(window->saveButton(), Qt::LeftButton);
    }
    // This page asks for the confirmation only, without a password.
    QCOMPARE(answers.asked, 1);
    QCOMPARE(page->record(), record);
    QCOMPARE(window->statusLabel()->text(), text(94017).arg(text(613)));
    QVERIFY(window->saveButton()->isEnabled());
    QCOMPARE(int(quint8(deviceParam("dvr", DODIV_PARAM_MAINTAIN).at(4))), 15);
    answers.confirm = true;
    {
        DialogAnswers hook(&answers);
        QTest::mouseClick(window->saveButton(), Qt::LeftButton);
    }
    // The count runs on from the declined attempt, so 2 means one more dialog.
    QCOMPARE(answers.asked, 2);
    QCOMPARE(page->record(), record);
    // The restore reaches the device some time after the click, so the stored hour is polled until
    // 15 has become 3.
    QTRY_COMPARE_WITH_TIMEOUT(int(quint8(deviceParam("dvr", DODIV_PARAM_MAINTAIN).at(4))), 3,
                              10000);
}

void TestMaintenancePages::loadDefaultHiddenBoxes()
{
    // A camera without the SD card page and without the eighth category.
    RemoteConfigDialogBase dialog(device("dvr"));
    RemoteSetWidget *window = dialog.remoteSetWidget();
    window->openPage(27);
    auto *page = qobject_cast<LoadDefaultPage *>(window->page(27));
    QVERIFY(page);
    dialog.show();
    QVERIFY(page->categoryBox(7)->isHidden());
    QVERIFY(page->cameraGroup()->isHidden());
    // A tick left from before the box was hidden is not written.
    page->categoryBox(7)->setChecked(true);
    tick(page->selectAllBox());
    for (int i = 0; i < 7; ++i)
        QVERIFY(page->categoryBox(i)->isChecked());
    // Select-all must clear the stale tick on the hidden box as well as tick the seven that are
    // offered.
    QVERIFY(!page->categoryBox(7)->isChecked());
    Answers answers;
    // Calling setParam() directly still raises the confirmation, so the hook has to be in place.
    DialogAnswers hook(&answers);
    QCOMPARE(page->setParam(), 0);
    // Offsets 4 to 10 carry the seven ticked categories; offset 11, the hidden category 7, stays
    // zero.
    QCOMPARE(page->record(), QByteArray("\x0c\0\0\0\x01\x01\x01\x01\x01\x01\x01\0", 12));
    // Unticking one category unticks select-all; ticking it again ticks it.
    tick(page->categoryBox(3));
    QVERIFY(!page->selectAllBox()->isChecked());
    tick(page->categoryBox(3));
    QVERIFY(page->selectAllBox()->isChecked());
}

void TestMaintenancePages::cameraDefaultsMask()
{
    Settings::instance()->setEditionFlag(9, true);
    RemoteConfigDialogBase dialog(device("nvr"));
    RemoteSetWidget *window = dialog.remoteSetWidget();
    window->openPage(27);
    auto *page = qobject_cast<LoadDefaultPage *>(window->page(27));
    QVERIFY(page);
    dialog.show();
    QVERIFY(!page->cameraGroup()->isHidden());
    // Here an empty selection is ruled out by the button, which stays disabled until a camera is
    // ticked; the camera reboot button instead reports it in the status line.
    QVERIFY(!page->cameraDefaultsButton()->isEnabled());
    QVERIFY(page->cameraBox(15)->isVisibleTo(page));
    QVERIFY(page->cameraBox(16)->isHidden());
    tick(page->cameraBox(0));
    tick(page->cameraBox(2));
    QVERIFY(page->cameraDefaultsButton()->isEnabled());
    // No hook is installed: unlike the camera reboot, this command goes out without a dialog.
    QTest::mouseClick(page->cameraDefaultsButton(), Qt::LeftButton);
    const auto last = remoteLog("nvr").last();
    QCOMPARE(last.first, 330);
    QCOMPARE(last.second.size(), 48);
    // Cameras 0 and 2 are bits 0 and 2: 1 + 4 = 5.
    QCOMPARE(qFromLittleEndian<quint32>(last.second.constData() + 4), 0x5u);
    // The page goes on listening for the device's answer until the window closes, and done() must
    // end that.
    QVERIFY(page->receiverRegistered());
    dialog.done(0);
    QVERIFY(!page->receiverRegistered());
}

// Refresh and Save name the page in the status line: by the title before
// the ":" of its information text, or by its title in the window's list
// when that text is a description without one.
void TestMaintenancePages::statusLineNamesThePage_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("name");
    QTest::newRow("reboot plan: a description, named by its title") << 29 << true << text(641);
    QTest::newRow("factory defaults: a description, named by its title")
        << 27 << false << text(639);
    QTest::newRow("dynamic DNS: the title before the colon") << 12 << true << QStringLiteral("DDNS");
}

void TestMaintenancePages::statusLineNamesThePage()
{
    QFETCH(int, index);
    QFETCH(bool, save);
    QFETCH(QString, name);
    RemoteConfigDialogBase dialog(device("dvr"));
    RemoteSetWidget *window = dialog.remoteSetWidget();
    window->openPage(index);
    QCOMPARE(window->shownIndex(), index);
    QTest::mouseClick(window->refreshButton(), Qt::LeftButton);
    QCOMPARE(window->statusLabel()->text(), text(612) + " " + name + " " + text(649));
    // The factory defaults row skips the save, since saving there asks for a confirmation and no
    // hook is installed to answer it.
    if (save) {
        // Called directly, so the check does not depend on whether the Save button is enabled.
        window->paramSetSlot();
        QCOMPARE(window->statusLabel()->text(), saveSent(name));
    }
}

OCELLUS_TEST_MAIN(TestMaintenancePages)
#include "tst_maintenancepages.moc"
