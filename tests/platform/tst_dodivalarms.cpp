// Alarm pushes, LAN search and the network change of a found device.

#include "support/dodiv/dodivfixture.h"
#include "support/testhome.h"

#include <QTest>

namespace {

// Collects what the LAN search hands to onFound, so that the test can wait for the end and check
// the records afterwards. The mutex guards all the fields below, because the callback fills them
// while the test waits on the condition variable.
struct Found
{
    std::mutex mutex;
    std::condition_variable cv;
    QList<QByteArray> records;
    bool ended = false;
    bool recordAfterEnd = false;

    // Static because the search takes a plain function pointer; the user pointer carries the Found
    // to fill. A null record means the end and is not stored.
    static int onFound(const DODivSearchRecord *record, void *user)
    {
        auto *f = static_cast<Found *>(user);
        std::lock_guard lock(f->mutex);
        if (!record) {
            f->ended = true;
            // Only the end wakes the waiter, since its condition looks at nothing but ended.
            f->cv.notify_all();
            return 0;
        }
        // A record after the end is flagged and still stored, so it would show in the count as
        // well.
        if (f->ended)
            f->recordAfterEnd = true;
        // The bytes are copied, so the test does not depend on the record pointer after the
        // callback has returned.
        f->records.append(QByteArray(reinterpret_cast<const char *>(record), sizeof *record));
        return 1;
    }
};

} // namespace

class TestDodivAlarms : public DodivFleetTest
{
    Q_OBJECT

private slots:
    void alarmsOnlyWhileSubscribed()
    {
        Login login(port("dvr"), "admin", AdminPassword);
        QVERIFY(login.online());
        const auto raise = [&](const char *device, int channel, bool on) {
            QVERIFY(devsim.ok(
                cmd("alarm", device, {{"kind", "motion"}, {"channel", channel}, {"on", on}})));
        };
        // A notice goes to every session, in order after anything pushed
        // before it: once it came, an alarm pushed before would have too.
        int marks = 0;
        // Sends one more notice and waits until the session has counted as many as were sent. The
        // total matters: on the second call marks is 2, so the notice left from the first call
        // cannot satisfy the wait.
        const auto passedMark = [&](Login &l) {
            if (!devsim.ok(cmd("notice", "dvr", {{"code", 306}})))
                return false;
            // Counted only once the simulator took the command, so a refused notice does not shift
            // the expected total.
            ++marks;
            return l.events.waitFor(
                [&] { return std::count(l.events.codes.begin(), l.events.codes.end(), 306) == marks; },
                5000);
        };
        // Raised before any subscription. The mark that follows turns "nothing came" into a check
        // that does not rest on a fixed delay.
        raise("dvr", 3, true);
        QVERIFY(passedMark(login));
        QCOMPARE(login.events.countData(DODIV_DATA_MOTION), 0);

        QCOMPARE(DODivAlarmSubscribe(login.handle, 1), 1);
        // Switches the alarm off, so the record that arrives has to carry status 0.
        raise("dvr", 3, false);
        const auto record = recordOf<DODivAlarmRecord>(login.events.waitData(DODIV_DATA_MOTION));
        QCOMPARE(record.channel, 3);
        QCOMPARE(record.status, 0);
        // No "on" is given here, and the record is expected to say 1.
        QVERIFY(devsim.ok(cmd("alarm", "dvr", {{"kind", "input"}, {"channel", 1}})));
        QCOMPARE(recordOf<DODivAlarmRecord>(login.events.waitData(DODIV_DATA_ALARM_INPUT)).status,
                 1);

        QCOMPARE(DODivAlarmSubscribe(login.handle, 0), 1);
        // Drops the motion record of channel 3, so the count of 0 below speaks of channel 4 alone.
        // The notice codes have to survive this, as passedMark goes on counting from the first
        // mark.
        login.events.clearData();
        raise("dvr", 4, true);
        QVERIFY(passedMark(login));
        QCOMPARE(login.events.countData(DODIV_DATA_MOTION), 0);

        // The form that does not wait: it holds from when the device has
        // read it, which an alarm raised after it shows.
        QCOMPARE(DODivAlarmSubscribeNoWait(0, 1), 0);
        QCOMPARE(DODivAlarmSubscribeNoWait(login.handle, 1), 1);
        QByteArray pushed;
        // Nothing tells when the subscription took hold, so the alarm is raised again until one
        // gets through: at most 50 rounds of 100 ms, about 5 seconds. Round 0 sends off and round
        // 1 on, so each raise differs from the one before, beginning with the "on" left from
        // above.
        for (int i = 0; i < 50 && pushed.isEmpty(); ++i) {
            raise("dvr", 4, i % 2 == 1);
            pushed = login.events.waitData(DODIV_DATA_MOTION, 100);
        }
        QVERIFY(!pushed.isEmpty());
        // Only the channel is checked, as the status depends on which round got through.
        QCOMPARE(recordOf<DODivAlarmRecord>(pushed).channel, 4);
        QCOMPARE(DODivAlarmSubscribe(login.handle, 0), 1);

        // A recorder with extended reports sends one bit per channel.
        Login nvr(port("nvr"), "admin", AdminPassword);
        QVERIFY(nvr.online());
        QCOMPARE(DODivAlarmSubscribe(nvr.handle, 1), 1);
        QVERIFY(devsim.ok(cmd("alarm", "nvr", {{"kind", "videoloss"}, {"channel", 5}})));
        const QByteArray ex = nvr.events.waitData(DODIV_DATA_VIDEO_LOSS);
        // The size is checked before the bytes are read as the extended record.
        QCOMPARE(ex.size(), 104);
        const auto exRecord = recordOf<DODivAlarmRecordEx>(ex);
        // Channel 5 is bit 5, so both words must equal 32; a bit set for another channel would
        // fail too.
        QCOMPARE(exRecord.concerned0, 1u << 5);
        QCOMPARE(exRecord.status0, 1u << 5);
        QVERIFY(devsim.ok(cmd("channelState", "nvr", {{"channel", 7}, {"online", false}})));
        const auto state =
            recordOf<DODivChannelStateEx>(nvr.events.waitData(DODIV_DATA_CHANNEL_STATE));
        QCOMPARE(state.channel, 7);
        QCOMPARE(state.state, 0);
        QVERIFY(devsim.ok(cmd("channelState", "nvr", {{"channel", 7}, {"online", true}})));
        // Notices pass; a device cannot push a login code (the one pushed
        // first: the notice after it marks that it was handled).
        QVERIFY(devsim.ok(cmd("notice", "nvr", {{"code", 101}})));
        QVERIFY(devsim.ok(cmd("notice", "nvr", {{"code", 306}})));
        QVERIFY(nvr.events.waitCode(306));
        const auto codes = nvr.events.codesNow();
        // The login itself accounts for one 101. Had the pushed one passed, there would be two.
        QCOMPARE(std::count(codes.begin(), codes.end(), 101), 1);
    }

    void lanSearchEndsWithNull()
    {
        Found found;
        const DODivSearchParam param{&Found::onFound, &found};
        QCOMPARE(DODivSearchDev(&param), 1);
        {
            // The lock ends with this block. onFound takes the same mutex, so a stray record could
            // not get in during the wait below if it were still held.
            std::unique_lock lock(found.mutex);
            QVERIFY(found.cv.wait_for(lock, std::chrono::milliseconds(DeviceHangMs),
                                      [&] { return found.ended; }));
        }
        // No event follows the end by design; a stray record would come
        // with the replies, which arrive within milliseconds here.
        QTest::qWait(100);
        QVERIFY(!found.recordAfterEnd);
        // The count is exact: a missing answer fails as well as a doubled one, and it has to
        // follow the number of devices in the fleet that answer.
        QCOMPARE(found.records.size(), 10);
        bool sawDvr = false;
        for (const QByteArray &bytes : found.records) {
            const auto r = recordOf<DODivSearchRecord>(bytes);
            QCOMPARE(QByteArray(r.address), QByteArray("127.0.0.1"));
            QVERIFY(r.channel_count > 0);
            if (QByteArray(r.second_name) == "dvr") {
                sawDvr = true;
                QCOMPARE(r.media_port, quint32(port("dvr")));
                QCOMPARE(QByteArray(r.device_type), QByteArray("DVR"));
            }
        }
        // The loop passes without ever meeting the recorder, so its presence is checked apart.
        QVERIFY(sawDvr);
    }

    void networkChangeOfAFoundDevice()
    {
        // Listening on port 0 lets the system choose a free port. The probe is closed before the
        // request, because the device has to listen on that port itself.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 newPort = probe.serverPort();
        probe.close();

        DODivNewDevInfo request;
        // The text fields are copied in without a terminator; the zeros set here end them.
        std::memset(&request, 0, sizeof request);
        std::memcpy(request.code, "OC", 2);
        std::memcpy(request.user, "admin", 5);
        const QByteArray pw = AdminPassword.toUtf8();
        std::memcpy(request.password, pw.constData(), size_t(pw.size()));
        const quint8 loop[4] = {127, 0, 0, 1};
        std::memcpy(request.old_address, loop, 4);
        // Old and new address are the same and the web port keeps its present value, so the media
        // port is what changes.
        std::memcpy(request.address, loop, 4);
        request.media_port = newPort;
        request.web_port = devsim.webPort("netdev");
        const QByteArray mac = devsim.deviceEntry("netdev")["mac"].toString().toLatin1();
        std::memcpy(request.mac, mac.constData(), size_t(mac.size()));

        // The wrong password goes first, while the device is still as it was found. The two zeros
        // after "nope" end the text there, whatever remains of a longer password behind them.
        DODivNewDevInfo wrong = request;
        std::memcpy(wrong.password, "nope\0\0", 6);
        QCOMPARE(DODivSetNewDevInfo(&wrong), 0);
        QCOMPARE(DODivSetNewDevInfo(&request), 1);
        // The simulator's list is read again to see the new port; the login after it shows that
        // the device really answers there.
        QVERIFY(devsim.refresh());
        QCOMPARE(devsim.port("netdev"), newPort);
        Login login(newPort, "admin", AdminPassword);
        QVERIFY(login.online());
    }
};

OCELLUS_TEST_MAIN_CORE(TestDodivAlarms)
#include "tst_dodivalarms.moc"
