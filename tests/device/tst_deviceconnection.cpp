// The device connection object on the events a login brings, without a
// device: connection codes, alarm and status inputs (bad ones too), the
// media-port page and the analytics rules.
#include "core/languagetable.h"
#include "core/settings.h"
#include "core/threadclock.h"
#include "device/analysisrules.h"
#include "device/deviceblocks.h"
#include "device/devicecustomevents.h"
#include "device/deviceevents.h"
#include "device/deviceoptions.h"
#include "device/ludevice.h"
#include "support/ludevicetestaccess.h"
#include "support/scriptedprompt.h"
#include "support/testhome.h"

#include <QApplication>
#include <QTimer>
#include <QTest>

#include <memory>
#include <vector>

using namespace DeviceBlocks;

namespace {
// What a device announced through DeviceEvents, as short texts.
class Notices : public QObject
{
public:
    // DeviceEvents is one shared object, so this hears every device in the process, from
    // construction until destruction. Tests create it after the steps whose notices they don't
    // want to see.
    Notices()
    {
        DeviceEvents *e = DeviceEvents::instance();
        connect(e, &DeviceEvents::loginStateChanged, this, [this] { seen << "status"; });
        connect(e, &DeviceEvents::viewsRefreshNeeded, this, [this] { seen << "refresh"; });
        // The first mask word is written in base 2 with channel 0 as the rightmost digit: channels
        // 0 and 1 online give "online 11", channel 0 alone "online 1".
        connect(e, &DeviceEvents::channelsOnline, this, [this](LUDevice *, const quint32 *m) {
            seen << QString("online %1").arg(m[0], 0, 2);
        });
        connect(e, &DeviceEvents::channelStateReported, this,
                [this](LUDevice *, int c, int s) { seen << QString("state %1=%2").arg(c).arg(s); });
        connect(e, &DeviceEvents::statusMarksReported, this,
                [this](LUDevice *, const QByteArray &b) { seen << QString("marks %1").arg(b.size()); });
        connect(e, &DeviceEvents::statusReportBlock, this,
                [this](LUDevice *, const QByteArray &b) { seen << QString("report %1").arg(b.size()); });
        connect(e, &DeviceEvents::statusRecordsReported, this, [this] { seen << "records"; });
        connect(e, &DeviceEvents::alarmReported, this,
                [this](LUDevice *, int type, const QByteArray &) { seen << QString("alarm %1").arg(type); });
        connect(e, &DeviceEvents::loginFailed, this, [this] { seen << "failed"; });
    }
    // Hands over the texts and leaves the list empty, so a later call returns only what came
    // since.
    QStringList take() { return std::exchange(seen, {}); }
    QStringList seen;
};

void connectCode(LUDevice &device, int code)
{
    // sendEvent() delivers before it returns, so the event can live on the stack and the effects
    // can be checked on the next line. The report value is read at each call, so the report
    // carries the one the device has now.
    QConnectEvent event(ConnectStatusEventType, code, LUDeviceTestAccess::reportValue(device));
    QCoreApplication::sendEvent(&device, &event);
}

// ofItsLogin false: a report that names no login (user value 0).
void data(LUDevice &device, int type, const QByteArray &payload, bool ofItsLogin = true)
{
    const qintptr user = ofItsLogin ? LUDeviceTestAccess::reportValue(device) : 0;
    // Sent synchronously like a connection code, but with the payload's bytes and length; a
    // payload of any size can be passed, which the rows with short and oversized blocks rely on.
    QAlaramEvent event(AlarmEventType, type, user, payload.constData(), int(payload.size()));
    QCoreApplication::sendEvent(&device, &event);
}

// A 611 record: size, channel, then the 48-byte channel state.
QByteArray channelRecord(int size, int channel, bool online, bool videoLoss)
{
    // At least 8 bytes, so that both header words fit even when the announced size is smaller:
    // size 0 gives an 8-byte record whose first word is 0.
    QByteArray record(qMax(size, 8), '\0');
    putU32(record, 0, quint32(size));
    putU32(record, 4, quint32(channel));
    // The state starts at byte 8, so a full record is 56 bytes. One of 41 bytes or fewer gets
    // neither mark: channelRecord(40, 0, true, false) is all zeros after its size, although online
    // was asked for.
    if (record.size() > 41) {
        record[36] = char(online ? 2 : 0);
        record[41] = char(videoLoss ? 1 : 0);
    }
    return record;
}

// A recorder with four channels, its records ready as after a login.
void makeRecorder(LUDevice &device)
{
    // Sets by hand what the tests need from a login. The arrays are zeroed and sized for channels
    // 0 to 3, so a byte that is not 0 afterwards was written by the report under test, and channel
    // 4 is the first one out of range.
    device.Name = QStringLiteral("dvr");
    device.ChannelNum = 4;
    device.devInfo = QByteArray(1232, '\0');
    device.channelRecords = QByteArray(4 * LUDevice::ChannelRecordSize, '\0');
    device.statusRecords = QByteArray(4 * LUDevice::StatusRecordSize, '\0');
}
} // namespace

// Each test makes its own LUDevice, feeds it reports through connectCode() or data(), or by
// posting them, and checks the device's fields, the toasts and the notices. The settings and
// DeviceEvents are shared by all tests, which is why init() and cleanup() matter here.
class TestDeviceConnection : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void failuresToastOncePerLogin();
    void passwordMarkSwallowsOneRefusal();
    void givenUpLeavesConnectingWithoutSession();
    void refusedCertificateStaysTheReason();
    void quietAndLoudCodes_data();
    void quietAndLoudCodes();
    void statusInputs_data();
    void statusInputs();
    void dataWithoutDeviceIsIgnored();
    void statusRecordsStayWithinTheirArray_data();
    void statusRecordsStayWithinTheirArray();
    void mediaPortReply_data();
    void mediaPortReply();
    void peaLines_data();
    void peaLines();
    void ruleRecords();
    void analysisHolderKeepsTheOtherKind();
    void idTextStaysInItsField();
    void burstOfReportsIsSpreadOverTurns();
    void reportsBeyondTheBoundAreDroppedAndCounted();

private:
    // Collects what the operator would be told. takeTold() also empties it, so each check sees
    // only the toasts since the one before.
    ScriptedPrompt m_prompt;
};

void TestDeviceConnection::initTestCase()
{
    // Runs before the data functions, which already look up their expected toasts with
    // languageText(); the table has to be loaded by then.
    initClientValues();
    loadLanguageTable(TestHome::binDir() + QStringLiteral("/Language/ENU.xml"));
}

// Reports sent straight to a device are handled at once only within the
// first slice of a turn of the event loop: each test starts a turn of its
// own, or the reports of the tests before it would count against it.
void TestDeviceConnection::init()
{
    QCoreApplication::processEvents();
}

void TestDeviceConnection::cleanup()
{
    // Edition flags sit in the shared settings, and a failed check leaves its test early.
    // Resetting here, not at the end of each test, keeps one row's flags and toasts out of the
    // next.
    Settings::instance()->clearEditionFlags();
    m_prompt.takeTold();
}

void TestDeviceConnection::failuresToastOncePerLogin()
{
    LUDevice device;
    device.Name = QStringLiteral("dvr");
    device.login();
    QCOMPARE(device.getLoginState(), int(LUDevice::Connecting));
    Notices notices;
    // The same failure twice within one login: one toast, but both reports send the full set of
    // notices, and the state stays Connecting.
    connectCode(device, 103);
    connectCode(device, 103);
    QCOMPARE(m_prompt.takeTold(), QStringList{QStringLiteral("dvr") + languageText(439)});
    QCOMPARE(device.lastError, languageText(439));
    QCOMPARE(device.getLoginState(), int(LUDevice::Connecting));
    QCOMPARE(notices.take(), QStringList({"failed", "status", "refresh", "failed", "status",
                                          "refresh"}));
    // A new login() makes the next failure worth telling again, here with the text for code 104.
    device.login();
    connectCode(device, 104);
    QCOMPARE(m_prompt.takeTold(), QStringList{QStringLiteral("dvr") + languageText(440)});
}

void TestDeviceConnection::passwordMarkSwallowsOneRefusal()
{
    LUDevice device;
    device.login();
    // With the mark set, code 104 uses it up: the mark is cleared, no toast appears and the device
    // stays Connecting.
    device.askNewPassword = true;
    connectCode(device, 104);
    QVERIFY(!device.askNewPassword);
    QVERIFY(m_prompt.takeTold().isEmpty());
    QCOMPARE(device.getLoginState(), int(LUDevice::Connecting));
}

void TestDeviceConnection::givenUpLeavesConnectingWithoutSession()
{
    LUDevice device;
    device.Name = QStringLiteral("dvr");
    device.login();
    // Unlike 103, code 106 is told on each report, even within one login, and it leaves no session
    // behind.
    connectCode(device, 106);
    connectCode(device, 106);
    QCOMPARE(device.getLoginState(), int(LUDevice::Connecting));
    QVERIFY(!device.getSession());
    QCOMPARE(m_prompt.takeTold().size(), 2); // every time
    QCOMPARE(device.lastError, languageText(441));
}

// The library gives a login up after refusing a changed certificate: the
// operator is told once what to do, and the reason shown stays the
// certificate, not an unreachable device.
void TestDeviceConnection::refusedCertificateStaysTheReason()
{
    LUDevice device;
    device.Name = QStringLiteral("dvr");
    // The order is the point: 109 sets the reason, and the 106 after it may neither add a toast
    // nor replace the reason with its own text, 441, which it does set when it comes alone.
    connectCode(device, 109);
    connectCode(device, 106);
    QCOMPARE(m_prompt.takeTold(), QStringList{"dvr" + languageText(443)});
    QCOMPARE(device.lastError, languageText(443));
    // It names the device's menu entry; deleting and adding the device
    // again would lose its groups, rights and schedules.
    QVERIFY(device.lastError.contains(QLatin1Char('"') + DeviceOptions::trustActionText() +
                                      QLatin1Char('"')));
    QVERIFY(!device.lastError.contains(QStringLiteral("delete")));
}

void TestDeviceConnection::quietAndLoudCodes_data()
{
    // Flags are edition flags switched on for the row. The info bytes go into devInfo in pairs:
    // {228, 0x20} sets byte 228 to 0x20, which is bit 5.
    QTest::addColumn<int>("code");
    QTest::addColumn<QList<int>>("flags");
    QTest::addColumn<QList<int>>("infoBytes"); // offset, value pairs
    QTest::addColumn<QStringList>("toasts");
    QTest::addColumn<bool>("refreshed");
    QTest::newRow("108 shown") << 108 << QList<int>{} << QList<int>{}
                               << QStringList{"dvr" + languageText(442)} << true;
    // Flag 17 silences both the toast and the refresh of code 108, yet the reason is still stored,
    // as the end of the test checks. Bit 5 of byte 228 in the next row brings both back.
    QTest::newRow("108 quiet under flag 17") << 108 << QList<int>{17} << QList<int>{}
                                             << QStringList{} << false;
    QTest::newRow("108 under flag 17 with bit 5 of byte 228")
        << 108 << QList<int>{17} << QList<int>{228, 0x20} << QStringList{"dvr" + languageText(442)}
        << true;
    QTest::newRow("109") << 109 << QList<int>{} << QList<int>{}
                         << QStringList{"dvr" + languageText(443)} << true;
    // This text is fixed, not taken from the language table, and follows the device name without a
    // space. The relay text of code 122 carries no name at all.
    QTest::newRow("110") << 110 << QList<int>{} << QList<int>{}
                         << QStringList{"dvrUser Does Not Exist!"} << true;
    QTest::newRow("122 relay") << 122 << QList<int>{} << QList<int>{}
                               << QStringList{"P2P Relay Model Login Success !"} << true;
    QTest::newRow("unknown code only refreshes") << 777 << QList<int>{} << QList<int>{}
                                                 << QStringList{} << true;
}

void TestDeviceConnection::quietAndLoudCodes()
{
    QFETCH(int, code);
    QFETCH(QList<int>, flags);
    QFETCH(QList<int>, infoBytes);
    QFETCH(QStringList, toasts);
    QFETCH(bool, refreshed);
    // Set before the device exists and undone by cleanup().
    for (int flag : flags)
        Settings::instance()->setEditionFlag(flag, true);
    LUDevice device;
    device.Name = QStringLiteral("dvr");
    device.devInfo = QByteArray(1232, '\0');
    // Steps over whole pairs; the i + 1 bound keeps an unpaired last number from being read past
    // the end.
    for (int i = 0; i + 1 < infoBytes.size(); i += 2)
        device.devInfo[infoBytes[i]] = char(infoBytes[i + 1]);
    Notices notices;
    connectCode(device, code);
    QCOMPARE(m_prompt.takeTold(), toasts);
    // Only the refresh is compared; the other notices a code may bring are left open here.
    QCOMPARE(notices.take().contains("refresh"), refreshed);
    // Of the codes listed, 122 alone may switch the relay mode on.
    QCOMPARE(device.relayMode, code == 122);
    if (code == 108)
        QCOMPARE(device.lastError, languageText(442));
}

void TestDeviceConnection::statusInputs_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QList<int>>("flags");
    QTest::addColumn<QStringList>("notices");
    QTest::addColumn<QList<int>>("states"); // record state of channels 0..3

    // Each record is 56 bytes, so the second starts at byte 56. Both carry 2 in their state byte,
    // which gives mask 11 and the states 2, 2, 0, 0.
    QTest::newRow("611 with two records")
        << 611 << channelRecord(56, 0, true, false) + channelRecord(56, 1, true, false)
        << QList<int>{} << QStringList{"online 11", "status"} << QList<int>{2, 2, 0, 0};
    // The second record announces 200 bytes but only 56 are left. The walk ends there and keeps
    // what the first record brought.
    QTest::newRow("611 chain stops at a record that does not fit")
        << 611 << channelRecord(56, 0, true, false) + channelRecord(200, 1, true, false).left(56)
        << QList<int>{} << QStringList{"online 1", "status"} << QList<int>{2, 0, 0, 0};
    // All six records name channel 0, yet channels 0 to 3 each end up with state 2: the position
    // in the chain picks the channel, not the number in the record. The fifth and sixth have no
    // place and are dropped.
    QTest::newRow("611 with more records than channels")
        << 611 << channelRecord(56, 0, true, false).repeated(6) << QList<int>{}
        << QStringList{"online 1111", "status"} << QList<int>{2, 2, 2, 2};
    // A record of size 0 would not move the walk forward, so nothing is stored and nothing is
    // announced.
    QTest::newRow("611 whose first size is 0") << 611 << channelRecord(0, 0, true, false)
                                               << QList<int>{} << QStringList{}
                                               << QList<int>{0, 0, 0, 0};
    // After the header only 32 of the 48 state bytes are there, all 0 here. The report still
    // counts as read, so both notices come, with an empty mask.
    QTest::newRow("611 with a short record copies what it has")
        << 611 << channelRecord(40, 0, true, false) << QList<int>{}
        << QStringList{"online 0", "status"} << QList<int>{0, 0, 0, 0};

    // A 190 block starts with two 32-bit numbers, the channel and its new state; both are 2 here.
    QByteArray state(32, '\0');
    putU32(state, 0, 2);
    putU32(state, 4, 2);
    QTest::newRow("190 for channel 2") << 190 << state << QList<int>{}
                                       << QStringList{"state 2=2", "status"}
                                       << QList<int>{0, 0, 2, 0};
    // Channel 4 is the first past the recorder's 0 to 3. The row above keeps its old bytes,
    // because QByteArray copies its data when one of its sharers is written to.
    putU32(state, 0, 4);
    QTest::newRow("190 beyond the channel count") << 190 << state << QList<int>{}
                                                  << QStringList{} << QList<int>{0, 0, 0, 0};
    QTest::newRow("190 of 3 bytes reads channel 0, state 0")
        << 190 << QByteArray(3, '\0') << QList<int>{} << QStringList{"state 0=0", "status"}
        << QList<int>{0, 0, 0, 0};

    // The block is passed on at its real length, not padded to the full 896 bytes.
    QTest::newRow("610 short block: marks get what came")
        << 610 << QByteArray(100, '\1') << QList<int>{} << QStringList{"marks 100"}
        << QList<int>{0, 0, 0, 0};
    // 1000 bytes are cut to 896 before either listener gets them, so both see the same length.
    QTest::newRow("614 oversized block is cut; report under flag 26")
        << 614 << QByteArray(1000, '\1') << QList<int>{26}
        << QStringList{"marks 896", "report 896"} << QList<int>{0, 0, 0, 0};
    QTest::newRow("610 under flag 13: no marks") << 610 << QByteArray(896, '\0') << QList<int>{13}
                                                 << QStringList{} << QList<int>{0, 0, 0, 0};
    QTest::newRow("191 goes on as an alarm") << 191 << QByteArray(8, '\0') << QList<int>{}
                                             << QStringList{"alarm 191"}
                                             << QList<int>{0, 0, 0, 0};
    QTest::newRow("other types do nothing") << 555 << QByteArray(8, '\0') << QList<int>{}
                                            << QStringList{} << QList<int>{0, 0, 0, 0};
}

void TestDeviceConnection::statusInputs()
{
    QFETCH(int, type);
    QFETCH(QByteArray, payload);
    QFETCH(QList<int>, flags);
    QFETCH(QStringList, notices);
    QFETCH(QList<int>, states);
    for (int flag : flags)
        Settings::instance()->setEditionFlag(flag, true);
    LUDevice device;
    makeRecorder(device);
    Notices seen;
    data(device, type, payload);
    QCOMPARE(seen.take(), notices);
    // A report may fill the records but not change the array's size: channels are looked up in it
    // by offset.
    QCOMPARE(device.channelRecords.size(), 4 * LUDevice::ChannelRecordSize);
    QList<int> got;
    for (int c = 0; c < 4; ++c)
        got << device.channelConnectState(c);
    QCOMPARE(got, states);
}

void TestDeviceConnection::dataWithoutDeviceIsIgnored()
{
    LUDevice device;
    makeRecorder(device);
    Notices seen;
    // The payload would be read as one online channel if the report carried the login's value;
    // with 0 it has no effect at all.
    data(device, 611, channelRecord(56, 0, true, false), false);
    QVERIFY(seen.take().isEmpty());
    // Now the login's value is right, but there is no array to store states in, so the report must
    // stop before it announces anything.
    device.channelRecords.clear();
    data(device, 611, channelRecord(56, 0, true, false));
    QVERIFY2(seen.take().isEmpty(), "no channel records: 611 is not read");
}

void TestDeviceConnection::statusRecordsStayWithinTheirArray_data()
{
    // Four channels at 32 bytes each make 128, which caps what is copied: 10 bytes stay 10, and
    // 1000 become 128.
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("copied");
    QTest::newRow("short payload") << 10 << 10;
    QTest::newRow("one record per channel") << 128 << 128;
    QTest::newRow("oversized payload") << 1000 << 128;
}

void TestDeviceConnection::statusRecordsStayWithinTheirArray()
{
    QFETCH(int, length);
    QFETCH(int, copied);
    LUDevice device;
    makeRecorder(device);
    Notices seen;
    data(device, 616, QByteArray(length, '\x7'));
    QCOMPARE(seen.take(), QStringList{"records"});
    QCOMPARE(device.statusRecords.size(), 128);
    // The array starts zeroed, so the number of 7s in it is the number of bytes copied.
    QCOMPARE(device.statusRecords.count('\x7'), copied);
}

void TestDeviceConnection::mediaPortReply_data()
{
    // Accepted is the return value of applyMediaPortReply(); page and chinese are what a new
    // device holds afterwards, with -1 for no page known.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("chinese");
    // CHS is found inside the comma-separated list whatever its case.
    QTest::newRow("page 1, chs in lower case")
        << QByteArray("<config><sdcardpageshow>1</sdcardpageshow><langstrs>ENU,chs</langstrs>"
                      "</config>")
        << true << 1 << true;
    // This holds for both elements: page 0 replaces 1, and the later ENU takes back what CHS had
    // set.
    QTest::newRow("the last element wins")
        << QByteArray("<c><sdcardpageshow>1</sdcardpageshow><sdcardpageshow>0</sdcardpageshow>"
                      "<langstrs>CHS</langstrs><langstrs>ENU</langstrs></c>")
        << true << 0 << false;
    // Well-formed XML is accepted even when it says nothing useful; only the page stays unknown.
    QTest::newRow("no element: -1") << QByteArray("<config/>") << true << -1 << false;
    QTest::newRow("not a number: -1")
        << QByteArray("<c><sdcardpageshow>x</sdcardpageshow></c>") << true << -1 << false;
    // The 1 stands before the tear, but a refused reply changes nothing: the page stays -1.
    QTest::newRow("torn page") << QByteArray("<config><sdcardpageshow>1</sdcard") << false << -1
                               << false;
    QTest::newRow("empty body") << QByteArray() << false << -1 << false;
}

void TestDeviceConnection::mediaPortReply()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, accepted);
    QFETCH(int, page);
    QFETCH(bool, chinese);
    LUDevice device;
    QCOMPARE(device.applyMediaPortReply(body), accepted);
    QCOMPARE(device.sdCardPage, page);
    QCOMPARE(device.chineseUi, chinese);
}

void TestDeviceConnection::peaLines_data()
{
    // Ends are x1, y1, x2, y2. The expected line repeats them, then gives the middle, a point
    // beside it and the matching point on the other side, which is -1, -1 when the rule works one
    // way only.
    QTest::addColumn<QList<int>>("ends");
    QTest::addColumn<bool>("twoWay");
    QTest::addColumn<QList<int>>("line");
    // From (0, 0) to (80, 0) the middle is (40, 0), and the side points lie 10 away at right
    // angles, at (40, -10) and (40, 10).
    QTest::newRow("horizontal, one way")
        << QList<int>{0, 0, 80, 0} << false << QList<int>{0, 0, 80, 0, 40, 0, 40, -10, -1, -1};
    QTest::newRow("horizontal, two ways")
        << QList<int>{0, 0, 80, 0} << true << QList<int>{0, 0, 80, 0, 40, 0, 40, -10, 40, 10};
    QTest::newRow("vertical, two ways")
        << QList<int>{0, 0, 0, 80} << true << QList<int>{0, 0, 0, 80, 0, 40, 10, 40, -10, 40};
    // The middle of -5 and 0 is -5 / 2 = -2 in C++ integer division; rounding down, as a right
    // shift would, gives -3.
    QTest::newRow("odd middle truncates toward zero")
        << QList<int>{-5, 0, 0, 0} << false << QList<int>{-5, 0, 0, 0, -2, 0, -2, -1, -1, -1};
}

void TestDeviceConnection::peaLines()
{
    QFETCH(QList<int>, ends);
    QFETCH(bool, twoWay);
    QFETCH(QList<int>, line);
    const PeaLine l = AnalysisRules::line(qint16(ends[0]), qint16(ends[1]), qint16(ends[2]),
                                          qint16(ends[3]), twoWay);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    QCOMPARE((QList<int>{l.x1, l.y1, l.x2, l.y2, l.mx, l.my, l.ax, l.ay, l.bx, l.by}), line);
}

void TestDeviceConnection::ruleRecords()
{
    // One record is 8 leading bytes plus 8 rules of 32 bytes, 264 in all. Byte 1 has a bit for
    // each rule in use, and byte 2 tells an area from a line, so this record holds one line and
    // one area.
    QByteArray pea(264, '\0');
    pea[0] = 1;
    pea[1] = 0b101; // rules 0 and 2
    pea[2] = 0b100; // rule 2 is an area
    // A point is packed into 32 bits with y in the upper half, so 80 << 16 is x 0, y 80.
    putU32(pea, 8, 80u << 16);  // rule 0: (0, 80) ...
    putU32(pea, 12, 80u << 16); // ... to (0, 80)
    // Rule 2 starts at 8 + 2 * 32 = 72 and holds sixteen 16-bit values, low byte first. Value v is
    // set to v, so the last one, at byte 102, must read 15.
    for (int v = 0; v < 16; ++v)
        pea[72 + 2 * v] = char(v);
    const AnalysisRules::Pea rules = AnalysisRules::parsePea(pea);
    QVERIFY(rules.found);
    QCOMPARE(rules.lines.size(), 1);
    QCOMPARE(int(rules.lines[0].y1), 80);
    QCOMPARE(rules.areas.size(), 1);
    QCOMPARE(int(rules.areas[0].values[15]), 15);
    QVERIFY(!AnalysisRules::parsePea(pea.left(1)).found);

    // Here 16 leading bytes come before 8 rules of 4 areas, each area 8 bytes: 16 + 8 * 32 = 272.
    // Byte 8 + rule has a bit for each of the rule's areas, so rule 7 uses byte 15.
    QByteArray osc(272, '\0');
    osc[0] = 1;
    osc[1] = char(0x80); // rule 7, the last one the record holds
    osc[15] = 0b1000;    // its area 3
    // Rule 7, area 3, value 3 lies at 16 + 7 * 32 + 3 * 8 + 3 * 2 = 270, the last value in the
    // record.
    osc[270] = 9;
    const AnalysisRules::Osc areas = AnalysisRules::parseOsc(osc);
    QCOMPARE(areas.areas.size(), 1);
    QCOMPARE(int(areas.areas[0].values[3]), 9);
    // The bits in bytes 1 and 15 survive the cut, so the area is still listed although its values
    // are gone.
    const AnalysisRules::Osc cut = AnalysisRules::parseOsc(osc.left(100));
    QCOMPARE(cut.areas.size(), 1);
    QCOMPARE(int(cut.areas[0].values[3]), 0); // read as zero-filled, not beyond the 100 bytes
}

void TestDeviceConnection::analysisHolderKeepsTheOtherKind()
{
    LUDevice device;
    makeRecorder(device);
    // One record for each of the four channels; only channel 0 gets a rule, a line in the first
    // and an area in the second.
    QByteArray pea(264 * 4, '\0');
    pea[0] = 1;
    pea[1] = 1;
    QByteArray osc(272 * 4, '\0');
    osc[0] = 1;
    osc[1] = 1;
    osc[8] = 1;
    QVector<PeaLine> lines;
    QVector<PeaArea> areas;
    QVector<OscArea> oscAreas;

    data(device, 205, pea);
    QVERIFY(device.getPeaRules(0, lines, areas));
    data(device, 205, QByteArray(264 * 4, '\0'));
    QVERIFY2(!device.getPeaRules(0, lines, areas), "a holder left empty goes");

    // Both kinds are now stored for channel 0, then an empty report of the first kind clears its
    // lines only. It is a single record, since a payload need not cover all the channels.
    data(device, 206, osc);
    data(device, 205, pea);
    data(device, 205, QByteArray(264, '\0'));
    // True means the channel has a holder, not that it has lines, so callers must look at the
    // lists as well.
    QVERIFY2(device.getPeaRules(0, lines, areas), "it keeps its object-detection areas");
    QVERIFY(lines.isEmpty());
    QVERIFY(device.getOscRules(0, oscAreas));
    QCOMPARE(oscAreas.size(), 1);
    QVERIFY2(!device.getPeaRules(4, lines, areas), "beyond the channels");
}

void TestDeviceConnection::idTextStaysInItsField()
{
    LUDevice device;
    QVERIFY(device.idText().isEmpty());
    // The text field has no end mark here, so only its 40-byte width stops the reading.
    device.devInfo = QByteArray(1232, 'x');
    QCOMPARE(device.idText(), QByteArray(40, 'x'));
    // The field starts at byte 80, so this block holds just 10 bytes of it, and the text ends at
    // the first zero byte. The explicit length 5 is needed to get the bytes after that zero into
    // the block.
    device.devInfo = QByteArray(90, '\0');
    device.devInfo.replace(80, 5, "ab\0cd", 5);
    QCOMPARE(device.idText(), QByteArray("ab"));
}

// Reports posted for a whole fleet at once: every one handled, in the order
// posted, but only a slice of them per turn of the event loop, so that a
// costly listener (here 1 ms each) does not hold the window for all.
void TestDeviceConnection::burstOfReportsIsSpreadOverTurns()
{
    constexpr int Devices = 300;
    std::vector<std::unique_ptr<LUDevice>> devices;
    for (int i = 0; i < Devices; ++i)
        devices.push_back(std::make_unique<LUDevice>());
    QList<const LUDevice *> handled;
    int sinceTurn = 0, mostPerTurn = 0;
    // Declared after the variables the lambdas capture by reference, so it is destroyed first and
    // ends the connections while those still exist.
    QObject context;
    connect(DeviceEvents::instance(), &DeviceEvents::deviceOffline, &context,
            [&](LUDevice *device) {
                handled << device;
                ++sinceTurn;
                // A millisecond of this thread's own time, as the slices
                // count it.
                const qint64 start = threadCpuNs();
                while (threadCpuNs() - start < 1000000) {
                }
            });
    QTimer turn;
    turn.setInterval(0);
    // A zero timer fires about once per turn of the event loop. Each time it takes the number
    // handled since the last firing, resets it and keeps the largest.
    connect(&turn, &QTimer::timeout, &context, [&] {
        mostPerTurn = std::max(mostPerTurn, std::exchange(sinceTurn, 0));
    });
    turn.start();
    // postEvent() takes ownership of the events, so they are made with new. All 300 are queued
    // before the loop runs again.
    for (const auto &device : devices)
        QCoreApplication::postEvent(device.get(),
                                    new QConnectEvent(ConnectStatusEventType, 105,
                                                      LUDeviceTestAccess::reportValue(*device)));
    QTRY_COMPARE_WITH_TIMEOUT(handled.size(), Devices, 20000);
    for (int i = 0; i < Devices; ++i)
        QCOMPARE(handled.at(i), devices.at(i).get());
    // About 20 per slice of 20 ms; all 300 at once before.
    QVERIFY2(mostPerTurn <= 60, qPrintable(QString::number(mostPerTurn)));
}

// A device reporting faster than the GUI thread takes its reports: at most
// the bound wait, in the order they came; the alarm reports beyond it are
// dropped and their number told once, after the last one waiting was
// handled. A connection report is never dropped and keeps its place.
void TestDeviceConnection::reportsBeyondTheBoundAreDroppedAndCounted()
{
    // Has to equal the number of waiting reports the device allows, since the expected counts are
    // worked out from it.
    constexpr int Bound = 4096;
    constexpr int Beyond = 300;
    LUDevice device;
    QList<int> handled;
    QList<QString> order;
    QObject context;
    connect(DeviceEvents::instance(), &DeviceEvents::alarmReported, &context,
            [&](LUDevice *, int, const QByteArray &payload) {
                // The first payload word is the report's own number, so the list shows both the
                // order and which reports are lacking.
                handled << int(u32(payload, 0));
                // The first report takes the whole slice of its turn: every
                // later one waits.
                if (handled.size() == 1) {
                    // 30 ms of this thread's time is more than the 20 ms slice, whatever the
                    // machine's speed.
                    const qint64 start = threadCpuNs();
                    while (threadCpuNs() - start < 30000000) {
                    }
                }
            });
    connect(DeviceEvents::instance(), &DeviceEvents::deviceOffline, &context,
            [&] { order << QStringLiteral("offline after %1").arg(handled.size()); });
    connect(DeviceEvents::instance(), &DeviceEvents::alarmReportsDropped, &context,
            [&](quint64 count) {
                order << QStringLiteral("dropped %1 after %2").arg(count).arg(handled.size());
            });
    const qintptr login = LUDeviceTestAccess::reportValue(device);
    const auto post = [&device, login](int n) {
        QByteArray payload(8, '\0');
        putU32(payload, 0, quint32(n));
        putU32(payload, 4, 1);
        QCoreApplication::postEvent(
            &device, new QAlaramEvent(AlarmEventType, 191, login, payload.constData(), 8));
    };
    // One handled at once, the bound waiting, the rest dropped; the
    // connection report after them all waits behind the bound.
    for (int n = 0; n < 1 + Bound + Beyond; ++n)
        post(n);
    QCoreApplication::postEvent(&device, new QConnectEvent(ConnectStatusEventType, 105, login));
    // Both closing notices must have come before anything is compared; the connection report is
    // first, as it was queued before the count is told.
    QTRY_COMPARE_WITH_TIMEOUT(order.size(), 2, 30000);
    QCOMPARE(order, QList<QString>({QStringLiteral("offline after %1").arg(1 + Bound),
                                    QStringLiteral("dropped %1 after %2")
                                        .arg(Beyond)
                                        .arg(1 + Bound)}));
    QCOMPARE(handled.size(), 1 + Bound);
    // Each number equal to its index proves that the oldest were kept, with none lost or swapped
    // in between.
    for (int n = 0; n < handled.size(); ++n)
        QCOMPARE(handled.at(n), n);
    // Room again: the next report is handled, nothing more is told.
    post(99999);
    QTRY_COMPARE(handled.size(), 2 + Bound);
    QCOMPARE(handled.last(), 99999);
    QCOMPARE(order.size(), 2);
}

OCELLUS_TEST_MAIN(TestDeviceConnection)
#include "tst_deviceconnection.moc"
