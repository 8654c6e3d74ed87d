// The zero channel page and the record and channel status tables against
// emulated recorders: the zero channel's record round-trips byte for byte
// with one channel per view cell, values the lists cannot show are kept,
// Default reads the factory record, switching the zero channel on or off
// corrects the client's channel count; the status tables name channels by
// their position, leave out records marked invalid and never write.
#include "support/testhome.h"
#include "remoteconfigfixture.h"

#include "core/serviceslot.h"
#include "data/dataservices.h"
#include "core/settings.h"
#include "data/ludevicesmodel.h"
#include "data/luuser.h"
#include "device/configrecords.h"
#include "device/devicefacade.h"
#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/remotesetwidget.h"
#include "remoteconfig/remoteconfigdialogbase.h"
#include "remoteconfig/system/channelstatuspages.h"
#include "remoteconfig/device/zerochannelpage.h"
#include "widgets/dialog_base.h"

#include <QFrame>
#include <QGroupBox>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QtEndian>
#include <QTest>

#include <cstddef>
#include <cstring>

using namespace RemoteConfigTest;

namespace {

// The first three are page positions in the settings window, as open() passes them to pageButton()
// and page(); the last is an edition flag number for Settings, not a page position.
constexpr int ZeroChannelIndex = 51;
constexpr int RecordInfoIndex = 52;
constexpr int ChannelInfoIndex = 53;
constexpr int EditionZeroChannel = 44;

// Checks a group box as a click on its title does.
void toggle(QGroupBox *box, bool on)
{
    // setChecked() alone makes QGroupBox emit toggled() but not clicked(), so clicked() is emitted
    // by hand for slots that listen only to the user's action.
    box->setChecked(on);
    emit box->clicked(on);
}

// Bytes beyond the struct are dropped and a short input leaves the rest of the record zero, so the
// copy never reads or writes out of bounds.
ZeroChannelParam zeroRecord(const QByteArray &bytes)
{
    ZeroChannelParam r;
    std::memset(&r, 0, sizeof r);
    std::memcpy(&r, bytes.constData(), qMin(sizeof r, size_t(bytes.size())));
    return r;
}

// The explicit size keeps zero bytes inside the record, and the array owns its copy, so the struct
// may be changed or go away afterwards.
QByteArray bytesOf(const void *data, size_t size)
{
    return QByteArray(static_cast<const char *>(data), qsizetype(size));
}

} // namespace

// The test functions share one running fleet and one login per device. init() puts back only the
// zero channel record of "dvr"; a test that changes other records or takes a device out of the map
// has to restore them itself, as the scope guards below do.
class TestZeroChannelPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void roundTripOneChannelPerCell();
    void valuesTheListsCannotShowAreKept_data();
    void valuesTheListsCannotShowAreKept();
    void defaultReadsTheFactoryRecord();
    void splitPictureLayout_data();
    void splitPictureLayout();
    void switchingCorrectsTheChannelCount();
    void channelInfoRows();
    void recordInfoPlantedRecords();
    void failedQueryDisablesTheTable();

private:
    QByteArray head(const QString &device, int id);
    QList<QByteArray> elements(const QString &device, int id);
    void plantHead(const QString &device, int id, const QByteArray &bytes);
    void plantElements(const QString &device, int id, const QList<QByteArray> &records);
    // Null means that the page could not be reached: no button, button not available, another page
    // shown, or a page of another type. Tests use the null result to check that a page is not
    // offered.
    template <typename Page = ParamDlg> Page *open(RemoteConfigDialogBase &dialog, int index);
    void save(RemoteConfigDialogBase &dialog, ParamDlg *page, bool sent);

    DevsimFixture m_devsim;
    // Owns the logged-in devices. Dialogs get raw pointers from here, so an entry must outlive the
    // dialog opened on it.
    std::map<QString, std::unique_ptr<LUDevice>> m_devices;
    // The zero channel record of "dvr" as the fleet starts with it, read once before a test can
    // change it. It is the starting point of init() and the expected result of the Default test.
    QByteArray m_factoryZero;
};

void TestZeroChannelPage::initTestCase()
{
    initClient();
    // The hybrid recorder's numbers are what the status table tests count on: 8 channels give 8
    // rows, positions 0 to 3 are analog, 4 to 7 are IP, and position 5, the second IP channel, is
    // offline.
    const QString error = startRemoteFleet(
        &m_devsim,
        {fleetDevice("dvr", "dvr"),
         fleetDevice("hvr", "hybrid",
                     {{"channels", 8}, {"analogChannels", 4}, {"offlineChannels", QJsonArray{5}}}),
         fleetDevice("nvr", "nvr", {{"channels", 4}})});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    for (const char *name : {"dvr", "hvr", "nvr"}) {
        auto device = loggedIn(m_devsim, QLatin1String(name));
        QVERIFY2(device, name);
        m_devices[QLatin1String(name)] = std::move(device);
    }
    // Read before init() first runs, since init() writes these bytes back. The size check makes
    // sure that zeroRecord() neither pads nor cuts the record.
    m_factoryZero = head("dvr", DODIV_PARAM_ZERO_CHANNEL);
    QCOMPARE(m_factoryZero.size(), qsizetype(sizeof(ZeroChannelParam)));
    // Answers dialogs with RESULT_YES in place of a user, for nobody is there to press a button
    // during the test.
    Dialog_Base::setExecHook([](Dialog_Base *) { return int(RESULT_YES); });
}

void TestZeroChannelPage::cleanupTestCase()
{
    // The hook and the edition flag live outside this object, so they are reset by hand.
    Dialog_Base::setExecHook({});
    Settings::instance()->setEditionFlag(EditionZeroChannel, false);
    // The devices hold sessions of the device library, so they are destroyed before DevCleanup()
    // closes it.
    m_devices.clear();
    DevCleanup();
}

// Qt Test calls this before each test function and again before each data row, so a row never sees
// the record that the row before it saved.
void TestZeroChannelPage::init()
{
    Settings::instance()->setEditionFlag(EditionZeroChannel, true);
    plantHead("dvr", DODIV_PARAM_ZERO_CHANNEL, m_factoryZero);
}

// Reads the record from the emulator's store, not through the client, so a test sees what the
// device really holds. A reply without "head" gives an empty array.
QByteArray TestZeroChannelPage::head(const QString &device, int id)
{
    const QJsonObject reply = m_devsim.command({{"cmd", "param"}, {"device", device}, {"id", id}});
    return QByteArray::fromBase64(reply.value("head").toString().toLatin1());
}

// The order of the reply is kept: the index in the returned list is the position the status tables
// name a channel by.
QList<QByteArray> TestZeroChannelPage::elements(const QString &device, int id)
{
    const QJsonObject reply = m_devsim.command({{"cmd", "param"}, {"device", device}, {"id", id}});
    QList<QByteArray> out;
    for (const QJsonValue &e : reply.value("elements").toArray())
        out.append(QByteArray::fromBase64(e.toString().toLatin1()));
    return out;
}

// The same "param" command that head() reads with; the added "head" field makes it a write. It
// goes straight to the store, so a test can plant values that the device would refuse from a
// client.
void TestZeroChannelPage::plantHead(const QString &device, int id, const QByteArray &bytes)
{
    m_devsim.ok({{"cmd", "param"},
                 {"device", device},
                 {"id", id},
                 {"head", QString::fromLatin1(bytes.toBase64())}});
}

// Callers that alter one record first read the list with elements() and send it back whole, so the
// positions of the other records do not shift.
void TestZeroChannelPage::plantElements(const QString &device, int id,
                                        const QList<QByteArray> &records)
{
    QJsonArray list;
    for (const QByteArray &r : records)
        list.append(QString::fromLatin1(r.toBase64()));
    m_devsim.ok({{"cmd", "param"}, {"device", device}, {"id", id}, {"elements", list}});
}

template <typename Page> Page *TestZeroChannelPage::open(RemoteConfigDialogBase &dialog, int index)
{
    RemoteSetWidget *window = dialog.remoteSetWidget();
    QPushButton *button = window->pageButton(index);
    if (!button || !window->buttonAvailable(index))
        return nullptr;
    button->click();
    // The click may leave the window on another page, so the index shown is checked before the
    // page is handed out; qobject_cast gives null for a page of the wrong class.
    return window->shownIndex() == index ? qobject_cast<Page *>(window->page(index)) : nullptr;
}

// Presses Save as a user would and judges the outcome by the status line, which on success must
// carry the message for this page's name.
void TestZeroChannelPage::save(RemoteConfigDialogBase &dialog, ParamDlg *page, bool sent)
{
    RemoteSetWidget *window = dialog.remoteSetWidget();
    // Polls while events are processed, so the button may become enabled some time after the edit.
    // Without an edit it stays disabled and this check fails.
    QTRY_VERIFY(window->saveButton()->isEnabled());
    // Without this, the message of an earlier save could pass for the result of this one.
    window->statusLabel()->clear();
    QTest::mouseClick(window->saveButton(), Qt::LeftButton);
    if (sent)
        QCOMPARE(window->statusLabel()->text(), saveSent(page->pageName()));
    else
        QVERIFY(window->statusLabel()->text() != saveSent(page->pageName()));
}

// Every list of the page reaches its byte and nothing else changes; a
// channel chosen for a second cell leaves the first; a new window shows
// what was written.
void TestZeroChannelPage::roundTripOneChannelPerCell()
{
    {
        // Without the edition the page is not offered.
        Settings::instance()->setEditionFlag(EditionZeroChannel, false);
        RemoteConfigDialogBase dialog(m_devices["dvr"].get());
        QVERIFY(!open(dialog, ZeroChannelIndex));
        // Switched back on for the dialogs below, which need the page.
        Settings::instance()->setEditionFlag(EditionZeroChannel, true);
    }
    ZeroChannelParam planted = zeroRecord(m_factoryZero);
    // The kept fields get values that differ from zero and from each other, so a page that cleared
    // or rebuilt them would show up in the byte comparison after the save.
    std::memset(planted.kept4, 0x5a, sizeof planted.kept4);
    planted.kept42 = 7;
    planted.kept47 = 9;
    std::memset(planted.kept80, 0xa5, sizeof planted.kept80);
    planted.channel_order[2] = 3; // cell 3 shows channel 4
    planted.channel_order[4] = DODIV_ZERO_CHANNEL_NONE;
    plantHead("dvr", DODIV_PARAM_ZERO_CHANNEL, bytesOf(&planted, sizeof planted));
    {
        RemoteConfigDialogBase dialog(m_devices["dvr"].get());
        dialog.show();
        auto *page = open<ZeroChannelPage>(dialog, ZeroChannelIndex);
        QVERIFY(page);
        QVERIFY(page->isEnabled());
        auto *enable = page->findChild<QGroupBox *>("enableBox");
        auto *fps = page->findChild<ComboBox *>("frameRate");
        auto *bitRate = page->findChild<ComboBox *>("bitRate");
        auto *split = page->findChild<ComboBox *>("split");
        auto *switchTime = page->findChild<ComboBox *>("switchTime");
        auto *mode = page->findChild<ComboBox *>("mode");
        QVERIFY(!enable->isChecked());
        QCOMPARE(mode->count(), 5);
        // Frame rate 2 offers 64 to 320.
        QCOMPARE(fps->currentText(), QStringLiteral("2"));
        QStringList offered;
        for (int i = 0; i < bitRate->count(); ++i)
            offered << bitRate->itemText(i);
        // The stored bit rate index counts through one list common to the frame rates, not through
        // the entries offered here: 128 is the fourth entry of this list but is stored as 5.
        QCOMPARE(offered.join(','), QStringLiteral("64,80,96,128,160,192,224,256,320"));
        QCOMPARE(bitRate->currentText(), QStringLiteral("128"));
        // Cells hold the channel counted from 0 and the list shows it counted from 1, so the
        // planted 3 reads "4".
        QCOMPARE(page->cellList(2)->currentText(), QStringLiteral("4"));
        QCOMPARE(page->cellList(4)->currentText(), QStringLiteral("X"));

        // The planted record is switched off, so this click is itself a change, expected below as
        // enable = 1.
        toggle(enable, true);
        choose(mode, 3);
        choose(fps, 3); // 4 frames: 128 to 512
        QCOMPARE(bitRate->itemText(0), QStringLiteral("128"));
        // Looked up by text because the entries depend on the frame rate, and chosen after it
        // because frame rate 2 ends at 320 and has no 512.
        choose(bitRate, bitRate->findText("512"));
        choose(split, 5);
        choose(switchTime, 5); // "120s"
        // Channel 4 chosen for cell 6 leaves cell 3; "X" moves nothing.
        choose(page->cellList(5), 4);
        // Entry 0 of a cell list is "X" and entry n is channel n, so entry 4 stores 3 in cell 6.
        // Cell 3 held the same channel and falls back to "X".
        QCOMPARE(page->cellList(2)->currentText(), QStringLiteral("X"));
        // "X" may stand in several cells at once: cells 3 and 5 already have it, and choosing it
        // here must not disturb the neighbour.
        choose(page->cellList(0), 0);
        QCOMPARE(page->cellList(1)->currentText(), QStringLiteral("2"));
        save(dialog, page, true);
    }
    // Starting from the planted record means that each byte not listed here, the kept fields
    // included, has to come back unchanged.
    ZeroChannelParam expected = planted;
    expected.enable = 1;
    expected.mode = 3;
    // The frame rate is stored as its value, not as its place in the list: entry 3 is 4 frames.
    expected.frame_rate = 4;
    // 13 is 512 in the common list of rates.
    expected.bit_rate_index = 13;
    expected.split_mode = 5;
    expected.switch_time = 5;
    expected.channel_order[5] = 3;
    expected.channel_order[2] = DODIV_ZERO_CHANNEL_NONE;
    expected.channel_order[0] = DODIV_ZERO_CHANNEL_NONE;
    // Compared as hex text, so a failure prints bytes that can be read.
    QCOMPARE(head("dvr", DODIV_PARAM_ZERO_CHANNEL).toHex(),
             bytesOf(&expected, sizeof expected).toHex());
    {
        // A second dialog on the same device has to read the record again, so these checks cover
        // loading as well as saving.
        RemoteConfigDialogBase dialog(m_devices["dvr"].get());
        auto *page = open<ZeroChannelPage>(dialog, ZeroChannelIndex);
        QVERIFY(page);
        QVERIFY(page->findChild<QGroupBox *>("enableBox")->isChecked());
        QCOMPARE(page->findChild<ComboBox *>("bitRate")->currentText(), QStringLiteral("512"));
        QCOMPARE(page->findChild<ComboBox *>("switchTime")->currentText(), QStringLiteral("120s"));
        QCOMPARE(page->cellList(5)->currentText(), QStringLiteral("4"));
    }
    // The device takes no cell naming a channel it does not have.
    expected.channel_order[7] = 20;
    // Sent through the library without the page, as the page's lists offer no such channel. A
    // result other than 0 is the refusal.
    ParamSetRequest request;
    std::memset(&request, 0, sizeof request);
    request.paramId = DODIV_PARAM_ZERO_CHANNEL;
    // The request only points to the record, which must stay alive until DevSetParam() returns.
    request.head = &expected;
    QVERIFY(DevSetParam(m_devices["dvr"]->getSession(), &request) != 0);
}

void TestZeroChannelPage::valuesTheListsCannotShowAreKept_data()
{
    // The first three columns are planted in the record, the shown ones are the texts expected in
    // the lists, and storedIndex is the bit rate index expected after a save. It differs from the
    // planted one only in the first row: frame rate 1 has no index 13, so its first rate, 32, is
    // shown and saved as 0.
    QTest::addColumn<int>("frameRate");
    QTest::addColumn<int>("bitRateIndex");
    QTest::addColumn<int>("cellValue");
    QTest::addColumn<QString>("shownRate");
    QTest::addColumn<int>("storedIndex");
    QTest::addColumn<QString>("shownCell");
    // An index outside the frame rate's range shows its first rate.
    QTest::newRow("index beyond the range") << 1 << 13 << 2 << "32" << 0 << "3";
    // No range belongs to frame rate 0 or 7: the index stays.
    QTest::newRow("frame rate 0") << 0 << 13 << 2 << "" << 13 << "3";
    QTest::newRow("frame rate 7") << 7 << 9 << 2 << "" << 9 << "3";
    // A channel the device does not have: the cell has no choice, the
    // byte stays.
    QTest::newRow("cell beyond the channels") << 2 << 5 << 12 << "128" << 5 << "";
}

void TestZeroChannelPage::valuesTheListsCannotShowAreKept()
{
    QFETCH(int, frameRate);
    QFETCH(int, bitRateIndex);
    QFETCH(int, cellValue);
    QFETCH(QString, shownRate);
    QFETCH(int, storedIndex);
    QFETCH(QString, shownCell);
    ZeroChannelParam planted = zeroRecord(m_factoryZero);
    planted.frame_rate = quint8(frameRate);
    planted.bit_rate_index = quint8(bitRateIndex);
    planted.channel_order[0] = quint8(cellValue);
    // Planted straight into the store: the device's own checks are for
    // writes.
    plantHead("dvr", DODIV_PARAM_ZERO_CHANNEL, bytesOf(&planted, sizeof planted));
    {
        RemoteConfigDialogBase dialog(m_devices["dvr"].get());
        dialog.show();
        auto *page = open<ZeroChannelPage>(dialog, ZeroChannelIndex);
        QVERIFY(page);
        // An empty expected text stands for a list without a choice.
        QCOMPARE(page->findChild<ComboBox *>("bitRate")->currentText(), shownRate);
        QCOMPARE(page->cellList(0)->currentText(), shownCell);
        // An edit unrelated to the planted values: Save needs a change, and the odd bytes must
        // pass through a save that was made for something else.
        choose(page->findChild<ComboBox *>("switchTime"), 6);
        save(dialog, page, true);
    }
    const ZeroChannelParam stored = zeroRecord(head("dvr", DODIV_PARAM_ZERO_CHANNEL));
    QCOMPARE(int(stored.frame_rate), frameRate);
    QCOMPARE(int(stored.bit_rate_index), storedIndex);
    // The cell byte is expected as planted in each row, also for 12, which the list could not
    // show.
    QCOMPARE(int(stored.channel_order[0]), cellValue);
    QCOMPARE(int(stored.switch_time), 6);
}

void TestZeroChannelPage::defaultReadsTheFactoryRecord()
{
    ZeroChannelParam changed = zeroRecord(m_factoryZero);
    // These fields are moved away from the factory values, so that the texts checked after Default
    // cannot be left over from the first load.
    changed.split_mode = 4;
    changed.switch_time = 3;
    changed.frame_rate = 6;
    changed.bit_rate_index = 13;
    plantHead("dvr", DODIV_PARAM_ZERO_CHANNEL, bytesOf(&changed, sizeof changed));
    RemoteConfigDialogBase dialog(m_devices["dvr"].get());
    dialog.show();
    auto *page = open<ZeroChannelPage>(dialog, ZeroChannelIndex);
    QVERIFY(page);
    // Proves that the changed record was loaded before Default is pressed.
    QCOMPARE(page->findChild<ComboBox *>("split")->currentText(), QStringLiteral("3*3"));
    RemoteSetWidget *window = dialog.remoteSetWidget();
    QTest::mouseClick(window->defaultButton(), Qt::LeftButton);
    QCOMPARE(page->findChild<ComboBox *>("split")->currentText(), QStringLiteral("2*2"));
    QCOMPARE(page->findChild<ComboBox *>("switchTime")->currentText(), QStringLiteral("No switch"));
    QCOMPARE(page->findChild<ComboBox *>("bitRate")->currentText(), QStringLiteral("128"));
    // Loaded defaults are an edit: Save writes the factory record.
    save(dialog, page, true);
    // The whole record is compared, not only the lists checked above, against the bytes read when
    // the tests started.
    QCOMPARE(head("dvr", DODIV_PARAM_ZERO_CHANNEL).toHex(), m_factoryZero.toHex());
}

void TestZeroChannelPage::splitPictureLayout_data()
{
    // A view page holds as many cells as the split has: 1*5 has six, so with 32 cells in all its
    // pages start at cells 0, 6, 12, 18, 24 and 30, and the last one holds only cells 30 and 31.
    // Cells are counted from 0 here, and a position is the column and row of the cell's top left
    // corner.
    QTest::addColumn<int>("split");
    QTest::addColumn<int>("nexts");     // presses of Next
    QTest::addColumn<int>("viewPage");  // where they end
    QTest::addColumn<QList<int>>("cells"); // cell, column, row triples
    QTest::newRow("1*5 first page")
        << 2 << 0 << 0 << QList<int>{0, 0, 0, 1, 2, 0, 2, 2, 1, 3, 0, 2, 4, 1, 2, 5, 2, 2};
    // The sixth page: cell 31 large, cell 32 at the top right; Next stays.
    QTest::newRow("1*5 last page") << 2 << 6 << 5 << QList<int>{30, 0, 0, 31, 2, 0};
    // One cell a page gives pages 0 to 31, so 40 presses run past the end and must stop at 31.
    QTest::newRow("1*1 steps through 32") << 0 << 40 << 31 << QList<int>{31, 0, 0};
    // Eight cells a page: the second page starts at cell 8, the large one, and ends with cell 15
    // in the bottom right corner.
    QTest::newRow("1*7 second page") << 3 << 1 << 1 << QList<int>{8, 0, 0, 9, 3, 0, 15, 3, 3};
    QTest::newRow("4*4 second page") << 5 << 1 << 1 << QList<int>{16, 0, 0, 31, 3, 3};
}

void TestZeroChannelPage::splitPictureLayout()
{
    QFETCH(int, split);
    QFETCH(int, nexts);
    QFETCH(int, viewPage);
    QFETCH(QList<int>, cells);
    RemoteConfigDialogBase dialog(m_devices["dvr"].get());
    auto *page = open<ZeroChannelPage>(dialog, ZeroChannelIndex);
    QVERIFY(page);
    // The picture belongs to the switched-on zero channel.
    page->findChild<QGroupBox *>("enableBox")->setChecked(true);
    // Previous on the first page does nothing.
    page->findChild<QPushButton *>("previousView")->click();
    QCOMPARE(page->viewPage(), 0);
    choose(page->findChild<ComboBox *>("split"), split);
    // Some rows press Next more often than there are pages, which checks the stop at the last
    // page.
    for (int i = 0; i < nexts; ++i)
        page->findChild<QPushButton *>("nextView")->click();
    QCOMPARE(page->viewPage(), viewPage);
    // Takes the list in threes: cell, column, row.
    for (int i = 0; i + 2 < cells.size(); i += 3)
        QCOMPARE(page->cellPosition(cells[i]), QPoint(cells[i + 1], cells[i + 2]));
    // A new split goes back to the first page.
    choose(page->findChild<ComboBox *>("split"), split == 1 ? 4 : 1);
    QCOMPARE(page->viewPage(), 0);
    QCOMPARE(page->cellPosition(0), QPoint(0, 0));
}

// The zero channel is the last channel of the device in the client's list:
// switching it on adds one, a save without a change adds nothing, off
// takes it away; the device counts it from the next login.
void TestZeroChannelPage::switchingCorrectsTheChannelCount()
{
    auto *devices = new LUDevicesModel(this);
    ServiceSlot<LUDevicesModel>::instance = devices;
    // Moved out because the model takes the device over below; the map entry stays null until the
    // guard logs in again.
    std::unique_ptr<LUDevice> owned = std::move(m_devices["dvr"]);
    LUDevice *device = owned.get();
    // The count before the zero channel is switched on; the checks below are relative to it.
    const quint32 channels = device->ChannelNum;
    // A super user may list devices; the logged-in device joins the list as
    // a stored one.
    auto *keeper = new LUUser;
    keeper->Type = LUUser::SuperUser;
    Service::setCurUser(keeper);
    device->ID = 4242;
    // release() gives up ownership here. From now on the device pointer is only borrowed, and the
    // dialogs below use it while the model is alive.
    QVERIFY(devices->adoptStored({owned.release()}));
    // The lookup by session has to find this very object, as the checks below read the channel
    // count from it.
    QCOMPARE(devices->deviceBySession(device->getSession()), device);
    // Runs on a failed check too, since those leave the function early. The service slot is
    // cleared before the model it points to is deleted, and the new login refills the map entry
    // for the tests that follow.
    auto restore = qScopeGuard([&] {
        Service::setCurUser(nullptr);
        ServiceSlot<LUDevicesModel>::instance = nullptr;
        m_devices["dvr"] = loggedIn(m_devsim, QStringLiteral("dvr"));
        delete devices;
    });
    // Saves with the zero channel in the wanted state. If it is in that state already, another
    // list is changed instead, so that Save has something to write while the switch stays as it
    // was.
    const auto saveWith = [&](bool on) {
        RemoteConfigDialogBase dialog(device);
        dialog.show();
        auto *page = open<ZeroChannelPage>(dialog, ZeroChannelIndex);
        QVERIFY(page);
        auto *enable = page->findChild<QGroupBox *>("enableBox");
        if (enable->isChecked() == on)
            choose(page->findChild<ComboBox *>("switchTime"), 2);
        else
            toggle(enable, on);
        save(dialog, page, true);
    };
    // The factory record is off, so this is a real switch: N channels become N + 1. The second
    // call saves with the switch already on and must leave N + 1, not make it N + 2.
    saveWith(true);
    QCOMPARE(device->ChannelNum, channels + 1);
    QCOMPARE(int(device->zeroChannel), 1);
    saveWith(true);
    QCOMPARE(device->ChannelNum, channels + 1);
    {
        // A second login next to the first one gets its count from the device, which shows that
        // the saved record and not only the client's object was changed.
        auto again = loggedIn(m_devsim, QStringLiteral("dvr"));
        QVERIFY(again);
        QCOMPARE(int(again->zeroChannel), 1);
        QCOMPARE(again->ChannelNum, channels + 1);
    }
    saveWith(false);
    QCOMPARE(device->ChannelNum, channels);
    QCOMPARE(int(device->zeroChannel), 0);
}

// Rows by position on a hybrid recorder: analog channels by number, IP
// channels numbered again from 1; states as the channels are; the streams
// the device reports.
void TestZeroChannelPage::channelInfoRows()
{
    RemoteConfigDialogBase dialog(m_devices["hvr"].get());
    auto *page = open<ChannelInfo>(dialog, ChannelInfoIndex);
    QVERIFY(page);
    QTableWidget *table = page->table();
    // One row for each of the eight channels, online or not.
    QCOMPARE(table->rowCount(), 8);
    QCOMPARE(table->columnCount(), 8);
    const QString ch = text(1487);
    QCOMPARE(table->item(0, 0)->text(), ch + "1");
    QCOMPARE(table->item(3, 0)->text(), ch + "4");
    // Row 4 is the fifth channel, but the four analog ones are taken off, so the IP numbering
    // starts at 1.
    QCOMPARE(table->item(4, 0)->text(), "IP" + ch + "1");
    QCOMPARE(table->item(1, 1)->text(), QStringLiteral("Analog 2"));
    QCOMPARE(table->item(0, 2)->text(), text(1494));
    QCOMPARE(table->item(4, 2)->text(), text(179));
    // Position 5 is the one the fleet lists in offlineChannels; row 4 is an IP channel too, but
    // online, and shows another text.
    QCOMPARE(table->item(5, 2)->text(), text(178)); // offline in the fleet
    QCOMPARE(table->item(0, 3)->text(), QStringLiteral("704 x 576, 25Fps, 2048Kbps"));
    // Columns 3 to 5 are the three streams; this text stands where the device reports none.
    QCOMPARE(table->item(0, 5)->text(), text(2130));
    QVERIFY(!(table->item(0, 0)->flags() & Qt::ItemIsSelectable));
    // Nothing to save: the page never counts as modified.
    QVERIFY(!dialog.remoteSetWidget()->saveButton()->isEnabled());
    // The page only shows data, so writing and loading defaults both report success with nothing
    // to do.
    QCOMPARE(page->setParam(), 0);
    QCOMPARE(page->getDefaultParam(), 0);

    // Not offered on a recorder without the hybrid nibble.
    RemoteConfigDialogBase other(m_devices["dvr"].get());
    QVERIFY(!open(other, ChannelInfoIndex));
}

void TestZeroChannelPage::recordInfoPlantedRecords()
{
    // Both lists are saved before they are altered and put back by the guard, also after a failed
    // check. The next test counts on eight record rows again.
    const QList<QByteArray> asBuilt = elements("hvr", DODIV_PARAM_RECORD_INFO);
    const QList<QByteArray> channelsBuilt = elements("hvr", DODIV_PARAM_CHANNEL_INFO);
    auto restore = qScopeGuard([&] {
        plantElements("hvr", DODIV_PARAM_RECORD_INFO, asBuilt);
        plantElements("hvr", DODIV_PARAM_CHANNEL_INFO, channelsBuilt);
    });
    QList<QByteArray> records = asBuilt;
    RecordInfoRecord r;
    std::memcpy(&r, records[1].constData(), sizeof r);
    // Position 1 is marked invalid, which leaves seven rows of eight.
    r.valid = 0;
    records[1] = bytesOf(&r, sizeof r);
    std::memcpy(&r, records[2].constData(), sizeof r);
    // The largest unsigned value: it must read 4294967295 in the table and not -1.
    r.bit_rate = 0xffffffffu;
    r.compound = 0;
    records[2] = bytesOf(&r, sizeof r);
    plantElements("hvr", DODIV_PARAM_RECORD_INFO, records);

    QList<QByteArray> channels = channelsBuilt;
    ChannelInfoRecord c;
    std::memcpy(&c, channels[0].constData(), sizeof c);
    // This rate must not appear, because the mask below reports no stream for channel 1. The same
    // -1 in the second channel, whose mask is left alone, is shown.
    c.bit_rate[0] = -1;
    // 0xf8 has its low three bits clear, so the three stream columns are empty although the byte
    // is not zero.
    c.stream_mask = 0xf8; // bits beyond the three streams count for nothing
    // Together 0xfe: only bit 0 is clear. Column 6 must read as off and column 7 as on, whatever
    // the higher bits hold.
    c.flags = 0x2 | 0xfc;
    // With the field filled to its end, reading the name has to stop at the field's size; the
    // check below expects exactly 36 letters.
    std::memset(c.name, 'N', sizeof c.name); // no terminator
    channels[0] = bytesOf(&c, sizeof c);
    std::memcpy(&c, channels[1].constData(), sizeof c);
    c.bit_rate[0] = -1;
    channels[1] = bytesOf(&c, sizeof c);
    plantElements("hvr", DODIV_PARAM_CHANNEL_INFO, channels);

    // Opened only after both lists are planted, as the pages read their records from the device.
    RemoteConfigDialogBase dialog(m_devices["hvr"].get());
    auto *page = open<RecordInfo>(dialog, RecordInfoIndex);
    QVERIFY(page);
    QTableWidget *table = page->table();
    // The invalid record takes no row; the next keeps its own number.
    QCOMPARE(table->rowCount(), 7);
    // Row 1 now shows position 2, so its number is 3: numbers come from the position in the
    // device's list, not from the row.
    QCOMPARE(table->item(1, 0)->text(), text(1487) + "3");
    QCOMPARE(table->item(1, 4)->text(), QStringLiteral("4294967295"));
    QCOMPARE(table->item(1, 2)->text(), text(623));
    QCOMPARE(table->item(0, 2)->text(), QStringLiteral("Compound Stream"));
    QCOMPARE(table->item(0, 5)->text(), QStringLiteral("704 x 576"));

    auto *info = open<ChannelInfo>(dialog, ChannelInfoIndex);
    QVERIFY(info);
    QCOMPARE(info->table()->item(0, 1)->text(), QString(36, QLatin1Char('N')));
    for (int column = 3; column <= 5; ++column)
        QCOMPARE(info->table()->item(0, column)->text(), text(2130));
    QCOMPARE(info->table()->item(0, 6)->text(), text(2130));
    QCOMPARE(info->table()->item(0, 7)->text(), text(2131));
    // Here the rate is signed, so all bits set read -1, unlike in the record table.
    QCOMPARE(info->table()->item(1, 3)->text(), QStringLiteral("704 x 576, 25Fps, -1Kbps"));
}

void TestZeroChannelPage::failedQueryDisablesTheTable()
{
    RemoteConfigDialogBase dialog(m_devices["hvr"].get());
    auto *page = open<RecordInfo>(dialog, RecordInfoIndex);
    QVERIFY(page);
    QCOMPARE(page->table()->rowCount(), 8);
    // Without a session the query fails at once, so the failure needs no change to the emulated
    // device.
    page->setSession(nullptr);
    QVERIFY(page->getParam() != 0);
    QVERIFY(!page->isEnabled());
    // The rows of the last good query stay.
    QCOMPARE(page->table()->rowCount(), 8);
}

// The .moc include that follows is needed because the Q_OBJECT class is declared in this source
// file and not in a header.
OCELLUS_TEST_MAIN(TestZeroChannelPage)
#include "tst_zerochannelpage.moc"
