// The screen grid: layouts and pages, enlarging, full screen, status save
// and restore (also of damaged files), opening channels, devices and groups
// with their refusals and the password gate, the relay limit, frames
// swapping, device reports through the view interface and refused drops.

#include "gridharness.h"

#include "livepreview/griddevice.h"
#include "livepreview/previewregistry.h"
#include "liveview/grouptreedrag.h"
#include "liveview/mainviewstatus.h"
#include "liveview/videocontrolbarmanager.h"
#include "localrecord/lulocaldiskinfo.h"

#include "data/luclock.h"
#include "device/deviceviews.h"
#include "mediaui/widget_changepwd.h"
#include "support/dbfixture.h"
#include "support/testhome.h"
#include "widgets/dialog_base.h"
#include "widgets/tabpage.h"

#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QThread>

#include <cstring>

using namespace grid;

// The session of a device logged in by the test itself: the password
// dialog works on a copy of the device and reaches it only through that.
class LUDeviceTestAccess
{
public:
    // Stores a plain pointer without taking ownership. The session belongs to the login of the
    // gate device, so cleanupTestCase() puts null here before that device is destroyed.
    static void setSession(LUDevice &device, QLUFactory *session) { device.m_session = session; }
};

namespace {

// Points to a list local to the running test, or is null when nothing is collected. It has to be
// null again before that list goes out of scope.
QStringList *capturedLog = nullptr;

// qInstallMessageHandler() takes a plain function without a context argument, which is why the
// target list is a global pointer. While this handler is installed, messages are collected and not
// printed.
void captureLog(QtMsgType, const QMessageLogContext &, const QString &text)
{
    if (capturedLog)
        capturedLog->append(text);
}

// A stand-in for the remote playback page: a page named as that kind that
// plays until it is stopped.
class FakePlaybackPage : public QWidget, public TabPage
{
public:
    explicit FakePlaybackPage(QWidget *window) : QWidget(window)
    {
        // No test hands the page to the grid. The grid has to find it by itself, so the page
        // carries the object name that goes with its kind.
        setObjectName(PageName::of(ViewType::Playback));
    }
    ViewType viewType() const override { return ViewType::Playback; }
    bool isBusy() const override { return playing; }
    // Counts the calls and ends the playing, so a later isBusy() says false, and a page stopped
    // twice shows up as 2.
    void stop() override
    {
        ++stops;
        playing = false;
    }
    bool playing = true;
    int stops = 0;
};

// Compares the whole text and gives null when no entry has it. Some entries change their text with
// the state, such as 565 to 581 during a recording, so look an entry up again after such a change.
QAction *menuEntry(QMenu *menu, const QString &text)
{
    for (QAction *a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

// Seconds of the relay limit pass as milliseconds.
class SteppedClock : public LUClock
{
public:
    // Whole division: a limit of 60000 ms becomes 60 ms, and anything under 1000 ms becomes 0.
    int timerInterval(qint64 wallMs) const override { return int(wallMs / 1000); }
};

// A real double click: press and release, then the double click.
void doubleClick(QWidget *w)
{
    QTest::mouseClick(w, Qt::LeftButton);
    QTest::mouseDClick(w, Qt::LeftButton);
}

// Takes the page counted from 1 first and the number of pages second. Window 16 of a 16-window
// layout starts page 2, so callers pass 2 there and not the index 1.
QString pageText(int page, int pages)
{
    return languageText(580).arg(page).arg(pages);
}

} // namespace

// Most tests build a grid of their own and share four devices: dvr streams from the emulator, wide
// has many channels but no server, told listens for the shown channels, and gate has accounts that
// can be rewritten. Channels go into windows directly or through the screen's open calls, and the
// result is read from the windows, the preview registry, the toasts or the emulator. cleanup()
// resets dvr and wide, as their states would otherwise carry over.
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
    void newPasswordWrittenToTheDevice_data();
    void newPasswordWrittenToTheDevice();
    void contextMenuEntries_data();
    void contextMenuEntries();
    void contextMenuReachesItsSlots();
    void playbackStoppedBeforeAnOpening_data();
    void playbackStoppedBeforeAnOpening();

private:
    DevsimFixture devsim;
    // Declared before the devices, which hold its address, so it is destroyed after them.
    TestSessions sessions;
    LUGroupsModel *groups = nullptr;
    LUGroup *group = nullptr;
    std::unique_ptr<GridDevice> dvr;
    std::unique_ptr<GridDevice> wide; // offline stand-in, 70 channels
    std::unique_ptr<GridDevice> told; // asks for the shown channels (command 402)
    std::unique_ptr<GridDevice> gate; // two accounts; the password gate writes them
    // The data blocks of command 402 that a device of the emulator received.
    QList<QByteArray> shownNotices(const QString &device);
};

// Filters the emulator's command log and decodes the data from base64. The log grows over all
// tests, so callers compare the count with an earlier one or look at the last block.
QList<QByteArray> TestScreenGrid::shownNotices(const QString &device)
{
    QList<QByteArray> blocks;
    const QJsonObject reply = devsim.command({{"cmd", "remoteLog"}, {"device", device}});
    for (const QJsonValue &entry : reply.value("commands").toArray())
        if (entry.toObject().value("command").toInt() == 402)
            blocks.append(QByteArray::fromBase64(entry.toObject().value("data").toString().toLatin1()));
    return blocks;
}

// The two extra recorders have to be described before the start, because startFleet() takes them
// along with the usual devices. The sessions are installed before the first device is created.
void TestScreenGrid::initTestCase()
{
    ClientDb::setUp();
    // A recorder that asks to be told which of its channels a page shows.
    const QJsonArray users{QJsonObject{{"name", "admin"}, {"password", FleetPassword}}};
    // A second account is needed so that newPasswordWrittenToTheDevice() can show that it stays as
    // it was.
    const QJsonArray twoUsers{QJsonObject{{"name", "admin"}, {"password", FleetPassword}},
                              QJsonObject{{"name", "guest"}, {"password", "gst77"}}};
    const QString error = startFleet(
        &devsim, {DevsimFixture::device("told", "dvr", {}, {},
                                        {{"users", users},
                                         {"channels", 8},
                                         {"infoBytes", QJsonObject{{"220", 1}}}}),
                  DevsimFixture::device("gate", "dvr", {}, {},
                                        {{"users", twoUsers}, {"channels", 1}})});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    PaneSessions::install(&sessions);
    groups = startModels(this);
    group = groups->addGroup(QStringLiteral("g1"));
    QVERIFY(group);
    dvr = std::make_unique<GridDevice>(&sessions, group, devsim.port("dvr"), 1, 4);
    // Port 0 has no emulated device behind it, so wide is left out of the online check below. Its
    // channels can fill windows but deliver no video.
    wide = std::make_unique<GridDevice>(&sessions, group, 0, 3, 70);
    told = std::make_unique<GridDevice>(&sessions, groups->addGroup(QStringLiteral("g2")),
                                        devsim.port("told"), 4, 8);
    gate = std::make_unique<GridDevice>(&sessions, groups->addGroup(QStringLiteral("g3")),
                                        devsim.port("gate"), 5, 1);
    QVERIFY(dvr->online() && told->online() && gate->online());
    // The password dialog needs a session inside the device object itself, so the one from the
    // harness login is lent to it.
    LUDeviceTestAccess::setSession(gate->device, gate->login->session);
}

// The lent session is taken out of the gate device before that device and its login are destroyed,
// so no device object is left holding a dead session.
void TestScreenGrid::cleanupTestCase()
{
    dvr.reset();
    wide.reset();
    told.reset();
    LUDeviceTestAccess::setSession(gate->device, nullptr);
    gate.reset();
    PaneSessions::install(nullptr);
    Service::setCurUser(nullptr);
    DevCleanup();
}

// These settings live in a singleton and would carry over from the test before. Sounds are off and
// the status is kept, unless a test decides otherwise.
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
    // relayLimitOnASteppedClock() installs a clock that lives in its own stack frame, so the
    // pointer must not stay after the test.
    LUClock::setInstance(nullptr);
    loginSuper();
    // Only the two devices that tests change freely are reset here.
    // newPasswordWrittenToTheDevice() puts the gate device back itself.
    for (GridDevice *d : {dvr.get(), wide.get()}) {
        d->device.relayMode = false;
        d->device.askNewPassword = false;
        d->device.setLoginState(LUDevice::Online);
        for (LUGroupChannel *c : d->groupDevice->channels()) {
            // Channels of dvr start idle and open a real stream. Those of wide have no server and
            // are marked as open instead, so that they count as shown; contextMenuEntries() sets
            // one to idle to get the opposite.
            c->setPreviewState(d == dvr.get() ? LUGroupChannel::Idle : LUGroupChannel::Open,
                               false);
            // Type 1 is the sub stream. deviceReportsReachTheGrid() switches one channel to 0, the
            // main stream.
            c->StreamType = 1;
        }
    }
}

void TestScreenGrid::layoutMakesItsFramesAndPageText()
{
    QStackedWidget stack;
    // Declared after the stack, so it is destroyed first. The other way round, the stack would
    // delete a child that is a local variable.
    LUVideoScreen screen;
    stack.addWidget(&screen);
    // Connected before the layout is set, since the page text is sent while setLayout() runs.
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
    // Going on from window 16 would lead to window 32, but no channel sits there. The pages in use
    // end with window 20, so the step goes back to 0.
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
    // The layout starts with windows 0 to 15. Going to the second page first brings in window 20,
    // which the next line fills.
    g.screen.goToPage(1);
    g.frame(20)->setChannel(wide->channel(20));
    g.frame(0)->setChannel(wide->channel(0));
    g.screen.goToPage(from / 16);
    QSignalSpy pages(&g.screen, &LUVideoScreen::updatePageInfoRequest);
    // lastScreenPage() steps back by one page and is not a jump to the last one: from window 16 it
    // goes to 0. Only from the first page does it come round to the last used page.
    forward ? g.screen.nextScreenPage() : g.screen.lastScreenPage();
    QCOMPARE(g.screen.firstShownWindow(), expected);
    QVERIFY(g.frame(expected)->isVisible());
    QVERIFY(!g.frame(expected == 0 ? 16 : 0)->isVisible());
    QCOMPARE(pages.last().at(0).toString(), text);
}

// Window 20 is the only one in use on the second page. Once it is stopped, that page has nothing
// to show, so the grid returns to window 0 and selects window 3, which holds the one channel left.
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

// Follows the three outcomes of a double click: a free window is left alone, a window with a
// channel fills the grid and becomes the first shown one, and a second double click brings the old
// page back.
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

    // One window already fills the grid, so enlarging it must not put another layout in force than
    // the chosen one.
    g.setLayout(OneWindow);
    g.frame(0)->setChannel(wide->channel(0));
    doubleClick(g.frame(0));
    QCOMPARE(g.screen.layoutInForce(), g.screen.chosenLayout());
}

// In full screen the grid becomes a top-level window and has no parent. Leaving it has to return
// the screen to its stack, or it would stay a window of its own beside the page.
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
    // Declared outside the block so that the status outlives the first grid. That grid is gone
    // before the second one starts, so the channels are free when they are restored.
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
    // The status goes through its stored form and back, so a field that toVariant() or
    // fromVariant() loses makes the checks below fail.
    const MainviewStatus read = MainviewStatus::fromVariant(saved.toVariant());

    ShownGrid g(FourWindows);
    g.screen.restoreStatus(read);
    // The test waits here, because the channels need not be in their windows yet when
    // restoreStatus() returns.
    QTRY_COMPARE(g.screen.getOpenedVideoCount(), 2);
    QCOMPARE(g.frame(7)->channel(), wide->channel(7));
    QCOMPARE(g.frame(2)->channel(), wide->channel(2));
    QCOMPARE(g.screen.selectedVideo(), g.frame(7));
    QVERIFY(g.screen.isEnlarged());
    // The enlarged window was number 7, so the restored grid has to begin there and not at window
    // 4, where its page begins.
    QCOMPARE(g.screen.firstShownWindow(), 7);
}

// A bad entry is dropped by itself and a bad first window falls back to 0, while the rest of the
// file is still used. The flags are stored as the texts "true" and "false"; the last row shows
// that a real bool is taken too.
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
    // The grid has 128 windows numbered from 0, so 127 is the highest index that passes.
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
    // Window 300 is out of range and the plain 7 is no entry at all, so both go. Window 5 and the
    // first window 4 are valid and stay.
    QTest::newRow("bad entries beside good ones")
        << file(4, {stream(3001, 300), stream(3002, 5, true), QVariant(7)}) << 4
        << QList<int>{5} << QList<int>{5};
}

// Only the reading of the file is tested, without a grid. The windows are compared in the order of
// the file, which also shows which of two conflicting entries was kept.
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
    // Called directly, so the test need not wait for the restoring as statusSavedAndRestored()
    // does.
    g.screen.doRestorePreview();
    QVERIFY(g.screen.frames().size() <= LUVideoScreen::MaxFrames);
    // Window 500 is dropped. Window 6 is kept although it lies on the second page of a four-window
    // layout, so the grid may grow, but only up to its limit.
    QCOMPARE(boundFrames(g.screen), QList<int>{6});
    QVERIFY(g.screen.firstShownWindow() < LUVideoScreen::MaxFrames);
}

// The target is the selected window even if it is in use. Without a selection it is the first free
// window, and when all are taken it is the last one.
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
    // Replacing a channel keeps the count, filling a free window raises it. With windows 0 and 1
    // in use, target 1 leaves 2 open and target 2 makes it 3.
    QCOMPARE(g.screen.getOpenedVideoCount(), busy.contains(target) ? busy.size() : busy.size() + 1);
}

// A channel sits in one window at a time, even across screens. Opening it in the second grid has
// to empty the window in the first and point the registry at the new pane. The wait for playing
// makes sure that a running stream is moved and not one still starting.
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

// The last column is the value sent with the request: the number of channels, cut to 4 by the
// index of the four-window layout. An index of -1 or 99 names no layout and changes nothing.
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

// The screen only asks for a layout. The signal goes to a spy and nobody answers it, yet the
// channels have to be in windows 0 onward already, also in the row where the request is capped at
// 4.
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

// The device has 70 channels, more than 64 and fewer than 128, so the limit decides the first row
// and the number of channels the second.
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
    // Channel index 64 is the 65th channel, the first one beyond the smaller limit.
    QCOMPARE(getPreviewVideo(wide->channel(64)) != nullptr, wideEdition);
}

// The device state is set to offline after the grid is built, so it is the opening that has to
// check it. cleanup() sets the device online again.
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
    // Comparing the whole list shows that there is exactly one toast, for the offline channel,
    // made up of text 576, the channel's name, a space and text 578.
    QCOMPARE(toasts(), QStringList{languageText(576) + dvr->channel(1)->Name
                                   + u' ' + languageText(578)});
    QCOMPARE(g.screen.getOpenedVideoCount(), 3);
    QCOMPARE(getPreviewVideo(dvr->channel(1)), nullptr);
    // Of the four channels three open. Waiting for channel 2 shows that the opening went on past
    // the offline one and really started a stream.
    QTRY_VERIFY(getPreviewVideo(dvr->channel(2))->isPlaying());
}

// Both outcomes end without an opened channel and differ in the toast only. After a changed
// password the device is not opened in the same go either.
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
        // Reports success in the dialog's name without writing anything, because the wide device
        // has no server whose account could be changed. The real writing is tested in
        // newPasswordWrittenToTheDevice().
        emit content->doneRequest(RESULT_ACCEPTED, new LUDevice);
        return int(RESULT_ACCEPTED);
    });
    // The group lives in this function and only borrows the device, so its list is emptied again
    // before it goes out of scope.
    LUGroup only(QStringLiteral("gate"), 0, nullptr);
    only.groupDevices().append(wide->groupDevice);
    g.screen.openGroupRequest(&only, {});
    only.groupDevices().clear();
    QCOMPARE(asked, 1);
    QVERIFY(toasted(toast));
    QCOMPARE(g.screen.getOpenedVideoCount(), 0);
}

// Channel 0 is stopped twice and channel 1 once, yet each ID may be listed only once. Reopening
// takes both from the list and leaves it empty.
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
    // Installed before anything opens, so that the relay timer gets its interval from this clock.
    // It is a local variable, which cleanup() takes out again.
    SteppedClock clock;
    LUClock::setInstance(&clock);
    wide->device.relayMode = true;
    ShownGrid g(FourWindows);
    g.screen.setSelectedVideo(nullptr);
    g.screen.openChannel(wide->channel(0));
    // openChannel() leaves its window selected, and the next channel would replace the one in it.
    // Clearing the selection sends the second channel to window 1.
    g.screen.setSelectedVideo(nullptr);
    g.screen.openChannel(dvr->channel(3));
    QVERIFY(g.screen.relayTimer()->isActive());
    QCOMPARE(g.screen.relayTimer()->interval(), LUVideoScreen::RelayLimitMs / 1000);
    // The interval is a thousandth of the real limit, so the wait is short. Only the channel of
    // the relay device is closed; dvr has no relay mode and keeps its window.
    QTRY_COMPARE(g.frame(0)->channel(), nullptr);
    QCOMPARE(g.frame(1)->channel(), dvr->channel(3));
    // One toast per channel of the relay device, shown or not.
    QCOMPARE(toasts().count(QStringLiteral("Connection time's up.Please reconnect.")),
             wide->groupDevice->channels().size());
}

// Within one grid the window objects themselves change places and take pane and stream along. The
// object from place 0 is then found at place 1 with the same play handle and the same channel, so
// nothing was restarted.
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

// Between two grids the channels are exchanged and each window has to start its new stream, so the
// test waits for playing once more and does not compare play handles.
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
    // An object can only be pushed to another thread from the thread it lives in. This call is
    // therefore made here, while the way back has to run in the watcher thread.
    disks->moveToThread(&watcher);
    watcher.start();
    // Runs on every exit, also after a failed check. The singleton has to be back in the main
    // thread before the watcher stops, so the call blocks until the move is done; quit and wait
    // follow before the QThread is destroyed.
    const auto back = qScopeGuard([&] {
        QMetaObject::invokeMethod(disks, [disks] { disks->moveToThread(qApp->thread()); },
                                  Qt::BlockingQueuedConnection);
        watcher.quit();
        watcher.wait();
        QFile::remove(path);
    });
    // With disks as context the lambda runs in the watcher thread, so the signal is sent from
    // there and reaches the grid through its event queue. The checks below wait for it.
    QMetaObject::invokeMethod(disks, [disks] { emit disks->stopRecordRequest(QStringLiteral("/")); });
    QTRY_VERIFY(!g.frame(0)->pane()->isRecording());
    QVERIFY(!g.frame(1)->pane()->isRecording()); // not toggled into recording
    QVERIFY(g.frame(0)->pane()->isPlaying());
}

// Channels 2 and 5 of the asking device share a page with a channel of another device, which shows
// that the mask holds only the device's own channels and that the other device is left out.
void TestScreenGrid::shownChannelsReachDevicesThatAsk()
{
    ShownGrid g(FourWindows);
    g.frame(0)->setChannel(told->channel(2));
    g.frame(1)->setChannel(dvr->channel(1));
    g.frame(2)->setChannel(told->channel(5));
    // The log keeps what earlier steps sent, and filling the windows may have added to it, so only
    // the increase after restoreLayout() is judged.
    const qsizetype before = shownNotices(QStringLiteral("told")).size();
    g.screen.restoreLayout();
    // One block per device of the page: its size, the mask of its shown
    // channels, zeros; a device that did not ask hears nothing.
    QTRY_COMPARE(shownNotices(QStringLiteral("told")).size(), before + 1);
    QByteArray expected(36, '\0');
    // The mask for channels 2 and 5 is 4 + 32 = 36. That it equals the block size in the first
    // word is chance, so another choice of channels changes only the second word.
    const quint32 words[2] = {36, (1u << 2) | (1u << 5)};
    std::memcpy(expected.data(), words, sizeof words);
    QCOMPARE(shownNotices(QStringLiteral("told")).last(), expected);
    QVERIFY(shownNotices(QStringLiteral("dvr")).isEmpty());
}

void TestScreenGrid::deviceReportsReachTheGrid()
{
    ShownGrid g(FourWindows);
    // Set before the channel goes into its window, because the stream type is needed when the
    // stream opens. Channel 1 stays on the sub stream as the counterpart.
    dvr->channel(0)->StreamType = 0;
    g.frame(0)->setChannel(dvr->channel(0));
    g.frame(1)->setChannel(dvr->channel(1));
    g.frame(2)->setChannel(wide->channel(2));
    QTRY_VERIFY(g.frame(0)->pane()->isPlaying() && g.frame(1)->pane()->isPlaying());
    QCOMPARE(g.frame(0)->pane()->streamType(), 0);

    // Notice 306: main streams stop, the sub stream plays on.
    for (DeviceView *view : DeviceViews::ofKind(DeviceView::Kind::LiveView))
        view->stopMainStream(&dvr->device);
    // Only window 0 showed a main stream of this device, so it alone is emptied.
    QCOMPARE(g.frame(0)->channel(), nullptr);
    QCOMPARE(g.frame(1)->channel(), dvr->channel(1));
    QVERIFY(g.frame(1)->pane()->isPlaying());

    // A device closed: each of its channels is closed.
    for (LUGroupChannel *channel : dvr->groupDevice->channels())
        for (DeviceView *view : DeviceViews::ofKind(DeviceView::Kind::LiveView))
            view->closeChannel(channel);
    // Window 2 belongs to the wide device, which was not closed, so it has to survive the closing
    // of all dvr channels.
    QCOMPARE(boundFrames(g.screen), QList<int>{2});
}

// The first payload has the right size and a valid kind, so only the missing source tree can be
// the reason for refusing it. The second is too short to be read as an item.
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
    // The middle of a real window, so the position cannot be what makes the grid refuse.
    const QPointF at = g.frame(1)->geometry().center();
    QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&g.screen, &enter);
    QVERIFY(!enter.isAccepted());
    // The drop is sent although the enter event was refused, so the drop handler has to make its
    // own check and cannot rely on the one before.
    QDropEvent drop(at, Qt::MoveAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&g.screen, &drop);
    QVERIFY(!drop.isAccepted());
    QCOMPARE(g.screen.getOpenedVideoCount(), 0);
}

// A page closed while its video plays: the frames stop on their way out
// without reaching the grid that is going.
void TestScreenGrid::gridDiesWithPlayingFrames()
{
    // Created on the heap so that the test itself chooses the moment of deletion, while the video
    // is still playing.
    auto *screen = new LUVideoScreen;
    screen->setLayout(*LUVideoScreenLayoutManager::instance()->layoutAt(FourWindows));
    screen->resize(640, 480);
    screen->show();
    screen->openChannel(dvr->channel(2));
    QTRY_VERIFY(getPreviewVideo(dvr->channel(2)) && getPreviewVideo(dvr->channel(2))->isPlaying());
    delete screen;
    // The registry has to forget the pane with its window; otherwise it would hand out a pointer
    // to a deleted object.
    QCOMPARE(getPreviewVideo(dvr->channel(2)), nullptr);
}

// Tests defined below this function run all the same: Qt Test takes them in the order in which the
// class declares its slots, not in the order of their bodies.
int main(int argc, char **argv)
{
    TestHome home;
    QApplication app(argc, argv);
    TestScreenGrid test;
    return QTest::qExec(&test, argc, argv);
}

// The states tell two kinds of refusal apart. Bad input leaves the dialog at MustChange, while
// accounts that cannot be read end in ChangeFailed; both raise toast 575.
void TestScreenGrid::newPasswordWrittenToTheDevice_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<bool>("session");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("toast");
    QTest::newRow("written into the first account")
        << "482913" << "482913" << true << int(Widget_ChangePwd::Changed) << 574;
    QTest::newRow("confirmation differs")
        << "482913" << "482914" << true << int(Widget_ChangePwd::MustChange) << 575;
    QTest::newRow("empty password") << "" << "" << true << int(Widget_ChangePwd::MustChange)
                                    << 575;
    QTest::newRow("accounts unreadable without a session")
        << "482913" << "482913" << false << int(Widget_ChangePwd::ChangeFailed) << 575;
}

// The gate's dialog reads the device's accounts (parameter 505), puts the
// new password into the first one only, and writes them all back; the
// password itself never reaches the log.
void TestScreenGrid::newPasswordWrittenToTheDevice()
{
    QFETCH(QString, password);
    QFETCH(QString, confirm);
    QFETCH(bool, session);
    QFETCH(int, state);
    QFETCH(int, toast);
    // Sent at the start as well as at the end, because a row that fails returns before the last
    // line and would leave the next one with a changed password.
    const QJsonObject reset{
        {"cmd", "password"}, {"device", "gate"}, {"user", "admin"}, {"password", FleetPassword}};
    QVERIFY(devsim.ok(reset));
    // Reads the account records straight from the emulator, so the comparison does not depend on
    // the client code that writes them.
    auto accounts = [this] {
        QList<QByteArray> records;
        const QJsonObject reply = devsim.command({{"cmd", "param"}, {"device", "gate"}, {"id", 505}});
        for (const QJsonValue &e : reply.value(QStringLiteral("elements")).toArray())
            records << QByteArray::fromBase64(e.toString().toLatin1());
        return records;
    };
    const QList<QByteArray> before = accounts();
    QCOMPARE(before.size(), 2);
    // Without a session the dialog has no way to the device. The session is lent again before the
    // checks, so a failing row cannot leave the device without it.
    if (!session)
        LUDeviceTestAccess::setSession(gate->device, nullptr);
    gate->device.askNewPassword = true;

    ShownGrid g(FourWindows);
    int endState = 0;
    Dialog_Base::setExecHook([&](Dialog_Base *dialog) {
        auto *content = qobject_cast<Widget_ChangePwd *>(dialog->contentWidget());
        if (!content)
            return int(RESULT_CANCEL);
        bool finished = false;
        // OnModifyPwd() reports success through this signal while it is still running, so the flag
        // can be read right after the call.
        connect(content, &Widget_DialogBase::doneRequest, dialog, [&] { finished = true; });
        content->newPasswordEdit()->setText(password);
        content->confirmPasswordEdit()->setText(confirm);
        content->OnModifyPwd();
        // Read before OnCancel(), so it is the state that the attempt itself left behind.
        endState = content->passwordState();
        if (finished)
            return int(RESULT_ACCEPTED);
        content->OnCancel(); // the user gives up after a refusal
        return int(RESULT_CANCEL);
    });
    QStringList logged;
    capturedLog = &logged;
    // Installed just around the opening, with no check in between: a check that returned early
    // would leave the handler active and pointing to a list that is gone.
    const QtMessageHandler previous = qInstallMessageHandler(captureLog);
    LUGroup only(QStringLiteral("gate"), 0, nullptr);
    only.groupDevices().append(gate->groupDevice);
    g.screen.openGroupRequest(&only, {});
    only.groupDevices().clear();
    qInstallMessageHandler(previous);
    capturedLog = nullptr;
    gate->device.askNewPassword = false;
    LUDeviceTestAccess::setSession(gate->device, gate->login->session);

    QCOMPARE(endState, state);
    QVERIFY(toasted(toast));
    QCOMPARE(g.screen.getOpenedVideoCount(), 0);
    // Every string contains the empty one, so the row with the empty password would fail on any
    // log line.
    if (!password.isEmpty())
        for (const QString &line : std::as_const(logged))
            QVERIFY2(!line.contains(password), qPrintable(line));
    const QList<QByteArray> after = accounts();
    QCOMPARE(after.size(), 2);
    // A refusal must not write anything, so both records have to be byte for byte as before.
    if (state != Widget_ChangePwd::Changed) {
        QCOMPARE(after, before);
    } else {
        QByteArray expected = before.at(0);
        // The field is 7 bytes long and filled up with zeros: "482913" has 6 characters and gets
        // one. The rows must not use a password longer than 7 characters.
        const QByteArray field = password.toLatin1() + QByteArray(7 - password.size(), '\0');
        // The new password is expected at two places of the record, at bytes 8 to 14 and 16 to 22.
        // Together with byte 34 these are the only differences allowed in the first record.
        expected.replace(8, 7, field);
        expected.replace(16, 7, field);
        expected[34] = 1;
        QCOMPARE(after.at(0).toHex(), expected.toHex());
        QCOMPARE(after.at(1), before.at(1));
    }
    QVERIFY(devsim.ok(reset));
}

// Stopping needs no more than a channel in the window, so it stays enabled without rights and
// before the channel is shown. Capture, record and PTZ need both the right and the shown state.
void TestScreenGrid::contextMenuEntries_data()
{
    QTest::addColumn<int>("window"); // pressed; -1: beside the windows, none selected
    QTest::addColumn<bool>("channel");
    QTest::addColumn<bool>("shown"); // the channel's state is "shown"
    QTest::addColumn<bool>("rights"); // super user, else an operator without rights
    QTest::addColumn<bool>("stop");
    QTest::addColumn<bool>("tools"); // capture, record and PTZ
    QTest::newRow("nothing selected") << -1 << false << false << true << false << false;
    QTest::newRow("window without a channel") << 2 << false << false << true << false << false;
    QTest::newRow("shown channel, every right") << 1 << true << true << true << true << true;
    QTest::newRow("shown channel, no rights") << 1 << true << true << false << true << false;
    QTest::newRow("channel not shown yet") << 1 << true << false << true << true << false;
}

void TestScreenGrid::contextMenuEntries()
{
    QFETCH(int, window);
    QFETCH(bool, channel);
    QFETCH(bool, shown);
    QFETCH(bool, rights);
    QFETCH(bool, stop);
    QFETCH(bool, tools);
    ShownGrid g(FourWindows);
    // Window 0 has a channel in every row, so a menu that looked at the grid as a whole and not at
    // the selected window would enable the wrong entries.
    g.frame(0)->setChannel(wide->channel(0));
    if (channel)
        g.frame(window)->setChannel(wide->channel(window));
    // Done after the channel is in its window, so the state counts at the moment the menu opens.
    // The rows with a channel use window 1, which is why channel 1 is changed.
    if (!shown)
        wide->channel(1)->setPreviewState(LUGroupChannel::Idle, false);
    if (!rights)
        loginOperator();
    auto *menu = g.screen.findChild<QMenu *>();
    QVERIFY(menu);
    if (window >= 0) {
        QTest::mousePress(g.frame(window), Qt::RightButton);
        QCOMPARE(g.screen.selectedVideo(), g.frame(window));
    } else {
        // Without a selection the press goes to the screen itself, since a press on a window would
        // select it.
        g.screen.setSelectedVideo(nullptr);
        QTest::mousePress(&g.screen, Qt::RightButton);
    }
    // The menu does not open within the press event, so the test has to wait for it.
    QTRY_VERIFY(menu->isVisible());
    // The order the user sees; sound and proportion entries are not offered.
    QStringList texts;
    for (QAction *a : menu->actions())
        if (!a->isSeparator() && a->isVisible())
            texts << a->text();
    QCOMPARE(texts, (QStringList{languageText(563), languageText(564), languageText(565),
                                 languageText(567), languageText(569), languageText(570),
                                 languageText(583)}));
    QCOMPARE(menuEntry(menu, languageText(563))->isEnabled(), stop);
    for (int text : {564, 565, 567})
        QVERIFY2(menuEntry(menu, languageText(text))->isEnabled() == tools,
                 qPrintable(languageText(text)));
    // Paging and full screen concern the grid and not a channel, so they stay enabled in every
    // row, also for a user without rights.
    for (int text : {569, 570, 583})
        QVERIFY(menuEntry(menu, languageText(text))->isEnabled());
    menu->hide();
}

void TestScreenGrid::contextMenuReachesItsSlots()
{
    // Set before the grid is built, and cleared again before the second grid, whose menu has to
    // offer the PTZ entry.
    Settings::instance()->setEditionFlag(18, true);
    {
        ShownGrid g(FourWindows);
        QMenu *menu = g.screen.findChild<QMenu *>();
        QVERIFY2(!menuEntry(menu, languageText(567))->isVisible(), "PTZ hidden under flag 18");
    }
    Settings::instance()->clearEditionFlags();
    ShownGrid g(FourWindows);
    QMenu *menu = g.screen.findChild<QMenu *>();
    // Opens the menu and closes it at once. Opening is what selects the window and brings texts
    // and states up to date, and an action can be triggered while its menu is hidden.
    auto rightClick = [&](int window) {
        QTest::mousePress(g.frame(window), Qt::RightButton);
        QTRY_VERIFY(menu->isVisible());
        menu->hide();
    };
    auto entry = [&](int text) { return menuEntry(menu, languageText(text)); };
    g.frame(0)->setChannel(dvr->channel(0));
    QTRY_VERIFY(getPreviewVideo(dvr->channel(0))->isPlaying());
    g.screen.goToPage(1); // a second page, to page through
    g.frame(4)->setChannel(wide->channel(4));
    g.screen.goToPage(0);
    rightClick(0);

    // A record starts once the stream has a time.
    PreviewVideo *pane = getPreviewVideo(dvr->channel(0));
    // The entry is triggered again on each try until the recording runs. The trying ends with the
    // first success, so a running record is not switched off again.
    QTRY_VERIFY_WITH_TIMEOUT((entry(565)->trigger(), pane->isRecording()), 8000);
    const QString recorded = pane->recordPath();
    // Removes the recorded file also when a later check fails and the test returns early.
    const auto removeRecord = qScopeGuard([&] { QFile::remove(recorded); });
    rightClick(0);
    QVERIFY2(entry(581), "the record entry offers to end the recording");
    entry(581)->trigger();
    QVERIFY(!pane->isRecording());
    // Clears the toasts of the recording, so that the one awaited next can only come from the
    // capture.
    closeToasts();

    rightClick(0);
    entry(564)->trigger();
    QTRY_VERIFY2(!toasts().isEmpty(), "a capture tells where it went, or that it failed");
    QVERIFY(!toasted(1482));

    rightClick(0);
    entry(567)->trigger();
    QVERIFY(g.screen.controlBarManager()->ptzDialog()->isVisible());
    g.screen.controlBarManager()->hidePtzPanel();

    // The second page begins with window 4 in this layout. Entry 570 goes forward to it and entry
    // 569 back to window 0.
    entry(570)->trigger();
    QCOMPARE(g.screen.firstShownWindow(), 4);
    entry(569)->trigger();
    QCOMPARE(g.screen.firstShownWindow(), 0);

    entry(583)->trigger();
    QVERIFY(g.screen.isFullScreen());
    // The menu has to be opened once more, because entry 583 for entering full screen gives way to
    // 582 for leaving it.
    QTest::mousePress(g.frame(0), Qt::RightButton);
    QTRY_VERIFY(menu->isVisible());
    menu->hide();
    entry(582)->trigger();
    QVERIFY(!g.screen.isFullScreen());

    rightClick(0);
    entry(563)->trigger(); // queued
    QTRY_COMPARE(g.frame(0)->channel(), nullptr);
}

// The row names are the ways to open something, and flag 18 turns the stopping on. Opening a plain
// list of channels leaves the playback running, while a channel, a device, a group and a reopening
// stop it once.
void TestScreenGrid::playbackStoppedBeforeAnOpening_data()
{
    QTest::addColumn<QString>("opening");
    QTest::addColumn<bool>("flag");
    QTest::addColumn<bool>("playing");
    QTest::addColumn<int>("stops");
    QTest::newRow("channel") << "channel" << true << true << 1;
    QTest::newRow("device") << "device" << true << true << 1;
    QTest::newRow("group") << "group" << true << true << 1;
    QTest::newRow("reopening") << "reopen" << true << true << 1;
    QTest::newRow("channel list leaves it") << "list" << true << true << 0;
    QTest::newRow("without the flag") << "channel" << false << true << 0;
    QTest::newRow("page not playing") << "channel" << true << false << 0;
}

void TestScreenGrid::playbackStoppedBeforeAnOpening()
{
    QFETCH(QString, opening);
    QFETCH(bool, flag);
    QFETCH(bool, playing);
    QFETCH(int, stops);
    // A separate window that holds the playback page and not the grid, so the grid has to look
    // beyond its own window to find it.
    QWidget window;
    auto *page = new FakePlaybackPage(&window);
    page->playing = playing;
    ShownGrid g(FourWindows);
    LUGroup only(QStringLiteral("one"), 0, nullptr);
    // Prepared before the flag is set, so that filling and stopping the window cannot add to the
    // count of stops.
    if (opening == "reopen") {
        g.frame(0)->setChannel(wide->channel(0));
        g.screen.MutexStopAllPreview();
    }
    Settings::instance()->setEditionFlag(18, flag);
    if (opening == "channel") {
        g.screen.openChannel(wide->channel(0));
    } else if (opening == "device") {
        // Its 70 channels fill the windows; the opening is what counts.
        g.screen.openDeviceRequest(wide->groupDevice, {});
    } else if (opening == "group") {
        // Borrowed for the call and taken out right after it, as in passwordGate().
        only.groupDevices().append(wide->groupDevice);
        g.screen.openGroupRequest(&only, {});
        only.groupDevices().clear();
    } else if (opening == "reopen") {
        g.screen.restoreOpenChannels(-1);
    } else {
        g.screen.openChannels(QList<LUGroupChannel *>{wide->channel(0)});
    }
    QCOMPARE(page->stops, stops);
    // Stopping the playback is a side step: the requested channel has to end up in a window in
    // every row, whether or not a page was stopped.
    QVERIFY2(g.screen.getOpenedVideoCount() > 0, "the opening goes on");
    QVERIFY(getPreviewVideo(wide->channel(0)));
}

#include "tst_screengrid.moc"
