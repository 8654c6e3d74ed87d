// The stream container, mobile stream, live display and serial PTZ pages of
// older recorders against emulated recorders: the container queries and
// saves only the inner page shown; a refused copy or save keeps every edit
// and writes nothing; names and addresses the user did not touch go back as
// the device sent them.
#include "support/testhome.h"
#include "support/toasts.h"
#include "remoteconfigfixture.h"

#include "core/settings.h"
#include "device/configrecords.h"
#include "device/devicefacade.h"
#include "remoteconfig/framework/copywidget.h"
#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/remotesetwidget.h"
#include "remoteconfig/record/substreampage.h"
#include "remoteconfig/remoteconfigdialogbase.h"
#include "remoteconfig/display/livepage.h"
#include "remoteconfig/record/mainstreampage.h"
#include "remoteconfig/record/mobilestreampage.h"
#include "remoteconfig/record/mobilestreamtables.h"
#include "remoteconfig/device/serialptzpage.h"
#include "remoteconfig/record/videostreamset.h"
#include "widgets/dialog_base.h"
#include "widgets/model_msghelper.h"
#include "widgets/widget_confirmbox.h"

#include <QJsonArray>
#include <QLabel>
#include <QStackedWidget>
#include <QtEndian>
#include <QTest>

#include <cstddef>

using namespace RemoteConfigTest;

namespace {

// These number the pages of the settings window. Inside the container the same pages have their
// own positions: innerPage(0) is the main stream (5), innerPage(1) the sub stream (8) and
// innerPage(2) the mobile stream (9).
constexpr int ContainerIndex = 7;
constexpr int MainIndex = 5;
constexpr int SubIndex = 8;
constexpr int MobileIndex = 9;
constexpr int LiveIndex = 0;
constexpr int PtzIndex = 18;
// Byte offsets into the raw records. The tests compare stored bytes instead of decoded fields, so
// a change anywhere else in a record shows up too.
constexpr int MobileFrameAt = int(offsetof(MobileStreamRecord, frame_rate));
constexpr int PositionAt = int(offsetof(LiveDisplayRecord, position));
constexpr int TimeAt = int(offsetof(LiveDisplayRecord, time_display));
constexpr int NameAt = int(offsetof(LiveDisplayRecord, name));
constexpr int LongNameAt = int(offsetof(LiveDisplayRecord, long_name));
constexpr int AddressAt = int(offsetof(SerialPtzRecord, address));
constexpr int ProtocolAt = int(offsetof(SerialPtzRecord, protocol));
constexpr int BaudAt = int(offsetof(SerialPtzRecord, baud_rate));
constexpr int SignalAt = int(offsetof(SerialPtzRecord, signal_type));
constexpr int MobileSwitchAt = int(offsetof(MobileStreamRecord, mobile_switch));
constexpr quint32 AllAbilities = 0xfff;
// Bit 0x400 cleared leaves 0xbff, the word that ptzNetworkRecorderChannels gives one camera so
// that the serial PTZ page refuses its channel.
constexpr quint32 NoPtzAbility = 0xfff & ~0x400u;

// One parameter as the recorder holds it: a head that may be empty, then one raw record per
// channel, indexed from zero. Index 1 is therefore the channel shown as 2.
struct Block
{
    QByteArray head;
    QList<QByteArray> records;
};

// Reads the four address bytes as little-endian on any host. The record must reach at least
// AddressAt + 4 bytes, because nothing here checks its length.
quint32 address(const QByteArray &record)
{
    return qFromLittleEndian<quint32>(record.constData() + AddressAt);
}

} // namespace

class TestOlderChannelPages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void mobileTables_data();
    void mobileTables();
    void ptzProtocols_data();
    void ptzProtocols();
    void containerQueriesShownPageOnce();
    void containerSavesShownBlockOnly();
    void containerTakesPageMadeEarlier();
    void mobileCapLowersOthers();
    void mobileCopyOverLimitRefused();
    void liveNamesKeptAcrossChannels();
    void liveLongNameFillsField();
    void liveUntouchedNameGoesBackWhole();
    void liveCopyChangesDisplayRowsOnly();
    void ptzDuplicateAddressRefused();
    void ptzCopyKeepsAddresses();
    void ptzUnlistedProtocolKept();
    void defaultsUnderFlag18_data();
    void defaultsUnderFlag18();
    void mobileSwitchCopyByCount_data();
    void mobileSwitchCopyByCount();
    void mobileNetworkRecorderRows();
    void ptzNetworkRecorderChannels();
    void ptzSignalTypeDisablesSerialRows();
    void fewerRecordsThanChannels_data();
    void fewerRecordsThanChannels();

private:
    Block block(const QString &device, int id);
    void plant(const QString &device, int id, const Block &value);
    ParamDlg *open(RemoteConfigDialogBase &dialog, int index);
    ChannelRecordsPage *openChannelPage(RemoteConfigDialogBase &dialog, int index);
    VideoStreamSet *openContainer(RemoteConfigDialogBase &dialog);
    void copyToAll(ChannelRecordsPage *page);
    void save(RemoteConfigDialogBase &dialog, const QString &pageName, bool sent);

    // The emulator is shared by the whole run, so anything a test stores in it lasts until
    // cleanup() puts it back.
    DevsimFixture m_devsim;
    // Logged-in devices by fleet name. Dialogs borrow the raw pointer, so an entry has to outlive
    // the dialogs opened on it.
    std::map<QString, std::unique_ptr<LUDevice>> m_devices;
    // One entry per message box run since the last cleanup(): its label texts joined with '|'. The
    // size tells a test whether a box appeared at all.
    QStringList m_messages;
};

// Logs in to four emulated recorders once for the whole run, then hooks message boxes so that a
// modal one cannot stall a test.
void TestOlderChannelPages::initTestCase()
{
    initClient();
    ServiceSlot<Model_MsgHelper>::instance = new Model_MsgHelper(this);
    // "sw": the mobile switch row on channels 1 and 2 only. "nvr": the
    // serial PTZ page offered (byte 232 bit 1), channel 2 without a camera.
    const QString error = startRemoteFleet(
        &m_devsim,
        {fleetDevice("dvr", "dvr"),
         fleetDevice("long", "dvr", {{"infoBytes", QJsonObject{{"240", 0x40}}}}),
         fleetDevice("sw", "dvr", {{"channels", 4}, {"infoBytes", QJsonObject{{"174", 2}}}}),
         fleetDevice("nvr", "nvr",
                     {{"channels", 8},
                      {"offlineChannels", QJsonArray{1}},
                      {"infoBytes", QJsonObject{{"232", 0x03}}}})});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    for (const char *name : {"dvr", "long", "sw", "nvr"}) {
        auto device = loggedIn(m_devsim, QLatin1String(name));
        QVERIFY2(device, name);
        m_devices[QLatin1String(name)] = std::move(device);
    }
    // Runs in place of a message box's own modal loop and answers yes. What the box said is kept
    // for the tests that expect a refusal.
    Dialog_Base::setExecHook([this](Dialog_Base *box) {
        QStringList texts;
        for (const QLabel *label : box->findChildren<QLabel *>())
            texts.append(label->text());
        m_messages.append(texts.join(QLatin1Char('|')));
        return int(RESULT_YES);
    });
}

void TestOlderChannelPages::cleanupTestCase()
{
    // The hook captures this object, so it is taken out before the object goes away.
    Dialog_Base::setExecHook({});
    // The devices are released before DevCleanup, so that no session is still held when the
    // library shuts down.
    m_devices.clear();
    DevCleanup();
}

// Qt Test runs this after each test function and each data row. It undoes what a test may have
// left behind: toasts, the changed camera ability, stored records, recorded messages and edition
// flags. Tests can therefore count on factory records without depending on their order.
void TestOlderChannelPages::cleanup()
{
    testsupport::closeToasts();
    QVERIFY(m_devsim.ok({{"cmd", "channelState"}, {"device", "nvr"}, {"channel", 2},
                         {"abilities", qint64(AllAbilities)}}));
    // The emulator accepts the new ability word at once, but the client learns of it later, so the
    // next test must not start until it has arrived.
    QTRY_COMPARE(m_devices["nvr"]->channelCapability(2), AllAbilities);
    // Every device is reset, not just the one used, because the records live in the emulator and
    // outlast the dialog that saved them.
    for (auto &[name, device] : m_devices) {
        DODivDefaultsRecord r;
        std::memset(&r, 0, sizeof r);
        // The record states its own size. The zeroed rest leaves the other categories unselected.
        r.size = sizeof r;
        r.categories[4] = 1; // the channel records' category
        ParamSetRequest request;
        std::memset(&request, 0, sizeof request);
        request.paramId = DODIV_PARAM_DEFAULTS;
        request.head = &r;
        QCOMPARE(DevSetParam(device->getSession(), &request), 0);
    }
    m_messages.clear();
    Settings::instance()->clearEditionFlags();
}

// Asks the emulator itself, not the client library, so a test sees what the recorder really holds
// after a save. Head and records come as base64; a missing key gives an empty head or no records.
Block TestOlderChannelPages::block(const QString &device, int id)
{
    const QJsonObject reply = m_devsim.command({{"cmd", "param"}, {"device", device}, {"id", id}});
    Block out;
    out.head = QByteArray::fromBase64(reply.value("head").toString().toLatin1());
    for (const QJsonValue &e : reply.value("elements").toArray())
        out.records.append(QByteArray::fromBase64(e.toString().toLatin1()));
    return out;
}

// Stores a block through the client library, as a save would. The device must be one of the names
// logged in by initTestCase, since the map lookup would create an empty entry for another name.
void TestOlderChannelPages::plant(const QString &device, int id, const Block &value)
{
    // The library takes the records as one run of bytes with a count, so they are joined back to
    // back in channel order. This buffer has to live until DevSetParam returns.
    QByteArray elements;
    for (const QByteArray &r : value.records)
        elements += r;
    ParamSetRequest request;
    std::memset(&request, 0, sizeof request);
    request.paramId = id;
    // An empty head is passed as null, not as a pointer to zero bytes.
    request.head = value.head.isEmpty() ? nullptr : value.head.constData();
    request.elements = elements.constData();
    request.elementCount = qint32(value.records.size());
    QCOMPARE(DevSetParam(m_devices[device]->getSession(), &request), 0);
}

// Opens a page as a user would, by its menu button. The result is null if the button is missing or
// unavailable, or if the window did not switch, so callers check it before use.
ParamDlg *TestOlderChannelPages::open(RemoteConfigDialogBase &dialog, int index)
{
    RemoteSetWidget *window = dialog.remoteSetWidget();
    QPushButton *button = window->pageButton(index);
    if (!button || !window->buttonAvailable(index))
        return nullptr;
    button->click();
    // The click alone proves nothing: the page is returned only if the window now reports its
    // index as the one shown.
    return window->shownIndex() == index ? window->page(index) : nullptr;
}

// Lets a test treat the three channel pages alike. The mobile stream is reached through the
// container, the others through their own menu button.
ChannelRecordsPage *TestOlderChannelPages::openChannelPage(RemoteConfigDialogBase &dialog,
                                                            int index)
{
    if (index != MobileIndex)
        return qobject_cast<ChannelRecordsPage *>(open(dialog, index));
    VideoStreamSet *set = openContainer(dialog);
    if (!set)
        return nullptr;
    // Position 2 in the container is the mobile stream, and the click is what makes it the shown
    // page.
    set->button(2)->click();
    return qobject_cast<ChannelRecordsPage *>(set->innerPage(2));
}

// Returns null also when the menu does offer the container, so that each test checking the result
// fails if that ever changes.
VideoStreamSet *TestOlderChannelPages::openContainer(RemoteConfigDialogBase &dialog)
{
    RemoteSetWidget *window = dialog.remoteSetWidget();
    // No menu button offers the container: its creation slot does.
    if (window->buttonAvailable(ContainerIndex))
        return nullptr;
    window->stackVideoStreamWidgetInit();
    return window->shownIndex() == ContainerIndex
               ? qobject_cast<VideoStreamSet *>(window->page(ContainerIndex))
               : nullptr;
}

// Copies the shown channel's values to every channel the copy widget lets the user tick. The copy
// may end in a refusal, which the caller sees in m_messages.
void TestOlderChannelPages::copyToAll(ChannelRecordsPage *page)
{
    page->copyButton()->click();
    CopyWidget *copy = page->copyWidget();
    QVERIFY(copy);
    // Disabled boxes are skipped because setChecked would tick them as well, choosing a target
    // that a user could not.
    for (int i = 0; i < copy->channelCount; ++i) {
        if (copy->channelBoxes[size_t(i)]->isEnabled())
            copy->channelBoxes[size_t(i)]->setChecked(true);
    }
    copy->okButton->click();
}

// Presses Save and checks the window's status line. With sent false it accepts any text but the
// success text, so a test that expects a certain refusal has to compare the text itself.
void TestOlderChannelPages::save(RemoteConfigDialogBase &dialog, const QString &pageName, bool sent)
{
    RemoteSetWidget *window = dialog.remoteSetWidget();
    // An edit reaches the window's state with a delay, so Save may not be enabled right after a
    // control has changed.
    QTRY_VERIFY(window->saveButton()->isEnabled());
    // Without this, the success text of an earlier save in the same dialog could satisfy the check
    // below.
    window->statusLabel()->clear();
    QTest::mouseClick(window->saveButton(), Qt::LeftButton);
    if (sent)
        QCOMPARE(window->statusLabel()->text(), saveSent(pageName));
    else
        QVERIFY(window->statusLabel()->text() != saveSent(pageName));
}

// Rows for the mobile stream lists. lowest and highest are positions in the bit-rate table, ends
// included, and standard is 0 for PAL and 1 for NTSC.
void TestOlderChannelPages::mobileTables_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<quint32>("model");
    QTest::addColumn<quint32>("family");
    QTest::addColumn<int>("standard");
    QTest::addColumn<int>("rule");
    QTest::addColumn<int>("lowest");
    QTest::addColumn<int>("highest");
    QTest::addColumn<QString>("frames"); // first-last shown
    QTest::addColumn<QString>("rates");  // shown:stored, ...
    // Positions 2 to 4 hold 24, 32 and 48. What is stored is the row counted from the lowest
    // position, so 24 is stored as 0 and not as 2.
    QTest::newRow("PAL 1-25, indices 2-4 stored by row")
        << 0 << 0x50100u << 0x4C550001u << 0 << 0 << 2 << 4 << "1-25" << "24:0,32:1,48:2";
    QTest::newRow("NTSC 1-30") << 0 << 0x50100u << 0x4C550001u << 1 << 0 << 19 << 19 << "1-30"
                               << "1526:0";
    QTest::newRow("fixed-rate model PAL 1-5")
        << 0 << 0x10300u << 0x4C550000u << 0 << 0 << 0 << 0 << "1-5" << "8:0";
    QTest::newRow("fixed-rate model NTSC 1-6")
        << 0 << 0x10300u << 0x4C550000u << 1 << 0 << 0 << 0 << "1-6" << "8:0";
    // The model and family match the two rows above. Just the rule differs, and it brings back the
    // full 1-25 list in place of 1-5.
    QTest::newRow("fixed-rate model, other rule: table")
        << 0 << 0x10300u << 0x4C550000u << 0 << 1 << 0 << 0 << "1-25" << "8:0";
    // Although positions 0 to 19 are allowed, three rates are offered. They are stored by table
    // position, so 64, 96 and 128 give 5, 7 and 8 and not 0, 1 and 2.
    QTest::newRow("type 3: 3-6, three rates by index")
        << 3 << 0x50300u << 0x4C550301u << 0 << 0 << 0 << 19 << "3-6" << "64:5,96:7,128:8";
    QTest::newRow("lowest above highest: no rate")
        << 0 << 0x50100u << 0x4C550001u << 0 << 0 << 9 << 4 << "1-25" << "";
    // The table ends at position 19, so a range of 18 to 40 yields two rates, stored as 0 and 1.
    QTest::newRow("indices beyond the table not offered")
        << 0 << 0x50100u << 0x4C550001u << 0 << 0 << 18 << 40 << "1-25" << "1024:0,1526:1";
}

// Tests the list functions alone, from plain values, without a recorder or a dialog.
void TestOlderChannelPages::mobileTables()
{
    QFETCH(int, type);
    QFETCH(quint32, model);
    QFETCH(quint32, family);
    QFETCH(int, standard);
    QFETCH(int, rule);
    QFETCH(int, lowest);
    QFETCH(int, highest);
    QFETCH(QString, frames);
    QFETCH(QString, rates);
    // The order here differs from the data columns: rule comes last, after lowest and highest.
    // Those members are all numbers, so a swapped pair would still compile.
    MobileStream::Device d{type, model, family, standard, lowest, highest, rule};
    const QList<MobileStream::Item> f = MobileStream::frameRates(d);
    // The list must have an entry before first() and last() are called on it below.
    QVERIFY(!f.isEmpty());
    // Frame rates are stored as the number shown, unlike bit rates, which are stored as an index.
    for (const MobileStream::Item &item : f)
        QCOMPARE(item.stored, item.shown);
    QCOMPARE(QString::number(f.first().shown) + u'-' + QString::number(f.last().shown), frames);
    QStringList shown;
    for (const MobileStream::Item &item : MobileStream::bitRates(d))
        shown.append(QString::number(item.shown) + u':' + QString::number(item.stored));
    QCOMPARE(shown.join(u','), rates);
}

// Rows for the protocol list. coax allows a coaxial entry and twoCoax splits it in two.
void TestOlderChannelPages::ptzProtocols_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("coax");
    QTest::addColumn<bool>("twoCoax");
    QTest::addColumn<QString>("offered"); // literal entries and stored values
    // twoCoax without coax adds nothing, so the two serial protocols are left.
    QTest::newRow("serial only") << 0 << false << true << "0,1";
    QTest::newRow("byte 255: COAX") << 0 << true << false << "0,1,COAX=3";
    // With both flags the single COAX entry becomes two. COAX1 keeps the stored value 3 and COAX2
    // takes 4.
    QTest::newRow("byte 424: COAX1 and COAX2") << 3 << true << true << "0,1,COAX1=3,COAX2=4";
    // Type 4 ignores both flags, even when they are set.
    QTest::newRow("cameras never") << 4 << true << true << "0,1";
}

void TestOlderChannelPages::ptzProtocols()
{
    QFETCH(int, type);
    QFETCH(bool, coax);
    QFETCH(bool, twoCoax);
    QFETCH(QString, offered);
    QStringList out;
    // Coaxial entries are compared by text and value, the rest by stored value alone.
    for (const auto &[text, value] : PIZPage::protocols(type, coax, twoCoax))
        out.append(text.startsWith(QLatin1String("COAX")) ? text + u'=' + QString::number(value)
                                                          : QString::number(value));
    QCOMPARE(out.join(u','), offered);
}

// Follows the query flags that the window keeps per page index. A page is read when first shown,
// and coming back to it must not read it again, or unsaved edits would be lost.
void TestOlderChannelPages::containerQueriesShownPageOnce()
{
    RemoteConfigDialogBase dialog(m_devices["dvr"].get());
    dialog.show();
    RemoteSetWidget *window = dialog.remoteSetWidget();
    VideoStreamSet *set = openContainer(dialog);
    QVERIFY(set);
    QCOMPARE(set->getDefaultParam(), 0);
    auto *main = qobject_cast<MainStreamPage *>(set->innerPage(0));
    auto *sub = qobject_cast<SubStreamPage *>(set->innerPage(1));
    auto *mobile = qobject_cast<MobileStreamPage *>(set->innerPage(2));
    QVERIFY(main && sub && mobile);
    // The inner pages are registered in the window under their own indices too, so both ways lead
    // to the same object.
    QCOMPARE(window->page(MainIndex), main);
    QCOMPARE(window->page(MobileIndex), mobile);
    // The container's query reads the main stream, but the main stream's
    // own query flag stays.
    QVERIFY(main->loaded());
    QVERIFY(!window->pageNeedsQuery(ContainerIndex));
    QVERIFY(window->pageNeedsQuery(MainIndex));
    QCOMPARE(set->stack()->currentWidget(), main);

    set->button(1)->click();
    // Once an inner page is chosen, the window reports that page's own index and no longer the
    // container's. Save and the query flags follow this index.
    QCOMPARE(window->shownIndex(), SubIndex);
    QCOMPARE(set->stack()->currentWidget(), sub);
    QVERIFY(sub->loaded());
    QVERIFY(!window->pageNeedsQuery(SubIndex));
    QCOMPARE(set->infoLabel()->text(), text(703));
    // Shown again, it is not read again: the edit stays.
    auto *rate = sub->findChild<ComboBox *>("subBitRate");
    choose(rate, 9);
    // The edit is marked under the sub stream's index, and it arrives after a delay.
    QTRY_VERIFY(window->editState().modified(SubIndex));
    set->button(0)->click();
    // Returning to the main stream shows it under index 5 for the first time, and that clears the
    // flag which the container's own query had left set.
    QVERIFY(!window->pageNeedsQuery(MainIndex));
    QCOMPARE(set->infoLabel()->text(), text(253));
    set->button(1)->click();
    // Row 9 was never saved, so a second read from the device would have replaced it.
    QCOMPARE(rate->currentIndex(), 9);
    QTRY_VERIFY(window->saveButton()->isEnabled());
}

// Edits one channel of the mobile stream in the container and checks that the other two blocks,
// whose pages sit in the same container, are not written.
void TestOlderChannelPages::containerSavesShownBlockOnly()
{
    const Block main = block("dvr", DODIV_PARAM_RECORD_STREAM);
    const Block sub = block("dvr", DODIV_PARAM_OLD_SUB_STREAM);
    const Block before = block("dvr", DODIV_PARAM_OLD_MOBILE_STREAM);
    RemoteConfigDialogBase dialog(m_devices["dvr"].get());
    dialog.show();
    VideoStreamSet *set = openContainer(dialog);
    QVERIFY(set);
    set->button(2)->click();
    QCOMPARE(dialog.remoteSetWidget()->shownIndex(), MobileIndex);
    QCOMPARE(set->infoLabel()->text(), text(315));
    auto *mobile = qobject_cast<MobileStreamPage *>(set->innerPage(2));
    QVERIFY(mobile && mobile->isEnabled());
    mobile->channelCombo()->setCurrentIndex(1);
    auto *fps = mobile->findChild<ComboBox *>("mobileFrameRate");
    // The factory rate is 4, so choosing 3 below is a real change.
    QCOMPARE(fps->currentText(), QStringLiteral("4"));
    choose(fps, fps->findText("3"));
    save(dialog, mobile->pageName(), true);
    const Block after = block("dvr", DODIV_PARAM_OLD_MOBILE_STREAM);
    QCOMPARE(after.records.size(), before.records.size());
    // Each expected record is the old one with at most one byte replaced. A byte changed by
    // mistake in any channel would fail the comparison, and hex keeps the failure readable.
    for (int ch = 0; ch < after.records.size(); ++ch) {
        QByteArray expected = before.records.at(ch);
        if (ch == 1)
            expected[MobileFrameAt] = char(3);
        QCOMPARE(after.records.at(ch).toHex(), expected.toHex());
    }
    // The main and sub stream pages exist in the container, yet saving the mobile page must leave
    // their stored records alone.
    QCOMPARE(block("dvr", DODIV_PARAM_RECORD_STREAM).records, main.records);
    QCOMPARE(block("dvr", DODIV_PARAM_OLD_SUB_STREAM).records, sub.records);
}

// Covers both orders: a page opened from the menu before the container exists, and a menu button
// pressed once the container holds the page.
void TestOlderChannelPages::containerTakesPageMadeEarlier()
{
    RemoteConfigDialogBase dialog(m_devices["dvr"].get());
    dialog.show();
    auto *sub = qobject_cast<SubStreamPage *>(open(dialog, SubIndex));
    QVERIFY(sub);
    VideoStreamSet *set = openContainer(dialog);
    QVERIFY(set);
    // The container must take over the existing page. A second sub stream page would carry its own
    // edits and its own loaded state.
    QCOMPARE(set->innerPage(1), sub);
    set->button(1)->click();
    QCOMPARE(set->stack()->currentWidget(), sub);
    // Being the current widget is not enough, since a page moved to a new parent can stay hidden.
    QVERIFY(sub->isVisible());
    // The window's own button now shows it inside the container.
    open(dialog, MainIndex);
    QCOMPARE(set->stack()->currentWidget(), set->innerPage(0));
    QVERIFY(set->isVisible() && set->innerPage(0)->isVisible());
}

// A high frame rate on one channel pushes down other channels that are above what the device then
// allows. Records are numbered from zero, so record(1) is channel 2.
void TestOlderChannelPages::mobileCapLowersOthers()
{
    RemoteConfigDialogBase dialog(m_devices["dvr"].get());
    dialog.show();
    VideoStreamSet *set = openContainer(dialog);
    QVERIFY(set);
    set->button(2)->click();
    auto *mobile = qobject_cast<MobileStreamPage *>(set->innerPage(2));
    QVERIFY(mobile);
    auto *fps = mobile->findChild<ComboBox *>("mobileFrameRate");
    mobile->channelCombo()->setCurrentIndex(1);
    choose(fps, fps->findText("6"));
    mobile->channelCombo()->setCurrentIndex(2);
    // Loading a channel lowers nothing; the user's 8 lowers channel 2's 6.
    QCOMPARE(quint8(mobile->record(1).at(MobileFrameAt)), 6);
    choose(fps, fps->findText("8"));
    // With channel 3 at 8, channel 2 drops from 6 to 5, while channel 1 at 4 is already low enough
    // and stays.
    QCOMPARE(quint8(mobile->record(1).at(MobileFrameAt)), 5);
    QCOMPARE(quint8(mobile->record(0).at(MobileFrameAt)), 4);
    save(dialog, mobile->pageName(), true);
    // The lowered rate has to reach the recorder as well, though channel 2 was not the one shown
    // when Save was pressed.
    const Block after = block("dvr", DODIV_PARAM_OLD_MOBILE_STREAM);
    QCOMPARE(quint8(after.records.at(1).at(MobileFrameAt)), 5);
    QCOMPARE(quint8(after.records.at(2).at(MobileFrameAt)), 8);
}

// Runs two copies from channel 1: one that would exceed the device's limit and must change no
// other channel, and one at a lower rate that must go through.
void TestOlderChannelPages::mobileCopyOverLimitRefused()
{
    const Block before = block("dvr", DODIV_PARAM_OLD_MOBILE_STREAM);
    RemoteConfigDialogBase dialog(m_devices["dvr"].get());
    dialog.show();
    VideoStreamSet *set = openContainer(dialog);
    QVERIFY(set);
    set->button(2)->click();
    auto *mobile = qobject_cast<MobileStreamPage *>(set->innerPage(2));
    QVERIFY(mobile);
    auto *fps = mobile->findChild<ComboBox *>("mobileFrameRate");
    auto *rate = mobile->findChild<ComboBox *>("mobileBitRate");
    choose(fps, fps->findText("7"));
    choose(rate, 4);
    copyToAll(mobile);
    // The hook recorded exactly one box, and the next check looks for the refusal text in it.
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages.first().contains(text(322)), qPrintable(m_messages.first()));
    // A copy that stopped halfway would show here, because every target is compared with its
    // record from before.
    for (int ch = 1; ch < mobile->recordCount(); ++ch)
        QCOMPARE(mobile->record(ch).toHex(), before.records.at(ch).toHex());
    // The refusal leaves the source channel's own edits in place, so the user can lower one value
    // and try again.
    QCOMPARE(fps->currentText(), QStringLiteral("7"));
    QCOMPARE(rate->currentIndex(), 4);
    // Within the limit the copy goes through; each channel keeps its word.
    choose(fps, fps->findText("5"));
    copyToAll(mobile);
    // The count is still one, so the second copy raised no box.
    QCOMPARE(m_messages.size(), 1);
    save(dialog, mobile->pageName(), true);
    const Block after = block("dvr", DODIV_PARAM_OLD_MOBILE_STREAM);
    for (int ch = 0; ch < after.records.size(); ++ch) {
        QCOMPARE(quint8(after.records.at(ch).at(MobileFrameAt)), 5);
        // Bytes 4 to 7 of each record are not part of the copy: every channel keeps its own.
        QCOMPARE(after.records.at(ch).mid(4, 4), before.records.at(ch).mid(4, 4));
    }
}

// Types a name on one channel, switches away and back, and saves. It also covers which characters
// the field accepts and how they are stored.
void TestOlderChannelPages::liveNamesKeptAcrossChannels()
{
    const Block before = block("dvr", DODIV_PARAM_OLD_LIVE);
    {
        RemoteConfigDialogBase dialog(m_devices["dvr"].get());
        dialog.show();
        auto *live = qobject_cast<LivePage *>(open(dialog, LiveIndex));
        QVERIFY(live && live->isEnabled());
        auto *name = live->findChild<LineEdit *>("liveName");
        QCOMPARE(name->text(), QStringLiteral("Cam 1"));
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("Gate"));
        // The event carries the letter as its text without a matching key code, which is how a
        // character outside ASCII is typed into the field here.
        QKeyEvent latin1(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier,
                         QStringLiteral("\u00e9"));
        QCoreApplication::sendEvent(name, &latin1);
        // "Gate" and the accented letter take five of the eight bytes, so three of these six
        // letters fit and DEF is dropped.
        QTest::keyClicks(name, QStringLiteral("ABCDEF"));
        // Eight Latin-1 bytes at most; other characters are refused as typed.
        QCOMPARE(name->text(), QStringLiteral("Gate\u00e9ABC"));
        QKeyEvent omega(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier,
                        QStringLiteral("\u03a9"));
        // The whole name is selected first. An accepted character would replace it, so the
        // unchanged text shows that the key was refused without deleting the selection.
        name->selectAll();
        QCoreApplication::sendEvent(name, &omega);
        QCOMPARE(name->text(), QStringLiteral("Gate\u00e9ABC"));
        live->channelCombo()->setCurrentIndex(1);
        // The edit stays with channel 1, and channel 2 still shows its own name.
        QCOMPARE(name->text(), QStringLiteral("Cam 2"));
        live->channelCombo()->setCurrentIndex(0);
        QCOMPARE(name->text(), QStringLiteral("Gate\u00e9ABC"));
        save(dialog, live->pageName(), true);
    }
    const Block after = block("dvr", DODIV_PARAM_OLD_LIVE);
    QCOMPARE(after.head, before.head);
    QByteArray expected = before.records.at(0);
    // The new name is padded with zeros to the full 20 bytes, so nothing of the old name may
    // remain behind it. The literal is split after \xe9 because A, B and C are hex digits and
    // would be read as part of the escape.
    expected.replace(NameAt, 20, QByteArray("Gate\xe9" "ABC").leftJustified(20, '\0'));
    QCOMPARE(after.records.at(0).toHex(), expected.toHex());
    for (int ch = 1; ch < after.records.size(); ++ch)
        QCOMPARE(after.records.at(ch), before.records.at(ch));
}

// A name that fills its field leaves no room for a closing zero, so both saving and reading have
// to go by the field's length.
void TestOlderChannelPages::liveLongNameFillsField()
{
    const QString full = QStringLiteral("Loading bay north entrance gate1");
    QCOMPARE(full.size(), 32);
    {
        RemoteConfigDialogBase dialog(m_devices["long"].get());
        dialog.show();
        auto *live = qobject_cast<LivePage *>(open(dialog, LiveIndex));
        QVERIFY(live && live->longNames());
        auto *name = live->findChild<LineEdit *>("liveName");
        live->channelCombo()->setCurrentIndex(2);
        name->selectAll();
        // This types 35 characters, and the last three must be refused.
        QTest::keyClicks(name, full + QStringLiteral("xyz"));
        QCOMPARE(name->text(), full);
        save(dialog, live->pageName(), true);
    }
    const QByteArray stored = block("long", DODIV_PARAM_OLD_LIVE).records.at(2);
    QCOMPARE(stored.mid(LongNameAt, 32), full.toLatin1());
    // A second dialog reads the name back from the recorder, so the text cannot come from the
    // first dialog's edits.
    RemoteConfigDialogBase again(m_devices["long"].get());
    auto *live = qobject_cast<LivePage *>(open(again, LiveIndex));
    QVERIFY(live);
    live->channelCombo()->setCurrentIndex(2);
    QCOMPARE(live->findChild<LineEdit *>("liveName")->text(), full);
}

// Changes another row of a channel whose name is longer than the user could type, to show that
// saving does not pass the name through the edit field.
void TestOlderChannelPages::liveUntouchedNameGoesBackWhole()
{
    // A name filling its 20-byte field, longer than the edit takes.
    Block planted = block("dvr", DODIV_PARAM_OLD_LIVE);
    // Twenty letters fill the field to its last byte, with no zero after them.
    planted.records[3].replace(NameAt, 20, QByteArray("ABCDEFGHIJKLMNOPQRST"));
    plant("dvr", DODIV_PARAM_OLD_LIVE, planted);
    {
        RemoteConfigDialogBase dialog(m_devices["dvr"].get());
        dialog.show();
        auto *live = qobject_cast<LivePage *>(open(dialog, LiveIndex));
        QVERIFY(live);
        live->channelCombo()->setCurrentIndex(3);
        QCOMPARE(live->findChild<LineEdit *>("liveName")->text(),
                 QStringLiteral("ABCDEFGHIJKLMNOPQRST"));
        auto *position = live->findChild<ComboBox *>("livePosition");
        // This edit makes the page send the record, while the name is not touched.
        choose(position, 4);
        save(dialog, live->pageName(), true);
    }
    // Position is the one byte allowed to differ. A name cut to the eight characters of the edit
    // would fail here.
    QByteArray expected = planted.records.at(3);
    expected[PositionAt] = char(4);
    QCOMPARE(block("dvr", DODIV_PARAM_OLD_LIVE).records.at(3).toHex(), expected.toHex());
}

// Copies position and time to the other channels. Each expected record starts from that channel's
// own old bytes, so a name copied along would be noticed.
void TestOlderChannelPages::liveCopyChangesDisplayRowsOnly()
{
    const Block before = block("dvr", DODIV_PARAM_OLD_LIVE);
    {
        RemoteConfigDialogBase dialog(m_devices["dvr"].get());
        dialog.show();
        auto *live = qobject_cast<LivePage *>(open(dialog, LiveIndex));
        QVERIFY(live);
        choose(live->findChild<ComboBox *>("livePosition"), 2);
        choose(live->findChild<ComboBox *>("liveTime"), 1);
        copyToAll(live);
        save(dialog, live->pageName(), true);
    }
    const Block after = block("dvr", DODIV_PARAM_OLD_LIVE);
    QCOMPARE(after.head, before.head);
    for (int ch = 0; ch < after.records.size(); ++ch) {
        QByteArray expected = before.records.at(ch);
        expected[PositionAt] = char(2);
        expected[TimeAt] = char(1);
        QCOMPARE(after.records.at(ch).toHex(), expected.toHex());
    }
}

// Two channels must not share an address. Saving such a pair is refused before anything is sent,
// and the edits remain for correction.
void TestOlderChannelPages::ptzDuplicateAddressRefused()
{
    const Block before = block("dvr", DODIV_PARAM_SERIAL_PTZ);
    RemoteConfigDialogBase dialog(m_devices["dvr"].get());
    dialog.show();
    auto *ptz = qobject_cast<PIZPage *>(open(dialog, PtzIndex));
    QVERIFY(ptz && ptz->isEnabled());
    auto *addressBox = ptz->findChild<ComboBox *>("ptzAddress");
    auto *baud = ptz->findChild<ComboBox *>("ptzBaud");
    ptz->channelCombo()->setCurrentIndex(2);
    // Factory addresses match the channel numbers, and the list starts at 1, so row 1 means
    // address 2 and row 29 means address 30.
    QCOMPARE(addressBox->currentText(), QStringLiteral("3"));
    choose(addressBox, 1); // channel 2's address
    // A second, valid edit on the same channel shows that the refusal neither stores it nor throws
    // it away.
    choose(baud, 1);
    save(dialog, ptz->pageName(), false);
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages.first().contains(text(397)), qPrintable(m_messages.first()));
    // The refusal leaves Save usable for the correction.
    QCOMPARE(dialog.remoteSetWidget()->statusLabel()->text(), saveFailed(NothingSent));
    QVERIFY(dialog.remoteSetWidget()->saveButton()->isEnabled());
    // The stored records are the same as before, so even the valid baud rate was not sent.
    QCOMPARE(block("dvr", DODIV_PARAM_SERIAL_PTZ).records, before.records);
    QCOMPARE(addressBox->currentText(), QStringLiteral("2"));
    QCOMPARE(baud->currentIndex(), 1);
    // A free address saves.
    choose(addressBox, 29);
    save(dialog, ptz->pageName(), true);
    const Block after = block("dvr", DODIV_PARAM_SERIAL_PTZ);
    // Row 29 is stored as the address itself, 30, and not as the row number.
    QCOMPARE(address(after.records.at(2)), 30u);
    QCOMPARE(quint8(after.records.at(2).at(BaudAt)), 1);
    for (int ch : {0, 1, 3})
        QCOMPARE(after.records.at(ch), before.records.at(ch));
}

// Baud rate and protocol are copied but addresses are not. Copying them would give the channels
// one shared address, which Save refuses.
void TestOlderChannelPages::ptzCopyKeepsAddresses()
{
    const Block before = block("dvr", DODIV_PARAM_SERIAL_PTZ);
    {
        RemoteConfigDialogBase dialog(m_devices["dvr"].get());
        dialog.show();
        auto *ptz = qobject_cast<PIZPage *>(open(dialog, PtzIndex));
        QVERIFY(ptz);
        choose(ptz->findChild<ComboBox *>("ptzBaud"), 0);
        choose(ptz->findChild<ComboBox *>("ptzProtocol"), 1);
        copyToAll(ptz);
        save(dialog, ptz->pageName(), true);
    }
    const Block after = block("dvr", DODIV_PARAM_SERIAL_PTZ);
    for (int ch = 0; ch < after.records.size(); ++ch) {
        QCOMPARE(address(after.records.at(ch)), address(before.records.at(ch)));
        QCOMPARE(quint8(after.records.at(ch).at(BaudAt)), 0);
        QCOMPARE(quint8(after.records.at(ch).at(ProtocolAt)), 1);
    }
}

// The recorder may hold values that the lists do not offer. The page shows no selection for them
// and sends them back as they came, unless the user picks another.
void TestOlderChannelPages::ptzUnlistedProtocolKept()
{
    Block planted = block("dvr", DODIV_PARAM_SERIAL_PTZ);
    // The protocol list has 0 and 1, with 3 and 4 for coaxial control, so 2 has no row. Address
    // 300 below has none either.
    planted.records[0][ProtocolAt] = char(2);
    qToLittleEndian(quint32(300), planted.records[0].data() + AddressAt);
    planted.records[0][int(offsetof(SerialPtzRecord, ptz_switch))] = char(0);
    plant("dvr", DODIV_PARAM_SERIAL_PTZ, planted);
    RemoteConfigDialogBase dialog(m_devices["dvr"].get());
    dialog.show();
    auto *ptz = qobject_cast<PIZPage *>(open(dialog, PtzIndex));
    QVERIFY(ptz);
    // -1 means that nothing is selected. Falling back to the nearest row would turn into a change
    // at the next save.
    QCOMPARE(ptz->findChild<ComboBox *>("ptzAddress")->currentIndex(), -1);
    QCOMPARE(ptz->findChild<ComboBox *>("ptzProtocol")->currentIndex(), -1);
    // An edit to another row makes the page save this record, which still carries the two unlisted
    // values.
    choose(ptz->findChild<ComboBox *>("ptzParity"), 2);
    save(dialog, ptz->pageName(), true);
    const QByteArray stored = block("dvr", DODIV_PARAM_SERIAL_PTZ).records.at(0);
    QCOMPARE(quint8(stored.at(ProtocolAt)), 2);
    QCOMPARE(address(stored), 300u);
}

// row is a choice other than the factory row 0, so that going back to the defaults can be seen.
void TestOlderChannelPages::defaultsUnderFlag18_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("controlName");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("id");
    QTest::newRow("live display") << LiveIndex << "liveTime" << 1 << int(DODIV_PARAM_OLD_LIVE);
    QTest::newRow("serial PTZ") << PtzIndex << "ptzParity" << 3 << int(DODIV_PARAM_SERIAL_PTZ);
}

// Default loads the device's defaults as an edit, and Save writes them.
void TestOlderChannelPages::defaultsUnderFlag18()
{
    QFETCH(int, page);
    QFETCH(QString, controlName);
    QFETCH(int, row);
    QFETCH(int, id);
    // These are the factory records, because cleanup() has reset the device before this row runs.
    const Block factory = block("dvr", id);
    {
        RemoteConfigDialogBase dialog(m_devices["dvr"].get());
        dialog.show();
        ParamDlg *p = open(dialog, page);
        QVERIFY(p);
        choose(p->findChild<ComboBox *>(controlName), row);
        save(dialog, p->pageName(), true);
    }
    // Makes sure the first save really changed the device. Otherwise the final comparison would
    // pass without the defaults having done anything.
    QVERIFY(block("dvr", id).records != factory.records);
    // The flag is set before the second dialog is built, and cleanup() clears it again.
    Settings::instance()->setEditionFlag(18, true);
    RemoteConfigDialogBase dialog(m_devices["dvr"].get());
    dialog.show();
    RemoteSetWidget *window = dialog.remoteSetWidget();
    ParamDlg *p = open(dialog, page);
    QVERIFY(p);
    QVERIFY(!window->defaultContainer()->isHidden());
    // The new dialog has read the saved row, so the step to 0 below comes from the Default button.
    QCOMPARE(p->findChild<ComboBox *>(controlName)->currentIndex(), row);
    window->defaultButton()->click();
    QCOMPARE(p->findChild<ComboBox *>(controlName)->currentIndex(), 0);
    // save() waits for the button to be enabled, so this also shows that loading the defaults
    // counts as an edit.
    save(dialog, p->pageName(), true);
    QCOMPARE(block("dvr", id).records, factory.records);
}

// Only a source channel that has the switch row (below the count in the
// device information) hands its switch on; the others leave the targets'.
void TestOlderChannelPages::mobileSwitchCopyByCount_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<bool>("rowShown");
    QTest::addColumn<QString>("switches"); // after the copy, channels 1-4
    // The planted switches are 1001 and two channels have the row. Index 1 is channel 2, which has
    // the row and is off, so all four become 0. Index 2 is channel 3, which has no row, so 1001
    // stays.
    QTest::newRow("source within the count") << 1 << true << "0000";
    QTest::newRow("source beyond the count") << 2 << false << "1001";
}

void TestOlderChannelPages::mobileSwitchCopyByCount()
{
    QFETCH(int, source);
    QFETCH(bool, rowShown);
    QFETCH(QString, switches);
    Block planted = block("sw", DODIV_PARAM_OLD_MOBILE_STREAM);
    QCOMPARE(planted.records.size(), 4);
    // Channels 1 and 4 start switched on, so a wrong copy from either source would change the
    // pattern.
    for (int ch = 0; ch < 4; ++ch)
        planted.records[ch][MobileSwitchAt] = char(ch == 0 || ch == 3 ? 1 : 0);
    plant("sw", DODIV_PARAM_OLD_MOBILE_STREAM, planted);
    RemoteConfigDialogBase dialog(m_devices["sw"].get());
    dialog.show();
    auto *mobile = qobject_cast<MobileStreamPage *>(openChannelPage(dialog, MobileIndex));
    QVERIFY(mobile);
    mobile->channelCombo()->setCurrentIndex(source);
    auto *row = mobile->findChild<ComboBox *>("mobileSwitch");
    // Visibility is asked relative to the page, so the answer depends on the row and not on
    // whether the window is on screen.
    QCOMPARE(row->isVisibleTo(mobile), rowShown);
    auto *fps = mobile->findChild<ComboBox *>("mobileFrameRate");
    choose(fps, fps->findText("3"));
    copyToAll(mobile);
    save(dialog, mobile->pageName(), true);
    const Block after = block("sw", DODIV_PARAM_OLD_MOBILE_STREAM);
    QString stored;
    for (int ch = 0; ch < after.records.size(); ++ch) {
        stored += QString::number(quint8(after.records.at(ch).at(MobileSwitchAt)));
        // The frame rate reaches every channel in both cases. Just the switch depends on the
        // source channel.
        QCOMPARE(quint8(after.records.at(ch).at(MobileFrameAt)), 3);
        QCOMPARE(after.records.at(ch).mid(4, 4), planted.records.at(ch).mid(4, 4));
    }
    QCOMPARE(stored, switches);
}

// On a network recorder the mobile page shows its one resolution, the switch
// row disabled on every channel, and its own frame and bit-rate lists; its
// edits never mark the page.
void TestOlderChannelPages::mobileNetworkRecorderRows()
{
    RemoteConfigDialogBase dialog(m_devices["nvr"].get());
    dialog.show();
    auto *mobile = qobject_cast<MobileStreamPage *>(openChannelPage(dialog, MobileIndex));
    QVERIFY(mobile && mobile->isEnabled());
    auto *resolution = mobile->findChild<ComboBox *>("mobileResolution");
    QVERIFY(resolution->isVisibleTo(mobile));
    QCOMPARE(resolution->count(), 1);
    auto *fps = mobile->findChild<ComboBox *>("mobileFrameRate");
    QStringList frames;
    for (int i = 0; i < fps->count(); ++i)
        frames.append(fps->itemText(i));
    QCOMPARE(frames.join(u','), QStringLiteral("3,4,5,6"));
    auto *row = mobile->findChild<ComboBox *>("mobileSwitch");
    // Looks at the first channel and a later one, since on the other recorders the row depends on
    // the channel.
    for (int ch : {0, 5}) {
        mobile->channelCombo()->setCurrentIndex(ch);
        QVERIFY(row->isVisibleTo(mobile));
        QVERIFY(!row->isEnabled());
    }
    QVERIFY(!mobile->infoLabel()->isVisibleTo(mobile));
    choose(fps, fps->findText("6"));
    // Edit marks can arrive through posted events. Delivering them first keeps the next check from
    // passing merely because it ran too early.
    QCoreApplication::sendPostedEvents();
    QVERIFY(!dialog.remoteSetWidget()->editState().modified(MobileIndex));
}

// A network recorder lists its connected channels by number, and refuses
// one whose camera has no PTZ ability with a toast.
void TestOlderChannelPages::ptzNetworkRecorderChannels()
{
    // The command counts channels from zero, so 2 is the camera shown as channel 3.
    QVERIFY(m_devsim.ok({{"cmd", "channelState"}, {"device", "nvr"}, {"channel", 2},
                         {"abilities", qint64(NoPtzAbility)}}));
    // The dialog is opened after the client has the new ability word; before that, it would still
    // see a camera with PTZ.
    QTRY_COMPARE(m_devices["nvr"]->channelCapability(2), NoPtzAbility);
    RemoteConfigDialogBase dialog(m_devices["nvr"].get());
    dialog.show();
    auto *ptz = qobject_cast<PIZPage *>(open(dialog, PtzIndex));
    QVERIFY(ptz && ptz->isEnabled());
    LuComboBox *channels = ptz->channelCombo();
    QStringList listed;
    for (int row = 0; row < channels->count(); ++row)
        listed.append(channels->itemText(row));
    const QString c = text(1487);
    // Channel 2 is offline and left out, so rows and channels no longer line up: row 1 is channel
    // 3 and row 2 is channel 4.
    QCOMPARE(listed, QStringList({c + "1", c + "3", c + "4", c + "5", c + "6", c + "7", c + "8"}));
    QCOMPARE(channels->currentIndex(), 0);
    auto *addressBox = ptz->findChild<ComboBox *>("ptzAddress");
    QCOMPARE(addressBox->currentText(), QStringLiteral("1"));
    channels->setCurrentIndex(1); // channel 3: no PTZ ability
    // The refused choice does not stick, and the list returns to the channel shown before.
    QCOMPARE(channels->currentIndex(), 0);
    QTRY_VERIFY(testsupport::toasts().contains(c + "3 " + text(1754)));
    channels->setCurrentIndex(2); // channel 4
    // Address 4 shows that the record is found by channel number. Using row 2 as an index would
    // have shown channel 3's address.
    QCOMPARE(addressBox->currentText(), QStringLiteral("4"));
}

// Signal type text 1839 turns the serial rows off; Save stores its row in the
// top two bits and keeps the others.
void TestOlderChannelPages::ptzSignalTypeDisablesSerialRows()
{
    Block planted = block("nvr", DODIV_PARAM_SERIAL_PTZ);
    // 0x15 is 0001 0101 in binary. The top two bits are 0, which selects row 0, and the lower six
    // hold a pattern that must survive the save.
    planted.records[0][SignalAt] = char(0x15);
    plant("nvr", DODIV_PARAM_SERIAL_PTZ, planted);
    RemoteConfigDialogBase dialog(m_devices["nvr"].get());
    dialog.show();
    auto *ptz = qobject_cast<PIZPage *>(open(dialog, PtzIndex));
    QVERIFY(ptz);
    auto *signal = ptz->findChild<ComboBox *>("ptzSignal");
    QVERIFY(signal && signal->isVisibleTo(ptz));
    QCOMPARE(signal->currentIndex(), 0);
    const QStringList serial{"ptzProtocol", "ptzBaud", "ptzParity", "ptzSwitch", "ptzAddress"};
    choose(signal, 1);
    for (const QString &name : serial)
        QVERIFY2(!ptz->findChild<ComboBox *>(name)->isEnabled(), qPrintable(name));
    // Row 2 is another channel with its own signal type, so its serial rows have to be enabled
    // again.
    ptz->channelCombo()->setCurrentIndex(2);
    for (const QString &name : serial)
        QVERIFY2(ptz->findChild<ComboBox *>(name)->isEnabled(), qPrintable(name));
    ptz->channelCombo()->setCurrentIndex(0);
    // The choice made on channel 1 was kept while another channel was shown.
    QCOMPARE(signal->currentIndex(), 1);
    save(dialog, ptz->pageName(), true);
    const Block after = block("nvr", DODIV_PARAM_SERIAL_PTZ);
    // Row 1 moved into the top two bits gives 0x40, and with the kept 0x15 that makes 0x55.
    QCOMPARE(quint8(after.records.at(0).at(SignalAt)), quint8(0x55));
    for (int ch = 1; ch < after.records.size(); ++ch)
        QCOMPARE(after.records.at(ch), planted.records.at(ch));
}

// at and value name the one byte expected to change. choice is the text to pick in the control;
// when it is empty, value itself is used as the row.
void TestOlderChannelPages::fewerRecordsThanChannels_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("controlName");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("value");
    QTest::newRow("mobile stream") << MobileIndex << int(DODIV_PARAM_OLD_MOBILE_STREAM)
                                   << "mobileFrameRate" << "3" << MobileFrameAt << 3;
    QTest::newRow("live display") << LiveIndex << int(DODIV_PARAM_OLD_LIVE) << "livePosition"
                                  << "" << PositionAt << 2;
    QTest::newRow("serial PTZ") << PtzIndex << int(DODIV_PARAM_SERIAL_PTZ) << "ptzBaud" << ""
                                << BaudAt << 0;
}

// Three records from an eight-channel recorder: the channels without one
// show nothing, a copy reaches only records received, and Save sends three.
void TestOlderChannelPages::fewerRecordsThanChannels()
{
    QFETCH(int, page);
    QFETCH(int, id);
    QFETCH(QString, controlName);
    QFETCH(QString, choice);
    QFETCH(int, at);
    QFETCH(int, value);
    Block planted = block("dvr", id);
    // Starts from a full list of eight, so cutting it to three is known to leave five channels
    // without a record.
    QCOMPARE(planted.records.size(), 8);
    planted.records = planted.records.mid(0, 3);
    // Planted in the emulator: the library sends no list shorter than the
    // channel count.
    QJsonArray elements;
    for (const QByteArray &r : planted.records)
        elements.append(QString::fromLatin1(r.toBase64()));
    QVERIFY(m_devsim.ok({{"cmd", "param"},
                         {"device", "dvr"},
                         {"id", id},
                         {"head", QString::fromLatin1(planted.head.toBase64())},
                         {"elements", elements}}));
    RemoteConfigDialogBase dialog(m_devices["dvr"].get());
    dialog.show();
    ChannelRecordsPage *p = openChannelPage(dialog, page);
    QVERIFY(p && p->isEnabled());
    QCOMPARE(p->recordCount(), 3);
    // Visits channel 7, which has no record, and returns before editing. The visit must not
    // disturb channel 1 or add a record.
    p->channelCombo()->setCurrentIndex(6);
    p->channelCombo()->setCurrentIndex(0);
    auto *box = p->findChild<ComboBox *>(controlName);
    // The mobile row looks up the text "3", while the others use the value as the row, such as row
    // 2 for the display position.
    choose(box, choice.isEmpty() ? value : box->findText(choice));
    copyToAll(p);
    // Copying to channels without a record must not create one for them.
    QCOMPARE(p->recordCount(), 3);
    save(dialog, p->pageName(), true);
    const Block after = block("dvr", id);
    QCOMPARE(after.records.size(), 3);
    for (int ch = 0; ch < 3; ++ch) {
        // The edited source and both copy targets end up with the same new byte, and the rest of
        // each record stays as planted.
        QByteArray expected = planted.records.at(ch);
        expected[at] = char(value);
        QCOMPARE(after.records.at(ch).toHex(), expected.toHex());
    }
}

OCELLUS_TEST_MAIN(TestOlderChannelPages)
#include "tst_olderchannelpages.moc"
