// Local file playback on a clock the test steps: one file, a list of files,
// seeking, play modes, synchronous groups and remote playback fed from the
// network side.

#include "playerutil.h"
#include "rodede/rodedevideosurface.h"
#include "support/testhome.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>

#include <mutex>

using namespace playertest;

namespace {

// Plays files and streams on a clock that the tests move by hand, and checks the positions,
// pictures and messages the player reports. initTestCase makes this atomic time the library's
// clock, so playing time passes only through advance(), while the player's threads still work in
// real time. A step is therefore usually followed by a short wait or a retrying check.
// initTestCase also writes the sample files that several tests share, and openAndPlay() starts one
// of them. Messages reach a test through onMessage() in a Messages object on its stack, which has
// to outlive the instance reporting to it.
std::atomic<int64_t> g_fakeNow{1000000};
int64_t fakeNow()
{
    return g_fakeNow;
}
// The atomic add is one step for the threads that read the clock. It returns before they have
// acted on the new time, so callers wait or retry afterwards.
void advance(int64_t us)
{
    g_fakeNow += us;
}

// Codes may arrive on an instance's thread while the test counts them, so both sides take the
// mutex. Tests declare the object before the scope guard that destroys the instance, because
// locals end in reverse order.
struct Messages
{
    std::mutex mutex;
    std::vector<int> codes;
    int count(int c)
    {
        std::lock_guard l(mutex);
        return int(std::count(codes.begin(), codes.end(), c));
    }
};

// The user pointer has to be the live Messages object given at registration; it is not checked for
// null.
void onMessage(int32_t code, void *user)
{
    auto *m = static_cast<Messages *>(user);
    std::lock_guard l(m->mutex);
    m->codes.push_back(code);
}

constexpr int64_t kSecond = 1000000;
// This is 25 frames a second. A file of n seconds has its last picture one frame before n, 19.96 s
// for 20 s, and that is the end the range checks expect.
constexpr int64_t kFrame = 40000;

} // namespace

class TstRodedePlayback : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::string file(const QString &name) const { return m_dir.filePath(name).toStdString(); }

    // Opens one file in a window and starts it, as the local player does.
    RODedePort openAndPlay(const std::string &path, QWidget *window, Messages *messages)
    {
        // The result is 0 when the file does not open. When no picture comes within five seconds
        // the port is returned all the same, so callers check for pictures themselves.
        const RODedePort port = RODedeCreatePlayInstance(RODEDE_KIND_FILE);
        if (RODedeOpenPlayFile(port, path.c_str()) != RODEDE_OK)
            return 0;
        RODedeSetPlayWnd(port, window);
        // Registered before the start, so that no message from the first pictures is missed.
        RODedeSetCallbackMessageEx(port, onMessage, messages);
        RODedeStartPlay(port);
        // Steps of the clock count from the first picture on.
        QElapsedTimer t;
        // Measured in real time, because the stepped clock stands still here and would never reach
        // a limit.
        t.start();
        while (stats(port).framesPresented + stats(port).framesDecoded == 0 && t.elapsed() < 5000)
            QTest::qWait(5);
        return port;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Replaced before the library starts and given back only after it has shut down, so that
        // no instance sees time jump between two clocks.
        rodede::setMonotonicSource(fakeNow);
        QCOMPARE(RODedeInitPlayLib(0, 0, 0), RODEDE_OK);
        QVERIFY(writeFile(file("long.rf"), baseTimeUs(), 20, 1));
        QVERIFY(writeFile(file("long.mp4"), baseTimeUs(), 20, 1));
        // The list files join without a gap: 0 to 2 s, 2 to 4 s and 4 to 6 s after the base time.
        // The last argument is the channel, whose colour tells the files apart on screen.
        QVERIFY(writeFile(file("list-1.rf"), baseTimeUs(), 2, 1));
        QVERIFY(writeFile(file("list-2.avi"), baseTimeUs() + 2 * kSecond, 2, 2));
        QVERIFY(writeFile(file("list-3.rf"), baseTimeUs() + 4 * kSecond, 2, 3));
        // Covers 1 to 4 s, so in the group test it overlaps the second half of list-1.rf.
        QVERIFY(writeFile(file("late.rf"), baseTimeUs() + kSecond, 3, 4));
    }
    void cleanupTestCase()
    {
        RODedeDeinitPlayLib();
        rodede::setMonotonicSource(nullptr);
    }

    void playsAtTheSpeedOfItsMode_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int64_t>("expectedUs"); // played after two seconds
        QTest::newRow("normal") << "long.rf" << RODEDE_MODE_PLAY << 2 * kSecond;
        QTest::newRow("1/2") << "long.rf" << RODEDE_MODE_SLOW2 << kSecond;
        // Two seconds at a sixteenth of the speed are 125000 us, which falls between the pictures
        // at 120000 and 160000.
        QTest::newRow("1/16") << "long.rf" << RODEDE_MODE_SLOW16 << kSecond / 8;
        QTest::newRow("x2") << "long.rf" << RODEDE_MODE_FAST2 << 4 * kSecond;
        // The fast modes are consecutive values: one above FAST2 plays at four times the speed,
        // two above it at eight times.
        QTest::newRow("x4 mp4") << "long.mp4" << RODEDE_MODE_FAST2 + 1 << 8 * kSecond;
        QTest::newRow("x8") << "long.rf" << RODEDE_MODE_FAST2 + 2 << 16 * kSecond;
        QTest::newRow("pause") << "long.rf" << RODEDE_MODE_PAUSE << int64_t(0);
    }

    void playsAtTheSpeedOfItsMode()
    {
        QFETCH(QString, name);
        QFETCH(int, mode);
        QFETCH(int64_t, expectedUs);
        RODedeVideoSurface window;
        window.resize(176, 144);
        Messages messages;
        const RODedePort port = openAndPlay(file(name), &window, &messages);
        // Destroys the instance when a failed check returns early, and does so before the window
        // and the messages it uses go out of scope.
        const auto destroy = qScopeGuard([port] { RODedeDestroyPlayInstance(port); });
        QVERIFY(port);
        int64_t start = 0, end = 0;
        QCOMPARE(RODedeGetPlayFileTimeRange(port, &start, &end), RODEDE_OK);
        QCOMPARE(start, baseTimeUs());
        QCOMPARE(end, baseTimeUs() + 20 * kSecond - kFrame);
        // While the clock stands still exactly one picture is shown. Waiting for it fixes the
        // starting point before the mode changes.
        QTRY_COMPARE(stats(port).framesPresented, quint64(1));
        QCOMPARE(RODedeSetPlayMode(port, mode, 0), RODEDE_OK);
        QCOMPARE(RODedeGetPlayMode(port), mode);
        // Two seconds in steps of 100 ms, with a short real wait after each so that the player's
        // threads run in between instead of meeting one large jump.
        for (int i = 0; i < 20; ++i) {
            advance(kSecond / 10);
            QTest::qWait(5);
        }
        const int64_t want = baseTimeUs() + expectedUs;
        // One frame of slack below, as the position may be that of the last picture shown: at 1/16
        // speed both 120000 and 125000 pass.
        QTRY_VERIFY2(RODedeGetCurPlayedTime(port) >= want - kFrame,
                     qPrintable(QString::number((RODedeGetCurPlayedTime(port) - want) / 1000)));
        // Gives an overrun time to show: with the clock stopped, the position must not move past
        // the expected one.
        QTest::qWait(60);
        QVERIFY(RODedeGetCurPlayedTime(port) <= want);
        // The fastest row gets to 16 s of a 20 s file, so the end must not be reported in any row.
        QCOMPARE(messages.count(RODEDE_MSG_END), 0);
        RODedeStopPlay(port);
        RODedeClosePlayFile(port);
        QCOMPARE(RODedeDestroyPlayInstance(port), RODEDE_OK);
    }

    void singleFrameStepsOneFrame()
    {
        Messages messages;
        RODedeVideoSurface window;
        const RODedePort port = openAndPlay(file("long.rf"), &window, &messages);
        const auto destroy = qScopeGuard([port] { RODedeDestroyPlayInstance(port); });
        // The first picture has to be in place, or the steps would be counted from somewhere else.
        QTRY_COMPARE(RODedeGetCurPlayedTime(port), baseTimeUs());
        for (int step = 1; step <= 3; ++step) {
            // Setting the mode again is what makes the next step; the full second on the clock
            // must not add a further frame.
            QCOMPARE(RODedeSetPlayMode(port, RODEDE_MODE_SINGLE, 0), RODEDE_OK);
            advance(kSecond); // the clock stands still between steps
            QTRY_COMPARE(RODedeGetCurPlayedTime(port), baseTimeUs() + step * kFrame);
        }
        QTest::qWait(60);
        QCOMPARE(RODedeGetCurPlayedTime(port), baseTimeUs() + 3 * kFrame);
        // Back to normal speed from where the steps stopped.
        RODedeSetPlayMode(port, RODEDE_MODE_PLAY, 0);
        // The three seconds that passed during the steps do not count: playing resumes at 120000
        // us and stands at 1.12 s after one more second.
        advance(kSecond);
        QTRY_COMPARE(RODedeGetCurPlayedTime(port), baseTimeUs() + kSecond + 3 * kFrame);
        RODedeDestroyPlayInstance(port);
    }

    void seekLandsWithinAGop_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int64_t>("offsetUs");
        // Half a second is 12.5 frames, so this target lies between two pictures, while the 320000
        // us of the MP4 row are exactly eight frames.
        QTest::newRow("rf mid-GOP") << "long.rf" << 10 * kSecond + 500000;
        QTest::newRow("rf back to start") << "long.rf" << int64_t(0);
        QTest::newRow("mp4 mid-GOP") << "long.mp4" << 7 * kSecond + 320000;
        // There is no picture at this time; the seek is expected to land at the start of the file.
        QTest::newRow("before the start") << "long.rf" << -5 * kSecond;
    }

    void seekLandsWithinAGop()
    {
        QFETCH(QString, name);
        QFETCH(int64_t, offsetUs);
        Messages messages;
        RODedeVideoSurface window;
        const RODedePort port = openAndPlay(file(name), &window, &messages);
        const auto destroy = qScopeGuard([port] { RODedeDestroyPlayInstance(port); });
        RODedeSetPlayMode(port, RODEDE_MODE_PAUSE, 0);
        QTRY_VERIFY(stats(port).framesPresented >= 1);
        // Clock time that passes during the pause must not leak into the position after the seek.
        advance(3 * kSecond);
        const int64_t target = baseTimeUs() + offsetUs;
        // Counted before the seek: its picture can be shown before this
        // thread looks again.
        const quint64 shown = stats(port).framesPresented;
        QCOMPARE(RODedeSetCurPlayedTimeEX(port, target, 0), RODEDE_OK);
        if (offsetUs >= 0) {
            // At once the target, or already the picture shown at it
            // (before the start, the first picture soon follows).
            const int64_t now = RODedeGetCurPlayedTime(port);
            // Less than one frame past the target is allowed: for 10.5 s the next picture is at
            // 10.52 s.
            QVERIFY2(now >= target && now < target + kFrame,
                     qPrintable(QString::number((now - target) / 1000)));
        }
        // Paused, the picture at the target is shown all the same.
        QTRY_VERIFY(stats(port).framesPresented > shown);
        const int64_t played = RODedeGetCurPlayedTime(port);
        // For the row at -5 s the picture is measured against the start of the file, not against
        // the target.
        const int64_t landed = std::max(target, baseTimeUs());
        // The picture may be up to a second early, which is the distance between key frames, or
        // one frame late.
        QVERIFY2(played >= landed - kSecond && played <= landed + kFrame,
                 qPrintable(QString::number((played - target) / 1000)));
        RODedeDestroyPlayInstance(port);
    }

    void listPlaysAcrossItsFiles()
    {
        std::vector<RODedeFileListItem> items(4);
        // With the items zeroed, copying at most size - 1 characters leaves a terminating zero
        // behind even a path that fills the field.
        std::memset(items.data(), 0, items.size() * sizeof(RODedeFileListItem));
        // Out of order, and with a file that does not exist.
        const std::string names[] = {file("list-3.rf"), file("list-1.rf"), file("missing.rf"),
                                     file("list-2.avi")};
        for (size_t i = 0; i < items.size(); ++i)
            std::strncpy(items[i].path, names[i].c_str(), sizeof items[i].path - 1);
        const RODedePort port = RODedeCreatePlayInstance(RODEDE_KIND_FILE);
        QCOMPARE(RODedeOpenPlayFileListEx(port, items.data(), int(items.size())), RODEDE_OK);
        int64_t start = 0, end = 0;
        QCOMPARE(RODedeGetPlayFileTimeRange(port, &start, &end), RODEDE_OK);
        QCOMPARE(start, baseTimeUs());
        // The range spans the three existing files in time order, from the first picture of
        // list-1.rf to the last of list-3.rf at 5.96 s. The missing file does not make the open
        // fail.
        QCOMPARE(end, baseTimeUs() + 6 * kSecond - kFrame);
        RODedeVideoSurface window;
        window.resize(176, 144);
        window.show();
        Messages messages;
        RODedeSetPlayWnd(port, &window);
        RODedeSetCallbackMessageEx(port, onMessage, &messages);
        const auto destroy = qScopeGuard([port] { RODedeDestroyPlayInstance(port); });
        RODedeStartPlay(port);
        QTRY_VERIFY(stats(port).framesPresented >= 1);
        for (int s = 1; s <= 5; ++s) {
            advance(kSecond);
            QTRY_COMPARE(RODedeGetCurPlayedTime(port), baseTimeUs() + s * kSecond);
            // Each file shows its own channel's colour, at the window's next
            // repaint: pictures reach the screen at display pace.
            const testmedia::Rgb want = testmedia::channelColour(1 + s / 2);
            QColor got;
            // The comma expression grabs the window anew on each retry, so got holds the latest
            // colour for the failure message too.
            QTRY_VERIFY2((got = window.grab().toImage().pixelColor(160, 30),
                          std::abs(got.red() - want.r) < 40 && std::abs(got.blue() - want.b) < 40),
                         qPrintable(got.name()));
        }
        // Goes from 5 s to 7 s, past the last picture at 5.96 s. The position stays on that
        // picture, and one more second must not report the end again.
        advance(2 * kSecond);
        QTRY_COMPARE(messages.count(RODEDE_MSG_END), 1);
        QCOMPARE(RODedeGetCurPlayedTime(port), end);
        advance(kSecond);
        QTest::qWait(60);
        QCOMPARE(messages.count(RODEDE_MSG_END), 1);
        RODedeDestroyPlayInstance(port);

        const RODedePort empty = RODedeCreatePlayInstance(RODEDE_KIND_FILE);
        // This list holds only missing.rf. With nothing left to play it is refused, unlike the
        // longer list above.
        QVERIFY(RODedeOpenPlayFileListEx(empty, items.data() + 2, 1) != RODEDE_OK);
        QVERIFY(RODedeOpenPlayFile(empty, "/nonexistent.rf") != RODEDE_OK);
        RODedeDestroyPlayInstance(empty);
    }

    void groupMembersPlayOnOneClock()
    {
        // The master opens no file of its own; it supplies the clock and the mode for the members
        // added to it.
        const RODedePort master = RODedeCreatePlayInstance(RODEDE_KIND_SYNCGROUP);
        Messages masterMessages, messagesA, messagesB;
        RODedeSetCallbackMessageEx(master, onMessage, &masterMessages);
        const auto destroyMaster = qScopeGuard([master] { RODedeDestroyPlayInstance(master); });
        RODedeVideoSurface wa, wb;
        RODedePort a = RODedeCreatePlayInstance(RODEDE_KIND_FILE);
        RODedePort b = RODedeCreatePlayInstance(RODEDE_KIND_FILE);
        QCOMPARE(RODedeOpenPlayFile(a, file("list-1.rf").c_str()), RODEDE_OK);
        QCOMPARE(RODedeOpenPlayFile(b, file("late.rf").c_str()), RODEDE_OK); // starts 1 s later
        RODedeSetPlayWnd(a, &wa);
        RODedeSetPlayWnd(b, &wb);
        RODedeSetCallbackMessageEx(a, onMessage, &messagesA);
        // Declared after the windows, so on an early return the members are destroyed first, then
        // the windows go, and the master's guard runs after both.
        const auto destroyA = qScopeGuard([a] { RODedeDestroyPlayInstance(a); });
        RODedeSetCallbackMessageEx(b, onMessage, &messagesB);
        const auto destroyB = qScopeGuard([b] { RODedeDestroyPlayInstance(b); });
        QCOMPARE(RODedeAddSyncPlayInstance(master, a), RODEDE_OK);
        QCOMPARE(RODedeAddSyncPlayInstance(master, b), RODEDE_OK);
        QVERIFY(RODedeAddSyncPlayInstance(master, master) != RODEDE_OK);
        // Nothing plays before the master starts.
        advance(kSecond);
        QTest::qWait(60);
        // The position of a group that has not started is 0, not a wall-clock time.
        QCOMPARE(RODedeGetCurPlayedTime(master), 0);
        QCOMPARE(RODedeStartPlay(master), RODEDE_OK);
        // Only a can show a picture yet, as the file of b begins a second later.
        QTRY_VERIFY(stats(a).framesPresented >= 1);

        auto inStep = [&](int64_t at) {
            return std::abs(RODedeGetCurPlayedTime(a) - at) <= 100000 &&
                   std::abs(RODedeGetCurPlayedTime(b) - at) <= 100000;
        };
        // 1.5 s lies within both files: a runs to 1.96 s, b from 1 s to 3.96 s.
        advance(1500000);
        QTRY_VERIFY(inStep(baseTimeUs() + 1500000));
        QVERIFY(std::abs(RODedeGetCurPlayedTime(master) - (baseTimeUs() + 1500000)) <= 100000);
        // The master's mode drives every member.
        QCOMPARE(RODedeSetPlayMode(master, RODEDE_MODE_FAST2, 0), RODEDE_OK);
        // 200 ms at double speed are 400 ms of the recording, so 1.5 s becomes 1.9 s, still short
        // of the end of a.
        advance(200000);
        QTRY_VERIFY(std::abs(RODedeGetCurPlayedTime(b) - (baseTimeUs() + 1900000)) <= kFrame);
        QCOMPARE(RODedeSetPlayMode(master, RODEDE_MODE_PAUSE, 0), RODEDE_OK);
        const int64_t paused = RODedeGetCurPlayedTime(master);
        advance(kSecond);
        QTest::qWait(60);
        QCOMPARE(RODedeGetCurPlayedTime(master), paused);
        // A seek of every member moves the group.
        RODedeStopPlay(master);
        // The members are moved while the group is stopped, to a time beyond the last picture of
        // a. The play mode is set again afterwards because the master was left paused.
        RODedeSetCurPlayedTimeEX(a, baseTimeUs() + 3 * kSecond, 0);
        RODedeSetCurPlayedTimeEX(b, baseTimeUs() + 3 * kSecond, 0);
        RODedeSetPlayMode(master, RODEDE_MODE_PLAY, 0);
        RODedeStartPlay(master);
        advance(500000);
        // a has ended at 2 s; b plays on from the target.
        QTRY_VERIFY(std::abs(RODedeGetCurPlayedTime(b) - (baseTimeUs() + 3500000)) <= kFrame);
        QTRY_COMPARE(messagesA.count(RODEDE_MSG_END), 1);
        // The master reports the end only once its last member has ended, and b is still playing
        // here.
        QCOMPARE(masterMessages.count(RODEDE_MSG_END), 0);
        // Goes from 3.5 s to 5.5 s, past the last picture of b at 3.96 s.
        advance(2 * kSecond);
        QTRY_COMPARE(messagesB.count(RODEDE_MSG_END), 1);
        QTRY_COMPARE(masterMessages.count(RODEDE_MSG_END), 1);
        RODedeDestroyPlayInstance(a);
        RODedeDestroyPlayInstance(b);
        RODedeStopPlay(master);
        QCOMPARE(RODedeDestroyPlayInstance(master), RODEDE_OK);
    }

    void growingFileShowsItsNewEnd()
    {
        rodede::RfWriter writer;
        QVERIFY(writer.open(file("growing.rf")));
        auto loop = testmedia::VideoLoop::get(testmedia::Resolution::CIF, 1);
        int64_t t = baseTimeUs();
        auto writeSeconds = [&](int seconds) {
            // i restarts at 0, so each call begins with the loop's first frame, while t runs on
            // and keeps the times continuous between calls.
            for (int i = 0; i < seconds * 25; ++i) {
                rodede::MediaPacket p;
                const auto &f = loop->frames()[size_t(i) % loop->frames().size()];
                p.data = f.data;
                p.key = f.key;
                p.timeUs = t;
                t += kFrame;
                writer.write(p, 352, 288);
            }
        };
        writeSeconds(2);
        const RODedePort port = RODedeCreatePlayInstance(RODEDE_KIND_FILE);
        QCOMPARE(RODedeOpenPlayFile(port, file("growing.rf").c_str()), RODEDE_OK);
        int64_t start = 0, end = 0;
        QCOMPARE(RODedeGetPlayFileTimeRange(port, &start, &end), RODEDE_OK);
        QCOMPARE(end, baseTimeUs() + 2 * kSecond - kFrame);
        // Neither the port nor the writer is reopened: the next query has to notice the added
        // second by itself and move the end from 1.96 s to 2.96 s.
        writeSeconds(1);
        QCOMPARE(RODedeGetPlayFileTimeRange(port, &start, &end), RODEDE_OK);
        QCOMPARE(start, baseTimeUs());
        QCOMPARE(end, baseTimeUs() + 3 * kSecond - kFrame);
        writer.close();
        RODedeDestroyPlayInstance(port);
    }

    void remotePlaybackHoldsTheStream()
    {
        RODedeVideoSurface window;
        const RODedePort port = RODedeCreatePlayInstance(RODEDE_KIND_PLAYBACK);
        Messages messages;
        RODedeSetCallbackMessageEx(port, onMessage, &messages);
        const auto destroy = qScopeGuard([port] { RODedeDestroyPlayInstance(port); });
        RODedeSetPlayWnd(port, &window);
        RODedeStartPlay(port);
        testmedia::StreamReplayer stream(testmedia::VideoLoop::get(testmedia::Resolution::CIF, 1),
                                         baseTimeUs());
        // The network side sends faster than real time until the player is full.
        int accepted = 0;
        for (;;) {
            const auto f = stream.next();
            // The refused frame is not counted, so accepted - 1 is the index of the last frame the
            // player took.
            if (RODedeInputNetFrame(port, f.data(), int(f.size())) == RODEDE_E_FULL)
                break;
            ++accepted;
            // Ends the loop if the player never reports itself full.
            QVERIFY(accepted < 1000);
        }
        // 100 frames are four seconds of buffered stream.
        QVERIFY(accepted >= 100);
        QCOMPARE(messages.count(RODEDE_MSG_NEED_DATA), 0);
        // As the picture plays, the buffer drains and more data is asked for.
        for (int i = 0; i < 80 && messages.count(RODEDE_MSG_NEED_DATA) == 0; ++i) {
            advance(kSecond / 4);
            QTest::qWait(10);
        }
        QTRY_COMPARE(messages.count(RODEDE_MSG_NEED_DATA), 1);
        // After the last frame, the end of the data.
        const std::vector<uint8_t> end =
            testmedia::makeNetFrame(RODEDE_FRAME_END, 0, 0, 0, nullptr, 0);
        QCOMPARE(RODedeInputNetFrame(port, end.data(), int(end.size())), RODEDE_OK);
        for (int i = 0; i < 80 && messages.count(RODEDE_MSG_END) == 0; ++i) {
            advance(kSecond / 4);
            QTest::qWait(10);
        }
        QTRY_COMPARE(messages.count(RODEDE_MSG_END), 1);
        // The end is reported after the last picture has played. If 100 frames had been accepted,
        // that would be 99 * 40000 us, or 3.96 s.
        QCOMPARE(RODedeGetCurPlayedTime(port), baseTimeUs() + (accepted - 1) * kFrame);
        // A reposition drops what is buffered and plays from the new data.
        QCOMPARE(RODedeSetPlayMode(port, RODEDE_MODE_STOP, 0), RODEDE_OK);
        testmedia::StreamReplayer later(testmedia::VideoLoop::get(testmedia::Resolution::CIF, 1),
                                        baseTimeUs() + 3600 * kSecond);
        QVERIFY(feed(port, later, 5));
        // The clock is not advanced here: the first new picture alone sets the position, an hour
        // after the old data.
        QTRY_COMPARE(RODedeGetCurPlayedTime(port), baseTimeUs() + 3600 * kSecond);
        RODedeDestroyPlayInstance(port);
    }

    // The caller may end an instance from its own message callback, as a
    // player does when its stream ends; the instance's thread must not go on
    // with freed state afterwards.
    void destroyedFromItsOwnEndMessage()
    {
        // Static because a callback passed as a plain function pointer cannot capture, and atomic
        // because it may run on the instance's thread.
        static std::atomic<int> destroyed{0};
        static std::atomic<int> port{0};
        for (int round = 0; round < 20; ++round) {
            destroyed = 0;
            // Stored before the callback is registered, so that the callback finds the instance of
            // this round.
            port = RODedeCreatePlayInstance(RODEDE_KIND_PLAYBACK);
            QVERIFY(port != 0);
            RODedeSetCallbackMessageEx(
                port,
                [](int32_t code, void *) {
                    if (code == RODEDE_MSG_END && RODedeDestroyPlayInstance(port) == RODEDE_OK)
                        ++destroyed;
                },
                nullptr);
            RODedeStartPlay(port);
            const std::vector<uint8_t> end =
                testmedia::makeNetFrame(RODEDE_FRAME_END, 0, 0, 0, nullptr, 0);
            QCOMPARE(RODedeInputNetFrame(port, end.data(), int(end.size())), RODEDE_OK);
            QTRY_COMPARE(destroyed.load(), 1);
            QVERIFY(reuseFreedMemory(RODEDE_KIND_PLAYBACK));
        }
    }

    void clipRecordOfAPlayingFile()
    {
        Messages messages;
        RODedeVideoSurface window;
        const RODedePort port = openAndPlay(file("long.rf"), &window, &messages);
        const auto destroy = qScopeGuard([port] { RODedeDestroyPlayInstance(port); });
        QTRY_COMPARE(RODedeGetCurPlayedTime(port), baseTimeUs());
        const std::string clip = file("clip.mp4");
        // Zeroed, so the picture path stays null and only the clip is asked for.
        RODedeLocalRecordBlock block{};
        block.recordPath = clip.c_str();
        QCOMPARE(RODedeStartlocalrecordFile(port, &block), RODEDE_OK);
        advance(3 * kSecond);
        QTRY_VERIFY(RODedeGetCurPlayedTime(port) >= baseTimeUs() + 3 * kSecond - kFrame);
        int64_t first = 0, last = 0;
        QCOMPARE(RODedeStoplocalrecord(port, &first, &last), RODEDE_OK);
        // The clip starts at a key frame: the first one, when the record
        // began before that frame was passed on, else the next one.
        QVERIFY(first == baseTimeUs() || first == baseTimeUs() + kSecond);
        // The last frame of the clip has to lie at 2.92 s or later.
        QVERIFY(last >= baseTimeUs() + 3 * kSecond - 2 * kFrame);
        RODedeDestroyPlayInstance(port);
        auto reader = rodede::MediaReader::open(clip);
        QVERIFY(reader);
        int64_t s = 0, e = 0;
        QVERIFY(reader->timeRange(&s, &e));
        // The MP4 gives back the stream's wall-clock times, not times counted from zero.
        QCOMPARE(s, first);
    }
};

OCELLUS_TEST_MAIN(TstRodedePlayback)
#include "tst_rodede_playback.moc"
