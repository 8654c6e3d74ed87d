#include "rodede/pictures.h"

#include "rodede/media.h"
#include "rodede/planescale.h"

#include <QString>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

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

QImage scaledImage(int width, int height)
{
    const size_t stride = size_t(stepWidth(width)) * 4;
    void *data = std::malloc(stride * size_t(height));
    if (!data)
        return {};
    return QImage(static_cast<uchar *>(data), width, height, qsizetype(stride),
                  QImage::Format_RGB32, [](void *p) { std::free(p); }, data);
}

// 4:2:0 pictures, the decoder's usual output: scaled and converted band by
// band, so the conversion touches only the pixels shown and no scaled
// plane is stored whole. Both passes are vectorised, and a window's
// picture costs a fraction of what a general scaler spends filtering
// every input line.
void convert420(const uint8_t *const src[3], const int stride[3], bool fullRange, int srcW,
                int srcH, QImage *image)
{
    const int dstW = image->width();
    const int dstH = image->height();
    uint8_t *argb = image->bits();
    const int argbStride = int(image->bytesPerLine());
    auto toArgb = fullRange ? libyuv::J420ToARGB : libyuv::I420ToARGB;
    if (dstW == srcW && dstH == srcH) {
        toArgb(src[0], stride[0], src[1], stride[1], src[2], stride[2], argb, argbStride, dstW,
               dstH);
        return;
    }
    // Per converting thread: the decode threads and the conversion pool.
    thread_local PlaneScaler luma, cb, cr;
    thread_local std::vector<uint8_t> band;
    const int chromaW = (dstW + 1) / 2;
    const int lumaStride = stepWidth(dstW);
    const int chromaStride = lumaStride / 2;
    const int srcChromaW = (srcW + 1) / 2;
    const int srcChromaH = (srcH + 1) / 2;
    luma.reset(src[0], stride[0], srcW, srcH, dstW, dstH);
    cb.reset(src[1], stride[1], srcChromaW, srcChromaH, chromaW, (dstH + 1) / 2);
    cr.reset(src[2], stride[2], srcChromaW, srcChromaH, chromaW, (dstH + 1) / 2);
    const int rows = bandRows(dstW);
    // The whole steps when the rows have room for them.
    const int converted = argbStride >= lumaStride * 4 ? lumaStride : dstW;
    const size_t lumaSize = size_t(lumaStride) * size_t(rows);
    const size_t chromaSize = size_t(chromaStride) * size_t(rows / 2);
    band.resize(lumaSize + 2 * chromaSize);
    uint8_t *y = band.data();
    uint8_t *u = y + lumaSize;
    uint8_t *v = u + chromaSize;
    for (int top = 0; top < dstH; top += rows) {
        const int height = std::min(rows, dstH - top);
        for (int r = 0; r < height; ++r)
            luma.row(top + r, y + ptrdiff_t(r) * lumaStride);
        for (int r = 0; r < (height + 1) / 2; ++r) {
            cb.row(top / 2 + r, u + ptrdiff_t(r) * chromaStride);
            cr.row(top / 2 + r, v + ptrdiff_t(r) * chromaStride);
        }
        toArgb(y, lumaStride, u, chromaStride, v, chromaStride, argb + ptrdiff_t(top) * argbStride,
               argbStride, converted, height);
    }
}

} // namespace

QImage toImage(const AVFrame *f, SwsContext **sws, int cutLeft, int cutRight, int cutTop,
               int cutBottom, int width, int height, bool keepAspect, QImage spare)
{
    const bool planar420 = f->format == AV_PIX_FMT_YUV420P || f->format == AV_PIX_FMT_YUVJ420P;
    cutLeft = std::max(0, cutLeft) & ~1;
    cutTop = std::max(0, cutTop) & ~1;
    cutRight = std::max(0, cutRight);
    cutBottom = std::max(0, cutBottom);
    if (!planar420 || cutLeft + cutRight > f->width - 16 || cutTop + cutBottom > f->height - 16)
        cutLeft = cutRight = cutTop = cutBottom = 0;
    const int srcW = f->width - cutLeft - cutRight;
    const int srcH = f->height - cutTop - cutBottom;
    if (srcW <= 0 || srcH <= 0)
        return {};
    int dstW = width > 0 ? width : srcW;
    int dstH = height > 0 ? height : srcH;
    if (keepAspect && width > 0 && height > 0) {
        if (int64_t(dstW) * srcH > int64_t(dstH) * srcW)
            dstW = std::max(1, int(int64_t(dstH) * srcW / srcH));
        else
            dstH = std::max(1, int(int64_t(dstW) * srcH / srcW));
    }
    const uint8_t *src[4] = {f->data[0], f->data[1], f->data[2], nullptr};
    if (cutLeft || cutTop) {
        src[0] += cutTop * f->linesize[0] + cutLeft;
        src[1] += (cutTop / 2) * f->linesize[1] + cutLeft / 2;
        src[2] += (cutTop / 2) * f->linesize[2] + cutLeft / 2;
    }
    if (!planar420) {
        // Pictures for windows are scaled the cheap way; full-size ones are not scaled.
        const int flags = (dstW == srcW && dstH == srcH) ? SWS_POINT : SWS_FAST_BILINEAR;
        *sws = sws_getCachedContext(*sws, srcW, srcH, AVPixelFormat(f->format), dstW, dstH,
                                    AV_PIX_FMT_BGRA, flags, nullptr, nullptr, nullptr);
        if (!*sws)
            return {};
    }
    // A spare still shared with a paint in progress is not written to.
    const bool scaled = dstW != srcW || dstH != srcH;
    QImage image = spare.size() == QSize(dstW, dstH) && spare.isDetached() ? std::move(spare)
                   : planar420 && scaled ? scaledImage(dstW, dstH)
                                         : QImage(dstW, dstH, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    if (planar420) {
        convert420(src, f->linesize, f->format == AV_PIX_FMT_YUVJ420P, srcW, srcH, &image);
        return image;
    }
    uint8_t *dst[4] = {image.bits(), nullptr, nullptr, nullptr};
    const int dstStride[4] = {int(image.bytesPerLine()), 0, 0, 0};
    sws_scale(*sws, src, f->linesize, 0, srcH, dst, dstStride);
    return image;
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
