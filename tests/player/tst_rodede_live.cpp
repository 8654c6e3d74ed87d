// Live instances: frames fed from the network side reach a video window,
// draw callbacks paint over them, buffers answer "full", and an instance
// can be destroyed while another thread feeds it.

#include "playerutil.h"
#include "rodede/inputqueue.h"
#include "rodede/rodedevideosurface.h"
#include "support/testhome.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace playertest;

namespace {

bool near(QColor c, testmedia::Rgb want, int tolerance = 30)
{
    return std::abs(c.red() - want.r) <= tolerance && std::abs(c.green() - want.g) <= tolerance &&
           std::abs(c.blue() - want.b) <= tolerance;
}

// One video frame as the network side hands it in: `size` bytes of `fill`.
std::vector<uint8_t> netFrame(uint32_t size, uint8_t fill, int64_t timeUs)
{
    const std::vector<uint8_t> payload(size, fill);
    return testmedia::makeNetFrame(RODEDE_FRAME_VIDEO_H264, 0, 0, timeUs, payload.data(), size);
}

struct DrawRecord
{
    std::atomic<int> calls{0};
    int width = 0, height = 0, frameWidth = 0, frameHeight = 0;
};

void drawRedSquare(QPainter *p, int32_t w, int32_t h, void *user, int32_t fw, int32_t fh)
{
    auto *d = static_cast<DrawRecord *>(user);
    d->width = w;
    d->height = h;
    d->frameWidth = fw;
    d->frameHeight = fh;
    ++d->calls;
    p->fillRect(QRect(10, 10, 20, 20), Qt::red);
}

struct Messages
{
    std::mutex mutex;
    std::vector<int> codes;
    void add(int c)
    {
        std::lock_guard l(mutex);
        codes.push_back(c);
    }
    int count(int c)
    {
        std::lock_guard l(mutex);
        return int(std::count(codes.begin(), codes.end(), c));
    }
};

void onMessage(int32_t code, void *user)
{
    static_cast<Messages *>(user)->add(code);
}

} // namespace

class TstRodedeLive : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QCOMPARE(RODedeInitPlayLib(0, 0, 0), RODEDE_OK); }
    void cleanupTestCase() { RODedeDeinitPlayLib(); }

    void refusesWhatItCannotTake()
    {
        QCOMPARE(RODedeCreatePlayInstance(5), 0);
        QCOMPARE(RODedeInputNetFrame(987654, "x", 1), RODEDE_E_NOINSTANCE);
        QCOMPARE(RODedeGetPlayMode(987654), -1);
        QCOMPARE(RODedeGetCurPlayedTime(987654), 0);
        QCOMPARE(RODedeDestroyPlayInstance(987654), RODEDE_FAIL);

        const RODedePort port = RODedeCreatePlayInstance(RODEDE_KIND_LIVE);
        QVERIFY(port != 0);
        // A header that claims more payload than the buffer holds, a wrong
        // magic, and a buffer shorter than a header are all dropped.
        auto stream = testmedia::StreamReplayer(
            testmedia::VideoLoop::get(testmedia::Resolution::CIF, 1), baseTimeUs());
        std::vector<uint8_t> f = stream.next();
        QCOMPARE(RODedeInputNetFrame(port, f.data(), int(f.size()) - 1), RODEDE_E_BADFRAME);
        std::vector<uint8_t> bad = f;
        bad[0] ^= 0xFF;
        QCOMPARE(RODedeInputNetFrame(port, bad.data(), int(bad.size())), RODEDE_E_BADFRAME);
        QCOMPARE(RODedeInputNetFrame(port, f.data(), 10), RODEDE_E_BADFRAME);
        QCOMPARE(RODedeInputNetFrame(port, f.data(), int(f.size())), RODEDE_OK);
        // Without a picture there is nothing to capture or zoom.
        QVERIFY(RODedeCapturePicture(port, "/nonexistent/x.png") != RODEDE_OK);
        QCOMPARE(RODedeDestroyPlayInstance(port), RODEDE_OK);
        QCOMPARE(RODedeDestroyPlayInstance(port), RODEDE_FAIL);
    }

    // A buffer whose last frame is malformed: the frames before it are taken,
    // and the instance gets to them without waiting for more input.
    void framesBeforeAFaultArePlayed()
    {
        const RODedePort port = RODedeCreatePlayInstance(RODEDE_KIND_LIVE);
        testmedia::StreamReplayer stream(testmedia::VideoLoop::get(testmedia::Resolution::CIF, 1),
                                         baseTimeUs());
        std::vector<uint8_t> buffer = stream.next();
        const std::vector<uint8_t> cut = stream.next();
        buffer.insert(buffer.end(), cut.begin(), cut.end() - 1);
        QTest::qWait(20); // the instance waits for input
        QCOMPARE(RODedeInputNetFrame(port, buffer.data(), int(buffer.size())), RODEDE_E_BADFRAME);
        QCOMPARE(stats(port).framesIn, quint64(1));
        QVERIFY(drained(port, 2000));
        QCOMPARE(RODedeDestroyPlayInstance(port), RODEDE_OK);
    }

    void framesReachTheWindow_data()
    {
        QTest::addColumn<bool>("ownSurface");
        QTest::addColumn<int>("channel");
        QTest::newRow("video surface") << true << 2;
        QTest::newRow("any widget") << false << 3;
    }

    void framesReachTheWindow()
    {
        QFETCH(bool, ownSurface);
        QFETCH(int, channel);
        std::unique_ptr<QWidget> window(ownSurface ? new RODedeVideoSurface : new QWidget);
        window->resize(352, 288);
        window->show();

        const RODedePort port = RODedeCreatePlayInstance(RODEDE_KIND_LIVE);
        QCOMPARE(RODedeSetPlayWnd(port, window.get()), RODEDE_OK);
        QCOMPARE(RODedeStartPlay(port), RODEDE_OK);
        DrawRecord draw;
        QCOMPARE(RODedeRegisterDrawFun_s(port, drawRedSquare, &draw, window.get()), RODEDE_OK);

        testmedia::StreamReplayer stream(
            testmedia::VideoLoop::get(testmedia::Resolution::CIF, channel), baseTimeUs());
        QVERIFY(feed(port, stream, 10));
        QTRY_VERIFY(stats(port).framesPresented >= 10);

        const QImage shot = window->grab().toImage();
        const testmedia::Rgb want = testmedia::channelColour(channel);
        QVERIFY2(near(shot.pixelColor(320, 60), want), qPrintable(shot.pixelColor(320, 60).name()));
        QVERIFY(near(shot.pixelColor(300, 250), want));
        // The draw callback painted over the picture, with the window's and
        // the frame's sizes.
        QCOMPARE(shot.pixelColor(15, 15), QColor(Qt::red));
        QVERIFY(draw.calls > 0);
        QCOMPARE(draw.width, 352);
        QCOMPARE(draw.frameWidth, 352);
        QCOMPARE(draw.frameHeight, 288);
        int w = 0, h = 0;
        QCOMPARE(RODedeGetPlayPicSize(port, &w, &h), RODEDE_OK);
        QCOMPARE(QSize(w, h), QSize(352, 288));
        QCOMPARE(RODedeGetCurPlayedTime(port), stream.nextTimeUs() - 40000);
        QCOMPARE(RODedeNSynchroRePaint(port), 1);

        // Stopping ends the draw callbacks before it returns.
        QCOMPARE(RODedeStopPlay(port), RODEDE_OK);
        const int calls = draw.calls;
        window->repaint();
        QCoreApplication::processEvents();
        window->grab();
        QCOMPARE(draw.calls.load(), calls);
        QCOMPARE(RODedeDestroyPlayInstance(port), RODEDE_OK);
    }

    void keptAspectLeavesBlackBars_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QPoint>("bar");
        // A CIF picture (352 x 288) fitted into the window, centred.
        QTest::newRow("wide window, bars left and right") << QSize(600, 288) << QPoint(60, 144);
        QTest::newRow("tall window, bars above and below") << QSize(352, 500) << QPoint(176, 480);
    }

    void keptAspectLeavesBlackBars()
    {
        QFETCH(QSize, window);
        QFETCH(QPoint, bar);
        RODedeVideoSurface surface;
        surface.resize(window);
        surface.show();
        const RODedePort port = RODedeCreatePlayInstance(RODEDE_KIND_LIVE);
        RODedeSetPlayWnd(port, &surface);
        QCOMPARE(RODedeRenderActualProportion(port, 1), RODEDE_OK);
        RODedeStartPlay(port);
        testmedia::StreamReplayer stream(testmedia::VideoLoop::get(testmedia::Resolution::CIF, 5),
                                         baseTimeUs());
        QVERIFY(feed(port, stream, 2));
        QTRY_VERIFY(stats(port).framesPresented >= 2);
        QTRY_VERIFY(surface.paintedFrames() >= 1);
        // Rendered over white: a bar the paint left alone would stay white
        // (the surface paints every pixel itself, nothing is filled for it).
        QImage shot(window, QImage::Format_RGB32);
        shot.fill(Qt::white);
        surface.render(&shot);
        QCOMPARE(shot.pixelColor(bar), QColor(Qt::black));
        QCOMPARE(shot.pixelColor(window.width() - 1 - bar.x(), window.height() - 1 - bar.y()),
                 QColor(Qt::black));
        // Where framesReachTheWindow finds the background, moved with the picture.
        const QPoint inPicture =
            QPoint((window.width() - 352) / 2, (window.height() - 288) / 2) + QPoint(300, 250);
        QVERIFY2(near(shot.pixelColor(inPicture), testmedia::channelColour(5)),
                 qPrintable(shot.pixelColor(inPicture).name()));
        RODedeDestroyPlayInstance(port);
    }

    void viewAreaShowsPartOfThePicture()
    {
        RODedeVideoSurface window;
        window.resize(352, 288);
        window.show();
        const RODedePort port = RODedeCreatePlayInstance(RODEDE_KIND_LIVE);
        RODedeSetPlayWnd(port, &window);
        RODedeStartPlay(port);
        testmedia::StreamReplayer stream(testmedia::VideoLoop::get(testmedia::Resolution::CIF, 4),
                                         baseTimeUs());
        QVERIFY(feed(port, stream, 1));
        QTRY_VERIFY(stats(port).framesPresented >= 1);
        // The top-left quarter holds the white "CH04" text; zoomed in on it,
        // much more of the window is white than in the full picture.
        auto whiteShare = [&] {
            const QImage img = window.grab().toImage();
            int white = 0;
            for (int y = 0; y < img.height(); y += 4)
                for (int x = 0; x < img.width(); x += 4)
                    white += qGray(img.pixel(x, y)) > 220;
            return white;
        };
        const int before = whiteShare();
        QCOMPARE(RODedeAdjustViewArea(port, 0, 352 - 80, 0, 288 - 30), RODEDE_OK);
        QVERIFY(feed(port, stream, 1));
        QTRY_VERIFY(stats(port).framesPresented >= 2);
        QVERIFY2(whiteShare() > before * 3, qPrintable(QString::number(before)));
        RODedeDestroyPlayInstance(port);
    }

    void snapshotFramesGoToTheImageCallback()
    {
        RODedeVideoSurface window;
        window.resize(176, 144);
        const RODedePort port = RODedeCreatePlayInstance(RODEDE_KIND_LIVE);
        RODedeSetPlayWnd(port, &window);
        RODedeStartPlay(port);
        struct Got
        {
            std::atomic<int> frames{0};
            uint32_t value = 0;
            QImage image;
        } got;
        RODedeImageCallbackBlock block{};
        block.alloc = [](int32_t w, int32_t h, void *receiver) {
            auto *g = static_cast<Got *>(receiver);
            g->image = QImage(w, h, QImage::Format_RGB32);
            auto *b = static_cast<RODedeImageBuffer *>(std::malloc(sizeof(RODedeImageBuffer)));
            b->pixels = g->image.bits();
            b->event = g;
            return b;
        };
        block.ready = [](void *event, uint32_t value, uint32_t, void *) {
            auto *g = static_cast<Got *>(event);
            g->value = value;
            ++g->frames;
        };
        block.receiver = &got;
        QCOMPARE(RODedeImageCallback(port, &block, &window), RODEDE_OK);
        const auto destroy = qScopeGuard([port] { RODedeDestroyPlayInstance(port); });
        testmedia::StreamReplayer stream(testmedia::VideoLoop::get(testmedia::Resolution::CIF, 5),
                                         baseTimeUs());
        QVERIFY(feed(port, stream, 3));
        stream.markNextSnapshot();
        QVERIFY(feed(port, stream, 3));
        QTRY_COMPARE(stats(port).framesDecoded, quint64(6));
        QCOMPARE(got.frames.load(), 1);
        QVERIFY(got.value & RODEDE_FRAMEVALUE_SNAPSHOT);
        QCOMPARE(got.image.size(), QSize(352, 288));
        QVERIFY(near(got.image.pixelColor(320, 60), testmedia::channelColour(5)));
        RODedeDestroyPlayInstance(port);
    }

    // While live pictures are held a window's instance takes its frames and
    // decodes none of them. Holds are counted: once the last one is
    // released the window shows pictures again, from the next key frame.
    void heldPicturesAreNotDecoded()
    {
        RODedeVideoSurface window;
        window.resize(352, 288);
        const RODedePort port = RODedeCreatePlayInstance(RODEDE_KIND_LIVE);
        QCOMPARE(RODedeSetPlayWnd(port, &window), RODEDE_OK);
        QCOMPARE(RODedeStartPlay(port), RODEDE_OK);
        const auto destroy = qScopeGuard([port] { RODedeDestroyPlayInstance(port); });
        testmedia::StreamReplayer stream(testmedia::VideoLoop::get(testmedia::Resolution::CIF, 4),
                                         baseTimeUs());
        QVERIFY(!rodede::livePicturesHeld());
        QCOMPARE(RODedeHoldLivePictures(1), RODEDE_OK);
        QCOMPARE(RODedeHoldLivePictures(1), RODEDE_OK);
        QVERIFY(feed(port, stream, 10)); // frames 0..9, a key frame first
        QVERIFY(drained(port));
        QCOMPARE(RODedeHoldLivePictures(0), RODEDE_OK);
        QVERIFY(rodede::livePicturesHeld());
        QVERIFY(feed(port, stream, 10)); // frames 10..19
        QVERIFY(drained(port));
        QCOMPARE(stats(port).framesDecoded, quint64(0));
        QCOMPARE(stats(port).framesHandled, quint64(20));

        QCOMPARE(RODedeHoldLivePictures(0), RODEDE_OK);
        QVERIFY(!rodede::livePicturesHeld());
        QVERIFY(feed(port, stream, 10)); // frames 20..29: the next key frame is 25
        QVERIFY(drained(port));
        QTRY_COMPARE(stats(port).framesDecoded, quint64(5));
    }

    // The process's end tells every live instance's thread to end at once,
    // before any instance is destroyed: the threads are gone while the
    // instances stand, each refuses frames, a record keeps what it wrote and
    // stops as before; a playback instance and a live one made afterwards
    // are not touched.
    void endingLiveInstancesEndsTheirThreadsTogether()
    {
        QTemporaryDir dir;
        std::vector<RODedePort> live;
        for (int i = 0; i < 3; ++i)
            live.push_back(RODedeCreatePlayInstance(RODEDE_KIND_LIVE));
        const RODedePort playback = RODedeCreatePlayInstance(RODEDE_KIND_PLAYBACK);
        RODedePort later = 0;
        const auto destroy = qScopeGuard([&] {
            for (RODedePort port : live)
                RODedeDestroyPlayInstance(port);
            RODedeDestroyPlayInstance(playback);
            RODedeDestroyPlayInstance(later);
        });
        const QByteArray path = dir.filePath(QStringLiteral("live.rf")).toUtf8();
        RODedeLocalRecordBlock block{};
        block.recordPath = path.constData();
        QCOMPARE(RODedeStartlocalrecordFile(live.front(), &block), RODEDE_OK);
        std::vector<std::unique_ptr<testmedia::StreamReplayer>> streams;
        for (RODedePort port : live) {
            streams.push_back(std::make_unique<testmedia::StreamReplayer>(
                testmedia::VideoLoop::get(testmedia::Resolution::CIF, 1), baseTimeUs()));
            QVERIFY(feed(port, *streams.back(), 10));
            QTRY_COMPARE(stats(port).framesHandled, quint64(10));
        }
        QTRY_COMPARE(liveThreadScheduling().size(), 3);

        QCOMPARE(RODedeEndLiveInstances(), RODEDE_OK);
        QTRY_COMPARE(liveThreadScheduling().size(), 0);
        const std::vector<uint8_t> frame = netFrame(64, 1, baseTimeUs());
        for (RODedePort port : live)
            QCOMPARE(RODedeInputNetFrame(port, frame.data(), int32_t(frame.size())), RODEDE_E_NOINSTANCE);
        int64_t first = 0, last = 0;
        QCOMPARE(RODedeStoplocalrecord(live.front(), &first, &last), RODEDE_OK);
        QVERIFY2(last > first, qPrintable(QStringLiteral("%1..%2").arg(first).arg(last)));
        QVERIFY(QFileInfo(QString::fromUtf8(path)).size() > 0);
        QCOMPARE(RODedeInputNetFrame(playback, frame.data(), int32_t(frame.size())), RODEDE_OK);

        later = RODedeCreatePlayInstance(RODEDE_KIND_LIVE);
        testmedia::StreamReplayer stream(testmedia::VideoLoop::get(testmedia::Resolution::CIF, 1),
                                         baseTimeUs());
        QVERIFY(feed(later, stream, 10));
        QTRY_COMPARE(stats(later).framesHandled, quint64(10));
        QTRY_COMPARE(liveThreadScheduling().size(), 1);
    }

    // The caller may end the instance from its image callback; the thread
    // that made the call goes on with the decoder it was using.
    void destroyedFromItsImageCallback()
    {
        static std::atomic<int> port{0};
        static std::atomic<int> destroyed{0};
        for (int round = 0; round < 5; ++round) {
            destroyed = 0;
            port = RODedeCreatePlayInstance(RODEDE_KIND_LIVE);
            RODedeImageCallbackBlock block{};
            block.alloc = [](int32_t w, int32_t h, void *) {
                auto *b = static_cast<RODedeImageBuffer *>(std::malloc(sizeof(RODedeImageBuffer)));
                b->pixels = std::malloc(size_t(w) * size_t(h) * 4);
                b->event = b->pixels;
                return b;
            };
            block.ready = [](void *event, uint32_t, uint32_t, void *) {
                std::free(event);
                if (RODedeDestroyPlayInstance(port) == RODEDE_OK)
                    ++destroyed;
            };
            QCOMPARE(RODedeImageCallback(port, &block, nullptr), RODEDE_OK);
            testmedia::StreamReplayer stream(
                testmedia::VideoLoop::get(testmedia::Resolution::CIF, 5), baseTimeUs());
            stream.markNextSnapshot();
            const auto f = stream.next();
            QCOMPARE(RODedeInputNetFrame(port, f.data(), int(f.size())), RODEDE_OK);
            QTRY_COMPARE(destroyed.load(), 1);
            QVERIFY(reuseFreedMemory(RODEDE_KIND_LIVE));
        }
    }

    void crossingMidnightIsReported()
    {
        const RODedePort port = RODedeCreatePlayInstance(RODEDE_KIND_LIVE);
        Messages crossings;
        RODedeSetCrossDayCallbackMessageEx(port, onMessage, &crossings);
        const auto destroy = qScopeGuard([port] { RODedeDestroyPlayInstance(port); });
        const int64_t beforeMidnight = baseTimeUs(1) - 10LL * 3600 * 1000000 - 120000;
        testmedia::StreamReplayer stream(testmedia::VideoLoop::get(testmedia::Resolution::CIF, 1),
                                         beforeMidnight);
        QVERIFY(feed(port, stream, 10));
        QVERIFY(drained(port));
        QCOMPARE(crossings.count(RODEDE_CROSSDAY_MIDNIGHT), 1);
        RODedeDestroyPlayInstance(port);
    }

    // A cushion paces frames by their own times; a stream whose time
    // leaps an hour ahead (a device clock set forward) is shown at once
    // from there on, not an hour later.
    void cushionFollowsALeapAhead()
    {
        const RODedePort port = RODedeCreatePlayInstance(RODEDE_KIND_LIVE);
        RODedeSetCushionRange(port, 1, 200);
        const auto loop = testmedia::VideoLoop::get(testmedia::Resolution::CIF, 1);
        testmedia::StreamReplayer before(loop, baseTimeUs());
        testmedia::StreamReplayer after(loop, baseTimeUs() + 3600LL * 1000000);
        QVERIFY(feed(port, before, 10));
        QVERIFY(feed(port, after, 10));
        QVERIFY(drained(port, 5000));
        QCOMPARE(stats(port).framesHandled, quint64(20));
        QCOMPARE(RODedeDestroyPlayInstance(port), RODEDE_OK);
    }

    // The queue refills the buffers of packets its reader is done with.
    // Large and small frames in turn: each packet holds exactly its own
    // bytes, and one the reader kept (as a record writer does) stays as it
    // was while later frames come and go.
    void reusedBuffersHoldOnlyTheirFrame()
    {
        rodede::InputQueue queue(RODEDE_KIND_LIVE, {});
        const std::vector<uint32_t> sizes = {70000, 10, 3000, 1, 70000, 20, 5000, 5000};
        rodede::MediaPacket p, kept;
        for (size_t i = 0; i < sizes.size(); ++i) {
            const auto fill = uint8_t(0x10 + i);
            const auto f = netFrame(sizes[i], fill, int64_t(i));
            QCOMPARE(queue.input(1, f.data(), int(f.size())), RODEDE_OK);
            // A second frame behind it, so a buffer is handed back while
            // another frame waits.
            const auto g = netFrame(sizes[sizes.size() - 1 - i], uint8_t(fill + 0x80), int64_t(i));
            QCOMPARE(queue.input(1, g.data(), int(g.size())), RODEDE_OK);
            for (const auto &[size, want] :
                 {std::pair{sizes[i], fill},
                  std::pair{sizes[sizes.size() - 1 - i], uint8_t(fill + 0x80)}}) {
                QCOMPARE(queue.waitTake(&p), rodede::InputQueue::Taken::Frame);
                QCOMPARE(p.data.size(), size_t(size));
                QVERIFY(std::all_of(p.data.begin(), p.data.end(),
                                    [want = want](uint8_t b) { return b == want; }));
            }
            if (i == 0)
                kept = p;
        }
        QCOMPARE(kept.data, std::vector<uint8_t>(sizes.back(), uint8_t(0x90)));
        queue.close();
    }

    // A live buffer reports the overload only when it stays full: a burst
    // that fills it, or one that it drains from, says nothing.
    void onlyALastingFullBufferIsAnOverload()
    {
        static std::atomic<int64_t> now{1'000'000'000};
        rodede::setMonotonicSource([] { return now.load(); });
        const auto restore = qScopeGuard([] { rodede::setMonotonicSource(nullptr); });
        rodede::InputQueue queue(RODEDE_KIND_LIVE, {});
        int64_t time = 0;
        const auto put = [&] {
            const auto f = netFrame(100, 1, time++);
            return queue.input(1, f.data(), int(f.size()));
        };
        rodede::MediaPacket p;
        // The next item a reader takes, after a refusal at `at` seconds.
        const auto takenAfterRefusal = [&](double at) {
            now = 1'000'000'000 + int64_t(at * 1e6);
            while (put() == RODEDE_OK) {
            }
            return queue.waitTake(&p);
        };
        QCOMPARE(takenAfterRefusal(0), rodede::InputQueue::Taken::Frame);
        QCOMPARE(takenAfterRefusal(4.9), rodede::InputQueue::Taken::Frame);
        QCOMPARE(takenAfterRefusal(5.0), rodede::InputQueue::Taken::Overload);
        // Once until the flag is cleared.
        QCOMPARE(takenAfterRefusal(5.1), rodede::InputQueue::Taken::Frame);
        RODedeClearFlag(1);
        QCOMPARE(takenAfterRefusal(5.2), rodede::InputQueue::Taken::Overload);
        // Drained below half, the buffer starts counting again.
        for (int n = 0; n < 60; ++n)
            QCOMPARE(queue.waitTake(&p), rodede::InputQueue::Taken::Frame);
        RODedeClearFlag(1);
        QCOMPARE(put(), RODEDE_OK);
        QCOMPARE(takenAfterRefusal(9.0), rodede::InputQueue::Taken::Frame);
        QCOMPARE(takenAfterRefusal(14.0), rodede::InputQueue::Taken::Overload);
        queue.close();
    }

    // Through an instance: its thread hands the report on. (Once until the
    // flag is cleared, and a drain starting the count again, are the
    // queue's, tested above on exact steps: here the instance's thread
    // drains the queue at its own pace once the clock moves.)
    void lastingOverloadIsReported()
    {
        static std::atomic<int64_t> now{1'000'000'000};
        rodede::setMonotonicSource([] { return now.load(); });
        const auto restore = qScopeGuard([] { rodede::setMonotonicSource(nullptr); });
        const RODedePort port = RODedeCreatePlayInstance(RODEDE_KIND_LIVE);
        Messages messages;
        RODedeSetCallbackMessageEx(port, onMessage, &messages);
        const auto destroy = qScopeGuard([port] { RODedeDestroyPlayInstance(port); });
        // A long cushion holds the frames back, so the buffer fills.
        RODedeSetCushionRange(port, 1, 5000);
        testmedia::StreamReplayer stream(testmedia::VideoLoop::get(testmedia::Resolution::CIF, 1),
                                         baseTimeUs());
        const auto feed = [&](int frames) {
            int full = 0;
            for (int i = 0; i < frames; ++i) {
                const auto f = stream.next();
                full += RODedeInputNetFrame(port, f.data(), int(f.size())) == RODEDE_E_FULL;
            }
            return full;
        };
        const int full = feed(300);
        QVERIFY(full > 100);
        QVERIFY(stats(port).framesDropped >= quint64(full));
        // Still full six seconds on: past the cushion, the instance takes
        // the report first.
        now += 6'000'000;
        QVERIFY(feed(10) > 0);
        QTRY_COMPARE(messages.count(RODEDE_MSG_OVERLOAD), 1);
        RODedeClearFlag(1);
        QCOMPARE(RODedeDestroyPlayInstance(port), RODEDE_OK);
    }

    // Pictures that replace each other while the window paints nothing are
    // not converted: only the newest wait, as many as the waiting room
    // holds; the paint that shows the last one has the oldest waiting one
    // converted, and so on to the newest (else the window would keep a
    // stale picture).
    void onlyPicturesAPaintTakesAreConverted()
    {
        RODedeVideoSurface window;
        window.resize(176, 144);
        window.show();
        const RODedePort port = RODedeCreatePlayInstance(RODEDE_KIND_LIVE);
        RODedeSetPlayWnd(port, &window);
        RODedeStartPlay(port);
        testmedia::StreamReplayer stream(testmedia::VideoLoop::get(testmedia::Resolution::CIF, 6),
                                         baseTimeUs());
        QVERIFY(feed(port, stream, 1));
        QTRY_VERIFY(stats(port).framesPresented >= 1);
        window.grab();
        const std::shared_ptr<rodede::RenderState> state = window.boundState();
        QVERIFY(state);
        const quint64 converted = state->presented;
        QCOMPARE(converted, quint64(1));

        // No event is processed meanwhile, so nothing is painted.
        QVERIFY(feed(port, stream, 20));
        QElapsedTimer t;
        t.start();
        while (stats(port).framesPresented < 21 && t.elapsed() < 10000)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        QCOMPARE(stats(port).framesPresented, quint64(21));
        QCOMPARE(state->presented.load(), converted + 1);

        QCOMPARE(state->replaced.load(), quint64(20 - 1 - rodede::WaitingFrames::kRoom));

        window.grab();
        QTRY_COMPARE(state->presented.load(), converted + 1 + rodede::WaitingFrames::kRoom);
        QCOMPARE(state->replaced.load(), quint64(20 - 1 - rodede::WaitingFrames::kRoom));
        QVERIFY(feed(port, stream, 3));
        QTRY_COMPARE(stats(port).framesPresented, quint64(24));
        QCOMPARE(RODedeDestroyPlayInstance(port), RODEDE_OK);
    }

    void destroyWhileAnotherThreadFeeds()
    {
        for (int round = 0; round < 4; ++round) {
            RODedeVideoSurface window;
            window.resize(176, 144);
            window.show();
            const RODedePort port = RODedeCreatePlayInstance(RODEDE_KIND_LIVE);
            RODedeSetPlayWnd(port, &window);
            RODedeStartPlay(port);
            DrawRecord draw;
            RODedeRegisterDrawFun_s(port, drawRedSquare, &draw, &window);
            Messages messages;
            RODedeSetCallbackMessageEx(port, onMessage, &messages);
            const auto destroy = qScopeGuard([port] { RODedeDestroyPlayInstance(port); });
            std::atomic<bool> gone{false};
            std::atomic<int> afterDestroy{0};
            std::thread feeder([&] {
                testmedia::StreamReplayer stream(
                    testmedia::VideoLoop::get(testmedia::Resolution::CIF, round), baseTimeUs());
                for (int i = 0; i < 2000; ++i) {
                    const bool wasGone = gone;
                    const auto f = stream.next();
                    const int r = RODedeInputNetFrame(port, f.data(), int(f.size()));
                    if (wasGone) {
                        afterDestroy += r != RODEDE_E_NOINSTANCE;
                        break;
                    }
                    if (i % 8 == 0)
                        std::this_thread::yield();
                }
            });
            const auto join = qScopeGuard([&] {
                gone = true;
                if (feeder.joinable())
                    feeder.join();
            });
            QTRY_VERIFY(stats(port).framesPresented > 2);
            // The destroy comes at a different moment of the feed each round.
            QTest::qWait(10 * round);
            QCOMPARE(RODedeDestroyPlayInstance(port), RODEDE_OK);
            gone = true;
            const int calls = draw.calls;
            window.repaint();
            feeder.join();
            QCOMPARE(afterDestroy.load(), 0);
            QCOMPARE(draw.calls.load(), calls);
        }
    }

    // A live thread that only records (with the picture of its file, which
    // it decodes) keeps the client's priority; one that shows pictures in a
    // window runs nicer, as a batch thread, from then on.
    void onlyAThreadShowingPicturesRunsNicer()
    {
        errno = 0;
        const int base = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
        QCOMPARE(errno, 0);
        const int basePolicy = sched_getscheduler(0);
        QVERIFY(basePolicy >= 0);
        QTemporaryDir dir;
        const RODedePort port = RODedeCreatePlayInstance(RODEDE_KIND_LIVE);
        const auto destroy = qScopeGuard([port] { RODedeDestroyPlayInstance(port); });
        const QByteArray path = dir.filePath(QStringLiteral("live.rf")).toUtf8();
        const QByteArray picture = dir.filePath(QStringLiteral("live.jpg")).toUtf8();
        RODedeLocalRecordBlock block{};
        block.recordPath = path.constData();
        block.picturePath = picture.constData();
        QCOMPARE(RODedeStartlocalrecordFile(port, &block), RODEDE_OK);
        testmedia::StreamReplayer stream(testmedia::VideoLoop::get(testmedia::Resolution::CIF, 1),
                                         baseTimeUs());
        QVERIFY(feed(port, stream, 10));
        QTRY_VERIFY(stats(port).framesHandled >= 10);
        QTRY_VERIFY(QFile::exists(QString::fromUtf8(picture)));
        QCOMPARE(liveThreadScheduling(), (QList<Scheduling>{{base, basePolicy}}));

        RODedeVideoSurface window;
        window.resize(352, 288);
        QCOMPARE(RODedeSetPlayWnd(port, &window), RODEDE_OK);
        QCOMPARE(RODedeStartPlay(port), RODEDE_OK);
        QVERIFY(feed(port, stream, 30));
        QTRY_VERIFY(stats(port).framesPresented >= 1);
        QCOMPARE(liveThreadScheduling(), (QList<Scheduling>{{std::min(base + 10, 19), SCHED_BATCH}}));
    }

private:
    using Scheduling = QPair<int, int>; // niceness, policy
    // The niceness and policy of each live player thread of this process.
    static QList<Scheduling> liveThreadScheduling()
    {
        QList<Scheduling> found;
        const QDir tasks(QStringLiteral("/proc/self/task"));
        for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
            if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "rodede-live")
                continue;
            errno = 0;
            const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(tid.toInt()));
            const int policy = sched_getscheduler(pid_t(tid.toInt()));
            if (errno == 0 && policy >= 0)
                found << Scheduling{nice, policy};
        }
        return found;
    }
};

OCELLUS_TEST_MAIN(TstRodedeLive)
#include "tst_rodede_live.moc"
