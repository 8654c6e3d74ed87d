// Live streams of the device network library into the player: the picture
// of each stream kind, the stream status codes, a broken stream beside a
// login that stays, and the end of callbacks at stop.

#include "support/dodiv/dodivfixture.h"
#include "support/dodiv/mediafixture.h"
#include "support/testhome.h"

#include "dodiv/ioloop.h"
#include "dodiv/mediachecks.h"
#include "rodede/rodede.h"
#include "rodede/rodedetest.h"
#include "rodede/rodedevideosurface.h"
#include "testmedia/testmedia.h"

#include <QScopeGuard>
#include <QTest>

namespace {

// A preview feeding one live player instance, and what it reported.
struct Preview
{
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<int> codes;
    std::atomic<int> frames{0};
    std::atomic<bool> stopped{false};
    std::atomic<int> late{0};
    RODedePort port = 0;
    std::atomic<DODivHandle> handle{0};
    // Stops the stream from inside the frame callback after this many frames,
    // and with it the neighbour, if any.
    std::atomic<int> stopInsideAfter{0};
    std::atomic<bool> stopFired{false};
    std::atomic<int> stoppedAt{0}; // frames when it stopped itself
    Preview *alsoStop = nullptr;

    static int onFrame(const void *data, int length, void *user)
    {
        auto *p = static_cast<Preview *>(user);
        if (p->stopped)
            ++p->late;
        const int n = ++p->frames;
        {
            std::lock_guard lock(p->mutex);
            p->cv.notify_all();
        }
        const int r = p->port ? RODedeInputNetFrame(p->port, data, length) : 0;
        if (p->stopInsideAfter && n >= p->stopInsideAfter && !p->stopFired.exchange(true)) {
            p->stoppedAt = n;
            // The first frames may come before the start call returned.
            DODivHandle h;
            while (!(h = p->handle.load()))
                std::this_thread::yield();
            DODivStopPreview(0, &h);
            p->stopped = true;
            if (p->alsoStop)
                p->alsoStop->stop();
        }
        return r;
    }

    static void onStatus(int code, void *user)
    {
        auto *p = static_cast<Preview *>(user);
        if (p->stopped)
            ++p->late;
        std::lock_guard lock(p->mutex);
        p->codes.push_back(code);
        p->cv.notify_all();
    }

    DODivHandle start(DODivHandle login, int channel, int streamType)
    {
        DODivPreviewParam param;
        std::memset(&param, 0, sizeof param);
        param.channel = channel;
        param.stream_type = streamType;
        param.connect_mode = 1;
        param.frame_callback = &Preview::onFrame;
        param.user = this;
        param.status_callback = &Preview::onStatus;
        handle = DODivStartPreview(login, &param);
        return handle;
    }

    // The stream first, then the player it feeds.
    ~Preview()
    {
        stop();
        destroyPort();
    }

    void stop()
    {
        DODivHandle h = handle.exchange(0);
        DODivStopPreview(0, &h);
        stopped = true;
    }

    void destroyPort()
    {
        if (port)
            RODedeDestroyPlayInstance(std::exchange(port, 0));
    }

    bool waitCode(int code, int ms = DeviceHangMs)
    {
        std::unique_lock lock(mutex);
        return cv.wait_for(lock, std::chrono::milliseconds(ms), [&] {
            return std::count(codes.begin(), codes.end(), code) > 0;
        });
    }

    bool waitFrames(int count, int ms = DeviceHangMs)
    {
        std::unique_lock lock(mutex);
        return cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return frames >= count; });
    }

    int count(int code)
    {
        std::lock_guard lock(mutex);
        return int(std::count(codes.begin(), codes.end(), code));
    }
};

rodede::InstanceStats stats(RODedePort port)
{
    rodede::InstanceStats s;
    rodede::instanceStats(port, &s);
    return s;
}

} // namespace

class TestDodivPreview : public DodivPlayerTest
{
    Q_OBJECT

private slots:
    void pictureOfEachStream_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("streamType");
        QTest::addColumn<bool>("tls");
        QTest::newRow("main") << 2 << 0 << true;
        QTest::newRow("sub") << 3 << 1 << true;
        QTest::newRow("zero channel") << 0 << 4 << true;
        QTest::newRow("main, plain") << 5 << 0 << false;
    }

    void pictureOfEachStream()
    {
        QFETCH(int, channel);
        QFETCH(int, streamType);
        QFETCH(bool, tls);
        DODivSetEncription(tls ? 1 : 0);
        Login login(port("nvr"), "admin", AdminPassword);
        QVERIFY(login.online());

        RODedeVideoSurface window;
        window.resize(352, 288);
        window.show();
        Preview preview;
        preview.port = RODedeCreatePlayInstance(RODEDE_KIND_LIVE);
        QVERIFY(preview.port);
        QCOMPARE(RODedeSetPlayWnd(preview.port, &window), RODEDE_OK);
        QCOMPARE(RODedeStartPlay(preview.port), RODEDE_OK);
        QVERIFY(preview.start(login.handle, channel, streamType));
        QVERIFY(preview.waitCode(DODIV_STREAM_SHOWING));
        QTRY_VERIFY(stats(preview.port).framesPresented >= 5);

        const QImage shot = window.grab().toImage();
        QVERIFY2(showsColour(shot, testmedia::channelColour(channel)),
                 qPrintable(shot.pixelColor(176, 144).name()));

        // No callback once stop returned, while frames keep coming.
        preview.stop();
        const int frames = preview.frames;
        // Frames were coming every 40 ms: a late one would show within
        // this span, and nothing else marks "none".
        QTest::qWait(150);
        QCOMPARE(preview.late.load(), 0);
        QCOMPARE(preview.frames.load(), frames);
        QCOMPARE(preview.count(DODIV_STREAM_SHOWING), 1);
    }

    void statusOfTheDeviceComesOnce_data()
    {
        QTest::addColumn<int>("code");
        QTest::newRow("main streams ended") << int(DODIV_STREAM_ENDED);
        QTest::newRow("refused") << int(DODIV_STREAM_REFUSED);
        QTest::newRow("broken") << int(DODIV_STREAM_BROKEN);
    }

    void statusOfTheDeviceComesOnce()
    {
        QFETCH(int, code);
        Login login(port("nvr"), "admin", AdminPassword);
        QVERIFY(login.online());
        Preview preview;
        QVERIFY(preview.start(login.handle, 1, 0));
        QVERIFY(preview.waitCode(DODIV_STREAM_SHOWING));
        const QJsonObject push =
            cmd("streamStatus", "nvr", {{"channel", 1}, {"stream", "main"}, {"code", code}});
        QVERIFY(devsim.ok(push));
        QVERIFY2(preview.waitCode(code), qPrintable(QString::number(preview.codes.back())));
        QVERIFY(devsim.ok(push)); // the stream has ended: nothing more comes
        const int frames = preview.frames;
        // Frames came every 40 ms before the end; a late frame or a second
        // code would show within this span.
        QTest::qWait(200);
        QCOMPARE(preview.count(code), 1);
        QCOMPARE(preview.frames.load(), frames);
        QCOMPARE(preview.codes.size(), size_t(2));
        // The login was not touched.
        QCOMPARE(login.events.codesNow(), std::vector<int>{DODIV_STATUS_ONLINE});
        preview.stop();
    }

    // A ticket that ran out before the stream's connection reached the
    // device (the connection took longer than the ticket's life on a starved
    // machine) is no refusal: the stream reports broken, says why once, and
    // opens with the next ticket.
    void ticketRunOutIsNoRefusal()
    {
        Login login(port("nvr"), "admin", AdminPassword);
        QVERIFY(login.online());
        LibraryLog log;
        const auto life = [&](int ms) {
            return devsim.ok(cmd("ticketLife", "nvr", {{"ms", ms}}));
        };
        const auto restore = qScopeGuard([&] { life(10000); });
        QVERIFY(life(0));
        for (int round = 0; round < 2; ++round) {
            Preview preview;
            QVERIFY(preview.start(login.handle, 2, 1));
            QVERIFY(preview.waitCode(DODIV_STREAM_BROKEN));
            QCOMPARE(preview.count(DODIV_STREAM_REFUSED), 0);
        }
        QCOMPARE(log.count({"ticket", "ran out"}), 1);
        QVERIFY(life(10000));
        Preview preview;
        QVERIFY(preview.start(login.handle, 2, 1));
        QVERIFY(preview.waitCode(DODIV_STREAM_SHOWING));
        QCOMPARE(login.events.codesNow(), std::vector<int>{DODIV_STATUS_ONLINE});
    }

    void brokenStreamLeavesTheLogin()
    {
        Login login(port("nvr"), "admin", AdminPassword);
        QVERIFY(login.online());
        // Enough neighbours that some share the cut stream's IO thread.
        Preview cut, others[7];
        QVERIFY(cut.start(login.handle, 6, 0));
        for (int i = 0; i < 7; ++i)
            QVERIFY(others[i].start(login.handle, 7 + i, 1));
        QVERIFY(cut.waitCode(DODIV_STREAM_SHOWING));
        for (Preview &other : others)
            QVERIFY(other.waitCode(DODIV_STREAM_SHOWING));
        QVERIFY(devsim.ok(cmd("mediaCut", "nvr", {{"kind", "live"}, {"channel", 6}})));
        QVERIFY(cut.waitCode(DODIV_STREAM_BROKEN));
        // The login and the other streams go on.
        int before[7];
        for (int i = 0; i < 7; ++i)
            before[i] = others[i].frames;
        for (int i = 0; i < 7; ++i)
            QTRY_VERIFY(others[i].frames > before[i] + 5);
        QCOMPARE(login.events.codesNow(), std::vector<int>{DODIV_STATUS_ONLINE});
        DODivDeviceInfo info;
        QCOMPARE(DODivGetDevInfo(login.handle, &info, sizeof info), 1);
        QCOMPARE(cut.count(DODIV_STREAM_BROKEN), 1);
        for (Preview &other : others)
            QCOMPARE(other.count(DODIV_STREAM_BROKEN), 0);
        cut.stop();
        for (Preview &other : others)
            other.stop();
    }

    // A stream whose every media message is torn breaks as soon as it
    // opens, at each reopening: its line comes once, once more when it
    // carries pictures again and once more when it breaks again. Another
    // stream of the device has lines of its own.
    void tornStreamSaysSoOncePerChange()
    {
        Login login(port("nvr"), "admin", AdminPassword);
        QVERIFY(login.online());
        LibraryLog log;
        const auto torn = [&](int channel, bool on) {
            return devsim.ok(cmd("mediaFault", "nvr",
                                 {{"kind", "live"}, {"channel", channel}, {"malformed", on}}));
        };
        const auto openUntil = [&](int channel, int code) {
            Preview preview;
            return preview.start(login.handle, channel, 1) && preview.waitCode(code);
        };
        const auto clear = qScopeGuard([&] { devsim.ok(cmd("mediaClear", "nvr", {})); });
        QVERIFY(torn(14, true));
        QVERIFY(torn(15, true));
        for (int round = 0; round < 5; ++round)
            QVERIFY(openUntil(14, DODIV_STREAM_BROKEN));
        QVERIFY(openUntil(15, DODIV_STREAM_BROKEN));
        // The lines count channels from 1, as the windows do.
        QCOMPARE(log.count({"malformed", "channel 15"}), 1);
        QCOMPARE(log.count({"malformed", "channel 16"}), 1);

        QVERIFY(torn(14, false));
        QVERIFY(openUntil(14, DODIV_STREAM_SHOWING));
        QTRY_COMPARE(log.count({"channel 15", "works again"}), 1);
        QVERIFY(torn(14, true));
        for (int round = 0; round < 3; ++round)
            QVERIFY(openUntil(14, DODIV_STREAM_BROKEN));
        QCOMPARE(log.count({"malformed", "channel 15"}), 2);
        QCOMPARE(log.count({"channel 15", "works again"}), 1);
        QCOMPARE(log.count({"channel 16"}), 1);
        QCOMPARE(login.events.codesNow(), std::vector<int>{DODIV_STATUS_ONLINE});
    }

    // What makes a stream's line say it works again: a frame a decoder can
    // start a picture from, not one that only carries the frame header.
    void keyPictures_data()
    {
        const std::string sps("\x00\x00\x00\x01\x67\x42", 6);
        const std::string pps("\x00\x00\x01\x68\xce", 5);
        const std::string idr("\x00\x00\x01\x65\x88\x84", 6);
        const std::string slice("\x00\x00\x01\x41\x9a", 5);
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("keyFlag");
        QTest::addColumn<bool>("picture");
        const auto bytes = [](const std::string &s) { return QByteArray::fromStdString(s); };
        QTest::newRow("parameter sets and an IDR slice")
            << bytes(sps + pps + idr) << RODEDE_FRAME_VIDEO_H264 << true << true;
        QTest::newRow("garbage under a key frame's header")
            << QByteArray(64, '\x5a') << RODEDE_FRAME_VIDEO_H264 << true << false;
        QTest::newRow("no payload") << QByteArray() << RODEDE_FRAME_VIDEO_H264 << true << false;
        QTest::newRow("an IDR slice without parameter sets")
            << bytes(idr) << RODEDE_FRAME_VIDEO_H264 << true << false;
        QTest::newRow("a later picture") << bytes(slice) << RODEDE_FRAME_VIDEO_H264 << false
                                         << false;
        QTest::newRow("the key flag missing")
            << bytes(sps + pps + idr) << RODEDE_FRAME_VIDEO_H264 << false << false;
        QTest::newRow("not video") << bytes(sps + pps + idr) << RODEDE_FRAME_AUDIO_PCMU << true
                                   << false;
        QTest::newRow("forbidden bit set on the slice")
            << bytes(sps + pps + std::string("\x00\x00\x01\xe5\x88", 5))
            << RODEDE_FRAME_VIDEO_H264 << true << false;
        QTest::newRow("start code cut at the end")
            << bytes(sps + pps + std::string("\x00\x00\x01", 3)) << RODEDE_FRAME_VIDEO_H264
            << true << false;
        const auto loop = testmedia::VideoLoop::get(testmedia::Resolution::CIF, 1);
        const testmedia::EncodedFrame &first = loop->frames().front();
        QVERIFY(first.key);
        QTest::newRow("the emulator's first key frame")
            << QByteArray(reinterpret_cast<const char *>(first.data.data()),
                          qsizetype(first.data.size()))
            << RODEDE_FRAME_VIDEO_H264 << true << true;
    }

    void keyPictures()
    {
        QFETCH(QByteArray, payload);
        QFETCH(int, type);
        QFETCH(bool, keyFlag);
        QFETCH(bool, picture);
        RODedeFrameHeader h;
        std::memset(&h, 0, sizeof h);
        h.magic = RODEDE_FRAME_MAGIC;
        h.headerSize = RODEDE_FRAME_HEADER_SIZE;
        h.type = uint8_t(type);
        h.flags = keyFlag ? RODEDE_FRAME_FLAG_KEY : 0;
        h.payloadSize = uint32_t(payload.size());
        std::string frame(reinterpret_cast<const char *>(&h), sizeof h);
        frame.append(payload.constData(), size_t(payload.size()));
        QVERIFY(dodiv::isNetFrame(frame));
        QCOMPARE(dodiv::isKeyPicture(frame), picture);
    }

    void refusedStreams_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("streamType");
        QTest::addColumn<bool>("started");
        QTest::newRow("no such channel") << 40 << 0 << true;
        QTest::newRow("zero stream of another channel") << 1 << 4 << false;
        QTest::newRow("unknown stream type") << 1 << 3 << false;
    }

    void refusedStreams()
    {
        QFETCH(int, channel);
        QFETCH(int, streamType);
        QFETCH(bool, started);
        Login login(port("nvr"), "admin", AdminPassword);
        QVERIFY(login.online());
        Preview preview;
        QCOMPARE(preview.start(login.handle, channel, streamType) != 0, started);
        if (started) {
            QVERIFY(preview.waitCode(DODIV_STREAM_REFUSED));
            QCOMPARE(preview.frames.load(), 0);
        }
        preview.stop();
    }

    void crossDayComesOnce()
    {
        Login login(port("dvr"), "admin", AdminPassword);
        QVERIFY(login.online());
        Preview preview;
        preview.port = RODedeCreatePlayInstance(RODEDE_KIND_LIVE);
        std::atomic<int> crossings{0};
        // The player calls back into this frame's counter: it goes first.
        const auto release = qScopeGuard([&] {
            preview.stop();
            preview.destroyPort();
        });
        RODedeSetCrossDayCallbackMessageEx(
            preview.port, [](int32_t, void *user) { ++*static_cast<std::atomic<int> *>(user); },
            &crossings);
        QVERIFY(preview.start(login.handle, 1, 0));
        // Two seconds before midnight on the device's clock, set once the
        // player has its first frames of the day: set before the login, a
        // slow login and start let the stream begin after midnight, and the
        // first frame seen crosses nothing.
        QTRY_VERIFY(preview.frames >= 3);
        const QDateTime late(QDate::currentDate(), QTime(23, 59, 58));
        QVERIFY(devsim.ok(cmd("clock", "dvr", {{"time", late.toString(Qt::ISODate)}})));
        QTRY_VERIFY_WITH_TIMEOUT(crossings > 0, 10000);
        // Once: a second crossing would come with the frames after the
        // first; a second and a half of them shows it.
        const int framesAtCrossing = preview.frames;
        QTRY_VERIFY_WITH_TIMEOUT(preview.frames >= framesAtCrossing + 38, 10000);
        QCOMPARE(crossings.load(), 1);
    }

    void stopsAmongStreamsThatGoOn()
    {
        Login login(port("nvr"), "admin", AdminPassword);
        QVERIFY(login.online());
        // Streams 0 to 3 stop themselves from a frame callback, 3 stops 4
        // from it as well, 5 is stopped from here, 6 and 7 go on: stops on
        // an IO thread that keeps serving the others, and a stop of a stream
        // from the callback of another that may share its thread.
        Preview previews[8];
        for (int i = 0; i < 8; ++i)
            QVERIFY(previews[i].start(login.handle, i, 1));
        for (Preview &p : previews)
            QVERIFY(p.waitCode(DODIV_STREAM_SHOWING));
        previews[3].alsoStop = &previews[4];
        for (int i = 0; i < 4; ++i)
            previews[i].stopInsideAfter = previews[i].frames + 4 + i;
        previews[5].stop();
        for (int i = 0; i < 5; ++i)
            QTRY_VERIFY(previews[i].stopped.load());
        const int before6 = previews[6].frames, before7 = previews[7].frames;
        // The streams that go on have sent ten frames each since: a late
        // callback of a stopped one would have come by now.
        QTRY_VERIFY(previews[6].frames > before6 + 10 && previews[7].frames > before7 + 10);
        for (Preview &p : previews)
            QCOMPARE(p.late.load(), 0);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(previews[i].frames.load(), previews[i].stoppedAt.load());
        for (Preview &p : previews)
            QCOMPARE(p.count(DODIV_STREAM_BROKEN), 0);
    }

    void stopFromTheFrameCallback()
    {
        Login login(port("nvr"), "admin", AdminPassword);
        QVERIFY(login.online());
        for (int round = 0; round < 5; ++round) {
            Preview preview;
            preview.stopInsideAfter = 3 + round;
            QVERIFY(preview.start(login.handle, round, 0));
            QTRY_VERIFY(preview.stopped.load());
            // Frames were coming every 40 ms: a late one would show here.
            QTest::qWait(100);
            QCOMPARE(preview.late.load(), 0);
            QCOMPARE(preview.frames.load(), 3 + round);
        }
    }

    // The streams' IO threads end once no stream is left, and the next
    // stream starts them again.
    void streamAfterTheThreadsEnded()
    {
        using dodiv::IoLoop;
        Login login(port("nvr"), "admin", AdminPassword);
        QVERIFY(login.online());
        IoLoop::setIdleEnd(std::chrono::milliseconds(50));
        const auto restore = qScopeGuard([] { IoLoop::setIdleEnd(std::chrono::seconds(2)); });
        for (int round = 0; round < 2; ++round) {
            {
                Preview preview;
                QVERIFY(preview.start(login.handle, round, 1));
                QVERIFY(preview.waitCode(DODIV_STREAM_SHOWING));
                QTRY_VERIFY(preview.frames >= 3);
                QVERIFY(IoLoop::runningLoops(IoLoop::Pool::Streams) >= 1);
            }
            QTRY_COMPARE(IoLoop::runningLoops(IoLoop::Pool::Streams), size_t(0));
        }
        // The login's own loop was not touched.
        QCOMPARE(login.events.codesNow(), std::vector<int>{DODIV_STATUS_ONLINE});
    }

    // Streams started and stopped from several threads while the IO
    // threads end as soon as they have none: each start lands on a running
    // thread (its frames come), none on one that is ending.
    void streamsStartWhileTheThreadsEnd()
    {
        using dodiv::IoLoop;
        Login login(port("nvr"), "admin", AdminPassword);
        QVERIFY(login.online());
        IoLoop::setIdleEnd(std::chrono::milliseconds(0));
        const auto restore = qScopeGuard([] { IoLoop::setIdleEnd(std::chrono::seconds(2)); });
        constexpr int Starters = 4, Rounds = 12;
        std::atomic<int> played{0}, failed{0};
        std::vector<std::thread> starters;
        for (int t = 0; t < Starters; ++t) {
            starters.emplace_back([&, t] {
                for (int round = 0; round < Rounds; ++round) {
                    Preview preview;
                    if (!preview.start(login.handle, t * 2 + round % 2, 1) ||
                        !preview.waitCode(DODIV_STREAM_SHOWING)) {
                        ++failed;
                        continue;
                    }
                    // Frames through the IO thread.
                    ++(preview.waitFrames(2) ? played : failed);
                }
            });
        }
        for (std::thread &starter : starters)
            starter.join();
        QCOMPARE(failed.load(), 0);
        QCOMPARE(played.load(), Starters * Rounds);
        QTRY_COMPARE(IoLoop::runningLoops(IoLoop::Pool::Streams), size_t(0));
    }
};

OCELLUS_TEST_MAIN(TestDodivPreview)
#include "tst_dodivpreview.moc"
