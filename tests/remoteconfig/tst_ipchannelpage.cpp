// The IP channel page against emulated recorders: the rows and states of
// the channel list, freeing and binding a channel through the real dialogs
// (the device's record and channel state follow), quick add of the fleet's
// cameras, a hybrid recorder's offset rows, the refusals that write
// nothing, and the dialogs' own rules on their own; the analog channel
// switches of a hybrid recorder.
#include "remoteconfigfixture.h"
#include "support/hangguard.h"

#include "device/devicefacade.h"
#include "remoteconfig/framework/remotedeviceinfo.h"
#include "remoteconfig/framework/remotesetwidget.h"
#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/display/analogchpage.h"
#include "remoteconfig/display/ipcaddquick.h"
#include "remoteconfig/display/ipcamerapage.h"
#include "remoteconfig/display/ipcdialogs.h"
#include "remoteconfig/display/ipchannels.h"
#include "remoteconfig/remoteconfigdialogbase.h"
#include "support/testhome.h"
#include "support/toasts.h"
#include "widgets/dialog_base.h"
#include "widgets/model_msghelper.h"

#include <QComboBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <cstring>
#include <functional>

using namespace RemoteConfigTest;
using namespace IpChannels;

namespace {

// The name of a cell's icon is kept under Qt::UserRole, so tests compare names rather than
// pictures. A cell without an item gives an empty string.
QString iconOf(QTableWidget *table, int row, int column)
{
    QTableWidgetItem *item = table->item(row, column);
    return item ? item->data(Qt::UserRole).toString() : QString();
}

// A missing item and an item with empty text both give an empty string. Tests that need to know a
// row is unused check table->item() for null instead.
QString cell(QTableWidget *table, int row, int column)
{
    QTableWidgetItem *item = table->item(row, column);
    return item ? item->text() : QString();
}

// Sends a real mouse click to the centre of the cell, so the table's own click handling runs. A
// second click on a check cell takes the check off again.
void click(QTableWidget *table, int row, int column)
{
    QTableWidgetItem *item = table->item(row, column);
    if (!item) {
        // Empty cells take clicks too.
        item = new QTableWidgetItem;
        // Planting the item would emit the table's change signals, which a page could take for an
        // edit; the blocker keeps the click as the one event the page sees.
        const QSignalBlocker blocker(table);
        table->setItem(row, column, item);
    }
    // visualItemRect() is relative to the viewport, so a row that is scrolled out of sight has to
    // be brought in first or the click would land outside.
    table->scrollToItem(item);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualItemRect(item).center());
}

QByteArray ipRecord(int channel, const QByteArray &address, quint8 protocol = 1)
{
    QByteArray r(RecordSize, '\0');
    setNumber(&r, Size, 4, RecordSize);
    setNumber(&r, Channel, 4, channelWord(channel));
    setNumber(&r, Port, 4, 8000);
    setNumber(&r, Configured, 1, 1);
    setNumber(&r, Protocol, 1, protocol);
    setText(&r, Address, AddressWidth, address);
    const char mask[4] = {char(255), char(255), char(255), 0};
    r.replace(Netmask, 4, QByteArray(mask, 4));
    setText(&r, UserName, TextWidth, "admin");
    r[410] = char(0x5a); // a byte no one interprets
    return r;
}

// Answers the quick-add dialog: once its search has listed the cameras,
// the first rows (every row for -1) checked and Add pressed.
int addFound(Dialog_Base *d, int rows)
{
    // The Add button is enabled once the search has finished, so waiting for it replaces a fixed
    // delay. Other content, or a search that exceeds DeviceHangMs, is answered with cancel, and
    // the calling test then fails on its own checks.
    auto *quick = qobject_cast<IPCAddQuick *>(d->contentWidget());
    if (!quick ||
        !QTest::qWaitFor([quick] { return quick->addButton()->isEnabled(); }, DeviceHangMs))
        return int(RESULT_CANCEL);
    const int listed = quick->table()->rowCount();
    // A negative count means the whole list, and a larger count is cut to what was listed: with
    // two cameras found, -1 clicks rows 0 and 1, while 1 clicks row 0.
    for (int row = 0; row < (rows < 0 ? listed : qMin(rows, listed)); ++row)
        click(quick->table(), row, 0);
    quick->addButton()->click();
    return d->result();
}

// Gives addFound() the one-argument form that m_answer takes.
int addEveryFound(Dialog_Base *d)
{
    return addFound(d, -1);
}

// Looks a widget up by object name and type, which reaches the dialogs' private fields without
// accessors. The result is null unless both match, so the names used in these tests have to follow
// those the dialogs set.
template <typename T> T *child(QWidget *content, const char *name)
{
    return content->findChild<T *>(QLatin1String(name));
}

// Answers the add dialog with a camera typed in.
std::function<int(Dialog_Base *)> addCamera(const QString &address, quint16 port,
                                            const QString &password)
{
    // The arguments are captured by value because the function is stored in m_answer and runs
    // later, when the page opens its dialog and the caller's temporaries are gone.
    return [=](Dialog_Base *d) {
        QWidget *content = d->contentWidget();
        child<QLineEdit>(content, "m_pEditIP")->setText(address);
        child<QLineEdit>(content, "m_pEditPort")->setText(QString::number(port));
        child<QLineEdit>(content, "m_pEditName")->setText("admin");
        child<QLineEdit>(content, "m_pEditPwd")->setText(password);
        child<QPushButton>(content, "m_pBtnOK")->click();
        return d->result();
    };
}

} // namespace

class TestIpChannelPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void listsChannelsWithStates();
    void deleteThenAddBindsAFleetCamera();
    void hybridRowsAddressTheirOwnChannel();
    void highChannelWord();
    void refusedWriteKeepsTheList();
    void multiDeleteOverARequestsRoom();
    void quickAddAssignsFreeChannels();
    void quickAddCapacity();
    void quickAddByPoePorts();
    void capacityRule_data();
    void capacityRule();
    void editDialog_data();
    void editDialog();
    void addDialog_data();
    void addDialog();
    void quickAddWithoutDevice();
    void analogChannels();
    void analogChannelHoldsItsChannel();
    void analogChannelOffTakesACamera_data();
    void analogChannelOffTakesACamera();

private:
    IPCamera *openPage(RemoteConfigDialogBase &dialog);
    QByteArray record(const QString &device, int channel);

    DevsimFixture m_devsim;
    // Answers each dialog opened through Dialog_Base's exec hook and returns its result code.
    // While it is empty, dialogs are cancelled, so a test has to set it before the click that
    // opens one.
    std::function<int(Dialog_Base *)> m_answer;
    // Object names of the dialogs' contents, in the order they were opened. Tests clear it between
    // steps to check a single step.
    QStringList m_dialogs;
};

void TestIpChannelPage::initTestCase()
{
    initClient();
    ServiceSlot<Model_MsgHelper>::instance = new Model_MsgHelper(this);
    // Channel numbers in these options count from 0 while the table's labels count from 1:
    // offlineChannels 15 is the row labelled 16. The devices run for the whole test case, so what
    // one test writes is still there for the next.
    const QString error = startRemoteFleet(
        &m_devsim, {fleetDevice("nvr", "nvr", {{"channels", 16}, {"offlineChannels", QJsonArray{15}}}),
                    fleetDevice("big", "nvr", {{"channels", 40}}),
                    fleetDevice("hvr", "hybrid", {{"channels", 8}, {"analogChannels", 4}}),
                    // The same recorder of device type 6 (information byte 5).
                    fleetDevice("hvr6", "hybrid", {{"channels", 8}, {"analogChannels", 4},
                                                   {"infoBytes", QJsonObject{{"5", 6}}}}),
                    // Four POE ports (information byte 233).
                    fleetDevice("poe", "nvr", {{"channels", 8}, {"infoBytes", QJsonObject{{"233", 4}}}}),
                    // Found on the POE port of channel 3; found off the POE ports.
                    fleetDevice("cama", "camera", {{"poeChannel", 2}}),
                    fleetDevice("camb", "camera")});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Replaces the modal loop of the dialogs. The hook runs inside the click that opens the
    // dialog, so m_dialogs and the dialog's result can be checked as soon as click() returns.
    Dialog_Base::setExecHook([this](Dialog_Base *dialog) {
        // The name is noted before the answer is given, so a dialog that ends up cancelled is
        // recorded too.
        m_dialogs << (dialog->contentWidget() ? dialog->contentWidget()->objectName() : QString());
        return m_answer ? m_answer(dialog) : int(RESULT_CANCEL);
    });
}

void TestIpChannelPage::cleanupTestCase()
{
    // The hook captures this object, so it is taken out before the object goes away.
    Dialog_Base::setExecHook({});
    DevCleanup();
}

void TestIpChannelPage::init()
{
    // Runs before each test and data row. Left-over toasts have to go because tests search the
    // open toasts for a message, and one from an earlier test would satisfy them too early.
    m_answer = {};
    m_dialogs.clear();
    testsupport::closeToasts();
}

void TestIpChannelPage::cleanup()
{
    // A failed check leaves a test function at once, possibly while writes are still refused.
    // Lifting the refusal here for each recorder keeps one failure from spreading to the tests
    // that follow.
    for (const char *name : {"nvr", "big", "hvr", "hvr6", "poe"})
        QVERIFY(m_devsim.ok({{"cmd", "refuseWrites"}, {"device", name}, {"id", ParamId}, {"on", false}}));
}

// Brings page 1 to the front and returns it. The button is clicked just when another page is
// shown, since a network recorder already opens on this one. Null means the button is missing or
// unavailable, the click did not switch pages, or the page has another type.
IPCamera *TestIpChannelPage::openPage(RemoteConfigDialogBase &dialog)
{
    RemoteSetWidget *window = dialog.remoteSetWidget();
    if (window->shownIndex() != 1) {
        QPushButton *button = window->pageButton(1);
        if (!button || !window->buttonAvailable(1))
            return nullptr;
        button->click();
    }
    return window->shownIndex() == 1 ? qobject_cast<IPCamera *>(window->page(1)) : nullptr;
}

// Asks the emulator for the stored record instead of reading it through the client's session, so
// the tests see what the device really holds and not what the page believes. The channel is the
// record's index from 0; one past the end gives an empty array.
QByteArray TestIpChannelPage::record(const QString &device, int channel)
{
    const QJsonObject reply =
        m_devsim.command({{"cmd", "param"}, {"device", device}, {"id", ParamId}});
    const QJsonArray elements = reply.value("elements").toArray();
    if (channel >= elements.size())
        return {};
    return QByteArray::fromBase64(elements.at(channel).toString().toLatin1());
}

void TestIpChannelPage::listsChannelsWithStates()
{
    auto nvr = loggedIn(m_devsim, "nvr");
    QVERIFY(nvr);
    RemoteConfigDialogBase dialog(nvr.get());
    // A network recorder opens on its IP channels.
    QCOMPARE(dialog.remoteSetWidget()->shownIndex(), 1);
    IPCamera *page = openPage(dialog);
    QVERIFY(page);
    QTableWidget *table = page->table();
    QCOMPARE(table->rowCount(), 16);
    QCOMPARE(cell(table, 0, 1), text(1487) + "1");
    QCOMPARE(iconOf(table, 0, 2), QString("ipc_delete"));
    QCOMPARE(iconOf(table, 0, 3), QString("ipc_edit"));
    QCOMPARE(iconOf(table, 0, 4), QString("ipc_on"));
    QCOMPARE(cell(table, 0, 5), QString("127.0.0.1"));
    QCOMPARE(cell(table, 0, 6), QString("255.000.000.000"));
    QCOMPARE(cell(table, 0, 10), QString("Private2"));
    // Channel 16 is offline in the device; a click on its state says why.
    QCOMPARE(iconOf(table, 15, 4), QString("ipc_off"));
    // The dialog has to be on screen before cells are clicked, because click() works with the
    // laid-out positions of the table.
    dialog.show();
    click(table, 15, 4);
    QTRY_VERIFY(testsupport::toasted(2189));
    // A state change reaches the next read.
    QVERIFY(m_devsim.ok({{"cmd", "channelState"}, {"device", "nvr"}, {"channel", 15}, {"online", true}}));
    // The emulator changed the state without the client's part in it, and the page picks it up by
    // reading again.
    QCOMPARE(page->getParam(), 0);
    QCOMPARE(iconOf(table, 15, 4), QString("ipc_on"));
    // Puts the channel back offline, as the fleet was started, because the recorder is shared by
    // the later tests.
    QVERIFY(m_devsim.ok({{"cmd", "channelState"}, {"device", "nvr"}, {"channel", 15}, {"online", false}}));
}

void TestIpChannelPage::deleteThenAddBindsAFleetCamera()
{
    auto nvr = loggedIn(m_devsim, "nvr");
    QVERIFY(nvr);
    RemoteConfigDialogBase dialog(nvr.get());
    IPCamera *page = openPage(dialog);
    QVERIFY(page);
    dialog.show();
    QTableWidget *table = page->table();
    // Taken before the delete so that the freed record can be compared with the whole original.
    const QByteArray before = record("nvr", 3);

    // Delete: the confirmation, then the record freed and nothing else.
    m_answer = [](Dialog_Base *) { return int(RESULT_YES); };
    click(table, 3, 2);
    // The confirmation has already been answered when click() returns, so it is checked at once;
    // the refreshed list may come later and is waited for.
    QCOMPARE(m_dialogs, QStringList{"Widget_ConfirmBox"});
    QTRY_COMPARE(iconOf(table, 3, 2), QString("ipc_add"));
    // The expected record is the old one with just the Configured byte cleared. Address, user and
    // the rest stay in the device, although the table shows the freed row's address as empty.
    QByteArray freed = before;
    freed[Configured] = 0;
    QByteArray stored = record("nvr", 3);
    // The state byte belongs to the device and may change when the channel is freed, so it is
    // copied over before the two records are compared byte for byte.
    stored[State] = freed[State];
    QCOMPARE(stored, freed);
    QCOMPARE(cell(table, 3, 5), QString());

    // Add: the camera typed with leading zeros, the preset netmask.
    const quint16 cameraPort = m_devsim.port("camb");
    m_answer = addCamera("127.000.000.001", cameraPort, "cam-secret");
    // Forgets the confirmation box of the delete, so the next check sees the add dialog alone.
    m_dialogs.clear();
    click(table, 3, 2);
    QCOMPARE(m_dialogs, QStringList{"IPCAdd"});
    QTRY_COMPARE(iconOf(table, 3, 2), QString("ipc_delete"));
    const QByteArray added = record("nvr", 3);
    QCOMPARE(text(added, Address, AddressWidth), QString("127.0.0.1"));
    QCOMPARE(number(added, Port, 4), qint64(cameraPort));
    // Channel index 3 is stored as a single bit, 1 << 3 = 0x8.
    QCOMPARE(number(added, Channel, 4), qint64(0x8));
    QCOMPARE(paddedOctets(added, Netmask), QString("255.255.000.000"));
    QCOMPARE(text(added, Password, TextWidth), QString("cam-secret"));
    // A fleet camera on loopback: the channel comes online.
    QCOMPARE(iconOf(table, 3, 4), QString("ipc_on"));
    QCOMPARE(cell(table, 3, 5), QString("127.0.0.1"));
}

void TestIpChannelPage::hybridRowsAddressTheirOwnChannel()
{
    auto hvr = loggedIn(m_devsim, "hvr");
    QVERIFY(hvr);
    RemoteConfigDialogBase dialog(hvr.get());
    IPCamera *page = openPage(dialog);
    QVERIFY(page);
    dialog.show();
    QTableWidget *table = page->table();
    // Record 4 (the first IP channel) is row 0; rows past the list are empty.
    QCOMPARE(page->firstRecord(), 4);
    QCOMPARE(cell(table, 0, 1), text(1487) + "1");
    QCOMPARE(cell(table, 0, 8), QString("IPC-05"));
    // The table has more rows than the recorder has IP channels. With four in the list, row 4 has
    // no item at all.
    QVERIFY(!table->item(4, 0));

    // The row is labelled 1 but the dialog must show channel 5, from the record's own channel
    // word. If it shows something else the answer is cancel, the port stays unchanged, and the
    // check after the click fails.
    m_answer = [](Dialog_Base *d) {
        QWidget *content = d->contentWidget();
        // The record's channel word 0x10 shows channel 5.
        if (child<QLineEdit>(content, "m_pEditChannel")->text() != text(1487) + "5")
            return int(RESULT_CANCEL);
        child<QLineEdit>(content, "m_pEditPort")->setText("8123");
        child<QPushButton>(content, "m_pBtnOK")->click();
        return d->result();
    };
    click(table, 0, 3);
    QCOMPARE(m_dialogs, QStringList{"IPCEdit"});
    QTRY_COMPARE(cell(table, 0, 7), QString("8123"));
    const QByteArray r = record("hvr", 4);
    QCOMPARE(number(r, Port, 4), qint64(8123));
    // The word must still be 1 << 4 = 0x10 after the edit; 0x1 would mean that the row number had
    // been sent.
    QCOMPARE(number(r, Channel, 4), qint64(0x10));
    // The analog records stay as they were.
    QCOMPARE(number(record("hvr", 0), Configured, 1), qint64(0));
}

void TestIpChannelPage::highChannelWord()
{
    auto big = loggedIn(m_devsim, "big");
    QVERIFY(big);
    RemoteConfigDialogBase dialog(big.get());
    IPCamera *page = openPage(dialog);
    QVERIFY(page);
    dialog.show();
    // Forty channels are more than a 32-bit word has bits, so the rows past 32 need another form
    // of the channel word.
    QCOMPARE(page->table()->rowCount(), 40);
    m_answer = [](Dialog_Base *) { return int(RESULT_YES); };
    click(page->table(), 35, 2);
    QTRY_COMPARE(iconOf(page->table(), 35, 2), QString("ipc_add"));
    const QByteArray r = record("big", 35);
    // Index 35 has no bit of its own, so the word carries the number itself under an upper half of
    // ones: 0xFFFF0000 + 0x23 = 0xFFFF0023. The cast compares it as an unsigned 32-bit value.
    QCOMPARE(quint32(number(r, Channel, 4)), 0xFFFF0023u);
    QCOMPARE(number(r, Configured, 1), qint64(0));
    // Channel 34 untouched.
    QCOMPARE(number(record("big", 34), Configured, 1), qint64(1));
}

void TestIpChannelPage::refusedWriteKeepsTheList()
{
    auto nvr = loggedIn(m_devsim, "nvr");
    QVERIFY(nvr);
    RemoteConfigDialogBase dialog(nvr.get());
    IPCamera *page = openPage(dialog);
    QVERIFY(page);
    dialog.show();
    // The refusal covers this one parameter, so reading the list and opening the dialog still work
    // and just the write fails.
    QVERIFY(m_devsim.ok({{"cmd", "refuseWrites"}, {"device", "nvr"}, {"id", ParamId}, {"on", true}}));
    const QByteArray before = record("nvr", 5);
    m_answer = [](Dialog_Base *d) {
        QWidget *content = d->contentWidget();
        child<QLineEdit>(content, "m_pEditPort")->setText("8555");
        child<QPushButton>(content, "m_pBtnOK")->click();
        return d->result();
    };
    click(page->table(), 5, 3);
    QCOMPARE(m_dialogs, QStringList{"IPCEdit"});
    QCOMPARE(record("nvr", 5), before);
    // The table must go on showing the device's port and not the 8555 that was typed, because the
    // write did not go through.
    QCOMPARE(cell(page->table(), 5, 7), QString::number(number(before, Port, 4)));
    // The failed edit is still what Save would send.
    QCOMPARE(page->setParam(), 1);
    QVERIFY(m_devsim.ok({{"cmd", "refuseWrites"}, {"device", "nvr"}, {"id", ParamId}, {"on", false}}));
    // With the refusal lifted the kept edit is sent without opening the dialog again, and port
    // 8555 reaches the record. setParam() returns 0 on success and 1 on failure.
    QCOMPARE(page->setParam(), 0);
    QCOMPARE(number(record("nvr", 5), Port, 4), qint64(8555));
    // Written once: a second Save sends nothing more.
    QCOMPARE(page->setParam(), 0);
}

void TestIpChannelPage::multiDeleteOverARequestsRoom()
{
    auto big = loggedIn(m_devsim, "big");
    QVERIFY(big);
    RemoteConfigDialogBase dialog(big.get());
    IPCamera *page = openPage(dialog);
    QVERIFY(page);
    dialog.show();
    QTableWidget *table = page->table();
    // 33 rows checked: refused whole, nothing written, the checks cleared.
    for (int row = 0; row < 33; ++row)
        click(table, row, 0);
    // Confirms that the 33rd click took effect, since with 32 rows checked the request would not
    // be over its limit.
    QVERIFY(page->rowChecked(32));
    page->deleteButton()->click();
    // No answer is set in this test, so a dialog would be cancelled. The refusal is expected as a
    // toast, and the second delete further down goes through without a confirmation.
    QTRY_VERIFY(!testsupport::toasts().isEmpty());
    QVERIFY(!page->rowChecked(0));
    QCOMPARE(table->item(0, 0)->checkState(), Qt::Unchecked);
    // The first and the last checked channel stand for the batch: a request cut to 32 records
    // would have freed channel 0.
    for (int channel : {0, 32})
        QCOMPARE(number(record("big", channel), Configured, 1), qint64(1));
    // Two rows, one clicked twice (unchecked again): only the other goes.
    for (int row : {6, 7, 8, 6})
        click(table, row, 0);
    QVERIFY(!page->rowChecked(6));
    page->deleteButton()->click();
    // Rows 7 and 8 go in one request, so once row 8 shows the add icon row 7 can be checked
    // without another wait.
    QTRY_COMPARE(iconOf(table, 8, 2), QString("ipc_add"));
    QCOMPARE(iconOf(table, 7, 2), QString("ipc_add"));
    QCOMPARE(iconOf(table, 6, 2), QString("ipc_delete"));
    QCOMPARE(number(record("big", 7), Configured, 1), qint64(0));
    QCOMPARE(number(record("big", 6), Configured, 1), qint64(1));
}

void TestIpChannelPage::quickAddAssignsFreeChannels()
{
    auto nvr = loggedIn(m_devsim, "nvr");
    QVERIFY(nvr);
    RemoteConfigDialogBase dialog(nvr.get());
    IPCamera *page = openPage(dialog);
    QVERIFY(page);
    dialog.show();
    QTableWidget *table = page->table();
    // Channels 2 and 3 freed first.
    for (int row : {1, 2})
        click(table, row, 0);
    page->deleteButton()->click();
    // Waits for the freed rows to show in the list, because the quick add picks its channels from
    // what the page knows to be free.
    QTRY_COMPARE(iconOf(table, 2, 2), QString("ipc_add"));
    QCOMPARE(iconOf(table, 1, 2), QString("ipc_add"));
    table->clearSelection();

    const quint16 portA = m_devsim.port("cama");
    const quint16 portB = m_devsim.port("camb");
    int listed = -1;
    // Written out instead of using addFound() because this answer also types a password and keeps
    // the number of cameras the search listed.
    m_answer = [&listed](Dialog_Base *d) {
        auto *quick = qobject_cast<IPCAddQuick *>(d->contentWidget());
        if (!quick)
            return int(RESULT_CANCEL);
        // The search runs once the dialog is shown.
        if (!QTest::qWaitFor([quick] { return quick->addButton()->isEnabled(); }, DeviceHangMs))
            return int(RESULT_CANCEL);
        listed = quick->table()->rowCount();
        for (int row = 0; row < listed; ++row)
            click(quick->table(), row, 0);
        child<QLineEdit>(quick, "m_pEditPassword")->setText("both");
        quick->addButton()->click();
        return d->result();
    };
    page->quickAddButton()->click();
    // The dialog was answered inside the click above, so the count is final here; it is still -1
    // if the content was not the quick-add dialog.
    QCOMPARE(listed, 2);
    QTRY_COMPARE(iconOf(table, 1, 2), QString("ipc_delete"));
    QCOMPARE(iconOf(table, 2, 2), QString("ipc_delete"));
    QList<qint64> ports;
    for (int channel : {1, 2}) {
        const QByteArray r = record("nvr", channel);
        // The first free channels are taken in ascending order, and each record carries its own
        // bit: channel 1 gives 0x2, channel 2 gives 0x4.
        QCOMPARE(number(r, Channel, 4), qint64(1) << channel);
        // The answer typed just a password, so the user name comes from the dialog itself.
        QCOMPARE(text(r, UserName, TextWidth), QString("admin"));
        QCOMPARE(text(r, Password, TextWidth), QString("both"));
        QCOMPARE(text(r, Address, AddressWidth), QString("127.0.0.1"));
        ports << number(r, Port, 4);
    }
    // Checks the order as well as the set: the first listed camera gets the lower channel. Camera
    // cama sits on a POE port, but this recorder is set up without POE ports, so the port does not
    // steer it.
    QCOMPARE(ports, (QList<qint64>{portA, portB}));
    QCOMPARE(cell(table, 1, 8), QString("cama"));
    QCOMPARE(iconOf(table, 1, 4), QString("ipc_on"));
}

void TestIpChannelPage::quickAddCapacity()
{
    // One free channel, two cameras checked: nothing written.
    auto nvr = loggedIn(m_devsim, "nvr");
    // The count relies on the earlier tests having bound again the channels they freed on this
    // recorder. With another channel left free, both cameras would fit and no refusal would come.
    QVERIFY(nvr);
    RemoteConfigDialogBase dialog(nvr.get());
    IPCamera *page = openPage(dialog);
    QVERIFY(page);
    dialog.show();
    m_answer = [](Dialog_Base *) { return int(RESULT_YES); };
    click(page->table(), 9, 2);
    QTRY_COMPARE(iconOf(page->table(), 9, 2), QString("ipc_add"));
    m_answer = addEveryFound;
    page->quickAddButton()->click();
    QTRY_VERIFY(testsupport::toasts().contains("Add too much IPCamera!"));
    // One camera would have fitted, yet the selection is refused whole, so the free channel stays
    // free.
    QCOMPARE(number(record("nvr", 9), Configured, 1), qint64(0));
}

// A camera on a POE port takes that port's channel; one off the POE ports
// the first free channel past them.
void TestIpChannelPage::quickAddByPoePorts()
{
    // Ports one to four serve channel indexes 0 to 3. With 1, 2 and 5 freed, cama on port index 2
    // goes to 2, and camb, which is on no port, searches from index 4 and finds 5.
    auto poe = loggedIn(m_devsim, "poe");
    QVERIFY(poe);
    RemoteConfigDialogBase dialog(poe.get());
    IPCamera *page = openPage(dialog);
    QVERIFY(page);
    dialog.show();
    QTableWidget *table = page->table();
    for (int row : {1, 2, 5})
        click(table, row, 0);
    page->deleteButton()->click();
    QTRY_COMPARE(iconOf(table, 5, 2), QString("ipc_add"));
    QCOMPARE(iconOf(table, 2, 2), QString("ipc_add"));
    table->clearSelection();
    m_answer = addEveryFound;
    page->quickAddButton()->click();
    QTRY_COMPARE(iconOf(table, 5, 2), QString("ipc_delete"));
    QCOMPARE(iconOf(table, 2, 2), QString("ipc_delete"));
    // Channel 2 is below the POE ports and nothing off them may take it.
    QCOMPARE(iconOf(table, 1, 2), QString("ipc_add"));
    const QByteArray onPort = record("poe", 2);
    QCOMPARE(number(onPort, Channel, 4), qint64(0x4));
    QCOMPARE(number(onPort, Port, 4), qint64(m_devsim.port("cama")));
    // Byte 408 is 1 for the camera found on a port and 0 for the other one below. Byte 409 holds
    // the same index as the camera's poeChannel, 2.
    QCOMPARE(number(onPort, 408, 1), qint64(1));
    QCOMPARE(number(onPort, 409, 1), qint64(2));
    const QByteArray offPorts = record("poe", 5);
    // Index 5 gives 1 << 5 = 0x20.
    QCOMPARE(number(offPorts, Channel, 4), qint64(0x20));
    QCOMPARE(number(offPorts, Port, 4), qint64(m_devsim.port("camb")));
    QCOMPARE(number(offPorts, 408, 1), qint64(0));
}

// For type 6 the cameras in use, the analog channels switched on and the cameras to add may come
// to 16 at most: 4 + 4 + 8 = 16 fits, 4 + 4 + 9 = 17 does not. For type 3 the analog count is left
// out, so 4 + 12 = 16 fits even with four analog channels on.
void TestIpChannelPage::capacityRule_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("inUse");
    QTest::addColumn<int>("analogOn");
    QTest::addColumn<int>("adding");
    QTest::addColumn<bool>("fitsIn");
    // 16 channels throughout; an analog channel switched on takes one.
    QTest::newRow("type 6, analog off, one free") << 6 << 15 << 0 << 1 << true;
    QTest::newRow("type 6, analog off, full") << 6 << 16 << 0 << 1 << false;
    QTest::newRow("type 6, 4 analog on, room for 8") << 6 << 4 << 4 << 8 << true;
    QTest::newRow("type 6, 4 analog on, one too many") << 6 << 4 << 4 << 9 << false;
    QTest::newRow("type 6, 12 cameras, 4 analog on: full") << 6 << 12 << 4 << 1 << false;
    QTest::newRow("type 6, 12 cameras, one analog off: one fits") << 6 << 12 << 3 << 1 << true;
    QTest::newRow("type 6, 12 cameras, one analog off: not two") << 6 << 12 << 3 << 2 << false;
    QTest::newRow("type 3 ignores analog channels") << 3 << 4 << 4 << 12 << true;
    QTest::newRow("type 3, more than free") << 3 << 4 << 0 << 13 << false;
}

void TestIpChannelPage::capacityRule()
{
    QFETCH(int, type);
    QFETCH(int, inUse);
    QFETCH(int, analogOn);
    QFETCH(int, adding);
    QFETCH(bool, fitsIn);
    // A single add and a quick add of one camera agree: both ask this rule.
    QCOMPARE(fits(type, 16, inUse, analogOn, adding), fitsIn);
}

// An empty address or netmask means the field is left as the dialog filled it. Where the input is
// refused, the expected record is empty because the dialog gives no result.
void TestIpChannelPage::editDialog_data()
{
    QTest::addColumn<QByteArray>("edited");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("netmask");
    QTest::addColumn<int>("protocolRow"); // -1: untouched
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray base = ipRecord(4, "127.0.0.20");
    // OK without a change must return the record byte for byte, including byte 410, which the
    // dialog has no field for.
    QTest::newRow("unchanged") << base << QString() << QString() << -1 << true << base;
    // Text 1768: the typed address is another form of one the list holds.
    QTest::newRow("same address with leading zeros")
        << base << "127.0.0.020" << QString() << -1 << false << QByteArray();
    QTest::newRow("a host name") << base << "camera1" << QString() << -1 << false << QByteArray();
    QTest::newRow("five parts") << base << "127.0.0.1.9" << QString() << -1 << false << QByteArray();
    QTest::newRow("three-part netmask") << base << QString() << "255.255.255" << -1 << false
                                        << QByteArray();
    QByteArray other = base;
    setText(&other, Address, AddressWidth, "127.0.0.21");
    QTest::newRow("another address, normalised")
        << base << "127.000.0.21" << QString() << -1 << true << other;
    QByteArray alias7 = base;
    alias7[AliasPosition] = 7;
    QTest::newRow("alias position 7 kept") << alias7 << QString() << QString() << -1 << true << alias7;
    // These protocol values must come back unchanged when the user does not touch the box, even if
    // the dialog shows something else for them.
    for (quint8 protocol : {8, 10}) {
        const QByteArray foreign = ipRecord(4, "127.0.0.20", protocol);
        QTest::addRow("protocol %d kept", protocol)
            << foreign << QString() << QString() << -1 << true << foreign;
    }
    // The box row and the stored value differ by one: choosing row 8 stores protocol 9.
    QByteArray chosen = ipRecord(4, "127.0.0.20", 8);
    chosen[Protocol] = 9;
    QTest::newRow("protocol chosen is stored")
        << ipRecord(4, "127.0.0.20", 8) << QString() << QString() << 8 << true << chosen;
}

void TestIpChannelPage::editDialog()
{
    QFETCH(QByteArray, edited);
    QFETCH(QString, address);
    QFETCH(QString, netmask);
    QFETCH(int, protocolRow);
    QFETCH(bool, accepted);
    QFETCH(QByteArray, expected);
    auto *content = new IPCEdit(edited);
    content->setList({edited, ipRecord(5, "127.0.0.30")});
    Dialog_Base dialog(content, QString());
    dialog.show();
    if (!address.isEmpty())
        child<QLineEdit>(content, "m_pEditIP")->setText(address);
    if (!netmask.isEmpty())
        child<QLineEdit>(content, "m_pEditNetmask")->setText(netmask);
    if (protocolRow >= 0) {
        auto *box = child<QComboBox>(content, "m_pComProtocol");
        box->setCurrentIndex(protocolRow);
        // setCurrentIndex() does not emit activated(), which Qt sends for a choice made by the
        // user. It is emitted by hand so that the dialog treats the row as chosen.
        emit box->activated(protocolRow);
    }
    child<QPushButton>(content, "m_pBtnOK")->click();
    // A result object exists just when the dialog accepted the input. On a refusal it is null and
    // the dialog stays open for the user to correct the field.
    auto *result = qobject_cast<IpChannelResult *>(dialog.resultObject());
    QCOMPARE(result != nullptr, accepted);
    if (result)
        QCOMPARE(result->record, expected);
    else
        QVERIFY(dialog.isVisible());
    // Compares in both directions: the duplicate message must appear for the address with leading
    // zeros and must not appear in the other cases.
    QCOMPARE(testsupport::toasted(1768), address == QLatin1String("127.0.0.020"));
}

// An empty netmask leaves the dialog's preset in place. The refused cases each spoil a single
// field, so a failure points to the check that is missing.
void TestIpChannelPage::addDialog_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("netmask");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("preset netmask") << "127.0.0.7" << QString() << "admin" << true;
    QTest::newRow("empty address") << QString() << QString() << "admin" << false;
    QTest::newRow("no user name") << "127.0.0.7" << QString() << QString() << false;
    QTest::newRow("three parts") << "127.0.7" << QString() << "admin" << false;
    QTest::newRow("part above 255") << "127.0.0.256" << QString() << "admin" << false;
    QTest::newRow("bad netmask") << "127.0.0.7" << "255.255.0.0.9" << "admin" << false;
}

void TestIpChannelPage::addDialog()
{
    QFETCH(QString, address);
    QFETCH(QString, netmask);
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    auto *content = new IPCAdd;
    Dialog_Base dialog(content, QString());
    dialog.show();
    child<QLineEdit>(content, "m_pEditIP")->setText(address);
    child<QLineEdit>(content, "m_pEditPort")->setText("8000");
    child<QLineEdit>(content, "m_pEditName")->setText(name);
    // This field's object name differs from the one in the edit dialog, m_pEditNetmask, so the two
    // tests cannot share the lookup.
    if (!netmask.isEmpty())
        child<QLineEdit>(content, "m_pNetmask")->setText(netmask);
    child<QPushButton>(content, "m_pBtnOK")->click();
    auto *result = qobject_cast<IpChannelResult *>(dialog.resultObject());
    QCOMPARE(result != nullptr, accepted);
    if (!result)
        return;
    // The expected record starts as zeros and receives the typed fields and the preset netmask.
    // Size, channel word and the configured mark stay 0: the dialog does not know which channel
    // the camera is for.
    QByteArray expected(RecordSize, '\0');
    setText(&expected, Address, AddressWidth, address.toLatin1());
    const char mask[4] = {char(255), char(255), 0, 0};
    expected.replace(Netmask, 4, QByteArray(mask, 4));
    setNumber(&expected, Port, 4, 8000);
    setText(&expected, UserName, TextWidth, name.toLatin1());
    QCOMPARE(result->record, expected);
}

void TestIpChannelPage::quickAddWithoutDevice()
{
    // A dialog whose search cannot reach a device stays disabled and writes
    // nothing.
    RemoteDeviceInfo info;
    // The null argument stands in for a session, so the search has nothing to ask and has to fail
    // cleanly rather than wait.
    auto *quick = new IPCAddQuick(nullptr, &info);
    Dialog_Base dialog(quick, QString());
    IPCAddQuick::Context context;
    // Eight channels with index 4 in use leave room for a camera, so a full recorder cannot be the
    // reason that nothing is written.
    context.inUse = QVector<bool>(8, false);
    context.inUse[4] = true;
    context.channelCount = 8;
    context.poeChannels = 4;
    context.deviceType = 3;
    quick->setContext(context);
    // Without a session the search fails and the content stays disabled.
    QCOMPARE(quick->search(), 1);
    QVERIFY(!quick->isEnabled());
    QCOMPARE(quick->addChecked(), 1); // no row checked: nothing to write
}

void TestIpChannelPage::analogChannels()
{
    // A planted name that fills its 20 bytes, and a switch of 2.
    QJsonObject reply = m_devsim.command({{"cmd", "param"}, {"device", "hvr"}, {"id", AnalogParamId}});
    QJsonArray elements = reply.value("elements").toArray();
    QCOMPARE(elements.size(), 4);
    QByteArray first = QByteArray::fromBase64(elements.at(0).toString().toLatin1());
    // The name fills its 20 bytes at offset 8 with no NUL after it, so the page has to stop at the
    // field's width and not run into the bytes behind.
    first.replace(8, 20, QByteArray("Gate camera number 1"));
    first[AnalogEnable] = 2;
    first[95] = 0x33; // beyond the switch: goes back as read
    elements.replace(0, QString::fromLatin1(first.toBase64()));
    QVERIFY(m_devsim.ok({{"cmd", "param"}, {"device", "hvr"}, {"id", AnalogParamId},
                         {"elements", elements}}));

    auto hvr = loggedIn(m_devsim, "hvr");
    QVERIFY(hvr);
    RemoteConfigDialogBase dialog(hvr.get());
    RemoteSetWidget *window = dialog.remoteSetWidget();
    QVERIFY(window->buttonAvailable(48));
    window->pageButton(48)->click();
    QCOMPARE(window->shownIndex(), 48);
    auto *page = qobject_cast<AnalogCh *>(window->page(48));
    QVERIFY(page);
    dialog.show();
    QCOMPARE(page->table()->rowCount(), 4);
    QCOMPARE(cell(page->table(), 0, 1), QString("Gate camera number 1"));
    QCOMPARE(cell(page->table(), 0, 2), text(1494));
    // The planted switch value 2 counts as on: a value other than 0 checks the box.
    QVERIFY(page->channelBox(0)->isChecked());
    // There are more boxes than this recorder has analog channels. The fourth is visible and the
    // fifth exists but stays hidden.
    QVERIFY(page->channelBox(3)->isVisible());
    QVERIFY(!page->channelBox(4)->isVisible());
    // Channel 4 switched off by the user (the pointer over the box) and saved.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(page->channelBox(3), &enter);
    page->channelBox(3)->click();
    QTRY_VERIFY(window->saveButton()->isEnabled());
    window->saveButton()->click();
    // Asks the emulator anew at each call, so QTRY_COMPARE can poll it until the save has arrived.
    const auto saved = [this](int channel) {
        const QJsonObject r = m_devsim.command({{"cmd", "param"}, {"device", "hvr"}, {"id", AnalogParamId}});
        return QByteArray::fromBase64(r.value("elements").toArray().at(channel).toString().toLatin1());
    };
    QTRY_COMPARE(int(saved(3).at(AnalogEnable)), 0);
    // Channel 1 was not edited but is written along with channel 4. Its switch goes back as 1
    // instead of 2, while the full-width name and byte 95 must return as they were read.
    const QByteArray saved0 = saved(0);
    QByteArray expected0 = first;
    expected0[AnalogEnable] = 1;
    QCOMPARE(saved0, expected0);
}

// A hybrid recorder's analog channel switched on keeps cameras off its
// channel; switched off, a camera may be bound there.
void TestIpChannelPage::analogChannelHoldsItsChannel()
{
    // Changes the switch of the fourth analog channel through the emulator, past the client, so
    // the test controls exactly what the device holds when the camera is written.
    const auto setAnalog = [this](bool on) {
        QJsonObject reply =
            m_devsim.command({{"cmd", "param"}, {"device", "hvr"}, {"id", AnalogParamId}});
        QJsonArray elements = reply.value("elements").toArray();
        QByteArray r = QByteArray::fromBase64(elements.at(3).toString().toLatin1());
        r[AnalogEnable] = on ? 1 : 0;
        elements.replace(3, QString::fromLatin1(r.toBase64()));
        return m_devsim.ok(
            {{"cmd", "param"}, {"device", "hvr"}, {"id", AnalogParamId}, {"elements", elements}});
    };
    auto hvr = loggedIn(m_devsim, "hvr");
    QVERIFY(hvr);
    const QByteArray before = record("hvr", 3);
    const QByteArray camera = ipRecord(3, "127.0.0.1");
    ParamSetRequest request;
    // Zeroing the request first leaves the fields that are not set below at null or 0 instead of
    // stack contents.
    std::memset(&request, 0, sizeof request);
    request.paramId = ParamId;
    request.elements = camera.constData();
    request.elementCount = 1;
    QVERIFY(setAnalog(true));
    // The same request is sent twice with nothing but the switch changed in between, so the
    // refusal here and the success below can come from the switch alone.
    QVERIFY(DevSetParam(hvr->getSession(), &request) != 0);
    QCOMPARE(record("hvr", 3), before);
    QVERIFY(setAnalog(false));
    QCOMPARE(DevSetParam(hvr->getSession(), &request), 0);
    QCOMPARE(number(record("hvr", 3), Configured, 1), qint64(1));
    QCOMPARE(number(record("hvr", 3), Channel, 4), qint64(0x8));
    // Freed again, so the channel's switch may come back on.
    QByteArray freed = camera;
    freed[Configured] = 0;
    // The request holds a pointer to the record, not a copy, so it has to be pointed at the freed
    // version before it is sent again.
    request.elements = freed.constData();
    QCOMPARE(DevSetParam(hvr->getSession(), &request), 0);
    QVERIFY(setAnalog(true));
}

// Switching a hybrid recorder's analog channel off frees its channel for
// one camera: the table offers it as a free row after the IP channels, and
// a single add or a quick add binds the camera to the analog channel's own
// record, on a recorder of type 6 (whose rule counts the analog channels)
// as on the others. Switched on again, the channel would hold both: the
// device refuses.
void TestIpChannelPage::analogChannelOffTakesACamera_data()
{
    // Both recorders run both ways of adding. The second row on a device finds the camera bound by
    // the first, which is why the test begins by writing the starting state itself.
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("quick");
    QTest::newRow("hybrid, single add") << "hvr" << false;
    QTest::newRow("hybrid, quick add") << "hvr" << true;
    QTest::newRow("type 6 hybrid, single add") << "hvr6" << false;
    QTest::newRow("type 6 hybrid, quick add") << "hvr6" << true;
}

void TestIpChannelPage::analogChannelOffTakesACamera()
{
    QFETCH(QString, device);
    QFETCH(bool, quick);
    const auto elements = [this, &device](int id) {
        return m_devsim.command({{"cmd", "param"}, {"device", device}, {"id", id}})
            .value("elements")
            .toArray();
    };
    const auto element = [&elements](int id, int n) {
        return QByteArray::fromBase64(elements(id).at(n).toString().toLatin1());
    };
    // Every analog channel on, the IP channels bound: no room.
    QJsonArray analog = elements(AnalogParamId);
    QCOMPARE(analog.size(), 4);
    for (int ch = 0; ch < 4; ++ch) {
        QByteArray r = QByteArray::fromBase64(analog.at(ch).toString().toLatin1());
        r[AnalogEnable] = 1;
        analog.replace(ch, QString::fromLatin1(r.toBase64()));
    }
    QJsonArray cameras = elements(ParamId);
    QByteArray fourth = QByteArray::fromBase64(cameras.at(3).toString().toLatin1());
    fourth[Configured] = 0;
    cameras.replace(3, QString::fromLatin1(fourth.toBase64()));
    for (const auto &[id, list] : {std::pair{AnalogParamId, analog}, std::pair{ParamId, cameras}})
        QVERIFY(m_devsim.ok(
            {{"cmd", "param"}, {"device", device}, {"id", id}, {"elements", list}}));

    auto hvr = loggedIn(m_devsim, device);
    QVERIFY(hvr);
    {
        // The inner block closes this dialog before the next one is opened, so the second dialog
        // reads the changed analog switches from the device afresh.
        RemoteConfigDialogBase dialog(hvr.get());
        IPCamera *page = openPage(dialog);
        QVERIFY(page);
        // The plain hybrid reports type 0 and hvr6 reports 6, which confirms that both branches of
        // the capacity rule are covered.
        QCOMPARE(page->deviceType(), device == QLatin1String("hvr6") ? 6 : 0);
        // While the fourth analog channel is on, the list ends after its four IP channels and
        // offers no free row.
        QVERIFY(!page->table()->item(4, 0));
        // The user switches analog channel 4 off and saves.
        RemoteSetWidget *window = dialog.remoteSetWidget();
        window->pageButton(48)->click();
        auto *analogPage = qobject_cast<AnalogCh *>(window->page(48));
        QVERIFY(analogPage);
        dialog.show();
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(analogPage->channelBox(3), &enter);
        analogPage->channelBox(3)->click();
        QTRY_VERIFY(window->saveButton()->isEnabled());
        window->saveButton()->click();
        // The save is waited for in the device itself, because the next dialog decides from the
        // stored switch whether to offer the extra row.
        QTRY_COMPARE(int(element(AnalogParamId, 3).at(AnalogEnable)), 0);
    }

    RemoteConfigDialogBase dialog(hvr.get());
    IPCamera *page = openPage(dialog);
    QVERIFY(page);
    dialog.show();
    QTableWidget *table = page->table();
    // One more row, free, after the four IP channels; none after it.
    QCOMPARE(cell(table, 4, 1), text(1487) + "5");
    QCOMPARE(iconOf(table, 4, 2), QString("ipc_add"));
    QVERIFY(!table->item(5, 0));
    if (quick) {
        // Room for one camera, not for both found.
        m_answer = addEveryFound;
        page->quickAddButton()->click();
        QTRY_VERIFY(testsupport::toasts().contains("Add too much IPCamera!"));
        QCOMPARE(number(element(ParamId, 3), Configured, 1), qint64(0));
        // With one camera chosen the same free channel is enough, which shows that the refusal
        // before came from the number of cameras and left nothing behind.
        m_answer = [](Dialog_Base *d) { return addFound(d, 1); };
        page->quickAddButton()->click();
    } else {
        m_answer = addCamera("127.0.0.1", m_devsim.port("camb"), "cam-secret");
        click(table, 4, 2);
    }
    QTRY_COMPARE(iconOf(table, 4, 2), QString("ipc_delete"));
    const QByteArray bound = element(ParamId, 3);
    QCOMPARE(number(bound, Configured, 1), qint64(1));
    // The camera has to land on the analog channel's own record, index 3 with the word 1 << 3 =
    // 0x8, and not on index 4, the number of its row.
    QCOMPARE(number(bound, Channel, 4), qint64(0x8));
    QCOMPARE(text(bound, Address, AddressWidth), QString("127.0.0.1"));
    QCOMPARE(cell(table, 4, 5), QString("127.0.0.1"));
    // The extra row was the last free one. After the add no row may offer another, or a second
    // camera could be sent to a full recorder.
    for (int row = 0; row < table->rowCount(); ++row)
        QVERIFY2(iconOf(table, row, 2) != QLatin1String("ipc_add"),
                 qPrintable(QString::number(row)));

    // The analog channel cannot come back on over the camera.
    QByteArray on;
    // The four records are joined into one buffer because the request takes a single pointer and a
    // count. The buffer has to stay alive until DevSetParam returns.
    for (int ch = 0; ch < 4; ++ch) {
        QByteArray r = element(AnalogParamId, ch);
        r[AnalogEnable] = 1;
        on += r;
    }
    ParamSetRequest request;
    std::memset(&request, 0, sizeof request);
    request.paramId = AnalogParamId;
    request.elements = on.constData();
    request.elementCount = 4;
    QVERIFY(DevSetParam(hvr->getSession(), &request) != 0);
    // A non-zero return alone would not rule out a partial write, so the stored switch is checked
    // to be still off.
    QCOMPARE(int(element(AnalogParamId, 3).at(AnalogEnable)), 0);
}

OCELLUS_TEST_MAIN(TestIpChannelPage)
#include "tst_ipchannelpage.moc"
