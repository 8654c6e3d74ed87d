// The plane scaler behind every window's picture: shrinks and enlargements
// of a smooth ramp land where bilinear sampling puts them, through the
// shuffled groups, the per-pixel tail and the column halving of large
// shrinks, without reading outside the source rows.

#include "rodede/planescale.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A plane that bilinear sampling reproduces exactly anywhere: linear across
// and down, kept inside 0..255.
double ramp(int w, int h, double x, double y)
{
    return (w > 1 ? x * 180.0 / (w - 1) : 0.0) + (h > 1 ? y * 70.0 / (h - 1) : 0.0);
}

} // namespace

class TestPlaneScale : public QObject
{
    Q_OBJECT

private slots:
    void ramps_data();
    void ramps();
    void flatPlaneStaysFlat();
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

QTEST_GUILESS_MAIN(TestPlaneScale)
#include "tst_rodede_planescale.moc"
