// A wall that heals itself, with real connection objects, the message
// distributor and the emulator: the windows of a device whose connection is
// lost go, say why on the pane, and play again in their own windows after
// the device's next login; a window the operator closed stays closed; a
// stream that ends while its device stays online is opened again by the
// grid in the same login. Both families. The
// second family's media share the login's connection: a torn media message
// is skipped and the streams go on; a broken frame header ends the session,
// and the windows come back with the next login. While a device's new
// certificate is refused its windows say so and where it is trusted; once
// its login is refused and given up they name the refusal. The operation
// log holds the operator's starts and stops of a view, never the wall's
// own reopenings.

#include "gridharness.h"

#include "distributor/devmsgdistributor.h"
#include "liveview/mainviewstatus.h"

#include "core/languagetable.h"
#include "core/settings.h"
#include "data/lulogwriter.h"
#include "data/luuser.h"
#include "device/deviceevents.h"
#include "device/deviceoptions.h"
#include "support/dbfixture.h"
#include "support/testhome.h"

#include "support/secondfixture.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace grid;

namespace {

// Rows of the operation log that start (or stop) a live view.
qint64 liveViewRows(bool start)
{
    constexpr int LiveViewType = 3;
    return ClientDb::value(QStringLiteral("SELECT COUNT(*) FROM TOperationLog"
                                          " WHERE LogType = ? AND Content = ?"),
                           {LiveViewType, start ? QStringLiteral("3") : QStringLiteral("4")})
        .toLongLong();
}

// What the live-view rows of the operation log gained since a look.
struct LiveViewRows
{
    qint64 started = liveViewRows(true);
    qint64 stopped = liveViewRows(false);
    qint64 startsSince() const { return liveViewRows(true) - started; }
    qint64 stopsSince() const { return liveViewRows(false) - stopped; }
};

} // namespace

class TestLiveViewRecovery : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void wallComesBackAfterALoss_data();
    void wallComesBackAfterALoss();
    void endedStreamOpensAgainByItself_data();
    void endedStreamOpensAgainByItself();
    void streamOfAnEarlierLoginOpensAgainAtOnce();
    void overloadedWindowRestsAndSaysSo();
    void streamNotAskedForWaitsLikeALostOne();
    void secondFamilySkipsATornMediaMessage();
    void changedCertificateIsNamedOnTheWindows_data();
    void changedCertificateIsNamedOnTheWindows();
    void refusedLoginIsNamedOnTheWindows_data();
    void refusedLoginIsNamedOnTheWindows();
    void wallsOwnReopeningsWriteNoOperationRows_data();
    void wallsOwnReopeningsWriteNoOperationRows();
    void restoredWallWritesNoOperationRows();
    void closingAWaitingWindowIsTheOperatorsStop();

private:
    WallDevice *deviceNamed(const QString &name);
    // Opens every channel of the device in the grid and waits until each
    // window shows pictures.
    bool openWall(ShownGrid &grid, WallDevice *wall);
    // Every window but the skipped one shows its own channel and new
    // pictures since `since`.
    bool playsAgain(ShownGrid &grid, WallDevice *wall, const QList<quint64> &since, int skipped);
    bool allGone(ShownGrid &grid, WallDevice *wall);
    // Counts, by window, the streams the windows lost from now on.
    QHash<int, int> *countLosses(ShownGrid &grid, QObject *owner);
    // The first two windows show the wall's first two channels, with new
    // pictures since `since`.
    bool firstTwoPlayAgain(ShownGrid &grid, WallDevice *wall, const QList<quint64> &since);
    bool fault(const QString &device, const QString &kind);
    // The group tree's rows of the test's devices, so that the operation
    // log's rows about them can be stored.
    void storeNodes(WallDevice *wall);

    QTemporaryDir m_state;
    DevsimFixture m_devsim;
    LUGroupsModel *m_groups = nullptr;
    LUGroup *m_group = nullptr;
    DevMsgDistributor *m_distributor = nullptr;
    std::unique_ptr<WallDevice> m_nvr;
    std::unique_ptr<WallDevice> m_rm;
};

WallDevice *TestLiveViewRecovery::deviceNamed(const QString &name)
{
    return name == QLatin1String("nvr") ? m_nvr.get() : m_rm.get();
}

void TestLiveViewRecovery::initTestCase()
{
    ClientDb::setUp();
    QVERIFY(m_state.isValid());
    // A kill and a restart of the emulator plays a reboot: the devices keep
    // their certificates, so the pinned ones still match.
    m_devsim.setStateDir(m_state.path());
    const QJsonArray users{QJsonObject{{"name", "admin"}, {"password", FleetPassword}}};
    const QString error = startFleet(
        &m_devsim,
        {DevsimFixture::device("nvr", "nvr", {}, {}, {{"users", users}, {"channels", 16}}),
         secondFamilyDevice(QStringLiteral("rm"), 4)});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    m_groups = startModels(this);
    m_group = m_groups->addGroup(QStringLiteral("wall"));
    m_distributor = new DevMsgDistributor(this);
    m_distributor->listenTo(DeviceEvents::instance());
    m_nvr = std::make_unique<WallDevice>(m_group, QStringLiteral("nvr"), m_devsim.port("nvr"), 0,
                                         1, 16);
    m_rm = std::make_unique<WallDevice>(m_group, QStringLiteral("rm"), m_devsim.port("rm"), 1, 2,
                                        4);
    storeNodes(m_nvr.get());
    storeNodes(m_rm.get());
    LULogWriter::stopThread(); // entries stored as they are logged
}

void TestLiveViewRecovery::storeNodes(WallDevice *wall)
{
    ClientDb::exec(QStringLiteral("INSERT OR IGNORE INTO TUser (ID, Name, Type) VALUES (?, ?, ?)"),
                   {Service::getCurUser()->ID, Service::getCurUser()->Name, 0});
    ClientDb::exec(QStringLiteral("INSERT INTO TDevice (ID, Name) VALUES (?, ?)"),
                   {wall->device.ID, wall->device.Name});
    ClientDb::exec(
        QStringLiteral(
            "INSERT INTO TGroupDevice (ID, Name, DeviceID, GroupID) VALUES (?, ?, ?, ?)"),
        {wall->groupDevice->ID, wall->groupDevice->Name, wall->device.ID, m_group->ID});
    for (int n = 0; n < wall->channelCount(); ++n)
        ClientDb::exec(
            QStringLiteral(
                "INSERT INTO TGroupChannel (ID, Name, GroupDeviceID, NO) VALUES (?, ?, ?, ?)"),
            {wall->channel(n)->ID, wall->channel(n)->Name, wall->groupDevice->ID, n});
}

void TestLiveViewRecovery::cleanupTestCase()
{
    m_nvr.reset();
    m_rm.reset();
    Service::setCurUser(nullptr);
    DevCleanup();
}

void TestLiveViewRecovery::init()
{
    QTRY_COMPARE_WITH_TIMEOUT(m_nvr->device.getLoginState(), int(LUDevice::Online), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(m_rm->device.getLoginState(), int(LUDevice::Online), 30000);
}

void TestLiveViewRecovery::cleanup()
{
    closeToasts();
}

bool TestLiveViewRecovery::openWall(ShownGrid &grid, WallDevice *wall)
{
    grid.screen.openDeviceRequest(wall->groupDevice, QModelIndex());
    for (int n = 0; n < wall->channelCount(); ++n) {
        if (grid.frame(n)->channel() != wall->channel(n))
            return false;
    }
    return QTest::qWaitFor(
        [&] {
            for (int n = 0; n < wall->channelCount(); ++n)
                if (presented(grid.frame(n)) == 0)
                    return false;
            return true;
        },
        30000);
}

bool TestLiveViewRecovery::playsAgain(ShownGrid &grid, WallDevice *wall,
                                      const QList<quint64> &since, int skipped)
{
    for (int n = 0; n < wall->channelCount(); ++n) {
        if (n == skipped)
            continue;
        PreviewVideoFrame *frame = grid.frame(n);
        if (frame->channel() != wall->channel(n) || presented(frame) <= since.value(n))
            return false;
    }
    return true;
}

bool TestLiveViewRecovery::allGone(ShownGrid &grid, WallDevice *wall)
{
    for (int n = 0; n < wall->channelCount(); ++n)
        if (grid.frame(n)->channel())
            return false;
    return true;
}

bool TestLiveViewRecovery::firstTwoPlayAgain(ShownGrid &grid, WallDevice *wall,
                                            const QList<quint64> &since)
{
    for (int n = 0; n < 2; ++n)
        if (grid.frame(n)->channel() != wall->channel(n) || presented(grid.frame(n)) <= since[n])
            return false;
    return true;
}

bool TestLiveViewRecovery::fault(const QString &device, const QString &kind)
{
    if (kind == QLatin1String("kill and restart"))
        return m_devsim.killAndRestart();
    if (kind == QLatin1String("malformed header"))
        return m_devsim.ok({{"cmd", "mediaMalformed"}, {"device", device}, {"header", true}});
    if (kind == QLatin1String("reboot"))
        return m_devsim.ok({{"cmd", "reboot"}, {"device", device}, {"seconds", 2}});
    return m_devsim.ok({{"cmd", kind}, {"device", device}});
}

QHash<int, int> *TestLiveViewRecovery::countLosses(ShownGrid &grid, QObject *owner)
{
    auto *losses = new QHash<int, int>;
    connect(owner, &QObject::destroyed, [losses] { delete losses; });
    for (int n = 0; n < grid.screen.frames().size(); ++n)
        connect(grid.frame(n), &PreviewVideoFrame::streamLost, owner,
                [losses, n] { ++(*losses)[n]; });
    return losses;
}

void TestLiveViewRecovery::wallComesBackAfterALoss_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("kind");
    for (const char *kind : {"reboot", "stop", "drop", "kill and restart"}) {
        QTest::addRow("16 windows, %s", kind) << QStringLiteral("nvr") << QString::fromLatin1(kind);
        QTest::addRow("second family, %s", kind) << QStringLiteral("rm") << QString::fromLatin1(kind);
    }
    // Nothing after a broken header can be read: the session ends.
    QTest::addRow("second family, malformed header")
        << QStringLiteral("rm") << QStringLiteral("malformed header");
}

void TestLiveViewRecovery::wallComesBackAfterALoss()
{
    QFETCH(QString, device);
    QFETCH(QString, kind);
    WallDevice *wall = deviceNamed(device);
    ShownGrid grid(SixteenWindows);
    QVERIFY(openWall(grid, wall));
    // The operator closes the last window: it must stay closed.
    const int closed = wall->channelCount() - 1;
    grid.screen.setSelectedVideo(grid.frame(closed));
    grid.screen.stopCurPreview();
    QVERIFY(!grid.frame(closed)->channel());

    QObject owner;
    const QHash<int, int> *losses = countLosses(grid, &owner);
    QVERIFY(fault(device, kind));
    // No window keeps a picture of a device that went away (a dropped
    // connection may be back before a look could see them all empty).
    QTRY_COMPARE_WITH_TIMEOUT(losses->size(), wall->channelCount() - 1, 20000);
    QList<quint64> since;
    for (int n = 0; n < wall->channelCount(); ++n)
        since << presented(grid.frame(n));
    if (kind == QLatin1String("stop")) {
        QTRY_VERIFY_WITH_TIMEOUT(allGone(grid, wall), 20000);
        // Each waiting window says why, and the wall saved now opens them
        // again in their windows.
        for (int n = 0; n < wall->channelCount(); ++n)
            QCOMPARE(grid.frame(n)->stateText(), n == closed
                                                     ? QString()
                                                     : QStringLiteral("Device offline, reconnecting"));
        MainviewStatus saved;
        grid.screen.getStatus(saved);
        QCOMPARE(saved.streams.size(), wall->channelCount() - 1);
        for (int n = 0; n < wall->channelCount() - 1; ++n) {
            QCOMPARE(saved.streams[n].groupChannelID, wall->channel(n)->ID);
            QCOMPARE(saved.streams[n].videoIndex, n);
        }
        QVERIFY(m_devsim.ok({{"cmd", "start"}, {"device", device}}));
    }

    QTRY_COMPARE_WITH_TIMEOUT(wall->device.getLoginState(), int(LUDevice::Online), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(playsAgain(grid, wall, since, closed), 30000);
    QVERIFY(!grid.frame(closed)->channel());
    QVERIFY(!getPreviewVideo(wall->channel(closed)));
    QVERIFY(grid.screen.waitingChannels().isEmpty());
    for (int n = 0; n < wall->channelCount(); ++n)
        QTRY_COMPARE(grid.frame(n)->stateText(), QString());
}

void TestLiveViewRecovery::endedStreamOpensAgainByItself_data()
{
    QTest::addColumn<QJsonObject>("command");
    QTest::addColumn<int>("text");
    QTest::newRow("cut") << QJsonObject{{"cmd", "mediaCut"}, {"kind", "live"}} << 2185;
    QTest::newRow("ended, 306") << QJsonObject{{"cmd", "streamStatus"}, {"code", 306}} << 2183;
    QTest::newRow("refused, 208") << QJsonObject{{"cmd", "streamStatus"}, {"code", 208}} << 2184;
    QTest::newRow("broken, 308") << QJsonObject{{"cmd", "streamStatus"}, {"code", 308}} << 2185;
    // One torn media message: the stream's connection is closed, the
    // device's login stays.
    QTest::newRow("malformed") << QJsonObject{{"cmd", "mediaMalformed"}} << 2185;
    // The connection stays and the device sends nothing more: no window
    // keeps its last picture as if it were live, and the streams opened
    // again are held too until the device sends again.
    QTest::newRow("held") << QJsonObject{{"cmd", "mediaFault"}, {"kind", "live"}, {"hold", true}}
                          << 2185;
}

void TestLiveViewRecovery::endedStreamOpensAgainByItself()
{
    QFETCH(QJsonObject, command);
    QFETCH(int, text);
    ShownGrid grid(FourWindows);
    WallDevice *wall = m_nvr.get();
    grid.screen.openChannels({wall->channel(0), wall->channel(1)});
    QTRY_VERIFY_WITH_TIMEOUT(presented(grid.frame(0)) > 0 && presented(grid.frame(1)) > 0, 30000);
    const quint32 logins = wall->device.loginCount();

    QObject owner;
    const QHash<int, int> *losses = countLosses(grid, &owner);
    command.insert(QStringLiteral("device"), QStringLiteral("nvr"));
    QVERIFY(m_devsim.ok(command));
    QTRY_VERIFY_WITH_TIMEOUT(losses->value(0) > 0 && losses->value(1) > 0, 20000);
    QTRY_VERIFY(toasted(text));
    const QList<quint64> since{presented(grid.frame(0)), presented(grid.frame(1))};
    QVERIFY(m_devsim.ok({{"cmd", "mediaClear"}, {"device", "nvr"}}));

    // No login comes: the grid opens them again, each in its window.
    QTRY_VERIFY_WITH_TIMEOUT(firstTwoPlayAgain(grid, wall, since), 30000);
    QCOMPARE(wall->device.loginCount(), logins);
    QCOMPARE(wall->device.getLoginState(), int(LUDevice::Online));
    QVERIFY(grid.screen.waitingChannels().isEmpty());
    QTRY_COMPARE(grid.frame(0)->stateText(), QString());
}

void TestLiveViewRecovery::streamOfAnEarlierLoginOpensAgainAtOnce()
{
    ShownGrid grid(FourWindows);
    WallDevice *wall = m_nvr.get();
    grid.screen.openChannels({wall->channel(0), wall->channel(1)});
    QTRY_VERIFY_WITH_TIMEOUT(presented(grid.frame(0)) > 0 && presented(grid.frame(1)) > 0, 30000);

    // The device logs in again while the windows' streams are reported
    // only later (a drop during their opening, known when its wait ran
    // out): the windows heard nothing of the login.
    const quint32 logins = wall->device.loginCount();
    wall->device.setLoginState(LUDevice::Connecting);
    wall->device.setLoginState(LUDevice::Online);
    QCOMPARE(wall->device.loginCount(), logins + 1);
    const QList<quint64> since{presented(grid.frame(0)), presented(grid.frame(1))};
    QVERIFY(m_devsim.ok({{"cmd", "mediaCut"}, {"kind", "live"}, {"device", "nvr"}}));
    QTRY_VERIFY(toasted(2185));
    // No login is to come: the windows open again in this one.
    QTRY_VERIFY_WITH_TIMEOUT(firstTwoPlayAgain(grid, wall, since), 30000);
    QVERIFY(grid.screen.waitingChannels().isEmpty());

    // Lost again in the login they were opened in, they open again in it
    // too.
    QObject owner;
    const QHash<int, int> *losses = countLosses(grid, &owner);
    QVERIFY(m_devsim.ok({{"cmd", "mediaCut"}, {"kind", "live"}, {"device", "nvr"}}));
    QTRY_VERIFY_WITH_TIMEOUT(losses->value(0) > 0 && losses->value(1) > 0, 20000);
    const QList<quint64> after{presented(grid.frame(0)), presented(grid.frame(1))};
    QTRY_VERIFY_WITH_TIMEOUT(firstTwoPlayAgain(grid, wall, after), 30000);
    QCOMPARE(wall->device.loginCount(), logins + 1);
    QVERIFY(grid.screen.waitingChannels().isEmpty());
}

void TestLiveViewRecovery::overloadedWindowRestsAndSaysSo()
{
    ShownGrid grid(FourWindows);
    WallDevice *wall = m_nvr.get();
    grid.screen.openChannels({wall->channel(0), wall->channel(1)});
    QTRY_VERIFY_WITH_TIMEOUT(presented(grid.frame(0)) > 0 && presented(grid.frame(1)) > 0, 30000);
    const quint64 since = presented(grid.frame(0));
    // A login is announced a second after it and opens every waiting
    // channel at once: announced now, it cannot cut the rest short.
    wall->device.LoginTimeOut();

    // The player gives the window up for the machine's load: the window
    // and the terminal say so, once, and the other window plays on.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral(
                             "^window 1 \\(.+\\): its picture fell behind on an overloaded "
                             "computer; its stream rests 10 s and reopens by itself$")));
    QElapsedTimer rest;
    rest.start();
    grid.frame(0)->loseStream(false, true);
    QCOMPARE(grid.frame(0)->stateText(),
             QStringLiteral("Paused: computer overloaded, reopens by itself"));
    QCOMPARE(grid.frame(1)->channel(), wall->channel(1));

    // After its rest it opens again by itself, in its window.
    QTRY_VERIFY_WITH_TIMEOUT(grid.frame(0)->channel() == wall->channel(0) &&
                                 presented(grid.frame(0)) > since,
                             40000);
    QVERIFY(rest.elapsed() >= LUVideoScreen::OverloadRestMs);
    QTRY_COMPARE(grid.frame(0)->stateText(), QString());
}

void TestLiveViewRecovery::streamNotAskedForWaitsLikeALostOne()
{
    WallDevice *wall = m_nvr.get();
    ShownGrid grid(FourWindows);
    // The session is gone with its connection while the device's state is
    // still on its way to the grid: the window is bound, no stream can be
    // asked for, and none will end or stall to say so.
    wall->device.logout(true);
    wall->device.setLoginState(LUDevice::Online);
    wall->channel(0)->setPreviewState(LUGroupChannel::Idle, true);
    grid.screen.openChannels({wall->channel(0)});
    QCOMPARE(grid.frame(0)->channel(), wall->channel(0));

    // The loss arrives (the device connects again): the window waits and
    // says why ...
    wall->device.setLoginState(LUDevice::Offline);
    wall->device.login();
    QVERIFY(!grid.frame(0)->channel());
    QCOMPARE(grid.frame(0)->stateText(), QStringLiteral("Device offline, reconnecting"));
    QVERIFY(grid.screen.waitingChannels().contains(wall->channel(0)->ID));

    // ... and plays again in its own window once the device is back.
    QTRY_VERIFY_WITH_TIMEOUT(grid.frame(0)->channel() == wall->channel(0)
                                 && presented(grid.frame(0)) > 0,
                             30000);
    QVERIFY(grid.screen.waitingChannels().isEmpty());
    QTRY_COMPARE(grid.frame(0)->stateText(), QString());
}

void TestLiveViewRecovery::secondFamilySkipsATornMediaMessage()
{
    WallDevice *wall = m_rm.get();
    ShownGrid grid(FourWindows);
    QVERIFY(openWall(grid, wall));
    QSignalSpy state(&wall->device, &LUDevice::loginSuccessful);

    QVERIFY(m_devsim.ok({{"cmd", "mediaMalformed"}, {"device", "rm"}}));
    // Two seconds of pictures after the torn message: the frames that
    // followed it on the connection were read.
    QList<quint64> since;
    for (int n = 0; n < wall->channelCount(); ++n)
        since << presented(grid.frame(n)) + 50;
    QTRY_VERIFY_WITH_TIMEOUT(playsAgain(grid, wall, since, -1), 20000);
    QCOMPARE(wall->device.getLoginState(), int(LUDevice::Online));
    QCOMPARE(state.size(), 0);
    QVERIFY(!toasted(2185));
    QVERIFY(grid.screen.waitingChannels().isEmpty());
}

void TestLiveViewRecovery::changedCertificateIsNamedOnTheWindows_data()
{
    QTest::addColumn<QString>("device");
    QTest::newRow("maker's family") << QStringLiteral("nvr");
    QTest::newRow("second family") << QStringLiteral("rm");
}

void TestLiveViewRecovery::changedCertificateIsNamedOnTheWindows()
{
    QFETCH(QString, device);
    WallDevice *wall = deviceNamed(device);
    ShownGrid grid(FourWindows);
    grid.screen.openChannels({wall->channel(0), wall->channel(1)});
    QTRY_VERIFY_WITH_TIMEOUT(presented(grid.frame(0)) > 0 && presented(grid.frame(1)) > 0, 30000);

    QVERIFY(m_devsim.ok({{"cmd", "recertify"}, {"device", device}}));
    QVERIFY(m_devsim.ok({{"cmd", "drop"}, {"device", device}}));
    // Not "offline": each window names the certificate and the menu entry
    // that trusts it.
    const auto namesTheCertificate = [&grid] {
        for (int n = 0; n < 2; ++n) {
            const QString text = grid.frame(n)->stateText();
            if (!text.contains(QStringLiteral("certificate changed")) ||
                !text.contains(DeviceOptions::trustActionText()))
                return false;
        }
        return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(namesTheCertificate(), 30000);
    QVERIFY(wall->device.getLoginState() != int(LUDevice::Online));
    QVERIFY(!grid.frame(0)->channel() && !grid.frame(1)->channel());

    // Trusted once the refusal was told (the login given up has reached
    // the device), the device logs in and the windows play again, saying
    // nothing.
    QTRY_VERIFY_WITH_TIMEOUT(!wall->device.getSession(), 30000);
    QCOMPARE(wall->device.lastError, languageText(443));
    QString pinned, presentedPrint;
    QVERIFY(DeviceOptions::refusedCertificate(wall->device.Address, wall->device.Port, &pinned,
                                              &presentedPrint));
    QVERIFY(
        DeviceOptions::trustCertificate(wall->device.Address, wall->device.Port, presentedPrint));
    wall->device.login();
    QTRY_VERIFY_WITH_TIMEOUT(firstTwoPlayAgain(grid, wall, {0, 0}), 30000);
    QTRY_COMPARE(grid.frame(0)->stateText(), QString());
    QTRY_COMPARE(grid.frame(1)->stateText(), QString());
}

void TestLiveViewRecovery::refusedLoginIsNamedOnTheWindows_data()
{
    QTest::addColumn<QString>("device");
    QTest::newRow("maker's family") << QStringLiteral("nvr");
    QTest::newRow("second family") << QStringLiteral("rm");
}

// The device answers and turns the password down until its login is given
// up: nothing reconnects, so no window may say it does; each names the
// refusal as the device's tip does, and so does a double click on one of
// its channels.
void TestLiveViewRecovery::refusedLoginIsNamedOnTheWindows()
{
    QFETCH(QString, device);
    WallDevice *wall = deviceNamed(device);
    ShownGrid grid(FourWindows);
    grid.screen.openChannels({wall->channel(0), wall->channel(1)});
    QTRY_VERIFY_WITH_TIMEOUT(presented(grid.frame(0)) > 0 && presented(grid.frame(1)) > 0, 30000);
    // The password changes on the device, behind the client's back.
    const QJsonObject back{
        {"cmd", "password"}, {"device", device}, {"user", "admin"}, {"password", FleetPassword}};
    auto restore = qScopeGuard([&] {
        m_devsim.ok(back);
        wall->device.login();
    });
    QVERIFY(m_devsim.ok(
        {{"cmd", "password"}, {"device", device}, {"user", "admin"}, {"password", "chang3d"}}));
    QVERIFY(m_devsim.ok({{"cmd", "drop"}, {"device", device}}));
    QTRY_VERIFY_WITH_TIMEOUT(!grid.frame(0)->channel() && !grid.frame(1)->channel(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!wall->device.getSession(), 60000);
    const QString refusal = wall->groupDevice->Name + wall->device.lastError;
    QVERIFY2(refusal.contains(QStringLiteral("wrong user name or password")), qPrintable(refusal));
    for (int n = 0; n < 2; ++n)
        QTRY_COMPARE(grid.frame(n)->stateText(), refusal);

    closeToasts();
    grid.screen.setSelectedVideo(grid.frame(2));
    grid.screen.openChannel(wall->channel(2));
    QVERIFY2(toasts().contains(refusal), qPrintable(toasts().join(u'|')));
    QVERIFY(!toasted(578));
    QVERIFY(!grid.frame(2)->channel());

    // With the password back a new login brings the windows back.
    restore.dismiss();
    QVERIFY(m_devsim.ok(back));
    wall->device.login();
    QTRY_VERIFY_WITH_TIMEOUT(firstTwoPlayAgain(grid, wall, {0, 0}), 30000);
    QTRY_COMPARE(grid.frame(0)->stateText(), QString());
}

void TestLiveViewRecovery::wallsOwnReopeningsWriteNoOperationRows_data()
{
    QTest::addColumn<QJsonObject>("command");
    QTest::newRow("stream cut") << QJsonObject{{"cmd", "mediaCut"}, {"kind", "live"}};
    QTest::newRow("torn media message") << QJsonObject{{"cmd", "mediaMalformed"}};
    // Noticed by the stall watch alone.
    QTest::newRow("stream held") << QJsonObject{
        {"cmd", "mediaFault"}, {"kind", "live"}, {"hold", true}};
    // Reopened at the device's next login.
    QTest::newRow("login lost") << QJsonObject{{"cmd", "drop"}};
}

// The operator opens two windows and, after the wall has lost and reopened
// them by itself, closes them all: two starts and two stops, whatever the
// wall did in between.
void TestLiveViewRecovery::wallsOwnReopeningsWriteNoOperationRows()
{
    QFETCH(QJsonObject, command);
    ShownGrid grid(FourWindows);
    WallDevice *wall = m_nvr.get();
    const LiveViewRows rows;
    grid.screen.openChannels({wall->channel(0), wall->channel(1)});
    QCOMPARE(rows.startsSince(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(presented(grid.frame(0)) > 0 && presented(grid.frame(1)) > 0, 30000);

    QObject owner;
    const QHash<int, int> *losses = countLosses(grid, &owner);
    command.insert(QStringLiteral("device"), QStringLiteral("nvr"));
    QVERIFY(m_devsim.ok(command));
    QTRY_VERIFY_WITH_TIMEOUT(losses->value(0) > 0 && losses->value(1) > 0, 20000);
    const QList<quint64> since{presented(grid.frame(0)), presented(grid.frame(1))};
    QVERIFY(m_devsim.ok({{"cmd", "mediaClear"}, {"device", "nvr"}}));
    QTRY_VERIFY_WITH_TIMEOUT(firstTwoPlayAgain(grid, wall, since), 30000);
    QCOMPARE(rows.startsSince(), 2);
    QCOMPARE(rows.stopsSince(), 0);

    grid.screen.stopAllPreview();
    QCOMPARE(rows.startsSince(), 2);
    QCOMPARE(rows.stopsSince(), 2);
}

// The wall of the last session, put back at the start, is no start of the
// operator's.
void TestLiveViewRecovery::restoredWallWritesNoOperationRows()
{
    const bool kept = Settings::instance()->liveViewStatus.value();
    auto keep = qScopeGuard([kept] { Settings::instance()->liveViewStatus.setValue(kept); });
    Settings::instance()->liveViewStatus.setValue(true);
    ShownGrid grid(FourWindows);
    WallDevice *wall = m_nvr.get();
    MainviewStatus status;
    status.streams = {{wall->channel(0)->ID, 0, true, false},
                      {wall->channel(1)->ID, 1, false, false}};
    const LiveViewRows rows;
    grid.screen.restoreStatus(status);
    grid.screen.doRestorePreview();
    QCOMPARE(grid.frame(0)->channel(), wall->channel(0));
    QCOMPARE(grid.frame(1)->channel(), wall->channel(1));
    QTRY_VERIFY_WITH_TIMEOUT(presented(grid.frame(0)) > 0 && presented(grid.frame(1)) > 0, 30000);
    QCOMPARE(rows.startsSince(), 0);

    // Closed by the operator, it ends as any view does.
    grid.screen.setSelectedVideo(grid.frame(0));
    grid.screen.stopCurPreview();
    QCOMPARE(rows.stopsSince(), 1);
}

// A window whose stream was lost waits, still the operator's view: closing
// all ends it with its row, as it ends a playing one.
void TestLiveViewRecovery::closingAWaitingWindowIsTheOperatorsStop()
{
    ShownGrid grid(FourWindows);
    WallDevice *wall = m_nvr.get();
    grid.screen.openChannels({wall->channel(0), wall->channel(1)});
    QTRY_VERIFY_WITH_TIMEOUT(presented(grid.frame(0)) > 0 && presented(grid.frame(1)) > 0, 30000);
    const LiveViewRows rows;

    grid.frame(0)->loseStream(false);
    QVERIFY(grid.screen.waitingChannels().contains(wall->channel(0)->ID));
    QCOMPARE(rows.stopsSince(), 0);
    grid.screen.stopAllPreview();
    QCOMPARE(rows.stopsSince(), 2);
    QVERIFY(grid.screen.waitingChannels().isEmpty());
    QCOMPARE(rows.startsSince(), 0);
}

OCELLUS_TEST_MAIN(TestLiveViewRecovery)
#include "tst_liveviewrecovery.moc"
