/*
 * Runs one buffer through a codec context that is made for the call and freed at its end, so no
 * state passes from one call to the next. Both public functions wrap runCodec, which measures its
 * input and output in bytes; a codec that is missing or does not open gives an empty result.
 */
#pragma once

// G.711 (PCMU or PCMA, 8000 Hz mono) to and from 16-bit linear samples in
// the machine's byte order, through libavcodec. It lives in a header so that
// the test media generator codes its tones the way the player does without
// linking the player.

#include <QByteArray>

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace rodede {

namespace g711detail {

inline std::vector<uint8_t> runCodec(bool encode, bool alaw, const uint8_t *data, size_t size)
{
    const AVCodecID id = alaw ? AV_CODEC_ID_PCM_ALAW : AV_CODEC_ID_PCM_MULAW;
    const AVCodec *codec = encode ? avcodec_find_encoder(id) : avcodec_find_decoder(id);
    std::vector<uint8_t> out;
    // To the decoder an empty packet would mean the end of the stream.
    if (!codec || size == 0)
        return out;
    AVCodecContext *ctx = avcodec_alloc_context3(codec);
    ctx->sample_rate = 8000;
    ctx->sample_fmt = AV_SAMPLE_FMT_S16;
    av_channel_layout_default(&ctx->ch_layout, 1);
    if (avcodec_open2(ctx, codec, nullptr) < 0) {
        avcodec_free_context(&ctx);
        return out;
    }
    AVPacket *pkt = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    if (encode) {
        frame->format = AV_SAMPLE_FMT_S16;
        frame->sample_rate = 8000;
        // Samples of two bytes: 320 bytes are 160 samples, 20 ms of sound. av_frame_get_buffer
        // sizes the buffer from the format, this count and the channel layout, so all three are
        // set before it.
        frame->nb_samples = int(size / 2);
        av_channel_layout_default(&frame->ch_layout, 1);
        if (av_frame_get_buffer(frame, 0) == 0) {
            std::memcpy(frame->data[0], data, size);
            // PCM codecs hold no samples back, so one send and receiving until nothing comes
            // yields everything without a flush.
            if (avcodec_send_frame(ctx, frame) == 0)
                while (avcodec_receive_packet(ctx, pkt) == 0) {
                    out.insert(out.end(), pkt->data, pkt->data + pkt->size);
                    av_packet_unref(pkt);
                }
        }
    } else if (av_new_packet(pkt, int(size)) == 0) {
        std::memcpy(pkt->data, data, size);
        if (avcodec_send_packet(ctx, pkt) == 0)
            while (avcodec_receive_frame(ctx, frame) == 0) {
                const uint8_t *s = frame->data[0];
                // Each code byte becomes one 16-bit sample: 160 bytes in, 320 out.
                out.insert(out.end(), s, s + frame->nb_samples * 2);
                av_frame_unref(frame);
            }
    }
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    return out;
}

} // namespace g711detail

inline QByteArray g711Decode(const uint8_t *data, size_t size, bool alaw)
{
    const std::vector<uint8_t> pcm = g711detail::runCodec(false, alaw, data, size);
    return QByteArray(reinterpret_cast<const char *>(pcm.data()), qsizetype(pcm.size()));
}

// The count is in samples, doubled here to bytes; the result has one byte per sample.
inline std::vector<uint8_t> g711Encode(const int16_t *samples, size_t count, bool alaw)
{
    return g711detail::runCodec(true, alaw, reinterpret_cast<const uint8_t *>(samples), count * 2);
}

} // namespace rodede
