#include "rodede/planescale.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define RODEDE_PLANESCALE_X86 1
#endif

// Why not the general scaler of libyuv: its pass across fetches both taps
// of every output pixel one by one, and that single step cost as much as a
// fifth of decoding the picture. Here the taps of eight output pixels lie
// within sixteen source bytes, so one shuffle gathers them and one
// multiply-add weighs them. And a row at a time: a whole plane blended
// down, then halved, then scaled across, stored and read each step back
// from a farther cache; now the two source rows are blended and their
// columns paired in one pass into a buffer that stays in the first-level
// cache, and the caller takes each output row on from there.

namespace rodede {

namespace {

constexpr int kWeightBits = 6;
constexpr int kWeightOne = 1 << kWeightBits;
constexpr int kGroup = 8; // output pixels per shuffle
constexpr int kWide = 32; // output pixels per 512-bit permute, from 64 source bytes

// Readable bytes past a row's end in our own buffers. A row read there
// goes through the shuffles up to its last whole group; a caller's row may
// end at its last pixel, so only the groups that stay inside it do, and
// the rest of it takes the per-pixel path.
constexpr int kPadding = 64;

} // namespace

// Where each output column takes its two taps for one source and target
// width, and the shuffle tables for groups of kGroup columns.
struct Columns
{
    int halvings = 0; // times the row's column pairs were averaged before
    int srcW = 0;     // the width read: the row's after the halvings
    int dstW = 0;
    std::vector<int> index;      // first tap; the second is the next column
    std::vector<uint8_t> weight; // of the second tap, 0..kWeightOne
    bool fits = true;            // every whole group's taps lie within 16 source bytes
    bool tailFits = false;       // so do the last, partial group's
    int fullGroups = 0;          // groups of kGroup columns; a partial one may follow
    int fastGroups = 0;          // leading groups read without passing the row's end
    std::vector<int> base;       // per group: first source byte loaded
    std::vector<std::array<uint8_t, 16>> shuffle, taps;
    // The same for whole groups of kWide columns, where a byte permute
    // across 64 source bytes gathers the taps of 32 output pixels.
    bool wideFits = false; // every whole wide group's taps lie within 64 source bytes
    int wideGroups = 0;
    int wideFast = 0; // leading wide groups read without passing the row's end
    std::vector<int> wideBase;
    std::vector<std::array<uint8_t, 64>> wideShuffle, wideTaps;

    void build(int full, int halved, int dw)
    {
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
        // A last group of fewer than kGroup columns has tables too: rows
        // in our own buffers can be read and written past their end.
        const int groups = (dw + kGroup - 1) / kGroup;
        fullGroups = dw / kGroup;
        fits = true;
        fastGroups = 0;
        base.assign(size_t(groups), 0);
        shuffle.assign(size_t(groups), {});
        taps.assign(size_t(groups), {});
        bool leading = true;
        for (int g = 0; g < groups; ++g) {
            const int first = index[size_t(g * kGroup)];
            const int last = std::min(g * kGroup + kGroup, dw) - 1;
            const int span = index[size_t(last)] + 1 - first;
            if ((span > 15 || sw < 2) && g < fullGroups)
                fits = false;
            if (g == fullGroups)
                tailFits = span <= 15 && sw >= 2;
            leading = leading && fits && first + 16 <= sw && g < fullGroups;
            if (leading)
                fastGroups = g + 1;
            base[size_t(g)] = first;
            for (int j = 0; j < kGroup; ++j) {
                const int x = std::min(g * kGroup + j, last);
                const int at = index[size_t(x)] - first;
                shuffle[size_t(g)][size_t(2 * j)] = uint8_t(std::min(at, 15));
                shuffle[size_t(g)][size_t(2 * j + 1)] = uint8_t(std::min(at + 1, 15));
                taps[size_t(g)][size_t(2 * j)] = uint8_t(kWeightOne - weight[size_t(x)]);
                taps[size_t(g)][size_t(2 * j + 1)] = weight[size_t(x)];
            }
        }
        if (fullGroups == 0)
            fits = sw < 2 * dw; // too narrow for a shuffle: halve only real shrinks
        tailFits = tailFits && fits;
        buildWide(sw, dw);
    }

    void buildWide(int sw, int dw)
    {
        wideGroups = dw / kWide;
        wideFits = fits && sw >= 2 && wideGroups > 0;
        wideFast = 0;
        wideBase.assign(size_t(wideGroups), 0);
        wideShuffle.assign(size_t(wideGroups), {});
        wideTaps.assign(size_t(wideGroups), {});
        for (int g = 0; g < wideGroups && wideFits; ++g) {
            const int first = index[size_t(g * kWide)];
            if (index[size_t(g * kWide + kWide - 1)] + 1 - first > 63) {
                wideFits = false;
                break;
            }
            if (wideFast == g && first + 64 <= sw)
                wideFast = g + 1;
            wideBase[size_t(g)] = first;
            for (int j = 0; j < kWide; ++j) {
                const int x = g * kWide + j;
                const int at = index[size_t(x)] - first;
                wideShuffle[size_t(g)][size_t(2 * j)] = uint8_t(at);
                wideShuffle[size_t(g)][size_t(2 * j + 1)] = uint8_t(at + 1);
                wideTaps[size_t(g)][size_t(2 * j)] = uint8_t(kWeightOne - weight[size_t(x)]);
                wideTaps[size_t(g)][size_t(2 * j + 1)] = weight[size_t(x)];
            }
        }
    }
};

namespace {

// Per converting thread: the luma and chroma widths of a few window sizes.
// Shared, so that a scaler keeps its columns when the cache drops them.
std::shared_ptr<const Columns> columnsFor(int srcW, int dstW)
{
    struct Entry
    {
        int srcW = 0, dstW = 0;
        std::shared_ptr<const Columns> columns;
    };
    thread_local std::array<Entry, 8> cache;
    thread_local size_t next = 0;
    for (const Entry &e : cache)
        if (e.columns && e.srcW == srcW && e.dstW == dstW)
            return e.columns;
    // Shrinks beyond what one shuffle covers average column pairs first.
    auto c = std::make_shared<Columns>();
    c->build(srcW, 0, dstW);
    for (int halvings = 1; !c->fits && c->srcW >= 4; ++halvings)
        c->build(srcW, halvings, dstW);
    cache[next] = {srcW, dstW, c};
    next = (next + 1) % cache.size();
    return c;
}

void scaleRowScalar(const uint8_t *s, uint8_t *d, const Columns &c, int from)
{
    if (from >= c.dstW)
        return;
    const int last = c.srcW - 1;
    for (int x = from; x < c.dstW; ++x) {
        const int i = c.index[size_t(x)];
        const int w = c.weight[size_t(x)];
        d[x] = uint8_t((s[i] * (kWeightOne - w) + s[std::min(i + 1, last)] * w + kWeightOne / 2) >>
                       kWeightBits);
    }
}

#ifdef RODEDE_PLANESCALE_X86
__attribute__((target("ssse3"))) __m128i scaleGroup(const uint8_t *s, const Columns &c, int g)
{
    const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + c.base[size_t(g)]));
    const __m128i pairs = _mm_shuffle_epi8(
        src, _mm_loadu_si128(reinterpret_cast<const __m128i *>(c.shuffle[size_t(g)].data())));
    const __m128i sum = _mm_maddubs_epi16(
        pairs, _mm_loadu_si128(reinterpret_cast<const __m128i *>(c.taps[size_t(g)].data())));
    const __m128i scaled =
        _mm_srli_epi16(_mm_add_epi16(sum, _mm_set1_epi16(kWeightOne / 2)), kWeightBits);
    return _mm_packus_epi16(scaled, scaled);
}

__attribute__((target("ssse3"))) void scaleRowSsse3(const uint8_t *s, uint8_t *d,
                                                     const Columns &c, int from, int groups)
{
    for (int g = from; g < groups; ++g)
        _mm_storel_epi64(reinterpret_cast<__m128i *>(d + g * kGroup), scaleGroup(s, c, g));
}

// Two groups at once, one in each half of the register; the shuffle and
// the weights stay within their half.
__attribute__((target("avx2"))) int scaleRowAvx2(const uint8_t *s, uint8_t *d, const Columns &c,
                                                  int from, int groups)
{
    const __m256i round = _mm256_set1_epi16(kWeightOne / 2);
    int g = from;
    for (; g + 2 <= groups; g += 2) {
        const __m256i src = _mm256_inserti128_si256(
            _mm256_castsi128_si256(
                _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + c.base[size_t(g)]))),
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + c.base[size_t(g + 1)])), 1);
        const __m256i pairs = _mm256_shuffle_epi8(
            src, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(c.shuffle[size_t(g)].data())));
        __m256i sum = _mm256_maddubs_epi16(
            pairs, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(c.taps[size_t(g)].data())));
        sum = _mm256_srli_epi16(_mm256_add_epi16(sum, round), kWeightBits);
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(sum, sum), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d + g * kGroup),
                         _mm256_castsi256_si128(packed));
    }
    return g;
}

// Whole wide groups: one permute gathers both taps of 32 output pixels
// from 64 source bytes. Returns the groups of kGroup written.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) int
scaleRowAvx512(const uint8_t *s, uint8_t *d, const Columns &c, int wideGroups)
{
    const __m512i round = _mm512_set1_epi16(kWeightOne / 2);
    for (int g = 0; g < wideGroups; ++g) {
        const __m512i src = _mm512_loadu_si512(s + c.wideBase[size_t(g)]);
        // The masked forms: the plain ones leave a register undefined that
        // the compiler then warns of.
        const __m512i pairs = _mm512_maskz_permutexvar_epi8(
            ~__mmask64(0), _mm512_loadu_si512(c.wideShuffle[size_t(g)].data()), src);
        __m512i sum =
            _mm512_maddubs_epi16(pairs, _mm512_loadu_si512(c.wideTaps[size_t(g)].data()));
        sum = _mm512_srli_epi16(_mm512_add_epi16(sum, round), kWeightBits);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + g * kWide),
                            _mm512_maskz_cvtusepi16_epi8(~__mmask32(0), sum));
    }
    return wideGroups * (kWide / kGroup);
}

bool hasSsse3()
{
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}

bool hasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

bool hasAvx512()
{
    static const bool has = __builtin_cpu_supports("avx512f") &&
                            __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512vbmi");
    return has;
}
#endif

void scaleRow(const uint8_t *s, uint8_t *d, const Columns &c, bool padded)
{
    int done = 0;
#ifdef RODEDE_PLANESCALE_X86
    if (c.fits && hasSsse3()) {
        const int groups = padded ? c.fullGroups : c.fastGroups;
        // The wide groups may pass the narrow ones' fast end: both read
        // only inside the row.
        const int wide =
            c.wideFits && hasAvx512() ? scaleRowAvx512(s, d, c, padded ? c.wideGroups : c.wideFast)
                                      : 0;
        const int paired = hasAvx2() ? scaleRowAvx2(s, d, c, wide, groups) : wide;
        scaleRowSsse3(s, d, c, paired, groups);
        done = std::max(groups, wide) * kGroup;
        if (padded && c.tailFits && groups < int(c.base.size())) {
            // The row written is the caller's: only its last columns are copied.
            alignas(16) uint8_t tail[kGroup];
            _mm_storel_epi64(reinterpret_cast<__m128i *>(tail), scaleGroup(s, c, groups));
            std::memcpy(d + done, tail, size_t(c.dstW - done));
            done = c.dstW;
        }
    }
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

int blend(int a, int b, int weight)
{
    return (a * (kWeightOne - weight) + b * weight + kWeightOne / 2) >> kWeightBits;
}

#ifdef RODEDE_PLANESCALE_X86
// Both rows' bytes interleaved, so one multiply-add weighs a pair.
__attribute__((target("ssse3"))) __m128i pairWeights(int weight)
{
    return _mm_set1_epi16(short((weight << 8) | (kWeightOne - weight)));
}

__attribute__((target("ssse3"))) int blendRowSsse3(const uint8_t *a, const uint8_t *b,
                                                    int weight, uint8_t *d, int w)
{
    const __m128i weights = pairWeights(weight);
    const __m128i round = _mm_set1_epi16(kWeightOne / 2);
    int x = 0;
    for (; x + 16 <= w; x += 16) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i *>(a + x));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + x));
        __m128i lo = _mm_maddubs_epi16(_mm_unpacklo_epi8(va, vb), weights);
        __m128i hi = _mm_maddubs_epi16(_mm_unpackhi_epi8(va, vb), weights);
        lo = _mm_srli_epi16(_mm_add_epi16(lo, round), kWeightBits);
        hi = _mm_srli_epi16(_mm_add_epi16(hi, round), kWeightBits);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d + x), _mm_packus_epi16(lo, hi));
    }
    return x;
}

// Blends and averages column pairs at once: 16 bytes of each row make 8.
__attribute__((target("ssse3"))) int blendHalveRowSsse3(const uint8_t *a, const uint8_t *b,
                                                         int weight, uint8_t *d, int half)
{
    const __m128i weights = pairWeights(weight);
    const __m128i round = _mm_set1_epi16(kWeightOne);
    int x = 0;
    for (; x + 8 <= half; x += 8) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i *>(a + 2 * x));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + 2 * x));
        const __m128i lo = _mm_maddubs_epi16(_mm_unpacklo_epi8(va, vb), weights);
        const __m128i hi = _mm_maddubs_epi16(_mm_unpackhi_epi8(va, vb), weights);
        // Two blended columns at most 2 * 255 * 64, inside a signed word.
        __m128i sum = _mm_hadd_epi16(lo, hi);
        sum = _mm_srli_epi16(_mm_add_epi16(sum, round), kWeightBits + 1);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(d + x), _mm_packus_epi16(sum, sum));
    }
    return x;
}

__attribute__((target("avx2"))) __m256i pairWeightsAvx2(int weight)
{
    return _mm256_set1_epi16(short((weight << 8) | (kWeightOne - weight)));
}

// Unpacks and packs stay within each half of the register, so the bytes
// come out in the order they went in.
__attribute__((target("avx2"))) int blendRowAvx2(const uint8_t *a, const uint8_t *b, int weight,
                                                  uint8_t *d, int w)
{
    const __m256i weights = pairWeightsAvx2(weight);
    const __m256i round = _mm256_set1_epi16(kWeightOne / 2);
    int x = 0;
    for (; x + 32 <= w; x += 32) {
        const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(a + x));
        const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(b + x));
        __m256i lo = _mm256_maddubs_epi16(_mm256_unpacklo_epi8(va, vb), weights);
        __m256i hi = _mm256_maddubs_epi16(_mm256_unpackhi_epi8(va, vb), weights);
        lo = _mm256_srli_epi16(_mm256_add_epi16(lo, round), kWeightBits);
        hi = _mm256_srli_epi16(_mm256_add_epi16(hi, round), kWeightBits);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + x), _mm256_packus_epi16(lo, hi));
    }
    return x;
}

// As blendRowAvx2, four lanes at a time.
__attribute__((target("avx512f,avx512bw"))) int blendRowAvx512(const uint8_t *a, const uint8_t *b,
                                                               int weight, uint8_t *d, int w)
{
    const __m512i weights = _mm512_set1_epi16(short((weight << 8) | (kWeightOne - weight)));
    const __m512i round = _mm512_set1_epi16(kWeightOne / 2);
    int x = 0;
    for (; x + 64 <= w; x += 64) {
        const __m512i va = _mm512_loadu_si512(a + x);
        const __m512i vb = _mm512_loadu_si512(b + x);
        __m512i lo = _mm512_maddubs_epi16(_mm512_unpacklo_epi8(va, vb), weights);
        __m512i hi = _mm512_maddubs_epi16(_mm512_unpackhi_epi8(va, vb), weights);
        lo = _mm512_srli_epi16(_mm512_add_epi16(lo, round), kWeightBits);
        hi = _mm512_srli_epi16(_mm512_add_epi16(hi, round), kWeightBits);
        _mm512_storeu_si512(d + x, _mm512_packus_epi16(lo, hi));
    }
    return x;
}

// 32 bytes of each row make 16 in each half: outputs 0-7 | 8-15 of a
// 64-byte step in the first register, 16-23 | 24-31 in the second.
__attribute__((target("avx2"))) __m256i blendHalve16(const uint8_t *a, const uint8_t *b,
                                                     __m256i weights)
{
    const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(a));
    const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(b));
    const __m256i lo = _mm256_maddubs_epi16(_mm256_unpacklo_epi8(va, vb), weights);
    const __m256i hi = _mm256_maddubs_epi16(_mm256_unpackhi_epi8(va, vb), weights);
    const __m256i sum = _mm256_hadd_epi16(lo, hi);
    return _mm256_srli_epi16(_mm256_add_epi16(sum, _mm256_set1_epi16(kWeightOne)),
                             kWeightBits + 1);
}

__attribute__((target("avx2"))) int blendHalveRowAvx2(const uint8_t *a, const uint8_t *b,
                                                       int weight, uint8_t *d, int half)
{
    const __m256i weights = pairWeightsAvx2(weight);
    int x = 0;
    for (; x + 32 <= half; x += 32) {
        const __m256i first = blendHalve16(a + 2 * x, b + 2 * x, weights);
        const __m256i second = blendHalve16(a + 2 * x + 32, b + 2 * x + 32, weights);
        const __m256i packed =
            _mm256_permute4x64_epi64(_mm256_packus_epi16(first, second), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + x), packed);
    }
    return x;
}
#endif

// d = rows a and b blended, `weight` of b in 1/kWeightOne.
void blendRow(const uint8_t *a, const uint8_t *b, int weight, uint8_t *d, int w)
{
    int x = 0;
#ifdef RODEDE_PLANESCALE_X86
    if (hasAvx512())
        x = blendRowAvx512(a, b, weight, d, w);
    if (hasAvx2())
        x += blendRowAvx2(a + x, b + x, weight, d + x, w - x);
    if (hasSsse3())
        x += blendRowSsse3(a + x, b + x, weight, d + x, w - x);
#endif
    for (; x < w; ++x)
        d[x] = uint8_t(blend(a[x], b[x], weight));
}

// blendRow, then halveRow, without the blended row in between.
void blendHalveRow(const uint8_t *a, const uint8_t *b, int weight, uint8_t *d, int w)
{
    const int half = w / 2;
    int x = 0;
#ifdef RODEDE_PLANESCALE_X86
    if (hasAvx2())
        x = blendHalveRowAvx2(a, b, weight, d, half);
    if (hasSsse3())
        x += blendHalveRowSsse3(a + 2 * x, b + 2 * x, weight, d + x, half - x);
#endif
    for (; x < half; ++x) {
        const int pair = (a[2 * x] + a[2 * x + 1]) * (kWeightOne - weight) +
                         (b[2 * x] + b[2 * x + 1]) * weight;
        d[x] = uint8_t((pair + kWeightOne) >> (kWeightBits + 1));
    }
    if (w & 1)
        d[half] = uint8_t(blend(a[w - 1], b[w - 1], weight));
}

// The two source rows nearest output row y and the weight of the second.
struct Taps
{
    int first = 0, second = 0, weight = 0;
};

Taps rowsFor(int y, int srcH, int dstH)
{
    const int64_t den = 2 * int64_t(dstH);
    int64_t pos = ((2 * int64_t(y) + 1) * srcH * kWeightOne + den / 2) / den - kWeightOne / 2;
    pos = std::clamp<int64_t>(pos, 0, int64_t(srcH - 1) * kWeightOne);
    const int first = int(pos >> kWeightBits);
    return {first, std::min(first + 1, srcH - 1), int(pos & (kWeightOne - 1))};
}

} // namespace

PlaneScaler::PlaneScaler() = default;
PlaneScaler::~PlaneScaler() = default;

void PlaneScaler::reset(const uint8_t *src, int srcStride, int srcW, int srcH, int dstW, int dstH)
{
    m_src = src;
    m_stride = srcStride;
    m_srcW = srcW;
    m_srcH = srcH;
    m_dstH = dstH;
    m_columns = srcW == dstW ? nullptr : columnsFor(srcW, dstW);
    // Rows in these buffers are read past their end by the shuffle.
    if (m_blended.size() < size_t(srcW) + kPadding)
        m_blended.resize(size_t(srcW) + kPadding);
    if (m_columns && m_columns->halvings > 1 && m_halved.size() < m_blended.size())
        m_halved.resize(m_blended.size());
}

int PlaneScaler::lastSourceRow(int y) const
{
    const Taps t = rowsFor(y, m_srcH, m_dstH);
    return t.weight == 0 ? t.first : t.second;
}

void PlaneScaler::row(int y, uint8_t *dst)
{
    const Taps t = rowsFor(y, m_srcH, m_dstH);
    const uint8_t *a = m_src + ptrdiff_t(t.first) * m_stride;
    const uint8_t *b = m_src + ptrdiff_t(t.second) * m_stride;
    if (!m_columns) {
        if (t.weight == 0)
            std::memcpy(dst, a, size_t(m_srcW));
        else
            blendRow(a, b, t.weight, dst, m_srcW);
        return;
    }
    const Columns &c = *m_columns;
    const uint8_t *across = a; // the row the shuffle reads
    bool padded = false;
    if (c.halvings > 0) {
        if (t.weight == 0)
            halveRow(a, m_blended.data(), m_srcW);
        else
            blendHalveRow(a, b, t.weight, m_blended.data(), m_srcW);
        int w = (m_srcW + 1) / 2;
        uint8_t *from = m_blended.data();
        uint8_t *to = m_halved.data();
        for (int h = 1; h < c.halvings; ++h) {
            halveRow(from, to, w);
            std::swap(from, to);
            w = (w + 1) / 2;
        }
        across = from;
        padded = true;
    } else if (t.weight != 0) {
        blendRow(a, b, t.weight, m_blended.data(), m_srcW);
        across = m_blended.data();
        padded = true;
    }
    scaleRow(across, dst, c, padded);
}

void scalePlane(const uint8_t *src, int srcStride, int srcW, int srcH, uint8_t *dst,
                int dstStride, int dstW, int dstH)
{
    if (srcW <= 0 || srcH <= 0 || dstW <= 0 || dstH <= 0)
        return;
    thread_local PlaneScaler scaler;
    scaler.reset(src, srcStride, srcW, srcH, dstW, dstH);
    for (int y = 0; y < dstH; ++y)
        scaler.row(y, dst + ptrdiff_t(y) * dstStride);
}

} // namespace rodede
