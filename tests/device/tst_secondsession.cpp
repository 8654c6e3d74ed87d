// Sessions of the second device family through the facade, against the
// emulator: login and logout, channel information, PTZ, the colour
// parameter, alarms, the operations the family does not have, and a live
// stream into a window.
#include "support/secondfixture.h"

#include "support/dodiv/mediafixture.h"
#include "support/testhome.h"

#include "dodiv/dodivparams.h"
#include "dodiv/ioloop.h"
#include "napi/napi.h"
#include "testmedia/testmedia.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <QtEndian>

#include <atomic>
#include <cstring>
#include <thread>

namespace {

// Collects the elements of one parameter query. The address of this struct goes along as the user
// pointer, so it has to live until the query is over.
struct ColourQuery
{
    QList<DODivColorRecord> got;
    static void onElement(const void *data, void *user)
    {
        // Copied out, so the list does not depend on how long the delivered data stays valid or on
        // how it is aligned.
        DODivColorRecord r;
        std::memcpy(&r, data, sizeof r);
        static_cast<ColourQuery *>(user)->got.append(r);
    }
};

// Linux lists one directory per thread of the process here. The two dot entries are filtered out,
// as they would add 2 to the count.
int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task"))
                   .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                   .size());
}

// The order is brightness, hue, contrast, saturation, the same in which the set helper of
// colourParameterRoundTrip takes its values.
QList<int> colourOf(DODivColorRecord r)
{
    return {r.brightness, r.hue, r.contrast, r.saturation};
}

} // namespace

// All tests use one emulated device, started once in initTestCase, and open sessions of their own
// on it. What a test changes on the device can still be there for the next, and the session counts
// are exact, so no test may leave a login behind.
class TestSecondSession : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void loginAndLogout();
    void loginsShareTheirThreads();
    void commandsRightAfterTheLogin();
    void refusedLoginLeavesNoSession_data();
    void refusedLoginLeavesNoSession();
    void channelInformation();
    void ptzCodes_data();
    void ptzCodes();
    void colourParameterRoundTrip();
    void alarmsOfEveryChannelSetInBothMasks();
    void operationsTheFamilyLacks();
    void liveStreamShowsTheChannel();

private:
    quint16 port() const { return devsim.port(QStringLiteral("nvd")); }
    // Asks the emulator for its own view, so a test can check what reached the device and not only
    // what the library reports.
    QJsonObject deviceState()
    {
        return devsim.command({{"cmd", "state"}, {"device", "nvd"}});
    }
    DevsimFixture devsim;
};

void TestSecondSession::initTestCase()
{
    // startFleet returns an error text, empty on success. If this check fails, Qt Test skips the
    // test functions instead of letting each one fail on a missing device.
    const QString error = startFleet(&devsim, {secondFamilyDevice(QStringLiteral("nvd"))});
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

// The library reports the login while a slow receiver still holds its
// thread; a command sent in that moment is taken, not refused.
void TestSecondSession::commandsRightAfterTheLogin()
{
    struct Notice
    {
        // Written on the library's thread and read by the test's, hence atomic.
        std::atomic<bool> connected{false};
        static int32_t onEvent(int32_t type, void *user, const void *, int32_t, int32_t)
        {
            if (type == NAPI_CB_CONNECTED) {
                // Set before the sleep, so the test's wait can end while the callback is still
                // holding the thread. With the two swapped, the command would go out after the
                // moment this test is about.
                static_cast<Notice *>(user)->connected = true;
                // A slow receiver: it holds the library's thread.
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            }
            return 0;
        }
    } notice;
    QCOMPARE(NAPI_JsonCommand(R"({"KEY":"INIT","PARAM":{}})", nullptr, nullptr, 0, nullptr),
             NAPI_OK);
    // The callback and its user pointer travel through the JSON as plain numbers, so nothing
    // checks their types; onEvent must keep the signature the library calls.
    const QString login =
        QStringLiteral(R"({"KEY":"LOGIN","PARAM":{"DEVIP":"127.0.0.1","DEVPORT":%1,)"
                       R"("USERNAME":"admin","PASSWORD":"%2","CALLBACK":%3,"USERDATA":%4}})")
            .arg(port())
            .arg(FleetPassword)
            .arg(quintptr(&Notice::onEvent))
            .arg(quintptr(&notice));
    uint32_t handle = 0;
    int32_t error = 0;
    const auto logoutOf = [](uint32_t h) {
        return QStringLiteral(R"({"KEY":"LOGOUT","PARAM":{"HDEV":%1}})").arg(h).toUtf8();
    };
    // The session calls back into this frame's notice: whatever check
    // fails, it is logged out before the notice goes.
    const auto logoutLeft = qScopeGuard([&] {
        // A failed check returns from the function at once, and this still runs. The guard is
        // declared after notice and handle, so it is destroyed before them. A handle of 0 means
        // there is nothing to log out.
        if (handle)
            NAPI_JsonCommand(logoutOf(handle).constData(), nullptr, nullptr, 0, nullptr);
    });
    QCOMPARE(NAPI_JsonCommand(login.toUtf8().constData(), &handle, nullptr, 0, &error), NAPI_OK);
    QCOMPARE(error, 0);
    QVERIFY(handle);
    // Ends as soon as the callback has set the flag; the commands below have to follow without
    // delay to fall within its 300 ms.
    QTRY_VERIFY_WITH_TIMEOUT(notice.connected, 5000);
    const QByteArray clock =
        QStringLiteral(R"({"KEY":"GETDEVTIME","PARAM":{"HDEV":%1}})").arg(handle).toUtf8();
    // Zeroed, so a first byte other than 0 shows that the library wrote an answer.
    char reply[256] = {};
    QCOMPARE(NAPI_JsonCommand(clock.constData(), nullptr, reply, sizeof reply, &error), NAPI_OK);
    QVERIFY(reply[0]);
    QCOMPARE(NAPI_JsonCommand(logoutOf(handle).constData(), nullptr, nullptr, 0, nullptr), NAPI_OK);
    // Keeps the guard from logging out the same handle a second time.
    handle = 0;
}

void TestSecondSession::cleanupTestCase()
{
    // Runs after the last test, when the logins, all local to their tests, are gone.
    DevCleanup();
}

void TestSecondSession::loginAndLogout()
{
    // Held by pointer so that the logout can be set off in the middle of the test by destroying
    // the object.
    auto login = std::make_unique<SecondLogin>(port());
    QVERIFY(login->session);
    QVERIFY(login->handle() != 0);
    QVERIFY(login->online());
    // Polled, since the device's count may trail what the library reports.
    QTRY_COMPARE(deviceState().value("sessions").toInt(), 1);
    // The device's session ends with the logout, and nothing more arrives.
    login.reset();
    QTRY_COMPARE(deviceState().value("sessions").toInt(), 0);
}

// Logins run on the logins' few IO loops, not on a thread each, and each
// one still reconnects on its own when the device drops every session.
void TestSecondSession::loginsShareTheirThreads()
{
    const int loops = int(dodiv::IoLoop::loopCount(dodiv::IoLoop::Pool::Logins));
    // More logins than loops, so that a thread per login would break the limit: with 4 loops there
    // are 12 logins, and at most 4 new threads are allowed.
    const int count = loops + 8;
    // Must be taken before the first login. Loops already running from earlier tests are then part
    // of this number, which is why the check below is only an upper limit.
    const int before = threadCount();
    std::vector<std::unique_ptr<SecondLogin>> logins;
    for (int i = 0; i < count; ++i)
        logins.push_back(std::make_unique<SecondLogin>(port()));
    // Waits until every login is up before counting, so threads started while connecting are seen.
    for (const auto &login : logins)
        QVERIFY(login->online());
    const int during = threadCount();
    QVERIFY2(during <= before + loops,
             qPrintable(QStringLiteral("%1 threads before, %2 with %3 logins")
                            .arg(before)
                            .arg(during)
                            .arg(count)));
    QTRY_COMPARE(deviceState().value("sessions").toInt(), count);
    QVERIFY(devsim.ok({{"cmd", "drop"}, {"device", "nvd"}}));
    for (const auto &login : logins) {
        // Three events for each login: 101 from the login itself, then 105 for the drop and 101
        // again for the reconnect. Comparing the full list also catches a repeated or extra event.
        QVERIFY(login->receiver.waitFor(ConnectStatusEventType, 3));
        QList<int> codes;
        for (const SeenEvent &e : login->receiver.ofType(ConnectStatusEventType))
            codes.append(e.code);
        QCOMPARE(codes, (QList<int>{101, 105, 101}));
    }
    QTRY_COMPARE(deviceState().value("sessions").toInt(), count);
    logins.clear();
    QTRY_COMPARE(deviceState().value("sessions").toInt(), 0);
}

void TestSecondSession::refusedLoginLeavesNoSession_data()
{
    QTest::addColumn<QString>("password");
    // This concerns the session object, not a login at the device: both rows expect an object
    // whose handle is 0.
    QTest::addColumn<bool>("sessionMade");
    QTest::newRow("wrong password") << "wrong" << true;
    QTest::newRow("empty password") << "" << true;
}

void TestSecondSession::refusedLoginLeavesNoSession()
{
    QFETCH(QString, password);
    QFETCH(bool, sessionMade);
    SecondLogin login(port(), password);
    // The library accepted the command but set its error word: the session
    // has no login, and the refusal is told as a refused login given up.
    QCOMPARE(login.session != nullptr, sessionMade);
    QCOMPARE(login.handle(), DevLibHandle(0));
    QByteArray info(1232, '\x5a');
    // Without a login the call reports failure with 1; channelInformation shows the 0 of a session
    // that is online.
    QCOMPARE(DevGetDevInfo(login.session, info.data(), int(info.size())), 1);
    // Waits for both events before reading the codes, as the list would be too short after the
    // first.
    QVERIFY(login.receiver.waitFor(ConnectStatusEventType, 2));
    QList<int> codes;
    for (const SeenEvent &e : login.receiver.ofType(ConnectStatusEventType))
        codes.append(e.code);
    QCOMPARE(codes, (QList<int>{103, 106}));
}

void TestSecondSession::channelInformation()
{
    SecondLogin login(port());
    QVERIFY(login.online());
    // Filled with a value other than 0, so that bytes the call leaves untouched are counted as
    // filled further down. The call therefore has to clear the whole block, not only write its own
    // fields.
    QByteArray info(1232, '\x5a');
    QCOMPARE(DevGetDevInfo(login.session, info.data(), int(info.size())), 0);
    const auto *b = reinterpret_cast<const uchar *>(info.constData());
    QCOMPARE(int(b[166]), 4);
    // 15 is 0b1111, one bit for each of the 4 channels. The two masks take bytes 124 to 131, the
    // range the loop below leaves out.
    QCOMPARE(qFromLittleEndian<quint32>(b + 124), 15u);
    QCOMPARE(qFromLittleEndian<quint32>(b + 128), 15u);
    QCOMPARE(int(b[140]), 1);
    QCOMPARE(int(b[141]), 1);
    QCOMPARE(int(b[144]), 7);
    // Nothing else of the block is filled.
    int filled = 0;
    for (int i = 0; i < info.size(); ++i) {
        if (b[i] && i != 166 && (i < 124 || i >= 132) && i != 140 && i != 141 && i != 144)
            ++filled;
    }
    QCOMPARE(filled, 0);
}

void TestSecondSession::ptzCodes_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("result");
    // The code the device is to receive; 0 marks a row in which nothing may be sent.
    QTest::addColumn<int>("sent");
    QTest::newRow("focus -") << 13 << 0 << 9;
    QTest::newRow("focus +") << 14 << 0 << 10;
    QTest::newRow("up-left") << 5 << 0 << 22;
    QTest::newRow("call preset") << 93 << 0 << 15;
    QTest::newRow("9 refused") << 9 << 1 << 0;
    QTest::newRow("52 refused") << 52 << 1 << 0;
}

void TestSecondSession::ptzCodes()
{
    QFETCH(int, code);
    QFETCH(int, result);
    QFETCH(int, sent);
    SecondLogin login(port());
    QVERIFY(login.online());
    const int channel = 2;
    // The device keeps its last code, so a refused row must find the earlier value unchanged. If a
    // row before it left 15 on this channel, 15 has to be there afterwards too.
    const int before = deviceState().value("ptz").toArray().at(channel).toInt();
    // The first word is the channel, counted from 0 like the index into the device's ptz array.
    const quint32 record[4] = {quint32(channel), 1, 5, 0};
    QCOMPARE(DevPTZControl(login.session, code, record), result);
    // Read once, without polling: the command must have reached the device by the time
    // DevPTZControl returns.
    const int after = deviceState().value("ptz").toArray().at(channel).toInt();
    QCOMPARE(after, sent ? sent : before);
}

void TestSecondSession::colourParameterRoundTrip()
{
    SecondLogin login(port());
    QVERIFY(login.online());
    // Returns the call's result together with the elements delivered. The collector is local to
    // the lambda, so this relies on every callback coming before DevQueryParam returns.
    auto query = [&](quint32 mask) {
        DODivChannelMask header{};
        header.size = sizeof header;
        header.mask[0] = mask;
        ColourQuery got;
        ParamQueryRequest q{};
        q.param_id = 508;
        q.condition = &header;
        q.element_callback = &ColourQuery::onElement;
        q.user = &got;
        const int r = DevQueryParam(login.session, &q);
        return std::make_pair(r, got.got);
    };
    auto set = [&](quint32 mask, QList<int> v, bool defaults) {
        DODivColorRecord e{};
        e.size = sizeof e;
        // The field holds a mask with the channel's bit, not its index: channel 1 is passed as 2.
        e.channel = qint32(mask);
        e.brightness = quint8(v[0]);
        e.hue = quint8(v[1]);
        e.contrast = quint8(v[2]);
        e.saturation = quint8(v[3]);
        e.flag = defaults ? 1 : 0;
        ParamSetRequest s{508, nullptr, &e, 1, 0};
        return DevSetParam(login.session, &s);
    };

    // Channels 2 and 3: one element, for channel 2, with the defaults.
    auto [result, elements] = query(0b1100);
    QCOMPARE(result, 0);
    QCOMPARE(elements.size(), 1);
    QCOMPARE(colourOf(elements[0]), (QList<int>{33, 30, 30, 29}));
    // The element carries the whole mask that was asked for, 12, although its values are those of
    // channel 2.
    QCOMPARE(elements[0].channel, 0b1100);

    // Four different values, so that swapped fields show up. The defaults could not reveal hue and
    // contrast being exchanged, as both are 30.
    QCOMPARE(set(1u << 1, {10, 20, 40, 50}, false), 0);
    // If nothing was delivered, value(0) gives an empty record, and the comparison fails without
    // reading past the list.
    QCOMPARE(colourOf(query(1u << 1).second.value(0)), (QList<int>{10, 20, 40, 50}));
    // The defaults flag sends the defaults whatever the element holds.
    QCOMPARE(set(1u << 1, {1, 2, 3, 4}, true), 0);
    QCOMPARE(colourOf(query(1u << 1).second.value(0)), (QList<int>{33, 30, 30, 29}));
    // A mask whose lowest channel is at or above the count delivers nothing.
    QCOMPARE(query(1u << 4).first, 1);
    // Another parameter is not this family's.
    ParamSetRequest other{502, nullptr, &elements[0], 1, 0};
    // The element is the one delivered above, so the parameter number is what sets this request
    // apart from the accepted ones.
    QCOMPARE(DevSetParam(login.session, &other), 1);
}

void TestSecondSession::alarmsOfEveryChannelSetInBothMasks()
{
    SecondLogin login(port(), FleetPassword, 4242);
    QVERIFY(login.online());
    // 0b1011 and 0b1010 share bits 1 and 3, so two events are due; channel 0 is in the first mask
    // only.
    QVERIFY(devsim.ok({{"cmd", "alarm"}, {"device", "nvd"}, {"type", 0},
                       {"channels", 0b1011}, {"alarmed", 0b1010}, {"cmp", 6}}));
    QVERIFY(login.receiver.waitFor(AlarmEventType, 2));
    // Gives a wrong third event time to arrive; the wait above ends with the second.
    QTest::qWait(100);
    const QList<SeenEvent> alarms = login.receiver.ofType(AlarmEventType);
    QCOMPARE(alarms.size(), 2);
    QList<quint32> channels;
    for (const SeenEvent &e : alarms) {
        QCOMPARE(e.code, 189);
        // The user value given at login comes back with each event.
        QCOMPARE(e.user, qintptr(4242));
        QCOMPARE(e.data.size(), 16);
        channels.append(qFromLittleEndian<quint32>(e.data.constData()));
        QCOMPARE(qFromLittleEndian<quint32>(e.data.constData() + 4), 6u);
    }
    QCOMPARE(channels, (QList<quint32>{1, 3}));

    // Types 1 and 2 carry 20 bytes.
    QVERIFY(devsim.ok({{"cmd", "alarm"}, {"device", "nvd"}, {"type", 2},
                       {"channels", 1}, {"alarmed", 1}}));
    // Waits for the code and not for a number of events, because the two alarms from before are
    // still recorded.
    QVERIFY(login.receiver.waitForCode(AlarmEventType, 191));
    QCOMPARE(login.receiver.ofType(AlarmEventType).last().data.size(), 20);
}

void TestSecondSession::operationsTheFamilyLacks()
{
    SecondLogin login(port());
    QVERIFY(login.online());
    // A command that does nothing is a failure, not a fake success.
    QCOMPARE(DevSimpleCmd(login.session, 890, 610, 0, 0), 1);
    ParamQueryExRequest ex{};
    QCOMPARE(DevQueryParamEx(login.session, &ex), 1);
    ParamTemporaryRequest temporary{};
    // This call answers 0 where the two above answer 1, so one common check of the result would
    // not fit them all.
    QCOMPARE(DevQueryTemporaryParam(login.session, &temporary), 0);
    DODivLogCondition conditions[1] = {};
    LogQueryRequest log{conditions, 0, &login.receiver};
    QVERIFY(!DevQueryLog(login.session, &log));
}

void TestSecondSession::liveStreamShowsTheChannel()
{
    SecondLogin login(port());
    QVERIFY(login.online());
    QWidget window;
    window.resize(352, 288);
    window.show();
    // Receives this preview's events, so it must outlive the handle, as must the window the stream
    // is shown in.
    EventRecorder pane;
    const int channel = 3;
    const PreviewRequest request{channel, 1, 0, 1, 15, &pane, 0};
    const PreviewWindow target{&window, 0, 0, 0};
    PlayHandle *handle = DevStartPreview(login.session, &request, &target);
    QVERIFY(handle);
    // The colour depends on the channel, so this checks that the channel asked for is shown and
    // not just that some picture arrived.
    QTRY_VERIFY_WITH_TIMEOUT(showsColour(window.grab().toImage(),
                                         testmedia::channelColour(channel)),
                             8000);
    QCOMPARE(DevOpenSound(login.session, handle->playerInstance, 0, 0), 0);
    // 101 is refused and 60 accepted, both while the sound is open.
    QCOMPARE(DevSetPlayVolume(login.session, handle->playerInstance, 101, 0, 0), 1);
    QCOMPARE(DevSetPlayVolume(login.session, handle->playerInstance, 60, 0, 0), 0);

    QTemporaryDir dir;
    CaptureRequest capture{};
    const QByteArray picture = QFile::encodeName(dir.filePath(QStringLiteral("live.png")));
    // The terminating zero is not copied; it comes from the zeroed struct. The path therefore has
    // to be shorter than the field.
    std::memcpy(capture.path, picture.constData(), size_t(picture.size()));
    QCOMPARE(DevCapture(login.session, &capture, 1, handle->playerInstance), 0);
    // Polled, because the picture may be written after the call has returned.
    QTRY_VERIFY(QFileInfo(QString::fromUtf8(picture)).size() > 0);
    CaptureRequest empty{};
    QCOMPARE(DevCapture(login.session, &empty, 1, handle->playerInstance), 1);

    // Recording by the library: the file is written from the live stream.
    LocalRecordRequest record{};
    record.streamKind = 0;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("live.mp4")));
    std::memcpy(record.recordPath, path.constData(), size_t(path.size()));
    QCOMPARE(DevStartLocalRecordFile(login.session, handle->playerInstance, &record), 0);
    // Frames written: the file grew past what its start left.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(QString::fromUtf8(path)).size() > 0, 20000);
    // The recording is stopped while the preview goes on; the zoom checks below still need the
    // same player.
    QCOMPARE(DevStopLocalRecord(login.session, handle->playerInstance, nullptr, nullptr, 0, 0), 0);
    QVERIFY(QFileInfo(QString::fromUtf8(path)).size() > 0);

    // Zoom: off needs nothing; on needs an overlay and a rectangle inside
    // the window.
    const DevRect inside{10, 10, 100, 80}, beyond{10, 10, 400, 80};
    QCOMPARE(DevAdjustViewArea(login.session, handle->playerInstance, &inside, 0, 0), 0);
    // Has to come before the overlay is registered: the rectangle is good, so the missing overlay
    // is the reason for the refusal.
    QCOMPARE(DevAdjustViewArea(login.session, handle->playerInstance, &inside, 352, 288), 1);
    EventRecorder overlay;
    // The function may be empty, since zooming only needs an overlay to be registered. The
    // recorder passed along receives the redraw notices.
    QCOMPARE(DevRegisterDrawFun(login.session, handle->playerInstance,
                                [](QPainter *, int32_t, int32_t, void *, int32_t, int32_t) {},
                                &overlay, &window),
             0);
    // The overlay is there now, so only the rectangle can be the cause of this refusal.
    QCOMPARE(DevAdjustViewArea(login.session, handle->playerInstance, &beyond, 352, 288), 1);
    QCOMPARE(DevAdjustViewArea(login.session, handle->playerInstance, &inside, 352, 288), 0);
    // The overlay's redraw notices reach its receiver.
    QTRY_VERIFY_WITH_TIMEOUT(overlay.count(RMDrawRectEventType) > 0, 5000);
    // Passing null takes the overlay off again. This must happen before the recorder goes out of
    // scope, as notices are sent to it until then.
    QCOMPARE(DevRegisterDrawFun(login.session, handle->playerInstance, nullptr, nullptr, &window),
             0);

    // Stopped before the window and the recorder are destroyed, and before the login ends, as the
    // handle belongs to that session.
    DevStopPreview(login.session, handle);
    // A live context posts no connection events.
    QCOMPARE(pane.count(ConnectStatusEventType), 0);
}

OCELLUS_TEST_MAIN(TestSecondSession)
#include "tst_secondsession.moc"
