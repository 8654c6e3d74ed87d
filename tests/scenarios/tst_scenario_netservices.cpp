// The network service pages of the composed client against the demo fleet:
// the DVR's mail settings saved and its test mail answered in the status
// line, its DDNS service list, a NO-IP host kept and tested, its FTP test;
// a camera's FTP settings kept; the NVR's e-mail hours dragged and kept; the
// DVR's cloud storage saved, kept and activated.
#include "scenariopages.h"
#include "support/scenario/scenarioclient.h"

#include "core/languagetable.h"
#include "data/lugroupdevice.h"
#include "data/lugroupsmodel.h"
#include "device/configrecords.h"
#include "device/ludevice.h"
#include "liveview/mainviewtree.h"
#include "liveview/widget_mainview.h"
#include "mainwindow/widget_controlpanel.h"
#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/remotesetwidget.h"
#include "remoteconfig/framework/recschedulebox.h"
#include "remoteconfig/network/cloudpage.h"
#include "remoteconfig/network/ddnspage.h"
#include "remoteconfig/network/emailpage.h"
#include "remoteconfig/network/ftppage.h"
#include "remoteconfig/framework/weekscheduleboard.h"
#include "remoteconfig/framework/weekschedulepage.h"
#include "support/testhome.h"
#include "widgets/dialog_base.h"

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

using namespace ScenarioPages;

namespace {

// EmailIndex serves the DVR and the NVR, and FtpIndex the DVR and the camera, so these numbers
// have to mean the same page on different devices.
constexpr int EmailIndex = 10;
constexpr int DdnsIndex = 12;
constexpr int FtpIndex = 14;
constexpr int CloudIndex = 19;

// Clicks the page button as an operator would and then checks that the window really shows that
// page. Null covers every way to fail: no window, no button, a hidden button, another page shown,
// or a page of another type. Callers can therefore pass an unchecked qobject_cast result and need
// to test only the returned page.
template <class Page> Page *pressServicePage(RemoteSetWidget *window, int index)
{
    QPushButton *button = window ? window->pageButton(index) : nullptr;
    if (!button || button->isHidden())
        return nullptr;
    QTest::mouseClick(button, Qt::LeftButton);
    return window->shownIndex() == index ? dynamic_cast<Page *>(window->page(index)) : nullptr;
}

// Waits up to 60 seconds for the save button, because a click on a disabled button does nothing,
// and then up to 10 seconds for the confirmation. Only the end of the status line is compared, so
// other text may stand before it. A line that already ended this way would count at once, so call
// it once per window.
bool savedAndSent(RemoteSetWidget *window)
{
    if (!QTest::qWaitFor([&] { return window->saveButton()->isEnabled(); }, 60000))
        return false;
    QTest::mouseClick(window->saveButton(), Qt::LeftButton);
    return QTest::qWaitFor(
        [&] { return window->statusLabel()->text().endsWith(languageText(652)); }, 10000);
}

// The status line once a test's answer is shown there.
bool answered(RemoteSetWidget *window, int startText, QString *status)
{
    // Any text other than the start text counts as the answer, so the click on the test button
    // must have put the start text in the line before this is called; an older message would
    // otherwise end the wait at once. After a timeout the status still receives what the line
    // shows, which makes a later text comparison fail too.
    const bool done = QTest::qWaitFor(
        [&] { return window->statusLabel()->text() != languageText(startText); }, 15000);
    *status = window->statusLabel()->text();
    return done;
}

// Puts a PNG of the page in a folder beside the binary directory. The result of saving is ignored,
// so a picture that cannot be written does not fail a test.
void servicePicture(QWidget *page, const QString &name)
{
    const QString folder = TestHome::binDir() + QStringLiteral("/../scenario-shots/netservices");
    QDir().mkpath(folder);
    page->grab().save(QDir(folder).absoluteFilePath(name + QStringLiteral(".png")));
}

// The held buttons describe the state after the event: left for a press or a move, none for a
// release. sendEvent delivers before it returns, so the event may live on the stack and the next
// step sees its effect.
void send(QWidget *w, QEvent::Type type, const QPoint &at)
{
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton, held,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
}

} // namespace

// Each test names the device it works on, and all share one client and one fleet. A setting is
// confirmed by opening the window again, by decoding the head the simulated device holds, or, for
// cloud storage, by both. Tests of a service are judged by the text their answer leaves in the
// status line.
class TestScenarioNetServices : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup() { m_client.saveShotsIfFailed(); }
    void cleanupTestCase() { m_client.finish(); }

    void mailSavedAndTested();
    void ddnsNoIpKeptAndTested();
    void ftpTestedAndCameraKept();
    void mailHoursDraggedAndKept();
    void cloudSavedAndActivated();

private:
    Widget_MainView *livePage() const
    {
        return qobject_cast<Widget_MainView *>(m_client.page(ViewType::MainView));
    }
    // Shows the dialog before handing it over, since pressServicePage refuses hidden buttons and
    // the schedule test requires a visible page. The handler is held by reference, so it has to
    // run before this function returns.
    bool open(const char *device, ScenarioClient::DialogHandler handler)
    {
        return m_client.openRemoteConfig(QLatin1String(device), [&](Dialog_Base *dialog) {
            dialog->show();
            return handler(dialog);
        });
    }
    // Fetches the parameter's head from the simulated device as raw bytes. A reply without a head
    // gives an empty array, which the callers' size checks catch before they copy it into a
    // struct.
    QByteArray head(const char *device, int id)
    {
        const QJsonObject reply = m_client.fleet().command(
            {{"cmd", "param"}, {"device", QLatin1String(device)}, {"id", id}});
        return QByteArray::fromBase64(reply.value("head").toString().toLatin1());
    }

    ScenarioClient m_client;
};

void TestScenarioNetServices::initTestCase()
{
    QVERIFY2(m_client.startFleet(), qPrintable(m_client.error()));
    QVERIFY2(m_client.start(), qPrintable(m_client.error()));
    QVERIFY(m_client.clickTile(Widget_ControlPanel::Tile::MainView));
    QTRY_VERIFY(livePage() && livePage()->isVisible());
    // The tests below use all three devices. The timeout applies to each in turn, so a slow first
    // device does not shorten the wait for the next.
    for (const char *name : {Dvr, Nvr, Camera})
        QTRY_VERIFY_WITH_TIMEOUT(online(livePage(), QLatin1String(name)), OnlineTimeoutMs);
}

void TestScenarioNetServices::mailSavedAndTested()
{
    bool done = false;
    QString status;
    QVERIFY(open(Dvr, [&](Dialog_Base *dialog) {
        auto *window = qobject_cast<RemoteSetWidget *>(dialog->contentWidget());
        auto *container = pressServicePage<Email_And_EmailSchedulePage>(window, EmailIndex);
        if (!container)
            return int(RESULT_CANCEL);
        EmailPage *page = container->emailPage();
        // Row 1 is the switched-on state, which the stored record has to show as enable 1.
        choose(page->enableBox(), 1);
        // The loopback address keeps the mail on this machine, and names under .invalid are
        // reserved so that they never resolve.
        typeOver(page->serverEdit(), QStringLiteral("127.0.0.1"));
        typeOver(page->portEdit(), QStringLiteral("2525"));
        typeOver(page->senderEdit(), QStringLiteral("dvr@example.invalid"));
        typeOver(page->receiverEdit(0), QStringLiteral("ops@example.invalid"));
        done = savedAndSent(window);
        QTest::mouseClick(page->testButton(), Qt::LeftButton);
        // answered stands before the && so that it runs and fills the status even when saving has
        // failed.
        done = answered(window, 657, &status) && done;
        servicePicture(container, QStringLiteral("dvr-email"));
        return int(RESULT_ACCEPTED);
    }));
    QVERIFY(done);
    // devsim answers code 0; the DVR reports its codes as the client's texts.
    QCOMPARE(status, languageText(1670));
    EmailParam mail;
    const QByteArray stored = head(Dvr, DODIV_PARAM_EMAIL);
    // The size has to match before the copy: a shorter reply would be read past its end. Copying
    // into a local struct also avoids reading fields through a cast pointer of unknown alignment.
    QCOMPARE(int(stored.size()), int(sizeof mail));
    std::memcpy(&mail, stored.constData(), sizeof mail);
    // Building the array from the char field stops at the first zero byte, so whatever follows the
    // terminator in the record does not matter.
    QCOMPARE(QByteArray(mail.server), QByteArray("127.0.0.1"));
    QCOMPARE(mail.port, 2525);
    QCOMPARE(int(mail.enable), 1);
}

void TestScenarioNetServices::ddnsNoIpKeptAndTested()
{
    QStringList names;
    bool done = false;
    QString status;
    QVERIFY(open(Dvr, [&](Dialog_Base *dialog) {
        auto *window = qobject_cast<RemoteSetWidget *>(dialog->contentWidget());
        auto *page = pressServicePage<DDNSPage>(window, DdnsIndex);
        if (!page)
            return int(RESULT_CANCEL);
        // The whole list is collected, both for the check of the expected names and to find the
        // row of NO-IP by its text, so the order of the services may change.
        for (int i = 0; i < page->serviceBox()->count(); ++i)
            names << page->serviceBox()->itemText(i);
        // A click toggles, so on a box that was already on it would switch the service off.
        // setChecked then settles the state as on, and clicked is emitted by hand because
        // setChecked does not send it.
        QTest::mouseClick(page->enableBox(), Qt::LeftButton, {}, QPoint(8, 8));
        page->enableBox()->setChecked(true);
        emit page->enableBox()->clicked(true);
        choose(page->serviceBox(), int(names.indexOf(QStringLiteral("NO-IP"))));
        typeOver(page->domainEdit(), QStringLiteral("demo-dvr.example.invalid"));
        typeOver(page->userEdit(), QStringLiteral("demo"));
        typeOver(page->passwordEdit(), QStringLiteral("ddns-pass"));
        done = savedAndSent(window);
        servicePicture(page, QStringLiteral("dvr-ddns"));
        return int(RESULT_ACCEPTED);
    }));
    QVERIFY(done);
    // Only these names are required; further services in the list do no harm. The name is passed
    // as the message, so a failure tells which one is missing.
    for (const char *name : {"3322", "DYNDNS", "NO-IP", "FREEDNS", "CHANGEIP", "DNSEXIT"})
        QVERIFY2(names.contains(QLatin1String(name)), name);
    QString service;
    QString domain;
    QVERIFY(open(Dvr, [&](Dialog_Base *dialog) {
        auto *window = qobject_cast<RemoteSetWidget *>(dialog->contentWidget());
        auto *page = pressServicePage<DDNSPage>(window, DdnsIndex);
        if (!page)
            return int(RESULT_CANCEL);
        service = page->serviceBox()->currentText();
        domain = page->domainEdit()->text();
        // The test is started in the second window without editing anything, so it follows the
        // values the window loaded. The return value of answered is not needed: after a timeout
        // the status is still the start text and the last comparison fails.
        QTest::mouseClick(page->testButton(), Qt::LeftButton);
        answered(window, 661, &status);
        return int(RESULT_ACCEPTED);
    }));
    QCOMPARE(service, QStringLiteral("NO-IP"));
    QCOMPARE(domain, QStringLiteral("demo-dvr.example.invalid"));
    QCOMPARE(status, languageText(1688));
}

void TestScenarioNetServices::ftpTestedAndCameraKept()
{
    QString status;
    QVERIFY(open(Dvr, [&](Dialog_Base *dialog) {
        auto *window = qobject_cast<RemoteSetWidget *>(dialog->contentWidget());
        auto *page = pressServicePage<FTPPage>(window, FtpIndex);
        if (!page)
            return int(RESULT_CANCEL);
        choose(page->modeBox(), 1);
        typeOver(page->serverEdit(), QStringLiteral("127.0.0.1"));
        typeOver(page->userEdit(), QStringLiteral("uploader"));
        typeOver(page->passwordEdit(), QStringLiteral("ftp-pass"));
        // Unlike the mail test, nothing is saved before this click, and only the answer in the
        // status line is checked for the DVR.
        QTest::mouseClick(page->testButton(), Qt::LeftButton);
        answered(window, 663, &status);
        return int(RESULT_ACCEPTED);
    }));
    QCOMPARE(status, languageText(1756));
    bool done = false;
    QVERIFY(open(Camera, [&](Dialog_Base *dialog) {
        auto *window = qobject_cast<RemoteSetWidget *>(dialog->contentWidget());
        auto *page = pressServicePage<FTPPage>(window, FtpIndex);
        if (!page)
            return int(RESULT_CANCEL);
        choose(page->modeBox(), 1);
        typeOver(page->serverEdit(), QStringLiteral("127.0.0.1"));
        // Differs from the user typed for the DVR, so the read-back also tells the two devices'
        // settings apart.
        typeOver(page->userEdit(), QStringLiteral("camera-1"));
        typeOver(page->passwordEdit(), QStringLiteral("ftp-pass"));
        done = savedAndSent(window);
        servicePicture(page, QStringLiteral("camera-ftp"));
        return int(RESULT_ACCEPTED);
    }));
    QVERIFY(done);
    QString user;
    QVERIFY(open(Camera, [&](Dialog_Base *dialog) {
        auto *window = qobject_cast<RemoteSetWidget *>(dialog->contentWidget());
        auto *page = pressServicePage<FTPPage>(window, FtpIndex);
        if (!page)
            return int(RESULT_CANCEL);
        user = page->userEdit()->text();
        return int(RESULT_ACCEPTED);
    }));
    QCOMPARE(user, QStringLiteral("camera-1"));
}

void TestScenarioNetServices::mailHoursDraggedAndKept()
{
    bool done = false;
    QByteArray before;
    QByteArray dragged;
    // Copies the board's 7 rows of 48 cells, 336 bytes in all. It has to be a real copy, since the
    // board goes on changing its own table during the drag; a mere view would make the tables from
    // before and after look alike. A board without data gives an empty array.
    const auto tableOf = [](WeekSchedulePage *page) {
        const quint8 *data = page->frame()->board()->scheduleData();
        return data ? QByteArray(reinterpret_cast<const char *>(data), 7 * 48) : QByteArray();
    };
    QVERIFY(open(Nvr, [&](Dialog_Base *dialog) {
        auto *window = qobject_cast<RemoteSetWidget *>(dialog->contentWidget());
        auto *container = pressServicePage<Email_And_EmailSchedulePage>(window, EmailIndex);
        if (!container || !container->schedulePage())
            return int(RESULT_CANCEL);
        choose(container->emailPage()->enableBox(), 1);
        QTest::mouseClick(container->emailPage()->scheduleButton(), Qt::LeftButton);
        auto *page = qobject_cast<WeekSchedulePage *>(container->schedulePage());
        // The drag below needs a page on show, so a schedule button that did not bring it up ends
        // the attempt here.
        if (!page || !page->isVisible())
            return int(RESULT_CANCEL);
        WeekScheduleBoard *board = page->frame()->board();
        before = tableOf(page);
        // The drag covers row 2 from column 20 to column 27 with a single move in between.
        // Positions come from the board's own cell rectangles, so they hold at any window size.
        send(board, QEvent::MouseButtonPress, board->cellRect(2, 20).center());
        send(board, QEvent::MouseMove, board->cellRect(2, 27).center());
        send(board, QEvent::MouseButtonRelease, board->cellRect(2, 27).center());
        // Taken before saving, so the second window is compared with what the board held after the
        // drag.
        dragged = tableOf(page);
        servicePicture(container, QStringLiteral("nvr-email-schedule"));
        done = savedAndSent(window);
        return int(RESULT_ACCEPTED);
    }));
    QVERIFY(done);
    QByteArray table;
    QVERIFY(open(Nvr, [&](Dialog_Base *dialog) {
        auto *window = qobject_cast<RemoteSetWidget *>(dialog->contentWidget());
        auto *container = pressServicePage<Email_And_EmailSchedulePage>(window, EmailIndex);
        auto *page = container ? qobject_cast<WeekSchedulePage *>(container->schedulePage())
                               : nullptr;
        if (!page)
            return int(RESULT_CANCEL);
        table = tableOf(page);
        return int(RESULT_ACCEPTED);
    }));
    // The size check rules out the empty array of a board without data. The next one proves that
    // the drag changed something, as an unchanged table would also read back equal.
    QCOMPARE(int(table.size()), 7 * 48);
    QVERIFY(dragged != before);
    QCOMPARE(table, dragged);
}

void TestScenarioNetServices::cloudSavedAndActivated()
{
    bool done = false;
    QString status;
    QVERIFY(open(Dvr, [&](Dialog_Base *dialog) {
        auto *window = qobject_cast<RemoteSetWidget *>(dialog->contentWidget());
        auto *container = pressServicePage<CloudStorage_And_EmailPage>(window, CloudIndex);
        if (!container)
            return int(RESULT_CANCEL);
        CloudStoragePage *page = container->storagePage();
        choose(page->enableBox(), 1);
        // The click toggles the third channel, so it has to be off beforehand for the checks below
        // to find it on.
        QTest::mouseClick(page->channelBox()->button(2), Qt::LeftButton);
        typeOver(page->accountEdit(), QStringLiteral("demo-cloud"));
        typeOver(page->receiverEdit(), QStringLiteral("cloud@example.invalid"));
        done = savedAndSent(window);
        servicePicture(container, QStringLiteral("dvr-cloud"));
        // devsim answers code 0 with a text that is no web page: the window
        // reports the activation, nothing is opened.
        QTest::mouseClick(page->testButton(), Qt::LeftButton);
        done = answered(window, 662, &status) && done;
        return int(RESULT_ACCEPTED);
    }));
    QVERIFY(done);
    QCOMPARE(status, languageText(1705));
    QString account;
    bool channel = false;
    QVERIFY(open(Dvr, [&](Dialog_Base *dialog) {
        auto *window = qobject_cast<RemoteSetWidget *>(dialog->contentWidget());
        auto *container = pressServicePage<CloudStorage_And_EmailPage>(window, CloudIndex);
        if (!container)
            return int(RESULT_CANCEL);
        // Account and channel are compared as the new window shows them, while enable, channel and
        // receiver are also looked up in the record the device holds.
        account = container->storagePage()->accountEdit()->text();
        channel = container->storagePage()->channelBox()->button(2)->isChecked();
        return int(RESULT_ACCEPTED);
    }));
    QCOMPARE(account, QStringLiteral("demo-cloud"));
    QVERIFY(channel);
    CloudStorageParam cloud;
    const QByteArray stored = head(Dvr, DODIV_PARAM_CLOUD_STORAGE);
    QCOMPARE(int(stored.size()), int(sizeof cloud));
    std::memcpy(&cloud, stored.constData(), sizeof cloud);
    QCOMPARE(int(cloud.enable), 1);
    // Button 2 corresponds to bit 2, so the mask is 4. The other channels' bits are left
    // unchecked.
    QVERIFY(cloud.channels & (1u << 2));
    QCOMPARE(QByteArray(cloud.receiver), QByteArray("cloud@example.invalid"));
}

OCELLUS_SCENARIO_MAIN(TestScenarioNetServices)
#include "tst_scenario_netservices.moc"
