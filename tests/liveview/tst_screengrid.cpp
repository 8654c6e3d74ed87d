// The screen grid: layouts and pages, enlarging, full screen, status save
// and restore (also of damaged files), opening channels, devices and groups
// with their refusals and the password gate, the relay limit, frames
// swapping, device reports through the view interface and refused drops.

#include "gridharness.h"

#include "liveview/griddevice.h"
#include "liveview/grouptreedrag.h"
#include "liveview/mainviewstatus.h"
#include "liveview/previewregistry.h"
#include "localrecord/lulocaldiskinfo.h"

#include "accounts/widget_changepwd.h"
#include "data/luclock.h"
#include "device/deviceviews.h"
#include "support/dbfixture.h"
#include "support/testhome.h"
#include "widgets/dialog_base.h"

#include <QMimeData>
#include <QSignalSpy>
#include <QThread>

#include <cstring>

using namespace grid;

namespace {

// Seconds of the relay limit pass as milliseconds.
class SteppedClock : public LUClock
{
public:
    int timerInterval(qint64 wallMs) const override { return int(wallMs / 1000); }
};

// A real double click: press and release, then the double click.
void doubleClick(QWidget *w)
{
    QTest::mouseClick(w, Qt::LeftButton);
    QTest::mouseDClick(w, Qt::LeftButton);
}

QString pageText(int page, int pages)
{
    return languageText(580).arg(page).arg(pages);
}

} // namespace

class TestScreenGrid : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void layoutMakesItsFramesAndPageText();
    void paging_data();
    void paging();
    void emptiedLastPageGoesBack();
    void doubleClickEnlargesAndRestores();
    void escapeTogglesFullScreen();
    void statusSavedAndRestored();
    void damagedStatus_data();
    void damagedStatus();
    void damagedStatusNeverGrowsTheGrid();
    void openChannel_data();
    void openChannel();
    void openChannelMovesFromAnotherScreen();
    void openChannelsAsksForALayout_data();
    void openChannelsAsksForALayout();
    void windowLimit_data();
    void windowLimit();
    void offlineDeviceRefused();
    void deviceWithOneOfflineChannel();
    void passwordGate_data();
    void passwordGate();
    void reopenKeepsIdsOnce();
    void relayLimitOnASteppedClock();
    void swapOnOneScreenKeepsStreams();
    void swapAcrossScreensRestartsBoth();
    void fullDiskStopsManualRecords();
    void shownChannelsReachDevicesThatAsk();
    void deviceReportsReachTheGrid();
    void dropsWithoutOurTreeRefused_data();
    void dropsWithoutOurTreeRefused();
    void gridDiesWithPlayingFrames();

private:
    DevsimFixture devsim;
    TestSessions sessions;
    LUGroupsModel *groups = nullptr;
    LUGroup *group = nullptr;
    std::unique_ptr<GridDevice> dvr;
    std::unique_ptr<GridDevice> wide; // offline stand-in, 70 channels
    std::unique_ptr<GridDevice> told; // asks for the shown channels (command 402)
    // The data blocks of command 402 that a device of the emulator received.
    QList<QByteArray> shownNotices(const QString &device);
};

QList<QByteArray> TestScreenGrid::shownNotices(const QString &device)
{
    QList<QByteArray> blocks;
    const QJsonObject reply = devsim.command({{"cmd", "remoteLog"}, {"device", device}});
    for (const QJsonValue &entry : reply.value("commands").toArray())
        if (entry.toObject().value("command").toInt() == 402)
            blocks.append(QByteArray::fromBase64(entry.toObject().value("data").toString().toLatin1()));
    return blocks;
}

void TestScreenGrid::initTestCase()
{
    ClientDb::setUp();
    // A recorder that asks to be told which of its channels a page shows.
    const QJsonArray users{QJsonObject{{"name", "admin"}, {"password", FleetPassword}}};
    const QString error = startFleet(
        &devsim, {DevsimFixture::device("told", "dvr", {}, {},
                                        {{"users", users},
                                         {"channels", 8},
                                         {"infoBytes", QJsonObject{{"220", 1}}}})});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    PaneSessions::install(&sessions);
    groups = startModels(this);
    group = groups->addGroup(QStringLiteral("g1"));
    QVERIFY(group);
    dvr = std::make_unique<GridDevice>(&sessions, group, devsim.port("dvr"), 1, 4);
    wide = std::make_unique<GridDevice>(&sessions, group, 0, 3, 70);
    told = std::make_unique<GridDevice>(&sessions, groups->addGroup(QStringLiteral("g2")),
                                        devsim.port("told"), 4, 8);
    QVERIFY(dvr->online() && told->online());
}

void TestScreenGrid::cleanupTestCase()
{
    dvr.reset();
    wide.reset();
    told.reset();
    PaneSessions::install(nullptr);
    Service::setCurUser(nullptr);
    DevCleanup();
}

void TestScreenGrid::init()
{
    Settings::instance()->clearEditionFlags();
    Settings::instance()->multipleSounds.setValue(false);
    Settings::instance()->autoOpenSound.setValue(false);
    Settings::instance()->liveViewStatus.setValue(true);
}

void TestScreenGrid::cleanup()
{
    closeToasts();
    Dialog_Base::setExecHook({});
    LUClock::setInstance(nullptr);
    for (GridDevice *d : {dvr.get(), wide.get()}) {
        d->device.relayMode = false;
        d->device.askNewPassword = false;
        d->device.setLoginState(LUDevice::Online);
        for (LUGroupChannel *c : d->groupDevice->channels()) {
            c->setPreviewState(d == dvr.get() ? LUGroupChannel::Idle : LUGroupChannel::Open,
                               false);
            c->StreamType = 1;
        }
    }
}

void TestScreenGrid::layoutMakesItsFramesAndPageText()
{
    QStackedWidget stack;
    LUVideoScreen screen;
    stack.addWidget(&screen);
    QSignalSpy pages(&screen, &LUVideoScreen::updatePageInfoRequest);
    screen.setLayout(*LUVideoScreenLayoutManager::instance()->layoutAt(SixteenWindows));
    QCOMPARE(screen.frames().size(), 16);
    QVERIFY(!pages.isEmpty());
    QCOMPARE(pages.last().at(0).toString(), pageText(1, 1));
    stack.removeWidget(&screen);
}

void TestScreenGrid::paging_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("text");
    // Channels in frames 0 and 20 of the 16-window layout: two pages.
    QTest::newRow("forward to the second page") << 0 << true << 16 << pageText(2, 2);
    QTest::newRow("forward past the last used page wraps") << 16 << true << 0 << pageText(1, 2);
    QTest::newRow("back from the first page goes to the last") << 0 << false << 16
                                                               << pageText(2, 2);
    QTest::newRow("back from the second page") << 16 << false << 0 << pageText(1, 2);
}

void TestScreenGrid::paging()
{
    QFETCH(int, from);
    QFETCH(bool, forward);
    QFETCH(int, expected);
    QFETCH(QString, text);
    ShownGrid g(SixteenWindows);
    g.screen.goToPage(1);
    g.frame(20)->setChannel(wide->channel(20));
    g.frame(0)->setChannel(wide->channel(0));
    g.screen.goToPage(from / 16);
    QSignalSpy pages(&g.screen, &LUVideoScreen::updatePageInfoRequest);
    forward ? g.screen.nextScreenPage() : g.screen.lastScreenPage();
    QCOMPARE(g.screen.firstShownWindow(), expected);
    QVERIFY(g.frame(expected)->isVisible());
    QVERIFY(!g.frame(expected == 0 ? 16 : 0)->isVisible());
    QCOMPARE(pages.last().at(0).toString(), text);
}

void TestScreenGrid::emptiedLastPageGoesBack()
{
    ShownGrid g(SixteenWindows);
    g.screen.goToPage(1);
    g.frame(20)->setChannel(wide->channel(20));
    g.frame(3)->setChannel(wide->channel(3));
    g.screen.goToPage(1);
    g.frame(20)->stopPreview();
    QCOMPARE(g.screen.firstShownWindow(), 0);
    QCOMPARE(g.screen.selectedVideo(), g.frame(3));
}

void TestScreenGrid::doubleClickEnlargesAndRestores()
{
    ShownGrid g(SixteenWindows);
    g.frame(5)->setChannel(wide->channel(5));
    doubleClick(g.frame(2));
    QVERIFY2(!g.screen.isEnlarged(), "a free window does not enlarge");

    doubleClick(g.frame(5));
    QVERIFY(g.screen.isEnlarged());
    QCOMPARE(g.screen.firstShownWindow(), 5);
    QVERIFY(g.frame(5)->isVisible());
    QVERIFY(!g.frame(4)->isVisible());

    doubleClick(g.frame(5));
    QVERIFY(!g.screen.isEnlarged());
    QCOMPARE(g.screen.firstShownWindow(), 0);
    QVERIFY(g.frame(4)->isVisible());

    g.setLayout(OneWindow);
    g.frame(0)->setChannel(wide->channel(0));
    doubleClick(g.frame(0));
    QCOMPARE(g.screen.layoutInForce(), g.screen.chosenLayout());
}

void TestScreenGrid::escapeTogglesFullScreen()
{
    ShownGrid g(FourWindows);
    g.screen.setFocus();
    QTest::keyClick(&g.screen, Qt::Key_Escape);
    QVERIFY(g.screen.isFullScreen());
    QCOMPARE(g.screen.parentWidget(), nullptr);
    QTest::keyClick(&g.screen, Qt::Key_Escape);
    QVERIFY(!g.screen.isFullScreen());
    QCOMPARE(g.screen.parentWidget(), &g.stack);
}

void TestScreenGrid::statusSavedAndRestored()
{
    MainviewStatus saved;
    {
        ShownGrid g(FourWindows);
        g.screen.goToPage(1);
        g.frame(7)->setChannel(wide->channel(7));
        g.frame(2)->setChannel(wide->channel(2));
        g.screen.setSelectedVideo(g.frame(7));
        g.screen.maxmizeOrRestoreVideo();
        QVERIFY(g.screen.isEnlarged());
        g.screen.getStatus(saved);
    }
    QCOMPARE(saved.streams.size(), 2);
    const MainviewStatus read = MainviewStatus::fromVariant(saved.toVariant());

    ShownGrid g(FourWindows);
    g.screen.restoreStatus(read);
    QTRY_COMPARE(g.screen.getOpenedVideoCount(), 2);
    QCOMPARE(g.frame(7)->channel(), wide->channel(7));
    QCOMPARE(g.frame(2)->channel(), wide->channel(2));
    QCOMPARE(g.screen.selectedVideo(), g.frame(7));
    QVERIFY(g.screen.isEnlarged());
    QCOMPARE(g.screen.firstShownWindow(), 7);
}

void TestScreenGrid::damagedStatus_data()
{
    QTest::addColumn<QVariantMap>("file");
    QTest::addColumn<int>("begin");
    QTest::addColumn<QList<int>>("windows");
    QTest::addColumn<QList<int>>("selected");
    auto stream = [](const QVariant &id, const QVariant &index, const QVariant &selected = "false",
                     const QVariant &sound = "false") {
        return QVariantMap{{"groupChannelID", id},
                           {"videoIndex", index},
                           {"isCurSelected", selected},
                           {"isSoundOn", sound}};
    };
    auto file = [](const QVariant &begin, const QVariantList &streams) {
        return QVariantMap{{"screenBeginIndex", begin}, {"isScreenEnlarge", "false"},
                           {"streams", streams}};
    };
    QTest::newRow("window 127 is the last one") << file(0, {stream(3001, 127)}) << 0
                                                << QList<int>{127} << QList<int>{};
    QTest::newRow("window 128 is beyond the grid") << file(0, {stream(3001, 128)}) << 0
                                                   << QList<int>{} << QList<int>{};
    QTest::newRow("negative window") << file(0, {stream(3001, -1)}) << 0 << QList<int>{}
                                     << QList<int>{};
    QTest::newRow("window as text") << file(0, {stream(3001, "two")}) << 0 << QList<int>{}
                                    << QList<int>{};
    QTest::newRow("channel ID as text") << file(0, {stream("x", 1)}) << 0 << QList<int>{}
                                        << QList<int>{};
    QTest::newRow("flag that is no flag") << file(0, {stream(3001, 1, "maybe")}) << 0
                                          << QList<int>{} << QList<int>{};
    QTest::newRow("first window beyond the grid") << file(4000, {stream(3001, 1)}) << 0
                                                  << QList<int>{1} << QList<int>{};
    QTest::newRow("first window as text") << file("x", {stream(3001, 1)}) << 0 << QList<int>{1}
                                          << QList<int>{};
    QTest::newRow("two channels in one window: the first stays")
        << file(0, {stream(3001, 1), stream(3002, 1)}) << 0 << QList<int>{1} << QList<int>{};
    QTest::newRow("one channel in two windows: the first stays")
        << file(0, {stream(3001, 1), stream(3001, 2)}) << 0 << QList<int>{1} << QList<int>{};
    QTest::newRow("two selections: the first stands")
        << file(0, {stream(3001, 1, "true"), stream(3002, 2, "true")}) << 0 << QList<int>{1, 2}
        << QList<int>{1};
    QTest::newRow("bad entries beside good ones")
        << file(4, {stream(3001, 300), stream(3002, 5, true), QVariant(7)}) << 4
        << QList<int>{5} << QList<int>{5};
}

void TestScreenGrid::damagedStatus()
{
    QFETCH(QVariantMap, file);
    QFETCH(int, begin);
    QFETCH(QList<int>, windows);
    QFETCH(QList<int>, selected);
    const MainviewStatus status = MainviewStatus::fromVariant(file);
    QCOMPARE(status.screenBeginIndex, begin);
    QList<int> got, gotSelected;
    for (const StreamStatus &s : status.streams) {
        got << s.videoIndex;
        if (s.isCurSelected)
            gotSelected << s.videoIndex;
    }
    QCOMPARE(got, windows);
    QCOMPARE(gotSelected, selected);
}

// A status built in memory skips the file's checks; the grid still keeps
// to its 128 windows.
void TestScreenGrid::damagedStatusNeverGrowsTheGrid()
{
    MainviewStatus status;
    status.screenBeginIndex = 9999;
    status.streams = {{wide->channel(1)->ID, 500, true, false},
                      {wide->channel(2)->ID, 6, false, false}};
    ShownGrid g(FourWindows);
    g.screen.restoreStatus(status);
    g.screen.doRestorePreview();
    QVERIFY(g.screen.frames().size() <= LUVideoScreen::MaxFrames);
    QCOMPARE(boundFrames(g.screen), QList<int>{6});
    QVERIFY(g.screen.firstShownWindow() < LUVideoScreen::MaxFrames);
}

void TestScreenGrid::openChannel_data()
{
    QTest::addColumn<QList<int>>("busy");
    QTest::addColumn<int>("selected"); // -1 none
    QTest::addColumn<int>("target");
    QTest::newRow("into the selected frame, replacing its channel") << QList<int>{0, 1} << 1 << 1;
    QTest::newRow("no selection: the first free frame") << QList<int>{0, 1} << -1 << 2;
    QTest::newRow("no selection, all busy: the last frame") << QList<int>{0, 1, 2, 3} << -1 << 3;
}

void TestScreenGrid::openChannel()
{
    QFETCH(QList<int>, busy);
    QFETCH(int, selected);
    QFETCH(int, target);
    ShownGrid g(FourWindows);
    for (int w : busy)
        g.frame(w)->setChannel(wide->channel(w));
    if (selected >= 0)
        g.screen.setSelectedVideo(g.frame(selected));
    else
        g.screen.setSelectedVideo(nullptr);
    g.screen.openChannel(wide->channel(30));
    QCOMPARE(g.frame(target)->channel(), wide->channel(30));
    QCOMPARE(g.screen.selectedVideo(), g.frame(target));
    QCOMPARE(g.screen.getOpenedVideoCount(), busy.contains(target) ? busy.size() : busy.size() + 1);
}

void TestScreenGrid::openChannelMovesFromAnotherScreen()
{
    ShownGrid a(FourWindows), b(FourWindows);
    a.screen.openChannel(dvr->channel(0));
    QCOMPARE(a.frame(0)->channel(), dvr->channel(0));
    QTRY_VERIFY(a.frame(0)->pane()->isPlaying());
    b.screen.openChannel(dvr->channel(0));
    QCOMPARE(b.frame(0)->channel(), dvr->channel(0));
    QCOMPARE(a.frame(0)->channel(), nullptr);
    QCOMPARE(getPreviewVideo(dvr->channel(0)), b.frame(0)->pane());
    QTRY_VERIFY(b.frame(0)->pane()->isPlaying());
}

void TestScreenGrid::openChannelsAsksForALayout_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("layoutIndex");
    QTest::addColumn<int>("asked");
    QTest::newRow("10 channels in 4 windows make 10 frames") << 10 << -1 << 10;
    QTest::newRow("8 windows become 9") << 8 << -1 << 9;
    QTest::newRow("layout index caps the request") << 10 << FourWindows << 4;
    QTest::newRow("layout index out of range is ignored") << 5 << 99 << 5;
}

void TestScreenGrid::openChannelsAsksForALayout()
{
    QFETCH(int, channels);
    QFETCH(int, layoutIndex);
    QFETCH(int, asked);
    ShownGrid g(FourWindows);
    QSignalSpy layouts(&g.screen, &LUVideoScreen::ChangeScreenLayoutRequest);
    const QList<LUGroupChannel *> list = wide->groupDevice->channels().mid(0, channels);
    g.screen.openChannels(list, layoutIndex);
    QList<int> expected;
    for (int i = 0; i < channels; ++i)
        expected << i;
    QCOMPARE(boundFrames(g.screen), expected);
    QCOMPARE(layouts.size(), 1);
    QCOMPARE(layouts.first().at(0).toInt(), asked);
}

void TestScreenGrid::windowLimit_data()
{
    QTest::addColumn<bool>("wideEdition");
    QTest::addColumn<int>("bound");
    QTest::newRow("64 windows without edition flag 8") << false << 64;
    QTest::newRow("up to 128 with it") << true << 70;
}

void TestScreenGrid::windowLimit()
{
    QFETCH(bool, wideEdition);
    QFETCH(int, bound);
    Settings::instance()->setEditionFlag(8, wideEdition);
    ShownGrid g(SixtyFourWindows);
    g.screen.openChannels(wide->groupDevice->channels());
    QCOMPARE(g.screen.getOpenedVideoCount(), bound);
    QCOMPARE(getPreviewVideo(wide->channel(64)) != nullptr, wideEdition);
}

void TestScreenGrid::offlineDeviceRefused()
{
    ShownGrid g(FourWindows);
    wide->device.setLoginState(LUDevice::Offline);
    g.screen.openDeviceRequest(wide->groupDevice, {});
    QVERIFY(toasted(579));
    QCOMPARE(g.screen.getOpenedVideoCount(), 0);
}

void TestScreenGrid::deviceWithOneOfflineChannel()
{
    ShownGrid g(FourWindows);
    dvr->channel(1)->setPreviewState(LUGroupChannel::Offline, false);
    g.screen.openDeviceRequest(dvr->groupDevice, {});
    QCOMPARE(toasts(), QStringList{languageText(576) + dvr->channel(1)->Name
                                   + QStringLiteral(" Channel offline!")});
    QCOMPARE(g.screen.getOpenedVideoCount(), 3);
    QCOMPARE(getPreviewVideo(dvr->channel(1)), nullptr);
    QTRY_VERIFY(getPreviewVideo(dvr->channel(2))->isPlaying());
}

void TestScreenGrid::passwordGate_data()
{
    QTest::addColumn<bool>("changed");
    QTest::addColumn<int>("toast");
    QTest::newRow("password changed") << true << 574;
    QTest::newRow("dialog cancelled") << false << 575;
}

void TestScreenGrid::passwordGate()
{
    QFETCH(bool, changed);
    QFETCH(int, toast);
    ShownGrid g(FourWindows);
    wide->device.askNewPassword = true;
    int asked = 0;
    Dialog_Base::setExecHook([&](Dialog_Base *dialog) {
        ++asked;
        auto *content = qobject_cast<Widget_ChangePwd *>(dialog->contentWidget());
        if (!content)
            return int(RESULT_CANCEL);
        if (!changed) {
            content->OnCancel();
            return int(RESULT_CANCEL);
        }
        emit content->doneRequest(RESULT_ACCEPTED, new LUDevice);
        return int(RESULT_ACCEPTED);
    });
    LUGroup only(QStringLiteral("gate"), 0, nullptr);
    only.groupDevices().append(wide->groupDevice);
    g.screen.openGroupRequest(&only, {});
    only.groupDevices().clear();
    QCOMPARE(asked, 1);
    QVERIFY(toasted(toast));
    QCOMPARE(g.screen.getOpenedVideoCount(), 0);
}

void TestScreenGrid::reopenKeepsIdsOnce()
{
    ShownGrid g(FourWindows);
    g.frame(0)->setChannel(wide->channel(0));
    g.frame(1)->setChannel(wide->channel(1));
    g.screen.MutexStopAllPreview();
    g.frame(0)->setChannel(wide->channel(0));
    g.screen.MutexStopAllPreview();
    QCOMPARE(g.screen.channelsToReopen(),
             (QList<qint64>{wide->channel(0)->ID, wide->channel(1)->ID}));
    g.screen.restoreOpenChannels(-1);
    QCOMPARE(g.screen.getOpenedVideoCount(), 2);
    QVERIFY(g.screen.channelsToReopen().isEmpty());
}

void TestScreenGrid::relayLimitOnASteppedClock()
{
    SteppedClock clock;
    LUClock::setInstance(&clock);
    wide->device.relayMode = true;
    ShownGrid g(FourWindows);
    g.screen.setSelectedVideo(nullptr);
    g.screen.openChannel(wide->channel(0));
    g.screen.setSelectedVideo(nullptr);
    g.screen.openChannel(dvr->channel(3));
    QVERIFY(g.screen.relayTimer()->isActive());
    QCOMPARE(g.screen.relayTimer()->interval(), LUVideoScreen::RelayLimitMs / 1000);
    QTRY_COMPARE(g.frame(0)->channel(), nullptr);
    QCOMPARE(g.frame(1)->channel(), dvr->channel(3));
    // One toast per channel of the relay device, shown or not.
    QCOMPARE(toasts().count(QStringLiteral("Connection time's up.Please reconnect.")),
             wide->groupDevice->channels().size());
}

void TestScreenGrid::swapOnOneScreenKeepsStreams()
{
    ShownGrid g(FourWindows);
    PreviewVideoFrame *first = g.frame(0);
    PreviewVideoFrame *second = g.frame(1);
    first->setChannel(dvr->channel(0));
    second->setChannel(dvr->channel(1));
    QTRY_VERIFY(first->pane()->isPlaying() && second->pane()->isPlaying());
    PlayHandle *a = first->pane()->playHandle();
    PlayHandle *b = second->pane()->playHandle();
    g.screen.doSwitchVideoFrame(first, second);
    QCOMPARE(g.frame(0), second);
    QCOMPARE(g.frame(1), first);
    QCOMPARE(first->pane()->playHandle(), a);
    QCOMPARE(second->pane()->playHandle(), b);
    QCOMPARE(first->channel(), dvr->channel(0));
}

void TestScreenGrid::swapAcrossScreensRestartsBoth()
{
    ShownGrid one(FourWindows), two(FourWindows);
    one.frame(0)->setChannel(dvr->channel(0));
    two.frame(0)->setChannel(dvr->channel(1));
    QTRY_VERIFY(one.frame(0)->pane()->isPlaying() && two.frame(0)->pane()->isPlaying());
    two.screen.doSwitchVideoFrame(one.frame(0), two.frame(0));
    QCOMPARE(one.frame(0)->channel(), dvr->channel(1));
    QCOMPARE(two.frame(0)->channel(), dvr->channel(0));
    QTRY_VERIFY(one.frame(0)->pane()->isPlaying() && two.frame(0)->pane()->isPlaying());
}

void TestScreenGrid::fullDiskStopsManualRecords()
{
    ShownGrid g(FourWindows);
    g.frame(0)->setChannel(dvr->channel(0));
    g.frame(1)->setChannel(dvr->channel(1));
    QTRY_VERIFY(g.frame(0)->pane()->isPlaying() && g.frame(1)->pane()->isPlaying());
    // A record starts once the stream has a time.
    QTRY_VERIFY_WITH_TIMEOUT((g.frame(0)->record(), g.frame(0)->pane()->isRecording()), 8000);
    const QString path = g.frame(0)->pane()->recordPath();
    // The watcher runs in a thread of its own; its request arrives queued.
    QThread watcher;
    LULocalDiskInfo *disks = LULocalDiskInfo::instance();
    disks->moveToThread(&watcher);
    watcher.start();
    const auto back = qScopeGuard([&] {
        QMetaObject::invokeMethod(disks, [disks] { disks->moveToThread(qApp->thread()); },
                                  Qt::BlockingQueuedConnection);
        watcher.quit();
        watcher.wait();
        QFile::remove(path);
    });
    QMetaObject::invokeMethod(disks, [disks] { emit disks->stopRecordRequest(QStringLiteral("/")); });
    QTRY_VERIFY(!g.frame(0)->pane()->isRecording());
    QVERIFY(!g.frame(1)->pane()->isRecording()); // not toggled into recording
    QVERIFY(g.frame(0)->pane()->isPlaying());
}

void TestScreenGrid::shownChannelsReachDevicesThatAsk()
{
    ShownGrid g(FourWindows);
    g.frame(0)->setChannel(told->channel(2));
    g.frame(1)->setChannel(dvr->channel(1));
    g.frame(2)->setChannel(told->channel(5));
    const qsizetype before = shownNotices(QStringLiteral("told")).size();
    g.screen.restoreLayout();
    // One block per device of the page: its size, the mask of its shown
    // channels, zeros; a device that did not ask hears nothing.
    QTRY_COMPARE(shownNotices(QStringLiteral("told")).size(), before + 1);
    QByteArray expected(36, '\0');
    const quint32 words[2] = {36, (1u << 2) | (1u << 5)};
    std::memcpy(expected.data(), words, sizeof words);
    QCOMPARE(shownNotices(QStringLiteral("told")).last(), expected);
    QVERIFY(shownNotices(QStringLiteral("dvr")).isEmpty());
}

void TestScreenGrid::deviceReportsReachTheGrid()
{
    ShownGrid g(FourWindows);
    dvr->channel(0)->StreamType = 0;
    g.frame(0)->setChannel(dvr->channel(0));
    g.frame(1)->setChannel(dvr->channel(1));
    g.frame(2)->setChannel(wide->channel(2));
    QTRY_VERIFY(g.frame(0)->pane()->isPlaying() && g.frame(1)->pane()->isPlaying());
    QCOMPARE(g.frame(0)->pane()->streamType(), 0);

    // Notice 306: main streams stop, the sub stream plays on.
    for (DeviceView *view : DeviceViews::ofKind(DeviceView::Kind::LiveView))
        view->stopMainStream(&dvr->device);
    QCOMPARE(g.frame(0)->channel(), nullptr);
    QCOMPARE(g.frame(1)->channel(), dvr->channel(1));
    QVERIFY(g.frame(1)->pane()->isPlaying());

    // A device closed: each of its channels is closed.
    for (LUGroupChannel *channel : dvr->groupDevice->channels())
        for (DeviceView *view : DeviceViews::ofKind(DeviceView::Kind::LiveView))
            view->closeChannel(channel);
    QCOMPARE(boundFrames(g.screen), QList<int>{2});
}

void TestScreenGrid::dropsWithoutOurTreeRefused_data()
{
    QTest::addColumn<QByteArray>("payload");
    grouptreedrag::Item channel;
    channel.kind = LUGroupsModel::ItemChannel;
    channel.id = 3005;
    QTest::newRow("well-formed, but from no tree of ours")
        << QByteArray(reinterpret_cast<const char *>(&channel), sizeof channel);
    QTest::newRow("short payload") << QByteArray("abc");
}

// Drops from another program carry no source object; nothing opens.
void TestScreenGrid::dropsWithoutOurTreeRefused()
{
    QFETCH(QByteArray, payload);
    ShownGrid g(FourWindows);
    QMimeData data;
    data.setData(grouptreedrag::Format, payload);
    const QPointF at = g.frame(1)->geometry().center();
    QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&g.screen, &enter);
    QVERIFY(!enter.isAccepted());
    QDropEvent drop(at, Qt::MoveAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&g.screen, &drop);
    QVERIFY(!drop.isAccepted());
    QCOMPARE(g.screen.getOpenedVideoCount(), 0);
}

// A page closed while its video plays: the frames stop on their way out
// without reaching the grid that is going.
void TestScreenGrid::gridDiesWithPlayingFrames()
{
    auto *screen = new LUVideoScreen;
    screen->setLayout(*LUVideoScreenLayoutManager::instance()->layoutAt(FourWindows));
    screen->resize(640, 480);
    screen->show();
    screen->openChannel(dvr->channel(2));
    QTRY_VERIFY(getPreviewVideo(dvr->channel(2)) && getPreviewVideo(dvr->channel(2))->isPlaying());
    delete screen;
    QCOMPARE(getPreviewVideo(dvr->channel(2)), nullptr);
}

int main(int argc, char **argv)
{
    TestHome home;
    QApplication app(argc, argv);
    TestScreenGrid test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screengrid.moc"
