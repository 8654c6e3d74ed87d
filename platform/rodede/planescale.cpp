#include "rodede/planescale.h"

#include <libyuv/planar_functions.h>
#include <libyuv/scale.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define RODEDE_PLANESCALE_X86 1
#endif

// Why not the general scaler of libyuv for the horizontal pass: it fetches
// both taps of every output pixel one by one, and that single step cost as
// much as a fifth of decoding the picture. Here the taps of eight output
// pixels lie within sixteen source bytes, so one shuffle gathers them and
// one multiply-add weighs them; the vertical pass stays libyuv's, which
// blends whole rows and is cheap already.

namespace rodede {

namespace {

constexpr int kWeightBits = 6;
constexpr int kWeightOne = 1 << kWeightBits;
constexpr int kGroup = 8; // output pixels per shuffle

// Where each output column takes its two taps for one source and target
// width, and the shuffle tables for groups of kGroup columns.
struct Columns
{
    int fullW = 0;    // the source row's width
    int halvings = 0; // times its column pairs were averaged before
    int srcW = 0;     // the width read: fullW after the halvings
    int dstW = 0;
    std::vector<int> index;      // first tap; the second is the next column
    std::vector<uint8_t> weight; // of the second tap, 0..kWeightOne
    bool fits = true;            // every group's taps lie within 16 source bytes
    int fastGroups = 0;          // leading groups read without passing the row's end
    std::vector<int> base;       // per group: first source byte loaded
    std::vector<std::array<uint8_t, 16>> shuffle, taps;

    void build(int full, int halved, int dw)
    {
        fullW = full;
        halvings = halved;
        int sw = full;
        for (int h = 0; h < halved; ++h)
            sw = (sw + 1) / 2;
        srcW = sw;
        dstW = dw;
        index.assign(size_t(dw), 0);
        weight.assign(size_t(dw), 0);
        const int64_t maxPos = int64_t(sw - 1) * kWeightOne;
        for (int x = 0; x < dw; ++x) {
            // The centre of output pixel x in the columns read, in 1/64
            // steps; a column after h halvings covers 2^h source columns.
            const int64_t den = 2 * int64_t(dw) << halved;
            int64_t pos = ((2 * int64_t(x) + 1) * full * kWeightOne + den / 2) / den -
                          kWeightOne / 2;
            pos = std::clamp<int64_t>(pos, 0, maxPos);
            int i = int(pos >> kWeightBits);
            int w = int(pos & (kWeightOne - 1));
            if (sw == 1) {
                w = 0;
            } else if (i >= sw - 1) {
                i = sw - 2;
                w = kWeightOne;
            }
            index[size_t(x)] = i;
            weight[size_t(x)] = uint8_t(w);
        }
        const int groups = dw / kGroup;
        fits = true;
        fastGroups = 0;
        base.assign(size_t(groups), 0);
        shuffle.assign(size_t(groups), {});
        taps.assign(size_t(groups), {});
        bool leading = true;
        for (int g = 0; g < groups; ++g) {
            const int first = index[size_t(g * kGroup)];
            const int span = index[size_t(g * kGroup + kGroup - 1)] + 1 - first;
            if (span > 15 || sw < 2)
                fits = false;
            leading = leading && fits && first + 16 <= sw;
            if (leading)
                fastGroups = g + 1;
            base[size_t(g)] = first;
            for (int j = 0; j < kGroup; ++j) {
                const int x = g * kGroup + j;
                const int at = index[size_t(x)] - first;
                shuffle[size_t(g)][size_t(2 * j)] = uint8_t(std::min(at, 15));
                shuffle[size_t(g)][size_t(2 * j + 1)] = uint8_t(std::min(at + 1, 15));
                taps[size_t(g)][size_t(2 * j)] = uint8_t(kWeightOne - weight[size_t(x)]);
                taps[size_t(g)][size_t(2 * j + 1)] = weight[size_t(x)];
            }
        }
        if (groups == 0)
            fits = sw < 2 * dw; // too narrow for a shuffle: halve only real shrinks
    }
};

// Per converting thread: the luma and chroma widths of a few window sizes.
const Columns &columnsFor(int fullW, int halvings, int dstW)
{
    thread_local std::array<Columns, 6> cache;
    thread_local size_t next = 0;
    for (const Columns &c : cache)
        if (c.fullW == fullW && c.halvings == halvings && c.dstW == dstW)
            return c;
    Columns &c = cache[next];
    next = (next + 1) % cache.size();
    c.build(fullW, halvings, dstW);
    return c;
}

void scaleRowScalar(const uint8_t *s, uint8_t *d, const Columns &c, int from)
{
    const int last = c.srcW - 1;
    for (int x = from; x < c.dstW; ++x) {
        const int i = c.index[size_t(x)];
        const int w = c.weight[size_t(x)];
        d[x] = uint8_t((s[i] * (kWeightOne - w) + s[std::min(i + 1, last)] * w + kWeightOne / 2) >>
                       kWeightBits);
    }
}

#ifdef RODEDE_PLANESCALE_X86
__attribute__((target("ssse3"))) int scaleRowSsse3(const uint8_t *s, uint8_t *d,
                                                    const Columns &c, int groups)
{
    const __m128i round = _mm_set1_epi16(kWeightOne / 2);
    for (int g = 0; g < groups; ++g) {
        const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + c.base[size_t(g)]));
        const __m128i pairs = _mm_shuffle_epi8(
            src, _mm_loadu_si128(reinterpret_cast<const __m128i *>(c.shuffle[size_t(g)].data())));
        __m128i sum = _mm_maddubs_epi16(
            pairs, _mm_loadu_si128(reinterpret_cast<const __m128i *>(c.taps[size_t(g)].data())));
        sum = _mm_srli_epi16(_mm_add_epi16(sum, round), kWeightBits);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(d + g * kGroup), _mm_packus_epi16(sum, sum));
    }
    return groups * kGroup;
}

bool hasSsse3()
{
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}
#endif

// Readable bytes past a row's end in our own buffers. A row read there
// goes through the shuffle up to its last whole group; a caller's row may
// end at its last pixel, so only the groups that stay inside it do, and
// the rest of it takes the per-pixel path.
constexpr int kPadding = 16;

void scaleRow(const uint8_t *s, uint8_t *d, const Columns &c, bool padded)
{
    int done = 0;
#ifdef RODEDE_PLANESCALE_X86
    if (c.fits && hasSsse3())
        done = scaleRowSsse3(s, d, c, padded ? int(c.base.size()) : c.fastGroups);
#endif
    scaleRowScalar(s, d, c, done);
}

// Averages pairs of columns: w -> (w + 1) / 2; an odd last column stands alone.
void halveRow(const uint8_t *s, uint8_t *d, int w)
{
    const int half = w / 2;
    int x = 0;
#ifdef RODEDE_PLANESCALE_X86
    const __m128i low = _mm_set1_epi16(0x00ff);
    for (; x + 8 <= half; x += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + 2 * x));
        const __m128i avg = _mm_avg_epu16(_mm_and_si128(v, low), _mm_srli_epi16(v, 8));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(d + x), _mm_packus_epi16(avg, avg));
    }
#endif
    for (; x < half; ++x)
        d[x] = uint8_t((s[2 * x] + s[2 * x + 1] + 1) >> 1);
    if (w & 1)
        d[half] = s[w - 1];
}

// Scales every row across; rows keep their number. `padded`: kPadding
// bytes can be read past the end of each source row.
void scaleAcross(const uint8_t *src, int srcStride, int srcW, int rows, uint8_t *dst,
                 int dstStride, int dstW, bool padded)
{
    // Shrinks beyond what one shuffle covers average column pairs first.
    int halvings = 0;
    const Columns *c = &columnsFor(srcW, 0, dstW);
    while (!c->fits && c->srcW >= 4) {
        ++halvings;
        c = &columnsFor(srcW, halvings, dstW);
    }
    thread_local std::vector<uint8_t> halved;
    if (halvings > 0 && halved.size() < size_t(srcW) + kPadding)
        halved.resize(size_t(srcW) + kPadding);
    for (int y = 0; y < rows; ++y) {
        const uint8_t *row = src + ptrdiff_t(y) * srcStride;
        int w = srcW;
        for (int h = 0; h < halvings; ++h) {
            halveRow(row, halved.data(), w);
            row = halved.data();
            w = (w + 1) / 2;
        }
        scaleRow(row, dst + ptrdiff_t(y) * dstStride, *c, padded || halvings > 0);
    }
}

} // namespace

void scalePlane(const uint8_t *src, int srcStride, int srcW, int srcH, uint8_t *dst,
                int dstStride, int dstW, int dstH)
{
    if (srcW <= 0 || srcH <= 0 || dstW <= 0 || dstH <= 0)
        return;
    if (srcW == dstW) {
        libyuv::ScalePlane(src, srcStride, srcW, srcH, dst, dstStride, dstW, dstH,
                           libyuv::kFilterBilinear);
        return;
    }
    if (srcH == dstH) {
        scaleAcross(src, srcStride, srcW, srcH, dst, dstStride, dstW, false);
        return;
    }
    // The pass across runs on the smaller number of rows.
    thread_local std::vector<uint8_t> between;
    if (dstH < srcH) {
        // A row read past its end reads the next one, the last the padding.
        between.resize(size_t(srcW) * size_t(dstH) + kPadding);
        libyuv::ScalePlane(src, srcStride, srcW, srcH, between.data(), srcW, srcW, dstH,
                           libyuv::kFilterBilinear);
        scaleAcross(between.data(), srcW, srcW, dstH, dst, dstStride, dstW, true);
    } else {
        between.resize(size_t(dstW) * size_t(srcH));
        scaleAcross(src, srcStride, srcW, srcH, between.data(), dstW, dstW, false);
        libyuv::ScalePlane(between.data(), dstW, dstW, srcH, dst, dstStride, dstW, dstH,
                           libyuv::kFilterBilinear);
    }
}

} // namespace rodede
