// The synchronous playback group: its speed table as pure rules, and one
// group over emulated windows of the emulator's recorder, played through
// the facade.

#include "downloadharness.h"

#include "playback/playbackspeed.h"
#include "playback/playbacksyncgroup.h"

#include "localrecord/filesearch.h"
#include "support/testhome.h"

#include <QSignalSpy>
#include <QWidget>
#include <QTest>

#include <memory>

using namespace dl;
using namespace PlaybackSpeed;

namespace {

// Windows of a page as the group sees them: each plays its channel's day
// as a member of the group when it has one.
class TestWindows : public SyncWindows
{
public:
    // A window counts as playing exactly while play is set. The session is kept beside it because
    // stopping, seeking and reading the time all need the session the playback was started on.
    struct Window
    {
        LUGroupChannel *channel = nullptr;
        int records = 0;
        PlayHandle *play = nullptr;
        QLUFactory *session = nullptr;
        int shownTimes = 0;
        // The widget the pictures go to, owned here. It is replaced only by the next join, so it
        // outlives the playback that stopWindow ends.
        std::unique_ptr<QWidget> surface;
    };

    TestWindows() : windows(4) {}
    // Runs before the members are destroyed, so each playback ends while its surface still exists.
    // The tests declare the group after this object; the group goes first and its pointer here
    // stays valid for its whole life.
    ~TestWindows() override
    {
        for (int w = 0; w < windowCount(); ++w)
            stopWindow(w);
    }

    int windowCount() const override { return int(windows.size()); }
    LUGroupChannel *channel(int w) const override { return windows[w].channel; }
    int recordCount(int w) const override { return windows[w].records; }
    bool isPlaying(int w) const override { return windows[w].play; }
    void joinGroup(int w, PlayHandle *group) override
    {
        Window &win = windows[w];
        // A window without a channel or without records is passed over: play stays null and
        // isPlaying answers false, which the tests check on the windows they leave unbound.
        if (!win.channel || win.records <= 0)
            return;
        win.surface = std::make_unique<QWidget>();
        win.surface->resize(176, 144);
        win.session = win.channel->realDevice->getSession();
        RecordPlayRequest request;
        // Fields not set below go to the device as zero instead of stack contents.
        std::memset(&request, 0, sizeof request);
        request.channel = win.channel->NO;
        request.recordType = -1;
        // The request runs from the chosen moment to the last second of the same day: with from at
        // 10:01:05, it asks for 10:01:05 to 23:59:59.
        request.begin = deviceTime(from);
        request.end = deviceTime(QDateTime(from.date(), QTime(23, 59, 59)));
        // The group's player instance and the member flag travel together: they tie this window to
        // the group's player instead of giving it a playback of its own.
        const PreviewWindow target{win.surface.get(), group->playerInstance,
                                   PlayWindowSyncMember, 0};
        win.play = DevStartRecordPlay(win.session, &request, &target);
    }
    void stopWindow(int w) override
    {
        Window &win = windows[w];
        if (win.play)
            DevStopRecordPlay(win.session, win.play, 0);
        // Cleared so that a second stop does nothing. The destructor relies on this, as it stops
        // every window again after a test has already stopped the group.
        win.play = nullptr;
    }
    void seekWindow(int w, qint64 timeUs) override
    {
        // Counts calls, not successes, so a test can tell how many windows one group seek reached.
        ++seeks;
        DevRecordPlaySeek(windows[w].session, windows[w].play, timeUs);
    }
    void showPlayedTime(int w) override { ++windows[w].shownTimes; }
    void setSharedPointer(bool running, const QTime &time) override
    {
        pointerRunning = running;
        pointer = time;
    }

    // Played time in microseconds, or 0 for a window that is not playing. Callers therefore ask
    // for a value above 0 before they compare two windows.
    qint64 playedUs(int w) const
    {
        const Window &win = windows[w];
        return win.play ? DevGetCurPlayedTime(win.session, win.play->playerInstance, 0, 0) : 0;
    }

    std::vector<Window> windows;
    QDateTime from;
    bool pointerRunning = false;
    QTime pointer;
    int seeks = 0;
};

} // namespace

class TestSyncPlay : public QObject
{
    Q_OBJECT

    DevsimFixture m_devsim;
    std::unique_ptr<RecorderChannel> m_rec, m_cam;
    LUGroupChannel *m_second = nullptr; // another channel of the recorder
    QDateTime m_from;                   // both channels record from here for a minute

    // Finds the first pair of records, one of channel 0 and one of channel 2, that overlap for at
    // least 120 seconds, and sets m_from inside the overlap. Without such a pair m_from stays
    // unset and the setup fails.
    bool findCommonMinute()
    {
        for (QDate d(2024, 3, 1); d <= QDate(2024, 3, 20); d = d.addDays(1)) {
            const QList<IndexRecord> a = indexRecords(m_devsim, "rec", 0, d);
            const QList<IndexRecord> b = indexRecords(m_devsim, "rec", 2, d);
            for (const IndexRecord &x : a)
                for (const IndexRecord &y : b) {
                    // The overlap runs from the later start to the earlier end. Records 10:00:00
                    // to 10:05:00 and 10:01:00 to 10:03:30 share 150 seconds from 10:01:00, so
                    // m_from becomes 10:01:05. Records that do not meet give a negative length and
                    // fail the test.
                    const QDateTime s = std::max(x.start, y.start);
                    if (s.secsTo(std::min(x.end, y.end)) >= 120) {
                        // Five seconds in still leaves at least 115 seconds common to both
                        // channels, enough for the seek to 60 seconds after m_from.
                        m_from = s.addSecs(5);
                        return true;
                    }
                }
        }
        return false;
    }

    // Makes a window ready to join. The 3 only has to be above zero for joinGroup; the start time
    // belongs to all windows, and each call sets the same one.
    void bind(TestWindows &w, int window, LUGroupChannel *channel)
    {
        w.windows[window].channel = channel;
        w.windows[window].records = 3;
        w.from = m_from;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(loadTexts());
        QJsonObject rec = recorderWithRecordings(QStringLiteral("rec"));
        rec.insert("infoBytes", QJsonObject{{"282", 1}});
        const QString error = startFleet(&m_devsim, {rec});
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // A failed check here keeps the test functions from running, so none of them starts with
        // an unset m_from or a missing recorder.
        QVERIFY(findCommonMinute());
        ServiceSlot<Model_MsgHelper>::instance = new Model_MsgHelper(this);
        m_rec = std::make_unique<RecorderChannel>(m_devsim.port("rec"));
        QVERIFY(m_rec->online(0));
        m_second = new LUGroupChannel(QStringLiteral("Yard"), 2, RecorderChannel::GroupDeviceId, 2,
                                      m_rec->node);
        // Both recorder channels share one device object, so windows bound to them can form a
        // group.
        m_second->realDevice = &m_rec->device;
        m_cam = std::make_unique<RecorderChannel>(m_devsim.port("dvr"));
        QVERIFY(m_cam->online(1));
        m_cam->device.ID = 5;
    }

    void cleanupTestCase()
    {
        m_rec->release();
        m_cam->release();
        m_rec.reset();
        m_cam.reset();
        DevCleanup();
    }

    // Runs before every test and data row, so a toast found later was raised by that test itself.
    void init() { closeToasts(); }

    // The rows spell out one ladder, from slowest to fastest: 7, 6, 5, 4, then 16, 17, 18, 19.
    // Both ends hold, and the step between 4 and 16 skips normal play.
    void forwardAndBack_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<QString>("presses"); // f forward, b back
        QTest::addColumn<QList<int>>("modes");
        QTest::newRow("forward five times from playing")
            << int(Play) << "fffff" << QList<int>{16, 17, 18, 19, 19};
        QTest::newRow("back from x 2 to the slowest")
            << 16 << "bbbbb" << QList<int>{4, 5, 6, 7, 7};
        QTest::newRow("forward from the slowest") << 7 << "fff" << QList<int>{6, 5, 4};
        QTest::newRow("1/2 forward jumps to x 2") << 4 << "f" << QList<int>{16};
        QTest::newRow("pause forward") << int(Pause) << "f" << QList<int>{16};
        QTest::newRow("pause back") << int(Pause) << "b" << QList<int>{4};
        QTest::newRow("one frame forward") << int(SingleFrame) << "f" << QList<int>{16};
        QTest::newRow("x 16 back") << 19 << "bb" << QList<int>{18, 17};
        QTest::newRow("stopped stays") << int(Stopped) << "fb" << QList<int>{2, 2};
        QTest::newRow("x 32 stays") << int(Fast32) << "fb" << QList<int>{20, 20};
    }
    void forwardAndBack()
    {
        QFETCH(int, from);
        QFETCH(QString, presses);
        QFETCH(QList<int>, modes);
        QList<int> seen;
        int mode = from;
        for (QChar c : presses) {
            // Each press starts from the mode the one before it gave, so a wrong step also shows
            // in those after it.
            mode = c == 'f' ? faster(mode) : slower(mode);
            seen << mode;
        }
        QCOMPARE(seen, modes);
    }

    void fastExtras_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QList<int>>("extras"); // forward four times from playing
        QTest::newRow("kind 0") << 0 << QList<int>{0, 0, 0, 0};
        // The steps are Play to 16, 16 to 17, 17 to 18 and 18 to 19. Kind 1 gives nothing for the
        // first, because it does not start from a fast mode; neither kind gives anything for the
        // last.
        QTest::newRow("kind 1: fast steps only") << 1 << QList<int>{0, 1000, 1000, 0};
        QTest::newRow("kind 2: every fast mode to x 8") << 2 << QList<int>{2000, 2000, 2000, 0};
    }
    void fastExtras()
    {
        QFETCH(int, kind);
        QFETCH(QList<int>, extras);
        QList<int> seen;
        int mode = Play;
        for (int i = 0; i < 4; ++i) {
            const int next = faster(mode);
            seen << fastExtra(mode, next, kind);
            mode = next;
        }
        QCOMPARE(seen, extras);
        // No kind gives an extra when the new mode is not a fast one.
        QCOMPARE(fastExtra(16, 4, kind), 0);
        QCOMPARE(fastExtra(Pause, Play, kind), 0);
    }

    void buttonsAndLabel_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("sync");
        QTest::addColumn<QString>("buttons"); // apply, play, pause, others as 0/1
        QTest::addColumn<QString>("label");
        // The same mode 3 turns pause off in the synchronous row below; outside a group all stay
        // on.
        QTest::newRow("separate") << 3 << false << "1111" << "";
        QTest::newRow("playing") << 1 << true << "1011" << "";
        QTest::newRow("stopped") << 2 << true << "1100" << "";
        QTest::newRow("paused") << 3 << true << "1101" << "";
        QTest::newRow("slow") << 6 << true << "1111" << "1/8";
        QTest::newRow("fast") << 19 << true << "1111" << "x 16";
        // The first digit is 0: the other three are not to be applied, whatever they say.
        QTest::newRow("one frame leaves them") << 48 << true << "0111" << "";
    }
    void buttonsAndLabel()
    {
        QFETCH(int, mode);
        QFETCH(bool, sync);
        QFETCH(QString, buttons);
        QFETCH(QString, label);
        const Buttons b = buttonsFor(mode, sync);
        const QString got = QStringLiteral("%1%2%3%4").arg(int(b.apply)).arg(int(b.play))
                                .arg(int(b.pause)).arg(int(b.others));
        QCOMPARE(got, buttons);
        QCOMPARE(speedText(mode), label);
    }

    void groupOfOneDevicePlaysOnOneClock()
    {
        TestWindows windows;
        bind(windows, 0, m_rec->channel);
        bind(windows, 2, m_second);
        PlaybackSyncGroup group(&windows);
        // Made before start, because the change to Play is signalled while start runs.
        QSignalSpy modes(&group, &PlaybackSyncGroup::modeChanged);
        QCOMPARE(group.start(m_from.date()), PlaybackSyncGroup::StartResult::Started);
        QVERIFY(group.isOpen());
        QCOMPARE(group.leadWindow(), 2);
        QCOMPARE(group.controlKind(), 1);
        QCOMPARE(group.mode(), int(Play));
        QVERIFY(windows.windows[0].play && windows.windows[2].play);
        QVERIFY(!windows.windows[1].play);
        QCOMPARE(modes.last().at(0).toInt(), int(Play));

        // The shared pointer follows the lead window's device time.
        QTRY_VERIFY_WITH_TIMEOUT(windows.pointer > m_from.time(), 8000);
        QVERIFY(windows.pointer < m_from.time().addSecs(30));
        QVERIFY(windows.windows[0].shownTimes > 0);
        // Each window's time moves as its pictures are shown, so one look
        // can fall between two pictures of one of them (on a loaded
        // machine, more than 100 ms apart): on one clock they meet again.
        qint64 apart = 0;
        // The difference is kept outside so that a failure can print the last one seen. A gap of
        // 40000 passes as 40 ms; two windows at 0 do not, since that means neither has played.
        const auto inStep = [&] {
            const qint64 a = windows.playedUs(0);
            const qint64 b = windows.playedUs(2);
            apart = a - b;
            return a > 0 && b > 0 && qAbs(apart) <= 100000;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(inStep(), qPrintable(QString::number(apart)), 5000);

        group.stop();
        QVERIFY(!group.isOpen());
        QCOMPARE(group.mode(), int(Stopped));
        QVERIFY(!windows.windows[0].play && !windows.windows[2].play);
        QVERIFY(!windows.pointerRunning);
    }

    void seekWhilePausedStaysPaused()
    {
        TestWindows windows;
        bind(windows, 0, m_rec->channel);
        bind(windows, 1, m_second);
        PlaybackSyncGroup group(&windows);
        QCOMPARE(group.start(m_from.date()), PlaybackSyncGroup::StartResult::Started);
        // Pausing before any picture was played would not test a pause of a running group.
        QTRY_VERIFY_WITH_TIMEOUT(windows.playedUs(1) > 0, 8000);
        group.pause();
        group.seek(m_from.time().addSecs(60));
        QCOMPARE(group.mode(), int(Pause));
        // One seek for each of the two playing windows; the two unbound ones are left alone.
        QCOMPARE(windows.seeks, 2);
        // The player is asked too, since the group's own mode would not show a player that the
        // seek had set going.
        QCOMPARE(DevGetPlayMode(group.session(), group.instance()->playerInstance, 0, 0),
                 int(Pause));
        group.play();
        QCOMPARE(group.mode(), int(Play));
        group.stop();
    }

    void speedsReachTheGroupsPlayer()
    {
        TestWindows windows;
        bind(windows, 3, m_rec->channel);
        PlaybackSyncGroup group(&windows);
        QCOMPARE(group.start(m_from.date()), PlaybackSyncGroup::StartResult::Started);
        const PlayerInstance player = group.instance()->playerInstance;
        group.faster();
        QCOMPARE(DevGetPlayMode(group.session(), player, 0, 0), 16);
        group.slower();
        group.slower();
        // From 16 the first press back leads to 4 and the second to 5.
        QCOMPARE(group.mode(), 5);
        QCOMPARE(DevGetPlayMode(group.session(), player, 0, 0), 5);
        // Play while playing changes nothing; play while paused plays.
        group.pause();
        // The pause came at mode 5, but play returns to normal speed and not to the slow one.
        group.play();
        QCOMPARE(DevGetPlayMode(group.session(), player, 0, 0), int(Play));
        // Made only now, so it counts nothing but the play pressed while already playing.
        QSignalSpy modes(&group, &PlaybackSyncGroup::modeChanged);
        group.play();
        QCOMPARE(modes.count(), 0);
        group.stop();
    }

    void twoDevicesAreRefused()
    {
        TestWindows windows;
        bind(windows, 0, m_rec->channel);
        bind(windows, 1, m_cam->channel);
        PlaybackSyncGroup group(&windows);
        QCOMPARE(group.start(m_from.date()), PlaybackSyncGroup::StartResult::TwoDevices);
        QVERIFY(!group.isOpen());
        // The refusal holds for the whole group: the first window does not play either, though its
        // device alone would do.
        QVERIFY(!windows.windows[0].play);
        QVERIFY(dl::toasts().contains(languageText(1114)));
    }

    void nothingWithoutRecords()
    {
        TestWindows windows;
        windows.windows[1].channel = m_rec->channel; // bound, but no records
        PlaybackSyncGroup group(&windows);
        QCOMPARE(group.start(m_from.date()), PlaybackSyncGroup::StartResult::NothingToPlay);
        QVERIFY(!group.isOpen());
        // Without an open group the buttons must leave the mode at Stopped.
        group.play();
        group.faster();
        QCOMPARE(group.mode(), int(Stopped));
    }

    void endOfRecordsClosesTheGroup()
    {
        TestWindows windows;
        bind(windows, 0, m_rec->channel);
        PlaybackSyncGroup group(&windows);
        QSignalSpy closed(&group, &PlaybackSyncGroup::closed);
        QCOMPARE(group.start(m_from.date()), PlaybackSyncGroup::StartResult::Started);
        // Posts the status the group closes on, so the test need not play to the end of the day.
        // The event queue owns the event and deletes it after delivery.
        QCoreApplication::postEvent(&group, new QConnectEvent(PlayStatusEventType, 11, 0));
        QTRY_COMPARE(closed.count(), 1);
        QVERIFY(!group.isOpen());
        QVERIFY(!windows.windows[0].play);
        // Another status, or one without a group, does nothing.
        QCoreApplication::postEvent(&group, new QConnectEvent(PlayStatusEventType, 11, 0));
        // Delivers the event at once. Without this the count below would be compared before the
        // group had seen the second status, and would pass without testing anything.
        QCoreApplication::sendPostedEvents(&group, PlayStatusEventType);
        QCOMPARE(closed.count(), 1);
    }
};

OCELLUS_TEST_MAIN(TestSyncPlay)

#include "tst_syncplay.moc"
