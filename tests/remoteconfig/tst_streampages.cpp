// The stream pages of newer recorders against emulated devices: what the
// records' own entries offer, what a channel switch, a copy and Save write
// into which record, and that planted or short record arrays are never
// read beyond what arrived nor rewritten unless the user chose.
#include "support/testhome.h"
#include "remoteconfigfixture.h"

#include "core/settings.h"
#include "device/configrecords.h"
#include "remoteconfig/framework/copywidget.h"
#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/remotesetwidget.h"
#include "remoteconfig/remoteconfigdialogbase.h"
#include "remoteconfig/record/newnvrstreampage.h"
#include "remoteconfig/record/streamprofile.h"
#include "support/toasts.h"
#include "widgets/dialog_base.h"
#include "widgets/model_msghelper.h"

#include "dodiv/dodivparams.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QTest>

#include <cstring>

using namespace RemoteConfigTest;

namespace {

// Page numbers as the settings window counts them: open() uses them for the button and the page,
// and editState() for the modified mark.
constexpr int MainPage = 5;
constexpr int SubPage = 8;
constexpr int MobilePage = 9;

// A resolution entry in short form; makeRecord() narrows it to the record's field widths. Bit n of
// mask offers item n of the page's bit-rate list, and that list differs by page: item 21 is 2048
// on the main page but 3072 on the sub page.
struct Entry
{
    int width, height, minFps, maxFps;
    quint32 mask;
};

// Turns bit positions into a mask: {21, 22, 28} gives 0x10600000. Positions must stay within 0 to
// 31, since a wider shift of a 32-bit value is undefined.
quint32 resolutionBits(std::initializer_list<int> list)
{
    quint32 mask = 0;
    for (int b : list)
        mask |= 1u << b;
    return mask;
}

// Builds a whole record for plant(). Index, frame rate and bit-rate index are stored without being
// checked against the entries, which lets plantedIndicesKept() pass an index of 9 or 40. The
// number of entries must not exceed the record's resolutions array.
NewNvrStreamRecord makeRecord(std::initializer_list<Entry> entries, int index, int fps,
                              int bitrateIndex, int kbps, int mode = 0)
{
    NewNvrStreamRecord r;
    // Clearing first leaves the entries not given at width and height 0, which the page does not
    // list, and gives every byte a known value for the byte-by-byte comparisons after Save.
    std::memset(&r, 0, sizeof r);
    // The reserved bytes get distinct values other than zero (0x70 to 0x77 here), so a Save that
    // drops, clears or shifts them shows up in the hex comparison.
    for (int i = 0; i < 8; ++i)
        r.reserved0[i] = quint8(0x70 + i);
    r.reserved15 = 0x15;
    r.reserved120 = 0x20;
    r.reserved122[0] = 0x22;
    r.reserved122[1] = 0x23;
    int k = 0;
    for (const Entry &e : entries) {
        r.resolutions[k].min_fps = quint8(e.minFps);
        r.resolutions[k].max_fps = quint8(e.maxFps);
        r.resolutions[k].reserved2[1] = 0x33;
        r.resolutions[k].width = quint16(e.width);
        r.resolutions[k].height = quint16(e.height);
        r.resolutions[k].bitrate_mask = e.mask;
        ++k;
    }
    r.resolution_index = quint8(index);
    r.frame_rate = quint8(fps);
    r.bitrate_index = quint8(bitrateIndex);
    r.bitrate_kbps = quint16(kbps);
    r.bitrate_mode = quint8(mode);
    r.option_supported = 1;
    r.scale_value = 50;
    r.stream_enable = 1;
    return r;
}

// Returns the texts by default. With Qt::UserRole it returns the number behind each item as a
// string: an entry index, a bit-rate index or a channel, depending on the box. These can differ
// from the row.
QStringList comboItems(QComboBox *box, int role = Qt::DisplayRole)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemData(i, role).toString();
    return out;
}

const Entry Hd{1920, 1080, 1, 30, resolutionBits({21, 22, 28})};
// Items 2 to 22 without a gap, which the main page shows as 64 to 4096 Kbps. Item 13 in it is 512,
// the pair many records here are built with.
const Entry Hd720{1280, 720, 1, 30, resolutionBits({2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                                    13, 14, 15, 16, 17, 18, 19, 20, 21, 22})};
const Entry D1{720, 576, 1, 25, resolutionBits({5, 13, 17, 21})};

} // namespace

// Most tests follow one path: plant() sets the records in the emulated device, a dialog reads them
// when a page is opened, the controls are worked by object name, save() writes, and records()
// fetches the result from the emulator for comparison. The logged-in devices are shared by all
// tests, so cleanup() has to undo what a test changed on them.
class TestStreamPages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void recommendation_data();
    void recommendation();
    void listsFromEntries_data();
    void listsFromEntries();
    void typedBitrate_data();
    void typedBitrate();
    void switchKeepsEditsSaveWritesAll();
    void copyWritesTargetsOwnEntry();
    void copyOnManyChannelsTakesOnlyChecked();
    void shortArrayListsOnlyRecordsReceived();
    void plantedIndicesKept();
    void refusedChannelKeepsSelection();
    void adviceOnFrameRate_data();
    void adviceOnFrameRate();
    void thirdMode_data();
    void thirdMode();
    void mobileEnableGreysRows();
    void deviceRefusalKeepsEdits();
    void defaultsMarkModified_data();
    void defaultsMarkModified();
    void hybridListing_data();
    void hybridListing();

private:
    QList<QByteArray> records(const QString &device, int id);
    void plant(const QString &device, int id, const QList<NewNvrStreamRecord> &list);
    NewNvrStreamPage *open(RemoteConfigDialogBase &dialog, int index);
    // Finds a child by object name and type, and returns null when either does not fit. The same
    // box is taken as QComboBox for reading and as ComboBox where choose() needs it.
    template <typename T> T *control(QWidget *page, const char *name)
    {
        return page->findChild<T *>(QLatin1String(name));
    }
    void save(RemoteConfigDialogBase &dialog);

    DevsimFixture m_devsim;
    std::map<QString, std::unique_ptr<LUDevice>> m_devices;
};

// Starts four devices and logs in once for the whole run: a recorder with 4 channels, a camera, a
// hybrid whose first 4 of 8 channels are analog, and a recorder with 64. The channel counts are
// repeated in cleanup() and must be changed in both places.
void TestStreamPages::initTestCase()
{
    initClient();
    ServiceSlot<Model_MsgHelper>::instance = new Model_MsgHelper(this);
    const QString error = startRemoteFleet(
        &m_devsim, {fleetDevice("nvr", "nvr", {{"channels", 4}}), fleetDevice("cam", "camera"),
                    fleetDevice("hvr", "hybrid", {{"channels", 8}, {"analogChannels", 4}}),
                    fleetDevice("big", "nvr", {{"channels", 64}})});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    for (const char *name : {"nvr", "cam", "hvr", "big"}) {
        auto device = loggedIn(m_devsim, QLatin1String(name));
        QVERIFY2(device, name);
        m_devices[QLatin1String(name)] = std::move(device);
    }
    // The channel states of the recorders come after login.
    QTRY_VERIFY_WITH_TIMEOUT(m_devices["nvr"]->channelConnectState(3) == LUDevice::ChannelConnected,
                             10000);
    QTRY_VERIFY_WITH_TIMEOUT(m_devices["big"]->channelConnectState(63) == LUDevice::ChannelConnected,
                             10000);
    // Answers yes in place of a user, so that a modal question cannot hold up a test waiting for a
    // click.
    Dialog_Base::setExecHook([](Dialog_Base *) { return int(RESULT_YES); });
}

void TestStreamPages::cleanupTestCase()
{
    Dialog_Base::setExecHook({});
    testsupport::closeToasts();
    // The devices go before DevCleanup(), since they hold sessions of the client library it shuts
    // down.
    m_devices.clear();
    DevCleanup();
}

// Runs after every test and every data row, failed ones too. The first loop starts the devices and
// lifts write refusals, so that the writes of the second loop are accepted.
void TestStreamPages::cleanup()
{
    Settings::instance()->clearEditionFlags();
    testsupport::closeToasts();
    for (auto &[name, device] : m_devices) {
        QVERIFY(m_devsim.ok({{"cmd", "start"}, {"device", name}}));
        for (int id : {DODIV_PARAM_MAIN_STREAM, DODIV_PARAM_SUB_STREAM, DODIV_PARAM_MOBILE_STREAM})
            QVERIFY(m_devsim.ok({{"cmd", "refuseWrites"}, {"device", name}, {"id", id}, {"on", false}}));
    }
    // Every stream record back to the factory's, every channel online with
    // every ability.
    for (auto &[name, device] : m_devices) {
        // Must match the fleet of initTestCase(). The camera is left out of the channel loop by
        // the condition on its name.
        const int channels = name == "big" ? 64 : name == "hvr" ? 8 : name == "cam" ? 1 : 4;
        for (int ch = 0; ch < channels && name != "cam"; ++ch)
            QVERIFY(m_devsim.ok({{"cmd", "channelState"}, {"device", name}, {"channel", ch},
                                 {"kind", 0}, {"abilities", 0xfff}}));
        DODivDefaultsRecord r;
        std::memset(&r, 0, sizeof r);
        r.size = sizeof r;
        r.categories[4] = 1;
        ParamSetRequest request;
        std::memset(&request, 0, sizeof request);
        request.paramId = DODIV_PARAM_DEFAULTS;
        // The request only points at r, so r has to live until DevSetParam() has returned.
        request.head = &r;
        QCOMPARE(DevSetParam(device->getSession(), &request), 0);
    }
}

// Asks the emulator itself, not the page or the client session, so a comparison sees what the
// device really holds. The result has one item per record in channel order, and is empty if the
// reply has no elements; callers that use at() rely on there being enough.
QList<QByteArray> TestStreamPages::records(const QString &device, int id)
{
    const QJsonObject reply = m_devsim.command({{"cmd", "param"}, {"device", device}, {"id", id}});
    QList<QByteArray> out;
    for (const QJsonValue &e : reply.value("elements").toArray())
        out << QByteArray::fromBase64(e.toString().toLatin1());
    return out;
}

// Replaces the whole array of a parameter, so the length of the list is the number of records the
// device will send: two records on a recorder with four channels make a short array. Call it
// before the dialog is opened. A QVERIFY failing in here marks the test as failed but returns only
// from this helper, not from the test.
void TestStreamPages::plant(const QString &device, int id, const QList<NewNvrStreamRecord> &list)
{
    QJsonArray elements;
    for (const NewNvrStreamRecord &r : list)
        elements.append(QString::fromLatin1(recordBytes(r).toBase64()));
    QVERIFY(m_devsim.ok({{"cmd", "param"}, {"device", device}, {"id", id}, {"elements", elements}}));
}

// Returns null when the button is missing or unavailable, when the click did not bring the page
// up, or when the page is of another class. Tests therefore check the pointer before using it.
NewNvrStreamPage *TestStreamPages::open(RemoteConfigDialogBase &dialog, int index)
{
    RemoteSetWidget *window = dialog.remoteSetWidget();
    QPushButton *button = window->pageButton(index);
    if (!button || !window->buttonAvailable(index))
        return nullptr;
    button->click();
    return window->shownIndex() == index ? qobject_cast<NewNvrStreamPage *>(window->page(index))
                                         : nullptr;
}

// Waits for the button to be enabled, which needs a registered edit, then clicks it. The tests
// read the device's records right afterwards, so they count on the write being finished when the
// click returns.
void TestStreamPages::save(RemoteConfigDialogBase &dialog)
{
    RemoteSetWidget *window = dialog.remoteSetWidget();
    QTRY_VERIFY(window->saveButton()->isEnabled());
    QTest::mouseClick(window->saveButton(), Qt::LeftButton);
}

// Two results mean different things: 0 is a real recommendation at frame rate 0, while -1 says
// that the resolution has none. The rows at 12 and 24 sit on the ends of a band, where a wrong <
// or <= would show.
void TestStreamPages::recommendation_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("fps");
    QTest::addColumn<int>("kbps");
    QTest::newRow("720p at 3 fps is 767, not 768") << 1280 << 720 << 3 << 767;
    QTest::newRow("1080p at 30 fps") << 1920 << 1080 << 30 << 8192;
    QTest::newRow("band starts at 12") << 1280 << 960 << 12 << 2048;
    QTest::newRow("band ends at 24") << 720 << 576 << 24 << 1536;
    QTest::newRow("frame rate 0") << 1920 << 1080 << 0 << 0;
    QTest::newRow("other resolution has none") << 2560 << 1440 << 25 << -1;
}

void TestStreamPages::recommendation()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, fps);
    QFETCH(int, kbps);
    QCOMPARE(StreamProfile::recommendedBitrate(width, height, fps), kbps);
}

void TestStreamPages::listsFromEntries_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("id");
    QTest::addColumn<quint32>("mask");
    QTest::addColumn<int>("bitrateIndex");
    QTest::addColumn<QStringList>("bitrates");
    QTest::addColumn<QStringList>("data");
    QTest::addColumn<QString>("shownBitrate");

    // Item 28 is listed between items 21 and 22, so the order follows the rate and not the bit.
    // The item data keeps the bit number, because the row can no longer stand for it.
    QTest::newRow("main: 3072 between 2048 and 4096")
        << MainPage << int(DODIV_PARAM_MAIN_STREAM) << resolutionBits({21, 22, 28}) << 28
        << QStringList{"2048", "3072", "4096"} << QStringList{"21", "28", "22"} << "3072";
    QTest::newRow("sub: bits 19 to 23 in index order")
        << SubPage << int(DODIV_PARAM_SUB_STREAM) << resolutionBits({19, 20, 21, 22, 23}) << 21
        << QStringList{"1536", "2048", "3072", "4096", "5120"}
        << QStringList{"19", "20", "21", "22", "23"} << "3072";
    // Bits 24 to 31 are set as well and must add no items; only 0 and 23 remain.
    QTest::newRow("mobile: bits beyond the list ignored")
        << MobilePage << int(DODIV_PARAM_MOBILE_STREAM) << (resolutionBits({0, 23}) | 0xff000000u)
        << 0 << QStringList{"8", "5120"} << QStringList{"0", "23"} << "8";
}

void TestStreamPages::listsFromEntries()
{
    QFETCH(int, page);
    QFETCH(int, id);
    QFETCH(quint32, mask);
    QFETCH(int, bitrateIndex);
    QFETCH(QStringList, bitrates);
    QFETCH(QStringList, data);
    QFETCH(QString, shownBitrate);
    // Entries 1 and 2 empty (width 0, height 0): entry 3 is the second item.
    const Entry chosen{1280, 720, 1, 30, mask};
    // The record points at entry 3, whose mask is the one under test. D1 offers a different set,
    // so taking the bit rates from the first entry would fail.
    const NewNvrStreamRecord r = makeRecord({D1, {0, 720, 1, 30, mask}, {1280, 0, 1, 30, mask}, chosen},
                                            3, 25, bitrateIndex, 0);
    plant("nvr", id, {r, r, r, r});
    RemoteConfigDialogBase dialog(m_devices["nvr"].get());
    dialog.show();
    NewNvrStreamPage *p = open(dialog, page);
    QVERIFY(p);
    auto *resolution = control<QComboBox>(p, "resolution");
    QCOMPARE(comboItems(resolution), (QStringList{"720x576", "1280x720"}));
    // The item data is the entry's index in the record, not its row. Row 1 stands for entry 3
    // because two empty entries were passed over.
    QCOMPARE(comboItems(resolution, Qt::UserRole), (QStringList{"0", "3"}));
    QCOMPARE(resolution->currentIndex(), 1);
    auto *fps = control<QComboBox>(p, "frameRate");
    // One item per frame rate from minimum to maximum: 1 to 30 makes 30 items, and 25 stands at
    // row 25 - 1 = 24.
    QCOMPARE(fps->count(), 30);
    QCOMPARE(fps->currentIndex(), 24);
    QCOMPARE(fps->currentText(), QStringLiteral("25"));
    auto *bitrate = control<QComboBox>(p, "bitrate");
    QCOMPARE(comboItems(bitrate), bitrates);
    QCOMPARE(comboItems(bitrate, Qt::UserRole), data);
    QCOMPARE(bitrate->currentText(), shownBitrate);
}

void TestStreamPages::typedBitrate_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("shownAfter");
    // The resolution offers 64 to 4096.
    QTest::newRow("above the range: the maximum") << "16384" << 4096 << "4096";
    QTest::newRow("below the range: the minimum") << "10" << 64 << "64";
    QTest::newRow("within the range") << "767" << 767 << "767";
    // An empty field is no number, yet it must end as 64 and not as 0, both in the record and on
    // screen.
    QTest::newRow("empty: the minimum, as shown") << "" << 64 << "64";
}

// A typed rate is limited to the range of the chosen entry when it is saved: 16384 becomes 4096,
// 10 becomes 64, and 767 stays although no list item has it. The field then shows the stored
// value.
void TestStreamPages::typedBitrate()
{
    QFETCH(QString, typed);
    QFETCH(int, stored);
    QFETCH(QString, shownAfter);
    const NewNvrStreamRecord r = makeRecord({Hd720}, 0, 25, 13, 512);
    plant("nvr", DODIV_PARAM_MAIN_STREAM, {r, r, r, r});
    RemoteConfigDialogBase dialog(m_devices["nvr"].get());
    dialog.show();
    NewNvrStreamPage *p = open(dialog, MainPage);
    QVERIFY(p);
    // Row 1 swaps the list for the typed field, which starts from the record's own bitrate_kbps of
    // 512.
    choose(control<ComboBox>(p, "bitrateMode"), 1);
    auto *edit = control<QLineEdit>(p, "bitrateEdit");
    QVERIFY(edit->isVisible());
    QCOMPARE(edit->text(), QStringLiteral("512"));
    QCOMPARE(control<QLabel>(p, "range")->text(), QStringLiteral("64~4096Kbps"));
    typeOver(edit, typed);
    save(dialog);
    QCOMPARE(dialog.remoteSetWidget()->statusLabel()->text(), saveSent(p->pageName()));
    QCOMPARE(edit->text(), shownAfter);
    const NewNvrStreamRecord after =
        recordFrom<NewNvrStreamRecord>(records("nvr", DODIV_PARAM_MAIN_STREAM).at(0));
    QCOMPARE(int(after.bitrate_mode), 1);
    QCOMPARE(int(after.bitrate_kbps), stored);
    // In typed mode the list index stays as it came; only the mode and the rate in Kbps change.
    QCOMPARE(int(after.bitrate_index), 13);
}

// Edits live in the page's copy of the records, so switching channels neither loses them nor
// writes them. One Save then sends the whole array, which is why all four channels are compared
// and not just the two edited.
void TestStreamPages::switchKeepsEditsSaveWritesAll()
{
    const QList<QByteArray> before = records("nvr", DODIV_PARAM_SUB_STREAM);
    QCOMPARE(before.size(), 4);
    RemoteConfigDialogBase dialog(m_devices["nvr"].get());
    dialog.show();
    NewNvrStreamPage *p = open(dialog, SubPage);
    QVERIFY(p);
    auto *channel = control<QComboBox>(p, "channel");
    QCOMPARE(channel->count(), 4);
    auto *fps = control<ComboBox>(p, "frameRate");
    choose(fps, 4); // 5 fps on channel 1
    channel->setCurrentIndex(2);
    choose(fps, 9); // 10 fps on channel 3
    channel->setCurrentIndex(0);
    // Coming back to channel 1 must show the edit and not the frame rate the device still holds.
    QCOMPARE(fps->currentText(), QStringLiteral("5"));
    save(dialog);
    const QList<QByteArray> after = records("nvr", DODIV_PARAM_SUB_STREAM);
    QCOMPARE(after.size(), 4);
    for (int ch = 0; ch < 4; ++ch) {
        // The expectation starts from the bytes read before the dialog was opened, with only the
        // edited field changed.
        NewNvrStreamRecord expected = recordFrom<NewNvrStreamRecord>(before.at(ch));
        if (ch == 0)
            expected.frame_rate = 5;
        if (ch == 2)
            expected.frame_rate = 10;
        // Everything else, the bytes no page reads among them, as it came.
        QCOMPARE(after.at(ch).toHex(), recordBytes(expected).toHex());
    }
}

// Copy looks for the source's width and height among each target's own entries and stores the
// index found there: 2 for channel 2, 1 for channel 4. Channel 3 has no such entry and is left
// alone entirely, frame rate included. The entries and reserved bytes of a target are never
// overwritten with the source's.
void TestStreamPages::copyWritesTargetsOwnEntry()
{
    // Source channel 1 at 1280x720 (its entry 1); channel 2 has 1280x720 as
    // entry 2, channel 3 lacks it, channel 4 has it as entry 1 too.
    NewNvrStreamRecord source = makeRecord({Hd, Hd720}, 1, 12, 13, 512);
    source.amr_switch = 1;
    NewNvrStreamRecord other = makeRecord({Hd, D1, Hd720}, 0, 25, 21, 2048);
    NewNvrStreamRecord lacking = makeRecord({Hd, D1}, 1, 25, 17, 1024);
    NewNvrStreamRecord same = makeRecord({Hd, Hd720}, 0, 30, 22, 4096);
    plant("nvr", DODIV_PARAM_MAIN_STREAM, {source, other, lacking, same});
    RemoteConfigDialogBase dialog(m_devices["nvr"].get());
    dialog.show();
    NewNvrStreamPage *p = open(dialog, MainPage);
    QVERIFY(p);
    // This edit is not saved before the copy, so the targets must get 15 from the page and not the
    // 12 on the device.
    choose(control<ComboBox>(p, "frameRate"), 14); // 15 fps
    QTest::mouseClick(control<QPushButton>(p, "copy"), Qt::LeftButton);
    CopyWidget *copy = p->copyDialog();
    QVERIFY(copy);
    // The source channel cannot be a target of itself. The boxes count from 0, so 1 to 3 below are
    // channels 2 to 4.
    QVERIFY(!copy->channelBoxes[0]->isEnabled());
    for (int ch : {1, 2, 3})
        copy->channelBoxes[size_t(ch)]->setChecked(true);
    QTest::mouseClick(copy->okButton, Qt::LeftButton);
    // Waits until the page has let go of the copy dialog before saving.
    QTRY_VERIFY(!p->copyDialog());
    save(dialog);
    const QList<QByteArray> after = records("nvr", DODIV_PARAM_MAIN_STREAM);
    NewNvrStreamRecord s = source;
    s.frame_rate = 15;
    QCOMPARE(after.at(0).toHex(), recordBytes(s).toHex());
    NewNvrStreamRecord o = other;
    o.resolution_index = 2; // its own entry of 1280x720
    o.frame_rate = 15;
    o.bitrate_index = 13;
    o.bitrate_kbps = 512;
    o.amr_switch = 1;
    QCOMPARE(after.at(1).toHex(), recordBytes(o).toHex());
    QCOMPARE(after.at(2).toHex(), recordBytes(lacking).toHex());
    NewNvrStreamRecord t = same;
    t.resolution_index = 1;
    t.frame_rate = 15;
    t.bitrate_index = 13;
    t.bitrate_kbps = 512;
    t.amr_switch = 1;
    QCOMPARE(after.at(3).toHex(), recordBytes(t).toHex());
}

// Save sends all 64 records, but the copy may touch only the checked box. Channels 0 and 2 end at
// 3 fps, and each of the others keeps its own earlier frame rate.
void TestStreamPages::copyOnManyChannelsTakesOnlyChecked()
{
    const QList<QByteArray> before = records("big", DODIV_PARAM_SUB_STREAM);
    QCOMPARE(before.size(), 64);
    RemoteConfigDialogBase dialog(m_devices["big"].get());
    dialog.show();
    NewNvrStreamPage *p = open(dialog, SubPage);
    QVERIFY(p);
    choose(control<ComboBox>(p, "frameRate"), 2); // 3 fps
    QTest::mouseClick(control<QPushButton>(p, "copy"), Qt::LeftButton);
    CopyWidget *copy = p->copyDialog();
    QVERIFY(copy);
    copy->channelBoxes[2]->setChecked(true);
    QTest::mouseClick(copy->okButton, Qt::LeftButton);
    save(dialog);
    const QList<QByteArray> after = records("big", DODIV_PARAM_SUB_STREAM);
    QCOMPARE(after.size(), 64);
    for (int ch = 0; ch < 64; ++ch) {
        const int fps = recordFrom<NewNvrStreamRecord>(after.at(ch)).frame_rate;
        QCOMPARE(fps, ch == 0 || ch == 2
                          ? 3
                          : int(recordFrom<NewNvrStreamRecord>(before.at(ch)).frame_rate));
    }
}

// The recorder has four channels but sends two records. The page must go by the records it
// received: list two channels, bar the others from the copy, and not grow its array, which would
// make Save write records the device never sent.
void TestStreamPages::shortArrayListsOnlyRecordsReceived()
{
    const NewNvrStreamRecord r = makeRecord({Hd720}, 0, 25, 13, 512);
    plant("nvr", DODIV_PARAM_MAIN_STREAM, {r, r});
    RemoteConfigDialogBase dialog(m_devices["nvr"].get());
    dialog.show();
    NewNvrStreamPage *p = open(dialog, MainPage);
    QVERIFY(p);
    auto *channel = control<QComboBox>(p, "channel");
    QCOMPARE(comboItems(channel, Qt::UserRole), (QStringList{"0", "1"}));
    QCOMPARE(p->records().size(), size_t(2));
    QTest::mouseClick(control<QPushButton>(p, "copy"), Qt::LeftButton);
    QVERIFY(p->copyDialog());
    for (int ch : {2, 3}) {
        QVERIFY(!p->copyDialog()->channelBoxes[size_t(ch)]->isEnabled());
        // setChecked() works on a disabled box too. This forces the targets without a record into
        // the selection, so the copy itself has to pass over them.
        p->copyDialog()->channelBoxes[size_t(ch)]->setChecked(true);
    }
    QTest::mouseClick(p->copyDialog()->okButton, Qt::LeftButton);
    QCOMPARE(p->records().size(), size_t(2));
}

// An index that fits nothing must not be replaced by a usable one just because the page was shown
// or another channel was edited.
void TestStreamPages::plantedIndicesKept()
{
    // A resolution index beyond the entries and a bit-rate index beyond the
    // list: nothing is shown for them, and Save sends them back.
    NewNvrStreamRecord bad = makeRecord({Hd720}, 9, 25, 13, 512);
    NewNvrStreamRecord beyond = makeRecord({Hd720}, 0, 25, 40, 512);
    plant("nvr", DODIV_PARAM_MAIN_STREAM, {bad, beyond, beyond, beyond});
    RemoteConfigDialogBase dialog(m_devices["nvr"].get());
    dialog.show();
    NewNvrStreamPage *p = open(dialog, MainPage);
    QVERIFY(p);
    QCOMPARE(control<QComboBox>(p, "resolution")->currentIndex(), -1);
    // Frame rates and bit rates come from the chosen entry, so both lists stay empty when index 9
    // selects none.
    QCOMPARE(control<QComboBox>(p, "frameRate")->count(), 0);
    QCOMPARE(control<QComboBox>(p, "bitrate")->count(), 0);
    control<QComboBox>(p, "channel")->setCurrentIndex(1);
    // Here the entry is valid and only item 40 is unknown, so nothing is selected in the list.
    QCOMPARE(control<QComboBox>(p, "bitrate")->currentIndex(), -1);
    // An edit on channel 2 enables Save, which then sends channel 1 along with its index of 9
    // untouched.
    choose(control<ComboBox>(p, "rateCtrlLevel"), 3);
    save(dialog);
    const QList<QByteArray> after = records("nvr", DODIV_PARAM_MAIN_STREAM);
    QCOMPARE(after.at(0).toHex(), recordBytes(bad).toHex());
    beyond.rate_ctrl_level = 3;
    QCOMPARE(after.at(1).toHex(), recordBytes(beyond).toHex());
}

void TestStreamPages::refusedChannelKeepsSelection()
{
    // Channel 2 may set its main stream but not its sub stream.
    QVERIFY(m_devsim.ok({{"cmd", "channelState"}, {"device", "nvr"}, {"channel", 1},
                         {"abilities", 0x1}}));
    // The change reaches the client some time after the emulator accepted the command. The page
    // would otherwise be opened with the earlier abilities.
    QTRY_COMPARE(m_devices["nvr"]->channelCapability(1), quint32(0x1));
    RemoteConfigDialogBase dialog(m_devices["nvr"].get());
    dialog.show();
    NewNvrStreamPage *p = open(dialog, SubPage);
    QVERIFY(p);
    auto *channel = control<QComboBox>(p, "channel");
    QCOMPARE(channel->count(), 4);
    channel->setCurrentIndex(1);
    // The box goes back to the channel it came from, so the controls keep showing the record they
    // edit.
    QCOMPARE(channel->currentIndex(), 0);
    // The message names the channel counted from 1, so index 1 appears as 2.
    const QString toast = text(1487) + "2 " + text(1754);
    QTRY_VERIFY(testsupport::toasts().contains(toast));
    // A refused switch is not an edit and must not mark the page as modified.
    QVERIFY(!dialog.remoteSetWidget()->editState().modified(SubPage));
    // The main stream page takes the same channel.
    NewNvrStreamPage *main = open(dialog, MainPage);
    QVERIFY(main);
    control<QComboBox>(main, "channel")->setCurrentIndex(1);
    QCOMPARE(control<QComboBox>(main, "channel")->currentIndex(), 1);
}

// The page compares the recommendation with what the entry offers. 767 lies within 64 to 4096 but
// is no list item, so the mode changes to typed; 1280 is an item and is selected. At 1080p and 30
// fps recommendation() gives 8192, above the entry's 4096, so the last item is taken and the mode
// stays.
void TestStreamPages::adviceOnFrameRate_data()
{
    QTest::addColumn<int>("resolutionRow");
    QTest::addColumn<int>("fpsRow");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("shown"); // the bit rate or the typed value

    // 1280x720 offers 64 to 4096 (Hd720); 1920x1080 offers 2048 to 4096.
    QTest::newRow("720p at 3 fps: 767 typed") << 1 << 2 << 1 << "767";
    QTest::newRow("720p at 5 fps: 1280 listed") << 1 << 4 << 0 << "1280";
    QTest::newRow("1080p at 30 fps: the last item") << 0 << 29 << 0 << "4096";
    QTest::newRow("1080p at 1 fps: the first item") << 0 << 0 << 0 << "2048";
}

void TestStreamPages::adviceOnFrameRate()
{
    QFETCH(int, resolutionRow);
    QFETCH(int, fpsRow);
    QFETCH(int, mode);
    QFETCH(QString, shown);
    Settings::instance()->setEditionFlag(9, true);
    // Both entries are filled, so the row equals the entry index. The record starts at 10 fps, row
    // 9, which none of the data rows choose, so each choice is a real change.
    const NewNvrStreamRecord r = makeRecord({Hd, Hd720}, resolutionRow, 10, 21, 2048);
    plant("nvr", DODIV_PARAM_MAIN_STREAM, {r, r, r, r});
    RemoteConfigDialogBase dialog(m_devices["nvr"].get());
    dialog.show();
    NewNvrStreamPage *p = open(dialog, MainPage);
    QVERIFY(p);
    choose(control<ComboBox>(p, "frameRate"), fpsRow);
    QCOMPARE(control<QComboBox>(p, "bitrateMode")->currentIndex(), mode);
    if (mode == 1)
        QCOMPARE(control<QLineEdit>(p, "bitrateEdit")->text(), shown);
    else
        QCOMPARE(control<QComboBox>(p, "bitrate")->currentText(), shown);
}

// The record is the same for main and sub, yet their ranges differ, so the range of the third mode
// depends on the page and not on the entry's mask.
void TestStreamPages::thirdMode_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("storedFps");
    QTest::addColumn<QString>("range");
    QTest::addColumn<QString>("filled");
    QTest::addColumn<int>("fpsRow");
    QTest::addColumn<QString>("afterFps");

    QTest::newRow("main") << MainPage << int(DODIV_PARAM_MAIN_STREAM) << 30 << "32~6144Kbps"
                          << "2048" << 1 << "192";
    QTest::newRow("sub") << SubPage << int(DODIV_PARAM_SUB_STREAM) << 30 << "8~3072Kbps" << "1024"
                         << 3 << "194";
    QTest::newRow("mobile") << MobilePage << int(DODIV_PARAM_MOBILE_STREAM) << 1 << "8~768Kbps"
                            << "48" << 26 << "512";
}

void TestStreamPages::thirdMode()
{
    QFETCH(int, page);
    QFETCH(int, id);
    QFETCH(int, storedFps);
    QFETCH(QString, range);
    QFETCH(QString, filled);
    QFETCH(int, fpsRow);
    QFETCH(QString, afterFps);
    Settings::instance()->setEditionFlag(9, true);
    // Kind 5 on the channel, together with the edition flag above, is the setup under which the
    // mode box has three items.
    QVERIFY(m_devsim.ok({{"cmd", "channelState"}, {"device", "nvr"}, {"channel", 0}, {"kind", 5}}));
    // Waits for the raw state byte of the channel to reach the client, since the page builds its
    // mode list from the client's side.
    QTRY_COMPARE(m_devices["nvr"]->channelRecords.mid(40, 1).toHex(), QByteArray("05"));
    // Frame rates 0 to 30 put row and frame rate one apart; the list of
    // the third mode goes by the row.
    const NewNvrStreamRecord r =
        makeRecord({{352, 288, 0, 30, resolutionBits({3, 4, 5})}}, 0, storedFps, 3, 32);
    plant("nvr", id, {r, r, r, r});
    RemoteConfigDialogBase dialog(m_devices["nvr"].get());
    dialog.show();
    NewNvrStreamPage *p = open(dialog, page);
    QVERIFY(p);
    auto *mode = control<QComboBox>(p, "bitrateMode");
    QCOMPARE(mode->count(), 3);
    // The third mode is offered but not chosen by itself; the stored mode 0 stays shown.
    QCOMPARE(mode->currentIndex(), 0);
    choose(control<ComboBox>(p, "bitrateMode"), 2);
    QCOMPARE(control<QLabel>(p, "range")->text(), range);
    auto *edit = control<QLineEdit>(p, "bitrateEdit");
    // Choosing the mode fills in a rate of its own, replacing the 32 Kbps of the record. A change
    // of frame rate afterwards fills in a new one.
    QCOMPARE(edit->text(), filled);
    choose(control<ComboBox>(p, "frameRate"), fpsRow);
    QCOMPARE(edit->text(), afterFps);
}

// With the mobile stream off, the rows in greyed are locked, the channel box among them, while
// codec, audio, scale, rate control and copy stay usable. Ticking the box unlocks them and changes
// just stream_enable of the shown channel.
void TestStreamPages::mobileEnableGreysRows()
{
    NewNvrStreamRecord off =
        makeRecord({{352, 288, 1, 15, resolutionBits({1, 2, 3})}}, 0, 10, 2, 24);
    off.stream_enable = 0;
    off.amr_switch = 1;
    plant("nvr", DODIV_PARAM_MOBILE_STREAM, {off, off, off, off});
    RemoteConfigDialogBase dialog(m_devices["nvr"].get());
    dialog.show();
    NewNvrStreamPage *p = open(dialog, MobilePage);
    QVERIFY(p);
    auto *enable = control<QCheckBox>(p, "streamEnable");
    QVERIFY(!enable->isChecked());
    const char *greyed[] = {"channel", "resolution", "frameRate", "bitrateMode", "bitrate",
                            "optionSwitch", "bitrateEdit"};
    for (const char *name : greyed)
        QVERIFY2(!control<QWidget>(p, name)->isEnabled(), name);
    for (const char *name : {"codec", "audioCodec", "scale", "rateCtrl", "copy"})
        QVERIFY2(control<QWidget>(p, name)->isEnabled(), name);
    // click() moves no pointer, so the Enter event is sent by hand, as if the mouse had come onto
    // the box first.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(enable, &enter);
    enable->click();
    for (const char *name : greyed)
        QVERIFY2(control<QWidget>(p, name)->isEnabled(), name);
    save(dialog);
    const NewNvrStreamRecord after =
        recordFrom<NewNvrStreamRecord>(records("nvr", DODIV_PARAM_MOBILE_STREAM).at(0));
    NewNvrStreamRecord expected = off;
    expected.stream_enable = 1;
    QCOMPARE(recordBytes(after).toHex(), recordBytes(expected).toHex());
    // The other channels stay switched off: the box belongs to one record and not to the whole
    // page.
    QCOMPARE(recordFrom<NewNvrStreamRecord>(records("nvr", DODIV_PARAM_MOBILE_STREAM).at(1))
                 .stream_enable,
             quint8(0));
}

// A refused write must lose nothing: the typed value, the modified mark and the device's records
// all stay. Once the device accepts writes again, a second Save succeeds without retyping.
void TestStreamPages::deviceRefusalKeepsEdits()
{
    QVERIFY(m_devsim.ok({{"cmd", "refuseWrites"}, {"device", "cam"}, {"id", DODIV_PARAM_MAIN_STREAM}}));
    const QList<QByteArray> before = records("cam", DODIV_PARAM_MAIN_STREAM);
    RemoteConfigDialogBase dialog(m_devices["cam"].get());
    dialog.show();
    RemoteSetWidget *window = dialog.remoteSetWidget();
    NewNvrStreamPage *p = open(dialog, MainPage);
    QVERIFY(p);
    // A single channel has nowhere to copy to, so the camera's page hides the button.
    QVERIFY(!control<QPushButton>(p, "copy")->isVisible());
    auto *scale = control<QLineEdit>(p, "scale");
    QVERIFY(scale->isVisible());
    typeOver(scale, "77");
    save(dialog);
    QCOMPARE(window->statusLabel()->text(), saveFailed(DeviceForbids));
    QCOMPARE(scale->text(), QStringLiteral("77"));
    QVERIFY(window->editState().modified(MainPage));
    QCOMPARE(records("cam", DODIV_PARAM_MAIN_STREAM), before);
    // The emulator's own refusal: a frame rate outside the entry's range.
    QVERIFY(m_devsim.ok({{"cmd", "refuseWrites"}, {"device", "cam"}, {"id", DODIV_PARAM_MAIN_STREAM},
                         {"on", false}}));
    NewNvrStreamRecord outside = recordFrom<NewNvrStreamRecord>(before.at(0));
    outside.frame_rate = 31;
    ParamSetRequest request;
    std::memset(&request, 0, sizeof request);
    request.paramId = DODIV_PARAM_MAIN_STREAM;
    request.elements = &outside;
    request.elementCount = 1;
    // Goes through the client session directly, past the page, and expects a result other than 0.
    // The record is not stored, so the scale check below still reads what the page wrote.
    QVERIFY(DevSetParam(m_devices["cam"]->getSession(), &request) != 0);
    // No new edit is made before this click; the 77 kept from the refused attempt is what gets
    // written.
    QTest::mouseClick(window->saveButton(), Qt::LeftButton);
    QCOMPARE(window->statusLabel()->text(), saveSent(p->pageName()));
    QCOMPARE(int(recordFrom<NewNvrStreamRecord>(records("cam", DODIV_PARAM_MAIN_STREAM).at(0))
                     .scale_value),
             77);
}

void TestStreamPages::defaultsMarkModified_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("id");
    QTest::newRow("main on a camera") << "cam" << MainPage << int(DODIV_PARAM_MAIN_STREAM);
    QTest::newRow("sub on a recorder") << "nvr" << SubPage << int(DODIV_PARAM_SUB_STREAM);
    QTest::newRow("mobile on a hybrid") << "hvr" << MobilePage << int(DODIV_PARAM_MOBILE_STREAM);
}

// Restoring defaults while a page is open has to refresh its controls and mark it as modified, so
// that the user confirms with Save. The factory records are read first, then altered ones are
// planted, which gives the restore something to change back.
void TestStreamPages::defaultsMarkModified()
{
    QFETCH(QString, device);
    QFETCH(int, page);
    QFETCH(int, id);
    Settings::instance()->setEditionFlag(18, true);
    const QList<QByteArray> factory = records(device, id);
    QList<NewNvrStreamRecord> changed;
    for (const QByteArray &b : factory) {
        NewNvrStreamRecord r = recordFrom<NewNvrStreamRecord>(b);
        r.scale_value = 9;
        r.rate_ctrl_level = 2;
        changed << r;
    }
    plant(device, id, changed);
    RemoteConfigDialogBase dialog(m_devices[device].get());
    dialog.show();
    RemoteSetWidget *window = dialog.remoteSetWidget();
    NewNvrStreamPage *p = open(dialog, page);
    QVERIFY(p);
    QCOMPARE(control<QComboBox>(p, "rateCtrlLevel")->currentIndex(), 2);
    // 0 reports success. The control is checked straight after it, before any Save, so the
    // defaults are already on the page by then.
    QCOMPARE(window->defaultParameter(), 0);
    QCOMPARE(control<QComboBox>(p, "rateCtrlLevel")->currentIndex(), 0);
    QTRY_VERIFY(window->editState().modified(page));
    save(dialog);
    QCOMPARE(records(device, id), factory);
}

// Channels 0 to 3 are analog and 4 to 7 are IP. IP channels are numbered on their own from 1, so
// channel 5 is shown as 5 - 4 + 1 = 2, while the item data keeps the device's number 5.
void TestStreamPages::hybridListing_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("data");
    const QString ch = text(1487);
    const QString ip = text(527) + " " + ch;
    QTest::newRow("main lists the analog channels")
        << MainPage << QStringList{ch + "1", ch + "2", ch + "3", ch + "4", ip + "2"}
        << QStringList{"0", "1", "2", "3", "5"};
    QTest::newRow("mobile leaves them out") << MobilePage << QStringList{ip + "2"} << QStringList{"5"};
}

void TestStreamPages::hybridListing()
{
    QFETCH(int, page);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, data);
    // Of the four IP channels only the second is online.
    for (int channel : {4, 6, 7})
        QVERIFY(m_devsim.ok({{"cmd", "channelState"}, {"device", "hvr"}, {"channel", channel},
                             {"online", false}}));
    // Channel 7 is the last of the three switched off, and the list is built from the client's
    // view, so the dialog waits until the client knows.
    QTRY_COMPARE(m_devices["hvr"]->channelConnectState(7), 0);
    RemoteConfigDialogBase dialog(m_devices["hvr"].get());
    dialog.show();
    NewNvrStreamPage *p = open(dialog, page);
    QVERIFY(p);
    auto *channel = control<QComboBox>(p, "channel");
    QCOMPARE(comboItems(channel), texts);
    QCOMPARE(comboItems(channel, Qt::UserRole), data);
    // The first row is selected whatever channel it stands for: on the mobile page row 0 is
    // channel 5, so code must take the channel from the item data and not from the row.
    QCOMPARE(channel->currentIndex(), 0);
}

OCELLUS_TEST_MAIN(TestStreamPages)
#include "tst_streampages.moc"
