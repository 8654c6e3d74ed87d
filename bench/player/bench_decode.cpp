// One decode thread's cost per picture, the way the live player spends it
// against bare decoding: the emulator's D1 loop decoded alone (the bare side
// of the grid bench), decoded with each window picture converted in bands
// as the decoder finishes their rows (the player's live path), and decoded
// with the picture made after the whole frame (its fallback). The
// pictures go to a 16-window cell of a 1920 x 1080 screen, drawn into two
// spares per window in turn, as the grid's windows hand them back after
// their paints; their colour conversion is the paint's, not measured here. The bare decoding of the numbered loops that the grid
// bench's bare side decodes is measured beside it.
//
// Every case runs on the same thread, in rounds that interleave the cases;
// each round's figure is the thread's CPU time per picture, and the medians
// over the rounds are compared, so the machine's drift moves all cases.
//
// Usage: bench_decode [pictures per case and round, default 1000]
//                     [rounds, default 7]

#include "benchrun.h"
#include "rodede/pictures.h"
#include "testmedia/testmedia.h"


#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

namespace {

constexpr int kWindows = 16;
constexpr int kCellWidth = 478, kCellHeight = 268;

enum class Mode { Bare, Bands, Whole };

double threadSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

struct Pictures
{
    std::vector<rodede::WindowPicturePtr> spares =
        std::vector<rodede::WindowPicturePtr>(size_t(2 * kWindows));
    size_t next = 0;
    rodede::BandConverter bands;
    unsigned check = 0;

    rodede::WindowPicturePtr takeSpare() { return std::move(spares[next]); }
    void keep(rodede::WindowPicturePtr picture)
    {
        if (picture)
            check += picture->plane(0)[next % size_t(picture->width())];
        spares[next] = std::move(picture);
        next = (next + 1) % spares.size();
    }
};

// As the player's row callback: the first rows of a frame start its
// conversion, later ones advance it.
void decodedRows(AVCodecContext *decoder, const AVFrame *frame, int *, int y, int type,
                 int height)
{
    auto *p = static_cast<Pictures *>(decoder->opaque);
    if (type != 3)
        return;
    if (y == 0) {
        p->keep(p->bands.drop());
        if (!p->bands.start(frame, 0, 0, 0, 0, kCellWidth, kCellHeight, false, p->takeSpare()))
            return;
    } else if (!p->bands.isFrame(frame)) {
        return;
    }
    p->bands.advance(y + height);
}

// Seconds of this thread's CPU per picture for `count` pictures of the loop.
double run(Mode mode, const testmedia::VideoLoop &loop, int count, Pictures *p)
{
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext *ctx = avcodec_alloc_context3(codec);
    ctx->thread_count = 1;
    ctx->flags |= AV_CODEC_FLAG_LOW_DELAY;
    if (mode == Mode::Bands) {
        ctx->opaque = p;
        ctx->draw_horiz_band = &decodedRows;
    }
    avcodec_open2(ctx, codec, nullptr);
    AVPacket *pkt = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    SwsContext *sws = nullptr;
    const auto &frames = loop.frames();
    const double start = threadSeconds();
    for (int i = 0; i < count; ++i) {
        const auto &f = frames[size_t(i) % frames.size()];
        av_new_packet(pkt, int(f.data.size()));
        std::copy(f.data.begin(), f.data.end(), pkt->data);
        if (f.key)
            pkt->flags |= AV_PKT_FLAG_KEY;
        avcodec_send_packet(ctx, pkt);
        av_packet_unref(pkt);
        while (avcodec_receive_frame(ctx, frame) == 0) {
            if (mode == Mode::Bands && p->bands.isFrame(frame))
                p->keep(p->bands.finish());
            else if (mode != Mode::Bare)
                p->keep(rodede::toWindowPicture(frame, &sws, 0, 0, 0, 0, kCellWidth, kCellHeight,
                                                false, p->takeSpare()));
            av_frame_unref(frame);
        }
    }
    const double spent = threadSeconds() - start;
    p->keep(p->bands.drop());
    sws_freeContext(sws);
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    return spent / count;
}

} // namespace

int main(int argc, char **argv)
{
    const BenchRun::Args args(argc, argv);
    const int count = args.integer(1, 1000);
    const int rounds = args.integer(2, 7);
    const auto shown = testmedia::VideoLoop::ofColour(testmedia::Resolution::D1, 1);
    const auto numbered = testmedia::VideoLoop::get(testmedia::Resolution::D1, 1);
    struct Case
    {
        const char *name;
        Mode mode;
        const testmedia::VideoLoop *loop;
        std::vector<double> us;
    };
    std::vector<Case> cases = {
        {"bare, the emulator's loop", Mode::Bare, shown.get(), {}},
        {"bare, the numbered loop", Mode::Bare, numbered.get(), {}},
        {"bands to a 16-window cell", Mode::Bands, shown.get(), {}},
        {"whole frame, then scaled", Mode::Whole, shown.get(), {}},
    };
    Pictures pictures;
    for (int r = 0; r < rounds; ++r)
        for (Case &c : cases)
            c.us.push_back(run(c.mode, *c.loop, count, &pictures) * 1e6);
    const double bare = BenchRun::spreadOf(cases[0].us).median;
    for (const Case &c : cases) {
        const BenchRun::Spread s = BenchRun::spreadOf(c.us);
        std::printf("%-30s µs per picture median %7.1f min %7.1f max %7.1f  (%.3f of bare)\n",
                    c.name, s.median, s.min, s.max, s.median / bare);
    }
    std::printf("(check %u)\n", pictures.check);
    return 0;
}
