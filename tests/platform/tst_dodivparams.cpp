// Parameters, status reports, remote commands, PTZ and device-side
// captures through the device network library.

#include "support/dodiv/dodivfixture.h"
#include "support/testhome.h"

#include "dodiv/dodivparams.h"
#include "dodiv/dodivwrites.h"

#include <QtEndian>
#include <QTest>

namespace {
// The no-wait head query's answer, noted as a reply of the parameter id.
void noteHead(int paramId, const void *head, int size, void *user)
{
    // `user` is the Events object the test passed along with the callback. The entry is added
    // under its mutex and followed by notify_all, so a test thread blocked in waitFor can see it
    // without a race.
    auto *e = static_cast<Events *>(user);
    std::lock_guard lock(e->mutex);
    // A missing head is stored as a null QByteArray, not merely an empty one, because
    // headWithoutWaiting tells the two apart with isNull(). A present head is copied, so the
    // library's pointer need not outlive the callback.
    e->replies.emplace_back(paramId, head ? QByteArray(static_cast<const char *>(head), size)
                                          : QByteArray());
    e->cv.notify_all();
}
} // namespace

// Each test opens its own login to a simulated device chosen by name and checks the result from
// the other side through devsim, whose commands script replies, set clocks or stop a device.
// Library calls here return 1 when the request was taken and 0 when it was refused or could not be
// sent; a refused remote command has its own code, DODIV_REMOTE_REFUSED. Data that follows a
// request arrives through callbacks and is gathered in login.events or a Collected.
class TestDodivParams : public DodivFleetTest
{
    Q_OBJECT

private slots:
    // The steps build on one another: the colour written for channel 2 is what the later buffer
    // query, factory query and category restore are measured against, so their order matters.
    void parameterFormsRoundTrip()
    {
        Login login(port("dvr"), "admin", AdminPassword);
        QVERIFY(login.online());
        const DODivHandle h = login.handle;

        // Colours of channel 2: callback form with a channel mask.
        const DODivChannelMask ch2 = maskOf({2});
        Collected c;
        // The channel mask is the condition of the query and narrows the reply to one element. A
        // head size of 0 with an element size of 16 asks for elements alone.
        QCOMPARE(callbackQuery(h, DODIV_PARAM_COLOR, &ch2, 0, 16, &c), 1);
        QCOMPARE(c.elements.size(), 1);
        auto color = recordOf<DODivColorRecord>(c.elements[0]);
        // The record holds a channel bit, not an index: channel 2 reads as 1 << 2, which is 4.
        QCOMPARE(color.channel, 1 << 2);
        QCOMPARE(int(color.brightness), 128);

        // Written as one element placed by its selector.
        color.hue = 10;
        color.brightness = 20;
        // No condition is passed: the channel bit 4, still in `color` from the query, says where
        // the element belongs.
        DODivParamSet set{DODIV_PARAM_COLOR, nullptr, &color, 1, 0};
        QCOMPARE(DODivSetParam(h, &set), 1);

        // Buffer form over all channels: only channel 2 changed.
        DODivColorRecord all[8];
        // `ex` goes on pointing at `all`, so the factory query and the check after the restore
        // reuse it and overwrite the same eight records.
        DODivParamQueryEx ex{DODIV_PARAM_COLOR, nullptr, nullptr, 0, all, 16, 8, 0};
        QCOMPARE(DODivQueryParamEx(h, &ex), 1);
        // The elements come back in channel order, so index i must carry bit 1 << i. A write that
        // reached a neighbouring channel would show here as a second 20.
        for (int i = 0; i < 8; ++i) {
            QCOMPARE(int(all[i].brightness), i == 2 ? 20 : 128);
            QCOMPARE(all[i].channel, 1 << i);
        }
        // Factory values in both forms.
        Collected d;
        // The last argument asks for the defaults. The answer is 128 although the device still
        // stores 20, which shows that reading factory values changes nothing on the device.
        QCOMPARE(callbackQuery(h, DODIV_PARAM_COLOR, &ch2, 0, 16, &d, true), 1);
        QCOMPARE(int(recordOf<DODivColorRecord>(d.elements.value(0)).brightness), 128);
        QCOMPARE(DODivQueryDefaultParamEx(h, &ex, DODIV_DEFAULT_FACTORY), 1);
        QCOMPARE(int(all[2].brightness), 128);
        // Asking for more elements than exist zeroes the rest of the buffer.
        DODivColorRecord more[10];
        // Filling with 0xee first makes the zeros meaningful: more[8].size can be 0 only if the
        // call wrote it. Ten elements are asked for and eight exist, so index 7 is the last real
        // one.
        std::memset(more, 0xee, sizeof more);
        DODivParamQueryEx exMore{DODIV_PARAM_COLOR, nullptr, nullptr, 0, more, 16, 10, 0};
        QCOMPARE(DODivQueryParamEx(h, &exMore), 1);
        QCOMPARE(more[7].size, 16);
        QCOMPARE(more[8].size, 0);

        // Maintenance plan: a single record that is also the condition.
        DODivMaintainRecord plan;
        std::memset(&plan, 0, sizeof plan);
        plan.size = sizeof plan;
        Collected m;
        // `m` is reused for all the plan queries, and m.head is expected to hold the answer of the
        // latest one.
        QCOMPARE(callbackQuery(h, DODIV_PARAM_MAINTAIN, &plan, 272, 0, &m), 1);
        // The device's own record is taken over before anything is changed, so the write below
        // alters the hour and the reboot flag and sends the other fields back as they were.
        plan = recordOf<DODivMaintainRecord>(m.head);
        QCOMPARE(int(plan.hour), 3);
        plan.hour = 5;
        plan.auto_reboot = 1;
        // A single record travels as the head, with no elements and a count of 0; the colour above
        // went the other way, as one element without a head.
        DODivParamSet setPlan{DODIV_PARAM_MAINTAIN, &plan, nullptr, 0, 0};
        QCOMPARE(DODivSetParam(h, &setPlan), 1);
        QCOMPARE(callbackQuery(h, DODIV_PARAM_MAINTAIN, &plan, 272, 0, &m), 1);
        QCOMPARE(int(recordOf<DODivMaintainRecord>(m.head).hour), 5);
        // The stored hour is 5 by now, so the 3 expected here can come only from the defaults.
        QCOMPARE(callbackQuery(h, DODIV_PARAM_MAINTAIN, &plan, 272, 0, &m, true), 1);
        QCOMPARE(int(recordOf<DODivMaintainRecord>(m.head).hour), 3);

        // Network record: the ports the device really listens on.
        DODivNetworkRecord net;
        std::memset(&net, 0, sizeof net);
        net.size = sizeof net;
        // The buffer form with a head alone: the 272 bytes land in `net`, and the element pointer,
        // size and count stay empty.
        DODivParamQueryEx netQuery{DODIV_PARAM_NETWORK, nullptr, &net, 272, nullptr, 0, 0, 0};
        QCOMPARE(DODivQueryParamEx(h, &netQuery), 1);
        QCOMPARE(net.media_port, quint32(port("dvr")));
        QCOMPARE(net.web_port, quint32(devsim.webPort("dvr")));
        QCOMPARE(int(net.address[0]), 127);

        // Device description.
        DODivParamDeviceInfo desc;
        std::memset(&desc, 0, sizeof desc);
        desc.size = sizeof desc;
        Collected di;
        QCOMPARE(callbackQuery(h, DODIV_PARAM_DEVICE_INFO, &desc, 552, 0, &di), 1);
        // Building the QByteArray from the character field stops at the first zero byte, so the
        // padding after the name does not take part in the comparison.
        QCOMPARE(QByteArray(recordOf<DODivParamDeviceInfo>(di.head).device_name),
                 QByteArray("dvr"));

        // Date and time: set the clock, read it back.
        DODivSystemRecord sys;
        std::memset(&sys, 0, sizeof sys);
        sys.size = sizeof sys;
        Collected s;
        QCOMPARE(callbackQuery(h, DODIV_PARAM_SYSTEM, nullptr, 160, 0, &s), 1);
        sys = recordOf<DODivSystemRecord>(s.head);
        QCOMPARE(sys.size, 160);
        // The record counts years from 2000, so the 30 written below means 2030.
        QCOMPARE(int(sys.year) + 2000, QDateTime::currentDateTime().date().year());
        sys.year = 30;
        sys.month = 5;
        sys.day = 6;
        sys.hour = 7;
        // `extra` starts at byte 72 of the record, so the index 82 - 72 = 10 addresses byte 82.
        // Writing the offset this way keeps the position in the record visible.
        sys.extra[82 - 72] = 1; // the record asks for the clock to be set
        DODivParamSet setSys{DODIV_PARAM_SYSTEM, &sys, nullptr, 0, 0};
        QCOMPARE(DODivSetParam(h, &setSys), 1);
        QCOMPARE(callbackQuery(h, DODIV_PARAM_SYSTEM, nullptr, 160, 0, &s), 1);
        sys = recordOf<DODivSystemRecord>(s.head);
        // Only the date is compared, since the clock runs on after the write; at seven o'clock the
        // day is far from turning over.
        QCOMPARE(int(sys.year), 30);
        QCOMPARE(int(sys.month), 5);
        QCOMPARE(int(sys.day), 6);
        // Puts the simulated clock back to the host's time. The date set above would otherwise
        // stay on dvr, whose year statusReports compares with today's.
        QVERIFY(devsim.ok(
            cmd("clock", "dvr", {{"time", QDateTime::currentDateTime().toString(Qt::ISODate)}})));

        // Restoring the display category brings the colours back.
        DODivDefaultsRecord restore;
        std::memset(&restore, 0, sizeof restore);
        restore.size = sizeof restore;
        restore.categories[0] = 1;
        DODivParamSet setRestore{DODIV_PARAM_DEFAULTS, &restore, nullptr, 0, 0};
        QCOMPARE(DODivSetParam(h, &setRestore), 1);
        // The buffer already holds 128 from the factory query, so it has to be read again: without
        // the restore this query would bring back the 20.
        QCOMPARE(DODivQueryParamEx(h, &ex), 1);
        QCOMPARE(int(all[2].brightness), 128);
    }

    void explicitSizesAndTemporaryForms()
    {
        Login nvr(port("nvr"), "admin", AdminPassword);
        QVERIFY(nvr.online());
        DODivMaintainRecord plan;
        std::memset(&plan, 0, sizeof plan);
        plan.size = sizeof plan;
        plan.hour = 4;
        // Unlike DODivParamSet, this form states the size of the head itself, so it can disagree
        // with the size word inside the record.
        DODivParamSetEx set{DODIV_PARAM_MAINTAIN, nullptr, &plan, 272, nullptr, 0, 0, 0};
        QCOMPARE(DODivSetParamEx(nvr.handle, &set), 1);
        // Nothing but the stated size changes between the two calls, so the refusal is due to 200
        // not matching the 272 in plan.size.
        set.head_size = 200; // the record claims 272
        QCOMPARE(DODivSetParamEx(nvr.handle, &set), 0);

        // Cameras the recorder found: one record per camera of the fleet.
        Collected found;
        const uint32_t input = 0;
        DODivTemporaryQuery q;
        std::memset(&q, 0, sizeof q);
        q.param_id = 310;
        q.input = &input;
        q.element_size = 336;
        q.element_callback = &Collected::onElement;
        q.user = &found;
        // Keep this equal to q.element_size: the collector that onElement fills is told the same
        // record length as the query.
        found.elementSize = 336;
        QCOMPARE(DODivQueryTemporaryParam(nvr.handle, &q), 1);
        // This number follows the fleet: adding or removing a camera there changes it.
        QCOMPARE(found.elements.size(), 3);
        bool sawCam = false;
        for (const QByteArray &r : found.elements) {
            QCOMPARE(QByteArray(r.constData() + 4, 4), QByteArray("\x7f\0\0\1", 4));
            if (QByteArray(r.constData() + 296) == "cam") {
                sawCam = true;
                QCOMPARE(qFromLittleEndian<qint32>(r.constData() + 24), qint32(port("cam")));
            }
        }
        // The order of the records is not relied on. This makes sure that the port comparison
        // inside the loop really ran for one of them.
        QVERIFY(sawCam);
        // A plain recorder does not search; a wrong element size is refused.
        Login dvr(port("dvr"), "admin", AdminPassword);
        QVERIFY(dvr.online());
        // The same query succeeded on the nvr, so the device makes the difference here; the next
        // call goes back to the nvr with only the element size changed.
        QCOMPARE(DODivQueryTemporaryParam(dvr.handle, &q), 0);
        q.element_size = 300;
        QCOMPARE(DODivQueryTemporaryParam(nvr.handle, &q), 0);
    }

    void headWithoutWaiting_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("head");
        QTest::addColumn<bool>("answered");
        // The 272 bytes match the whole network record, while 270 in the next row falls two short.
        // Rows marked false still expect a callback, but one without a head.
        QTest::newRow("network record") << 511 << 272 << true;
        QTest::newRow("network head too short") << 511 << 270 << false;
        QTest::newRow("unknown parameter") << 999 << 16 << false;
    }

    // The answer comes once through the callback, the head or nothing; a
    // question that was not sent has no answer.
    void headWithoutWaiting()
    {
        QFETCH(int, id);
        QFETCH(int, head);
        QFETCH(bool, answered);
        Login login(port("dvr"), "admin", AdminPassword);
        QVERIFY(login.online());
        Events &e = login.events;
        // Without a login or without a callback the question is not sent. Both calls use the same
        // Events as the real one, so a stray answer to the first would show up in the count below.
        QCOMPARE(DODivQueryParamHeadNoWait(0, id, nullptr, head, &noteHead, &e), 0);
        QCOMPARE(DODivQueryParamHeadNoWait(login.handle, id, nullptr, head, nullptr, &e), 0);
        // The 1 says only that the question went out: the rows that the device refuses get it too,
        // and learn of the refusal through the callback.
        QCOMPARE(DODivQueryParamHeadNoWait(login.handle, id, nullptr, head, &noteHead, &e), 1);
        QVERIFY(e.waitFor([&] { return !e.replies.empty(); }, DeviceHangMs));
        QCOMPARE(e.replies.size(), size_t(1));
        QCOMPARE(e.replies[0].first, id);
        QCOMPARE(e.replies[0].second.isNull(), !answered);
        if (answered) {
            QCOMPARE(e.replies[0].second.size(), head);
            const auto net = recordOf<DODivNetworkRecord>(e.replies[0].second);
            QCOMPARE(net.web_port, quint32(devsim.webPort("dvr")));
        }
    }

    void olderDeviceAnswersTheShortRecord()
    {
        Login login(port("cam"), "admin", AdminPassword);
        QVERIFY(login.online());
        DODivSystemRecord sys;
        // The 0xee filling proves that the zeros checked at the end were written by the call and
        // are not left over from the test's own setup.
        std::memset(&sys, 0xee, sizeof sys);
        DODivParamQueryEx q{DODIV_PARAM_SYSTEM, nullptr, &sys, 160, nullptr, 0, 0, 0};
        QCOMPARE(DODivQueryParamEx(login.handle, &q), 1);
        // The size word tells how much the device really sent, although 160 bytes were asked for.
        // The caller has to look at it before relying on the later fields.
        QCOMPARE(sys.size, DODIV_SYSTEM_RECORD_SHORT);
        // The caller's record is zero beyond the device's short form.
        QCOMPARE(int(sys.extra[0]), 0);
        // The first and last bytes of `extra` stand for the whole tail, bytes 72 to 159 of the
        // 160-byte record.
        QCOMPARE(int(sys.extra[87]), 0);
    }

    void usersChangeTheLogin()
    {
        Login login(port("hvr"), "admin", AdminPassword);
        QVERIFY(login.online());
        Collected users;
        // The reply has a 48-byte head carrying the number of users, then one 272-byte element for
        // each of them.
        QCOMPARE(callbackQuery(login.handle, DODIV_PARAM_USERS, nullptr, 48, 272, &users), 1);
        QCOMPARE(users.elements.size(), 3);
        QCOMPARE(recordOf<DODivUsersHead>(users.head).count, 3);
        // The guest account is found by position, so the name is checked before its password is
        // changed.
        auto guest = recordOf<DODivUserRecord>(users.elements[1]);
        QCOMPARE(QByteArray(guest.user_name), QByteArray("guest"));
        // The whole field is cleared first; otherwise the end of a longer old password would
        // remain behind the five new characters.
        std::memset(guest.password, 0, sizeof guest.password);
        std::memcpy(guest.password, "newpw", 5);
        users.elements[1] = QByteArray(reinterpret_cast<const char *>(&guest), sizeof guest);
        // The complete list is written back, with one record changed. Joined, it is 3 × 272 = 816
        // bytes, and the count passed with it must match the number of records.
        const QByteArray list = users.elements.join();
        DODivParamSet set{DODIV_PARAM_USERS, nullptr, list.constData(), 3, 0};
        QCOMPARE(DODivSetParam(login.handle, &set), 1);

        // The new password is tried with a fresh login, and the old one must then fail: together
        // they show that the password was replaced and not added.
        Login fresh(port("hvr"), "guest", "newpw");
        QVERIFY(fresh.online());
        Login stale(port("hvr"), "guest", GuestPassword);
        QVERIFY(stale.events.waitCode(DODIV_STATUS_WRONG_PASSWORD));

        // The control port changes a password too.
        QVERIFY(devsim.ok(cmd("password", "hvr", {{"user", "guest"}, {"password", "ctl123"}})));
        Login controlled(port("hvr"), "guest", "ctl123");
        QVERIFY(controlled.online());
    }

    void wrongRequestsAreRefused_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("head");
        QTest::addColumn<int>("element");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("write");
        // The device's refusal as DODivLastSetParamStatus tells it.
        QTest::addColumn<int>("status");

        // The rows that read have a status of 0, which is not checked: the test returns after the
        // refused query.
        QTest::newRow("network head too short") << 511 << 270 << 0 << 0 << false << 0;
        QTest::newRow("colour element too short") << 508 << 0 << 15 << 8 << false << 0;
        QTest::newRow("users without elements") << 505 << 48 << 0 << 0 << false << 0;
        QTest::newRow("unknown parameter") << 999 << 16 << 0 << 0 << false << 0;
        QTest::newRow("defaults are write-only") << 521 << 12 << 0 << 0 << false << 0;
        QTest::newRow("head size word differs")
            << 502 << 500 << 0 << 0 << true << int(DODIV_SET_WRONG_SIZE);
        QTest::newRow("colour without a channel")
            << 508 << 0 << 16 << 1 << true << int(DODIV_SET_BAD_VALUE);
        QTest::newRow("users with an empty name")
            << 505 << 0 << 272 << 1 << true << int(DODIV_SET_BAD_VALUE);
        // The sizes in this row are right. The test fills in the device's real record and changes
        // the port, so the value alone is at fault.
        QTest::newRow("network on another port")
            << 511 << 272 << 0 << 0 << true << int(DODIV_SET_NOT_ALLOWED);
    }

    void wrongRequestsAreRefused()
    {
        QFETCH(int, id);
        QFETCH(int, head);
        QFETCH(int, element);
        QFETCH(int, count);
        QFETCH(bool, write);
        QFETCH(int, status);

        Login login(port("mvr"), "admin", AdminPassword);
        QVERIFY(login.online());
        // The buffer has at least 552 bytes, more than the longest head size in the rows, so a row
        // can claim a short size without the call reading past the end.
        QByteArray headBuf(qMax(head, 552), '\0');
        qint32 size = head;
        // The first word of a head is its size. For row 502 it says 500 while the buffer stays 552
        // bytes long.
        std::memcpy(headBuf.data(), &size, 4);
        // The elements are all zeros, which is itself the wrong value for two rows: a colour
        // record with no channel bit and a user record with an empty name.
        QByteArray elements(qMax(element * qMax(count, 1), 272), '\0');
        if (!write) {
            // A size of 0 becomes a null pointer, so a row without a head or without elements
            // really asks for none.
            DODivParamQueryEx q{id,
                                nullptr,
                                head ? headBuf.data() : nullptr,
                                head,
                                element ? elements.data() : nullptr,
                                element,
                                count,
                                0};
            QCOMPARE(DODivQueryParamEx(login.handle, &q), 0);
            return;
        }
        if (id == 502) // a 552-byte record that claims another size
            std::memcpy(headBuf.data(), &size, 4), headBuf.resize(552);
        if (id == 511) {
            DODivNetworkRecord net;
            std::memset(&net, 0, sizeof net);
            net.size = sizeof net;
            // The current record is read first so that the port is the one thing wrong with the
            // write; a zeroed record could be refused for other reasons.
            DODivParamQueryEx q{511, nullptr, &net, 272, nullptr, 0, 0, 0};
            QCOMPARE(DODivQueryParamEx(login.handle, &q), 1);
            net.media_port += 1;
            std::memcpy(headBuf.data(), &net, sizeof net);
        }
        DODivParamSet set{id, head ? headBuf.constData() : nullptr,
                          count ? elements.constData() : nullptr, count, 0};
        QCOMPARE(DODivSetParam(login.handle, &set), 0);
        // The status call takes no login and tells of the latest write, so it has to be read
        // before the next DODivSetParam replaces it.
        QCOMPARE(DODivLastSetParamStatus(), status);
        // A write the device takes clears it; one the library cannot send
        // is no refusal of the device.
        DODivNetworkRecord kept;
        std::memset(&kept, 0, sizeof kept);
        kept.size = sizeof kept;
        DODivParamQueryEx read{511, nullptr, &kept, 272, nullptr, 0, 0, 0};
        QCOMPARE(DODivQueryParamEx(login.handle, &read), 1);
        // Writing back exactly what was read is a write the device accepts without changing its
        // settings, which makes it suitable for clearing the status.
        DODivParamSet same{511, &kept, nullptr, 0, 0};
        QCOMPARE(DODivSetParam(login.handle, &same), 1);
        QCOMPARE(DODivLastSetParamStatus(), 0);
        // With neither head nor elements there is nothing to send. The return value is 0 as for a
        // refusal; only the status tells the two apart.
        DODivParamSet unusable{id, nullptr, nullptr, 0, 0};
        QCOMPARE(DODivSetParam(login.handle, &unusable), 0);
        QCOMPARE(DODivLastSetParamStatus(), DODIV_SET_NOT_SENT);
    }

    void statusReports_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("report");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("length");

        QTest::newRow("status 610") << "dvr" << 610 << 610 << 896;
        QTest::newRow("status 614") << "dvr" << 614 << 614 << 896;
        QTest::newRow("channel states 611") << "nvr" << 611 << 611 << 16 * 56;
        QTest::newRow("channel status 616") << "dvr" << 616 << 616 << 8 * 32;
        // The data may come under another number than the one asked for: report 612 arrives as
        // type 205 and 613 as 206. The length is channels times record size, here 16 × 264 = 4224
        // bytes.
        QTest::newRow("rules 612") << "nvr" << 612 << 205 << 16 * 264;
        QTest::newRow("areas 613") << "dvr" << 613 << 206 << 8 * 272;
    }

    void statusReports()
    {
        QFETCH(QString, device);
        QFETCH(int, report);
        QFETCH(int, type);
        QFETCH(int, length);

        Login login(devsim.port(device), "admin", AdminPassword);
        QVERIFY(login.online());
        const DODivSimpleCommand command{DODIV_CMD_REPORT, report, 0, 0};
        QCOMPARE(DODivSimpleCmd(login.handle, &command), 1);
        // The command's result only confirms the request. The report itself is pushed separately,
        // so it is awaited by its type.
        const QByteArray data = login.events.waitData(type);
        QCOMPARE(data.size(), length);
        if (type == 611) {
            // Channels count from 0 and lie one after another, so channel 3 starts at byte 56 × 3
            // = 168.
            const auto r = recordOf<DODivChannelStateReport>(data.mid(56 * 3, 56));
            QCOMPARE(r.size, 56);
            QCOMPARE(r.channel, 3);
            QCOMPARE(int(r.state.state), 2);
        }
        if (type == 610) {
            const auto b = recordOf<DODivStatusBlock>(data);
            // The status block carries the full year, unlike the system record, which counts from
            // 2000.
            QCOMPARE(int(b.year), QDate::currentDate().year());
            QCOMPARE(int(b.disks[0]), 1);
        }
        const DODivSimpleCommand unknown{DODIV_CMD_REPORT, 777, 0, 0};
        QCOMPARE(DODivSimpleCmd(login.handle, &unknown), 0);
    }

    void remoteCommands()
    {
        Login login(port("dvr"), "admin", AdminPassword);
        QVERIFY(login.online());
        Events &e = login.events;
        DODivRemoteCommand rc;
        std::memset(&rc, 0, sizeof rc);
        const char block[8] = "mail";
        // The same `rc` serves all the commands below, with single fields changed, so data and
        // size stay valid until the last case takes the data away.
        rc.data = block;
        rc.size = sizeof block;
        rc.user = &e;
        rc.reply_callback = &Events::onReply;
        rc.timeout_ms = 2000;

        // A scripted answer arrives once, after its delay.
        QVERIFY(devsim.ok(
            cmd("scriptReply", "dvr",
                {{"command", 301}, {"code", 3}, {"text", "smtp failed"}, {"delayMs", 50}})));
        rc.command = 301;
        // A return of 1 means that the device took the command; its answer comes later through the
        // callback.
        QCOMPARE(DODivRemoteTest(login.handle, &rc), 1);
        QVERIFY(e.waitFor([&] { return !e.replies.empty(); }, DeviceHangMs));
        QCOMPARE(e.replies[0].first, 301);
        // A reply block starts with a little-endian 32-bit code, followed from byte 4 by a text
        // that ends at a zero byte.
        QCOMPARE(qint32(qFromLittleEndian<quint32>(e.replies[0].second.constData())), 3);
        QCOMPARE(QByteArray(e.replies[0].second.constData() + 4), QByteArray("smtp failed"));

        // Refused by script, and an id the device does not know.
        QVERIFY(devsim.ok(cmd("scriptReply", "dvr", {{"command", 302}, {"refuse", true}})));
        rc.command = 302;
        // A refusal is told by the return value alone. The next reply, at index 1, must belong to
        // command 323, so neither refused command may have produced a callback.
        QCOMPARE(DODivRemoteTest(login.handle, &rc), DODIV_REMOTE_REFUSED);
        rc.command = 600;
        QCOMPARE(DODivRemoteTest(login.handle, &rc), DODIV_REMOTE_REFUSED);

        // No answer: the library answers with its time-out block.
        QVERIFY(devsim.ok(cmd("scriptReply", "dvr", {{"command", 323}, {"silent", true}})));
        rc.command = 323;
        rc.timeout_ms = 150;
        QCOMPARE(DODivRemoteTest(login.handle, &rc), 1);
        QVERIFY(e.waitFor([&] { return e.replies.size() >= 2; }, DeviceHangMs));
        QCOMPARE(e.replies[1].first, 323);
        QCOMPARE(qFromLittleEndian<quint32>(e.replies[1].second.constData()),
                 quint32(DODIV_REPLY_TIMEOUT));
        QCOMPARE(QByteArray(e.replies[1].second.constData() + 4), QByteArray("Timeout"));
        // The silent device never answers; a second answer to the request
        // would come from a later time-out of 150 ms, within this span.
        QTest::qWait(200);
        QCOMPARE(e.replies.size(), size_t(2));

        // A request that names more data than it has is not sent.
        rc.command = 301;
        rc.data = nullptr;
        // rc.size is still 8 here, so with a null pointer the request promises bytes that it does
        // not have.
        QCOMPARE(DODivRemoteTest(login.handle, &rc), 0);
    }

    void remoteReplyOfALostSession()
    {
        Login login(port("flaky"), "admin", AdminPassword);
        QVERIFY(login.online());
        // A scope guard starts the device again even when a check fails halfway and leaves the
        // test early.
        const auto restart = qScopeGuard([&] { devsim.ok(cmd("start", "flaky")); });
        Events &e = login.events;
        QVERIFY(devsim.ok(cmd("scriptReply", "flaky", {{"command", 323}, {"silent", true}})));
        DODivRemoteCommand rc;
        std::memset(&rc, 0, sizeof rc);
        rc.command = 323;
        rc.user = &e;
        rc.reply_callback = &Events::onReply;
        // Ten minutes is longer than the test waits, so an answer seen here cannot be the
        // request's own time-out; it has to come from the loss of the session.
        rc.timeout_ms = 600000;
        QCOMPARE(DODivRemoteTest(login.handle, &rc), 1);
        // The session that could have answered is gone; the caller is not
        // kept waiting for as long as the device stays away.
        QVERIFY(devsim.ok(cmd("stop", "flaky")));
        QVERIFY(e.waitCode(DODIV_STATUS_LOST));
        QVERIFY(e.waitFor([&] { return !e.replies.empty(); }, DeviceHangMs));
        // The loss must answer the request once, in the same form as a time-out, so a caller needs
        // no separate case for it.
        QCOMPARE(e.replies.size(), size_t(1));
        QCOMPARE(e.replies[0].first, 323);
        QCOMPARE(qFromLittleEndian<quint32>(e.replies[0].second.constData()),
                 quint32(DODIV_REPLY_TIMEOUT));
    }

    void ptz()
    {
        Login login(port("nvr"), "admin", AdminPassword);
        QVERIFY(login.online());
        // Each call asks the device afresh, so the checks compare what it did and not what the
        // library believes it sent.
        const auto state = [&] { return devsim.command(cmd("ptz", "nvr", {{"channel", 1}})); };
        // Preset commands take the channel and the preset number. As the checks show, 91 stores
        // preset 5, 93 moves to it and 92 clears it.
        const qint32 setPreset[2] = {1, 5};
        QCOMPARE(DODivPTZControl(login.handle, 91, setPreset), 1);
        QCOMPARE(state()["presets"].toArray(), QJsonArray{5});
        QCOMPARE(DODivPTZControl(login.handle, 93, setPreset), 1);
        QCOMPARE(state()["lastPreset"].toInt(), 5);
        QCOMPARE(DODivPTZControl(login.handle, 92, setPreset), 1);
        // Repeating the clear and then calling the preset must both fail, which proves that the
        // first clear removed it.
        QCOMPARE(DODivPTZControl(login.handle, 92, setPreset), 0); // nothing left to clear
        QCOMPARE(DODivPTZControl(login.handle, 93, setPreset), 0); // no such preset

        // For movement the words are channel, stop flag and speed: {1, 0, 60} starts at speed 60,
        // and the same code with {1, 1, 60} ends it.
        const qint32 up[3] = {1, 0, 60};
        QCOMPARE(DODivPTZControl(login.handle, 1, up), 1);
        QCOMPARE(state()["moving"].toInt(), 1);
        QCOMPARE(state()["speed"].toInt(), 60);
        const qint32 release[3] = {1, 1, 60};
        QCOMPARE(DODivPTZControl(login.handle, 1, release), 1);
        QCOMPARE(state()["moving"].toInt(), 0);
        const qint32 cruise[3] = {1, 0, 1};
        QCOMPARE(DODivPTZControl(login.handle, 51, cruise), 1);
        QVERIFY(state()["cruising"].toBool());

        QCOMPARE(DODivPTZControl(login.handle, 77, up), 0); // unknown code, never sent
        const qint32 badChannel[3] = {40, 0, 1};
        // The nvr reports 16 channels in statusReports, so channel 40 does not exist.
        QCOMPARE(DODivPTZControl(login.handle, 1, badChannel), 0);
        QCOMPARE(DODivPTZControl(login.handle, 1, nullptr), 0);
    }

    void deviceCapture()
    {
        Login login(port("dvr"), "admin", AdminPassword);
        QVERIFY(login.online());
        QTemporaryDir dir;
        DODivCaptureRequest request;
        std::memset(&request, 0, sizeof request);
        request.channel = 2;
        const QByteArray path = dir.filePath(QStringLiteral("snap.png")).toUtf8();
        std::memcpy(request.path, path.constData(), size_t(path.size()));
        request.quality = 8;
        QCOMPARE(DODivCapture(login.handle, &request), 1);
        QFile file(QString::fromUtf8(path));
        // The file is opened without any waiting, so the call must have written it before
        // returning 1.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.read(8).startsWith("\x89PNG"));

        request.channel = 99;
        const QByteArray other = dir.filePath(QStringLiteral("none.png")).toUtf8();
        // The old path is cleared first, so that nothing of it could remain behind a shorter new
        // one.
        std::memset(request.path, 0, sizeof request.path);
        std::memcpy(request.path, other.constData(), size_t(other.size()));
        QCOMPARE(DODivCapture(login.handle, &request), 0);
        // A refused capture must not leave an empty or partial file behind.
        QVERIFY(!QFile::exists(QString::fromUtf8(other)));
    }
};

OCELLUS_TEST_MAIN_CORE(TestDodivParams)
#include "tst_dodivparams.moc"
