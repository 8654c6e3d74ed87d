// Local record files from a live stream (".rf", ".mp4", ".avi", ".264"),
// their survival of a killed process, captures, pictures of files and
// conversion between containers.

#include "playerutil.h"
#include "rodede/rodedevideosurface.h"
#include "support/hangguard.h"
#include "support/readychild.h"
#include "support/testhome.h"

#include <QApplication>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <mutex>

extern "C" {
#include <libavformat/avformat.h>
}

using namespace playertest;

namespace {

// Feeds generated live streams to the player library and checks the files it writes, frame by
// frame and, for ".rf", byte by byte. countFrames() reads them with the library's own MediaReader
// and probe() with libavformat, so a mistake shared by the library's writer and reader can still
// show. rfBytes() builds the expected record file without the library's writer. The program is
// also its own child process: with RODEDE_CHILD_RECORD set, main() records until it is killed.
// Some tests read files that earlier ones left in the shared directory, so the order of the slots
// matters.
struct FileFacts
{
    // Counts video packets only.
    int frames = 0;
    // In seconds, or 0 when libavformat knows no duration.
    double durationS = 0;
    // True only when the stream information could be read as well, not as soon as the container
    // opens.
    bool opened = false;
};

// What libavformat itself finds in a file.
FileFacts probe(const QString &path)
{
    FileFacts f;
    AVFormatContext *fmt = nullptr;
    // On failure avformat_open_input frees the context itself, so this return has nothing to
    // close.
    if (avformat_open_input(&fmt, path.toUtf8().constData(), nullptr, nullptr) < 0)
        return f;
    if (avformat_find_stream_info(fmt, nullptr) >= 0) {
        f.opened = true;
        // libavformat gives the duration in microseconds and marks an unknown one with a negative
        // value, which becomes 0 here.
        f.durationS = fmt->duration > 0 ? fmt->duration / 1e6 : 0;
        AVPacket *pkt = av_packet_alloc();
        while (av_read_frame(fmt, pkt) >= 0) {
            // The comparison adds 1 for a video packet and 0 for any other.
            f.frames += fmt->streams[pkt->stream_index]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
            // Releases the packet's data before av_read_frame fills the packet again; without it
            // each frame would leak.
            av_packet_unref(pkt);
        }
        av_packet_free(&pkt);
    }
    avformat_close_input(&fmt);
    return f;
}

// Returns -1 when the file cannot be opened, which differs from the 0 of a file without video.
// first and last may be null, and they stay untouched when no video frame is found.
int countFrames(const QString &path, int64_t *first = nullptr, int64_t *last = nullptr)
{
    auto reader = rodede::MediaReader::open(path.toStdString());
    if (!reader)
        return -1;
    rodede::MediaPacket p;
    int n = 0;
    while (reader->next(&p)) {
        if (!p.isVideo())
            continue;
        if (n == 0 && first)
            *first = p.timeUs;
        if (last)
            *last = p.timeUs;
        ++n;
    }
    return n;
}

// The block only points into the two byte arrays, so the caller has to keep them alive while it is
// in use. An empty picture becomes a null path, meaning that no picture is wanted.
RODedeLocalRecordBlock recordBlock(const QByteArray &path, const QByteArray &picture)
{
    RODedeLocalRecordBlock b{};
    b.recordPath = path.constData();
    b.picturePath = picture.isEmpty() ? nullptr : picture.constData();
    return b;
}

// CRC-32 as the record format defines it, bit by bit.
uint32_t referenceCrc(const std::vector<uint8_t> &data)
{
    // The register starts as all ones and is inverted at the end; each byte is taken in with its
    // lowest bit first.
    uint32_t crc = 0xFFFFFFFFu;
    for (const uint8_t byte : data) {
        crc ^= byte;
        // 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is applied only for a set bit.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The bytes of a ".rf" file holding these packets, laid out as the format
// describes it (little-endian fields).
QByteArray rfBytes(const std::vector<rodede::MediaPacket> &packets, int width, int height)
{
    // The first packet supplies the start time in the header, so the list must not be empty.
    QByteArray out;
    // Appends the lowest byte first: put(64, 2) gives the bytes 40 00 in hex.
    const auto put = [&out](uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.append(char((value >> (8 * i)) & 0xFF));
    };
    out.append("OCRF");
    put(1, 2);
    put(64, 2);
    out.append("H264");
    put(uint64_t(width), 2);
    put(uint64_t(height), 2);
    put(uint64_t(packets.front().timeUs), 8);
    // The fields so far take 24 bytes, so 40 zero bytes fill the header up to 64.
    out.append(QByteArray(64 - out.size(), '\0'));
    for (const rodede::MediaPacket &p : packets) {
        // Each payload has 24 bytes before it: marker 4, type 1, key flag 1, zeros 2, length 4,
        // CRC 4 and time 8. The CRC therefore begins 12 bytes into the record, and it covers the
        // payload alone.
        out.append("RFR1");
        put(uint64_t(p.type), 1);
        put(p.key ? 1 : 0, 1);
        put(0, 2);
        put(p.data.size(), 4);
        put(referenceCrc(p.data), 4);
        put(uint64_t(p.timeUs), 8);
        out.append(reinterpret_cast<const char *>(p.data.data()), qsizetype(p.data.size()));
    }
    return out;
}

rodede::MediaPacket packetOf(std::vector<uint8_t> data, int64_t timeUs, bool key,
                             rodede::PacketType type = rodede::PacketType::Video)
{
    rodede::MediaPacket p;
    p.data = std::move(data);
    p.timeUs = timeUs;
    p.key = key;
    p.type = type;
    return p;
}

// The child of the crash test: records and waits to be killed.
int childRecord(const QByteArray &path)
{
    RODedeInitPlayLib(0, 0, 0);
    const RODedePort port = RODedeCreatePlayInstance(RODEDE_KIND_LIVE);
    const RODedeLocalRecordBlock block = recordBlock(path, {});
    // The exit codes 2 and 3 tell a record that did not start from a stream that was not taken in.
    // In both cases the ready signal is never given.
    if (RODedeStartlocalrecordFile(port, &block) != RODEDE_OK)
        return 2;
    testmedia::StreamReplayer stream(testmedia::VideoLoop::get(testmedia::Resolution::CIF, 1),
                                     baseTimeUs());
    // Three and a half seconds: three whole GOPs and half of a fourth.
    if (!feed(port, stream, 87) || !drained(port))
        return 3;
    // Said only after the frames have drained, so the kill comes when all 87 have been taken in.
    // The record is never stopped, which leaves the file as a killed process leaves it.
    sayReady();
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}

} // namespace

class TstRodedeRecord : public QObject
{
    Q_OBJECT

private:
    // Shared by the tests of this class: recordedFilesOpenInFfprobe() reads what
    // recordsALiveStream() left here, and one conversion row reads the output of another.
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QCOMPARE(RODedeInitPlayLib(0, 0, 0), RODEDE_OK);
    }
    void cleanupTestCase() { RODedeDeinitPlayLib(); }

    void recordsALiveStream_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("rf") << "live.rf";
        QTest::newRow("mp4") << "live.mp4";
        QTest::newRow("avi") << "live.avi";
        QTest::newRow("264") << "live.264";
    }

    void recordsALiveStream()
    {
        QFETCH(QString, name);
        const QString file = path(name);
        // Named after the whole record name, as in live.rf.png, so that the rows do not overwrite
        // each other's pictures.
        const QString picture = path(name + ".png");
        const RODedePort port = RODedeCreatePlayInstance(RODEDE_KIND_LIVE);
        testmedia::StreamReplayer stream(testmedia::VideoLoop::get(testmedia::Resolution::CIF, 1),
                                         baseTimeUs());
        // Started in the middle of a GOP: the file begins at the next key frame.
        QVERIFY(feed(port, stream, 10));
        QVERIFY(drained(port));
        // Kept in named variables because the block holds only pointers to their bytes.
        const QByteArray fileUtf8 = file.toUtf8(), pictureUtf8 = picture.toUtf8();
        const RODedeLocalRecordBlock block = recordBlock(fileUtf8, pictureUtf8);
        QCOMPARE(RODedeStartlocalrecordFile(port, &block), RODEDE_OK);
        QVERIFY(RODedeStartlocalrecordFile(port, &block) != RODEDE_OK); // one at a time
        QVERIFY(feed(port, stream, 90)); // frames 10..99: key frames at 25, 50, 75
        // Stopping with frames still queued could cut them off the end of the file.
        QVERIFY(drained(port));
        int64_t first = 0, last = 0;
        QCOMPARE(RODedeStoplocalrecord(port, &first, &last), RODEDE_OK);
        // Frame 25 is the first key frame after the start, at 1 s, and frame 99 the last one fed,
        // at 3.96 s. That makes 99 - 25 + 1 = 75 frames.
        QCOMPARE(first, baseTimeUs() + 25 * 40000);
        QCOMPARE(last, baseTimeUs() + 99 * 40000);
        // The first stop ended the record, so a second one has nothing to stop and must say so.
        QVERIFY(RODedeStoplocalrecord(port, &first, &last) != RODEDE_OK);
        RODedeDestroyPlayInstance(port);

        // 75 frames, three seconds, with the wall-clock times of the stream.
        int64_t readFirst = 0, readLast = 0;
        QCOMPARE(countFrames(file, &readFirst, &readLast), 75);
        // A raw H.264 stream stores no times, so only its frames can be counted.
        if (!name.endsWith(".264")) {
            QCOMPARE(readFirst, first);
            QCOMPARE(readLast, last);
        }
        // The record format is the library's own, so libavformat is asked only about the other
        // files.
        if (!name.endsWith(".rf")) {
            const FileFacts facts = probe(file);
            QVERIFY(facts.opened);
            QCOMPARE(facts.frames, 75);
            if (!name.endsWith(".264"))
                QVERIFY2(std::abs(facts.durationS - 3.0) < 0.1,
                         qPrintable(QString::number(facts.durationS)));
        }
        // The picture beside the record shows the record's first picture.
        QImage shot(picture);
        QCOMPARE(shot.size(), QSize(352, 288));
    }

    // Held live pictures hold no record back: an instance that shows its
    // stream in a window records every frame, and the picture beside the
    // record is decoded all the same.
    void recordsWhilePicturesAreHeld()
    {
        const QString file = path(QStringLiteral("held.rf"));
        const QString picture = path(QStringLiteral("held.png"));
        RODedeVideoSurface window;
        window.resize(352, 288);
        const RODedePort port = RODedeCreatePlayInstance(RODEDE_KIND_LIVE);
        QCOMPARE(RODedeSetPlayWnd(port, &window), RODEDE_OK);
        QCOMPARE(RODedeStartPlay(port), RODEDE_OK);
        const QByteArray fileUtf8 = file.toUtf8(), pictureUtf8 = picture.toUtf8();
        const RODedeLocalRecordBlock block = recordBlock(fileUtf8, pictureUtf8);
        QCOMPARE(RODedeStartlocalrecordFile(port, &block), RODEDE_OK);
        // The call takes no port and so is not tied to this instance; the guard lifts the hold
        // even after a failed check, or later tests would run with it. It is set before the first
        // frame is fed, so that nothing is decoded for the window beforehand.
        QCOMPARE(RODedeHoldLivePictures(1), RODEDE_OK);
        const auto release = qScopeGuard([] { RODedeHoldLivePictures(0); });
        testmedia::StreamReplayer stream(testmedia::VideoLoop::get(testmedia::Resolution::CIF, 2),
                                         baseTimeUs());
        QVERIFY(feed(port, stream, 50)); // key frames at 0 and 25
        QVERIFY(drained(port));
        int64_t first = 0, last = 0;
        QCOMPARE(RODedeStoplocalrecord(port, &first, &last), RODEDE_OK);
        // Read before the instance is destroyed, as the counters belong to it.
        const quint64 decoded = stats(port).framesDecoded;
        RODedeDestroyPlayInstance(port);
        QCOMPARE(first, baseTimeUs());
        QCOMPARE(last, baseTimeUs() + 49 * 40000);
        QCOMPARE(countFrames(file), 50);
        // The record's first picture and nothing for the window.
        QCOMPARE(decoded, quint64(1));
        QCOMPARE(QImage(picture).size(), QSize(352, 288));
    }

    void recordedFilesOpenInFfprobe()
    {
        const QString ffprobe = QStandardPaths::findExecutable("ffprobe");
        if (ffprobe.isEmpty())
            QSKIP("ffprobe is not installed");
        for (const QString name : {"live.mp4", "live.avi"}) {
            QProcess p;
            p.start(ffprobe, {"-v", "error", "-show_entries", "format=duration:stream=codec_name",
                              "-of", "default=nw=1", path(name)});
            // The wait is bounded, so an ffprobe that hangs fails the test with a message instead
            // of blocking the run.
            QVERIFY2(
                p.waitForFinished(ChildHangMs),
                qPrintable(name + QStringLiteral(": ffprobe did not end: ") + p.errorString()));
            const QString out = QString::fromUtf8(p.readAllStandardOutput());
            QCOMPARE(p.exitCode(), 0);
            QVERIFY2(out.contains("codec_name=h264"), qPrintable(out));
            // At this log level ffprobe prints only errors there, so a file that it reads but
            // complains about fails too.
            QVERIFY2(p.readAllStandardError().isEmpty(), qPrintable(name));
        }
    }

    void killedRecordStaysReadable_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("rf") << "killed.rf";
        QTest::newRow("mp4") << "killed.mp4";
    }

    void killedRecordStaysReadable()
    {
        QFETCH(QString, name);
        const QString file = path(name);
        ReadyChild child;
        // Starts this program again with the variable set to the path of the file, which main()
        // passes on to childRecord().
        QVERIFY2(child.start(QStringLiteral("RODEDE_CHILD_RECORD"), file, ChildHangMs),
                 qPrintable(child.error()));
        QVERIFY(child.kill());

        // Every group of pictures that was closed by the next key frame is
        // there, with its times: the writer holds back the open group so
        // that a file switch can hand it to the next file.
        int64_t first = 0, last = 0;
        const int frames = countFrames(file, &first, &last);
        // The child's 87 frames have key frames at 0, 25, 50 and 75. The check asks for at least
        // the first two groups, frames 0 to 49.
        QVERIFY2(frames >= 50, qPrintable(QString::number(frames)));
        QCOMPARE(first, baseTimeUs());
        QVERIFY(last >= baseTimeUs() + 49 * 40000);
        auto reader = rodede::MediaReader::open(file.toStdString());
        QVERIFY(reader);
        int64_t s = 0, e = 0;
        // The time range has to be found even though the file was never closed.
        QVERIFY(reader->timeRange(&s, &e));
        QCOMPARE(s, baseTimeUs());
        QVERIFY(e >= baseTimeUs() + 49 * 40000);
    }

    void switchingFilesSplitsAtAKeyFrame()
    {
        const RODedePort port = RODedeCreatePlayInstance(RODEDE_KIND_LIVE);
        testmedia::StreamReplayer stream(testmedia::VideoLoop::get(testmedia::Resolution::CIF, 1),
                                         baseTimeUs());
        const QByteArray a = path("a.rf").toUtf8(), b = path("b.rf").toUtf8();
        QCOMPARE(RODedeStartlocalrecord(port, a.constData(), 0, 0), RODEDE_OK);
        // These are frames 0 to 39, with key frames at 0 and 25.
        QVERIFY(feed(port, stream, 40));
        QVERIFY(drained(port));
        QCOMPARE(RODedeSwitchRecordFile(port, b.constData(), 0, 0), RODEDE_OK);
        QVERIFY(feed(port, stream, 40));
        QVERIFY(drained(port));
        int64_t first = 0, last = 0;
        QCOMPARE(RODedeStoplocalrecord(port, &first, &last), RODEDE_OK);
        // The switch comes after frame 39, and the next key frame is frame 50. With 80 frames fed
        // in all, b.rf holds frames 50 to 79, which are 30.
        QCOMPARE(first, baseTimeUs() + 50 * 40000);
        QCOMPARE(countFrames(path("a.rf")), 40);
        QCOMPARE(countFrames(path("b.rf")), 30);
        RODedeDestroyPlayInstance(port);
        // No record running: switching has nothing to switch.
        const RODedePort other = RODedeCreatePlayInstance(RODEDE_KIND_LIVE);
        QVERIFY(RODedeSwitchRecordFile(other, b.constData(), 0, 0) != RODEDE_OK);
        // ... and leaves the file it was pointed at alone.
        QCOMPARE(countFrames(path("b.rf")), 30);
        RODedeDestroyPlayInstance(other);
    }

    void capturesTheShownPicture_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("png") << "shot.png" << QByteArray("png");
        QTest::newRow("jpeg") << "shot.jpg" << QByteArray("jpeg");
    }

    void capturesTheShownPicture()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, format);
        RODedeVideoSurface window;
        window.resize(100, 80); // the capture keeps the picture's own size
        const RODedePort port = RODedeCreatePlayInstance(RODEDE_KIND_LIVE);
        RODedeSetPlayWnd(port, &window);
        RODedeStartPlay(port);
        testmedia::StreamReplayer stream(testmedia::VideoLoop::get(testmedia::Resolution::D1, 2),
                                         baseTimeUs());
        QVERIFY(feed(port, stream, 3));
        // Feeding can return before the frames are decoded, and a capture needs a decoded picture.
        QTRY_VERIFY(stats(port).framesDecoded >= 3);
        // The call is given nothing but a path, so the ending of the name decides between PNG and
        // JPEG.
        QCOMPARE(RODedeCapturePicture(port, path(name).toUtf8().constData()), RODEDE_OK);
        QImageReader reader(path(name));
        QCOMPARE(reader.format(), format);
        QCOMPARE(reader.size(), QSize(704, 576));
        // A file that cannot be written has to be reported to the caller.
        QVERIFY(RODedeCapturePicture(port, "/nonexistent-dir/x.png") != RODEDE_OK);
        RODedeDestroyPlayInstance(port);
    }

    void pictureSizeComesFromTheParameterSets_data()
    {
        QTest::addColumn<int>("resolution");
        QTest::addColumn<bool>("withSets");
        const std::pair<const char *, testmedia::Resolution> sizes[] = {
            {"CIF", testmedia::Resolution::CIF},
            {"D1", testmedia::Resolution::D1},
            {"1080 lines of 1088 coded", testmedia::Resolution::HD1080}};
        for (const auto &[name, resolution] : sizes) {
            QTest::addRow("%s", name) << int(resolution) << true;
            QTest::addRow("%s, its sets sent before it", name) << int(resolution) << false;
        }
    }

    // The picture size of a record file's header: the shown size from the
    // key frame's sequence parameter set; none (the caller's values left
    // alone) from a key frame without one.
    void pictureSizeComesFromTheParameterSets()
    {
        QFETCH(int, resolution);
        QFETCH(bool, withSets);
        auto loop = testmedia::VideoLoop::get(testmedia::Resolution(resolution), 1, 25, 1, 1);
        const std::vector<uint8_t> &key = loop->frames()[0].data;
        // Each unit from its start code (00 00 01) to the next one.
        const auto startAt = [&](size_t from) {
            // The bound k + 3 < size makes sure that the byte after a found start code exists, so
            // key[at + 3] below can be read. Without a further start code the result is the size,
            // which ends the loop over the units.
            for (size_t k = from; k + 3 < key.size(); ++k) {
                if (key[k] == 0 && key[k + 1] == 0 && key[k + 2] == 1)
                    return k;
            }
            return key.size();
        };
        std::vector<uint8_t> frame;
        int units = 0, left = 0;
        // Of a four-byte start code 00 00 00 01, the match begins at the second zero. The extra
        // zero stays at the end of the unit before it, or is dropped ahead of the first unit.
        for (size_t at = startAt(0); at < key.size(); ++units) {
            // Searches behind this unit's own start code, or the same one would be found again and
            // the loop would never end.
            const size_t next = startAt(at + 3);
            // The low five bits of the byte after the start code are the H.264 unit type: 7 is a
            // sequence parameter set, 8 a picture parameter set.
            const int type = key[at + 3] & 0x1F;
            if (withSets || (type != 7 && type != 8))
                frame.insert(frame.end(), key.begin() + long(at), key.begin() + long(next));
            else
                ++left;
            at = next;
        }
        // Two parameter sets and at least one slice are expected; fewer units would mean that the
        // split went wrong.
        QVERIFY(units >= 3);
        QCOMPARE(left, withSets ? 0 : 2);
        // No picture has this size, so a call that finds none can be seen to have left both values
        // alone.
        int width = -1, height = -1;
        QCOMPARE(rodede::pictureSize(frame, &width, &height), withSets);
        QCOMPARE(width, withSets ? loop->width() : -1);
        QCOMPARE(height, withSets ? loop->height() : -1);
    }

    void recordWritesTheFileFormat_data()
    {
        QTest::addColumn<QString>("stream");
        QTest::addColumn<int>("groupSize"); // 0: frame by frame
        // Groups of 7 leave a shorter last group, as 25 frames give 7, 7, 7 and 4. 100000 is more
        // than any of the streams holds and makes a single group.
        for (const char *stream : {"a second", "left out", "many small"}) {
            for (const int groupSize : {0, 7, 100000})
                QTest::addRow("%s, groups of %d", stream, groupSize) << stream << groupSize;
        }
    }

    // However the frames reach the recorder, one at a time or in groups
    // (the held group of a live record), the file has the same bytes: the
    // stored files and every reader depend on them.
    void recordWritesTheFileFormat()
    {
        QFETCH(QString, stream);
        QFETCH(int, groupSize);
        using rodede::MediaPacket;
        using rodede::PacketType;
        auto loop = testmedia::VideoLoop::get(testmedia::Resolution::CIF, 1);
        const int64_t frame = loop->frameDurationUs();
        int64_t t = baseTimeUs();
        // in is what the recorder is given; kept is what the file has to contain afterwards.
        std::vector<MediaPacket> in;
        std::vector<MediaPacket> kept;
        const auto both = [&](MediaPacket p) {
            in.push_back(p);
            kept.push_back(std::move(p));
        };
        if (stream == QLatin1String("a second")) {
            for (int i = 0; i < loop->fps(); ++i, t += frame)
                both(packetOf(loop->frames()[size_t(i)].data, t, loop->frames()[size_t(i)].key));
        } else if (stream == QLatin1String("left out")) {
            // Before the first key frame nothing is recorded, neither this video frame nor the
            // audio after it.
            in.push_back(packetOf(loop->frames()[1].data, t, false));
            in.push_back(packetOf({1, 2, 3}, t, false, PacketType::AudioPcmu));
            both(packetOf(loop->frames()[0].data, t += frame, true));
            // A packet without data gets no record.
            in.push_back(packetOf({}, t += frame, false));
            // One byte more than a record may hold, so this packet is left out as well.
            in.push_back(packetOf(std::vector<uint8_t>(rodede::kRfMaxPayload + 1, 7), t, false));
            // The CRC-32 check value: the CRC of "123456789" is CBF43926.
            both(packetOf({'1', '2', '3', '4', '5', '6', '7', '8', '9'}, t, false));
            // Audio after the key frame is kept, which makes three records in the file.
            both(packetOf({9, 8, 7}, t, false, PacketType::AudioPcma));
        } else {
            // More records than one system call takes pieces for.
            both(packetOf(loop->frames()[0].data, t, true));
            // The payloads are 1 to 97 bytes long and filled from the index, so records that are
            // lost or change places alter the bytes of the file.
            for (int i = 1; i < 1500; ++i)
                both(packetOf(std::vector<uint8_t>(size_t(1 + i % 97), uint8_t(i)), t += frame,
                              false));
        }
        if (stream == QLatin1String("left out")) {
            // Checks the test's own CRC first. Behind 64 bytes of file header and 12 bytes of
            // record fields stands the stored value, CBF43926 with its lowest byte first.
            const QByteArray crc = rfBytes({kept[1]}, 0, 0).mid(64 + 12, 4);
            QCOMPARE(crc, QByteArray::fromHex("2639f4cb"));
        }

        // Each row writes to the same name, so contents left over from the row before would fail
        // the comparison.
        const QString name = path(QStringLiteral("format.rf"));
        auto recorder = rodede::Recorder::create(name.toStdString(), 0);
        QVERIFY(recorder);
        for (size_t at = 0; at < in.size();) {
            const size_t n = groupSize ? std::min(in.size() - at, size_t(groupSize)) : 1;
            // Leaving a packet out is not an error: the call has to succeed for such packets too.
            QVERIFY(groupSize ? recorder->writeGroup(&in[at], n) : recorder->write(in[at]));
            at += n;
        }
        QVERIFY(recorder->close());
        // The record starts at the first packet that was kept, not at the first one given.
        QCOMPARE(recorder->firstUs(), kept.front().timeUs);
        QFile file(name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        const QByteArray expected = rfBytes(kept, loop->width(), loop->height());
        // Compared first, so that a failure prints the two lengths; the contents are then compared
        // only as a whole.
        QCOMPARE(written.size(), expected.size());
        QVERIFY(written == expected);
    }

    // Records of many sizes written in groups of one to five, with a reader
    // opened after each group: a file still being written (the local
    // playback of a running record) reads back every record so far, in
    // order, and once closed holds exactly the records.
    void fileBeingWrittenReadsBack()
    {
        using rodede::MediaPacket;
        auto loop = testmedia::VideoLoop::get(testmedia::Resolution::CIF, 1);
        int64_t t = baseTimeUs();
        std::vector<MediaPacket> all{packetOf(loop->frames()[0].data, t, true)};
        // The remainder is taken before the sum, so the sizes lie between 37 and 9037 bytes: 560
        // for i = 1, and 450 for i = 18, where 9414 has wrapped to 413.
        for (int i = 1; i < 60; ++i)
            all.push_back(packetOf(std::vector<uint8_t>(size_t(37 + i * 523 % 9001), uint8_t(i)),
                                   t += loop->frameDurationUs(), false));
        const QString name = path(QStringLiteral("growing.rf"));
        rodede::RfWriter writer;
        QVERIFY(writer.open(name.toStdString()));
        size_t at = 0;
        // The groups hold 1, 2, 3, 4 and 5 records and then 1 again. A round writes 15, so four
        // rounds write all 60.
        for (size_t group = 1; at < all.size(); group = group % 5 + 1) {
            // These are pointers into all, which stay valid because it is complete and no longer
            // grows.
            std::vector<const MediaPacket *> packets;
            for (size_t i = at; i < std::min(all.size(), at + group); ++i)
                packets.push_back(&all[i]);
            QVERIFY(writer.writeRecords(packets.data(), packets.size(), loop->width(),
                                        loop->height()));
            at += packets.size();
            // A new reader each time has to start from the file header again, while the writer
            // still has the file open.
            auto reader = rodede::MediaReader::open(name.toStdString());
            QVERIFY(reader);
            size_t read = 0;
            for (MediaPacket p; reader->next(&p); ++read) {
                // Checked before all[read] is used, so a surplus record fails here instead of
                // reading past what was written.
                QVERIFY(read < at);
                QVERIFY(p.data == all[read].data);
                QCOMPARE(p.timeUs, all[read].timeUs);
            }
            QCOMPARE(read, at);
        }
        // Closing must add nothing: the finished file is the header and the records alone.
        writer.close();
        QFile file(name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll() == rfBytes(all, loop->width(), loop->height()));
    }

    void recordFilesCarryTheirMagic_data()
    {
        QTest::addColumn<QByteArray>("magic");
        QTest::newRow("as documented") << QByteArray("OCRF");
        QTest::newRow("byte-swapped, as written before") << QByteArray("CORF");
    }

    // Read as a record file: with the times of its records, which a file
    // taken for raw video would not have.
    void recordFilesCarryTheirMagic()
    {
        QFETCH(QByteArray, magic);
        const QString name = path("magic.rf");
        QVERIFY(writeFile(name.toStdString(), baseTimeUs(), 2));
        QFile file(name);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Confirms which magic the writer uses before it is overwritten.
        QCOMPARE(file.read(4), QByteArray("OCRF"));
        // The read moved the position to 4. From the start again, the four new bytes replace the
        // old ones and the rest of the file stays as it is.
        file.seek(0);
        file.write(magic);
        // Closing writes the change out before the reader opens the file by name.
        file.close();
        int64_t first = 0;
        // Two seconds at 25 frames a second.
        QCOMPARE(countFrames(name, &first), 50);
        QCOMPARE(first, baseTimeUs());
    }

    void pictureOfALocalFile()
    {
        const QByteArray rf = path("pic-source.rf").toUtf8();
        QVERIFY(writeFile(rf.toStdString(), baseTimeUs(), 2, 3));
        const QByteArray png = path("pic.png").toUtf8();
        // No file is opened on this port; the request names the source itself.
        const RODedePort port = RODedeCreatePlayInstance(RODEDE_KIND_FILE);
        // The source comes first, then the picture. The request holds only pointers, so both
        // arrays have to outlive the calls.
        RODedePictureRequest request{rf.constData(), png.constData()};
        QCOMPARE(RODedeCreatePicbylocalFile(port, &request), RODEDE_OK);
        QCOMPARE(QImage(QString::fromUtf8(png)).size(), QSize(352, 288));
        RODedePictureRequest missing{"/nonexistent.rf", png.constData()};
        QVERIFY(RODedeCreatePicbylocalFile(port, &missing) != RODEDE_OK);
        RODedeDestroyPlayInstance(port);
    }

    void conversionEndsAtExactlyHundred_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::newRow("rf to avi") << "conv.rf"
                                   << "conv-out.avi";
        QTest::newRow("rf to mp4") << "conv.rf"
                                   << "conv-out.mp4";
        // Takes the AVI that the first row wrote, so its frames have been through two conversions
        // by the end.
        QTest::newRow("avi to rf") << "conv-out.avi"
                                   << "conv-back.rf";
        QTest::newRow("rf to 264") << "conv.rf"
                                   << "conv-out.264";
    }

    void conversionEndsAtExactlyHundred()
    {
        QFETCH(QString, source);
        QFETCH(QString, target);
        // conv.rf is written once and then shared by the rows. A row that runs alone gets its
        // source here as well, even when that is an AVI.
        if (!QFile::exists(path(source)))
            QVERIFY(writeFile(path(source).toStdString(), baseTimeUs(), 4, 2));
        const RODedePort port = RODedeCreatePlayInstance(RODEDE_KIND_FILE);
        ConversionProgress progress;
        // The converted path strings are gone after this statement, while the conversion may still
        // be running, so it cannot go on using these pointers.
        QCOMPARE(RODedeConvertFileStart(port, path(source).toUtf8().constData(),
                                        path(target).toUtf8().constData(), &progress,
                                        ConversionProgress::callback),
                 RODEDE_OK);
        QTRY_VERIFY(!progress.all().empty() && progress.all().back() == 100);
        // A report that came after the 100 would arrive during this wait and be caught by the
        // checks below.
        QTest::qWait(50);
        const std::vector<int> percents = progress.all();
        // The literal is a long because std::count returns a signed difference type and QCOMPARE
        // wants the same type on both sides.
        QCOMPARE(std::count(percents.begin(), percents.end(), 100), 1L);
        // A percentage may be repeated but must never go back.
        QVERIFY(std::is_sorted(percents.begin(), percents.end()));
        QCOMPARE(RODedeConvertFileStop(port), RODEDE_OK);
        RODedeDestroyPlayInstance(port);
        // Four seconds at 25 frames a second: no frame is lost or doubled on the way.
        QCOMPARE(countFrames(path(target)), 100);
        if (!target.endsWith(".264")) {
            int64_t first = 0;
            countFrames(path(target), &first);
            QCOMPARE(first, baseTimeUs());
        }
    }

    // A caller may end the instance from the progress callback itself; the
    // conversion's thread must not go on with the freed instance.
    void conversionEndedFromItsProgressCallback()
    {
        if (!QFile::exists(path("conv.rf")))
            QVERIFY(writeFile(path("conv.rf").toStdString(), baseTimeUs(), 4, 2));
        // Static, since the lambda below is passed as a plain function pointer and cannot capture,
        // and atomic, since it runs on the conversion's thread.
        static std::atomic<int> port{0};
        static std::atomic<int> destroyed{0};
        for (int round = 0; round < 10; ++round) {
            destroyed = 0;
            port = RODedeCreatePlayInstance(RODEDE_KIND_FILE);
            QCOMPARE(RODedeConvertFileStart(port, path("conv.rf").toUtf8().constData(),
                                            path("conv-cb.avi").toUtf8().constData(), nullptr,
                                            [](int32_t, void *) -> int32_t {
                                                // The first report already ends the instance, in the
                                                // middle of the conversion. Only a destroy that
                                                // succeeds is counted.
                                                if (RODedeDestroyPlayInstance(port) == RODEDE_OK)
                                                    ++destroyed;
                                                return 0;
                                            }),
                     RODEDE_OK);
            QTRY_COMPARE(destroyed.load(), 1);
            QVERIFY(reuseFreedMemory(RODEDE_KIND_FILE));
        }
    }

    void recordThatCannotStartSaysSo_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("mp4") << "nosps.mp4";
        QTest::newRow("avi") << "nosps.avi";
    }

    // A key frame without its parameter sets gives the muxer no picture size:
    // the file cannot be started, and stopping says so instead of crashing.
    void recordThatCannotStartSaysSo()
    {
        QFETCH(QString, name);
        const RODedePort port = RODedeCreatePlayInstance(RODEDE_KIND_LIVE);
        // The start succeeds, because whether the file can be begun is known only when the first
        // key frame arrives.
        QCOMPARE(RODedeStartlocalrecord(port, path(name).toUtf8().constData(), 0, 0), RODEDE_OK);
        // The low five bits of 0x65 are 5, the slice of a key picture, and those of 0x41 are 1, an
        // ordinary slice. No unit of type 7 or 8 comes with them.
        const uint8_t idr[] = {0, 0, 0, 1, 0x65, 0x88, 0x84, 0x00, 0x10, 0x20};
        const uint8_t slice[] = {0, 0, 0, 1, 0x41, 0x9a, 0x02, 0x04};
        const int64_t t = baseTimeUs();
        for (int i = 0; i < 3; ++i) {
            const auto f =
                i == 0 ? testmedia::makeNetFrame(RODEDE_FRAME_VIDEO_H264, RODEDE_FRAME_FLAG_KEY, 0,
                                                 t, idr, sizeof idr)
                       : testmedia::makeNetFrame(RODEDE_FRAME_VIDEO_H264, 0, uint32_t(i),
                                                 t + i * 40000, slice, sizeof slice);
            // The instance still accepts each frame; the failure belongs to the record and shows
            // only when that is stopped.
            QCOMPARE(RODedeInputNetFrame(port, f.data(), int(f.size())), RODEDE_OK);
        }
        QVERIFY(drained(port));
        // Null is passed for both times, as this record has no first or last frame to report.
        QCOMPARE(RODedeStoplocalrecord(port, nullptr, nullptr), RODEDE_FAIL);
        // The failed record must not keep the instance from being destroyed.
        QCOMPARE(RODedeDestroyPlayInstance(port), RODEDE_OK);
    }

    void conversionThatCannotRunSaysSo()
    {
        const RODedePort port = RODedeCreatePlayInstance(RODEDE_KIND_FILE);
        ConversionProgress progress;
        QVERIFY(RODedeConvertFileStart(port, "/nonexistent.rf", path("x.avi").toUtf8().constData(),
                                       &progress, ConversionProgress::callback) != RODEDE_OK);
        // conv.rf is there from the conversion tests above, so it is the target's directory that
        // makes this call fail.
        QVERIFY(RODedeConvertFileStart(port, path("conv.rf").toUtf8().constData(),
                                       "/nonexistent-dir/x.avi", &progress,
                                       ConversionProgress::callback) != RODEDE_OK);
        // A file that is not a video: the conversion ends with -1, not 100.
        QFile junk(path("junk.rf"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(4096, 'x'));
        junk.close();
        // The start call itself refuses this source, so no progress report may follow from any of
        // the three attempts.
        QVERIFY(RODedeConvertFileStart(port, path("junk.rf").toUtf8().constData(),
                                       path("junk.avi").toUtf8().constData(), &progress,
                                       ConversionProgress::callback) != RODEDE_OK);
        // Leaves time for a report from a conversion that had started after all.
        QTest::qWait(20);
        QVERIFY(progress.all().empty());
        RODedeDestroyPlayInstance(port);
    }
};

int main(int argc, char **argv)
{
    // Checked before the test home and the application are set up: the child only records to the
    // path held in the variable and never runs a test.
    if (qEnvironmentVariableIsSet("RODEDE_CHILD_RECORD"))
        return childRecord(qgetenv("RODEDE_CHILD_RECORD"));
    TestHome testHome;
    QApplication app(argc, argv);
    TstRodedeRecord tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_rodede_record.moc"
