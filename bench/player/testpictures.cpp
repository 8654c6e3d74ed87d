/*
 * Runs a test loop's H.264 frames through libavcodec in two ways. One pass decodes the loop once
 * at full speed and hands the pictures to the caller, who releases them here too. The other
 * repeats the loop against the clock and keeps only a count and the CPU time. Each pass opens and
 * closes its own single-threaded decoder, so no decoder state carries over between calls.
 */
#include "testpictures.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace benchpictures {

std::vector<AVFrame *> decodeLoop(testmedia::Resolution resolution)
{
    std::vector<AVFrame *> pictures;
    const auto loop = testmedia::VideoLoop::get(resolution, 1);
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext *ctx = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!ctx)
        return pictures;
    ctx->thread_count = 1;
    if (avcodec_open2(ctx, codec, nullptr) < 0) {
        avcodec_free_context(&ctx);
        return pictures;
    }
    AVPacket *pkt = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    const auto receive = [&] {
        while (avcodec_receive_frame(ctx, frame) == 0) {
            // The clone is a new reference owned by the list, so the one working frame can be
            // unreferenced and reused for the next picture.
            pictures.push_back(av_frame_clone(frame));
            av_frame_unref(frame);
        }
    };
    for (const testmedia::EncodedFrame &f : loop->frames()) {
        if (av_new_packet(pkt, int(f.data.size())) < 0)
            break;
        std::copy(f.data.begin(), f.data.end(), pkt->data);
        if (avcodec_send_packet(ctx, pkt) == 0)
            receive();
        av_packet_unref(pkt);
    }
    // A null packet starts draining: pictures the decoder still holds back for reordering come out
    // in the last receive().
    avcodec_send_packet(ctx, nullptr);
    receive();
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    return pictures;
}

void freeAll(std::vector<AVFrame *> &pictures)
{
    for (AVFrame *&f : pictures)
        av_frame_free(&f);
    pictures.clear();
}

namespace {

double threadCpuSeconds()
{
    // This clock counts the calling thread alone and stands still while it sleeps. It covers the
    // decoding because thread_count is 1.
    timespec used{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    return double(used.tv_sec) + double(used.tv_nsec) / 1e9;
}

} // namespace

long decodePaced(const testmedia::VideoLoop &loop, double seconds, double warmSeconds,
                 double *measuredCpu)
{
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext *ctx = avcodec_alloc_context3(codec);
    ctx->thread_count = 1;
    ctx->flags |= AV_CODEC_FLAG_LOW_DELAY;
    avcodec_open2(ctx, codec, nullptr);
    AVPacket *pkt = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    const auto &frames = loop.frames();
    const auto start = std::chrono::steady_clock::now();
    const int warm = int(warmSeconds * 25);
    // With warmSeconds 2 and seconds 10, warm is 50 and total 300, so frames 50 to 299 are
    // measured.
    const int total = warm + int(seconds * 25);
    long decoded = 0;
    double cpuAtWarm = warm > 0 ? 0 : threadCpuSeconds();
    for (int i = 0; i < total; ++i) {
        // Each deadline counts from the start, not from the previous frame, so a late wake-up does
        // not shift the later ones.
        std::this_thread::sleep_until(start + std::chrono::microseconds(int64_t(i) * 40000));
        if (i == warm && warm > 0) {
            cpuAtWarm = threadCpuSeconds();
            decoded = 0;
        }
        const auto &f = frames[size_t(i) % frames.size()];
        av_new_packet(pkt, int(f.data.size()));
        std::memcpy(pkt->data, f.data.data(), f.data.size());
        avcodec_send_packet(ctx, pkt);
        av_packet_unref(pkt);
        while (avcodec_receive_frame(ctx, frame) == 0)
            ++decoded;
    }
    if (measuredCpu)
        *measuredCpu = threadCpuSeconds() - cpuAtWarm;
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    return decoded;
}

} // namespace benchpictures
