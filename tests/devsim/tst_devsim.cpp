// The device emulator: fleet files, the parameter registry, sessions fed
// with bad input, the web port and the control interface.

#include "support/devsim/devsimfixture.h"
#include "support/testhome.h"

#include "devicesession.h"
#include "dodiv/dodivparams.h"
#include "dodiv/wire.h"
#include "fleetconfig.h"
#include "listenports.h"
#include "paramstore.h"
#include "sessionsocket.h"
#include "simdevice.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>

#include "support/trywaits.h"

#include <openssl/err.h>

#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace dodiv;

namespace {

QByteArray fleetWith(const QJsonObject &device, const QJsonObject &root = {})
{
    QJsonObject r = root;
    r.insert(QStringLiteral("devices"), QJsonArray{device});
    return QJsonDocument(r).toJson();
}

QJsonObject admin(const QString &password = QStringLiteral("pw1234"))
{
    return QJsonObject{{"name", "admin"}, {"password", password}};
}

DeviceConfig configOf(const QString &profile)
{
    FleetConfig fleet;
    QString error;
    const bool ok = parseFleet(
        fleetWith(QJsonObject{{"name", "d"}, {"profile", profile}, {"users", QJsonArray{admin()}}}),
        &fleet, &error);
    Q_ASSERT(ok);
    return fleet.devices.value(0);
}

bool accepts(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    return socket.waitForConnected(60000);
}

QByteArray get(QNetworkAccessManager &net, const QString &url)
{
    QNetworkReply *reply = net.get(QNetworkRequest(QUrl(url)));
    QSignalSpy done(reply, &QNetworkReply::finished);
    if (!done.wait(60000))
        return {};
    reply->deleteLater();
    return reply->readAll();
}

// A TLS session between a device session's socket (server) and a Qt
// client in this thread, over loopback TCP.
struct TlsPair
{
    DeviceCertificate identity = DeviceCertificate::generate(QStringLiteral("pair"));
    QSslSocket client;
    SessionSocket *server = nullptr;
    int fd = -1; // the server's descriptor
    QByteArray received; // by the server
    bool encrypted = false;
    int drained = 0;
    bool closed = false;

    bool open()
    {
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr *>(&addr), len) != 0 ||
            ::listen(listener, 1) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr *>(&addr), &len) != 0) {
            if (listener >= 0)
                ::close(listener);
            return false;
        }
        client.setPeerVerifyMode(QSslSocket::VerifyNone);
        client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), ntohs(addr.sin_port));
        client.waitForConnected(60000);
        fd = ::accept(listener, nullptr, nullptr);
        ::close(listener);
        if (fd < 0)
            return false;
        SessionSocket::Callbacks callbacks;
        callbacks.received = [this](const char *data, size_t n) { received.append(data, qsizetype(n)); };
        callbacks.encrypted = [this] { encrypted = true; };
        callbacks.drained = [this] { ++drained; };
        callbacks.closed = [this] { closed = true; };
        server = new SessionSocket(fd, std::move(callbacks));
        return server->startServerTls(identity.serverContext());
    }
    ~TlsPair() { delete server; }
};

} // namespace

class TestDevsim : public QObject
{
    Q_OBJECT

private slots:
    void fleetFiles_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("error"); // empty: accepted

        const QJsonObject good{{"name", "a"}, {"profile", "nvr"}, {"users", QJsonArray{admin()}}};
        auto with = [&](const char *key, const QJsonValue &v) {
            QJsonObject o = good;
            o.insert(QLatin1String(key), v);
            return fleetWith(o);
        };
        QTest::newRow("good") << fleetWith(good) << QString();
        QTest::newRow("not json") << QByteArray("{devices:") << "fleet file";
        QTest::newRow("unknown profile") << with("profile", "toaster") << "unknown profile";
        QTest::newRow("no users") << with("users", QJsonArray{}) << "needs 1 to 16 users";
        QTest::newRow("too many channels") << with("channels", 129) << "channels must be";
        QTest::newRow("long password")
            << with("users", QJsonArray{admin("123456789")}) << "at most 8 bytes";
        QTest::newRow("long password allowed") << [&] {
            QJsonObject o = good;
            o.insert("longPasswords", true);
            o.insert("users", QJsonArray{admin("123456789")});
            return fleetWith(o);
        }() << QString();
        QTest::newRow("info byte outside the block")
            << with("infoBytes", QJsonObject{{"1232", 1}}) << "bad infoBytes";
        QTest::newRow("record end not a date")
            << with("recordEnd", "2024-02-30") << "recordEnd must be a date";
        QTest::newRow("bind elsewhere")
            << fleetWith(good, QJsonObject{{"bind", "192.0.2.1"}}) << "loopback";
        QTest::newRow("same name twice")
            << QJsonDocument(QJsonObject{{"devices", QJsonArray{good, good}}}).toJson()
            << "used twice";
    }

    void fleetFiles()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, error);
        FleetConfig fleet;
        QString got;
        const bool ok = parseFleet(json, &fleet, &got);
        QCOMPARE(ok, error.isEmpty());
        if (!ok)
            QVERIFY2(got.contains(error), qPrintable(got));
    }

    void countReplicatesDevices()
    {
        FleetConfig fleet;
        QString error;
        QVERIFY(parseFleet(fleetWith(QJsonObject{{"name", "cam"},
                                                 {"profile", "camera"},
                                                 {"count", 3},
                                                 {"port", 20000},
                                                 {"users", QJsonArray{admin()}}}),
                           &fleet, &error));
        QCOMPARE(fleet.devices.size(), 3);
        QCOMPARE(fleet.devices[2].name, QStringLiteral("cam-3"));
        QCOMPARE(fleet.devices[2].port, quint16(20002));
        QVERIFY(fleet.devices[0].mac != fleet.devices[1].mac);
        QVERIFY(fleet.devices[0].serial != fleet.devices[1].serial);
    }

    void channelSelectors_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<qint32>("selector");
        QTest::newRow("channel 0") << 0 << qint32(1);
        QTest::newRow("channel 5") << 5 << qint32(32);
        QTest::newRow("channel 31") << 31 << qint32(0x80000000u);
        QTest::newRow("channel 40") << 40 << qint32(40 - 65536);
    }

    void channelSelectors()
    {
        QFETCH(int, channel);
        QFETCH(qint32, selector);
        QCOMPARE(channelSelector(channel), selector);
        QCOMPARE(channelFromSelector(selector, 64), channel);
        QCOMPARE(channelFromSelector(selector, channel), -1); // beyond the device
    }

    void selectorsThatNameNoChannel()
    {
        QCOMPARE(channelFromSelector(0, 64), -1);
        QCOMPARE(channelFromSelector(3, 64), -1); // two bits
        QCOMPARE(channelFromSelector(qint32(0x7fff0001), 64), -1);
    }

    void registryPerChannelAndLists()
    {
        const DeviceConfig config = configOf(QStringLiteral("dvr"));
        const DeviceProfile profile = DeviceProfile::forConfig(config);
        ParamStore store;
        store.reset(DeviceFacts{&config, &profile, 1000, 2000});

        // Two channels selected by mask, answered in channel order.
        DODivChannelMask mask;
        std::memset(&mask, 0, sizeof mask);
        mask.size = 36;
        mask.mask[0] = (1u << 6) | (1u << 1);
        const QByteArray cond(reinterpret_cast<const char *>(&mask), sizeof mask);
        auto r = store.query(508, wire::Current, cond, 0, 16, 0);
        QCOMPARE(r.status, quint32(wire::Ok));
        QCOMPARE(r.elements.size(), 32);
        QCOMPARE(wire::readU32(r.elements.constData() + 4), 1u << 1);
        QCOMPARE(wire::readU32(r.elements.constData() + 20), 1u << 6);

        // Each record goes to the channel its selector names, whatever the
        // order or number of records.
        QByteArray two = r.elements.mid(16) + r.elements.left(16);
        two[8] = 6;
        two[24] = 1;
        QCOMPARE(store.set(508, {}, {}, 16, 2, two), quint32(wire::Ok));
        r = store.query(508, wire::Current, {}, 0, 16, 0);
        QCOMPARE(int(r.elements[16 + 8]), 1);
        QCOMPARE(int(r.elements[6 * 16 + 8]), 6);
        r = store.query(508, wire::Current, {}, 0, 16, 3);
        QCOMPARE(r.elements.size(), 48); // capped by the count asked
        // A count whose byte size passes 32 bits caps nothing.
        r = store.query(508, wire::Current, {}, 0, 16, 0x10000000);
        QCOMPARE(r.elements.size(), profile.channels * 16);
        QByteArray beyond = two.left(16);
        wire::writeU32(beyond.data() + 4, quint32(channelSelector(8)));
        QCOMPARE(store.set(508, {}, {}, 16, 1, beyond), quint32(wire::BadRequest));

        // A list replaces the whole list and keeps its head count.
        QCOMPARE(store.query(505, wire::Current, {}, 48, 272, 0).elements.size(), 272);
        const QByteArray users = store.query(505, wire::Current, {}, 48, 272, 0).elements;
        QCOMPARE(store.set(505, {}, {}, 272, 2, users + users), quint32(wire::Ok));
        r = store.query(505, wire::Current, {}, 48, 272, 0);
        QCOMPARE(r.elements.size(), 544);
        QCOMPARE(wire::readU32(r.head.constData() + 4), 2u);
        QCOMPARE(store.set(505, {}, {}, 272, 17, users.repeated(17)), quint32(wire::BadRequest));
        // Factory values stay as they were.
        QCOMPARE(store.query(505, wire::Default, {}, 48, 272, 0).elements.size(), 272);

        // A list without a head is emptied by no write: the alarm kit's
        // sensors stay.
        const int kit = store.query(595, wire::Current, {}, 0, 424, 0).elements.size();
        QVERIFY(kit > 0);
        QCOMPARE(store.set(595, {}, {}, 424, 0, {}), quint32(wire::BadRequest));
        QCOMPARE(store.query(595, wire::Current, {}, 0, 424, 0).elements.size(), kit);
    }

    // A device without sensors gets its empty kit back as a write of no
    // element, as the page sends it.
    void emptyListWrittenBackEmpty()
    {
        const DeviceConfig config = configOf(QStringLiteral("dvr"));
        const DeviceProfile profile = DeviceProfile::forConfig(config);
        ParamStore store;
        store.reset(DeviceFacts{&config, &profile, 1000, 2000});
        store.setValue(595, ParamValue{});
        QCOMPARE(store.set(595, {}, {}, 424, 0, {}), quint32(wire::Ok));
        QVERIFY(store.query(595, wire::Current, {}, 0, 424, 0).elements.isEmpty());
        // A fixed or per-channel parameter still needs its records.
        QCOMPARE(store.set(508, {}, {}, 16, 0, {}), quint32(wire::BadRequest));
    }

    void malformedInputClosesTheSession_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<bool>("closed");
        QTest::newRow("bad magic") << QByteArray(16, 'x') << true;
        QByteArray tooLong(16, '\0');
        wire::writeU32(tooLong.data(), wire::Magic);
        tooLong[4] = 1;
        wire::writeU32(tooLong.data() + 12, wire::MaxPayload + 1);
        QTest::newRow("length above the limit") << tooLong << true;
        const std::string ping = wire::Writer(wire::Ping, 9).finish();
        QTest::newRow("ping") << QByteArray::fromStdString(ping) << false;
        const std::string query = wire::Writer(wire::ParamQuery, 3).finish();
        QTest::newRow("query without id") << QByteArray::fromStdString(query) << false;
    }

    void malformedInputClosesTheSession()
    {
        QFETCH(QByteArray, input);
        QFETCH(bool, closed);
        SimDevice device(configOf(QStringLiteral("nvr")), QHostAddress::LocalHost);
        std::vector<std::string> out;
        auto *session = new DeviceSession(
            &device, [&](const std::string &frame) { out.push_back(frame); }, true, &device);
        QSignalSpy spy(session, &DeviceSession::closed);
        session->feed(input.constData(), size_t(input.size()));
        QCOMPARE(spy.count(), closed ? 1 : 0);
        if (!closed) {
            // Every request gets its answer, a refusal when it made no sense.
            QCOMPARE(out.size(), size_t(1));
            wire::Message m;
            QVERIFY(wire::decodeDatagram(out[0].data(), out[0].size(), &m));
            QVERIFY(m.seq != 0);
        }
    }

    // What the kernel does not take waits in order and goes out as the
    // peer reads, the held writes with the others.
    void tlsOutputWaitsForASlowPeer()
    {
        TlsPair pair;
        QVERIFY(pair.open());
        QTRY_VERIFY_WITH_TIMEOUT(pair.client.isEncrypted() && pair.encrypted, 10000);
        // The client takes little at a time, so the kernel's buffers fill.
        pair.client.setReadBufferSize(64 * 1024);
        // Written until the kernel is full, then some more, a few held.
        QByteArray sent;
        int more = 32;
        for (int i = 0; more > 0 && sent.size() < 512 * 1024 * 1024; ++i) {
            const QByteArray piece(64 * 1024 + i % 97, char('a' + i % 26));
            if (i % 16 == 0)
                pair.server->hold();
            pair.server->write(piece.constData(), size_t(piece.size()));
            if (i % 16 == 3)
                pair.server->release();
            sent += piece;
            if (i % 16 >= 3 && pair.server->backlog() > 0) // not held: the kernel is full
                --more;
        }
        pair.server->release();
        QVERIFY(pair.server->backlog() > 0);
        QByteArray got;
        QTRY_VERIFY_WITH_TIMEOUT((got += pair.client.readAll()).size() >= sent.size(), 30000);
        QCOMPARE(got.size(), sent.size());
        QVERIFY(got == sent);
        QCOMPARE(pair.server->backlog(), 0);
        QVERIFY(pair.drained > 0);
        QVERIFY(!pair.closed);
    }

    // A stream that stopped at a full backlog resumes when the backlog is
    // gone, also when a later small write (a pong) took it out before the
    // descriptor was watched again: a download then stalled for good.
    void backlogGoneWithALaterWriteIsAnnounced()
    {
        int fds[2];
        QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        for (int fd : fds)
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        const int peer = fds[1];
        const auto closePeer = qScopeGuard([peer] { ::close(peer); });
        int drained = 0;
        SessionSocket::Callbacks callbacks;
        callbacks.received = [](const char *, size_t) {};
        callbacks.drained = [&drained] { ++drained; };
        callbacks.closed = [] {};
        SessionSocket server(fds[0], std::move(callbacks));
        // Until the kernel is full, then a little more.
        const QByteArray piece(16 * 1024, 'x');
        qint64 written = 0;
        for (int more = 2; more > 0 && written < 256 * 1024 * 1024;) {
            server.write(piece.constData(), size_t(piece.size()));
            written += piece.size();
            if (server.backlog() > 0)
                --more;
        }
        QVERIFY(server.backlog() > 0);
        // The peer reads all the kernel holds, with no turn of the event
        // loop in between; then a small write takes the rest along.
        QByteArray got;
        char buffer[65536];
        for (ssize_t n; (n = ::recv(peer, buffer, sizeof buffer, 0)) > 0;)
            got.append(buffer, qsizetype(n));
        server.write("pong", 4);
        QCOMPARE(server.backlog(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(drained, 1, 5000);
        for (ssize_t n; (n = ::recv(peer, buffer, sizeof buffer, 0)) > 0;)
            got.append(buffer, qsizetype(n));
        QCOMPARE(got.size(), written + 4);
        QVERIFY(got.endsWith("pong"));
    }

    // A peer that goes without a word is noticed, and the TLS errors of its
    // end are not left for the thread's other TLS sockets to trip over.
    void tlsPeerGoneLeavesNoError_data()
    {
        QTest::addColumn<bool>("abort");
        QTest::newRow("closed with an alert") << false;
        QTest::newRow("connection dropped") << true;
    }
    void tlsPeerGoneLeavesNoError()
    {
        QFETCH(bool, abort);
        TlsPair pair;
        QVERIFY(pair.open());
        QTRY_VERIFY_WITH_TIMEOUT(pair.client.isEncrypted() && pair.encrypted, 10000);
        pair.client.write("ping");
        QTRY_COMPARE_WITH_TIMEOUT(pair.received, QByteArray("ping"), 10000);
        ERR_clear_error();
        if (abort)
            pair.client.abort();
        else
            pair.client.disconnectFromHost();
        QTRY_VERIFY_WITH_TIMEOUT(pair.closed, 10000);
        QCOMPARE(ERR_peek_error(), 0UL);
    }

    // A small write right after another leaves at once, not once the peer
    // has acknowledged the first: after a few requests and answers a
    // client delays its acknowledgements, and the second part of an
    // answer (a command's result, then its push) would come late.
    void smallWriteAfterAnotherLeavesAtOnce()
    {
        TlsPair pair;
        QVERIFY(pair.open());
        QTRY_VERIFY_WITH_TIMEOUT(pair.client.isEncrypted() && pair.encrypted, 10000);
        for (int round = 1; round <= 8; ++round) {
            pair.client.write("request");
            QTRY_COMPARE_WITH_TIMEOUT(pair.received.size(), 7 * round, 10000);
            pair.server->write("result", 6);
            pair.server->write("push", 4);
            int unsent = -1;
            QCOMPARE(::ioctl(pair.fd, SIOCOUTQNSD, &unsent), 0);
            QCOMPARE(unsent, 0);
            QByteArray got;
            QTRY_VERIFY_WITH_TIMEOUT((got += pair.client.readAll()) == "resultpush", 10000);
        }
    }

    void webPortAndControl()
    {
        DevsimFixture devsim;
        const QJsonObject cam{{"name", "cam"},
                              {"profile", "camera"},
                              {"sdCardPage", 1},
                              {"languages", "ENU,chs"},
                              {"users", QJsonArray{admin()}}};
        const QJsonObject nvr{{"name", "nvr"}, {"profile", "nvr"}, {"users", QJsonArray{admin()}}};
        QVERIFY2(devsim.start(QJsonObject{{"devices", QJsonArray{cam, nvr}}}),
                 qPrintable(devsim.error()));
        QVERIFY(devsim.port("cam") && devsim.webPort("cam") && devsim.searchPort());

        QNetworkAccessManager net;
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(devsim.webPort("cam"));
        const QByteArray xml = get(net, base + QStringLiteral("/cgi-bin/mediaport.cgi"));
        QVERIFY2(xml.contains("<sdcardpageshow>1</sdcardpageshow>"), xml.constData());
        QVERIFY(xml.contains("<langstrs>ENU,chs</langstrs>"));
        const QByteArray json = get(
            net,
            QStringLiteral("http://127.0.0.1:%1/action/getDeviceInfo").arg(devsim.webPort("nvr")));
        const QJsonObject info = QJsonDocument::fromJson(json).object();
        QCOMPARE(info["deviceName"].toString(), QStringLiteral("nvr"));
        QCOMPARE(info["channel"].toArray().size(), 16);
        QCOMPARE(info["HddInfo"].toArray().size(), info["HddNumbers"].toInt());

        // Control: errors are answers, not a dead connection.
        QCOMPARE(devsim.command({{"cmd", "bogus"}, {"device", "cam"}})["error"].toString(),
                 QStringLiteral("unknown command"));
        QCOMPARE(devsim.command({{"cmd", "drop"}, {"device", "ghost"}})["ok"].toBool(), false);
        QCOMPARE(
            devsim
                .command(
                    {{"cmd", "alarm"}, {"device", "cam"}, {"kind", "motion"}, {"channel", 1}})["ok"]
                .toBool(),
            false);
        QVERIFY(devsim.ok({{"cmd", "list"}}));

        // A stopped device frees its web port; a restart takes it again.
        QVERIFY(devsim.ok({{"cmd", "stop"}, {"device", "cam"}}));
        QVERIFY(get(net, base + QStringLiteral("/cgi-bin/mediaport.cgi")).isEmpty());
        QVERIFY(devsim.ok({{"cmd", "start"}, {"device", "cam"}}));
        QVERIFY(!get(net, base + QStringLiteral("/cgi-bin/mediaport.cgi")).isEmpty());
    }

    // A device keeps its identity across runs only with a state folder; a
    // new certificate is kept as well, and a reboot refuses connections for
    // its time, then comes back as the same device. Both families.
    void identityAcrossRuns_data()
    {
        QTest::addColumn<QString>("device");
        QTest::newRow("maker") << QStringLiteral("dvr");
        QTest::newRow("second family") << QStringLiteral("rm");
    }
    void identityAcrossRuns()
    {
        QFETCH(QString, device);
        QTemporaryDir state;
        QVERIFY(state.isValid());
        const QJsonObject fleet{
            {"devices",
             QJsonArray{QJsonObject{{"name", "dvr"}, {"profile", "dvr"}, {"users", QJsonArray{admin()}}},
                        QJsonObject{{"name", "rm"},
                                    {"family", "second"},
                                    {"users", QJsonArray{admin()}}}}}};
        DevsimFixture devsim;
        devsim.setStateDir(state.path());
        QVERIFY2(devsim.start(fleet), qPrintable(devsim.error()));
        const quint16 port = devsim.port(device);
        // Below the ports of outgoing connections, which could take it
        // while the device reboots.
        QVERIFY2(port < devsim::outgoingPortsStart(), qPrintable(QString::number(port)));
        const QByteArray first = DevsimFixture::fingerprintAt(port);
        QVERIFY(!first.isEmpty());
        const QFileInfo key(state.filePath(device + QStringLiteral(".key")));
        QVERIFY(key.exists());
        QCOMPARE(key.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup |
                                      QFile::WriteOther),
                 QFile::Permissions());

        QVERIFY2(devsim.killAndRestart(), qPrintable(devsim.error()));
        QCOMPARE(devsim.port(device), port);
        QCOMPARE(DevsimFixture::fingerprintAt(port), first);

        QVERIFY(devsim.ok({{"cmd", "recertify"}, {"device", device}}));
        const QByteArray renewed = DevsimFixture::fingerprintAt(port);
        QVERIFY(!renewed.isEmpty());
        QVERIFY(renewed != first);
        QVERIFY2(devsim.killAndRestart(), qPrintable(devsim.error()));
        QCOMPARE(DevsimFixture::fingerprintAt(port), renewed);

        QCOMPARE(devsim.command({{"cmd", "reboot"}, {"device", device}, {"seconds", -1}})["ok"]
                     .toBool(),
                 false);
        QVERIFY(devsim.ok({{"cmd", "reboot"}, {"device", device}, {"seconds", 30}}));
        QVERIFY(!accepts(port));
        // Down, the device still holds its port against other emulators.
        QVERIFY(!devsim::claimPort(port));
        QVERIFY(devsim.ok({{"cmd", "reboot"}, {"device", device}, {"seconds", 0.2}}));
        QTRY_VERIFY_WITH_TIMEOUT(accepts(port), 20000);
        QCOMPARE(DevsimFixture::fingerprintAt(port), renewed);
    }

    void withoutStateEveryRunIsANewDevice()
    {
        DevsimFixture devsim;
        QVERIFY2(devsim.start(QJsonObject{{"devices", QJsonArray{QJsonObject{
                                                          {"name", "dvr"},
                                                          {"profile", "dvr"},
                                                          {"users", QJsonArray{admin()}}}}}}),
                 qPrintable(devsim.error()));
        const QByteArray first = DevsimFixture::fingerprintAt(devsim.port("dvr"));
        QVERIFY(!first.isEmpty());
        QVERIFY2(devsim.killAndRestart(), qPrintable(devsim.error()));
        const QByteArray second = DevsimFixture::fingerprintAt(devsim.port("dvr"));
        QVERIFY(!second.isEmpty());
        QVERIFY(second != first);
    }

    void badFleetEndsTheProcess()
    {
        DevsimFixture devsim;
        QVERIFY(!devsim.start(QJsonObject{{"devices", QJsonArray{QJsonObject{{"name", "x"}}}}}));
        QVERIFY(!devsim.isRunning());
    }
};

OCELLUS_TEST_MAIN_CORE(TestDevsim)
#include "tst_devsim.moc"
