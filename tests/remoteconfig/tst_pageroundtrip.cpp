// The single-record pages against emulated devices, as one table: a value
// entered in a control reaches the device in its bytes only, a new window
// shows it, and the device's factory value comes back through the
// load-default page and Refresh. Refusals (the page's, the form's, the device's) keep
// every edit and send nothing; planted records keep what the page does not
// edit; a failed query makes Save refuse the page.
#include "remoteconfigfixture.h"

#include "core/settings.h"
#include "device/configrecords.h"
#include "device/devicefacade.h"
#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/remotesetwidget.h"
#include "remoteconfig/advanced/loaddefaultpage.h"
#include "remoteconfig/remoteconfigdialogbase.h"
#include "remoteconfig/display/imagecontrol.h"
#include "support/testhome.h"
#include "widgets/dialog_base.h"

#include "dodiv/dodivalarms.h"
#include "dodiv/dodivanalytics.h"
#include "dodiv/dodivparamlist.h"

#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QtEndian>
#include <QTest>

#include <cstring>

using namespace RemoteConfigTest;

namespace {

// Gives the four bytes a 32-bit field has in a device record, whatever the byte order of the
// machine running the test: 8554 (0x216A) becomes 6a 21 00 00 and -5 becomes fb ff ff ff.
QByteArray le32(qint32 value)
{
    QByteArray out(4, '\0');
    qToLittleEndian(value, out.data());
    return out;
}

// Fills a text up to the full width of its field with zeros, so a comparison also proves that
// nothing of a longer old text is left behind: "ops" at width 32 is three letters and 29 zeros.
// The text must not be longer than the width.
QByteArray paddedField(const QByteArray &text, int width)
{
    return text + QByteArray(width - int(text.size()), '\0');
}

// The image control page's lists share one style name: they are reached
// by their role.
QWidget *roleControl(ParamDlg *page, const QString &name)
{
    // Any other page, and any other name on this page, gives null. control() takes that as the
    // sign to search by object name.
    auto *image = qobject_cast<ImageControl *>(page);
    if (!image)
        return nullptr;
    if (name == QLatin1String("shutter"))
        return image->shutterSelector();
    if (name == QLatin1String("iris"))
        return image->irisSelector();
    return nullptr;
}

// The page's shown value: a text, a list row or a box's state.
QString displayedValue(QWidget *control)
{
    // The value comes back as text so one table column can describe each kind of control. A list
    // without a selected row gives "-1", which plantedRecords_data() relies on, and a null or
    // unknown control gives an empty string.
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        return edit->text();
    if (auto *box = qobject_cast<QComboBox *>(control))
        return QString::number(box->currentIndex());
    if (auto *box = qobject_cast<QAbstractButton *>(control))
        return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    // A checkable group box is not a QAbstractButton, so it needs a branch of its own although it
    // shows the same two states.
    if (auto *group = qobject_cast<QGroupBox *>(control))
        return group->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    return {};
}

// Enters a value as the user does: types a text, picks a row, clicks a box.
void enterValue(QWidget *control, const QString &value)
{
    // The old text is selected and deleted first, so an empty value leaves the field empty. The
    // value then arrives as key events and not through setText(), which keeps the field's own
    // input handling and its edit signals in play.
    if (auto *edit = qobject_cast<QLineEdit *>(control)) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        // Typed one character at a time, letters outside ASCII too.
        for (QChar c : value) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(edit, &press);
        }
    } else if (auto *box = qobject_cast<ComboBox *>(control)) {
        // Setting the index from code does not emit activated, the signal of a user's pick, so it
        // is emitted by hand. A page that listens to that signal would otherwise miss the edit.
        box->setCurrentIndex(value.toInt());
        emit box->activated(value.toInt());
    } else if (auto *box = qobject_cast<QAbstractButton *>(control)) {
        // A click toggles the box, so it is sent only when the state differs from the wanted one.
        // Asking for the state already shown makes no edit.
        if (box->isChecked() != (value == QLatin1String("1"))) {
            // The pointer comes over the box, then clicks it.
            QEvent enter(QEvent::Enter);
            QCoreApplication::sendEvent(box, &enter);
            box->click();
        }
    } else if (auto *group = qobject_cast<QGroupBox *>(control)) {
        const bool on = value == QLatin1String("1");
        if (group->isChecked() != on) {
            // The pointer comes over the title's box, then clicks it.
            QEvent enter(QEvent::Enter);
            QCoreApplication::sendEvent(group, &enter);
            // setChecked() changes the state without emitting clicked, which a real click would
            // do, so the signal follows by hand and in that order: a slot then already sees the
            // new state.
            group->setChecked(on);
            emit group->clicked(on);
        }
    }
}

} // namespace

// The emulated devices and their logged-in clients live for the whole run, while dialogs are built
// fresh in each test. A test edits through the dialog and then asks the emulator directly for the
// stored record, so the page's own view is never the only proof. cleanup() runs after each row and
// puts the devices back, which lets a row take the record it finds as the factory state.
class TestPageRoundTrip : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void roundTrip_data();
    void roundTrip();
    void refusedKeepsEdits_data();
    void refusedKeepsEdits();
    void deviceRefusalKeepsEdits();
    void plantedRecords_data();
    void plantedRecords();
    void failedQueryRefusesSave_data();
    void failedQueryRefusesSave();
    void snmpBoxesHideRowsStillSaved();
    void voiceCodecRules();
    void lensShadeWithoutElement();
    void statusPageIsReadOnly();
    void walkWritesNothing_data();
    void walkWritesNothing();
    void defaultsRestore_data();
    void defaultsRestore();

private:
    QByteArray record(const QString &device, int id);
    void plant(const QString &device, int id, const QByteArray &bytes, bool element);
    ParamDlg *open(RemoteConfigDialogBase &dialog, int index);
    // Role names are tried first, because findChild() could not tell apart lists that share a
    // name. A control that is missing or of another type gives null. The plain form, control(page,
    // name), returns any widget.
    template <typename T = QWidget> T *control(ParamDlg *page, const QString &name)
    {
        if (QWidget *w = roleControl(page, name))
            return qobject_cast<T *>(w);
        return page->findChild<T *>(name);
    }
    void restore(LUDevice *device, int category);
    void loadDefault(RemoteConfigDialogBase &dialog, int category);

    LUDevice *deviceNamed(const QString &name);

    DevsimFixture m_devsim;
    // Owns the client side of the recorders and cameras by fleet name. cleanup() walks this map,
    // so a device added here is also restarted and restored after each row.
    std::map<QString, std::unique_ptr<LUDevice>> m_devices;
    // A device of the second family: it answers parameter 508 only.
    std::unique_ptr<LUDevice> m_second;
    // Counts the dialogs the exec hook answered since the last cleanup(). refusedKeepsEdits()
    // compares it with the number of messages a row expects.
    int m_prompts = 0;
};

void TestPageRoundTrip::initTestCase()
{
    initClient();
    // The options set the devices apart: the hybrid has 8 channels of which 4 are analog, and
    // "cam" and "camb" are two cameras with different info bytes and languages. The test tables
    // depend on these differences, so a changed option can move a page or a control out of reach.
    const QString error = startRemoteFleet(
        &m_devsim,
        {fleetDevice("dvr", "dvr", {{"infoBytes", QJsonObject{{"229", 0x20}}}}),
         fleetDevice("cam", "camera"),
         fleetDevice("camb", "camera", {{"infoBytes", QJsonObject{{"4", 1}}}, {"languages", "ENU,CHS"}}),
         fleetDevice("mvr", "mobile"),
         fleetDevice("hvr", "hybrid", {{"channels", 8}, {"analogChannels", 4}}),
         fleetDevice("nvr", "nvr", {{"channels", 4}, {"infoBytes", QJsonObject{{"416", 8}}}}),
         fleetDevice("second", "dvr", {{"family", "second"}, {"channels", 4}})});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    for (const char *name : {"dvr", "cam", "camb", "mvr", "hvr", "nvr"}) {
        auto device = loggedIn(m_devsim, QLatin1String(name));
        QVERIFY2(device, name);
        m_devices[QLatin1String(name)] = std::move(device);
    }
    // The second-family device is kept outside m_devices on purpose of the loop in cleanup(): it
    // is neither restarted nor sent the restore request. deviceNamed() still finds it by name.
    m_second = loggedIn(m_devsim, QStringLiteral("second"), FleetPassword, 30000, 1);
    QVERIFY(m_second);
    // The cameras' media-port answers (SD-card page, languages) come after login.
    QTRY_COMPARE_WITH_TIMEOUT(m_devices["cam"]->sdCardPage, 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(m_devices["camb"]->sdCardPage, 1, 10000);
    // The privacy zone page of a recorder needs an online channel.
    QTRY_VERIFY_WITH_TIMEOUT(m_devices["nvr"]->channelConnectState(0) == LUDevice::ChannelConnected,
                             10000);
    // Modal dialogs would stop the test in their own event loop. The hook answers each one with
    // Yes at once and counts it, so an unexpected message shows up as a wrong number and not as a
    // hang.
    Dialog_Base::setExecHook([this](Dialog_Base *) {
        ++m_prompts;
        return int(RESULT_YES);
    });
}

void TestPageRoundTrip::cleanupTestCase()
{
    // The hook captures this object, so it is taken out before the object goes away. The devices
    // are released next, and DevCleanup() comes last because the sessions belong to the client
    // library it shuts down.
    Dialog_Base::setExecHook({});
    m_devices.clear();
    // The pointer is still null when initTestCase() failed before the login, and cleanupTestCase()
    // runs even then.
    if (m_second)
        m_second->logout();
    m_second.reset();
    DevCleanup();
}

void TestPageRoundTrip::cleanup()
{
    // Every device up and every parameter back to its factory value for
    // the next row.
    for (auto &[name, device] : m_devices) {
        // A test may have stopped its device, as failedQueryRefusesSave() does. The restore below
        // goes through the login session, so the device must be started and its client online
        // again first.
        QVERIFY(m_devsim.ok({{"cmd", "start"}, {"device", name}}));
        QTRY_COMPARE_WITH_TIMEOUT(device->getLoginState(), int(LUDevice::Online), 15000);
        // These are the categories named in the last column of roundTrip_data(). A page whose
        // record belongs to another category would keep its edit for the next row unless the
        // number is added here.
        for (int category : {2, 3, 4, 5})
            restore(device.get(), category);
    }
    // defaultsRestore() sets an edition flag in the process-wide settings. It is cleared here and
    // not at the end of that test, because a failed check returns early.
    Settings::instance()->clearEditionFlags();
    m_prompts = 0;
}

LUDevice *TestPageRoundTrip::deviceNamed(const QString &name)
{
    if (name == QLatin1String("second"))
        return m_second.get();
    // The lookup uses find() because operator[] would add an empty entry for an unknown name, and
    // cleanup() would then call through a null device.
    const auto it = m_devices.find(name);
    return it == m_devices.end() ? nullptr : it->second.get();
}

QByteArray TestPageRoundTrip::record(const QString &device, int id)
{
    // Asks the emulator over its control channel and not through the client under test. A
    // parameter with elements gives its first one, which is channel 1's record for the pages per
    // channel; otherwise the head is returned. Both travel as base64.
    const QJsonObject reply = m_devsim.command({{"cmd", "param"}, {"device", device}, {"id", id}});
    const QJsonArray elements = reply.value("elements").toArray();
    if (!elements.isEmpty())
        return QByteArray::fromBase64(elements.first().toString().toLatin1());
    return QByteArray::fromBase64(reply.value("head").toString().toLatin1());
}

void TestPageRoundTrip::plant(const QString &device, int id, const QByteArray &bytes, bool element)
{
    // Writes straight into the emulator, past the client's checks, so a record can hold values no
    // page would send or be too short. With element set, the whole element list is replaced by
    // this one entry; otherwise the head is replaced.
    QJsonObject command{{"cmd", "param"}, {"device", device}, {"id", id}};
    if (element)
        command.insert("elements", QJsonArray{QString::fromLatin1(bytes.toBase64())});
    else
        command.insert("head", QString::fromLatin1(bytes.toBase64()));
    QVERIFY(m_devsim.ok(command));
}

// Goes through the page's button as a user would. The result is null when the button is missing or
// not available, and also when the click did not bring the page up, so callers check it before
// use.
ParamDlg *TestPageRoundTrip::open(RemoteConfigDialogBase &dialog, int index)
{
    RemoteSetWidget *window = dialog.remoteSetWidget();
    QPushButton *button = window->pageButton(index);
    if (!button || !window->buttonAvailable(index))
        return nullptr;
    button->click();
    return window->shownIndex() == index ? window->page(index) : nullptr;
}

void TestPageRoundTrip::restore(LUDevice *device, int category)
{
    // Sends the load-default request through the client library without any window, so cleanup()
    // does not depend on the page that loadDefault() tests. The record starts zeroed and one
    // category is marked, which leaves the others alone. The size field must hold the record's
    // size.
    DODivDefaultsRecord r;
    std::memset(&r, 0, sizeof r);
    r.size = sizeof r;
    r.categories[category] = 1;
    ParamSetRequest request;
    std::memset(&request, 0, sizeof request);
    request.paramId = DODIV_PARAM_DEFAULTS;
    request.head = &r;
    QCOMPARE(DevSetParam(device->getSession(), &request), 0);
}

// Load Default as the user does it: the category ticked on the
// load-default page, then Save.
void TestPageRoundTrip::loadDefault(RemoteConfigDialogBase &dialog, int category)
{
    constexpr int LoadDefaultIndex = 27;
    RemoteSetWidget *window = dialog.remoteSetWidget();
    auto *page = qobject_cast<LoadDefaultPage *>(open(dialog, LoadDefaultIndex));
    QVERIFY(page);
    // The box is looked up by category and must be visible within the page, so a category the page
    // does not offer for this device fails here and not later as a missing reset.
    CheckBox *box = page->categoryBox(category);
    QVERIFY(box);
    QVERIFY(box->isVisibleTo(page));
    enterValue(box, QStringLiteral("1"));
    // The check is repeated while events are processed, so the button may become enabled a little
    // after the edit. Clicking it while disabled would save nothing.
    QTRY_VERIFY(window->saveButton()->isEnabled());
    QTest::mouseClick(window->saveButton(), Qt::LeftButton);
    QCOMPARE(window->statusLabel()->text(), saveSent(page->pageName()));
}

// One row is one edit: the device, the page, the control and value, the text a new window must
// show, and the exact bytes expected at an offset of the record. The category is the one Load
// Default needs to undo it. value and shownAfter differ where the page normalises the input, as an
// empty number that comes back as 0.
void TestPageRoundTrip::roundTrip_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("controlName");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shownAfter");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("category");

    const int rtsp = DODIV_PARAM_RTSP;
    QTest::newRow("RTSP port") << "dvr" << 13 << "port" << "8554" << "8554" << rtsp
                               << int(offsetof(RtspParam, port)) << le32(8554) << 2;
    QTest::newRow("RTSP user shortened leaves no trace")
        << "dvr" << 13 << "userName" << "ops" << "ops" << rtsp
        << int(offsetof(RtspParam, user_name)) << paddedField("ops", 32) << 2;
    QTest::newRow("RTSP service off on a camera")
        << "cam" << 13 << "service" << "0" << "0" << rtsp << int(offsetof(RtspParam, enable))
        << le32(0) << 2;
    QTest::newRow("mobile access port")
        << "dvr" << 11 << "port" << "18601" << "18601" << int(DODIV_PARAM_MOBILE_ACCESS)
        << int(offsetof(MobileAccessParam, port)) << le32(18601) << 2;
    QTest::newRow("mobile access user on a mobile recorder")
        << "mvr" << 11 << "user" << "fleet" << "fleet" << int(DODIV_PARAM_MOBILE_ACCESS)
        << int(offsetof(MobileAccessParam, user)) << paddedField("fleet", 36) << 2;
    QTest::newRow("system id 7") << "dvr" << 25 << "systemId" << "7" << "7"
                                 << int(DODIV_PARAM_SYSTEM_ID)
                                 << int(offsetof(SystemIdParam, system_id)) << le32(7) << 5;
    QTest::newRow("system id empty is 0")
        << "dvr" << 25 << "systemId" << "" << "0" << int(DODIV_PARAM_SYSTEM_ID)
        << int(offsetof(SystemIdParam, system_id)) << le32(0) << 5;
    QTest::newRow("GB28181 device id shortened")
        << "camb" << 42 << "deviceId" << "3402" << "3402" << int(DODIV_PARAM_GB28181)
        << int(offsetof(Gb28181Param, device_id)) << paddedField("3402", 64) << 2;
    QTest::newRow("GB28181 empty port is 0")
        << "camb" << 42 << "sipServerPort" << "" << "0" << int(DODIV_PARAM_GB28181)
        << int(offsetof(Gb28181Param, sip_server_port)) << le32(0) << 2;
    // The field is a set of bits. The factory state has v2c alone, value 2, and ticking v1 adds 1,
    // so the byte becomes 3. Writing 1 would mean that v2c was lost.
    QTest::newRow("SNMPv1 ticked beside v2c")
        << "camb" << 40 << "snmpV1" << "1" << "1" << int(DODIV_PARAM_SNMP)
        << int(offsetof(SnmpParam, versions)) << QByteArray(1, 3) << 2;
    QTest::newRow("SNMP community")
        << "camb" << 40 << "community1" << "ops" << "ops" << int(DODIV_PARAM_SNMP)
        << int(offsetof(SnmpParam, community1)) << paddedField("ops", 16) << 2;
    // The parts are read as decimal in spite of the leading zeros: 020 is 20, stored as 0x14, and
    // not octal 16. The new window shows three digits for each part again.
    QTest::newRow("SNMP trap address with leading zeros")
        << "camb" << 40 << "trapAddress" << "192.168.001.020" << "192.168.001.020"
        << int(DODIV_PARAM_SNMP) << int(offsetof(SnmpParam, trap_address))
        << QByteArray("\xc0\xa8\x01\x14", 4) << 2;
    QTest::newRow("platform transport UDP")
        << "mvr" << 45 << "transport" << "0" << "0" << int(DODIV_PARAM_PLATFORM)
        << int(offsetof(PlatformParam, transport)) << QByteArray(1, 0) << 2;
    QTest::newRow("platform text shortened")
        << "mvr" << 45 << "text1" << "p.local" << "p.local" << int(DODIV_PARAM_PLATFORM)
        << int(offsetof(PlatformParam, text1)) << paddedField("p.local", 36) << 2;
    // The field is signed: -5 is stored as fb ff ff ff and must come back with its sign.
    QTest::newRow("MVR number minus five")
        << "mvr" << 46 << "number1" << "-5" << "-5" << int(DODIV_PARAM_MVR)
        << int(offsetof(MvrParam, number1)) << le32(-5) << 4;
    QTest::newRow("MVR source sensor")
        << "mvr" << 46 << "source" << "1" << "1" << int(DODIV_PARAM_MVR)
        << int(offsetof(MvrParam, source)) << QByteArray(1, 1) << 4;
    QTest::newRow("MVR choice") << "mvr" << 46 << "choice1" << "6" << "6" << int(DODIV_PARAM_MVR)
                                << int(offsetof(MvrParam, choice1)) << QByteArray(1, 6) << 4;
    QTest::newRow("lens shade on") << "cam" << 36 << "odSwitch" << "1" << "1"
                                   << int(DODIV_PARAM_LENS_SHADE)
                                   << int(offsetof(LensShadeRecord, od_switch)) << QByteArray(1, 1)
                                   << 3;
    QTest::newRow("voice codec G726 16k on a family camera")
        << "cam" << 37 << "codec" << "3" << "3" << int(DODIV_PARAM_VOICE)
        << int(offsetof(VoiceControlRecord, codec)) << QByteArray(1, 3) << 4;
    QTest::newRow("camera alarm output time")
        << "cam" << 16 << "outputTime" << "3" << "3" << int(DODIV_PARAM_IPC_ALARM)
        << int(offsetof(IpcAlarmRecord, output_time)) << QByteArray(1, 3) << 3;
    QTest::newRow("camera alarm record on")
        << "cam" << 16 << "record" << "1" << "1" << int(DODIV_PARAM_IPC_ALARM)
        << int(offsetof(IpcAlarmRecord, record)) << QByteArray(1, 1) << 3;
    QTest::newRow("alarm block option 1936")
        << "camb" << 41 << "option1936" << "1" << "1" << int(DODIV_PARAM_ALARM_BLOCK)
        << int(offsetof(AlarmBlockRecord, option1936)) << QByteArray(1, 1) << 3;

    // The stream pages of newer recorders, on channel 1's record.
    QTest::newRow("main stream frame rate 10 on a recorder")
        << "nvr" << 5 << "frameRate" << "9" << "9" << int(DODIV_PARAM_MAIN_STREAM)
        << int(offsetof(NewNvrStreamRecord, frame_rate)) << QByteArray(1, 10) << 4;
    QTest::newRow("main stream quality on a camera")
        << "cam" << 5 << "scale" << "77" << "77" << int(DODIV_PARAM_MAIN_STREAM)
        << int(offsetof(NewNvrStreamRecord, scale_value)) << QByteArray(1, 77) << 4;
    QTest::newRow("main stream option on a hybrid's analog channel")
        << "hvr" << 5 << "optionSwitch" << "1" << "1" << int(DODIV_PARAM_MAIN_STREAM)
        << int(offsetof(NewNvrStreamRecord, option_switch)) << QByteArray(1, 1) << 4;
    // Three bytes change together: the index 3, then the rate 32 as a 16-bit little-endian number,
    // 20 00. The list row is 0, so neither stored number is the row itself.
    QTest::newRow("sub stream listed bit rate 32 on a camera")
        << "cam" << 8 << "bitrate" << "0" << "0" << int(DODIV_PARAM_SUB_STREAM)
        << int(offsetof(NewNvrStreamRecord, bitrate_index)) << QByteArray("\x03\x20\x00", 3) << 4;
    QTest::newRow("mobile stream off on a recorder")
        << "nvr" << 9 << "streamEnable" << "0" << "0" << int(DODIV_PARAM_MOBILE_STREAM)
        << int(offsetof(NewNvrStreamRecord, stream_enable)) << QByteArray(1, 0) << 4;
    // The device network, IP filter and 802.1X pages.
    QTest::newRow("network first DNS on a recorder")
        << "nvr" << 6 << "dns1" << "127.0.0.53" << "127.0.0.53" << int(DODIV_PARAM_NETWORK)
        << int(offsetof(NetworkParam, dns1)) << QByteArray("\x7f\x00\x00\x35", 4) << 2;
    QTest::newRow("network option A on")
        << "dvr" << 6 << "optionA" << "1" << "1" << int(DODIV_PARAM_NETWORK)
        << int(offsetof(NetworkParam, option_a)) << QByteArray(1, 1) << 2;
    // One expected byte is enough to test the rule: the comparison of the whole record in
    // roundTrip() fails if the bytes after it change as well.
    QTest::newRow("IP filter mode, low byte only")
        << "camb" << 38 << "mode" << "2" << "2" << int(DODIV_PARAM_IP_FILTER)
        << int(offsetof(IpFilterHead, mode)) << QByteArray(1, 2) << 2;
    QTest::newRow("802.1X user name")
        << "camb" << 54 << "userName" << "ops" << "ops" << int(DODIV_PARAM_IEEE8021X)
        << int(offsetof(Ieee8021xParam, user_name)) << paddedField("ops", 32) << 2;
    QTest::newRow("802.1X on")
        << "camb" << 54 << "enable" << "1" << "1" << int(DODIV_PARAM_IEEE8021X)
        << int(offsetof(Ieee8021xParam, enable)) << QByteArray(1, 1) << 2;
    // The live display and serial PTZ pages of older recorders, on
    // channel 1's record.
    QTest::newRow("older live display time off")
        << "dvr" << 0 << "liveTime" << "1" << "1" << int(DODIV_PARAM_OLD_LIVE)
        << int(offsetof(LiveDisplayRecord, time_display)) << QByteArray(1, 1) << 4;
    // The name is stored as Latin-1, so the accented letter takes the single byte e9 and the text
    // four bytes of the 20. In UTF-8 it would take two bytes.
    QTest::newRow("older live display Latin-1 name")
        << "dvr" << 0 << "liveName" << "Tor\u00e9" << "Tor\u00e9" << int(DODIV_PARAM_OLD_LIVE)
        << int(offsetof(LiveDisplayRecord, name)) << paddedField(QByteArray("Tor\xe9"), 20) << 4;
    QTest::newRow("serial PTZ baud row 0")
        << "dvr" << 18 << "ptzBaud" << "0" << "0" << int(DODIV_PARAM_SERIAL_PTZ)
        << int(offsetof(SerialPtzRecord, baud_rate)) << QByteArray(1, 0) << 4;
    // Addresses start at 1 and rows at 0, so row 19 stores 20, here as a 32-bit number.
    QTest::newRow("serial PTZ address 20")
        << "dvr" << 18 << "ptzAddress" << "19" << "19" << int(DODIV_PARAM_SERIAL_PTZ)
        << int(offsetof(SerialPtzRecord, address)) << le32(20) << 4;
    // The pages over a live picture, on channel 1's record (the main
    // stream's for the regions of interest); the shapes go back as read.
    const int privacy = DODIV_PARAM_PRIVACY_ZONES;
    const int masking = int(offsetof(PrivacyZoneRecord, masking));
    QTest::newRow("privacy masking on a recorder")
        << "nvr" << 2 << "masking" << "1" << "1" << privacy << masking << QByteArray(1, 1) << 4;
    QTest::newRow("privacy masking on a hybrid's analog channel")
        << "hvr" << 2 << "masking" << "1" << "1" << privacy << masking << QByteArray(1, 1) << 4;
    const int region = int(offsetof(RoiStreamRecord, regions));
    // The offset adds two parts: where the region list starts in the stream record, and where the
    // field lies inside a region. It therefore points at the first region. The level is stored as
    // row + 1, so row 5 gives 6.
    QTest::newRow("region of interest level 6")
        << "cam" << 44 << "level" << "5" << "5" << int(DODIV_PARAM_ROI)
        << region + int(offsetof(RoiRegion, level)) << QByteArray(1, 6) << 4;
    // 200 does not fit a signed char, so it is cast to the byte c8. The page must read that byte
    // back as unsigned to show 200 again.
    QTest::newRow("region of interest value 200")
        << "cam" << 44 << "value" << "200" << "200" << int(DODIV_PARAM_ROI)
        << region + int(offsetof(RoiRegion, value)) << QByteArray(1, char(200)) << 4;
    QTest::newRow("image control shutter 1/20000 on a recorder")
        << "nvr" << 35 << "shutter" << "26" << "26" << int(DODIV_PARAM_IMAGE_CONTROL)
        << int(offsetof(ImageControlRecord, shutter)) << le32(26) << 4;
    // Motion, alarm inputs and events.
    QTest::newRow("motion sensitivity on a recorder")
        << "nvr" << 15 << "sensitivity" << "6" << "6" << int(DODIV_PARAM_MOTION)
        << int(offsetof(MotionRecord, sensitivity)) << QByteArray(1, 6) << 3;
    QTest::newRow("motion detection off on an older recorder")
        << "dvr" << 15 << "enable" << "0" << "0" << int(DODIV_PARAM_MOTION)
        << int(offsetof(MotionRecord, enable)) << QByteArray(1, 0) << 3;
    QTest::newRow("alarm input normally closed")
        << "dvr" << 16 << "type" << "1" << "1" << int(DODIV_PARAM_ALARM_INPUT)
        << int(offsetof(AlarmInputRecord, type)) << QByteArray(1, 1) << 3;
    // The analytics rule pages.
    QTest::newRow("line crossing on")
        << "nvr" << 57 << "function" << "1" << "1" << int(DODIV_PARAM_LINE_RULES) << 8
        << QByteArray(1, 1) << 3;
    QTest::newRow("line crossing rule 1 on")
        << "nvr" << 57 << "ruleSwitch" << "1" << "1" << int(DODIV_PARAM_LINE_RULES) << 24
        << QByteArray(1, 1) << 3;
    QTest::newRow("perimeter intrusion rule 1 from B to A")
        << "nvr" << 55 << "direction" << "1" << "1" << int(DODIV_PARAM_INTRUSION_RULES) << 29
        << QByteArray(1, 1) << 3;
    // The record parameters and snapshot settings, on channel 1's record.
    QTest::newRow("record parameters choice 602 off on a recorder")
        << "dvr" << 3 << "choice602" << "0" << "0" << int(DODIV_PARAM_RECORD_PARAMS)
        << int(offsetof(RecParaChannel, choice602)) << QByteArray(1, 0) << 4;
    QTest::newRow("record parameters second stream on a hybrid")
        << "hvr" << 3 << "stream" << "1" << "1" << int(DODIV_PARAM_RECORD_PARAMS)
        << int(offsetof(RecParaChannel, stream)) << QByteArray(1, 1) << 4;
    QTest::newRow("snapshot settings interval row 5")
        << "hvr" << 49 << "value2122" << "5" << "5" << int(DODIV_PARAM_SNAPSHOT_SETTINGS)
        << int(offsetof(CaptureSetRecord, value2122)) << QByteArray(1, 5) << 4;
    QTest::newRow("snapshot settings switch 2124 on")
        << "hvr" << 49 << "value2124" << "1" << "1" << int(DODIV_PARAM_SNAPSHOT_SETTINGS)
        << int(offsetof(CaptureSetRecord, value2124)) << QByteArray(1, 1) << 4;
}

void TestPageRoundTrip::roundTrip()
{
    QFETCH(QString, device);
    QFETCH(int, page);
    QFETCH(QString, controlName);
    QFETCH(QString, value);
    QFETCH(QString, shownAfter);
    QFETCH(int, id);
    QFETCH(int, offset);
    QFETCH(QByteArray, bytes);
    QFETCH(int, category);
    LUDevice *dev = m_devices[device].get();
    // cleanup() has restored the device after the previous row, so this record is the factory
    // state. It serves twice: as the base for the expected record, and as the target after Load
    // Default.
    const QByteArray before = record(device, id);
    QString factory;
    {
        // The block ends the first window before the stored record is checked. What the second
        // window shows can then only come from a new query, not from controls that still hold the
        // typed value.
        RemoteConfigDialogBase dialog(dev);
        dialog.show();
        RemoteSetWidget *window = dialog.remoteSetWidget();
        ParamDlg *p = open(dialog, page);
        QVERIFY(p);
        QVERIFY(p->isEnabled());
        QWidget *c = control(p, controlName);
        QVERIFY2(c, qPrintable(controlName));
        // Taken before the edit, because the last step must find this value in the control again
        // after the reset.
        factory = displayedValue(c);
        enterValue(c, value);
        QTRY_VERIFY(window->saveButton()->isEnabled());
        QTest::mouseClick(window->saveButton(), Qt::LeftButton);
        QCOMPARE(window->statusLabel()->text(), saveSent(p->pageName()));
    }
    // Those bytes changed, and only those.
    const QByteArray after = record(device, id);
    QCOMPARE(after.size(), before.size());
    // The edited bytes are compared on their own first, so a wrong value is told apart from damage
    // elsewhere. The comparison of the whole record below then catches a write that touched any
    // other byte.
    QCOMPARE(after.mid(offset, bytes.size()).toHex(), bytes.toHex());
    QByteArray expected = before;
    // The expected record is the old one with the row's bytes laid over it. For the RTSP port,
    // four bytes become 6a 21 00 00 and the rest stays as it was read.
    expected.replace(offset, bytes.size(), bytes);
    QCOMPARE(after.toHex(), expected.toHex());

    // A new window shows it; after Load Default of the page's category,
    // Refresh shows the factory value again.
    RemoteConfigDialogBase again(dev);
    again.show();
    ParamDlg *p = open(again, page);
    QVERIFY(p);
    QCOMPARE(displayedValue(control(p, controlName)), shownAfter);
    // Filling the controls from the device must not count as an edit; otherwise just opening a
    // page would offer Save.
    QVERIFY(!again.remoteSetWidget()->editState().anyModified());
    loadDefault(again, category);
    // A failed check inside loadDefault() leaves that function but not this one, so the failure is
    // asked for here before going on.
    if (QTest::currentTestFailed())
        return;
    // The emulator may carry out the reset after the request has returned, so the record is asked
    // for again for up to ten seconds. It must match the first one in full, not just in the edited
    // bytes.
    QTRY_COMPARE_WITH_TIMEOUT(record(device, id).toHex(), before.toHex(), 10000);
    // loadDefault() left the window on the load-default page, so the tested page has to be brought
    // up again before Refresh can act on it.
    p = open(again, page);
    QVERIFY(p);
    QTest::mouseClick(again.remoteSetWidget()->refreshButton(), Qt::LeftButton);
    QCOMPARE(displayedValue(control(p, controlName)), factory);
}

void TestPageRoundTrip::refusedKeepsEdits_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("controlName");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("id");
    // Tells apart where a refusal comes from. With 1 the page itself objected and showed a
    // message; with 0 the form refused the field without a dialog and must explain itself in the
    // control's tooltip.
    QTest::addColumn<int>("prompts"); // messages the page showed

    QTest::newRow("RTSP password of 5 characters")
        << "dvr" << 13 << "password" << "12345" << int(DODIV_PARAM_RTSP) << 1;
    QTest::newRow("mobile access empty user")
        << "dvr" << 11 << "user" << "" << int(DODIV_PARAM_MOBILE_ACCESS) << 1;
    // The port rows need a value beyond 65535 to stay in the field as typed. A field that cut or
    // corrected the input would never reach the refusal and would fail the comparison of the shown
    // text.
    QTest::newRow("mobile access port above 65535")
        << "dvr" << 11 << "port" << "99999" << int(DODIV_PARAM_MOBILE_ACCESS) << 0;
    QTest::newRow("RTSP port above 65535")
        << "dvr" << 13 << "port" << "65536" << int(DODIV_PARAM_RTSP) << 0;
    // An address is taken only as four parts of at most 255. The rows try too few parts and a part
    // of 256, one past the limit.
    QTest::newRow("SNMP trap address of two parts")
        << "camb" << 40 << "trapAddress" << "10.1" << int(DODIV_PARAM_SNMP) << 0;
    QTest::newRow("SNMP trap address octet above 255")
        << "camb" << 40 << "trapAddress" << "10.1.1.256" << int(DODIV_PARAM_SNMP) << 0;
    QTest::newRow("GB28181 server address of three parts")
        << "camb" << 42 << "sipServerIp" << "1.2.3" << int(DODIV_PARAM_GB28181) << 0;
    // The text goes into a field of single bytes, and a letter outside ASCII is refused as a whole
    // rather than replaced or dropped.
    QTest::newRow("GB28181 non-ASCII device id")
        << "camb" << 42 << "deviceId" << QString::fromUtf8("34ä") << int(DODIV_PARAM_GB28181) << 0;
    QTest::newRow("platform non-ASCII text")
        << "mvr" << 45 << "text2" << QString::fromUtf8("ünit") << int(DODIV_PARAM_PLATFORM) << 0;
}

void TestPageRoundTrip::refusedKeepsEdits()
{
    QFETCH(QString, device);
    QFETCH(int, page);
    QFETCH(QString, controlName);
    QFETCH(QString, value);
    QFETCH(int, id);
    QFETCH(int, prompts);
    const QByteArray before = record(device, id);
    RemoteConfigDialogBase dialog(m_devices[device].get());
    dialog.show();
    RemoteSetWidget *window = dialog.remoteSetWidget();
    ParamDlg *p = open(dialog, page);
    QVERIFY(p);
    QWidget *c = control(p, controlName);
    QVERIFY(c);
    enterValue(c, value);
    QTRY_VERIFY(window->saveButton()->isEnabled());
    QTest::mouseClick(window->saveButton(), Qt::LeftButton);
    QCOMPARE(m_prompts, prompts);
    // The stored record is read from the emulator, so this shows that nothing reached the device,
    // whatever the window reports.
    QCOMPARE(record(device, id).toHex(), before.toHex());
    QCOMPARE(displayedValue(c), value);
    // The edit must still count as unsaved and Save must stay available, so the user can correct
    // the value and try again without typing the rest anew.
    QVERIFY(window->editState().modified(page));
    QVERIFY(window->saveButton()->isEnabled());
    // Without a message box the tooltip is the one place where the user can learn why the field
    // was refused.
    if (prompts == 0)
        QVERIFY(!c->toolTip().isEmpty());
}

void TestPageRoundTrip::deviceRefusalKeepsEdits()
{
    // The emulator turns down writes to this one parameter until told otherwise, while queries
    // still work. The page therefore opens normally, its own checks pass, and the failure comes
    // from the device's answer.
    QVERIFY(m_devsim.ok({{"cmd", "refuseWrites"}, {"device", "dvr"}, {"id", DODIV_PARAM_RTSP}}));
    const QByteArray before = record("dvr", DODIV_PARAM_RTSP);
    RemoteConfigDialogBase dialog(m_devices["dvr"].get());
    dialog.show();
    RemoteSetWidget *window = dialog.remoteSetWidget();
    ParamDlg *p = open(dialog, 13);
    QVERIFY(p);
    auto *port = control<QLineEdit>(p, "port");
    enterValue(port, "8000");
    QTRY_VERIFY(window->saveButton()->isEnabled());
    QTest::mouseClick(window->saveButton(), Qt::LeftButton);
    // The status must name the device's refusal as the reason, which differs from a field the form
    // would not accept.
    QCOMPARE(window->statusLabel()->text(), saveFailed(DeviceForbids));
    QCOMPARE(port->text(), QStringLiteral("8000"));
    QVERIFY(window->editState().modified(13));
    QCOMPARE(record("dvr", DODIV_PARAM_RTSP).toHex(), before.toHex());
    // The refusal stays set in the emulator until it is switched off, and cleanup() does not do
    // that.
    QVERIFY(m_devsim.ok(
        {{"cmd", "refuseWrites"}, {"device", "dvr"}, {"id", DODIV_PARAM_RTSP}, {"on", false}}));
    // The same edit goes through once the device takes it.
    QTest::mouseClick(window->saveButton(), Qt::LeftButton);
    // Nothing was typed again before the second Save, so the bytes 40 1f 00 00 for 8000 prove that
    // the kept edit itself was sent.
    QCOMPARE(record("dvr", DODIV_PARAM_RTSP).mid(offsetof(RtspParam, port), 4).toHex(),
             le32(8000).toHex());
}

// Each row stores a record with values the page cannot show or does not know, edits another
// control, and expects the odd bytes back unchanged. shownValue states how the page displays the
// odd value; editOffset and editBytes describe the bytes that may change.
void TestPageRoundTrip::plantedRecords_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("id");
    QTest::addColumn<QByteArray>("planted");
    QTest::addColumn<QString>("shownControl");
    QTest::addColumn<QString>("shownValue");
    QTest::addColumn<QString>("editControl");
    QTest::addColumn<QString>("editValue");
    QTest::addColumn<int>("editOffset");
    QTest::addColumn<QByteArray>("editBytes");

    {
        SnmpParam r;
        std::memset(&r, 0, sizeof r);
        r.size = sizeof r;
        r.versions = 0xfe; // v2c and bits the page does not know
        // The sixteen letters fill the field to its end without a terminator. Reading must stop at
        // the field's width, or the text would run on into the bytes that follow.
        std::memcpy(r.community1, "ABCDEFGHIJKLMNOP", 16); // no NUL
        std::memset(r.reserved, 0x77, sizeof r.reserved);
        QTest::newRow("SNMP version bits and a text without NUL kept")
            << "camb" << 40 << int(DODIV_PARAM_SNMP)
            << QByteArray(reinterpret_cast<const char *>(&r), sizeof r) << "community1"
            << "ABCDEFGHIJKLMNOP"
            << "community2"
            << "rw" << int(offsetof(SnmpParam, community2)) << paddedField("rw", 16);
    }
    {
        PlatformParam r;
        std::memset(&r, 0, sizeof r);
        r.size = sizeof r;
        // The list has no row for 7, so it shows no selection, "-1". Saving must then put 7 back
        // and not a row number; enable with 9 is kept in the same way.
        r.transport = 7; // beyond "UDP", "TCP"
        r.enable = 9;
        std::memset(r.reserved, 0x55, sizeof r.reserved);
        QTest::newRow("platform list bytes beyond their items kept")
            << "mvr" << 45 << int(DODIV_PARAM_PLATFORM)
            << QByteArray(reinterpret_cast<const char *>(&r), sizeof r) << "transport"
            << "-1"
            << "text1"
            << "x" << int(offsetof(PlatformParam, text1)) << paddedField("x", 36);
    }
    {
        MvrParam r;
        std::memset(&r, 0, sizeof r);
        r.size = sizeof r;
        // All 36 bytes are letters, so the control must show exactly 36 of them. choice1 with 200
        // is past the end of its list and must survive the edit of number1.
        std::memset(r.text1, 'T', sizeof r.text1); // no NUL
        r.choice1 = 200;
        QTest::newRow("MVR text without NUL and choice beyond the list kept")
            << "mvr" << 46 << int(DODIV_PARAM_MVR)
            << QByteArray(reinterpret_cast<const char *>(&r), sizeof r) << "text1"
            << QString(36, QLatin1Char('T')) << "number1"
            << "12" << int(offsetof(MvrParam, number1)) << le32(12);
    }
    {
        VoiceControlRecord r;
        std::memset(&r, 0, sizeof r);
        r.size = sizeof r;
        // This is the exception to keeping bytes as read: 5 is shown as row 1 and saved as 1. The
        // three expected bytes cover that field, a byte that stays 0, and the edited choice with
        // 4. codec, bit_rate and unused8 must come back as planted.
        r.voice_ctrl = 5;
        r.codec = 3;
        r.bit_rate = 2;
        r.unused8 = 0x42;
        QTest::newRow("voice control 5 written back as 1")
            << "cam" << 37 << int(DODIV_PARAM_VOICE)
            << QByteArray(reinterpret_cast<const char *>(&r), sizeof r) << "voiceCtrl"
            << "1"
            << "choice1986"
            << "4" << int(offsetof(VoiceControlRecord, voice_ctrl)) << QByteArray("\x01\x00\x04", 3);
    }
}

void TestPageRoundTrip::plantedRecords()
{
    QFETCH(QString, device);
    QFETCH(int, page);
    QFETCH(int, id);
    QFETCH(QByteArray, planted);
    QFETCH(QString, shownControl);
    QFETCH(QString, shownValue);
    QFETCH(QString, editControl);
    QFETCH(QString, editValue);
    QFETCH(int, editOffset);
    QFETCH(QByteArray, editBytes);
    // The record is planted before the window exists, so the page's first query already reads it.
    plant(device, id, planted, false);
    RemoteConfigDialogBase dialog(m_devices[device].get());
    dialog.show();
    RemoteSetWidget *window = dialog.remoteSetWidget();
    ParamDlg *p = open(dialog, page);
    QVERIFY(p);
    QCOMPARE(displayedValue(control(p, shownControl)), shownValue);
    enterValue(control(p, editControl), editValue);
    QTRY_VERIFY(window->saveButton()->isEnabled());
    QTest::mouseClick(window->saveButton(), Qt::LeftButton);
    QByteArray expected = planted;
    // The base is the planted record and not the factory one, so each odd byte outside the edited
    // range has to come back exactly.
    expected.replace(editOffset, editBytes.size(), editBytes);
    QCOMPARE(record(device, id).toHex(), expected.toHex());
}

// partial selects the kind of failure: true shortens the stored element so that a reply arrives
// but is incomplete, false stops the device so that no reply comes. disabled says whether the page
// greys itself out after the failed query; not each page does, and Save must be refused either
// way.
void TestPageRoundTrip::failedQueryRefusesSave_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("partial"); // a reply of a partial element, else no device
    QTest::addColumn<bool>("disabled");

    QTest::newRow("RTSP") << "dvr" << 13 << int(DODIV_PARAM_RTSP) << false << true;
    QTest::newRow("SNMP") << "camb" << 40 << int(DODIV_PARAM_SNMP) << false << true;
    QTest::newRow("voice") << "cam" << 37 << int(DODIV_PARAM_VOICE) << false << false;
    QTest::newRow("platform") << "mvr" << 45 << int(DODIV_PARAM_PLATFORM) << false << false;
    QTest::newRow("MVR") << "mvr" << 46 << int(DODIV_PARAM_MVR) << false << false;
    QTest::newRow("lens shade, partial element")
        << "cam" << 36 << int(DODIV_PARAM_LENS_SHADE) << true << false;
    QTest::newRow("camera alarm, partial element")
        << "cam" << 16 << int(DODIV_PARAM_IPC_ALARM) << true << true;
}

void TestPageRoundTrip::failedQueryRefusesSave()
{
    QFETCH(QString, device);
    QFETCH(int, page);
    QFETCH(int, id);
    QFETCH(bool, partial);
    QFETCH(bool, disabled);
    LUDevice *dev = m_devices[device].get();
    RemoteConfigDialogBase dialog(dev);
    ParamDlg *p = open(dialog, page);
    QVERIFY(p);
    // The page is first opened with a good answer. The failed query that follows must withdraw
    // that earlier success, so old values in the controls do not make the page savable.
    QVERIFY(p->isEnabled());
    const QByteArray before = record(device, id);
    if (partial) {
        // Ten bytes are less than the record, so the query gets an answer that cannot fill the
        // page's structure.
        plant(device, id, before.left(10), true);
    } else {
        QVERIFY(m_devsim.ok({{"cmd", "stop"}, {"device", device}}));
        // The client notices the lost device only after a while. Waiting for it makes the query
        // below fail because the device is gone, and not by a race with the stop command.
        QTRY_VERIFY_WITH_TIMEOUT(dev->getLoginState() != LUDevice::Online, 15000);
    }
    // Refresh's query (its button is off while the device is away).
    QVERIFY(p->getParam() != 0);
    QCOMPARE(p->isEnabled(), !disabled);
    if (!partial) {
        // The device is brought back before the save is tried. Otherwise the unchanged record
        // could be due to the missing connection and would say nothing about the page's own
        // refusal.
        QVERIFY(m_devsim.ok({{"cmd", "start"}, {"device", device}}));
        QTRY_COMPARE_WITH_TIMEOUT(dev->getLoginState(), int(LUDevice::Online), 15000);
    }
    // The device answers again; the page sends nothing it did not read.
    QCOMPARE(p->setParam(), 1);
    // In the partial case the ten bytes must still be there: a page that sent its structure would
    // have replaced them with a full record.
    QCOMPARE(record(device, id).toHex(), (partial ? before.left(10) : before).toHex());
}

void TestPageRoundTrip::snmpBoxesHideRowsStillSaved()
{
    RemoteConfigDialogBase dialog(m_devices["camb"].get());
    // isVisible() is true only in a window that is shown, so the checks below depend on this call.
    dialog.show();
    RemoteSetWidget *window = dialog.remoteSetWidget();
    ParamDlg *p = open(dialog, 40);
    QVERIFY(p);
    auto *v1 = control<QCheckBox>(p, "snmpV1");
    auto *v2 = control<QCheckBox>(p, "snmpV2c");
    auto *trap = control<QCheckBox>(p, "trap");
    auto *community = control<QLineEdit>(p, "community1");
    // The factory state has v2c alone. That makes v2c the last version left, and clearing it below
    // sets off the hiding.
    QVERIFY(!v1->isChecked() && v2->isChecked());
    QVERIFY(community->isVisible());
    enterValue(trap, "1");
    QVERIFY(control<QLineEdit>(p, "trapCommunity")->isVisible());
    // The community is edited while its row is still visible, so that the later save can show
    // whether an edit in a hidden row is kept.
    enterValue(community, "kept");
    // The last version off: every row hidden, trap cleared.
    enterValue(v2, "0");
    QVERIFY(!community->isVisible());
    QVERIFY(!trap->isChecked());
    QVERIFY(!control<QLineEdit>(p, "trapCommunity")->isVisible());
    QTRY_VERIFY(window->saveButton()->isEnabled());
    QTest::mouseClick(window->saveButton(), Qt::LeftButton);
    const QByteArray after = record("camb", DODIV_PARAM_SNMP);
    // Both zeros follow from clearing v2c alone: no version bit is left, and the trap box was
    // cleared by the page, not by the test.
    QCOMPARE(quint8(after.at(offsetof(SnmpParam, versions))), quint8(0));
    QCOMPARE(quint8(after.at(offsetof(SnmpParam, trap_enable))), quint8(0));
    // Hiding a row changes the view and not the value: the text typed before the row vanished is
    // still written, padded to its 16 bytes.
    QCOMPARE(after.mid(offsetof(SnmpParam, community1), 16), paddedField("kept", 16));
}

void TestPageRoundTrip::voiceCodecRules()
{
    RemoteConfigDialogBase dialog(m_devices["camb"].get());
    ParamDlg *p = open(dialog, 37);
    QVERIFY(p);
    auto *codec = control<ComboBox>(p, "codec");
    auto *rate = control<ComboBox>(p, "bitRate");
    // This camera offers three codecs, and the codec decides what the rate list holds. For the
    // first one the rate is fixed: five entries, 64k shown, and the list disabled.
    QCOMPARE(codec->count(), 3);
    QCOMPARE(rate->count(), 5);
    QCOMPARE(rate->currentText(), QStringLiteral("64k"));
    QVERIFY(!rate->isEnabled());
    // Row 2 brings a shorter list of four rates, starts at its first row and lets the user choose.
    // Going back to row 1 must restore the five entries and 64k, so no selection from the short
    // list is carried over.
    enterValue(codec, "2");
    QCOMPARE(rate->count(), 4);
    QCOMPARE(rate->currentIndex(), 0);
    QVERIFY(rate->isEnabled());
    enterValue(codec, "1");
    QCOMPARE(rate->count(), 5);
    QCOMPARE(rate->currentText(), QStringLiteral("64k"));

    // A family camera hides the rate and writes the hidden row as read.
    RemoteConfigDialogBase family(m_devices["cam"].get());
    // Without showing the window isVisible() would be false for each control, and the check that
    // the rate is hidden would prove nothing.
    family.show();
    ParamDlg *f = open(family, 37);
    QVERIFY(f);
    QVERIFY(!control<ComboBox>(f, "bitRate")->isVisible());
    enterValue(control(f, "codec"), "3");
    QCOMPARE(control<ComboBox>(f, "codec")->currentText(), QStringLiteral("G726 16k"));
    QTRY_VERIFY(family.remoteSetWidget()->saveButton()->isEnabled());
    QTest::mouseClick(family.remoteSetWidget()->saveButton(), Qt::LeftButton);
    // The factory rate row (4) is beyond the family list: kept as read.
    QCOMPARE(int(record("cam", DODIV_PARAM_VOICE).at(offsetof(VoiceControlRecord, bit_rate))), 4);
}

void TestPageRoundTrip::lensShadeWithoutElement()
{
    // The page has to open without an element to read: the switch shows its first row, and the two
    // lists that depend on the record stay disabled.
    plant("cam", DODIV_PARAM_LENS_SHADE, {}, false);
    RemoteConfigDialogBase dialog(m_devices["cam"].get());
    ParamDlg *p = open(dialog, 36);
    QVERIFY(p);
    QCOMPARE(control<ComboBox>(p, "odSwitch")->currentIndex(), 0);
    QVERIFY(!control<ComboBox>(p, "choice1971")->isEnabled());
    QVERIFY(!control<ComboBox>(p, "value348")->isEnabled());

    // The element is planted while the page is already open, so Refresh has to fill the controls
    // and enable the lists again. The stored 2 in value348 is shown as "4", so the byte is a code
    // and not the displayed number.
    LensShadeRecord r;
    std::memset(&r, 0, sizeof r);
    r.size = sizeof r;
    r.od_switch = 1;
    r.choice1971 = 0;
    r.value348 = 2;
    plant("cam", DODIV_PARAM_LENS_SHADE, QByteArray(reinterpret_cast<const char *>(&r), sizeof r),
          true);
    QTest::mouseClick(dialog.remoteSetWidget()->refreshButton(), Qt::LeftButton);
    QCOMPARE(control<ComboBox>(p, "odSwitch")->currentText(), text(1494));
    QCOMPARE(control<ComboBox>(p, "choice1971")->currentText(), text(1493));
    QCOMPARE(control<ComboBox>(p, "value348")->currentText(), QStringLiteral("4"));
    QVERIFY(control<ComboBox>(p, "value348")->isEnabled());
}

void TestPageRoundTrip::statusPageIsReadOnly()
{
    NetInfo3GParam r;
    std::memset(&r, 0, sizeof r);
    r.size = sizeof r;
    // A negative value checks that the page shows the field as signed. The text is copied without
    // a terminator; the zeroed record supplies it.
    r.status_value = -5;
    std::memcpy(r.status_text, "online", 6);
    plant("mvr", DODIV_PARAM_3G_STATUS, QByteArray(reinterpret_cast<const char *>(&r), sizeof r),
          false);
    RemoteConfigDialogBase dialog(m_devices["mvr"].get());
    dialog.show();
    RemoteSetWidget *window = dialog.remoteSetWidget();
    ParamDlg *p = open(dialog, 47);
    QVERIFY(p);
    auto *value = control<QLineEdit>(p, "statusValue");
    QCOMPARE(value->text(), QStringLiteral("-5"));
    QCOMPARE(control<QLineEdit>(p, "statusText")->text(), QStringLiteral("online"));
    QVERIFY(value->isReadOnly());
    // Typing is tried in addition to reading the flag: the text must stay the same, and neither
    // Save nor the edit state may react.
    QTest::keyClicks(value, "9");
    QCOMPARE(value->text(), QStringLiteral("-5"));
    QVERIFY(!window->saveButton()->isEnabled());
    QVERIFY(!window->editState().modified(47));
}

void TestPageRoundTrip::walkWritesNothing_data()
{
    QTest::addColumn<QString>("device");
    for (const char *name : {"dvr", "hvr", "nvr", "mvr", "cam", "camb"})
        QTest::newRow(name) << QString::fromLatin1(name);
    // Its queries fail: the pages show nothing and send nothing.
    QTest::newRow("second family") << QStringLiteral("second");
}

// Every page the device shows and the client builds (pages of later work
// join by themselves): opened, refreshed, closed; no parameter changes.
void TestPageRoundTrip::walkWritesNothing()
{
    QFETCH(QString, device);
    // Looked up by deviceNamed(), since the second-family device is not in m_devices.
    LUDevice *dev = deviceNamed(device);
    QVERIFY(dev);
    QCOMPARE(dev->getLoginState(), int(LUDevice::Online));
    // Collects what the emulator stores as a list of compact JSON texts, so two snapshots can be
    // compared as a whole. It is taken before the dialog is opened and after it is closed.
    auto snapshot = [&] {
        QList<QByteArray> all;
        if (dev == m_second.get()) {
            // What the family lets a client change: colours and PTZ.
            QJsonObject state = m_devsim.command({{"cmd", "state"}, {"device", device}});
            // The second family is compared by the emulator's state object. Its session entry is
            // left out because it does not belong to the settings a page could write.
            state.remove("sessions");
            all << QJsonDocument(state).toJson(QJsonDocument::Compact);
            return all;
        }
        for (const dodiv::ParamRow &row : dodiv::ParamList) {
            // Parameters marked temporary are skipped, so a change in them does not count as a
            // write by a page.
            if (row.flags & dodiv::wire::IsTemporary)
                continue;
            QJsonObject reply =
                m_devsim.command({{"cmd", "param"}, {"device", device}, {"id", int(row.id)}});
            if (row.id == DODIV_PARAM_SYSTEM) {
                // The device's clock runs on while the pages are walked.
                QByteArray head = QByteArray::fromBase64(reply.value("head").toString().toLatin1());
                // The seven clock bytes at offsets 8 to 14 are blanked, which needs a head of at
                // least 15 bytes. A shorter head stays as it is and is compared in full. The rest
                // of the system record still counts.
                if (head.size() >= 15)
                    head.replace(8, 7, QByteArray(7, '\0'));
                reply.insert("head", QString::fromLatin1(head.toBase64()));
            }
            all << QJsonDocument(reply).toJson(QJsonDocument::Compact);
        }
        return all;
    };
    const QList<QByteArray> before = snapshot();
    // Counts the pages opened. Without the check after the loop, a window that offers no page
    // would pass the test by doing nothing.
    int walked = 0;
    {
        // The block closes the window before the second snapshot, so a write made while the dialog
        // is closing is caught too.
        RemoteConfigDialogBase dialog(dev);
        dialog.show();
        RemoteSetWidget *window = dialog.remoteSetWidget();
        for (int index = 0; index < RemoteConfig::PageCount; ++index) {
            if (!window->buttonAvailable(index))
                continue;
            ParamDlg *p = open(dialog, index);
            QVERIFY2(p, qPrintable(QString::number(index)));
            QTest::mouseClick(window->refreshButton(), Qt::LeftButton);
            // Neither opening nor refreshing may leave an edit behind. The check covers the whole
            // window, so a page that marks another one as modified fails as well, and the message
            // gives the index of the page just visited.
            QVERIFY2(!window->editState().anyModified(), qPrintable(QString::number(index)));
            ++walked;
        }
    }
    QVERIFY(walked > 0);
    QCOMPARE(snapshot(), before);
}

// The generated main() needs only the class declaration above, so the slots defined after this
// line still run.
OCELLUS_TEST_MAIN(TestPageRoundTrip)
void TestPageRoundTrip::defaultsRestore_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("controlName");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("id");
    // With false the test ends after checking that Default is hidden, so the control and value of
    // those rows are not used.
    QTest::addColumn<bool>("offered"); // whether the edition offers Default there

    QTest::newRow("privacy zones") << "nvr" << 2 << "masking" << "1"
                                   << int(DODIV_PARAM_PRIVACY_ZONES) << true;
    QTest::newRow("privacy zones of a hybrid")
        << "hvr" << 2 << "masking" << "1" << int(DODIV_PARAM_PRIVACY_ZONES) << true;
    QTest::newRow("image control") << "nvr" << 35 << "shutter" << "26"
                                   << int(DODIV_PARAM_IMAGE_CONTROL) << true;
    QTest::newRow("motion") << "dvr" << 15 << "sensitivity" << "6" << int(DODIV_PARAM_MOTION)
                            << true;
    QTest::newRow("alarm input") << "dvr" << 16 << "type" << "1" << int(DODIV_PARAM_ALARM_INPUT)
                                 << true;
    QTest::newRow("regions of interest: not offered")
        << "cam" << 44 << "level" << "5" << int(DODIV_PARAM_ROI) << false;
    QTest::newRow("line crossing: not offered")
        << "nvr" << 57 << "ruleSwitch" << "1" << int(DODIV_PARAM_LINE_RULES) << false;
}

// Under edition flag 18 Default shows the device's factory values as an
// edit: nothing is written until Save, which writes them all back.
void TestPageRoundTrip::defaultsRestore()
{
    QFETCH(QString, device);
    QFETCH(int, page);
    QFETCH(QString, controlName);
    QFETCH(QString, value);
    QFETCH(int, id);
    QFETCH(bool, offered);
    // Set before the dialog is built, so the flag is in place while the window sets itself up.
    // cleanup() clears it again.
    Settings::instance()->setEditionFlag(18, true);
    // Compares the device's whole reply, head and elements alike, where record() would give just
    // the first element. A Default that missed another channel would show up here.
    const auto stored = [&] {
        return QJsonDocument(m_devsim.command({{"cmd", "param"}, {"device", device}, {"id", id}}))
            .toJson(QJsonDocument::Compact);
    };
    const QByteArray factory = stored();
    RemoteConfigDialogBase dialog(m_devices[device].get());
    dialog.show();
    RemoteSetWidget *window = dialog.remoteSetWidget();
    ParamDlg *p = open(dialog, page);
    QVERIFY(p);
    // isHidden() reads the container's own state and not whether it can be seen on screen at the
    // moment, which makes it the right test for "offered".
    QCOMPARE(!window->defaultContainer()->isHidden(), offered);
    if (!offered)
        return;
    QWidget *c = control(p, controlName);
    QVERIFY2(c, qPrintable(controlName));
    const QString factoryShown = displayedValue(c);
    enterValue(c, value);
    QTRY_VERIFY(window->saveButton()->isEnabled());
    QTest::mouseClick(window->saveButton(), Qt::LeftButton);
    QCOMPARE(window->statusLabel()->text(), saveSent(p->pageName()));
    const QByteArray edited = stored();
    // An edit is saved first so that the device no longer holds its factory record. Without that
    // difference the last comparison would hold even if Default did nothing.
    QVERIFY(edited != factory);

    QTest::mouseClick(window->defaultButton(), Qt::LeftButton);
    // The control must show the factory value although the device still holds the edit, so the
    // page cannot have got it from a plain refresh.
    QCOMPARE(displayedValue(c), factoryShown);
    QTRY_VERIFY(window->saveButton()->isEnabled());
    QVERIFY(window->editState().modified(page));
    // The device must still hold the saved edit at this point: Default has changed the controls
    // and marked the page as modified, and the write is left to Save.
    QCOMPARE(stored(), edited);
    QTest::mouseClick(window->saveButton(), Qt::LeftButton);
    // The full reply must equal the first one, so fields without a control on the page have to
    // return to their factory values too.
    QCOMPARE(stored(), factory);
}

#include "tst_pageroundtrip.moc"
