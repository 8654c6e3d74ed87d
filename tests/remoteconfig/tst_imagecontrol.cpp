// The camera image page: its three record forms, the choices written at
// once through the window's Save and the ones that wait for it, the
// optional slider rows and the preview of the chosen channel.
#include "support/testhome.h"
#include "remoteconfigfixture.h"

#include "device/configrecords.h"
#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/remotedeviceinfo.h"
#include "remoteconfig/framework/remotesetwidget.h"
#include "remoteconfig/framework/slider.h"
#include "remoteconfig/remoteconfigdialogbase.h"
#include "remoteconfig/display/imagecontrol.h"
#include "support/toasts.h"
#include "widgets/dialog_base.h"
#include "widgets/model_msghelper.h"

#include "dodiv/dodivparams.h"

#include <QJsonArray>
#include <QTest>

#include <cstring>

using namespace RemoteConfigTest;

namespace {

// The same number picks the page's button, the page object and its entry in the window's
// previewRunning state.
constexpr int ImagePage = 35;

} // namespace

// The devices log in once in initTestCase() and are shared by the test functions, so what one test
// writes to a device would be seen by the next. cleanup() puts the abilities and the image
// settings back after each test function and each data row; a test that changes something else on
// a device has to restore it there too.
class TestImageControl : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void liveApplyOnRecorder();
    void loadingWritesNothing();
    void optionalRowsInOrder();
    void channelsWithoutAbility();
    void singleForms_data();
    void singleForms();
    void unusedFormRefused();
    void hybridNamesIpChannels();
    void absentChannelStaysEditable();

private:
    QList<QByteArray> elements(const QString &device, int id);
    QByteArray head(const QString &device, int id);
    ImageControl *open(RemoteConfigDialogBase &dialog);

    DevsimFixture m_devsim;
    // Keyed by the fleet name used in initTestCase(). Emptied before DevCleanup(), so no logged-in
    // device outlives the client library's set-up.
    std::map<QString, std::unique_ptr<LUDevice>> m_devices;
};

void TestImageControl::initTestCase()
{
    initClient();
    ServiceSlot<Model_MsgHelper>::instance = new Model_MsgHelper(this);
    // The four devices cover the record forms: "nvr" has one record per channel, "cam" the
    // SingleFamily form and "camb" the SingleOther form. "camb" differs from "cam" only in its
    // information bytes. "hvr" has 8 channels of which 4 are analog, leaving 4 IP channels for
    // hybridNamesIpChannels().
    const QString error = startRemoteFleet(
        &m_devsim,
        {fleetDevice("nvr", "nvr", {{"channels", 4}}), fleetDevice("cam", "camera"),
         fleetDevice("camb", "camera", {{"infoBytes", QJsonObject{{"4", 1}}}}),
         fleetDevice("hvr", "hybrid", {{"channels", 8}, {"analogChannels", 4}})});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    for (const char *name : {"nvr", "cam", "camb", "hvr"}) {
        auto device = loggedIn(m_devsim, QLatin1String(name));
        QVERIFY2(device, name);
        m_devices[QLatin1String(name)] = std::move(device);
    }
    // The login returns before the recorder's channels are necessarily connected, so the last of
    // the four is polled for up to 10 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(m_devices["nvr"]->channelConnectState(3) == LUDevice::ChannelConnected,
                             10000);
    // Answers yes to dialogs that are run through the hook, so a question from a page cannot block
    // the unattended test.
    Dialog_Base::setExecHook([](Dialog_Base *) { return int(RESULT_YES); });
}

void TestImageControl::cleanupTestCase()
{
    Dialog_Base::setExecHook({});
    testsupport::closeToasts();
    m_devices.clear();
    DevCleanup();
}

void TestImageControl::cleanup()
{
    testsupport::closeToasts();
    // Undoes channelsWithoutAbility(), which lowers two channels to 0x7ff, that is 0xfff without
    // bit 0x800.
    for (int ch = 0; ch < 4; ++ch)
        QVERIFY(m_devsim.ok({{"cmd", "channelState"}, {"device", "nvr"}, {"channel", ch},
                             {"abilities", 0xfff}}));
    // The simulator accepts the change before the client's device object has heard of it. Without
    // this wait the next test could open the page with the old abilities.
    for (int ch = 0; ch < 4; ++ch)
        QTRY_COMPARE(m_devices["nvr"]->channelCapability(ch), quint32(0xfff));
    for (auto &[name, device] : m_devices) {
        DODivDefaultsRecord r;
        std::memset(&r, 0, sizeof r);
        r.size = sizeof r;
        // Zeroing the record first leaves this as the only category selected. It resets the image
        // record: singleForms() leaves shutter 26 on "camb", and unusedFormRefused(), which runs
        // after it, expects to read 4.
        r.categories[4] = 1;
        ParamSetRequest request;
        std::memset(&request, 0, sizeof request);
        request.paramId = DODIV_PARAM_DEFAULTS;
        request.head = &r;
        QCOMPARE(DevSetParam(device->getSession(), &request), 0);
    }
}

// Reads the records straight from the simulator, past the page and the client, so a comparison
// shows what the device really holds. Element n belongs to channel n on the recorder. A reply
// without elements gives an empty list, so callers that use at(0) need a device whose form stores
// elements.
QList<QByteArray> TestImageControl::elements(const QString &device, int id)
{
    const QJsonObject reply = m_devsim.command({{"cmd", "param"}, {"device", device}, {"id", id}});
    QList<QByteArray> out;
    for (const QJsonValue &e : reply.value("elements").toArray())
        out << QByteArray::fromBase64(e.toString().toLatin1());
    return out;
}

// Counterpart of elements() for the form that keeps its single record in the head of the parameter
// instead of in an element list.
QByteArray TestImageControl::head(const QString &device, int id)
{
    const QJsonObject reply = m_devsim.command({{"cmd", "param"}, {"device", device}, {"id", id}});
    return QByteArray::fromBase64(reply.value("head").toString().toLatin1());
}

// Goes through the window's button as an operator would. Returns null when the button is missing
// or unavailable, or when the click did not bring the page up. The page belongs to the window, so
// the pointer is good only as long as the dialog lives.
ImageControl *TestImageControl::open(RemoteConfigDialogBase &dialog)
{
    RemoteSetWidget *window = dialog.remoteSetWidget();
    QPushButton *button = window->pageButton(ImagePage);
    if (!button || !window->buttonAvailable(ImagePage))
        return nullptr;
    button->click();
    return window->shownIndex() == ImagePage
               ? qobject_cast<ImageControl *>(window->page(ImagePage))
               : nullptr;
}

void TestImageControl::liveApplyOnRecorder()
{
    RemoteConfigDialogBase dialog(m_devices["nvr"].get());
    dialog.show();
    ImageControl *p = open(dialog);
    QVERIFY(p);
    RemoteSetWidget *window = dialog.remoteSetWidget();
    QCOMPARE(p->form(), ImageControl::PerChannel);
    QCOMPARE(p->channelSelector()->count(), 4);
    QCOMPARE(p->currentRow(), 0);
    QVERIFY(p->previewing());
    QVERIFY(window->editState().previewRunning[ImagePage]);
    QCOMPARE(p->shutterSelector()->currentText(), QStringLiteral("1/30"));

    // A flip is written at once.
    p->lensFlip()->click();
    // Compared without waiting: the write has to be complete by the time click() returns.
    QCOMPARE(int(recordFrom<ImageControlRecord>(elements("nvr", DODIV_PARAM_IMAGE_CONTROL).at(0))
                     .lens_flip),
             1);
    // So is an immediate selector; a slider waits for Save.
    p->selector(ImageControl::Wdr)->setCurrentIndex(1);
    QCOMPARE(int(recordFrom<ImageControlRecord>(elements("nvr", DODIV_PARAM_IMAGE_CONTROL).at(0))
                     .wdr_mode),
             1);
    // The slider and the shutter are both left unsaved here. The device must still hold level 64
    // at the next check, and 200 with shutter 26 only after setParam().
    p->optionalSlider(ImageControl::WdrLevel)->setValue(200);
    p->shutterSelector()->setCurrentIndex(26);
    QCOMPARE(int(recordFrom<ImageControlRecord>(elements("nvr", DODIV_PARAM_IMAGE_CONTROL).at(0))
                     .wdr_level),
             64);
    QCOMPARE(p->setParam(), 0);
    const ImageControlRecord saved =
        recordFrom<ImageControlRecord>(elements("nvr", DODIV_PARAM_IMAGE_CONTROL).at(0));
    QCOMPARE(int(saved.wdr_level), 200);
    QCOMPARE(saved.shutter, 26);

    // Another channel: the old preview stops before the new one starts.
    p->channelSelector()->setCurrentIndex(2);
    QCOMPARE(p->previewChannel(), 2);
    // Leaving the page stops it, coming back starts it again.
    window->pageButton(5)->click();
    // The stop may complete after the click on the other page, hence the polling; the window's own
    // preview flag is checked once it has.
    QTRY_VERIFY(!p->previewing());
    QVERIFY(!window->editState().previewRunning[ImagePage]);
    // Coming back yields the same page object, so the window keeps a page it has left instead of
    // building a new one.
    QVERIFY(open(dialog) == p);
    QVERIFY(p->previewing());

    // A new dialog shows what was written, Refresh keeps the channel.
    RemoteConfigDialogBase again(m_devices["nvr"].get());
    again.show();
    ImageControl *q = open(again);
    QVERIFY(q);
    QVERIFY(q->lensFlip()->isChecked());
    // Index 26, saved through the first dialog, is the entry 1/20000. The second dialog can know
    // it only from the device.
    QCOMPARE(q->shutterSelector()->currentText(), QStringLiteral("1/20000"));
    q->channelSelector()->setCurrentIndex(3);
    QTest::mouseClick(again.remoteSetWidget()->refreshButton(), Qt::LeftButton);
    QCOMPARE(q->currentRow(), 3);
}

// Filling the widgets from a record changes the same selectors and flips that write at once when
// an operator changes them. The test fails if loading a channel lets those changes through as
// writes.
void TestImageControl::loadingWritesNothing()
{
    // Starts from the device's own records and alters only channel 1, so the final comparison of
    // the whole list also catches a write to a wrong channel.
    QList<QByteArray> planted = elements("nvr", DODIV_PARAM_IMAGE_CONTROL);
    ImageControlRecord r = recordFrom<ImageControlRecord>(planted.at(1));
    r.noise3d_mode = 2;
    r.wdr_mode = 1;
    r.wb_mode = 2;
    r.defog_mode = 1;
    r.angle_trad = 2;
    r.lens_flip = 2; // loads unchecked
    planted[1] = recordBytes(r);
    QJsonArray list;
    for (const QByteArray &e : planted)
        list.append(QString::fromLatin1(e.toBase64()));
    // With "elements" given, the param command stores records; without it, as in elements(), it
    // only reads them.
    QVERIFY(m_devsim.ok({{"cmd", "param"}, {"device", "nvr"}, {"id", DODIV_PARAM_IMAGE_CONTROL},
                         {"elements", list}}));
    RemoteConfigDialogBase dialog(m_devices["nvr"].get());
    dialog.show();
    ImageControl *p = open(dialog);
    QVERIFY(p);
    // Going to 1, back to 0 and to 1 again fills the widgets in both directions, from the planted
    // record and over it.
    p->channelSelector()->setCurrentIndex(1);
    p->channelSelector()->setCurrentIndex(0);
    p->channelSelector()->setCurrentIndex(1);
    QCOMPARE(elements("nvr", DODIV_PARAM_IMAGE_CONTROL), planted);
    QVERIFY(!p->lensFlip()->isChecked());
    QCOMPARE(p->setParam(), 0);
    // The flip holding 2 goes back as 0; the rest as read.
    r.lens_flip = 0;
    QCOMPARE(elements("nvr", DODIV_PARAM_IMAGE_CONTROL).at(1), recordBytes(r));
}

// Uses a page with no window, session or device, since only the layout is examined. Choosing a
// mode inserts its extra rows directly below the selector, and choosing another takes them out
// again.
void TestImageControl::optionalRowsInOrder()
{
    ImageControl page;
    page.initPage();
    using I = ImageControl;
    // A position of -1 means the row is not in the layout.
    QCOMPARE(page.optionalRowPosition(I::NoiseLevel), -1);
    page.selector(I::Noise3D)->setCurrentIndex(2);
    page.selector(I::Wdr)->setCurrentIndex(1);
    QCOMPARE(page.optionalRowPosition(I::NoiseLevel), page.rowPosition(I::Noise3D) + 1);
    QCOMPARE(page.optionalRowPosition(I::WdrLevel), page.rowPosition(I::Wdr) + 1);
    // Inserted rows push the later ones down: with the noise selector at row n, its level is at n
    // + 1 and the WDR selector at n + 2.
    QCOMPARE(page.rowPosition(I::Wdr), page.optionalRowPosition(I::NoiseLevel) + 1);
    page.selector(I::WhiteBalance)->setCurrentIndex(1);
    const int wb = page.rowPosition(I::WhiteBalance);
    QCOMPARE(page.optionalRowPosition(I::Red), wb + 1);
    QCOMPARE(page.optionalRowPosition(I::Green), wb + 2);
    QCOMPARE(page.optionalRowPosition(I::Blue), wb + 3);
    page.selector(I::Defog)->setCurrentIndex(2);
    QVERIFY(page.optionalRowPosition(I::DefogStrength) > page.rowPosition(I::Defog));
    page.selector(I::Defog)->setCurrentIndex(0);
    QCOMPARE(page.optionalRowPosition(I::DefogStrength), -1);
    // Taking out the defog row must not disturb optional rows that belong to other selectors.
    QCOMPARE(page.optionalRowPosition(I::NoiseLevel), page.rowPosition(I::Noise3D) + 1);
    // Choice 1 shows the three colour rows and choice 2 removes them, so they depend on the exact
    // choice, not on its being nonzero.
    page.selector(I::WhiteBalance)->setCurrentIndex(2);
    QCOMPARE(page.optionalRowPosition(I::Red), -1);
}

void TestImageControl::channelsWithoutAbility()
{
    // Channels without the image ability are listed but refused.
    QVERIFY(m_devsim.ok({{"cmd", "channelState"}, {"device", "nvr"}, {"channel", 0},
                         {"abilities", 0x7ff}}));
    QVERIFY(m_devsim.ok({{"cmd", "channelState"}, {"device", "nvr"}, {"channel", 2},
                         {"abilities", 0x7ff}}));
    QTRY_COMPARE(m_devices["nvr"]->channelCapability(2), quint32(0x7ff));
    const QList<QByteArray> before = elements("nvr", DODIV_PARAM_IMAGE_CONTROL);
    RemoteConfigDialogBase dialog(m_devices["nvr"].get());
    dialog.show();
    ImageControl *p = open(dialog);
    QVERIFY(p);
    QCOMPARE(p->channelSelector()->count(), 4);
    // Channel 0 has lost the ability, so the page opens on row 1, the first channel it may edit.
    QCOMPARE(p->currentRow(), 1);
    p->channelSelector()->setCurrentIndex(2);
    // The refused choice is taken back: the selector returns to row 1. The message counts channels
    // from one, so row 2 is named as 3.
    QCOMPARE(p->channelSelector()->currentIndex(), 1);
    QTRY_VERIFY(testsupport::toasts().contains(text(1487) + "3 " + text(1754)));
    // Saving after the refusal writes channel 1 back as it was read, so the records of all the
    // channels stay equal to the earlier copy.
    QCOMPARE(p->setParam(), 0);
    QCOMPARE(elements("nvr", DODIV_PARAM_IMAGE_CONTROL), before);
}

// In the family form the code joins angle and box: 1 is angle 0 with the box ticked, 2 is 180
// without it, 3 is 180 with it, and singleForms() ends by saving 0 for the first angle without the
// box. The other form codes differently, with 4 for 180 and the box ticked.
void TestImageControl::singleForms_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("form");
    QTest::addColumn<int>("code");      // stored rotation code
    QTest::addColumn<QString>("angle"); // shown
    QTest::addColumn<bool>("box");
    QTest::newRow("family: code 3") << "cam" << int(ImageControl::SingleFamily) << 3 << "180" << true;
    QTest::newRow("family: code 1") << "cam" << int(ImageControl::SingleFamily) << 1 << "0" << true;
    QTest::newRow("family: code 2") << "cam" << int(ImageControl::SingleFamily) << 2 << "180" << false;
    QTest::newRow("other: code 4") << "camb" << int(ImageControl::SingleOther) << 4 << "180" << true;
}

void TestImageControl::singleForms()
{
    QFETCH(QString, device);
    QFETCH(int, form);
    QFETCH(int, code);
    QFETCH(QString, angle);
    QFETCH(bool, box);
    const bool family = form == ImageControl::SingleFamily;
    // The two single forms live under different parameter ids, one in an element and the other in
    // the head, so reading and planting below both branch on the form.
    const int id = family ? DODIV_PARAM_IMAGE_CONTROL : DODIV_PARAM_IMAGE_CONTROL_HEAD;
    ImageControlRecord r =
        recordFrom<ImageControlRecord>(family ? elements(device, id).at(0) : head(device, id));
    r.angle_trad = quint8(code);
    r.shutter = 26;
    // Neither 0 nor 1: a flip holding 2 must load unchecked and be saved as 0.
    r.angle_flip = 2;
    r.reserved36[10] = 0x5a; // a byte the page does not know
    QJsonObject plant{{"cmd", "param"}, {"device", device}, {"id", id}};
    if (family)
        plant.insert("elements", QJsonArray{QString::fromLatin1(recordBytes(r).toBase64())});
    else
        plant.insert("head", QString::fromLatin1(recordBytes(r).toBase64()));
    QVERIFY(m_devsim.ok(plant));

    RemoteConfigDialogBase dialog(m_devices[device].get());
    RemoteSetWidget *window = dialog.remoteSetWidget();
    // Declared after the dialog, so it is destroyed while the window it was given still exists. It
    // is set up by hand, without the window's page button, and gets its session, device info and
    // channel count before initPage().
    ImageControl page(window);
    page.setSession(window->deviceInfo()->session);
    page.setDeviceInfo(window->deviceInfo());
    page.setChannelCount(window->deviceInfo()->channelCount());
    page.initPage();
    QCOMPARE(int(page.form()), form);
    QCOMPARE(page.getParam(), 0);
    QCOMPARE(page.selector(ImageControl::Angle)->currentText(), angle);
    QCOMPARE(page.rotationBox()->isChecked(), box);
    QCOMPARE(page.shutterSelector()->currentText(), QStringLiteral("1/20000"));
    QVERIFY(!page.angleFlip()->isChecked());
    // The single forms offer no other channel.
    page.channelSelector()->setCurrentIndex(0);
    // First angle and no box, which must come out as code 0 in either form.
    page.selector(ImageControl::Angle)->setCurrentIndex(0);
    page.rotationBox()->setChecked(false);
    QCOMPARE(page.setParam(), 0);
    const ImageControlRecord saved =
        recordFrom<ImageControlRecord>(family ? elements(device, id).at(0) : head(device, id));
    QCOMPARE(int(saved.angle_trad), 0);
    QCOMPARE(int(saved.angle_flip), 0);
    QCOMPARE(saved.shutter, 26);
    // The planted byte must survive the save, so setParam() has to change the record it read and
    // not build a fresh one.
    QCOMPARE(int(saved.reserved36[10]), 0x5a);
    // Default reads the defaults of this form only, and marks the page.
    QCOMPARE(page.getDefaultParam(), 0);
    // The device was just saved with 26, so index 4 can only have come from the defaults.
    QCOMPARE(page.shutterSelector()->currentIndex(), 4);
}

void TestImageControl::unusedFormRefused()
{
    // Each device answers only its own form.
    ImageControlRecord r{};
    ParamQueryExRequest q;
    std::memset(&q, 0, sizeof q);
    ImageControlCondition condition{};
    condition.size = sizeof condition;
    q.param_id = DODIV_PARAM_IMAGE_CONTROL_HEAD;
    q.condition = &condition;
    q.head = &r;
    q.head_size = sizeof r;
    // "cam" keeps its record as an element, so a query for the head form must return an error; the
    // same query must succeed on "camb".
    QVERIFY(DevQueryParamEx(m_devices["cam"]->getSession(), &q) != 0);
    QCOMPARE(DevQueryParamEx(m_devices["camb"]->getSession(), &q), 0);
    QCOMPARE(r.shutter, 4);
}

void TestImageControl::hybridNamesIpChannels()
{
    // Channels 0 to 3 are analog, so 4 is the first IP channel.
    QTRY_VERIFY_WITH_TIMEOUT(m_devices["hvr"]->channelConnectState(4) == LUDevice::ChannelConnected,
                             10000);
    RemoteConfigDialogBase dialog(m_devices["hvr"].get());
    dialog.show();
    ImageControl *p = open(dialog);
    QVERIFY(p);
    // The analog channels get no entry; the IP channels count from one.
    QCOMPARE(p->channelSelector()->count(), 4);
    QCOMPARE(p->channelSelector()->itemText(0), text(527) + " " + text(1487) + "1");
    // The entry's data holds the device's channel number while its row counts IP channels only:
    // row 0 is channel 4. Code that needs the channel must not use the row.
    QCOMPARE(p->channelSelector()->itemData(0).toInt(), 4);
    QCOMPARE(p->currentRow(), 0);
}

void TestImageControl::absentChannelStaysEditable()
{
    // A device whose presence mask has no channel: no preview, the page
    // still reads and writes.
    RemoteConfigDialogBase dialog(m_devices["nvr"].get());
    RemoteSetWidget *window = dialog.remoteSetWidget();
    // A copy, so clearing the mask does not alter the info the window uses. The page gets a
    // pointer to it, which is why it is declared before the page and outlives it.
    RemoteDeviceInfo info = *window->deviceInfo();
    // The four bytes 124 to 127 hold the presence mask; zeroing them marks no channel as present.
    for (int at = 124; at < 128; ++at)
        info.block[at] = '\0';
    ImageControl page(window);
    page.setSession(info.session);
    page.setDeviceInfo(&info);
    page.setChannelCount(info.channelCount());
    page.setChannelStates(ChannelStates(&m_devices["nvr"]->channelRecords));
    page.initPage();
    QCOMPARE(page.getParam(), 0);
    // The empty mask does not shorten the list: the four channels are still offered and row 0 is
    // chosen.
    QCOMPARE(page.channelSelector()->count(), 4);
    QCOMPARE(page.currentRow(), 0);
    QVERIFY(!page.previewing());
    QVERIFY(page.isEnabled());
    page.shutterSelector()->setCurrentIndex(10);
    QCOMPARE(page.setParam(), 0);
    // Read back from the simulator, to show that the save reached channel 0 although no preview
    // ran.
    QCOMPARE(
        recordFrom<ImageControlRecord>(elements("nvr", DODIV_PARAM_IMAGE_CONTROL).at(0)).shutter,
        10);
}

OCELLUS_TEST_MAIN(TestImageControl)
#include "tst_imagecontrol.moc"
