// The live-view page against the emulator: layouts for a number of
// windows, opening by double click and across pages, stream switching
// with its processor-load test, device time in both record sizes, alarm
// forwarding, two-way talk, remote configuration guards, the control-bar
// buttons, and the page's status saved, damaged and restored.

#include "gridharness.h"

#include "livepreview/griddevice.h"
#include "liveview/devicetime.h"
#include "liveview/mainviewtree.h"
#include "liveview/screenswitchctrlmenu.h"
#include "liveview/widget_mainview.h"
#include "mediaui/remoteconfigopener.h"
#include "remoteconfig/remoteconfigrun.h"

#include "data/luclock.h"
#include "data/luuser.h"
#include "device/maker/makerhandles.h"
#include "distributor/devmsgdistributor.h"
#include "mediaui/widget_changepwd.h"
#include "os/cpusampler.h"
#include "remoteconfig/remoteconfigdialogbase.h"
#include "rodede/rodedetest.h"
#include "support/dbfixture.h"
#include "support/testhome.h"
#include "widgets/dialog_base.h"

#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QtEndian>

using namespace grid;

namespace {

// Each sample advances the counters so that the load since the previous
// one is `load` per cent.
class FakeSampler : public CpuSampler
{
public:
    // With load 90, idle grows by 100 for 1000 of kernel time, so 900 of 1000 were busy. Idle time
    // therefore counts as part of kernel time here.
    std::optional<CpuTimes> sample() override
    {
        ++samples;
        times.kernel += 1000;
        times.idle += quint64(10 * (100 - load));
        return times;
    }
    int load = 0;
    // Tests compare this count before and after a command to prove that it sampled once or not at
    // all.
    int samples = 0;
    // Running totals that carry over from one test to the next. Only the difference between two
    // samples matters, so they need no reset.
    CpuTimes times;
};

// The month, day, hour, minute and second run from 5 to 9, all different, so a swapped or shifted
// byte in the device's record shows up in the comparison.
class FixedClock : public LUClock
{
public:
    QDateTime now() const override { return QDateTime(QDate(2031, 5, 6), QTime(7, 8, 9)); }
};

// Compared as a whole string with the toasts, so the missing space after the comma has to stay as
// it is.
const QString Overload = QStringLiteral("Computer resources shortage,unable to set the main stream!");

// Reads the device's system record past the page, so a test can compare it before and after a
// command. The buffer is 160 bytes whichever device answers; the length that counts stands in the
// record's first four bytes. An empty array means the query failed.
QByteArray readSystemRecord(QLUFactory *session)
{
    QByteArray record(devicetime::CurrentSize, '\0');
    ParamQueryExRequest query{};
    query.param_id = devicetime::ParamId;
    query.head = record.data();
    query.head_size = devicetime::CurrentSize;
    return DevQueryParamEx(session, &query) == 0 ? record : QByteArray();
}

} // namespace

// One simulated fleet, one groups model and one set of logins serve all the tests, since starting
// them is slow work to repeat. Each test builds its own pages, and cleanup() puts the shared
// devices, channels and user back, so tests must not rely on what an earlier one left.
class TestMainView : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void layoutForWindows_data();
    void layoutForWindows();
    void openAllPicksTheLayoutFirst_data();
    void openAllPicksTheLayoutFirst();
    void doubleClickOpensAChannel();
    void doubleClickOnAChannelShownElsewhere();
    void clickSelectsInTheGridThatShows();
    void mainStreamUnderLoad_data();
    void mainStreamUnderLoad();
    void oneSampleForAWholeDevice();
    void missingStreamsOfKind3_data();
    void missingStreamsOfKind3();
    void stamped_data();
    void stamped();
    void deviceTimeInTheDevicesOwnSize_data();
    void deviceTimeInTheDevicesOwnSize();
    void deviceTimeOfAnOfflineGroupShowsNothing();
    void alarmForwarding_data();
    void alarmForwarding();
    void talkTogglesEchoesAndEndsByTheDevice();
    void remoteConfigGuards_data();
    void remoteConfigGuards();
    void buttonsFollowTheSelectedWindow();
    void treeShowsAndHides();
    void stopAllStopsBothSwitchings();
    void statusSavedAndRestored();
    void damagedStatusRestoresWhatIsValid_data();
    void damagedStatusRestoresWhatIsValid();

private:
    // The page with the tree's current row at node.
    void select(Widget_MainView &page, QObject *node)
    {
        // The page's commands act on the tree's current row, so a test calls this before the
        // command it checks.
        page.tree()->setCurrentIndex(groups->indexOfItem(node));
    }

    // Members are destroyed in reverse order, so the simulator and the sessions, declared ahead of
    // the devices, outlive them even if cleanupTestCase() has not reset the devices.
    DevsimFixture devsim;
    TestSessions sessions;
    std::unique_ptr<DevMsgDistributor> hub;
    FakeSampler sampler;
    // Not deleted here: the model is made with this object as its parent, and both groups come
    // from the model.
    LUGroupsModel *groups = nullptr;
    LUGroup *group = nullptr;
    LUGroup *deadGroup = nullptr;
    std::unique_ptr<GridDevice> dvr;
    std::unique_ptr<GridDevice> old;  // answers parameter 524 in 72 bytes
    std::unique_ptr<GridDevice> five; // offline stand-ins
    std::unique_ptr<GridDevice> twenty;
    std::unique_ptr<GridDevice> dead;
};

// The order matters: the fleet has to run before its ports can be asked for, and the sessions, the
// sampler, the models and the message hub are in place before the first device or page uses them.
// If a check fails here, Qt Test runs none of the test functions.
void TestMainView::initTestCase()
{
    ClientDb::setUp();
    const QJsonArray users{QJsonObject{{"name", "admin"}, {"password", FleetPassword}}};
    // An empty text means the fleet started; otherwise the text says why not and becomes the
    // failure message. The extra device has two channels and the short system record that the
    // device-time tests need.
    const QString error = startFleet(
        &devsim, {DevsimFixture::device("old", "dvr", {}, {},
                                        {{"users", users}, {"channels", 2},
                                         {"shortSystemRecord", true}})});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    PaneSessions::install(&sessions);
    // The client installs it at start-up.
    RemoteConfigOpener::install(&runRemoteConfig);
    CpuSampler::setInstance(&sampler);
    groups = startModels(this);
    hub = std::make_unique<DevMsgDistributor>();
    ServiceSlot<DevMsgDistributor>::instance = hub.get();
    group = groups->addGroup(QStringLiteral("g1"));
    deadGroup = groups->addGroup(QStringLiteral("dead"));
    QVERIFY(group && deadGroup);
    dvr = std::make_unique<GridDevice>(&sessions, group, devsim.port("dvr"), 1, 4);
    old = std::make_unique<GridDevice>(&sessions, group, devsim.port("old"), 2, 2);
    // Port 0 stands for a device with no simulator behind it, so its login state is whatever a
    // test sets. The last argument is the number of channels; openAllPicksTheLayoutFirst() depends
    // on the 5 and the 20.
    five = std::make_unique<GridDevice>(&sessions, group, 0, 5, 5);
    twenty = std::make_unique<GridDevice>(&sessions, group, 0, 6, 20);
    dead = std::make_unique<GridDevice>(&sessions, deadGroup, 0, 7, 2);
    QVERIFY(dvr->online());
    QVERIFY(old->online());
}

// Takes things down against the order of initTestCase(): the devices go while the hub and the
// sessions are still installed, and the device library is shut down last.
void TestMainView::cleanupTestCase()
{
    dvr.reset();
    old.reset();
    five.reset();
    twenty.reset();
    dead.reset();
    CpuSampler::setInstance(nullptr);
    // Emptied before the hub is deleted, so the slot does not point at a destroyed object in
    // between.
    ServiceSlot<DevMsgDistributor>::instance = nullptr;
    hub.reset();
    PaneSessions::install(nullptr);
    Service::setCurUser(nullptr);
    DevCleanup();
}

// The settings are shared by the whole process, so each test starts from the same values whatever
// the one before it stored.
void TestMainView::init()
{
    Settings::instance()->clearEditionFlags();
    Settings::instance()->multipleSounds.setValue(false);
    Settings::instance()->liveViewStatus.setValue(true);
    sampler.load = 0;
    dead->device.setLoginState(LUDevice::Offline);
}

// Also runs after a test that stopped at a failed check, so it undoes what the tests change
// instead of counting on them to do it.
void TestMainView::cleanup()
{
    closeToasts();
    // The hook and the clock may refer to local variables of the test that has just ended, so they
    // are removed before the panes are stopped.
    Dialog_Base::setExecHook({});
    LUClock::setInstance(nullptr);
    loginSuper();
    for (GridDevice *d : {dvr.get(), old.get(), five.get(), twenty.get(), dead.get()}) {
        for (LUGroupChannel *c : d->groupDevice->channels()) {
            // A channel that is not shown has no pane, and a pane may have no frame, so both are
            // tested before the stop.
            if (PreviewVideo *pane = getPreviewVideo(c); pane && pane->frame())
                pane->frame()->stopPreview();
            // The stream is kept with the channel, not with the page. mainStreamUnderLoad()
            // expects a freshly opened pane on stream 1, so a 0 left by another test would break
            // it.
            c->StreamType = 1;
        }
        d->device.askNewPassword = false;
        d->device.deviceType = 0;
        d->device.channelRecords.clear();
        // Written straight into the device without a real login. That is how the devices without a
        // simulator come to count as online.
        d->device.setLoginState(d == dead.get() ? LUDevice::Offline : LUDevice::Online);
    }
}

// The second column is an index into the layout manager's catalogue. The rows sit on both sides of
// a step, 8 and 9 or 64 and 65, so a comparison that is off by one fails.
void TestMainView::layoutForWindows_data()
{
    QTest::addColumn<int>("windows");
    QTest::addColumn<int>("layout");
    QTest::newRow("none takes the single window") << 0 << 0;
    QTest::newRow("one") << 1 << 0;
    QTest::newRow("eight fit the 8-window layout") << 8 << 3;
    QTest::newRow("nine") << 9 << 4;
    QTest::newRow("eleven take the first 13-window layout") << 11 << 7;
    QTest::newRow("64 fit the last listed layout") << 64 << 16;
    QTest::newRow("65 need the 128-window layout") << 65 << 17;
}

void TestMainView::layoutForWindows()
{
    QFETCH(int, windows);
    QFETCH(int, layout);
    Widget_MainView page;
    page.ChangeScreenLayout(windows);
    QCOMPARE(page.currentLayout(), layout);
    // The page's index alone is not enough: the grid itself must have received the same layout.
    QCOMPARE(page.screen()->chosenLayout(),
             LUVideoScreenLayoutManager::instance()->layoutAt(layout));
}

// The layout is the next one with enough room, not an exact match: 20 channels go into 22 windows
// and leave two free.
void TestMainView::openAllPicksTheLayoutFirst_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("layout");
    QTest::newRow("5 channels: 6 windows") << 5 << 2;
    QTest::newRow("20 channels: 22 windows") << 20 << 13;
}

void TestMainView::openAllPicksTheLayoutFirst()
{
    QFETCH(int, channels);
    QFETCH(int, layout);
    GridDevice *d = channels == 5 ? five.get() : twenty.get();
    Widget_MainView page;
    select(page, d->groupDevice);
    page.openAllChannel();
    QCOMPARE(page.currentLayout(), layout);
    // boundFrames() gives the indexes of the windows that hold a channel. The full count shows
    // that the grid had grown before the channels were opened and that none was left without a
    // window.
    QCOMPARE(boundFrames(*page.screen()).size(), channels);
}

// Group and device rows must leave the grid empty; only a channel row opens something.
void TestMainView::doubleClickOpensAChannel()
{
    Widget_MainView page;
    QVERIFY(page.screen()->isAllFree());
    page.doTreeItemDoubleClicked(groups->indexOfItem(group));
    page.doTreeItemDoubleClicked(groups->indexOfItem(dvr->groupDevice));
    QVERIFY(page.screen()->isAllFree());
    page.doTreeItemDoubleClicked(groups->indexOfItem(dvr->channel(2)));
    PreviewVideo *pane = getPreviewVideo(dvr->channel(2));
    QVERIFY(pane);
    // The pane is found through the channel, which does not tell where it is shown, so the frame's
    // parent proves that it opened in this page's grid.
    QCOMPARE(pane->frame()->parentWidget(), page.screen());
}

// The page looks for the channel in the other page's grid too. A channel already shown there is
// not opened a second time; the double click enlarges its window, and the next one shrinks it
// again.
void TestMainView::doubleClickOnAChannelShownElsewhere()
{
    Widget_MainView page, other;
    // Binds the channel at the frame itself, so the other page's tree and commands play no part in
    // the setup.
    other.screen()->frames().at(1)->setChannel(dvr->channel(0));
    other.screen()->setSelectedVideo(other.screen()->frames().at(1));
    page.doTreeItemDoubleClicked(groups->indexOfItem(dvr->channel(0)));
    QVERIFY(other.screen()->isEnlarged());
    QVERIFY(page.screen()->isAllFree());
    page.doTreeItemDoubleClicked(groups->indexOfItem(dvr->channel(0)));
    QVERIFY(!other.screen()->isEnlarged());
}

void TestMainView::clickSelectsInTheGridThatShows()
{
    Widget_MainView page, other;
    page.screen()->frames().at(0)->setChannel(five->channel(0));
    page.screen()->setSelectedVideo(page.screen()->frames().at(0));
    other.screen()->frames().at(2)->setChannel(five->channel(1));
    // The channel is shown in the other page, so its window is selected there, and this page loses
    // the selection it had on window 0.
    page.syncCurrentVideo(groups->indexOfItem(five->channel(1)));
    QCOMPARE(other.screen()->selectedVideo(), other.screen()->frames().at(2));
    QCOMPARE(page.screen()->selectedVideo(), nullptr);
    page.syncCurrentVideo(groups->indexOfItem(five->channel(0)));
    QCOMPARE(page.screen()->selectedVideo(), page.screen()->frames().at(0));
    // A group row stands for no single window, so the selection is cleared instead of staying on
    // the last channel.
    page.syncCurrentVideo(groups->indexOfItem(group));
    QCOMPARE(page.screen()->selectedVideo(), nullptr);
}

// The limit itself still allows the switch: 90 passes and 91 is refused.
void TestMainView::mainStreamUnderLoad_data()
{
    QTest::addColumn<int>("load");
    QTest::addColumn<bool>("switched");
    QTest::newRow("90 per cent still switches") << 90 << true;
    QTest::newRow("91 per cent keeps the stream") << 91 << false;
}

void TestMainView::mainStreamUnderLoad()
{
    QFETCH(int, load);
    QFETCH(bool, switched);
    Widget_MainView page;
    LUGroupChannel *channel = dvr->channel(1);
    page.screen()->openChannel(channel);
    PreviewVideo *pane = getPreviewVideo(channel);
    QVERIFY(pane && pane->isPlaying());
    QCOMPARE(pane->streamType(), 1);
    sampler.load = load;
    select(page, channel);
    page.mainStream();
    // The channel's stored stream changes in both rows. The load only decides whether the pane
    // that is already playing follows it.
    QCOMPARE(channel->StreamType, quint16(0));
    QCOMPARE(pane->streamType(), switched ? 0 : 1);
    QCOMPARE(page.lastLoad(), load);
    QCOMPARE(toasts().contains(Overload), !switched);
    // Already on the main stream: nothing is stored, sampled or shown.
    closeToasts();
    // What counts is the channel's stored stream, not the pane's. In the 91 per cent row the pane
    // still plays stream 1, yet the second command does nothing, because the channel already says
    // 0.
    const int samples = sampler.samples;
    page.mainStream();
    QCOMPARE(sampler.samples, samples);
    QVERIFY(toasts().isEmpty());
}

// The load test samples once for the whole command, so every channel of
// the device switches, not only the first one.
void TestMainView::oneSampleForAWholeDevice()
{
    Widget_MainView page;
    select(page, dvr->groupDevice);
    page.openAllChannel();
    // Every pane has to be playing first; otherwise the stream checks below would not show a
    // switch of running video.
    for (LUGroupChannel *c : dvr->groupDevice->channels())
        QVERIFY(getPreviewVideo(c) && getPreviewVideo(c)->isPlaying());
    sampler.load = 40;
    const int before = sampler.samples;
    page.mainStreamAll1();
    QCOMPARE(sampler.samples, before + 1);
    for (LUGroupChannel *c : dvr->groupDevice->channels()) {
        QCOMPARE(c->StreamType, quint16(0));
        QCOMPARE(getPreviewVideo(c)->streamType(), 0);
    }
    // Going back to the sub stream needs no load test, so the sample count checked at the end is
    // still the one from the main-stream command.
    page.subStreamAll1();
    for (LUGroupChannel *c : dvr->groupDevice->channels())
        QCOMPARE(getPreviewVideo(c)->streamType(), 1);
    QCOMPARE(sampler.samples, before + 1);
}

// In the capabilities, 0x2 means a sub stream and 0x4 a mobile stream. With 0x4 alone, a switch to
// the sub stream is refused with message 1790 and the channel stays at 0. A toast of 0 means that
// none may appear.
void TestMainView::missingStreamsOfKind3_data()
{
    QTest::addColumn<quint32>("capabilities");
    QTest::addColumn<bool>("mobile");
    QTest::addColumn<int>("toast");
    QTest::addColumn<int>("stream");
    QTest::newRow("no sub stream") << 0x4u << false << 1790 << 0;
    QTest::newRow("no mobile stream") << 0x2u << true << 1789 << 0;
    QTest::newRow("sub stream there") << 0x2u << false << 0 << 1;
    QTest::newRow("mobile stream there") << 0x4u << true << 0 << 2;
}

void TestMainView::missingStreamsOfKind3()
{
    QFETCH(quint32, capabilities);
    QFETCH(bool, mobile);
    QFETCH(int, toast);
    QFETCH(int, stream);
    LUDevice &device = five->device;
    device.deviceType = 3;
    device.channelRecords = QByteArray(5 * LUDevice::ChannelRecordSize, '\0');
    // The capabilities are a little-endian word at byte 44 of a channel's record. Channel 0 owns
    // the first record, so no further offset is added; the other four records stay zero.
    qToLittleEndian<quint32>(capabilities, device.channelRecords.data() + 44);
    LUGroupChannel *channel = five->channel(0);
    // Starts on the main stream, so a refused switch can be told from one that went through.
    channel->StreamType = 0;
    Widget_MainView page;
    select(page, channel);
    mobile ? page.mobileStream() : page.subStream();
    QCOMPARE(channel->StreamType, quint16(stream));
    if (toast)
        QVERIFY(toasted(toast));
    else
        QVERIFY(toasts().isEmpty());
}

// Only 160 selects the full layout in these rows. A size such as 100 falls back to the older one,
// and the record shrinks to 72 bytes.
void TestMainView::stamped_data()
{
    QTest::addColumn<int>("sizeField");
    QTest::addColumn<int>("written");
    QTest::newRow("current record stays 160 bytes") << 160 << 160;
    QTest::newRow("older record goes back in 72") << 72 << 72;
    QTest::newRow("unknown size is the older layout") << 100 << 72;
}

void TestMainView::stamped()
{
    QFETCH(int, sizeField);
    QFETCH(int, written);
    // Filled with a value other than zero, so that any byte the function clears or overwrites by
    // mistake differs from the input.
    QByteArray read(devicetime::CurrentSize, '\x5a');
    qToLittleEndian<qint32>(sizeField, read.data());
    const QByteArray record = devicetime::stamped(read, FixedClock().now());
    QCOMPARE(record.size(), written);
    // The size field has to agree with the length sent: a record read with 100 in it goes back
    // with 72.
    QCOMPARE(qFromLittleEndian<qint32>(record.constData()), written);
    // The year is a 16-bit number counted from 2000, so 2031 gives 31. Month, day, hour, minute
    // and second follow as single bytes at 10 to 14.
    QCOMPARE(qFromLittleEndian<quint16>(record.constData() + 8), quint16(31));
    QCOMPARE(record.mid(10, 5), QByteArray("\x05\x06\x07\x08\x09"));
    // The full record asks the device to take the time (byte 82);
    // everything else goes back as it came.
    QByteArray expected = read.left(written);
    // Byte 82 lies beyond the end of the 72-byte record, so only the full one has it.
    if (written > 82) {
        QCOMPARE(record.at(82), '\x01');
        expected[82] = 1;
    }
    // Bytes 4 to 7, between the size and the year, must be untouched, and so must everything from
    // 15 on, after the seconds.
    QCOMPARE(record.mid(4, 4), expected.mid(4, 4));
    QCOMPARE(record.mid(15), expected.mid(15));
}

void TestMainView::deviceTimeInTheDevicesOwnSize_data()
{
    QTest::addColumn<bool>("older");
    QTest::addColumn<int>("size");
    QTest::newRow("current device: 160 bytes") << false << 160;
    QTest::newRow("older device: 72 bytes") << true << 72;
}

void TestMainView::deviceTimeInTheDevicesOwnSize()
{
    QFETCH(bool, older);
    QFETCH(int, size);
    GridDevice *d = older ? old.get() : dvr.get();
    const QByteArray before = readSystemRecord(d->login->session);
    // Makes sure the simulated device really answers in the size this row is about, before the
    // command is judged by it.
    QCOMPARE(qFromLittleEndian<qint32>(before.constData()), size);
    FixedClock clock;
    LUClock::setInstance(&clock);
    Widget_MainView page;
    // The group holds both simulated devices, so the same command reaches the 160-byte and the
    // 72-byte one; the row only chooses which of them is inspected.
    select(page, group);
    page.setDevTimeAll();
    const QByteArray after = readSystemRecord(d->login->session);
    QCOMPARE(qFromLittleEndian<qint32>(after.constData()), size);
    QCOMPARE(qFromLittleEndian<quint16>(after.constData() + 8), quint16(31));
    QCOMPARE(after.mid(10, 5), QByteArray("\x05\x06\x07\x08\x09"));
    // Apart from the request to take the time, the record is as it was.
    QByteArray expected = before;
    if (size > 82) {
        QCOMPARE(after.at(82), '\x01');
        expected[82] = 1;
    }
    // Compared only up to the device's own size, because the buffer is 160 bytes long even when
    // the record fills just 72 of them.
    QCOMPARE(after.mid(16, size - 16), expected.mid(16, size - 16));
}

// The group's only device is offline, so there is nothing to set, and the command must end without
// a success or an error message.
void TestMainView::deviceTimeOfAnOfflineGroupShowsNothing()
{
    Widget_MainView page;
    select(page, deadGroup);
    page.setDevTimeAll();
    QVERIFY(toasts().isEmpty());
}

void TestMainView::alarmForwarding_data()
{
    QTest::addColumn<int>("login");
    QTest::addColumn<bool>("newPassword");
    QTest::addColumn<bool>("forwarding");
    QTest::newRow("online: on") << int(LUDevice::Online) << false << true;
    QTest::newRow("offline: unchanged") << int(LUDevice::Offline) << false << false;
    QTest::newRow("password to change: the gate instead") << int(LUDevice::Online) << true
                                                           << false;
}

void TestMainView::alarmForwarding()
{
    QFETCH(int, login);
    QFETCH(bool, newPassword);
    QFETCH(bool, forwarding);
    five->device.setLoginState(login);
    five->device.askNewPassword = newPassword;
    // Starts from a known state, since cleanup() does not reset this flag and an earlier row may
    // have changed it.
    five->groupDevice->setAlarmEnabled(false);
    QString dialogContent;
    // The hook answers in place of the user. It notes which widget the dialog holds and cancels,
    // so the password stays unchanged and forwarding must stay off.
    Dialog_Base::setExecHook([&](Dialog_Base *dialog) {
        dialogContent = QLatin1String(dialog->contentWidget()->metaObject()->className());
        return int(RESULT_CANCEL);
    });
    Widget_MainView page;
    select(page, five->groupDevice);
    page.subscribeAlarm(true);
    QCOMPARE(five->groupDevice->alarmEnabled, forwarding);
    // In the rows without a password to change, the text stays empty, which proves that no dialog
    // was run at all.
    QCOMPARE(dialogContent, newPassword ? QStringLiteral("Widget_ChangePwd") : QString());
    if (forwarding) {
        page.subscribeAlarm(false);
        QVERIFY(!five->groupDevice->alarmEnabled);
    }
}

void TestMainView::talkTogglesEchoesAndEndsByTheDevice()
{
    LUDevice &device = dvr->device;
    device.talkSupport = true;
    Widget_MainView page;
    select(page, dvr->groupDevice);
    page.devDualTalk(true);
    QVERIFY(device.talkHandle());
    // The device plays back what it hears: the talk player receives it.
    auto echoed = [&] {
        // Fetches the handle anew on each poll, since it may be gone by then; no handle simply
        // counts as no echo yet.
        rodede::InstanceStats stats;
        const auto *talk = static_cast<const TalkHandle *>(device.talkHandle());
        return talk && rodede::instanceStats(talk->playerInstance, &stats) && stats.framesIn > 0;
    };
    QTRY_VERIFY_WITH_TIMEOUT(echoed(), 5000);
    page.devDualTalk(false);
    QCOMPARE(device.talkHandle(), nullptr);

    page.devDualTalk(true);
    QVERIFY(device.talkHandle());
    // The end comes from the device as a message, so the handle is polled for up to five seconds.
    // When the user ends the talk, as above, it must be gone as soon as the call returns.
    QVERIFY(devsim.ok({{"cmd", "talkEnd"}, {"device", "dvr"}}));
    QTRY_COMPARE_WITH_TIMEOUT(device.talkHandle(), nullptr, 5000);

    // Only the client's login state changes here, the simulator keeps running. The refusal
    // therefore comes from the page's own check; cleanup() sets the state back.
    device.setLoginState(LUDevice::Offline);
    page.devDualTalk(true);
    QCOMPARE(device.talkHandle(), nullptr);
    QVERIFY(toasted(1043));
}

// An empty dialog name means that no dialog may run, and a toast of 0 that none may show. The -1
// is no message number: it marks the second-family row, which sets the other factory type and
// expects a text of its own.
void TestMainView::remoteConfigGuards_data()
{
    QTest::addColumn<int>("login");
    QTest::addColumn<bool>("operatorUser");
    QTest::addColumn<bool>("newPassword");
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<int>("toast");
    QTest::newRow("online super user: the configuration")
        << int(LUDevice::Online) << false << false << "RemoteConfigDialogBase" << 0;
    QTest::newRow("offline: toast only") << int(LUDevice::Offline) << false << false << "" << 1043;
    QTest::newRow("user without the right: nothing")
        << int(LUDevice::Online) << true << false << "" << 0;
    QTest::newRow("password to change: the change dialog")
        << int(LUDevice::Online) << false << true << "Dialog_Base" << 1042;
    // Its pages' queries would all fail: told why, no window.
    QTest::newRow("second family: toast only")
        << int(LUDevice::Online) << false << false << "" << -1;
}

void TestMainView::remoteConfigGuards()
{
    QFETCH(int, login);
    QFETCH(bool, operatorUser);
    QFETCH(bool, newPassword);
    QFETCH(QString, dialog);
    QFETCH(int, toast);
    five->device.setLoginState(login);
    five->device.askNewPassword = newPassword;
    five->device.FactoryType = toast == -1 ? 1 : 0;
    // cleanup() does not reset the factory type, and a failed check returns at once, so the guard
    // restores it on every way out.
    const auto sameFamily = qScopeGuard([this] { five->device.FactoryType = 0; });
    if (operatorUser)
        loginOperator();
    QString shown;
    // Takes the class of the dialog itself, where alarmForwarding() takes the class of its
    // content. That is why the password row expects the plain Dialog_Base here.
    Dialog_Base::setExecHook([&](Dialog_Base *d) {
        shown = QLatin1String(d->metaObject()->className());
        return int(RESULT_CANCEL);
    });
    Widget_MainView page;
    select(page, five->groupDevice);
    page.remoteConfig();
    QCOMPARE(shown, dialog);
    if (toast == -1)
        QCOMPARE(toasts(), QStringList{RemoteConfigOpener::noConfigurationText()});
    else if (toast)
        QVERIFY(toasted(toast));
    else
        QVERIFY(toasts().isEmpty());
}

void TestMainView::buttonsFollowTheSelectedWindow()
{
    Widget_MainView page;
    // Finds a button by the icon it has at the start. The pointers are taken once and kept,
    // because an icon can change with the state and a later search by name might miss the button.
    auto byIcon = [&](const QString &icon) {
        for (QToolButton *b : page.findChildren<QToolButton *>())
            if (Widget_MainView::iconOf(b) == icon)
                return b;
        return static_cast<QToolButton *>(nullptr);
    };
    QToolButton *captureButton = byIcon("playback-capture");
    QToolButton *recordButton = byIcon("playback-record");
    QToolButton *soundButton = byIcon("playback-sound_off");
    QVERIFY(captureButton && recordButton && soundButton);
    QVERIFY(!captureButton->isEnabled() && !soundButton->isEnabled());

    select(page, five->channel(0));
    page.doTreeItemDoubleClicked(groups->indexOfItem(five->channel(0)));
    QVERIFY(captureButton->isEnabled());
    QVERIFY(recordButton->isEnabled());
    QVERIFY(soundButton->isEnabled());

    loginOperator();
    // The button states depend on the user's rights as well as on the window. The page is told to
    // work them out again after the change of user.
    page.doCurVideoStatusChanged(page.screen()->selectedVideo());
    QVERIFY(!captureButton->isEnabled());
    QVERIFY(!recordButton->isEnabled());
    loginSuper();

    // Closing every channel of the only device shown leaves the sound off.
    select(page, five->groupDevice);
    page.closeAllChannel();
    QVERIFY(page.screen()->isAllFree());
    QVERIFY(!soundButton->isEnabled());
    QCOMPARE(Widget_MainView::iconOf(soundButton), QStringLiteral("playback-sound_off"));
    QVERIFY(!page.soundAllState());
}

// The icon names what a click will do, not the present state: "hide" while the tree is shown and
// "show" once it is gone.
void TestMainView::treeShowsAndHides()
{
    Widget_MainView page;
    page.show();
    QPushButton *narrow = page.showHideButton();
    QCOMPARE(Widget_MainView::iconOf(narrow), QStringLiteral("hide"));
    narrow->click();
    QVERIFY(page.tree()->isHidden());
    QCOMPARE(Widget_MainView::iconOf(narrow), QStringLiteral("show"));
    narrow->click();
    QVERIFY(!page.tree()->isHidden());
    QCOMPARE(Widget_MainView::iconOf(narrow), QStringLiteral("hide"));
}

void TestMainView::stopAllStopsBothSwitchings()
{
    Widget_MainView page;
    ScreenSwitchCtrlMenu *menu = page.switchMenu();
    QCOMPARE(menu->parent(), &page);
    // The page's own interval and the global one get different values, 2 and 4, so the last check
    // can tell which of them was stored.
    menu->soleSlider()->setValue(2);
    menu->soleApplyButton()->click();
    menu->globalSlider()->setValue(4);
    menu->globalApplyButton()->click();
    QVERIFY(menu->isRunning());
    QVERIFY(ScreenSwitchCtrlMenu::globalOn());
    QVERIFY(Settings::instance()->switchOn.value());
    page.screen()->frames().at(0)->setChannel(five->channel(0));
    page.doStopAllClicked();
    QVERIFY(page.screen()->isAllFree());
    QVERIFY(!menu->isRunning());
    QVERIFY(!ScreenSwitchCtrlMenu::globalOn());
    QVERIFY(!Settings::instance()->switchOn.value());
    // Stopping turns the switching off but keeps its interval, so the user's 4 is still there the
    // next time.
    QCOMPARE(Settings::instance()->switchInterval.value(), 4);
}

void TestMainView::statusSavedAndRestored()
{
    MainviewStatus saved;
    {
        // The inner block destroys the first page before the second one restores, so the two do
        // not hold the same channels at once.
        Widget_MainView page;
        ScreenSwitchCtrlMenu *menu = page.switchMenu();
        menu->soleSlider()->setValue(3);
        menu->soleApplyButton()->click();
        page.switchScreenLayout(SixteenWindows);
        // Windows 3 and 9 leave gaps on purpose: a restore that filled the grid from the front
        // would give 0 and 1 and fail.
        page.screen()->frames().at(3)->setChannel(dvr->channel(0));
        page.screen()->frames().at(9)->setChannel(dvr->channel(3));
        page.screen()->setSelectedVideo(page.screen()->frames().at(9));
        page.screen()->maxmizeOrRestoreVideo();
        QVERIFY(page.screen()->isEnlarged());
        page.getStatus(saved);
    }
    // Goes through the variant form in both directions, so a field missing from either conversion
    // is caught here and not only in the restored page.
    const MainviewStatus read = MainviewStatus::fromVariant(saved.toVariant());
    QCOMPARE(read.screenIndex, SixteenWindows);
    QCOMPARE(read.autoSwitchInterval, 3);
    QVERIFY(read.autoSwitchIndependent && read.autoSwitchIsOn);
    Widget_MainView page;
    page.show();
    page.restoreStatus(read);
    QCOMPARE(page.currentLayout(), SixteenWindows);
    QVERIFY(page.switchMenu()->isRunning());
    QCOMPARE(page.switchMenu()->status().interval, 3);
    // Polled, because the windows need not all be filled when restoreStatus() returns.
    QTRY_COMPARE(boundFrames(*page.screen()), (QList<int>{3, 9}));
    QVERIFY(page.screen()->isEnlarged());
    QCOMPARE(page.screen()->selectedVideo(), page.screen()->frames().at(9));
    QTRY_VERIFY(getPreviewVideo(dvr->channel(0))->isPlaying());
    QVERIFY(getPreviewVideo(dvr->channel(3))->isPlaying());
}

// Each damaged value is replaced or dropped by itself. Layout and interval both fall back to 1,
// and the good entry for window 2 has to survive in every row.
void TestMainView::damagedStatusRestoresWhatIsValid_data()
{
    QTest::addColumn<QVariantMap>("file");
    QTest::addColumn<int>("layout");
    QTest::addColumn<int>("interval");
    QTest::addColumn<QList<int>>("bound");
    const QVariantMap good{{"groupChannelID", 1002}, {"videoIndex", 2}};
    // 18 is one past 17, the highest index that layoutForWindows() expects.
    QTest::newRow("layout beyond the catalogue is the default, the window kept")
        << QVariantMap{{"screenIndex", 18}, {"streams", QVariantList{good}}} << 1 << 1
        << QList<int>{2};
    QTest::newRow("layout that is no number, interval 9")
        << QVariantMap{{"screenIndex", "many"}, {"autoSwitchInterval", 9},
                       {"streams", QVariantList{good}}}
        << 1 << 1 << QList<int>{2};
    // Here the layout 10 and the interval 3 are valid and must be kept: a torn stream entry costs
    // only itself, not the rest of the status.
    QTest::newRow("a torn entry beside a good one")
        << QVariantMap{{"screenIndex", 10},
                       {"autoSwitchInterval", 3},
                       {"streams", QVariantList{QVariantMap{{"groupChannelID", "x"}}, good}}}
        << 10 << 3 << QList<int>{2};
    QTest::newRow("a window beyond the grid is dropped")
        << QVariantMap{{"streams", QVariantList{QVariantMap{{"groupChannelID", 1001},
                                                            {"videoIndex", 500}},
                                                good}}}
        << 1 << 1 << QList<int>{2};
}

void TestMainView::damagedStatusRestoresWhatIsValid()
{
    QFETCH(QVariantMap, file);
    QFETCH(int, layout);
    QFETCH(int, interval);
    QFETCH(QList<int>, bound);
    const MainviewStatus status = MainviewStatus::fromVariant(file);
    // The interval is already corrected while the status is read. The layout is checked only on
    // the page, after the restore.
    QCOMPARE(status.autoSwitchInterval, interval);
    Widget_MainView page;
    page.restoreStatus(status);
    QCOMPARE(page.currentLayout(), layout);
    QTRY_COMPARE(boundFrames(*page.screen()), bound);
}

OCELLUS_TEST_MAIN(TestMainView)

#include "tst_mainview.moc"
