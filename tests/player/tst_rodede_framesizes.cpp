// Frames at the ends of what the player takes, empty payloads and the
// largest one, through every record writer and file reader, the conversion,
// file playback and a live record.

#include "playerutil.h"
#include "rodede/rodedevideosurface.h"
#include "support/testhome.h"

#include <QApplication>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

using namespace playertest;
using rodede::MediaPacket;
using rodede::PacketType;

namespace {

constexpr int64_t kFrame = 40000;
constexpr int kFrames = 50; // the CIF loop: key frames at 0 and 25

// What a stream or file holds besides its ordinary frames.
enum class Edge {
    EmptyFirstKey, // an empty key frame before the first picture
    EmptyVideo,    // an empty frame within the first GOP
    EmptyMidKey,   // an empty key frame within the first GOP
    EmptyAudio,    // an empty G.711 frame
    Maximal,       // the second key frame grown to the largest network frame
    Oversized,     // a frame one byte larger than the largest record
};

const std::vector<std::pair<Edge, const char *>> kEdges = {
    {Edge::EmptyFirstKey, "empty key first"},
    {Edge::EmptyVideo, "empty video"},
    {Edge::EmptyMidKey, "empty key mid-GOP"},
    {Edge::EmptyAudio, "empty audio"},
    {Edge::Maximal, "maximal"},
    {Edge::Oversized, "oversized"},
};
const char *const kContainers[] = {"rf", "mp4", "avi", "264"};

// Filler units, which decoders ignore, grow an access unit to `size` bytes.
std::vector<uint8_t> padded(std::vector<uint8_t> au, size_t size)
{
    const uint8_t filler[] = {0, 0, 0, 1, 0x0C};
    au.insert(au.end(), filler, filler + sizeof filler);
    au.resize(size - 1, 0xFF);
    au.push_back(0x80);
    return au;
}

MediaPacket packet(std::vector<uint8_t> data, int64_t timeUs, bool key,
                   PacketType type = PacketType::Video)
{
    MediaPacket p;
    p.data = std::move(data);
    p.timeUs = timeUs;
    p.key = key;
    p.type = type;
    return p;
}

// The loop's frames from baseTimeUs() on, with the edge in its place.
std::vector<MediaPacket> streamWith(Edge edge)
{
    auto loop = testmedia::VideoLoop::get(testmedia::Resolution::CIF, 1);
    std::vector<MediaPacket> out;
    for (int i = 0; i < kFrames; ++i) {
        const auto &f = loop->frames()[size_t(i)];
        out.push_back(packet(f.data, baseTimeUs() + i * kFrame, f.key));
    }
    const int64_t inGop = baseTimeUs() + 12 * kFrame + kFrame / 2;
    const auto at = out.begin() + 13;
    switch (edge) {
    case Edge::EmptyFirstKey:
        out.insert(out.begin(), packet({}, baseTimeUs() - kFrame, true));
        break;
    case Edge::EmptyVideo:
        out.insert(at, packet({}, inGop, false));
        break;
    case Edge::EmptyMidKey:
        out.insert(at, packet({}, inGop, true));
        break;
    case Edge::EmptyAudio:
        out.insert(at, packet({}, inGop, false, PacketType::AudioPcmu));
        break;
    case Edge::Maximal:
        out[25].data = padded(out[25].data, rodede::kMaxFramePayload);
        break;
    case Edge::Oversized:
        out.insert(at, packet(padded({}, rodede::kRfMaxPayload + 1), inGop, false));
        break;
    }
    return out;
}

std::vector<MediaPacket> videoOf(const std::string &path)
{
    std::vector<MediaPacket> out;
    auto reader = rodede::MediaReader::open(path);
    MediaPacket p;
    while (reader && reader->next(&p))
        if (p.isVideo())
            out.push_back(p);
    return out;
}

// Pictures that a decoder makes of the packets.
int decodedPictures(const std::vector<MediaPacket> &packets)
{
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext *ctx = avcodec_alloc_context3(codec);
    ctx->thread_count = 1;
    if (avcodec_open2(ctx, codec, nullptr) < 0) {
        avcodec_free_context(&ctx);
        return -1;
    }
    AVPacket *pkt = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    int pictures = 0;
    auto receive = [&] {
        while (avcodec_receive_frame(ctx, frame) == 0) {
            ++pictures;
            av_frame_unref(frame);
        }
    };
    for (const MediaPacket &p : packets) {
        if (av_new_packet(pkt, int(p.data.size())) < 0)
            break;
        std::memcpy(pkt->data, p.data.data(), p.data.size());
        avcodec_send_packet(ctx, pkt);
        av_packet_unref(pkt);
        receive();
    }
    avcodec_send_packet(ctx, nullptr);
    receive();
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    return pictures;
}

// A file made of the stream: the frames that are there, starting at the first
// real key frame, in time order, every one a picture, the largest one whole.
void verifyRecorded(const std::string &path, uint32_t maximalSize = 0)
{
    const std::vector<MediaPacket> video = videoOf(path);
    QCOMPARE(int(video.size()), kFrames);
    QVERIFY(video.front().key);
    const bool timed = rodede::extensionOf(path) != "264";
    if (timed)
        QCOMPARE(video.front().timeUs, baseTimeUs());
    for (size_t i = 1; i < video.size(); ++i)
        QVERIFY(video[i].timeUs > video[i - 1].timeUs);
    if (maximalSize) {
        // Containers with length fields may give start codes back in the
        // other length.
        const auto size = int64_t(video[25].data.size());
        QVERIFY2(std::abs(size - int64_t(maximalSize)) <= 16, qPrintable(QString::number(size)));
        QVERIFY(video[25].key);
    }
    QCOMPARE(decodedPictures(video), kFrames);
}

// ---- files our writers do not make ----

// An AVI with an empty chunk in a frame's slot, as muxers mark a dropped
// frame; written with libavformat itself since our writer leaves such
// frames out.
bool writeAviWithEmptyChunk(const std::string &path)
{
    std::vector<MediaPacket> stream = streamWith(Edge::EmptyVideo);
    AVFormatContext *fmt = nullptr;
    if (avformat_alloc_output_context2(&fmt, nullptr, "avi", path.c_str()) < 0)
        return false;
    AVStream *st = avformat_new_stream(fmt, nullptr);
    st->time_base = AVRational{1, 25};
    st->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    st->codecpar->codec_id = AV_CODEC_ID_H264;
    st->codecpar->width = 352;
    st->codecpar->height = 288;
    const std::string start = "ocellus-start-us=" + std::to_string(baseTimeUs());
    av_dict_set(&fmt->metadata, "comment", start.c_str(), 0);
    bool ok = avio_open(&fmt->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 &&
              avformat_write_header(fmt, nullptr) >= 0;
    int64_t slot = 0;
    for (const MediaPacket &p : stream) {
        AVPacket *pkt = av_packet_alloc();
        if (!p.data.empty() && av_new_packet(pkt, int(p.data.size())) == 0)
            std::memcpy(pkt->data, p.data.data(), p.data.size());
        pkt->pts = pkt->dts = slot++;
        pkt->duration = 1;
        if (p.key)
            pkt->flags |= AV_PKT_FLAG_KEY;
        ok = ok && av_write_frame(fmt, pkt) >= 0;
        av_packet_free(&pkt);
    }
    ok = ok && av_write_trailer(fmt) >= 0;
    avio_closep(&fmt->pb);
    avformat_free_context(fmt);
    return ok;
}

// A ".rf" file as an older or a foreign writer may have left it, written
// beneath the recorder: empty records before the first frame, within a GOP
// (a key one too) and after the last one; or the second key frame grown to
// the largest record.
bool writeRfAsItStands(const std::string &path, bool maximal)
{
    std::vector<MediaPacket> s = streamWith(maximal ? Edge::Maximal : Edge::EmptyFirstKey);
    if (maximal) {
        s[25].data =
            padded(testmedia::VideoLoop::get(testmedia::Resolution::CIF, 1)->frames()[25].data,
                   rodede::kRfMaxPayload);
    } else {
        const int64_t t = baseTimeUs() + 12 * kFrame + kFrame / 2;
        const auto at = s.begin() + 14; // after the leading empty key frame and 13 frames
        s.insert(at, {packet({}, t, false), packet({}, t, true),
                      packet({}, t, false, PacketType::AudioPcma)});
        s.push_back(packet({}, baseTimeUs() + kFrames * kFrame, true));
    }
    rodede::RfWriter writer;
    if (!writer.open(path))
        return false;
    for (const MediaPacket &p : s)
        if (!writer.write(p, 352, 288))
            return false;
    writer.close();
    return true;
}

void onMessage(int32_t code, void *ends)
{
    if (code == RODEDE_MSG_END)
        ++*static_cast<std::atomic<int> *>(ends);
}

std::atomic<int64_t> g_fakeNow{1000000};
int64_t fakeNow()
{
    return g_fakeNow;
}

} // namespace

Q_DECLARE_METATYPE(Edge)

class TstRodedeFrameSizes : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::string file(const QString &name) const { return m_dir.filePath(name).toStdString(); }

    // Files that hold edges: the largest size of a frame in them (0: none).
    struct Source
    {
        const char *name;
        uint32_t maximalSize;
    };
    const std::vector<Source> m_sources = {
        {"empty-records.rf", 0}, {"maximal.rf", rodede::kRfMaxPayload}, {"empty-chunk.avi", 0}};
    void addEdgeRows()
    {
        QTest::addColumn<QString>("container");
        QTest::addColumn<Edge>("edge");
        for (const char *c : kContainers)
            for (const auto &[edge, name] : kEdges)
                QTest::addRow("%s: %s", c, name) << QString(c) << edge;
    }
    void addSourceRows()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<uint32_t>("maximalSize");
        for (const Source &s : m_sources)
            QTest::newRow(s.name) << QString(s.name) << s.maximalSize;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        rodede::setMonotonicSource(fakeNow);
        QCOMPARE(RODedeInitPlayLib(0, 0, 0), RODEDE_OK);
        QVERIFY(writeRfAsItStands(file("empty-records.rf"), false));
        QVERIFY(writeRfAsItStands(file("maximal.rf"), true));
        QVERIFY(writeAviWithEmptyChunk(file("empty-chunk.avi")));
    }
    void cleanupTestCase()
    {
        RODedeDeinitPlayLib();
        rodede::setMonotonicSource(nullptr);
    }

    void inputTakesFramesUpToItsLimit_data()
    {
        QTest::addColumn<uint32_t>("size");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("taken");
        QTest::newRow("empty: left out") << 0u << RODEDE_OK << 0;
        QTest::newRow("largest") << rodede::kMaxFramePayload << RODEDE_OK << 1;
        QTest::newRow("one byte more: refused, not full")
            << rodede::kMaxFramePayload + 1 << RODEDE_E_BADFRAME << 0;
    }

    void inputTakesFramesUpToItsLimit()
    {
        QFETCH(uint32_t, size);
        QFETCH(int, result);
        QFETCH(int, taken);
        const RODedePort port = RODedeCreatePlayInstance(RODEDE_KIND_LIVE);
        const std::vector<uint8_t> payload = size ? padded({}, size) : std::vector<uint8_t>{};
        const auto frame = testmedia::makeNetFrame(RODEDE_FRAME_VIDEO_H264, 0, 0, baseTimeUs(),
                                                   payload.data(), payload.size());
        QCOMPARE(RODedeInputNetFrame(port, frame.data(), int(frame.size())), result);
        QCOMPARE(stats(port).framesIn, quint64(taken));
        QCOMPARE(RODedeDestroyPlayInstance(port), RODEDE_OK);
    }

    void recordersTakeEdgeFrames_data() { addEdgeRows(); }

    // Empty frames and oversized ones are left out; the record goes on.
    void recordersTakeEdgeFrames()
    {
        QFETCH(QString, container);
        QFETCH(Edge, edge);
        const std::string path = file("recorder." + container);
        auto recorder = rodede::Recorder::create(path, 0);
        QVERIFY(recorder);
        for (const MediaPacket &p : streamWith(edge))
            QVERIFY(recorder->write(p));
        QVERIFY(recorder->close());
        QCOMPARE(recorder->firstUs(), baseTimeUs());
        QCOMPARE(recorder->lastUs(), baseTimeUs() + (kFrames - 1) * kFrame);
        verifyRecorded(path, edge == Edge::Maximal ? rodede::kMaxFramePayload : 0);
    }

    void readersSkipEmptyRecords_data() { addSourceRows(); }

    // Every frame with a payload is read, the time range is that of the real
    // frames, and a seek lands on a key frame that is really there.
    void readersSkipEmptyRecords()
    {
        QFETCH(QString, source);
        QFETCH(uint32_t, maximalSize);
        const std::string path = file(source);
        verifyRecorded(path, maximalSize);
        if (QTest::currentTestFailed())
            return;
        auto reader = rodede::MediaReader::open(path);
        QVERIFY(reader);
        int64_t start = 0, end = 0;
        QVERIFY(reader->timeRange(&start, &end));
        QCOMPARE(start, baseTimeUs());
        if (source.endsWith(".rf"))
            QCOMPARE(end, baseTimeUs() + (kFrames - 1) * kFrame);
        const int64_t target = baseTimeUs() + 20 * kFrame;
        QVERIFY(reader->seek(target));
        MediaPacket p;
        do
            QVERIFY(reader->next(&p));
        while (!p.isVideo());
        QVERIFY(p.key);
        QCOMPARE(p.timeUs, baseTimeUs());

        const std::string picture = file(source + ".png");
        const RODedePort port = RODedeCreatePlayInstance(RODEDE_KIND_FILE);
        const RODedePictureRequest request{path.c_str(), picture.c_str()};
        QCOMPARE(RODedeCreatePicbylocalFile(port, &request), RODEDE_OK);
        QCOMPARE(QImage(QString::fromStdString(picture)).size(), QSize(352, 288));
        RODedeDestroyPlayInstance(port);
    }

    void conversionTakesEdgeRecords_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<uint32_t>("maximalSize");
        QTest::addColumn<QString>("target");
        for (const Source &s : m_sources)
            for (const char *c : kContainers)
                QTest::addRow("%s to %s", s.name, c)
                    << QString(s.name) << s.maximalSize << QString(c);
    }

    void conversionTakesEdgeRecords()
    {
        QFETCH(QString, source);
        QFETCH(uint32_t, maximalSize);
        QFETCH(QString, target);
        const std::string to = file("converted." + target);
        ConversionProgress progress;
        {
            const RODedePort port = RODedeCreatePlayInstance(RODEDE_KIND_FILE);
            const auto destroy = qScopeGuard([port] { RODedeDestroyPlayInstance(port); });
            QCOMPARE(RODedeConvertFileStart(port, file(source).c_str(), to.c_str(), &progress,
                                            ConversionProgress::callback),
                     RODEDE_OK);
            QTRY_VERIFY_WITH_TIMEOUT(progress.finished(), 20000);
        }
        const std::vector<int> percents = progress.all();
        QCOMPARE(percents.back(), 100);
        QCOMPARE(std::count(percents.begin(), percents.end(), 100), 1L);
        verifyRecorded(to, maximalSize);
    }

    void playbackTakesEdgeRecords_data() { addSourceRows(); }

    // The file plays to its end and says so once.
    void playbackTakesEdgeRecords()
    {
        QFETCH(QString, source);
        RODedeVideoSurface window;
        window.resize(176, 144);
        std::atomic<int> ends{0};
        const RODedePort port = RODedeCreatePlayInstance(RODEDE_KIND_FILE);
        // Ends the instance before `ends` goes, also when a check fails.
        const auto destroy = qScopeGuard([port] { RODedeDestroyPlayInstance(port); });
        QCOMPARE(RODedeOpenPlayFile(port, file(source).c_str()), RODEDE_OK);
        int64_t start = 0, end = 0;
        QCOMPARE(RODedeGetPlayFileTimeRange(port, &start, &end), RODEDE_OK);
        RODedeSetCallbackMessageEx(port, onMessage, &ends);
        RODedeSetPlayWnd(port, &window);
        QCOMPARE(RODedeStartPlay(port), RODEDE_OK);
        QTRY_VERIFY(stats(port).framesPresented >= 1);
        // The clock was anchored at the first frame. It moves on only once
        // the player has caught up: one that falls a second behind skips to
        // its next key frame, as a player on a busy machine does.
        const int64_t anchoredAt = g_fakeNow;
        for (int i = 0; i < 30 && ends == 0; ++i) {
            g_fakeNow += kFrame * 4;
            const int64_t due = std::min(end, start + (g_fakeNow - anchoredAt)) - 4 * kFrame;
            QTRY_VERIFY(ends != 0 || RODedeGetCurPlayedTime(port) >= due);
        }
        QTRY_COMPARE(ends.load(), 1);
        QCOMPARE(RODedeGetCurPlayedTime(port), end);
        QVERIFY(stats(port).framesDecoded >= 25);
    }

    void liveRecordTakesEdgeFrames_data() { addEdgeRows(); }

    // The network side may hand over an empty frame; the record thread takes
    // it in its stride. A frame larger than any buffer is refused at once.
    void liveRecordTakesEdgeFrames()
    {
        QFETCH(QString, container);
        QFETCH(Edge, edge);
        const std::string path = file("live." + container);
        const RODedePort port = RODedeCreatePlayInstance(RODEDE_KIND_LIVE);
        QCOMPARE(RODedeStartlocalrecord(port, path.c_str(), 0, 0), RODEDE_OK);
        uint32_t sequence = 0;
        for (const MediaPacket &p : streamWith(edge)) {
            const uint8_t type = p.isVideo() ? RODEDE_FRAME_VIDEO_H264 : RODEDE_FRAME_AUDIO_PCMU;
            const auto frame =
                testmedia::makeNetFrame(type, p.key ? RODEDE_FRAME_FLAG_KEY : 0, sequence++,
                                        p.timeUs, p.data.data(), p.data.size());
            const int want =
                p.data.size() > rodede::kMaxFramePayload ? RODEDE_E_BADFRAME : RODEDE_OK;
            int r;
            while ((r = RODedeInputNetFrame(port, frame.data(), int(frame.size()))) ==
                   RODEDE_E_FULL)
                QTest::qWait(2);
            QCOMPARE(r, want);
        }
        QVERIFY(drained(port));
        int64_t first = 0, last = 0;
        QCOMPARE(RODedeStoplocalrecord(port, &first, &last), RODEDE_OK);
        QCOMPARE(first, baseTimeUs());
        QCOMPARE(last, baseTimeUs() + (kFrames - 1) * kFrame);
        QCOMPARE(RODedeDestroyPlayInstance(port), RODEDE_OK);
        verifyRecorded(path, edge == Edge::Maximal ? rodede::kMaxFramePayload : 0);
    }
};

OCELLUS_TEST_MAIN(TstRodedeFrameSizes)
#include "tst_rodede_framesizes.moc"
