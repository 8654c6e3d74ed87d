// A live picture is converted for its window while the decoder still
// writes it, band by band; the window then shows it when the decoder hands
// the frame out. Here the frame's pixels change between the bands and the
// hand-over: what the window shows tells which conversion it got. A frame
// the decoder concealed errors in, or a window resized meanwhile, is
// converted again from the final pixels; another frame than the one begun
// is shown as it is, and nothing stays claimed for the next frame.

#include "rodede/launchedthread.h"
#include "rodede/pictures.h"
#include "rodede/rodedevideosurface.h"

#include "support/testhome.h"
#include "support/threadnames.h"

#include <QApplication>
#include <QBackingStore>
#include <QScopeGuard>
#include <QTest>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <array>
#include <cstring>
#include <memory>
#include <thread>

Q_DECLARE_METATYPE(AVFrame *)

namespace {

AVFrame *newFrame(int width = 352)
{
    AVFrame *f = av_frame_alloc();
    f->format = AV_PIX_FMT_YUV420P;
    f->width = width;
    f->height = 288;
    if (av_frame_get_buffer(f, 0) < 0)
        av_frame_free(&f);
    return f;
}

// A flat colour, written over the frame's pixels.
void paintFrame(AVFrame *f, uint8_t y, uint8_t u, uint8_t v)
{
    const uint8_t values[3] = {y, u, v};
    for (int plane = 0; plane < 3; ++plane)
        std::memset(f->data[plane], values[plane],
                    size_t(f->linesize[plane]) * size_t(plane ? (f->height + 1) / 2 : f->height));
}

// What the surface shows, against the picture of `f` at the window's size.
bool shows(RODedeVideoSurface &surface, const AVFrame *f)
{
    SwsContext *sws = nullptr;
    const QImage want = rodede::toImage(f, &sws, 0, 0, 0, 0, surface.width(), surface.height(), false)
                            .convertToFormat(QImage::Format_RGB32);
    const QImage shown = surface.grab().toImage().convertToFormat(QImage::Format_RGB32);
    return !want.isNull() && shown == want;
}

} // namespace

class TestBands : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_surface = std::make_unique<RODedeVideoSurface>();
        m_surface->resize(160, 120);
        m_surface->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_surface.get()));
        m_state = std::make_shared<rodede::RenderState>();
        m_surface->bind(m_state);
        m_frame = newFrame();
        m_other = newFrame();
        QVERIFY(m_frame && m_other);
    }
    void cleanup()
    {
        m_state->detach();
        m_surface.reset();
        m_state.reset();
        av_frame_free(&m_frame);
        av_frame_free(&m_other);
    }

    void handOver_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("bandsShown");
        QTest::newRow("nothing: the bands are the picture") << "" << true;
        QTest::newRow("errors concealed") << "concealed" << false;
        QTest::newRow("frame marked corrupt") << "corrupt" << false;
        QTest::newRow("window resized") << "resized" << false;
        // A decoder that crops the frame's bottom rows off as it hands it
        // out: the same pixels, fewer rows.
        QTest::newRow("cropped on hand-over") << "cropped" << false;
    }
    void handOver()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, bandsShown);
        paintFrame(m_frame, 60, 90, 200);
        AVFrame *decoded = newFrame(); // the pixels the bands see
        paintFrame(decoded, 60, 90, 200);
        m_state->band(m_frame, 144, true);
        m_state->band(m_frame, m_frame->height, false);
        // Different final pixels in the same buffers: a conversion from
        // them shows apart from the one the bands made.
        paintFrame(m_frame, 200, 40, 120);
        if (meanwhile == "concealed")
            m_frame->decode_error_flags = FF_DECODE_ERROR_CONCEALMENT_ACTIVE;
        if (meanwhile == "corrupt")
            m_frame->flags |= AV_FRAME_FLAG_CORRUPT;
        if (meanwhile == "cropped")
            m_frame->height -= 8;
        if (meanwhile == "resized") {
            m_surface->resize(200, 100);
            QCoreApplication::processEvents();
        }
        QCOMPARE(m_state->offer(m_frame), true);
        QCOMPARE(shows(*m_surface, decoded), bandsShown);
        m_frame->decode_error_flags = 0;
        m_frame->flags = 0;
        QCOMPARE(shows(*m_surface, m_frame), !bandsShown);
        m_frame->height = 288;
        av_frame_free(&decoded);
    }

    void anotherFrameIsShownAsItIs()
    {
        paintFrame(m_frame, 60, 90, 200);
        paintFrame(m_other, 150, 200, 60);
        m_state->band(m_frame, 100, true);
        QCOMPARE(m_state->offer(m_other), true);
        QVERIFY(shows(*m_surface, m_other));
        // The next frame converts in bands again: nothing was left claimed.
        m_state->band(m_frame, m_frame->height, true);
        paintFrame(m_frame, 30, 30, 30);
        QCOMPARE(m_state->offer(m_frame), true);
        AVFrame *before = newFrame();
        paintFrame(before, 60, 90, 200);
        QVERIFY(shows(*m_surface, before));
        av_frame_free(&before);
    }

    void droppedBandsLeaveTheWindowFree()
    {
        paintFrame(m_frame, 60, 90, 200);
        m_state->band(m_frame, 100, true);
        m_state->dropBands();
        paintFrame(m_other, 150, 200, 60);
        QCOMPARE(m_state->offer(m_other), true);
        QVERIFY(shows(*m_surface, m_other));
    }

    void unpaintedWindowWaitsForThePaint()
    {
        paintFrame(m_other, 150, 200, 60);
        QCOMPARE(m_state->offer(m_other), true); // shown, not painted yet
        paintFrame(m_frame, 60, 90, 200);
        m_state->band(m_frame, m_frame->height, true);
        QCOMPARE(m_state->offer(m_frame), false); // waits, unconverted
        QVERIFY(shows(*m_surface, m_other));      // the paint takes it
        QTRY_VERIFY(shows(*m_surface, m_frame));  // then the waiting one comes
        QCOMPARE(m_state->replaced.load(), quint64(0)); // none went unpainted
    }

    // The threads that convert waiting pictures end with the last window's
    // state, and a window made after that has its waiting pictures
    // converted by new ones.
    void convertersEndWithTheLastWindowAndStartAgain()
    {
        for (int round = 0; round < 3; ++round) {
            if (round > 0)
                init();
            paintFrame(m_other, 150, 200, 60);
            QCOMPARE(m_state->offer(m_other), true);
            paintFrame(m_frame, uint8_t(60 + 40 * round), 90, 200);
            QCOMPARE(m_state->offer(m_frame), false); // waits for a converter
            QVERIFY(shows(*m_surface, m_other));
            QTRY_VERIFY(shows(*m_surface, m_frame));
            QVERIFY(rodede::RenderState::convertersRunning() > 0);
            cleanup();
            // A converter may still let go of the last picture task.
            QTRY_COMPARE(rodede::RenderState::convertersRunning(), 0);
        }
        init(); // for the cleanup after the test
    }

    // The converters' threads are started by the library's launcher, never
    // by the painting thread: while launches are held, the paint that hands
    // a waiting picture over returns with no converter thread in the
    // process and the picture waiting; once launches go on, it is shown.
    void convertersAreStartedByTheLauncher()
    {
        cleanup();
        QTRY_COMPARE(rodede::RenderState::convertersRunning(), 0);
        QTRY_COMPARE(threadsNamed("rodede-convert"), 0);
        rodede::LaunchedThread::holdLaunches(true);
        auto letGo = qScopeGuard([] { rodede::LaunchedThread::holdLaunches(false); });
        init();
        paintFrame(m_other, 150, 200, 60);
        QCOMPARE(m_state->offer(m_other), true);
        paintFrame(m_frame, 60, 90, 200);
        QCOMPARE(m_state->offer(m_frame), false); // waits for a converter
        QVERIFY(shows(*m_surface, m_other));      // this paint hands it over
        QCOMPARE(threadsNamed("rodede-convert"), 0);
        QVERIFY(shows(*m_surface, m_other)); // still waiting on its worker
        letGo.dismiss();
        rodede::LaunchedThread::holdLaunches(false);
        QTRY_VERIFY(shows(*m_surface, m_frame));
        QVERIFY(threadsNamed("rodede-convert") > 0);
    }

    // A decoding thread hands pictures over faster than the window paints:
    // those the window had no time for wait and replace each other, and the
    // last one reaches the window's pixels by the repaint ticks alone (no
    // grab paints it), the ticks starting from rest.
    void aThreadsLastPictureReachesTheWindow()
    {
        constexpr int kPictures = 300;
        const auto colour = [](int i) {
            return std::array<uint8_t, 3>{uint8_t(40 + i % 150), uint8_t(90 + i % 60),
                                          uint8_t(200 - i % 80)};
        };
        std::thread decoder([&] {
            for (int i = 0; i < kPictures; ++i) {
                AVFrame *f = newFrame();
                const auto [y, u, v] = colour(i);
                paintFrame(f, y, u, v);
                m_state->offer(f); // takes a reference of its own when it waits
                av_frame_free(&f);
            }
        });
        decoder.join();
        AVFrame *last = newFrame();
        const auto [y, u, v] = colour(kPictures - 1);
        paintFrame(last, y, u, v);
        SwsContext *sws = nullptr;
        const QImage want = rodede::toImage(last, &sws, 0, 0, 0, 0, m_surface->width(),
                                            m_surface->height(), false);
        av_frame_free(&last);
        const QPoint centre(m_surface->width() / 2, m_surface->height() / 2);
        const auto shown = [&] {
            QPaintDevice *device = m_surface->backingStore()->paintDevice();
            return device && device->devType() == QInternal::Image
                       ? static_cast<QImage *>(device)->pixel(centre)
                       : QRgb(0);
        };
        QTRY_COMPARE(shown(), want.pixel(centre));
        QVERIFY(m_state->offered == quint64(kPictures));
        QVERIFY(m_state->presented < quint64(kPictures)); // most were never converted
        // Each picture was painted once or replaced unpainted by a newer
        // one: the count benchmarks refuse a measure by.
        QCOMPARE(m_surface->paintedFrames() - m_surface->repaintedFrames() +
                     m_state->replaced.load(),
                 quint64(kPictures));
        QVERIFY(m_state->replaced > 0);
    }

    // Pictures handed over faster than the window paints (a decoder that
    // catches up, a paint pass held up) wait their turn: a shown window
    // paints each, in order, up to the waiting room, then lets the oldest
    // waiting go; a hidden one keeps only the newest. The frames differ in
    // width, which each paint's draw callback is told.
    void aBurstIsPaintedInTurn_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::addColumn<int>("pictures");
        QTest::addColumn<QList<int>>("painted"); // the pictures painted, in order
        QTest::newRow("shown, one waits") << true << 2 << QList<int>{0, 1};
        QTest::newRow("shown, as many as there is room for")
            << true << 1 + rodede::WaitingFrames::kRoom
            << QList<int>{0, 1, 2, 3};
        QTest::newRow("shown, two more than there is room for")
            << true << 3 + rodede::WaitingFrames::kRoom << QList<int>{0, 3, 4, 5};
        QTest::newRow("hidden") << false << 4 << QList<int>{0, 3};
    }
    void aBurstIsPaintedInTurn()
    {
        QFETCH(bool, shown);
        QFETCH(int, pictures);
        QFETCH(QList<int>, painted);
        static_assert(rodede::WaitingFrames::kRoom == 3, "the rows count on a room of three");
        QList<int> widths; // of the pictures the paints showed, each once
        m_state->setDrawFun(
            [](QPainter *, int32_t, int32_t, void *user, int32_t frameWidth, int32_t) {
                auto *seen = static_cast<QList<int> *>(user);
                if (frameWidth > 0 && (seen->isEmpty() || seen->last() != frameWidth))
                    seen->append(frameWidth);
            },
            &widths);
        if (!shown)
            m_surface->hide();
        for (int i = 0; i < pictures; ++i) {
            AVFrame *f = newFrame(352 - 16 * i);
            QVERIFY(f);
            paintFrame(f, uint8_t(40 + 20 * i), 90, 200);
            QCOMPARE(m_state->offer(f), i == 0); // the first is converted at once
            av_frame_free(&f);
        }
        if (!shown)
            m_surface->show();
        QList<int> want;
        for (int i : painted)
            want.append(352 - 16 * i);
        QTRY_COMPARE(widths, want);
        QCOMPARE(m_state->replaced.load(), quint64(pictures - painted.size()));
        QCOMPARE(m_surface->paintedFrames() - m_surface->repaintedFrames(),
                 quint64(painted.size()));
        m_state->setDrawFun(nullptr, nullptr);
    }

    // The paint converts the picture straight into the window's pixels,
    // and leaves alone those of an opaque widget over it, which Qt does not
    // paint again when only the video changed.
    void paintsIntoTheWindowsPixels()
    {
        QWidget window;
        window.resize(200, 150);
        RODedeVideoSurface surface(&window);
        surface.setGeometry(11, 7, 160, 120);
        auto state = std::make_shared<rodede::RenderState>();
        surface.bind(state);
        QWidget cover(&window);
        cover.setGeometry(31, 37, 40, 25);
        cover.setAutoFillBackground(true);
        QPalette palette = cover.palette();
        palette.setColor(QPalette::Window, Qt::red);
        cover.setPalette(palette);
        cover.raise();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        paintFrame(m_frame, 60, 90, 200);
        QCOMPARE(state->offer(m_frame), true);
        QTRY_COMPARE(surface.paintedFrames(), quint64(1));
        QPaintDevice *device = window.backingStore()->paintDevice();
        QVERIFY(device && device->devType() == QInternal::Image);
        const QImage pixels = static_cast<QImage *>(device)->convertToFormat(QImage::Format_RGB32);
        SwsContext *sws = nullptr;
        const QImage want = rodede::toImage(m_frame, &sws, 0, 0, 0, 0, surface.width(),
                                            surface.height(), false);
        for (int y = 0; y < surface.height(); ++y)
            for (int x = 0; x < surface.width(); ++x) {
                const QPoint at = surface.geometry().topLeft() + QPoint(x, y);
                const QRgb expected =
                    cover.geometry().contains(at) ? QColor(Qt::red).rgb() : want.pixel(x, y);
                QVERIFY2(pixels.pixel(at) == expected,
                         qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
            }
        state->detach();
    }

private:
    std::unique_ptr<RODedeVideoSurface> m_surface;
    std::shared_ptr<rodede::RenderState> m_state;
    AVFrame *m_frame = nullptr;
    AVFrame *m_other = nullptr;
};

OCELLUS_TEST_MAIN(TestBands)
#include "tst_rodede_bands.moc"
