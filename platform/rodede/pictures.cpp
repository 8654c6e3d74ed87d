#include "rodede/pictures.h"

#include "rodede/media.h"
#include "rodede/planescale.h"

#include <QRect>
#include <QString>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include <libyuv/convert_argb.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

namespace rodede {

namespace {

// Output rows scaled per colour conversion: few enough that the three
// planes' rows stay in the first-level cache, enough that the conversion
// call's own cost spreads over many pixels. Even, so that every band
// starts on a chroma row.
int bandRows(int width)
{
    constexpr int kBandBytes = 16 * 1024;
    return std::clamp((kBandBytes / width) & ~1, 2, 16);
}

// The colour conversion goes through a copy for the last pixels of a row
// that are not a whole vector step; scaled pictures get rows of whole
// steps (the pixels past the width are never shown), and the conversion
// runs at full speed to each row's end.
constexpr int kConvertStep = 16;

int stepWidth(int width)
{
    return (width + kConvertStep - 1) & ~(kConvertStep - 1);
}

// Asks for the cache lines of `bytes` from `p` for writing.
void prefetchForWrite(const uint8_t *p, size_t bytes)
{
#if defined(__x86_64__) || defined(__i386__)
    // CPUID 0x80000001, ECX bit 8: the prefetch for writing (not every
    // compiler names it to __builtin_cpu_supports).
    static const bool forWrite = [] {
        unsigned a = 0, b = 0, c = 0, d = 0;
        return __get_cpuid(0x80000001, &a, &b, &c, &d) && (c >> 8) & 1;
    }();
#endif
    const auto line = [&](const uint8_t *at) {
#if defined(__x86_64__) || defined(__i386__)
        // Written out: the compilers' prefetch builtin asks for reading
        // unless the whole file is built for processors that have it.
        if (forWrite) {
            asm volatile("prefetchw %0" : : "m"(*at));
            return;
        }
#endif
        __builtin_prefetch(at, 1, 3);
    };
    for (size_t at = 0; at < bytes; at += 64)
        line(p + at);
    line(p + bytes - 1);
}

QImage scaledImage(int width, int height)
{
    const size_t stride = size_t(stepWidth(width)) * 4;
    void *data = std::malloc(stride * size_t(height));
    if (!data)
        return {};
    return QImage(static_cast<uchar *>(data), width, height, qsizetype(stride),
                  QImage::Format_RGB32, [](void *p) { std::free(p); }, data);
}

// One band's scaled rows, not yet converted to colour: the luma rows, then
// those of the two chroma planes, in whole conversion steps.
struct BandPlanes
{
    int lumaStride, chromaStride;
    size_t lumaSize, chromaSize;

    BandPlanes(int width, int rows)
        : lumaStride(stepWidth(width)), chromaStride(lumaStride / 2),
          lumaSize(size_t(lumaStride) * size_t(rows)),
          chromaSize(size_t(chromaStride) * size_t(rows / 2))
    {}
    size_t bytes() const { return lumaSize + 2 * chromaSize; }
};

// What a window's picture takes of a frame: the part left by the cuts, and
// the picture's size.
struct Geometry
{
    bool planar420 = false;
    int cutLeft = 0, cutTop = 0;
    int srcW = 0, srcH = 0, dstW = 0, dstH = 0;
    const uint8_t *src[4] = {};

    Geometry(const AVFrame *f, int cutLeftAsked, int cutRight, int cutTopAsked, int cutBottom,
             int width, int height, bool keepAspect)
    {
        planar420 = f->format == AV_PIX_FMT_YUV420P || f->format == AV_PIX_FMT_YUVJ420P;
        cutLeft = std::max(0, cutLeftAsked) & ~1;
        cutTop = std::max(0, cutTopAsked) & ~1;
        cutRight = std::max(0, cutRight);
        cutBottom = std::max(0, cutBottom);
        if (!planar420 || cutLeft + cutRight > f->width - 16 || cutTop + cutBottom > f->height - 16)
            cutLeft = cutRight = cutTop = cutBottom = 0;
        srcW = f->width - cutLeft - cutRight;
        srcH = f->height - cutTop - cutBottom;
        if (srcW <= 0 || srcH <= 0)
            return;
        dstW = width > 0 ? width : srcW;
        dstH = height > 0 ? height : srcH;
        if (keepAspect && width > 0 && height > 0) {
            if (int64_t(dstW) * srcH > int64_t(dstH) * srcW)
                dstW = std::max(1, int(int64_t(dstH) * srcW / srcH));
            else
                dstH = std::max(1, int(int64_t(dstW) * srcH / srcW));
        }
        src[0] = f->data[0];
        src[1] = f->data[1];
        src[2] = f->data[2];
        if (cutLeft || cutTop) {
            src[0] += cutTop * f->linesize[0] + cutLeft;
            src[1] += (cutTop / 2) * f->linesize[1] + cutLeft / 2;
            src[2] += (cutTop / 2) * f->linesize[2] + cutLeft / 2;
        }
    }
    bool valid() const { return srcW > 0 && srcH > 0; }
    bool scaled() const { return dstW != srcW || dstH != srcH; }
};

// The picture drawn into: the spare when it has the size and nobody else
// holds it (a paint in progress), else a new one.
QImage pictureFor(const Geometry &g, QImage spare)
{
    if (spare.size() == QSize(g.dstW, g.dstH) && spare.isDetached())
        return spare;
    return g.planar420 && g.scaled() ? scaledImage(g.dstW, g.dstH)
                                     : QImage(g.dstW, g.dstH, QImage::Format_RGB32);
}

WindowPicturePtr windowPictureFor(const Geometry &g, WindowPicturePtr spare)
{
    if (spare && spare->size() == QSize(g.dstW, g.dstH) && spare.use_count() == 1)
        return spare;
    auto picture = std::make_shared<WindowPicture>(g.dstW, g.dstH);
    return picture->valid() ? picture : nullptr;
}

} // namespace

WindowPicture::WindowPicture(int width, int height)
    : m_width(width), m_height(height), m_lumaStride(stepWidth(width)),
      m_chromaStride(m_lumaStride / 2)
{
    const size_t luma = size_t(m_lumaStride) * size_t(height);
    const size_t chroma = size_t(m_chromaStride) * size_t((height + 1) / 2);
    // Whole cache lines, for the aligned allocation.
    const size_t bytes = (luma + 2 * chroma + 63) & ~size_t(63);
    m_data = static_cast<uint8_t *>(std::aligned_alloc(64, bytes));
    if (!m_data)
        return;
    // The columns past the width are converted with the whole steps, and
    // never shown: defined all the same.
    std::memset(m_data, 0, bytes);
    m_planes[0] = m_data;
    m_planes[1] = m_data + luma;
    m_planes[2] = m_planes[1] + chroma;
}

WindowPicture::~WindowPicture()
{
    std::free(m_data);
}

void WindowPicture::toRgb32(const QRect &part, uint8_t *dst, qsizetype dstStride) const
{
    const QRect r = part & QRect(0, 0, m_width, m_height);
    if (r.isEmpty() || !m_data)
        return;
    auto toArgb = fullRange ? libyuv::J420ToARGB : libyuv::I420ToARGB;
    const auto planesAt = [this](int y, int x) {
        return std::array<const uint8_t *, 3>{
            m_planes[0] + ptrdiff_t(y) * m_lumaStride + x,
            m_planes[1] + ptrdiff_t(y / 2) * m_chromaStride + x / 2,
            m_planes[2] + ptrdiff_t(y / 2) * m_chromaStride + x / 2};
    };
    // The target's pixels, which no cache holds since the window's last
    // paint, are asked for a pair of rows ahead of the conversion: without
    // that every store waited for its line, and the conversion went
    // through a small buffer and a copy, which cost less than those waits
    // but more than the lines asked for ahead.
    const size_t rowBytes = size_t(r.width()) * 4;
    const auto prefetchRow = [&](int row) {
        if (row <= r.bottom())
            prefetchForWrite(dst + ptrdiff_t(row - r.top()) * dstStride, rowBytes);
    };
    if (!(r.left() & 1) && !(r.top() & 1)) {
        // Pairs of rows from an even row and column share their chroma
        // with no row or column of it outside the part.
        prefetchRow(r.top());
        prefetchRow(r.top() + 1);
        for (int y = r.top(); y <= r.bottom(); y += 2) {
            prefetchRow(y + 2);
            prefetchRow(y + 3);
            const auto src = planesAt(y, r.left());
            toArgb(src[0], m_lumaStride, src[1], m_chromaStride, src[2], m_chromaStride,
                   dst + ptrdiff_t(y - r.top()) * dstStride, int(dstStride), r.width(),
                   std::min(2, r.bottom() + 1 - y));
        }
        return;
    }
    // From an odd row or column: two rows at a time, the two that share a
    // row of chroma, from an even column, into a small buffer in whole
    // conversion steps, and the part's pixels copied out.
    const int left = r.left() & ~1;
    const int skip = r.left() - left;
    const int steps = stepWidth(r.right() + 1 - left);
    // Whole steps where the planes' rows have room for them.
    const int converted = left + steps <= m_lumaStride ? steps : r.right() + 1 - left;
    thread_local std::vector<uint8_t> pair;
    pair.resize(size_t(steps) * 8);
    for (int y = r.top() & ~1; y <= r.bottom(); y += 2) {
        const auto src = planesAt(y, left);
        toArgb(src[0], m_lumaStride, src[1], m_chromaStride, src[2], m_chromaStride, pair.data(),
               steps * 4, converted, std::min(2, m_height - y));
        for (int row = std::max(y, r.top()); row <= std::min(y + 1, r.bottom()); ++row)
            std::memcpy(dst + ptrdiff_t(row - r.top()) * dstStride,
                        pair.data() + (size_t(row - y) * size_t(steps) + size_t(skip)) * 4,
                        rowBytes);
    }
}

QImage WindowPicture::toImage() const
{
    QImage image(m_width, m_height, QImage::Format_RGB32);
    if (!image.isNull())
        toRgb32(QRect(0, 0, m_width, m_height), image.bits(), image.bytesPerLine());
    return image;
}

WindowPicturePtr toWindowPicture(const AVFrame *f, SwsContext **sws, int cutLeft, int cutRight,
                                 int cutTop, int cutBottom, int width, int height, bool keepAspect,
                                 WindowPicturePtr spare)
{
    const Geometry g(f, cutLeft, cutRight, cutTop, cutBottom, width, height, keepAspect);
    if (!g.valid())
        return {};
    WindowPicturePtr picture = windowPictureFor(g, std::move(spare));
    if (!picture)
        return {};
    if (g.planar420) {
        thread_local Convert420 conversion;
        conversion.begin(g.src, f->linesize, f->format == AV_PIX_FMT_YUVJ420P, g.srcW, g.srcH,
                         std::move(picture));
        return conversion.finishPicture();
    }
    // Other formats are brought to 4:2:0 at the window's size the cheap way.
    *sws = sws_getCachedContext(*sws, g.srcW, g.srcH, AVPixelFormat(f->format), g.dstW, g.dstH,
                                AV_PIX_FMT_YUV420P, g.scaled() ? SWS_FAST_BILINEAR : SWS_POINT,
                                nullptr, nullptr, nullptr);
    if (!*sws)
        return {};
    uint8_t *dst[4] = {picture->plane(0), picture->plane(1), picture->plane(2), nullptr};
    const int dstStride[4] = {picture->stride(0), picture->stride(1), picture->stride(2), 0};
    sws_scale(*sws, g.src, f->linesize, 0, g.srcH, dst, dstStride);
    picture->fullRange = false;
    return picture;
}

// 4:2:0 pictures, the decoder's usual output: scaled and converted band by
// band, so the conversion touches only the pixels shown and no scaled
// plane is stored whole. Both passes are vectorised, and a window's
// picture costs a fraction of what a general scaler spends filtering
// every input line.
void Convert420::begin(const uint8_t *const src[3], const int stride[3], bool fullRange, int srcW,
                       int srcH, QImage image)
{
    m_picture.reset();
    m_image = std::move(image);
    start(src, stride, fullRange, srcW, srcH, m_image.width(), m_image.height());
    if (m_scaled)
        m_band.resize(BandPlanes(m_dstW, m_rows).bytes());
}

void Convert420::begin(const uint8_t *const src[3], const int stride[3], bool fullRange, int srcW,
                       int srcH, WindowPicturePtr picture)
{
    m_image = QImage();
    m_picture = std::move(picture);
    m_picture->fullRange = fullRange;
    start(src, stride, fullRange, srcW, srcH, m_picture->width(), m_picture->height());
}

void Convert420::start(const uint8_t *const src[3], const int stride[3], bool fullRange,
                       int srcW, int srcH, int dstW, int dstH)
{
    m_fullRange = fullRange;
    m_srcH = srcH;
    for (int i = 0; i < 3; ++i) {
        m_src[i] = src[i];
        m_stride[i] = stride[i];
    }
    m_top = 0;
    m_dstW = dstW;
    m_dstH = dstH;
    m_scaled = dstW != srcW || dstH != srcH;
    m_rows = bandRows(dstW);
    if (!m_scaled)
        return;
    const int chromaW = (dstW + 1) / 2;
    const int srcChromaW = (srcW + 1) / 2;
    const int srcChromaH = (srcH + 1) / 2;
    m_luma.reset(src[0], stride[0], srcW, srcH, dstW, dstH);
    m_cb.reset(src[1], stride[1], srcChromaW, srcChromaH, chromaW, (dstH + 1) / 2);
    m_cr.reset(src[2], stride[2], srcChromaW, srcChromaH, chromaW, (dstH + 1) / 2);
}

bool Convert420::advance(int lumaRows, int chromaRows)
{
    if (m_picture)
        return advancePicture(lumaRows, chromaRows);
    const int dstW = m_image.width();
    const int dstH = m_image.height();
    uint8_t *argb = m_image.bits();
    const int argbStride = int(m_image.bytesPerLine());
    auto toArgb = m_fullRange ? libyuv::J420ToARGB : libyuv::I420ToARGB;
    for (; m_top < dstH; m_top += m_rows) {
        const int top = m_top;
        const int height = std::min(m_rows, dstH - top);
        const int chromaTop = top / 2;
        const int chromaRowsOut = (height + 1) / 2;
        if (!m_scaled) {
            // Rows of the source are rows of the picture.
            if (top + height > lumaRows || chromaTop + chromaRowsOut > chromaRows)
                return false;
            toArgb(m_src[0] + ptrdiff_t(top) * m_stride[0], m_stride[0],
                   m_src[1] + ptrdiff_t(chromaTop) * m_stride[1], m_stride[1],
                   m_src[2] + ptrdiff_t(chromaTop) * m_stride[2], m_stride[2],
                   argb + ptrdiff_t(top) * argbStride, argbStride, dstW, height);
            continue;
        }
        if (m_luma.lastSourceRow(top + height - 1) >= lumaRows ||
            m_cb.lastSourceRow(chromaTop + chromaRowsOut - 1) >= chromaRows)
            return false;
        const BandPlanes planes(dstW, m_rows);
        const int lumaStride = planes.lumaStride;
        const int chromaStride = planes.chromaStride;
        // The whole steps when the rows have room for them.
        const int converted = argbStride >= lumaStride * 4 ? lumaStride : dstW;
        uint8_t *y = m_band.data();
        uint8_t *u = y + planes.lumaSize;
        uint8_t *v = u + planes.chromaSize;
        for (int r = 0; r < height; ++r)
            m_luma.row(top + r, y + ptrdiff_t(r) * lumaStride);
        for (int r = 0; r < chromaRowsOut; ++r) {
            m_cb.row(chromaTop + r, u + ptrdiff_t(r) * chromaStride);
            m_cr.row(chromaTop + r, v + ptrdiff_t(r) * chromaStride);
        }
        toArgb(y, lumaStride, u, chromaStride, v, chromaStride, argb + ptrdiff_t(top) * argbStride,
               argbStride, converted, height);
    }
    return true;
}

// The rows of the window's picture whose source rows are there: scaled
// into its planes, or copied when the size stays.
bool Convert420::advancePicture(int lumaRows, int chromaRows)
{
    WindowPicture &p = *m_picture;
    for (; m_top < m_dstH; m_top += m_rows) {
        const int top = m_top;
        const int height = std::min(m_rows, m_dstH - top);
        const int chromaTop = top / 2;
        const int chromaRowsOut = (top + height + 1) / 2 - chromaTop;
        if (m_scaled ? m_luma.lastSourceRow(top + height - 1) >= lumaRows ||
                           m_cb.lastSourceRow(chromaTop + chromaRowsOut - 1) >= chromaRows
                     : top + height > lumaRows || chromaTop + chromaRowsOut > chromaRows)
            return false;
        for (int r = top; r < top + height; ++r) {
            uint8_t *row = p.plane(0) + ptrdiff_t(r) * p.stride(0);
            if (m_scaled)
                m_luma.row(r, row);
            else
                std::memcpy(row, m_src[0] + ptrdiff_t(r) * m_stride[0], size_t(m_dstW));
        }
        for (int c = chromaTop; c < chromaTop + chromaRowsOut; ++c) {
            uint8_t *cb = p.plane(1) + ptrdiff_t(c) * p.stride(1);
            uint8_t *cr = p.plane(2) + ptrdiff_t(c) * p.stride(2);
            if (m_scaled) {
                m_cb.row(c, cb);
                m_cr.row(c, cr);
            } else {
                std::memcpy(cb, m_src[1] + ptrdiff_t(c) * m_stride[1], size_t(m_dstW + 1) / 2);
                std::memcpy(cr, m_src[2] + ptrdiff_t(c) * m_stride[2], size_t(m_dstW + 1) / 2);
            }
        }
    }
    return true;
}

WindowPicturePtr Convert420::finishPicture()
{
    advance(m_srcH, (m_srcH + 1) / 2);
    return takePicture();
}

WindowPicturePtr Convert420::takePicture()
{
    m_src[0] = m_src[1] = m_src[2] = nullptr;
    return std::move(m_picture);
}

QImage Convert420::finish()
{
    advance(m_srcH, (m_srcH + 1) / 2);
    return take();
}

QImage Convert420::take()
{
    m_src[0] = m_src[1] = m_src[2] = nullptr;
    return std::move(m_image);
}

QImage toImage(const AVFrame *f, SwsContext **sws, int cutLeft, int cutRight, int cutTop,
               int cutBottom, int width, int height, bool keepAspect, QImage spare)
{
    const Geometry g(f, cutLeft, cutRight, cutTop, cutBottom, width, height, keepAspect);
    if (!g.valid())
        return {};
    if (!g.planar420) {
        // Pictures for windows are scaled the cheap way; full-size ones are not scaled.
        const int flags = g.scaled() ? SWS_FAST_BILINEAR : SWS_POINT;
        *sws = sws_getCachedContext(*sws, g.srcW, g.srcH, AVPixelFormat(f->format), g.dstW, g.dstH,
                                    AV_PIX_FMT_BGRA, flags, nullptr, nullptr, nullptr);
        if (!*sws)
            return {};
    }
    QImage image = pictureFor(g, std::move(spare));
    if (image.isNull())
        return {};
    if (g.planar420) {
        // Per converting thread: the decode threads and the conversion pool.
        thread_local Convert420 conversion;
        conversion.begin(g.src, f->linesize, f->format == AV_PIX_FMT_YUVJ420P, g.srcW, g.srcH,
                         std::move(image));
        return conversion.finish();
    }
    uint8_t *dst[4] = {image.bits(), nullptr, nullptr, nullptr};
    const int dstStride[4] = {int(image.bytesPerLine()), 0, 0, 0};
    sws_scale(*sws, g.src, f->linesize, 0, g.srcH, dst, dstStride);
    return image;
}

bool BandConverter::start(const AVFrame *f, int cutLeft, int cutRight, int cutTop, int cutBottom,
                          int width, int height, bool keepAspect, WindowPicturePtr spare)
{
    m_active = false;
    const Geometry g(f, cutLeft, cutRight, cutTop, cutBottom, width, height, keepAspect);
    if (!g.valid() || !g.planar420)
        return false;
    WindowPicturePtr picture = windowPictureFor(g, std::move(spare));
    if (!picture)
        return false;
    m_frame = f->data[0];
    m_stride = f->linesize[0];
    m_format = f->format;
    m_frameWidth = f->width;
    m_cutTop = g.cutTop;
    m_frameHeight = f->height;
    m_conversion.begin(g.src, f->linesize, f->format == AV_PIX_FMT_YUVJ420P, g.srcW, g.srcH,
                       std::move(picture));
    m_active = true;
    return true;
}

void BandConverter::advance(int rows)
{
    if (!m_active)
        return;
    if (rows >= m_frameHeight) {
        m_conversion.advance(INT_MAX, INT_MAX);
        return;
    }
    // Chroma row c is final with luma rows 2c and 2c + 1.
    m_conversion.advance(rows - m_cutTop, rows / 2 - m_cutTop / 2);
}

bool BandConverter::isFrame(const AVFrame *f) const
{
    return m_active && f->data[0] == m_frame && f->linesize[0] == m_stride &&
           f->format == m_format && f->width == m_frameWidth && f->height == m_frameHeight;
}

WindowPicturePtr BandConverter::finish()
{
    if (!m_active)
        return {};
    m_active = false;
    return m_conversion.finishPicture();
}

WindowPicturePtr BandConverter::drop()
{
    if (!m_active)
        return {};
    m_active = false;
    return m_conversion.takePicture();
}

bool saveImage(AVFrame *frame, const std::string &path, PictureEffort effort)
{
    SwsContext *sws = nullptr;
    QImage image = toImage(frame, &sws, 0, 0, 0, 0, 0, 0, false);
    sws_freeContext(sws);
    if (image.isNull())
        return false;
    const std::string ext = extensionOf(path);
    const char *format = (ext == "jpg" || ext == "jpeg") ? "JPG" : "PNG";
    if (format[0] == 'J')
        return image.save(QString::fromStdString(path), format, 90);
    // Qt maps a PNG quality of 80 to the fastest deflate level.
    return image.save(QString::fromStdString(path), format,
                      effort == PictureEffort::Fast ? 80 : -1);
}

bool saveFirstPicture(MediaReader *reader, const std::string &path)
{
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    if (!reader || !codec)
        return false;
    AVCodecContext *ctx = avcodec_alloc_context3(codec);
    ctx->thread_count = 1;
    if (avcodec_open2(ctx, codec, nullptr) < 0) {
        avcodec_free_context(&ctx);
        return false;
    }
    AVPacket *pkt = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    bool saved = false;
    bool started = false;
    MediaPacket p;
    for (int n = 0; !saved && n < 500 && reader->next(&p);) {
        if (!p.isVideo() || p.data.empty() || (!started && !p.key))
            continue;
        started = true;
        ++n;
        if (av_new_packet(pkt, int(p.data.size())) < 0)
            break;
        std::memcpy(pkt->data, p.data.data(), p.data.size());
        if (avcodec_send_packet(ctx, pkt) == 0 && avcodec_receive_frame(ctx, frame) == 0)
            saved = saveImage(frame, path);
        av_packet_unref(pkt);
    }
    if (!saved && avcodec_send_packet(ctx, nullptr) == 0 && avcodec_receive_frame(ctx, frame) == 0)
        saved = saveImage(frame, path);
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    return saved;
}

} // namespace rodede
