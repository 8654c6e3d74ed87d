// A device session through the facade against the emulator: login, device
// information, parameters, commands and their replies, alarms, the LAN
// search, and the pinned certificates that TLS logins rely on.
#include "support/devicefixture.h"

#include "device/deviceoptions.h"
#include "device/remotereply.h"
#include "dodiv/dodivparams.h"
#include "support/testhome.h"

#include <QDir>
#include <QtEndian>
#include <QTest>

#include <cstring>
#include <memory>

namespace {

// Builds a command for the emulator itself, not for the facade. The device is inserted last and
// replaces any "device" in `extra`, so every command made here goes to "dvr".
QJsonObject cmd(const char *name, QJsonObject extra = {})
{
    extra.insert(QStringLiteral("cmd"), QLatin1String(name));
    extra.insert(QStringLiteral("device"), QStringLiteral("dvr"));
    return extra;
}

RemoteTestRequest remoteCommand(int id, QObject *receiver, qintptr user)
{
    // The request keeps a pointer to this block and is returned by value, so the block must be
    // static: a local array would be gone before the caller sends the request.
    static const char data[8] = {};
    return RemoteTestRequest{quint32(id), data, sizeof data, 6000, user, receiver};
}

} // namespace

// All tests share one fleet, but each logs in for itself. Those that script replies use command
// ids of their own (401 to 407), so a reply left over from one test cannot pass for that of
// another.
class TestDeviceSession : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void loginDeviceInformationAndLogout();
    void parameterQueriesAndWrites();
    void remoteRepliesReachTheirReceiverOnly();
    void sameCommandIdTwice();
    void detachAndAttach();
    void replyAfterDetachIsSwallowed();
    void destroyedReceiverDetachesItself();
    void commandsPtzAndCapture();
    void alarmsAndNotices();
    void lanSearchFindsTheFleet();
    void unreadablePinFileRefusesTlsLogins();

private:
    quint16 port(const char *device) const { return devsim.port(QLatin1String(device)); }
    DevsimFixture devsim;
};

void TestDeviceSession::initTestCase()
{
    // No extra devices are needed: "dvr" answers the commands, and "cam" serves the pin file test
    // and the LAN search.
    const QString error = startFleet(&devsim);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestDeviceSession::cleanupTestCase()
{
    DevCleanup();
}

void TestDeviceSession::loginDeviceInformationAndLogout()
{
    auto login = std::make_unique<FacadeLogin>(port("dvr"));
    QVERIFY(login->session);
    QVERIFY(login->session->mLoginHandle);
    QVERIFY(login->online());
    // 77 is the user value the fixture logs in with; events of the login carry it back, which
    // later tests check too.
    QCOMPARE(login->receiver.events.first().user, qintptr(77));

    DODivDeviceInfo info;
    QCOMPARE(DevGetDevInfo(login->session, &info, sizeof info), 0);
    QCOMPARE(int(info.channel_count), 4);

    // Logged out: nothing of the login reaches its receiver any more.
    EventRecorder &receiver = login->receiver;
    login->logout();
    const int seen = int(receiver.events.size());
    // `alarmsAndNotices()` shows the same notice arriving while logged in, so silence here is due
    // to the logout.
    QVERIFY(devsim.ok(cmd("notice", {{"code", 306}})));
    // The device pushes the notice at once; nothing marks that it did not
    // arrive but the span.
    QTest::qWait(300);
    QCOMPARE(int(receiver.events.size()), seen);

    // A wrong password is reported as a status event to the receiver, so the test waits for the
    // code and looks at no return value.
    FacadeLogin wrong(port("dvr"), QStringLiteral("admin"), QStringLiteral("nope"));
    QVERIFY(wrong.receiver.waitForCode(ConnectStatusEventType, DODIV_STATUS_WRONG_PASSWORD));
}

void TestDeviceSession::parameterQueriesAndWrites()
{
    FacadeLogin login(port("dvr"));
    QVERIFY(login.online());

    // Callback form: head and elements arrive before the query returns.
    struct Collected
    {
        QByteArray head;
        QList<QByteArray> elements;
    } got;
    ParamQueryRequest query;
    std::memset(&query, 0, sizeof query);
    query.param_id = DODIV_PARAM_SYSTEM;
    query.head_size = sizeof(DODivSystemRecord);
    // The callback gets no length, so it relies on the `head_size` set above. It captures nothing,
    // as a plain function pointer is needed; the target comes in through `user`. The bytes are
    // copied, so the result does not depend on the buffer outliving the callback.
    query.head_callback = [](const void *data, void *user) {
        static_cast<Collected *>(user)->head =
            QByteArray(static_cast<const char *>(data), sizeof(DODivSystemRecord));
    };
    query.user = &got;
    QCOMPARE(DevQueryParam(login.session, &query), 0);
    QCOMPARE(qFromLittleEndian<qint32>(got.head.constData()), 160);

    // A colour write of channel 2 through the client's sizes, read back in
    // the buffer form.
    DODivColorRecord color;
    std::memset(&color, 0, sizeof color);
    color.size = sizeof color;
    // The channel field of a write is a mask: channel 2 is bit 2, value 4. The header of the read
    // below selects the channel in the same way.
    color.channel = 1 << 2;
    // Differs from the default of 128 checked below, so reading 20 back proves that the write
    // arrived.
    color.brightness = 20;
    const ParamSetRequest set{DODIV_PARAM_COLOR, nullptr, &color, 1, 0};
    QCOMPARE(DevSetParam(login.session, &set), 0);
    ChannelMaskHeader channel2;
    std::memset(&channel2, 0, sizeof channel2);
    channel2.size = sizeof channel2;
    channel2.mask[0] = 1 << 2;
    DODivColorRecord read[1];
    const ParamQueryExRequest ex{DODIV_PARAM_COLOR, &channel2, nullptr, 0, read, 16, 1, 0};
    QCOMPARE(DevQueryParamEx(login.session, &ex), 0);
    QCOMPARE(int(read[0].brightness), 20);
    // The same request now asks for the defaults and overwrites the same buffer, so the 20 just
    // read must turn into 128.
    QCOMPARE(DevQueryDefaultParamEx(login.session, &ex), 0);
    QCOMPARE(int(read[0].brightness), 128);

    // Writes the client's table does not know are refused before sending.
    const ParamSetRequest unknown{999, nullptr, &color, 1, 0};
    QCOMPARE(DevSetParam(login.session, &unknown), 1);
    DODivSystemRecord system;
    std::memset(&system, 0, sizeof system);
    // Deliberately not the size of the record: a known parameter with a head of the wrong size is
    // refused like an unknown one, with 1.
    system.size = 100;
    const ParamSetRequest oddHead{DODIV_PARAM_SYSTEM, &system, nullptr, 0, 0};
    QCOMPARE(DevSetParam(login.session, &oddHead), 1);
}

void TestDeviceSession::remoteRepliesReachTheirReceiverOnly()
{
    FacadeLogin login(port("dvr"));
    QVERIFY(login.online());
    // The reply has to be scripted before the command is sent, since the device answers from what
    // it was told beforehand.
    QVERIFY(devsim.ok(cmd("scriptReply", {{"command", 401}, {"code", 3}, {"text", "hello"}})));
    EventRecorder asking, other;
    const RemoteTestRequest request = remoteCommand(401, &asking, 41);
    QCOMPARE(DevRemoteTest(login.session, &request), 0);
    QVERIFY(asking.waitFor(RemoteReplyEventType));
    const SeenEvent reply = asking.events.first();
    QCOMPARE(reply.code, 401);
    QCOMPARE(reply.user, qintptr(41));
    const RemoteReply parsed = readRemoteReply(reply.data);
    QCOMPARE(parsed.code, 3);
    QCOMPARE(parsed.text, QByteArray("hello"));
    // A reply sent to the wrong receiver would have been posted with the
    // right one's.
    QCoreApplication::sendPostedEvents();
    QVERIFY(other.events.isEmpty());
    QVERIFY(login.receiver.ofType(RemoteReplyEventType).isEmpty());

    QVERIFY(devsim.ok(cmd("scriptReply", {{"command", 402}, {"refuse", true}})));
    const RemoteTestRequest refused = remoteCommand(402, &asking, 41);
    // A refusal is known when the call returns and shows in its result, not in a reply event.
    QCOMPARE(DevRemoteTest(login.session, &refused), DODIV_REMOTE_REFUSED);
}

void TestDeviceSession::sameCommandIdTwice()
{
    FacadeLogin login(port("dvr"));
    QVERIFY(login.online());
    // One reply is scripted for each of the two requests, so the device has an answer for both.
    for (int i = 0; i < 2; ++i)
        QVERIFY(devsim.ok(cmd("scriptReply", {{"command", 403}, {"delayMs", 200}})));
    EventRecorder first, second;
    const RemoteTestRequest a = remoteCommand(403, &first, 1);
    const RemoteTestRequest b = remoteCommand(403, &second, 2);
    QCOMPARE(DevRemoteTest(login.session, &a), 0);
    // Requests are told apart by command id alone, so the second takes the place of the first: its
    // receiver gets exactly one reply and the first receiver none.
    QCOMPARE(DevRemoteTest(login.session, &b), 0);
    QVERIFY(second.waitFor(RemoteReplyEventType));
    // Both replies were due 200 ms after their requests; nothing marks
    // the one that must not arrive but the span after.
    QTest::qWait(500);
    QCOMPARE(second.count(RemoteReplyEventType), 1);
    QCOMPARE(first.count(RemoteReplyEventType), 0);
}

void TestDeviceSession::detachAndAttach()
{
    FacadeLogin login(port("dvr"));
    QVERIFY(login.online());
    // The delay leaves time to detach and attach again before the reply is due.
    QVERIFY(devsim.ok(cmd("scriptReply", {{"command", 404}, {"delayMs", 500}})));
    EventRecorder page, shown;
    const RemoteTestRequest request = remoteCommand(404, &page, 5);
    QCOMPARE(DevRemoteTest(login.session, &request), 0);
    // Attaching returns 1 only when a request is pending and has no receiver. Here `page` still
    // holds it, so 0 comes back and nothing changes hands.
    QCOMPARE(DevRemoteTestAttach(login.session, 6, &shown, 404), 0); // still attached
    DevRemoteTestDetach(login.session, 404);
    QCOMPARE(DevRemoteTestAttach(login.session, 6, &shown, 404), 1);
    // `shown` took the request in the line before, so it counts as attached again and `page`
    // cannot win it back.
    QCOMPARE(DevRemoteTestAttach(login.session, 6, &page, 404), 0);
    QCOMPARE(DevRemoteTestAttach(login.session, 6, &shown, 405), 0); // nothing pending
    QVERIFY(shown.waitFor(RemoteReplyEventType));
    // The user value comes from the attach (6), not from the original request (5).
    QCOMPARE(shown.events.first().user, qintptr(6));
    QVERIFY(page.events.isEmpty());
}

void TestDeviceSession::replyAfterDetachIsSwallowed()
{
    FacadeLogin login(port("dvr"));
    QVERIFY(login.online());
    QVERIFY(devsim.ok(cmd("scriptReply", {{"command", 406}, {"delayMs", 200}})));
    EventRecorder page;
    const RemoteTestRequest request = remoteCommand(406, &page, 5);
    QCOMPARE(DevRemoteTest(login.session, &request), 0);
    // Detaching removes the receiver but keeps the request pending; otherwise nothing would be
    // left to attach to in the tests around this one.
    DevRemoteTestDetach(login.session, 406);
    // The reply is due after 200 ms and must be swallowed: nothing marks
    // that but the span after it.
    QTest::qWait(700);
    QVERIFY(page.events.isEmpty());
    // The reply took the entry with it.
    QCOMPARE(DevRemoteTestAttach(login.session, 5, &page, 406), 0);
}

void TestDeviceSession::destroyedReceiverDetachesItself()
{
    FacadeLogin login(port("dvr"));
    QVERIFY(login.online());
    QVERIFY(devsim.ok(cmd("scriptReply", {{"command", 407}, {"delayMs", 400}})));
    // Made on the heap so that it can be destroyed while the reply is still on its way.
    auto *page = new EventRecorder;
    const RemoteTestRequest request = remoteCommand(407, page, 5);
    QCOMPARE(DevRemoteTest(login.session, &request), 0);
    delete page;
    // A page made anew takes the reply the old one was waiting for.
    EventRecorder again;
    // The 1 is the proof: had the destroyed receiver still counted as attached, this would return
    // 0.
    QCOMPARE(DevRemoteTestAttach(login.session, 9, &again, 407), 1);
    QVERIFY(again.waitFor(RemoteReplyEventType));
    QCOMPARE(again.events.first().user, qintptr(9));
}

void TestDeviceSession::commandsPtzAndCapture()
{
    FacadeLogin login(port("dvr"));
    QVERIFY(login.online());
    const qint32 up[3] = {1, 0, 60};
    QCOMPARE(DevPTZControl(login.session, 1, up), 0);
    // Asks the emulator for the state of the channel, so the test sees that the command reached
    // the device and not only that the call succeeded.
    QCOMPARE(devsim.command(cmd("ptz", {{"channel", 1}}))["moving"].toInt(), 1);
    // The device has 4 channels, so channel 77 is refused with 1.
    QCOMPARE(DevPTZControl(login.session, 77, up), 1);

    // {890, 610}: the command class comes second in the facade's call.
    QVERIFY(DevSimpleCmd(login.session, DODIV_DATA_STATUS, DODIV_CMD_REPORT, 0, 0) != 0);
    QVERIFY(login.receiver.waitForCode(AlarmEventType, DODIV_DATA_STATUS));
    QCOMPARE(login.receiver.ofType(AlarmEventType).last().data.size(),
             qsizetype(sizeof(DODivStatusBlock)));

    QTemporaryDir dir;
    CaptureRequest capture;
    std::memset(&capture, 0, sizeof capture);
    capture.channel = 2;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("snap.png")));
    std::memcpy(capture.path, path.constData(), size_t(path.size()));
    // No stream is running and no player instance is given, so the picture comes from channel 2 of
    // the device, unlike the capture of a live preview.
    QCOMPARE(DevCapture(login.session, &capture, 0, 0), 0);
    QFile file(QString::fromUtf8(path));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // A PNG file starts with the byte 0x89 and the letters PNG. The escape ends before the P, as
    // that is no hexadecimal digit.
    QVERIFY(file.read(8).startsWith("\x89PNG"));
}

void TestDeviceSession::alarmsAndNotices()
{
    FacadeLogin login(port("dvr"));
    QVERIFY(login.online());
    DevAlarmSubscribe(login.session, 1);
    // Alarms are pushed to subscribed sessions only: the device's side
    // shows when the subscription took.
    QTRY_VERIFY_WITH_TIMEOUT(devsim.asksForAlarms(QStringLiteral("dvr")), 5000);
    QVERIFY(devsim.ok(cmd("alarm", {{"kind", "motion"}, {"channel", 1}, {"on", true}})));
    QVERIFY(login.receiver.waitForCode(AlarmEventType, DODIV_DATA_MOTION));
    QCOMPARE(login.receiver.ofType(AlarmEventType).last().user, qintptr(77));
    // The code of a notice decides its event type: 306 arrives as a play event, 201 as a connect
    // notice.
    QVERIFY(devsim.ok(cmd("notice", {{"code", 306}})));
    QVERIFY(login.receiver.waitForCode(PlayEventType, 306));
    QVERIFY(devsim.ok(cmd("notice", {{"code", 201}})));
    QVERIFY(login.receiver.waitForCode(ConnectNoticeEventType, 201));
}

void TestDeviceSession::lanSearchFindsTheFleet()
{
    EventRecorder page;
    const SearchReceiver receiver{&page, 12};
    QCOMPARE(DevStartSearchDevice(0, &receiver), 0);
    // The search marks its end with an event that has no data. All events so far are scanned, as
    // the marker may have come between two polls.
    const auto ended = [&] {
        for (const SeenEvent &e : page.events) {
            if (e.data.isEmpty())
                return true;
        }
        return false;
    };
    QVERIFY(QTest::qWaitFor(ended, 60000));
    QCOMPARE(DevStopSearchDevice(0), 0);
    QList<quint16> ports;
    for (const SeenEvent &e : page.ofType(SearchDeviceEventType)) {
        // The end marker has no record in it and would fail the size check below.
        if (e.data.isEmpty())
            continue;
        QCOMPARE(e.data.size(), qsizetype(sizeof(DODivSearchRecord)));
        QCOMPARE(e.user, qintptr(12));
        DODivSearchRecord record;
        std::memcpy(&record, e.data.constData(), sizeof record);
        // The ports tell the emulated devices apart, so a device counts as found when its port is
        // in the list.
        ports.append(quint16(record.media_port));
    }
    QVERIFY(ports.contains(port("dvr")));
    QVERIFY(ports.contains(port("cam")));
}

void TestDeviceSession::unreadablePinFileRefusesTlsLogins()
{
    // The pins lie beside the settings file; a folder in their place cannot
    // be read (and tests run with rights that read any file).
    const QString pins = DeviceOptions::pinFilePath();
    // An earlier login may have left a file here, which would keep the folder from being made.
    // With no file there the call merely fails, so its result is not checked.
    QFile::remove(pins);
    QVERIFY(QDir().mkpath(pins));
    {
        // The inner scope ends this login before the folder is checked and removed.
        FacadeLogin refused(port("cam"));
        QVERIFY(refused.session);
        // The session object exists although the login was refused; only its login handle is 0.
        QCOMPARE(refused.session->mLoginHandle, DevLibHandle(0));
        QVERIFY(refused.receiver.waitFor(ConnectStatusEventType, 2));
        // The order counts: first the reason, then the notice that no further attempt follows.
        QCOMPARE(refused.receiver.events[0].code, int(DODIV_STATUS_CERT_CHANGED));
        QCOMPARE(refused.receiver.events[1].code, int(DODIV_STATUS_GIVEN_UP));
        QCOMPARE(refused.receiver.events[1].user, qintptr(77));
    }
    // The refused login must not have replaced the folder with a new pin file.
    QVERIFY(QFileInfo(pins).isDir());
    QVERIFY(QDir(pins).removeRecursively());

    // Readable again: the device is pinned into an owner-only file.
    FacadeLogin login(port("cam"));
    QVERIFY(login.online());
    QFile file(pins);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains(QByteArray::number(port("cam"))));
    // The bits of group and others are masked out and none may be left: 0600 passes, 0644 fails
    // because of its read bits.
    QCOMPARE(file.permissions() &
                 (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
             QFile::Permissions());

    // Without encryption nothing is pinned or refused.
    QVERIFY(QFile::remove(pins));
    // The same obstacle as before: with encryption on, this login would be refused, so its success
    // shows that the pins are not consulted without it.
    QVERIFY(QDir().mkpath(pins));
    QCOMPARE(DevSetEncryption(0, 0), 0);
    {
        FacadeLogin plain(port("cam"));
        QVERIFY(plain.online());
    }
    // The setting is not bound to the login above, so it is switched on again before the test
    // ends; later logins would otherwise go unencrypted.
    QCOMPARE(DevSetEncryption(0, 1), 0);
    QVERIFY(QDir(pins).removeRecursively());
}

OCELLUS_TEST_MAIN(TestDeviceSession)
#include "tst_devicesession.moc"
