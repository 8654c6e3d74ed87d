// The plane scaler behind every window's picture: shrinks and enlargements
// of a smooth ramp land where bilinear sampling puts them, through the
// shuffled groups, the per-pixel tail and the column halving of large
// shrinks, without reading outside the source rows; and on noise, where a
// pixel taken from the wrong place or row shows, every output pixel is
// the filter's value at its own place. A window's picture, scaled and
// converted a band of rows at a time, is the one its whole planes give, and
// so is one converted while a decoder still writes the frame's rows.

#include "rodede/pictures.h"
#include "rodede/planescale.h"

#include "support/testhome.h"

#include <QTest>

#include <libyuv/convert_argb.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

// A plane that bilinear sampling reproduces exactly anywhere: linear across
// and down, kept inside 0..255.
double ramp(int w, int h, double x, double y)
{
    return (w > 1 ? x * 180.0 / (w - 1) : 0.0) + (h > 1 ? y * 70.0 / (h - 1) : 0.0);
}

// Where output pixel i of n samples a line of `size` pixels, in the 1/64
// steps the scaler weighs with.
double centre(int i, int n, double size)
{
    return std::clamp(std::round(((i + 0.5) * size / n - 0.5) * 64) / 64, 0.0, std::ceil(size) - 1);
}

double lerp(const std::vector<double> &line, double pos)
{
    const int i = int(pos);
    const int j = std::min(i + 1, int(line.size()) - 1);
    return line[size_t(i)] + (line[size_t(j)] - line[size_t(i)]) * (pos - i);
}

// Output row y as the filter defines it: the two nearest source rows
// blended, column pairs averaged `halvings` times (an odd last column
// alone), then two taps across.
std::vector<double> expectedRow(const std::vector<uint8_t> &src, int stride, int srcW, int srcH,
                                int dstW, int dstH, int y, int halvings)
{
    const double py = centre(y, dstH, srcH);
    const int r0 = int(py);
    const int r1 = std::min(r0 + 1, srcH - 1);
    std::vector<double> line(static_cast<size_t>(srcW));
    for (int x = 0; x < srcW; ++x)
        line[size_t(x)] = src[size_t(r0 * stride + x)] +
                          (src[size_t(r1 * stride + x)] - src[size_t(r0 * stride + x)]) * (py - r0);
    for (int h = 0; h < halvings; ++h) {
        std::vector<double> half((line.size() + 1) / 2);
        for (size_t x = 0; x < half.size(); ++x)
            half[x] = 2 * x + 1 < line.size() ? (line[2 * x] + line[2 * x + 1]) / 2 : line[2 * x];
        line.swap(half);
    }
    std::vector<double> out(static_cast<size_t>(dstW));
    const double width = double(srcW) / (1 << halvings);
    for (int x = 0; x < dstW; ++x)
        out[size_t(x)] = lerp(line, std::min(centre(x, dstW, width), double(line.size() - 1)));
    return out;
}

} // namespace

class TestPlaneScale : public QObject
{
    Q_OBJECT

private slots:
    void ramps_data();
    void ramps();
    void flatPlaneStaysFlat();
    void noise_data();
    void noise();
    void picturesInBands_data();
    void picturesInBands();
    void windowPictureParts_data();
    void windowPictureParts();
    void picturesAsRowsArrive_data();
    void picturesAsRowsArrive();
};

void TestPlaneScale::ramps_data()
{
    QTest::addColumn<int>("srcW");
    QTest::addColumn<int>("srcH");
    QTest::addColumn<int>("dstW");
    QTest::addColumn<int>("dstH");
    // Window cells of a 1920 x 1080 grid, whole screens, and sizes whose
    // widths end between groups of eight.
    QTest::newRow("D1 to 16-window cell") << 704 << 576 << 480 << 270;
    QTest::newRow("D1 to 64-window cell (halved first)") << 704 << 576 << 240 << 135;
    QTest::newRow("D1 chroma to 64-window cell") << 352 << 288 << 120 << 68;
    QTest::newRow("CIF enlarged") << 352 << 288 << 478 << 270;
    QTest::newRow("D1 to full screen") << 704 << 576 << 1920 << 1080;
    QTest::newRow("same width, other height") << 704 << 576 << 704 << 300;
    QTest::newRow("same height, other width") << 704 << 288 << 517 << 288;
    QTest::newRow("odd widths halved twice") << 33 << 9 << 5 << 3;
    QTest::newRow("tiny output") << 704 << 576 << 13 << 7;
    QTest::newRow("single pixel source") << 1 << 1 << 9 << 4;
    QTest::newRow("to one pixel") << 2 << 2 << 1 << 1;
    QTest::newRow("narrow source, 16 columns") << 16 << 4 << 11 << 4;
}

void TestPlaneScale::ramps()
{
    QFETCH(int, srcW);
    QFETCH(int, srcH);
    QFETCH(int, dstW);
    QFETCH(int, dstH);
    // Rows without padding: a read past a row's end would leave the buffer
    // at the last row (and show in sanitised builds).
    std::vector<uint8_t> src(size_t(srcW) * size_t(srcH));
    for (int y = 0; y < srcH; ++y)
        for (int x = 0; x < srcW; ++x)
            src[size_t(y * srcW + x)] = uint8_t(std::lround(ramp(srcW, srcH, x, y)));
    const int dstStride = dstW + 3; // the gap must stay untouched
    std::vector<uint8_t> dst(size_t(dstStride) * size_t(dstH), 0xAB);
    rodede::scalePlane(src.data(), srcW, srcW, srcH, dst.data(), dstStride, dstW, dstH);

    double worst = 0;
    for (int y = 0; y < dstH; ++y) {
        for (int x = 0; x < dstW; ++x) {
            const double sx = std::clamp((x + 0.5) * srcW / dstW - 0.5, 0.0, double(srcW - 1));
            const double sy = std::clamp((y + 0.5) * srcH / dstH - 0.5, 0.0, double(srcH - 1));
            worst = std::max(worst, std::fabs(dst[size_t(y * dstStride + x)] - ramp(srcW, srcH, sx, sy)));
        }
        for (int x = dstW; x < dstStride; ++x)
            QCOMPARE(dst[size_t(y * dstStride + x)], uint8_t(0xAB));
    }
    // Rounding of the source and of 1/64 weights, and a column pair's
    // average standing for its centre.
    QVERIFY2(worst <= 2.0, qPrintable(QString::number(worst)));
}

void TestPlaneScale::flatPlaneStaysFlat()
{
    // Weights that do not add up to one show as a darker or lighter
    // picture; a flat grey must come out as the same grey at every size.
    for (const auto &[w, h] : {std::pair{480, 270}, {240, 135}, {1920, 1080}, {7, 5}}) {
        std::vector<uint8_t> src(704 * 576, 200);
        std::vector<uint8_t> dst(size_t(w) * size_t(h), 0);
        rodede::scalePlane(src.data(), 704, 704, 576, dst.data(), w, w, h);
        QVERIFY2(std::all_of(dst.begin(), dst.end(), [](uint8_t v) { return v == 200; }),
                 qPrintable(QStringLiteral("%1x%2").arg(w).arg(h)));
    }
}

void TestPlaneScale::noise_data()
{
    QTest::addColumn<int>("srcW");
    QTest::addColumn<int>("srcH");
    QTest::addColumn<int>("srcStride");
    QTest::addColumn<int>("dstW");
    QTest::addColumn<int>("dstH");
    // The cells of the grid layouts from CIF and D1 planes (wide rows go
    // through whole vector steps, their ends through partial groups), and
    // shapes at the edges of each path.
    QTest::newRow("CIF luma to a 128-window cell") << 352 << 288 << 384 << 158 << 88;
    QTest::newRow("CIF chroma to a 128-window cell") << 176 << 144 << 192 << 79 << 44;
    QTest::newRow("D1 luma to a 64-window cell") << 704 << 576 << 768 << 238 << 133;
    QTest::newRow("D1 luma to a 16-window cell") << 704 << 576 << 704 << 478 << 268;
    QTest::newRow("D1 chroma to a 16-window cell") << 352 << 288 << 352 << 239 << 134;
    QTest::newRow("CIF to a large cell, wider, shorter") << 352 << 288 << 352 << 478 << 268;
    QTest::newRow("D1 to full screen") << 704 << 576 << 704 << 1920 << 1080;
    QTest::newRow("shrink by more than four across") << 703 << 97 << 711 << 83 << 31;
    QTest::newRow("same width, fewer rows") << 131 << 77 << 131 << 131 << 40;
    QTest::newRow("same size") << 45 << 17 << 48 << 45 << 17;
    QTest::newRow("one column, one row") << 352 << 288 << 352 << 1 << 1;
    QTest::newRow("one row of a wide plane") << 704 << 1 << 704 << 333 << 1;
}

void TestPlaneScale::noise()
{
    QFETCH(int, srcW);
    QFETCH(int, srcH);
    QFETCH(int, srcStride);
    QFETCH(int, dstW);
    QFETCH(int, dstH);
    std::mt19937 random(static_cast<uint32_t>(srcW * 7919 + dstW));
    std::vector<uint8_t> src(size_t(srcStride) * size_t(srcH));
    for (uint8_t &v : src)
        v = uint8_t(random());
    const int dstStride = dstW + 5;
    std::vector<uint8_t> dst(size_t(dstStride) * size_t(dstH), 0xAB);
    rodede::scalePlane(src.data(), srcStride, srcW, srcH, dst.data(), dstStride, dstW, dstH);

    // How often column pairs are averaged is the scaler's choice; the
    // output must be the filter's for one such count, to the rounding of
    // its integer steps (half a level each). A pixel from a wrong column
    // or row is off by tens of levels here.
    double best = 1e9;
    for (int halvings = 0; halvings <= 3 && (srcW >> halvings) >= 1; ++halvings) {
        double worst = 0;
        for (int y = 0; y < dstH; ++y) {
            const std::vector<double> want =
                expectedRow(src, srcStride, srcW, srcH, dstW, dstH, y, halvings);
            for (int x = 0; x < dstW; ++x)
                worst = std::max(worst, std::fabs(dst[size_t(y * dstStride + x)] - want[size_t(x)]));
        }
        best = std::min(best, worst);
    }
    QVERIFY2(best <= 2.0, qPrintable(QString::number(best)));
    for (int y = 0; y < dstH; ++y)
        for (int x = dstW; x < dstStride; ++x)
            QCOMPARE(dst[size_t(y * dstStride + x)], uint8_t(0xAB));
}

void TestPlaneScale::picturesInBands_data()
{
    QTest::addColumn<int>("srcW");
    QTest::addColumn<int>("srcH");
    QTest::addColumn<int>("dstW");
    QTest::addColumn<int>("dstH");
    QTest::addColumn<bool>("fullRange");
    // Band ends inside the picture, a last band of an odd number of rows
    // (its chroma row serves one luma row), bands of a full-screen width.
    QTest::newRow("CIF to a 128-window cell") << 352 << 288 << 158 << 88 << false;
    QTest::newRow("D1 to a 16-window cell") << 704 << 576 << 478 << 268 << false;
    QTest::newRow("D1 to an odd height, full range") << 704 << 576 << 238 << 133 << true;
    QTest::newRow("CIF to full screen") << 352 << 288 << 1920 << 1080 << false;
    QTest::newRow("odd source, one row") << 353 << 289 << 37 << 1 << false;
}

void TestPlaneScale::picturesInBands()
{
    QFETCH(int, srcW);
    QFETCH(int, srcH);
    QFETCH(int, dstW);
    QFETCH(int, dstH);
    QFETCH(bool, fullRange);
    AVFrame *frame = av_frame_alloc();
    frame->format = fullRange ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
    frame->width = srcW;
    frame->height = srcH;
    QVERIFY(av_frame_get_buffer(frame, 0) == 0);
    std::mt19937 random(static_cast<uint32_t>(dstW));
    for (int plane = 0; plane < 3; ++plane)
        for (int y = 0; y < (plane ? (srcH + 1) / 2 : srcH); ++y)
            for (int x = 0; x < frame->linesize[plane]; ++x)
                frame->data[plane][y * frame->linesize[plane] + x] = uint8_t(random());

    const int chromaW = (dstW + 1) / 2;
    const int chromaH = (dstH + 1) / 2;
    std::vector<uint8_t> y(size_t(dstW) * size_t(dstH));
    std::vector<uint8_t> u(size_t(chromaW) * size_t(chromaH));
    std::vector<uint8_t> v(u.size());
    rodede::scalePlane(frame->data[0], frame->linesize[0], srcW, srcH, y.data(), dstW, dstW, dstH);
    rodede::scalePlane(frame->data[1], frame->linesize[1], (srcW + 1) / 2, (srcH + 1) / 2,
                       u.data(), chromaW, chromaW, chromaH);
    rodede::scalePlane(frame->data[2], frame->linesize[2], (srcW + 1) / 2, (srcH + 1) / 2,
                       v.data(), chromaW, chromaW, chromaH);
    QImage whole(dstW, dstH, QImage::Format_RGB32);
    (fullRange ? libyuv::J420ToARGB : libyuv::I420ToARGB)(
        y.data(), dstW, u.data(), chromaW, v.data(), chromaW, whole.bits(),
        int(whole.bytesPerLine()), dstW, dstH);

    SwsContext *sws = nullptr;
    const QImage banded = rodede::toImage(frame, &sws, 0, 0, 0, 0, dstW, dstH, false);
    // A window's picture, converted to colour by its paint.
    const rodede::WindowPicturePtr window =
        rodede::toWindowPicture(frame, &sws, 0, 0, 0, 0, dstW, dstH, false);
    av_frame_free(&frame);
    QCOMPARE(sws, nullptr);
    QVERIFY(window);
    for (const QImage &image : {banded, window->toImage()}) {
        QCOMPARE(image.size(), whole.size());
        for (int row = 0; row < dstH; ++row)
            QVERIFY2(std::memcmp(image.constScanLine(row), whole.constScanLine(row),
                                 size_t(dstW) * 4) == 0,
                     qPrintable(QStringLiteral("row %1").arg(row)));
    }
}

void TestPlaneScale::windowPictureParts_data()
{
    QTest::addColumn<QRect>("part");
    QTest::addColumn<bool>("fullRange");
    QTest::newRow("whole") << QRect(0, 0, 37, 21) << false;
    QTest::newRow("whole, full range") << QRect(0, 0, 37, 21) << true;
    QTest::newRow("even left and top, odd height") << QRect(4, 2, 20, 9) << false;
    QTest::newRow("odd left") << QRect(5, 0, 20, 21) << false;
    QTest::newRow("odd top") << QRect(0, 3, 37, 10) << false;
    QTest::newRow("odd left and top, full range") << QRect(9, 7, 13, 8) << true;
    QTest::newRow("one pixel, odd") << QRect(11, 13, 1, 1) << false;
    QTest::newRow("last column and row") << QRect(36, 20, 1, 1) << false;
    QTest::newRow("beyond the picture") << QRect(30, 15, 20, 20) << false;
}

// A part of a window's picture, written where the paint asks for it (the
// window's pixels beside another window's), is the same part of the whole
// picture in colour, and writes nothing beside it.
void TestPlaneScale::windowPictureParts()
{
    QFETCH(QRect, part);
    QFETCH(bool, fullRange);
    rodede::WindowPicture picture(37, 21);
    QVERIFY(picture.valid());
    picture.fullRange = fullRange;
    std::mt19937 random(7);
    for (int plane = 0; plane < 3; ++plane)
        for (int y = 0; y < (plane ? 11 : 21); ++y)
            for (int x = 0; x < (plane ? 19 : 37); ++x)
                picture.plane(plane)[y * picture.stride(plane) + x] = uint8_t(random());
    // The whole picture in colour, converted straight from its planes.
    QImage whole(37, 21, QImage::Format_RGB32);
    (fullRange ? libyuv::J420ToARGB : libyuv::I420ToARGB)(
        picture.plane(0), picture.stride(0), picture.plane(1), picture.stride(1), picture.plane(2),
        picture.stride(2), whole.bits(), int(whole.bytesPerLine()), 37, 21);

    constexpr uint32_t kUntouched = 0xff123456;
    QImage target(64, 48, QImage::Format_RGB32);
    target.fill(kUntouched);
    const QPoint at(3, 2);
    picture.toRgb32(part, target.bits() + ptrdiff_t(at.y()) * target.bytesPerLine() + at.x() * 4,
                    target.bytesPerLine());
    const QRect written = part & QRect(0, 0, 37, 21);
    for (int y = 0; y < target.height(); ++y)
        for (int x = 0; x < target.width(); ++x) {
            const bool inside = QRect(at, written.size()).contains(x, y);
            const uint32_t want =
                inside ? whole.pixel(written.topLeft() + QPoint(x, y) - at) : kUntouched;
            QVERIFY2(target.pixel(x, y) == want,
                     qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
        }
}

void TestPlaneScale::picturesAsRowsArrive_data()
{
    QTest::addColumn<int>("srcW");
    QTest::addColumn<int>("srcH");
    QTest::addColumn<int>("dstW");
    QTest::addColumn<int>("dstH");
    QTest::addColumn<QList<int>>("cuts"); // left, right, top, bottom
    QTest::addColumn<bool>("keepAspect");
    QTest::addColumn<int>("lastRows"); // rows reported before the end; 0: all
    const QList<int> none{0, 0, 0, 0};
    QTest::newRow("D1 to a 16-window cell") << 704 << 576 << 478 << 268 << none << false << 0;
    QTest::newRow("CIF to a 128-window cell") << 352 << 288 << 158 << 88 << none << false << 0;
    QTest::newRow("D1 enlarged") << 704 << 576 << 1200 << 900 << none << false << 0;
    QTest::newRow("unscaled") << 352 << 288 << 352 << 288 << none << false << 0;
    QTest::newRow("cut (zoomed), odd top") << 704 << 576 << 320 << 240 << QList<int>{101, 203, 77, 150}
                                           << false << 0;
    QTest::newRow("keeping the aspect") << 704 << 576 << 480 << 200 << none << true << 0;
    QTest::newRow("rows stop early") << 704 << 576 << 238 << 133 << none << false << 300;
}

// The frame's rows arrive as a decoder writes them: from the top, in steps
// of a macroblock row, the last ones late (the deblocking filter), and
// everything below the rows reported is still garbage. Each band must wait
// for the rows it reads, or the garbage shows.
void TestPlaneScale::picturesAsRowsArrive()
{
    QFETCH(int, srcW);
    QFETCH(int, srcH);
    QFETCH(int, dstW);
    QFETCH(int, dstH);
    QFETCH(QList<int>, cuts);
    QFETCH(bool, keepAspect);
    QFETCH(int, lastRows);
    const auto makeFrame = [&] {
        AVFrame *f = av_frame_alloc();
        f->format = AV_PIX_FMT_YUV420P;
        f->width = srcW;
        f->height = srcH;
        return av_frame_get_buffer(f, 0) == 0 ? f : nullptr;
    };
    AVFrame *real = makeFrame();
    AVFrame *decoding = makeFrame();
    QVERIFY(real && decoding);
    std::mt19937 random(static_cast<uint32_t>(dstW + srcH));
    for (AVFrame *f : {real, decoding})
        for (int plane = 0; plane < 3; ++plane)
            for (int y = 0; y < (plane ? (srcH + 1) / 2 : srcH); ++y)
                for (int x = 0; x < f->linesize[plane]; ++x)
                    f->data[plane][y * f->linesize[plane] + x] = uint8_t(random());
    // Rows [0, rows) of the real picture written into the one being decoded.
    int written = 0;
    const auto writeRows = [&](int rows) {
        rows = std::min(rows, srcH);
        for (int y = written; y < rows; ++y)
            std::memcpy(decoding->data[0] + y * decoding->linesize[0],
                        real->data[0] + y * real->linesize[0], size_t(srcW));
        for (int c = written / 2; c < rows / 2 + (rows == srcH ? srcH % 2 : 0); ++c)
            for (int plane = 1; plane < 3; ++plane)
                std::memcpy(decoding->data[plane] + c * decoding->linesize[plane],
                            real->data[plane] + c * real->linesize[plane], size_t((srcW + 1) / 2));
        written = std::max(written, rows);
    };

    SwsContext *sws = nullptr;
    const QImage expected = rodede::toImage(real, &sws, cuts[0], cuts[1], cuts[2], cuts[3], dstW,
                                            dstH, keepAspect);
    rodede::BandConverter bands;
    QVERIFY(bands.start(decoding, cuts[0], cuts[1], cuts[2], cuts[3], dstW, dstH, keepAspect, {}));
    QVERIFY(bands.isFrame(decoding));
    QVERIFY(!bands.isFrame(real));
    const int last = lastRows > 0 ? lastRows : srcH;
    for (int rows = 12; rows < last; rows += 16) {
        writeRows(rows);
        bands.advance(rows);
    }
    writeRows(srcH);
    if (lastRows == 0)
        bands.advance(srcH);
    const rodede::WindowPicturePtr picture = bands.finish();
    QVERIFY(picture);
    const QImage image = picture->toImage();
    QVERIFY(!bands.active());
    av_frame_free(&real);
    av_frame_free(&decoding);
    QCOMPARE(image.size(), expected.size());
    for (int row = 0; row < image.height(); ++row)
        QVERIFY2(std::memcmp(image.constScanLine(row), expected.constScanLine(row),
                             size_t(image.width()) * 4) == 0,
                 qPrintable(QStringLiteral("row %1").arg(row)));
}

OCELLUS_TEST_MAIN_CORE(TestPlaneScale)
#include "tst_rodede_planescale.moc"
