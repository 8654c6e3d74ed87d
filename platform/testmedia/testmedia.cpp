/*
 * Makes synthetic H.264 loops and tones and wraps them in network frames, so that a player can be
 * fed without a camera. A VideoLoop draws a moving bar and a time label over a grainy background,
 * encodes the pictures with libx264 and keeps the packets; cached() shares each loop within the
 * process, and files can share it between processes. StreamReplayer walks a loop round and round,
 * and makeNetFrame() puts a header before each payload. A loop must begin with a key frame,
 * because the replay jumps back to its first frame.
 */
#include "testmedia/testmedia.h"

#include "rodede/g711.h"
#include "rodede/rodedeframe.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <tuple>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

namespace testmedia {

namespace {

// 5 x 7 glyphs, one byte per row, bit 4 is the left column.
const std::map<char, std::array<uint8_t, 7>> &glyphs()
{
    static const std::map<char, std::array<uint8_t, 7>> g = {
        {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
        {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
        {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
        {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
        {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
        {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
        {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
        {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
        {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
        {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
        {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
        {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
        {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
        {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
        {' ', {0, 0, 0, 0, 0, 0, 0}},
    };
    return g;
}

struct Yuv
{
    uint8_t y, u, v;
};

Yuv toYuv(Rgb c)
{
    // BT.601 limited range, as the decoder's default conversion expects.
    const double y = 16 + 0.257 * c.r + 0.504 * c.g + 0.098 * c.b;
    const double u = 128 - 0.148 * c.r - 0.291 * c.g + 0.439 * c.b;
    const double v = 128 + 0.439 * c.r - 0.368 * c.g - 0.071 * c.b;
    // Grey input leaves u and v at 128, since their weights sum to zero: (235, 235, 235) gives y =
    // 16 + 0.859 * 235 = 217.9, stored as 218.
    auto clip = [](double x) { return uint8_t(std::lround(std::clamp(x, 0.0, 255.0))); };
    return {clip(y), clip(u), clip(v)};
}

void fillRect(AVFrame *f, int x, int y, int w, int h, Yuv c)
{
    x = std::max(0, x);
    y = std::max(0, y);
    // Cut at the right and bottom edges, so a glyph that reaches past them is not written outside
    // the planes.
    w = std::min(w, f->width - x);
    h = std::min(h, f->height - y);
    if (w <= 0 || h <= 0)
        return;
    for (int r = y; r < y + h; ++r)
        std::memset(f->data[0] + r * f->linesize[0] + x, c.y, w);
    // The chroma planes have half the rows, and the range is rounded outwards: y 3 with h 2 covers
    // luma rows 3 and 4, so chroma rows 1 and 2 are filled.
    for (int r = y / 2; r < (y + h + 1) / 2; ++r) {
        std::memset(f->data[1] + r * f->linesize[1] + x / 2, c.u, (w + 1) / 2);
        std::memset(f->data[2] + r * f->linesize[2] + x / 2, c.v, (w + 1) / 2);
    }
}

void drawText(AVFrame *f, int x, int y, int scale, const std::string &text, Yuv c)
{
    for (char ch : text) {
        auto it = glyphs().find(ch);
        if (it != glyphs().end()) {
            for (int row = 0; row < 7; ++row)
                for (int col = 0; col < 5; ++col)
                    if (it->second[row] & (0x10 >> col))
                        fillRect(f, x + col * scale, y + row * scale, scale, scale, c);
        }
        // Five columns and one of space. A character without a glyph moves on just the same and
        // leaves a gap.
        x += 6 * scale;
    }
}

} // namespace

Size sizeOf(Resolution resolution)
{
    switch (resolution) {
    case Resolution::CIF:
        return {352, 288};
    case Resolution::D1:
        return {704, 576};
    case Resolution::HD720:
        return {1280, 720};
    case Resolution::HD1080:
        return {1920, 1080};
    }
    return {};
}

Rgb channelColour(int channel)
{
    static const Rgb colours[ColourCount] = {{200, 40, 40},  {40, 160, 60},  {40, 70, 200},
                                             {200, 160, 30}, {150, 40, 170}, {30, 160, 170},
                                             {210, 100, 30}, {110, 110, 110}};
    // The second modulo brings negative channels into range: -1 gives ColourCount - 1.
    return colours[((channel % ColourCount) + ColourCount) % ColourCount];
}

namespace {

// Encoded loops kept on disk across processes: with OCELLUS_MEDIA_CACHE
// naming a folder (the test suite names one in the build folder), a device
// emulator and the tests beside it encode each loop once per build instead
// of once per process. An encode costs up to a second of CPU per loop, which
// under load held the emulator's event loop past its peers' time-outs.
constexpr char LoopFileMagic[8] = {'O', 'C', 'L', 'O', 'O', 'P', '1', '\n'};

// The name carries the arguments that shape a loop, but not the drawing code or the encoder
// settings. When those change, LoopFileMagic has to change too, or files already in the folder are
// still used. An empty path turns off both reading and writing.
QString loopFilePath(int width, int height, int channel, int fps, int frameCount, int gop,
                     bool numbered)
{
    const QString folder = qEnvironmentVariable("OCELLUS_MEDIA_CACHE");
    if (folder.isEmpty())
        return {};
    return QDir(folder).filePath(QStringLiteral("loop-%1x%2-c%3-f%4-n%5-g%6-%7.bin")
                                     .arg(width)
                                     .arg(height)
                                     .arg(channel)
                                     .arg(fps)
                                     .arg(frameCount)
                                     .arg(gop)
                                     .arg(numbered ? 1 : 0));
}

// The frames of a stored loop; empty when there is none or it is not whole.
std::vector<EncodedFrame> readLoopFile(const QString &path)
{
    std::vector<EncodedFrame> frames;
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return frames;
    const QByteArray bytes = file.readAll();
    qsizetype at = sizeof LoopFileMagic;
    auto u32 = [&](quint32 *value) {
        if (bytes.size() - at < 4)
            return false;
        std::memcpy(value, bytes.constData() + at, 4);
        at += 4;
        return true;
    };
    // After the magic come the frame count and, for each frame, a key flag, a size and that many
    // bytes. The numbers are 32 bits wide in the machine's own byte order.
    quint32 count = 0;
    if (!bytes.startsWith(QByteArray(LoopFileMagic, sizeof LoopFileMagic)) || !u32(&count))
        return frames;
    for (quint32 i = 0; i < count; ++i) {
        quint32 key = 0, size = 0;
        // The size is compared with what is left before it is used, so a truncated file ends here.
        // The frames read so far are dropped as well, and the caller encodes the loop anew.
        if (!u32(&key) || !u32(&size) || bytes.size() - at < qsizetype(size))
            return {};
        EncodedFrame f;
        f.key = key != 0;
        f.data.assign(bytes.constData() + at, bytes.constData() + at + size);
        at += size;
        frames.push_back(std::move(f));
    }
    // Bytes left over mean that the count and the content disagree. The key frame check matches
    // the one made after encoding.
    if (at != bytes.size() || frames.empty() || !frames.front().key)
        return {};
    return frames;
}

// Stores a loop whole or not at all (written aside, then renamed).
void writeLoopFile(const QString &path, const std::vector<EncodedFrame> &frames)
{
    if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).absolutePath()))
        return;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    auto u32 = [&](quint32 value) { file.write(reinterpret_cast<const char *>(&value), 4); };
    file.write(LoopFileMagic, sizeof LoopFileMagic);
    u32(quint32(frames.size()));
    for (const EncodedFrame &f : frames) {
        u32(f.key ? 1 : 0);
        u32(quint32(f.data.size()));
        file.write(reinterpret_cast<const char *>(f.data.data()), qint64(f.data.size()));
    }
    // A failure is not reported: a failed write makes commit() discard the temporary file, and a
    // later process simply encodes the loop again.
    file.commit();
}

} // namespace

VideoLoop::VideoLoop(Resolution resolution, int channel, int fps, int frameCount, int gop,
                     bool numbered)
    : m_fps(fps), m_gop(gop), m_channel(channel)
{
    const Size size = sizeOf(resolution);
    m_width = size.width;
    m_height = size.height;

    const QString stored = loopFilePath(m_width, m_height, channel, fps, frameCount, gop, numbered);
    m_frames = readLoopFile(stored);
    if (!m_frames.empty())
        return;

    const AVCodec *codec = avcodec_find_encoder_by_name("libx264");
    if (!codec)
        throw std::runtime_error("libx264 encoder not available");
    AVCodecContext *ctx = avcodec_alloc_context3(codec);
    ctx->width = m_width;
    ctx->height = m_height;
    ctx->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick per picture, so the pts set below is just the picture's index.
    ctx->time_base = AVRational{1, fps};
    ctx->framerate = AVRational{fps, 1};
    ctx->gop_size = gop;
    // Without B-frames the packets come out in display order, which lets the replay step the time
    // evenly from packet to packet.
    ctx->max_b_frames = 0;
    ctx->thread_count = 1;
    av_opt_set(ctx->priv_data, "preset", "veryfast", 0);
    av_opt_set(ctx->priv_data, "tune", "zerolatency", 0);
    // A real camera's bit rate, so that decoding costs what it does in use.
    const int64_t pixels = int64_t(m_width) * m_height;
    ctx->bit_rate = pixels <= 352 * 288    ? 384000
                    : pixels <= 704 * 576  ? 1024000
                    : pixels <= 1280 * 720 ? 2048000
                                           : 4096000;
    // Peaks may reach one and a half times the average, 576000 bit/s for CIF's 384000, over a
    // buffer that holds one second at the average rate.
    ctx->rc_max_rate = ctx->bit_rate * 3 / 2;
    ctx->rc_buffer_size = int(ctx->bit_rate);
    // repeat-headers puts the parameter sets before every key frame, so a decoder can start at one
    // without extradata. Equal keyint and min-keyint with scenecut off keep key frames at
    // multiples of gop.
    const std::string params = "repeat-headers=1:scenecut=0:keyint=" + std::to_string(gop) +
                               ":min-keyint=" + std::to_string(gop) + ":sliced-threads=0:log=-1";
    av_opt_set(ctx->priv_data, "x264-params", params.c_str(), 0);
    if (avcodec_open2(ctx, codec, nullptr) < 0) {
        avcodec_free_context(&ctx);
        throw std::runtime_error("cannot open libx264");
    }

    AVFrame *frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = m_width;
    frame->height = m_height;
    av_frame_get_buffer(frame, 0);
    AVPacket *pkt = av_packet_alloc();

    const Yuv background = toYuv(channelColour(channel));
    const Yuv white = toYuv({235, 235, 235});
    const Yuv black = toYuv({16, 16, 16});
    // The size of one glyph dot in pixels: 576 / 60 = 9 at D1, 4 at CIF.
    const int scale = std::max(2, m_height / 60);
    // Takes packets until the encoder wants more input or is finished. The bytes are copied
    // because pkt is reused for the next one.
    auto drain = [&] {
        while (avcodec_receive_packet(ctx, pkt) == 0) {
            EncodedFrame ef;
            ef.data.assign(pkt->data, pkt->data + pkt->size);
            ef.key = (pkt->flags & AV_PKT_FLAG_KEY) != 0;
            m_frames.push_back(std::move(ef));
            av_packet_unref(pkt);
        }
    };
    for (int i = 0; i < frameCount; ++i) {
        // The encoder may still hold a reference to the last picture's buffer; in that case this
        // gives the frame a buffer of its own before it is drawn over.
        av_frame_make_writable(frame);
        fillRect(frame, 0, 0, m_width, m_height, background);
        // Fine grain, new in every picture, gives the stream the bit rate of
        // a real camera (about 1 Mbit/s at D1) instead of a near-empty one.
        uint32_t seed = 0x9E3779B9u * uint32_t(i + 1) + uint32_t(channel);
        for (int y = 0; y < m_height; ++y) {
            uint8_t *row = frame->data[0] + y * frame->linesize[0];
            for (int x = 0; x < m_width; ++x) {
                // The multiplication wraps at 32 bits by design. Four high bits give 0 to 15, so
                // each pixel moves by -7 to +8 within the limited luma range. The seed depends
                // only on picture and channel, so a loop's grain is the same on every run.
                seed = seed * 1664525u + 1013904223u;
                row[x] = uint8_t(std::clamp(int(row[x]) + int((seed >> 27) & 15) - 7, 16, 235));
            }
        }
        const int barWidth = m_width / 8;
        // Moves the bar from the left edge in the first picture to the right edge in the last: at
        // D1 it is 88 wide, and picture 25 of 50 puts it at 25 * 616 / 49 = 314. The max() avoids
        // a division by zero for a loop of one picture.
        const int barX = (i * (m_width - barWidth)) / std::max(1, frameCount - 1);
        fillRect(frame, barX, m_height / 3, barWidth, m_height / 3, white);
        char label[32];
        if (numbered) {
            std::snprintf(label, sizeof label, "CH%02d", channel);
            drawText(frame, scale * 2, scale * 2, scale, label, white);
        }
        // The time within the loop, which starts over at each round: picture 30 at 25 fps gives
        // 1200 ms, drawn as 00:00:01.200.
        const int ms = i * 1000 / fps;
        std::snprintf(label, sizeof label, "00:00:%02d.%03d", ms / 1000, ms % 1000);
        drawText(frame, scale * 2, m_height - scale * 10, scale, label, black);
        frame->pts = i;
        frame->pict_type = (i % gop == 0) ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
        avcodec_send_frame(ctx, frame);
        drain();
    }
    // A null frame starts the flush, so that drain() also gets the packets the encoder still
    // holds.
    avcodec_send_frame(ctx, nullptr);
    drain();
    av_packet_free(&pkt);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
    if (m_frames.empty() || !m_frames.front().key)
        throw std::runtime_error("encoder gave no key frame first");
    writeLoopFile(stored, m_frames);
}

std::shared_ptr<const VideoLoop> VideoLoop::get(Resolution resolution, int channel, int fps,
                                                int frameCount, int gop)
{
    return cached(resolution, channel, fps, frameCount, gop, true);
}

std::shared_ptr<const VideoLoop> VideoLoop::ofColour(Resolution resolution, int channel)
{
    // Channels that share a colour also share one loop, which works because no channel number is
    // drawn. It lasts two seconds and has a key frame in each.
    const int slot = ((channel % ColourCount) + ColourCount) % ColourCount;
    return cached(resolution, slot, 25, 50, 25, false);
}

std::shared_ptr<const VideoLoop> VideoLoop::cached(Resolution resolution, int channel, int fps,
                                                   int frameCount, int gop, bool numbered)
{
    // Loops stay for the life of the process: callers may keep pointers into
    // their frames.
    static std::mutex mutex;
    static std::map<std::tuple<int, int, int, int, int, bool>, std::shared_ptr<const VideoLoop>>
        cache;
    const auto key = std::make_tuple(int(resolution), channel, fps, frameCount, gop, numbered);
    // Held during the encode as well, so two callers that want the same loop do not both encode
    // it; callers for other loops wait too. If the constructor throws, nothing is stored and the
    // next call tries again.
    std::lock_guard lock(mutex);
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second;
    auto loop =
        std::make_shared<const VideoLoop>(resolution, channel, fps, frameCount, gop, numbered);
    cache.emplace(key, loop);
    return loop;
}

StreamReplayer::StreamReplayer(std::shared_ptr<const VideoLoop> loop, int64_t startUs)
    : m_loop(std::move(loop)), m_nextUs(startUs)
{}

const EncodedFrame &StreamReplayer::peek() const
{
    return m_loop->frames()[m_index];
}

std::vector<uint8_t> StreamReplayer::next()
{
    const EncodedFrame &f = m_loop->frames()[m_index];
    uint8_t flags = f.key ? RODEDE_FRAME_FLAG_KEY : 0;
    // Marks a single frame: the request is cleared as soon as it is used.
    if (m_snapshotNext) {
        flags |= RODEDE_FRAME_FLAG_SNAPSHOT;
        m_snapshotNext = false;
    }
    // Sequence and time run on when the index wraps, so the receiver sees one unbroken stream
    // rather than a repeated clip.
    auto out = makeNetFrame(RODEDE_FRAME_VIDEO_H264, flags, m_sequence++, m_nextUs, f.data.data(),
                            f.data.size(), m_loop->width(), m_loop->height());
    m_nextUs += m_loop->frameDurationUs();
    m_index = (m_index + 1) % m_loop->frames().size();
    return out;
}

RODedeFrameHeader netFrameHeader(uint8_t type, uint8_t flags, uint32_t sequence, int64_t timeUs,
                                 size_t size, int width, int height)
{
    RODedeFrameHeader h{};
    h.magic = RODEDE_FRAME_MAGIC;
    h.headerSize = RODEDE_FRAME_HEADER_SIZE;
    h.type = type;
    h.flags = flags;
    // The header's fields are narrower than the arguments: a size beyond 32 bits, or a width or
    // height beyond 65535, would be cut without an error.
    h.payloadSize = uint32_t(size);
    h.sequence = sequence;
    h.timeUs = timeUs;
    h.width = uint16_t(width);
    h.height = uint16_t(height);
    return h;
}

std::vector<uint8_t> makeNetFrame(uint8_t type, uint8_t flags, uint32_t sequence, int64_t timeUs,
                                  const uint8_t *payload, size_t size, int width, int height)
{
    const RODedeFrameHeader h = netFrameHeader(type, flags, sequence, timeUs, size, width, height);
    std::vector<uint8_t> out(sizeof h + size);
    std::memcpy(out.data(), &h, sizeof h);
    // An empty payload may come with a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (size)
        std::memcpy(out.data() + sizeof h, payload, size);
    return out;
}

std::vector<uint8_t> g711Tone(int frequencyHz, int durationMs, bool alaw, double amplitude)
{
    // Eight samples per millisecond at 8000 Hz, so 20 ms makes 160; a negative duration gives an
    // empty tone.
    std::vector<int16_t> pcm(size_t(std::max(0, 8 * durationMs)));
    // The amplitude is a share of full scale and has to stay within -1 to 1, or the peaks no
    // longer fit into 16 bits.
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = int16_t(
            std::lround(amplitude * 32767.0 * std::sin(2.0 * M_PI * frequencyHz * i / 8000.0)));
    return rodede::g711Encode(pcm.data(), pcm.size(), alaw);
}

} // namespace testmedia
