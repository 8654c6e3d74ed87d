// The record stream and sub stream pages of older recorders against
// emulated recorders (PAL and NTSC, with the budgets they report): a
// channel's edit reaches its record only, copies change the checked
// channels with the fields each page keeps, and a budget or cap failure
// refuses the save or copy, shows the numbers and keeps every edit.
#include "support/testhome.h"
#include "remoteconfigfixture.h"

#include "core/settings.h"
#include "device/configrecords.h"
#include "device/devicefacade.h"
#include "remoteconfig/framework/copywidget.h"
#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/remotesetwidget.h"
#include "remoteconfig/record/substreampage.h"
#include "remoteconfig/remoteconfigdialogbase.h"
#include "remoteconfig/record/mainstreampage.h"
#include "remoteconfig/record/ratenotice.h"
#include "widgets/dialog_base.h"
#include "widgets/widget_confirmbox.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QtEndian>
#include <QTest>

#include <cstddef>
#include <utility>

using namespace RemoteConfigTest;

namespace {

constexpr int RecordStreamPage = 5;
constexpr int SubStreamPageIndex = 8;
// Offsets are taken from the record structures themselves, so the byte checks follow the layout
// the client is compiled with. They are cast to int because they index QByteArray.
constexpr int MainFrameAt = int(offsetof(MainStreamRecord, frame_rate));
constexpr int MainCodeAt = int(offsetof(MainStreamRecord, bitrate_code));
constexpr int SubCodeAt = int(offsetof(SubStreamRecord, bitrate_code));
constexpr int OwnValueAt = 4; // the channel's own word, never copied
constexpr int ModeAt = int(offsetof(MainStreamRecord, bitrate_mode));
constexpr int SecondSwitchAt = int(offsetof(SubStreamRecord, second_switch));

// One parameter of one device as the emulator holds it: the head bytes and one raw record per
// channel, in channel order. The tests compare these before and after a save.
struct Block
{
    QByteArray head;
    QList<QByteArray> records;
};

// Reads four bytes at the offset as a signed little-endian number, whatever the byte order of the
// host: 0A 00 00 00 gives 10. The record must hold at least four bytes from there, as nothing
// checks its length.
int code(const QByteArray &record, int at)
{
    return qFromLittleEndian<qint32>(record.constData() + at);
}

// Debug lines outside the client's logging categories: those show on
// standard error whatever the logging rules say.
QStringList s_bareDebug;
QtMessageHandler s_previousHandler = nullptr;

// Collects only debug messages of Qt's "default" category, which is what a plain qDebug() uses.
// Every message still goes on to the handler that was installed before, so the usual test output
// is not lost. cleanup() fails a test that left anything in the list.
void keepBareDebug(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtDebugMsg && qstrcmp(context.category, "default") == 0)
        s_bareDebug.append(message);
    if (s_previousHandler)
        s_previousHandler(type, context, message);
}

} // namespace

class TestOldStreamPages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void recordStreamChannelFrameRate_data();
    void recordStreamChannelFrameRate();
    void recordStreamBudgetRefusesSave();
    void recordStreamCopyOverBudgetRefused();
    void subStreamCopyToAll();
    void subStreamBudgetRefusesSave();
    void switchCopyByCount_data();
    void switchCopyByCount();

private:
    Block block(const QString &device, int id);
    ParamDlg *open(RemoteConfigDialogBase &dialog, int index);
    void copyToAll(ChannelRecordsPage *page);
    void save(RemoteConfigDialogBase &dialog, ParamDlg *page, bool sent);

    DevsimFixture m_devsim;
    // Logged-in devices by emulator name, shared by all tests. The dialogs get raw pointers into
    // this map, so an entry must outlive every dialog opened on it; the tests keep their dialogs
    // as locals for that.
    std::map<QString, std::unique_ptr<LUDevice>> m_devices;
    // One entry per dialog box that came up, with the texts of its labels joined by '|'. The size
    // therefore tells how often a test was interrupted by a box, and an empty list means none
    // appeared.
    QStringList m_messages;
};

// Starts the emulated recorders, logs in to each and installs the two hooks the tests rely on: the
// message handler and the dialog answer. The devices differ in channel count and in the
// information bytes they report, and each test picks the one whose limits it needs.
void TestOldStreamPages::initTestCase()
{
    initClient();
    s_previousHandler = qInstallMessageHandler(keepBareDebug);
    // Budget 400 on four channels: four channels of D1 at 25 frames fill it.
    // Stream mode 1: a high sub-stream rate holds no other channel down.
    const QJsonObject budget400{{"164", 0x90}, {"165", 0x01}, {"184", 1}};
    QJsonObject ntsc400 = budget400;
    ntsc400.insert("167", 1);
    const QString error = startRemoteFleet(
        &m_devsim, {fleetDevice("dvr", "dvr"),
                    fleetDevice("ntsc", "dvr", {{"infoBytes", QJsonObject{{"167", 1}}}}),
                    fleetDevice("pal4", "dvr", {{"channels", 4}, {"infoBytes", budget400}}),
                    fleetDevice("ntsc4", "dvr", {{"channels", 4}, {"infoBytes", ntsc400}}),
                    // The per-channel mode and second switch on channels 1 and 2 only.
                    fleetDevice("sw4", "dvr", {{"channels", 4}, {"infoBytes", QJsonObject{{"174", 2}}}})});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    for (const char *name : {"dvr", "ntsc", "pal4", "ntsc4", "sw4"}) {
        auto device = loggedIn(m_devsim, QLatin1String(name));
        QVERIFY2(device, name);
        m_devices[QLatin1String(name)] = std::move(device);
    }
    // Dialog boxes are answered here instead of waiting for a user, which would block the run. The
    // label texts are recorded first, so a test can check the numbers a refusal shows. The hook
    // captures this object, so cleanupTestCase() has to remove it.
    Dialog_Base::setExecHook([this](Dialog_Base *box) {
        const auto labels = box->findChildren<QLabel *>();
        QStringList texts;
        for (const QLabel *label : labels)
            texts.append(label->text());
        m_messages.append(texts.join(QLatin1Char('|')));
        return int(RESULT_YES);
    });
}

// Undoes initTestCase(): the earlier message handler comes back, the hook that captured this
// object is dropped, and the device objects are destroyed before DevCleanup() so that none of them
// outlives the client library.
void TestOldStreamPages::cleanupTestCase()
{
    qInstallMessageHandler(s_previousHandler);
    Dialog_Base::setExecHook({});
    m_devices.clear();
    DevCleanup();
}

// Runs after every test and every data row and puts each device's stream records back to their
// defaults. The tests depend on it: the budget test leaves ntsc4 saved at 25 frames, and the copy
// test after it expects to find 20 there.
void TestOldStreamPages::cleanup()
{
    for (auto &[name, device] : m_devices) {
        DODivDefaultsRecord r;
        // Zeroing the whole record leaves every category but the one set below unselected, so only
        // that one is restored.
        std::memset(&r, 0, sizeof r);
        r.size = sizeof r;
        r.categories[4] = 1; // the stream records' category
        ParamSetRequest request;
        std::memset(&request, 0, sizeof request);
        request.paramId = DODIV_PARAM_DEFAULTS;
        request.head = &r;
        QCOMPARE(DevSetParam(device->getSession(), &request), 0);
    }
    m_messages.clear();
    // The pages say what they do in the device area's debug lines only.
    const QStringList bare = std::exchange(s_bareDebug, {});
    QVERIFY2(bare.isEmpty(), qPrintable(bare.join(QLatin1Char('\n'))));
}

// Asks the emulator itself over its control channel, not the client under test, so the result
// shows what really reached the recorder. A reply without elements gives an empty record list,
// which is why several tests check the size before they index.
Block TestOldStreamPages::block(const QString &device, int id)
{
    const QJsonObject reply = m_devsim.command({{"cmd", "param"}, {"device", device}, {"id", id}});
    Block out;
    out.head = QByteArray::fromBase64(reply.value("head").toString().toLatin1());
    for (const QJsonValue &e : reply.value("elements").toArray())
        out.records.append(QByteArray::fromBase64(e.toString().toLatin1()));
    return out;
}

// Opens a page the way a user does, by clicking its button. The result is null if the button is
// missing or not available, or if the click did not bring up that page. The callers cast and then
// check, and a null stays null through qobject_cast.
ParamDlg *TestOldStreamPages::open(RemoteConfigDialogBase &dialog, int index)
{
    RemoteSetWidget *window = dialog.remoteSetWidget();
    QPushButton *button = window->pageButton(index);
    if (!button || !window->buttonAvailable(index))
        return nullptr;
    button->click();
    return window->shownIndex() == index ? window->page(index) : nullptr;
}

// Copies the shown channel's settings to every channel whose box can be ticked, through the page's
// own copy window. Boxes that are disabled are left alone. A failed check in here returns from
// this helper only; the calling test runs on, though it is marked as failed.
void TestOldStreamPages::copyToAll(ChannelRecordsPage *page)
{
    page->copyButton()->click();
    CopyWidget *copy = page->copyWidget();
    QVERIFY(copy);
    for (int i = 0; i < copy->channelCount; ++i) {
        if (copy->channelBoxes[size_t(i)]->isEnabled())
            copy->channelBoxes[size_t(i)]->setChecked(true);
    }
    copy->okButton->click();
}

// Clicks Save and checks the status line: the "sent" text must appear when the save should go
// through, and must not when it should be refused. For a refusal any other text passes, so a test
// that cares about the exact wording compares it afterwards.
void TestOldStreamPages::save(RemoteConfigDialogBase &dialog, ParamDlg *page, bool sent)
{
    RemoteSetWidget *window = dialog.remoteSetWidget();
    // The button may become enabled a little after the edit, so this waits for it. The label is
    // then cleared, because a "sent" text left from an earlier save would otherwise decide the
    // check.
    QTRY_VERIFY(window->saveButton()->isEnabled());
    window->statusLabel()->clear();
    QTest::mouseClick(window->saveButton(), Qt::LeftButton);
    if (sent)
        QCOMPARE(window->statusLabel()->text(), saveSent(page->pageName()));
    else
        QVERIFY(window->statusLabel()->text() != saveSent(page->pageName()));
}

void TestOldStreamPages::recordStreamChannelFrameRate_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("frames"); // entries of the frame-rate list
    QTest::addColumn<int>("code");   // the first bit rate offered at 12 frames
    QTest::newRow("PAL") << "dvr" << 25 << 10;
    QTest::newRow("NTSC") << "ntsc" << 30 << 9;
}

// Changes the frame rate of the second channel and compares all eight records byte by byte. Only
// record 1 may differ, and there only in the frame rate and the bit rate code that follows from
// it. The head must stay as it was.
void TestOldStreamPages::recordStreamChannelFrameRate()
{
    QFETCH(QString, device);
    QFETCH(int, frames);
    QFETCH(int, code);
    const Block before = block(device, DODIV_PARAM_RECORD_STREAM);
    QCOMPARE(before.records.size(), 8);
    {
        RemoteConfigDialogBase dialog(m_devices[device].get());
        dialog.show();
        auto *page = qobject_cast<MainStreamPage *>(open(dialog, RecordStreamPage));
        QVERIFY(page);
        QVERIFY(page->isEnabled());
        page->channelCombo()->setCurrentIndex(1);
        auto *fps = page->findChild<ComboBox *>("mainFrameRate");
        QCOMPARE(fps->count(), frames);
        QCOMPARE(fps->currentText(), QStringLiteral("20"));
        auto *rate = page->findChild<ComboBox *>("mainBitRate");
        const QString rateBefore = rate->currentText();
        // The operator's hand on the list, then his choice.
        QTest::keyClick(fps, Qt::Key_Shift);
        choose(fps, fps->findText("12"));
        // The bit rate that followed the frame rate is pointed out.
        QVERIFY(rate->currentText() != rateBefore);
        // This has to be checked before save(), which clears the status line.
        QCOMPARE(dialog.remoteSetWidget()->statusLabel()->text(),
                 RateNotice::text(rateBefore, rate->currentText(), QStringLiteral("12")));
        save(dialog, page, true);
    }
    const Block after = block(device, DODIV_PARAM_RECORD_STREAM);
    QCOMPARE(after.head.toHex(), before.head.toHex());
    QCOMPARE(after.records.size(), 8);
    for (int i = 0; i < 8; ++i) {
        QByteArray expected = before.records.at(i);
        // A new frame rate offers its own bit rates, from the first.
        if (i == 1) {
            expected[MainFrameAt] = char(12);
            qToLittleEndian(qint32(code), expected.data() + MainCodeAt);
        }
        QCOMPARE(after.records.at(i).toHex(), expected.toHex());
    }
    // A second dialog loads the page afresh from the device. It must show the saved value, and
    // loading or switching channels must not count as an edit.
    RemoteConfigDialogBase again(m_devices[device].get());
    auto *page = qobject_cast<MainStreamPage *>(open(again, RecordStreamPage));
    QVERIFY(page);
    page->channelCombo()->setCurrentIndex(1);
    QCOMPARE(page->findChild<ComboBox *>("mainFrameRate")->currentText(), QStringLiteral("12"));
    QVERIFY(!again.remoteSetWidget()->editState().anyModified());
}

// Fills the budget exactly, which must be accepted, then goes one frame over it, which must not.
// ntsc4 is used because rates above 25 are needed, and the PAL list ends at 25 entries.
void TestOldStreamPages::recordStreamBudgetRefusesSave()
{
    RemoteConfigDialogBase dialog(m_devices["ntsc4"].get());
    dialog.show();
    auto *page = qobject_cast<MainStreamPage *>(open(dialog, RecordStreamPage));
    QVERIFY(page);
    auto *fps = page->findChild<ComboBox *>("mainFrameRate");
    // 4 x (25 + 25 + 25 + 25) = 400 passes.
    for (int ch = 0; ch < 4; ++ch) {
        page->channelCombo()->setCurrentIndex(ch);
        choose(fps, fps->findText("25"));
    }
    save(dialog, page, true);
    QVERIFY(m_messages.isEmpty());
    QCOMPARE(quint8(block("ntsc4", DODIV_PARAM_RECORD_STREAM).records.at(3).at(MainFrameAt)), 25);

    // One channel at 26: 400 - 404 = -4, refused, nothing written.
    const Block written = block("ntsc4", DODIV_PARAM_RECORD_STREAM);
    choose(fps, fps->findText("26"));
    save(dialog, page, false);
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages.first().contains("400") && m_messages.first().contains("-4"),
             qPrintable(m_messages.first()));
    QCOMPARE(block("ntsc4", DODIV_PARAM_RECORD_STREAM).records, written.records);
    QCOMPARE(fps->currentText(), QStringLiteral("26"));
    QVERIFY(dialog.remoteSetWidget()->editState().anyModified());
    // The refusal leaves Save usable for the correction.
    QCOMPARE(dialog.remoteSetWidget()->statusLabel()->text(), saveFailed(NothingSent));
    QVERIFY(dialog.remoteSetWidget()->saveButton()->isEnabled());
}

// The budget is checked at the copy already, before any save. A refused copy must leave the target
// channels untouched and the source channel's edit in place; one that fits must go through without
// a box.
void TestOldStreamPages::recordStreamCopyOverBudgetRefused()
{
    RemoteConfigDialogBase dialog(m_devices["ntsc4"].get());
    dialog.show();
    auto *page = qobject_cast<MainStreamPage *>(open(dialog, RecordStreamPage));
    QVERIFY(page);
    auto *fps = page->findChild<ComboBox *>("mainFrameRate");
    auto *rate = page->findChild<ComboBox *>("mainBitRate");
    choose(fps, fps->findText("30"));
    // The last bit rate is picked after the frame rate, since a new frame rate replaces the
    // offered bit rates and selects the first.
    choose(rate, rate->count() - 1);
    // 4 x 30 x 4 = 480 over 400: the copy is refused, the edit stays.
    copyToAll(page);
    QCOMPARE(m_messages.size(), 1);
    QVERIFY(m_messages.first().contains("-80"));
    for (int ch = 1; ch < 4; ++ch)
        QCOMPARE(quint8(page->record(ch).at(MainFrameAt)), 20);
    QCOMPARE(fps->currentText(), QStringLiteral("30"));
    QCOMPARE(quint8(page->record(0).at(MainFrameAt)), 30);

    // At 25 the copy fits (400): every channel takes the rate and the bit
    // rate, each keeps its own word.
    choose(fps, fps->findText("25"));
    choose(rate, rate->count() - 1);
    copyToAll(page);
    // Still the one message from the refused copy: 4 x 25 x 4 = 400 meets the budget exactly, and
    // that is allowed.
    QCOMPARE(m_messages.size(), 1);
    const Block before = block("ntsc4", DODIV_PARAM_RECORD_STREAM);
    save(dialog, page, true);
    const Block after = block("ntsc4", DODIV_PARAM_RECORD_STREAM);
    for (int ch = 0; ch < 4; ++ch) {
        QCOMPARE(quint8(after.records.at(ch).at(MainFrameAt)), 25);
        QCOMPARE(code(after.records.at(ch), MainCodeAt), code(after.records.at(0), MainCodeAt));
        QCOMPARE(after.records.at(ch).mid(OwnValueAt, 4), before.records.at(ch).mid(OwnValueAt, 4));
    }
}

// Changes the bit rate on the first channel, copies it to the others and saves. Every record must
// then hold the new code, while the four bytes of each channel's own word stay as they were
// before.
void TestOldStreamPages::subStreamCopyToAll()
{
    const Block before = block("dvr", DODIV_PARAM_OLD_SUB_STREAM);
    QCOMPARE(before.records.size(), 8);
    {
        RemoteConfigDialogBase dialog(m_devices["dvr"].get());
        dialog.show();
        auto *page = qobject_cast<SubStreamPage *>(open(dialog, SubStreamPageIndex));
        QVERIFY(page);
        QVERIFY(page->isEnabled());
        auto *rate = page->findChild<ComboBox *>("subBitRate");
        QCOMPARE(rate->currentIndex(), 5);
        choose(rate, 9);
        copyToAll(page);
        QVERIFY(m_messages.isEmpty());
        save(dialog, page, true);
    }
    const Block after = block("dvr", DODIV_PARAM_OLD_SUB_STREAM);
    QCOMPARE(after.records.size(), 8);
    for (int ch = 0; ch < 8; ++ch) {
        // On this page the stored code equals the list index, so choosing entry 9 is expected to
        // store 9.
        QCOMPARE(code(after.records.at(ch), SubCodeAt), 9);
        QCOMPARE(after.records.at(ch).mid(OwnValueAt, 4), before.records.at(ch).mid(OwnValueAt, 4));
    }
    RemoteConfigDialogBase again(m_devices["dvr"].get());
    auto *page = qobject_cast<SubStreamPage *>(open(again, SubStreamPageIndex));
    QVERIFY(page);
    // The last channel was only reached through the copy, so its value shows that the copy came
    // back from the device.
    page->channelCombo()->setCurrentIndex(7);
    QCOMPARE(page->findChild<ComboBox *>("subBitRate")->currentIndex(), 9);
}

// The sub stream page has a budget of its own, and here it is exceeded across several channels.
// The save must be refused with the numbers shown, the emulator's records must not change, and the
// edits of all channels must stay on the page.
void TestOldStreamPages::subStreamBudgetRefusesSave()
{
    const Block before = block("pal4", DODIV_PARAM_OLD_SUB_STREAM);
    RemoteConfigDialogBase dialog(m_devices["pal4"].get());
    dialog.show();
    auto *page = qobject_cast<SubStreamPage *>(open(dialog, SubStreamPageIndex));
    QVERIFY(page);
    auto *fps = page->findChild<ComboBox *>("subFrameRate");
    // The sum is 25 + 25 + 1 + 1 = 52. Against the 40 named in the message that leaves 40 - 52 =
    // -12.
    const int frames[] = {25, 25, 1, 1};
    for (int ch = 0; ch < 4; ++ch) {
        page->channelCombo()->setCurrentIndex(ch);
        choose(fps, fps->findText(QString::number(frames[ch])));
    }
    save(dialog, page, false);
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages.first().contains("40") && m_messages.first().contains("-12"),
             qPrintable(m_messages.first()));
    QCOMPARE(block("pal4", DODIV_PARAM_OLD_SUB_STREAM).records, before.records);
    // The loop ended on the fourth channel, so that one is shown. Going back to the first shows
    // that edits on channels out of view are kept as well.
    QCOMPARE(fps->currentText(), QStringLiteral("1"));
    page->channelCombo()->setCurrentIndex(0);
    QCOMPARE(fps->currentText(), QStringLiteral("25"));
    QVERIFY(dialog.remoteSetWidget()->editState().anyModified());
}

// The bit-rate mode (record stream) and the second switch (sub stream) are
// offered on the channels below the count in the device information; a copy
// from a channel without them leaves the targets' own.
void TestOldStreamPages::switchCopyByCount_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("at");
    QTest::addColumn<QString>("rowName");
    QTest::addColumn<int>("source");
    QTest::addColumn<bool>("rowShown");
    QTest::addColumn<QString>("stored"); // channels 1-4 after the copy
    const int record = DODIV_PARAM_RECORD_STREAM;
    const int sub = DODIV_PARAM_OLD_SUB_STREAM;
    // The test plants 1, 0, 0, 1 and both sources hold 0, so only the source's position against
    // the count of 2 decides the result. Source index 1 has the row, and its 0 goes to all
    // channels, even those beyond the count: "0000".
    QTest::newRow("record stream mode, source within the count")
        << RecordStreamPage << record << ModeAt << "bitRateMode" << 1 << true << "0000";
    // Source index 2 lies beyond the count and does not show the row, so its 0 is not copied and
    // the planted values remain: "1001".
    QTest::newRow("record stream mode, source beyond the count")
        << RecordStreamPage << record << ModeAt << "bitRateMode" << 2 << false << "1001";
    QTest::newRow("sub stream switch, source within the count")
        << SubStreamPageIndex << sub << SecondSwitchAt << "secondSwitch" << 1 << true << "0000";
    QTest::newRow("sub stream switch, source beyond the count")
        << SubStreamPageIndex << sub << SecondSwitchAt << "secondSwitch" << 2 << false << "1001";
}

// Runs the same steps for both pages: plant known values in the emulator, copy from the given
// channel, save, and read back one byte per channel. The dialog is handled through the common
// ChannelRecordsPage type, so the row data alone decides which page and field are tested.
void TestOldStreamPages::switchCopyByCount()
{
    QFETCH(int, page);
    QFETCH(int, id);
    QFETCH(int, at);
    QFETCH(QString, rowName);
    QFETCH(int, source);
    QFETCH(bool, rowShown);
    QFETCH(QString, stored);
    Block planted = block("sw4", id);
    QCOMPARE(planted.records.size(), 4);
    QJsonArray elements;
    for (int ch = 0; ch < 4; ++ch) {
        // Only the byte at the offset is changed; the rest of each record goes back as it was
        // read. This must happen before the dialog is opened, so that the page loads the planted
        // values.
        planted.records[ch][at] = char(ch == 0 || ch == 3 ? 1 : 0);
        elements.append(QString::fromLatin1(planted.records.at(ch).toBase64()));
    }
    QVERIFY(m_devsim.ok({{"cmd", "param"},
                         {"device", "sw4"},
                         {"id", id},
                         {"head", QString::fromLatin1(planted.head.toBase64())},
                         {"elements", elements}}));
    {
        RemoteConfigDialogBase dialog(m_devices["sw4"].get());
        dialog.show();
        auto *p = qobject_cast<ChannelRecordsPage *>(open(dialog, page));
        QVERIFY(p && p->isEnabled());
        p->channelCombo()->setCurrentIndex(source);
        auto *row = p->findChild<ComboBox *>(rowName);
        QVERIFY(row);
        // Visibility is asked relative to the page, so the answer tells whether the page itself
        // hides the row for this channel, whatever the state of the windows around it.
        QCOMPARE(row->isVisibleTo(p), rowShown);
        copyToAll(p);
        QVERIFY(m_messages.isEmpty());
        save(dialog, p, true);
    }
    const Block after = block("sw4", id);
    QString values;
    for (int ch = 0; ch < after.records.size(); ++ch) {
        values += QString::number(quint8(after.records.at(ch).at(at)));
        QCOMPARE(after.records.at(ch).mid(OwnValueAt, 4), planted.records.at(ch).mid(OwnValueAt, 4));
    }
    // The digits of all channels are compared as one string, so a failure shows the whole pattern
    // at once, and a missing record would show as a shorter string.
    QCOMPARE(values, stored);
}

OCELLUS_TEST_MAIN(TestOldStreamPages)
#include "tst_oldstreampages.moc"
