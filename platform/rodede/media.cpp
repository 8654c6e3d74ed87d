/*
 * Reads and writes H.264 recordings as packets stamped with wall-clock microseconds.
 * MediaReader::open() looks at a file's first bytes to choose between the indexed record format
 * and libavformat, and openList() chains several files by start time. Recorder::create() chooses a
 * writer by extension. Packets then pass accept(), which waits for a key frame, before the
 * container's own writePacket() or writePackets(); a failed write makes the later ones fail too,
 * and close() runs finish() once.
 */
#include "rodede/media.h"

#include "rodede/rodede.h"
#include "rodede/saturating.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <libdeflate.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

namespace rodede {

Q_LOGGING_CATEGORY(lcRodede, "ocellus.rodede", QtInfoMsg)

namespace {

// Calls f(offset of payload, size) for each NAL unit of an Annex B buffer.
template <typename F> void forEachNal(const std::vector<uint8_t> &b, F f)
{
    // f gets the start code's offset, the payload's offset and the payload size. For 00 00 00 01
    // 67 AA 00 00 01 68 it is called with (0, 4, 2) and (6, 9, 1). Bytes before the first start
    // code are passed over, and two adjacent start codes give a size of 0.
    const size_t n = b.size();
    size_t i = 0;
    auto findStart = [&](size_t from, size_t *codeLen) -> size_t {
        for (size_t k = from; k + 3 <= n; ++k) {
            if (b[k] == 0 && b[k + 1] == 0) {
                if (b[k + 2] == 1) {
                    *codeLen = 3;
                    return k;
                }
                // The four-byte form is met at its first zero, so that zero is not counted into
                // the unit before it.
                if (k + 4 <= n && b[k + 2] == 0 && b[k + 3] == 1) {
                    *codeLen = 4;
                    return k;
                }
            }
        }
        return n;
    };
    size_t len = 0;
    i = findStart(0, &len);
    while (i < n) {
        const size_t payload = i + len;
        size_t nextLen = 0;
        const size_t next = findStart(payload, &nextLen);
        f(i, payload, next - payload);
        i = next;
        len = nextLen;
    }
}

// CRC-32 (IEEE, reflected), as a recording computes it for every frame:
// libdeflate's uses the processor's carry-less multiply where it has one,
// several times as fast as zlib's on frame-sized payloads. The CRC of no
// bytes is 0.
uint32_t crcOf(const uint8_t *data, size_t size)
{
    return libdeflate_crc32(0, data, size);
}

void put16(uint8_t *p, uint16_t v)
{
    // memcpy, here and in the helpers below, lets p have any alignment; the bytes keep the
    // machine's own order.
    std::memcpy(p, &v, 2);
}
void put32(uint8_t *p, uint32_t v)
{
    std::memcpy(p, &v, 4);
}
void put64(uint8_t *p, int64_t v)
{
    std::memcpy(p, &v, 8);
}
uint32_t get32(const uint8_t *p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
int64_t get64(const uint8_t *p)
{
    int64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// Goes on after a short write and after a signal. On false, part of the data may already be in the
// file.
bool writeAll(int fd, const uint8_t *data, size_t size)
{
    while (size > 0) {
        const ssize_t w = ::write(fd, data, size);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += w;
        size -= size_t(w);
    }
    return true;
}

// Writes every piece in order; the pieces are used up on the way.
bool writeAllPieces(int fd, iovec *pieces, size_t count)
{
    while (count > 0) {
        // One writev() takes no more than IOV_MAX pieces, so a longer list goes out in several
        // rounds.
        const ssize_t w = ::writev(fd, pieces, int(std::min<size_t>(count, IOV_MAX)));
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // Steps over what was written. With pieces of 24 and 1000 bytes and a result of 100, the
        // first is dropped and the second goes on 76 bytes in with 924 left. Comparing with >=
        // drops empty pieces too.
        size_t done = size_t(w);
        while (count > 0 && done >= pieces->iov_len) {
            done -= pieces->iov_len;
            ++pieces;
            --count;
        }
        if (count > 0) {
            pieces->iov_base = static_cast<uint8_t *>(pieces->iov_base) + done;
            pieces->iov_len -= done;
        }
    }
    return true;
}

// All or nothing: reaching the end of the file before size bytes are read counts as failure.
// pread() leaves the descriptor's own position alone.
bool readAt(int fd, int64_t offset, uint8_t *data, size_t size)
{
    while (size > 0) {
        const ssize_t r = ::pread(fd, data, size, offset);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        data += r;
        size -= size_t(r);
        offset += r;
    }
    return true;
}

// The time in a record file name ("..._yyyyMMddhhmmss.ext"), 0 when none.
int64_t timeFromName(const std::string &path)
{
    // Takes the fourteen digits right before the extension, with an optional counter such as "(1)"
    // between them.
    static const QRegularExpression re(QStringLiteral("(\\d{14})(?:\\(\\d+\\))?\\.[^./]*$"));
    const auto m = re.match(QString::fromStdString(path));
    if (!m.hasMatch())
        return 0;
    QDateTime dt = QDateTime::fromString(m.captured(1), QStringLiteral("yyyyMMddhhmmss"));
    if (!dt.isValid())
        return 0;
    // The digits are a wall-clock reading; calling them UTC keeps them as they stand, with no zone
    // shift.
    dt.setTimeSpec(Qt::UTC);
    return dt.toMSecsSinceEpoch() * 1000;
}

// ---- .rf reader ----

class RfReader : public MediaReader
{
public:
    // One indexed record. The offset is that of its header, with the payload right behind; entries
    // stand in file order.
    struct Entry
    {
        int64_t offset;
        int64_t timeUs;
        uint32_t size;
        uint8_t type;
        uint8_t flags;
    };

    ~RfReader() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    // Succeeds only when at least one record with a payload is complete.
    bool openFile(const std::string &path)
    {
        m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0)
            return false;
        uint8_t h[kRfHeaderSize];
        if (!readAt(m_fd, 0, h, sizeof h) || !hasRfMagic(h))
            return false;
        uint16_t headerSize;
        std::memcpy(&headerSize, h + 6, 2);
        // The file states its own header size, so a longer header is stepped over; a smaller value
        // is raised to the size known here.
        m_scanOffset = std::max<int>(headerSize, kRfHeaderSize);
        scan();
        return !m_entries.empty();
    }

    // Indexes the records that are complete now; a torn record at the end
    // is left for a later look (the file may still grow).
    void scan()
    {
        // The size is asked for anew on each call, which is how records appended since the last
        // look are found.
        struct stat st;
        if (fstat(m_fd, &st) != 0)
            return;
        const int64_t fileSize = st.st_size;
        uint8_t h[kRfRecordHeaderSize];
        while (m_scanOffset + kRfRecordHeaderSize <= fileSize) {
            if (!readAt(m_fd, m_scanOffset, h, sizeof h))
                return;
            const uint32_t size = get32(h + 8);
            // An impossible size counts as damage as well. Taken at its word, it would look like a
            // torn record at the end and stop the index there.
            if (get32(h) != kRfRecordSync || size > kRfMaxPayload) {
                // Damage in the middle: look for the next record.
                if (!resync(fileSize))
                    return;
                continue;
            }
            const int64_t end = m_scanOffset + kRfRecordHeaderSize + size;
            if (end > fileSize)
                return;
            // An empty record is no frame: neither a time of the file nor,
            // flagged as key, a picture that a seek could start from.
            if (size > 0)
                m_entries.push_back({m_scanOffset, get64(h + 16), size, h[4], h[5]});
            m_scanOffset = end;
        }
    }

    // Moves m_scanOffset to the next sync word after the damaged spot. When there is none it stays
    // put, so a later scan() of a grown file tries again from there. A chance match inside a
    // payload still has to pass scan()'s size check and the CRC check in next().
    bool resync(int64_t fileSize)
    {
        std::vector<uint8_t> buf(64 * 1024);
        int64_t pos = m_scanOffset + 1;
        while (pos + 4 <= fileSize) {
            const size_t want = size_t(std::min<int64_t>(int64_t(buf.size()), fileSize - pos));
            if (!readAt(m_fd, pos, buf.data(), want))
                return false;
            for (size_t k = 0; k + 4 <= want; ++k) {
                if (get32(buf.data() + k) == kRfRecordSync) {
                    m_scanOffset = pos + int64_t(k);
                    return true;
                }
            }
            // Blocks overlap by three bytes, so that a sync word lying across a border is found:
            // after a full block of 65536 bytes the next one begins 65533 further on. In the last
            // block this leaves three bytes, which ends the loop.
            pos += int64_t(want) - 3;
        }
        return false;
    }

    bool timeRange(int64_t *startUs, int64_t *endUs) override
    {
        scan();
        if (m_entries.empty())
            return false;
        *startUs = m_entries.front().timeUs;
        *endUs = m_entries.back().timeUs;
        return true;
    }

    bool next(MediaPacket *packet) override
    {
        while (true) {
            // At the end of the index the file is looked at again, so a caller that got false can
            // call later and receive what was added since.
            if (m_pos >= m_entries.size())
                scan();
            if (m_pos >= m_entries.size())
                return false;
            // The position moves on before the record is read, so a record that cannot be read is
            // not tried again by the next call.
            const Entry &e = m_entries[m_pos++];
            std::vector<uint8_t> payload(e.size);
            uint8_t h[kRfRecordHeaderSize];
            if (!readAt(m_fd, e.offset, h, sizeof h) ||
                !readAt(m_fd, e.offset + kRfRecordHeaderSize, payload.data(), e.size))
                return false;
            if (crcOf(payload.data(), payload.size()) != get32(h + 12))
                continue; // damaged record: skip it
            // Only the values 1 to 3 may be cast to PacketType; records of another type are
            // skipped.
            if (e.type < 1 || e.type > 3)
                continue;
            packet->data = std::move(payload);
            packet->timeUs = e.timeUs;
            packet->type = PacketType(e.type);
            packet->key = (e.flags & 1) != 0;
            packet->snapshot = false;
            return true;
        }
    }

    // Goes to the last video key frame at or before timeUs, or to the first one when all are
    // later. With no key frame at all, reading starts at the first record.
    bool seek(int64_t timeUs) override
    {
        scan();
        size_t best = 0;
        bool found = false;
        for (size_t i = 0; i < m_entries.size(); ++i) {
            const Entry &e = m_entries[i];
            if (e.type != 1 || !(e.flags & 1))
                continue;
            // With key frames at 0, 2 and 4 s, a seek to 3 s takes 0, then 2, and stops at 4. A
            // seek before 0 s takes the first through !found.
            if (e.timeUs <= timeUs || !found) {
                best = i;
                found = true;
            }
            if (e.timeUs > timeUs)
                break;
        }
        m_pos = found ? best : 0;
        return true;
    }

private:
    int m_fd = -1;
    // Where the next scan() goes on; everything before it is already indexed or passed over as
    // damage.
    int64_t m_scanOffset = kRfHeaderSize;
    std::vector<Entry> m_entries;
    // An index into m_entries. It stays valid as the file grows, since entries are only appended.
    size_t m_pos = 0;
};

// ---- libavformat reader (.mp4, .avi, .264) ----

class AvReader : public MediaReader
{
public:
    ~AvReader() override { closeInput(); }

    bool openFile(const std::string &path)
    {
        // Kept because seek() may have to open the file again.
        m_path = path;
        if (!openInput())
            return false;
        // The wall-clock start: our own tag, else the name, else the file time.
        AVDictionaryEntry *c = av_dict_get(m_fmt->metadata, "comment", nullptr, 0);
        // 17 is the length of the tag, which AvRecorder writes. A tag without a number gives 0 and
        // so falls through to the file name.
        if (c && std::strncmp(c->value, "ocellus-start-us=", 17) == 0)
            m_startUs = std::strtoll(c->value + 17, nullptr, 10);
        if (m_startUs == 0)
            m_startUs = timeFromName(path);
        if (m_startUs == 0) {
            const QDateTime m = QFileInfo(QString::fromStdString(path)).lastModified();
            // The modification time stands for the end of the recording, so the duration is taken
            // off. Adding the zone offset gives local wall-clock digits counted as UTC, the same
            // convention as timeFromName(). An unknown duration is negative in libavformat and
            // counts as 0 here.
            m_startUs = (m.toMSecsSinceEpoch() + m.offsetFromUtc() * 1000LL) * 1000 -
                        std::max<int64_t>(0, m_fmt->duration);
        }
        return computeEnd();
    }

    bool timeRange(int64_t *startUs, int64_t *endUs) override
    {
        *startUs = m_startUs;
        *endUs = m_endUs;
        return m_endUs >= m_startUs;
    }

    bool next(MediaPacket *packet) override
    {
        AVPacket *pkt = av_packet_alloc();
        bool ok = false;
        while (!ok) {
            // The filter is emptied before more is read, as it may refuse input while it still has
            // output waiting.
            if (m_bsf && av_bsf_receive_packet(m_bsf, pkt) == 0) {
                ok = take(pkt, packet);
                av_packet_unref(pkt);
                continue;
            }
            if (av_read_frame(m_fmt, pkt) < 0)
                break;
            // An empty packet would tell the filter that the stream ended,
            // and it would take nothing after it.
            if (pkt->stream_index != m_stream || pkt->size <= 0) {
                av_packet_unref(pkt);
                continue;
            }
            if (m_bsf) {
                // On success the filter takes the packet over; on failure it is still ours and has
                // to be released before pkt is used again.
                if (av_bsf_send_packet(m_bsf, pkt) < 0)
                    av_packet_unref(pkt);
                continue;
            }
            ok = take(pkt, packet);
            av_packet_unref(pkt);
        }
        av_packet_free(&pkt);
        return ok;
    }

    bool seek(int64_t timeUs) override
    {
        AVStream *st = m_fmt->streams[m_stream];
        // Times before the start count as the start. The saturating subtraction keeps extreme
        // arguments from overflowing.
        const int64_t rel = std::max<int64_t>(0, satSub(timeUs, m_startUs));
        const int64_t ts = m_firstTs + av_rescale_q(rel, AVRational{1, 1000000}, st->time_base);
        // Drops what the filter holds from the old position, so that it does not come out after
        // the jump.
        if (m_bsf)
            av_bsf_flush(m_bsf);
        m_lastUs = INT64_MIN;
        // A seek to the start takes this way too, even where the format has an index. After a
        // reopening, next() delivers from the first frame, so the caller may get frames earlier
        // than it asked for. The start and end times set by openFile() stay as they are.
        if (rel == 0 || av_seek_frame(m_fmt, m_stream, ts, AVSEEK_FLAG_BACKWARD) < 0) {
            // Formats without an index: start again from the beginning.
            closeInput();
            if (!openInput())
                return false;
        }
        return true;
    }

private:
    // May fail with the context or the filter already made; closeInput(), which the destructor
    // calls, frees them.
    bool openInput()
    {
        if (avformat_open_input(&m_fmt, m_path.c_str(), nullptr, nullptr) < 0)
            return false;
        if (avformat_find_stream_info(m_fmt, nullptr) < 0)
            return false;
        m_stream = av_find_best_stream(m_fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (m_stream < 0)
            return false;
        AVCodecParameters *par = m_fmt->streams[m_stream]->codecpar;
        if (par->codec_id != AV_CODEC_ID_H264)
            return false;
        // Length-prefixed H.264 (mp4) is turned into Annex B.
        if (par->extradata_size > 0 && par->extradata[0] == 1) {
            // Length-prefixed streams carry a configuration record that begins with its version,
            // 1, while Annex B data begins with a zero byte. That is how the test above tells them
            // apart.
            const AVBitStreamFilter *f = av_bsf_get_by_name("h264_mp4toannexb");
            if (!f || av_bsf_alloc(f, &m_bsf) < 0)
                return false;
            avcodec_parameters_copy(m_bsf->par_in, par);
            m_bsf->time_base_in = m_fmt->streams[m_stream]->time_base;
            if (av_bsf_init(m_bsf) < 0)
                return false;
        }
        const AVStream *st = m_fmt->streams[m_stream];
        // take() subtracts this, so a stream whose timestamps do not begin at 0 still starts at
        // m_startUs.
        m_firstTs = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
        // The frame time is 40 ms (25 frames a second) unless the stream states a rate: 30000/1001
        // gives 33367 us. The clamp keeps it between 1 ms and 1 s.
        m_frameUs = 40000;
        if (st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0)
            m_frameUs = std::clamp<int64_t>(
                av_rescale(1000000, st->avg_frame_rate.den, st->avg_frame_rate.num), 1000, 1000000);
        m_lastUs = INT64_MIN;
        return true;
    }

    // Both calls set their pointer back to null, so this may run again, as it does when seek()
    // closes the input and the destructor follows.
    void closeInput()
    {
        if (m_bsf)
            av_bsf_free(&m_bsf);
        if (m_fmt)
            avformat_close_input(&m_fmt);
    }

    bool computeEnd()
    {
        // A duration worked out from the bit rate is only an estimate, so such files are read
        // through instead.
        if (m_fmt->duration > 0 &&
            m_fmt->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE) {
            const AVStream *st = m_fmt->streams[m_stream];
            // The end is the time at which the last frame begins, not when it stops being shown:
            // 10 s at 25 frames a second ends at 9.96 s. Without a stated rate m_frameUs is a mere
            // default, and nothing is taken off.
            int64_t lastFrame = m_frameUs;
            if (st->avg_frame_rate.num <= 0)
                lastFrame = 0;
            m_endUs = satAdd(m_startUs, std::max<int64_t>(0, satSub(m_fmt->duration, lastFrame)));
            return true;
        }
        // No duration in the container (raw streams, torn files): read through.
        MediaPacket p;
        int64_t last = m_startUs;
        bool any = false;
        // Reading everything has used up the input; the seek to the start below opens the file
        // afresh. A file that yields no frame makes openFile() fail.
        while (next(&p)) {
            last = std::max(last, p.timeUs);
            any = true;
        }
        m_endUs = last;
        seek(m_startUs);
        return any;
    }

    bool take(AVPacket *pkt, MediaPacket *out)
    {
        const AVStream *st = m_fmt->streams[m_stream];
        // The display time is preferred, then the decoding time. With neither, frames are counted
        // on from the one before: at 25 frames a second the start, then 40 ms, then 80 ms after
        // it.
        int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
        int64_t us;
        if (ts == AV_NOPTS_VALUE)
            us = m_lastUs == INT64_MIN ? m_startUs : satAdd(m_lastUs, m_frameUs);
        else
            us = satAdd(m_startUs, av_rescale_q(satSub(ts, m_firstTs), st->time_base,
                                                AVRational{1, 1000000}));
        m_lastUs = us;
        out->data.assign(pkt->data, pkt->data + pkt->size);
        out->timeUs = us;
        out->type = PacketType::Video;
        out->key = (pkt->flags & AV_PKT_FLAG_KEY) != 0;
        out->snapshot = false;
        // False for an empty packet, which makes next() go on to the following one.
        return pkt->size > 0;
    }

    std::string m_path;
    AVFormatContext *m_fmt = nullptr;
    AVBSFContext *m_bsf = nullptr;
    int m_stream = -1;
    int64_t m_firstTs = 0;
    int64_t m_frameUs = 40000;
    int64_t m_startUs = 0;
    int64_t m_endUs = 0;
    // INT64_MIN means that no packet was taken since the input was opened or a seek began.
    int64_t m_lastUs = INT64_MIN;
};

// ---- several files on one time line ----

class ListReader : public MediaReader
{
public:
    // openList() fills this in order of start time; next() and seek() rely on that order.
    std::vector<std::unique_ptr<MediaReader>> readers;
    size_t current = 0;

    bool timeRange(int64_t *startUs, int64_t *endUs) override
    {
        // The span from the earliest start to the latest end, gaps included. Files without a range
        // are left out.
        bool any = false;
        for (auto &r : readers) {
            int64_t s, e;
            if (!r->timeRange(&s, &e))
                continue;
            *startUs = any ? std::min(*startUs, s) : s;
            *endUs = any ? std::max(*endUs, e) : e;
            any = true;
        }
        return any;
    }

    bool next(MediaPacket *packet) override
    {
        while (current < readers.size()) {
            if (readers[current]->next(packet))
                return true;
            if (current + 1 >= readers.size())
                return false; // the last file may still grow
            // The next file is put back to its start, because an earlier seek or read may have
            // left it elsewhere.
            ++current;
            int64_t s, e;
            if (readers[current]->timeRange(&s, &e))
                readers[current]->seek(s);
        }
        return false;
    }

    bool seek(int64_t timeUs) override
    {
        for (size_t i = 0; i < readers.size(); ++i) {
            int64_t s, e;
            if (!readers[i]->timeRange(&s, &e))
                continue;
            // Picks the first file that ends at or after timeUs, or the last file for times beyond
            // all of them. With files of 0 to 10 s and 20 to 30 s, a seek to 15 s goes to the
            // second, and the max() below moves it on to 20 s.
            if (timeUs <= e || i + 1 == readers.size()) {
                current = i;
                return readers[i]->seek(std::max(timeUs, s));
            }
        }
        return false;
    }
};

// ---- record writers ----

class RfRecorder : public Recorder
{
public:
    bool open(const std::string &path) { return m_writer.open(path); }

protected:
    bool writePacket(const MediaPacket &packet) override
    {
        const MediaPacket *one = &packet;
        return writePackets(&one, 1);
    }
    bool writePackets(const MediaPacket *const *packets, size_t count) override
    {
        // The size goes into the file header, which goes out with the first
        // record (a key frame). Looked for there only: a stream whose key
        // frames carry no SPS would have a parser made for every key frame.
        if (!m_writer.headerWritten()) {
            // The search ends at the first key frame that gives a size; if none does, the header
            // carries 0 by 0.
            for (size_t i = 0; i < count && m_width == 0; ++i) {
                if (packets[i]->isVideo() && packets[i]->key)
                    pictureSize(packets[i]->data, &m_width, &m_height);
            }
        }
        return m_writer.writeRecords(packets, count, m_width, m_height);
    }
    bool finish() override
    {
        m_writer.close();
        return true;
    }

private:
    RfWriter m_writer;
    int m_width = 0, m_height = 0;
};

// Writes the video payloads one after another with nothing around them, so the frame times are not
// stored.
class RawRecorder : public Recorder
{
public:
    ~RawRecorder() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool open(const std::string &path)
    {
        m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        return m_fd >= 0;
    }

protected:
    bool writePacket(const MediaPacket &packet) override
    {
        // Reported as success, since false would mark the whole recording as failed.
        if (!packet.isVideo())
            return true;
        return writeAll(m_fd, packet.data.data(), packet.data.size());
    }
    bool finish() override
    {
        // close() can be the first call to report a write error, so its result counts. Clearing
        // m_fd keeps the destructor from closing the descriptor twice.
        const bool ok = m_fd >= 0 && ::close(m_fd) == 0;
        m_fd = -1;
        return ok;
    }

private:
    int m_fd = -1;
};

// Muxes video into ".mp4" or ".avi". The container is set up late, because its header needs the
// parameter sets, the picture size and the frame rate, which come from the first frames. Until
// then m_fmt is null and frames wait in m_pending.
class AvRecorder : public Recorder
{
public:
    explicit AvRecorder(bool mp4) : m_mp4(mp4) {}
    ~AvRecorder() override { release(); }

    bool open(const std::string &path)
    {
        m_path = path;
        // Fails early on a folder that cannot be written.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        ::close(fd);
        return true;
    }

protected:
    bool writePacket(const MediaPacket &packet) override
    {
        if (!packet.isVideo())
            return true; // G.711 stays in ".rf" files only
        if (!m_fmt) {
            // The frame rate that ".avi" needs comes from the first two frames.
            if (m_pending.empty() || (!m_mp4 && m_pending.size() < 2)) {
                // For either container the first frame is held back and the second one starts the
                // file. finish() deals with a recording that got one frame only.
                m_pending.push_back(packet);
                if (m_mp4 || m_pending.size() < 2)
                    return true;
            } else {
                m_pending.push_back(packet);
            }
            if (!init())
                return false;
            for (const MediaPacket &p : m_pending)
                if (!mux(p))
                    return false;
            m_pending.clear();
            return true;
        }
        return mux(packet);
    }

    bool finish() override
    {
        // A recording of a single frame has not started its file yet, so that happens here, at the
        // default 25 frames a second.
        bool ok = true;
        if (!m_fmt && !m_pending.empty()) {
            ok = init();
            // When init() failed, ok is false and mux() is not called, which needs the context.
            for (const MediaPacket &p : m_pending)
                ok = ok && mux(p);
            m_pending.clear();
        }
        if (m_fmt) {
            // The file is closed even when the trailer failed, and either failure counts.
            // avio_closep() clears pb, so release() does not close it again.
            const int t = av_write_trailer(m_fmt);
            const int c = avio_closep(&m_fmt->pb);
            ok = t >= 0 && c == 0 && ok;
        }
        release();
        return ok;
    }

private:
    // A context whose header could not be written is freed at once: the
    // muxer must not be asked for a trailer of a file it never started.
    bool init()
    {
        if (initContext())
            return true;
        release();
        return false;
    }

    bool initContext()
    {
        const MediaPacket &first = m_pending.front();
        m_startUs = first.timeUs;
        int fps = 25;
        if (m_pending.size() >= 2) {
            // The rate comes from the gap between the first two frames, rounded to the nearest
            // whole number: 66667 us gives 1033333 / 66667 = 15. A gap of zero or less keeps 25.
            const int64_t d = satSub(m_pending[1].timeUs, m_pending[0].timeUs);
            if (d > 0)
                fps = int(std::clamp<int64_t>((1000000 + d / 2) / d, 1, 60));
        }
        // An ".avi" tick is one frame long, while ".mp4" uses the usual 90 kHz video clock.
        m_base = m_mp4 ? AVRational{1, 90000} : AVRational{1, fps};
        if (avformat_alloc_output_context2(&m_fmt, nullptr, m_mp4 ? "mp4" : "avi", m_path.c_str()) <
            0)
            return false;
        AVStream *st = avformat_new_stream(m_fmt, nullptr);
        if (!st)
            return false;
        st->time_base = m_base;
        st->avg_frame_rate = AVRational{fps, 1};
        AVCodecParameters *par = st->codecpar;
        par->codec_type = AVMEDIA_TYPE_VIDEO;
        par->codec_id = AV_CODEC_ID_H264;
        int w = 0, h = 0;
        pictureSize(first.data, &w, &h);
        par->width = w;
        par->height = h;
        const std::vector<uint8_t> ps = parameterSets(first.data);
        if (!ps.empty()) {
            // The 64 zeroed bytes at the end are the padding that libavcodec wants behind
            // extradata; extradata_size leaves them out. The buffer belongs to the stream and is
            // freed with the context.
            par->extradata = static_cast<uint8_t *>(av_mallocz(ps.size() + 64));
            std::memcpy(par->extradata, ps.data(), ps.size());
            par->extradata_size = int(ps.size());
        }
        // Frame times in the file count from 0. This tag carries the real start time, and
        // AvReader::openFile() reads it back.
        const std::string tag = "ocellus-start-us=" + std::to_string(m_startUs);
        av_dict_set(&m_fmt->metadata, "comment", tag.c_str(), 0);
        if (avio_open(&m_fmt->pb, m_path.c_str(), AVIO_FLAG_WRITE) < 0)
            return false;
        AVDictionary *opts = nullptr;
        if (m_mp4) {
            // Self-contained fragments of at most a second each, so that a
            // file cut off at any moment plays up to its last second.
            av_dict_set(&opts, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
            av_dict_set(&opts, "frag_duration", "1000000", 0);
        }
        const int r = avformat_write_header(m_fmt, &opts);
        // Frees the options that the muxer did not take, whether or not the header was written.
        av_dict_free(&opts);
        if (r < 0)
            return false;
        avio_flush(m_fmt->pb);
        return true;
    }

    bool mux(const MediaPacket &p)
    {
        AVStream *st = m_fmt->streams[0];
        // Timestamps must rise strictly, so one that does not is moved to a tick after the last.
        // With 40 ms ticks, frames at 40 and 50 ms both round to 1, and the second becomes 2.
        int64_t ts = av_rescale_q(satSub(p.timeUs, m_startUs), AVRational{1, 1000000}, m_base);
        if (m_lastTs != INT64_MIN && ts <= m_lastTs)
            ts = satAdd(m_lastTs, 1);
        m_lastTs = ts;
        AVPacket *pkt = av_packet_alloc();
        if (av_new_packet(pkt, int(p.data.size())) < 0) {
            av_packet_free(&pkt);
            return false;
        }
        std::memcpy(pkt->data, p.data.data(), p.data.size());
        // Frames are taken to be shown in the order they arrive, so both times are the same.
        pkt->pts = pkt->dts = ts;
        pkt->duration = m_mp4 ? 0 : 1;
        pkt->stream_index = 0;
        if (p.key)
            pkt->flags |= AV_PKT_FLAG_KEY;
        // Writing the header may have changed the stream's time base from the one asked for, hence
        // the conversion.
        av_packet_rescale_ts(pkt, m_base, st->time_base);
        const int r = av_write_frame(m_fmt, pkt);
        // av_write_frame() does not take the packet over, so it is freed here on success and on
        // failure.
        av_packet_free(&pkt);
        // Hands what the muxer finished to the kernel at once, so a killed
        // process loses nothing that was complete.
        avio_flush(m_fmt->pb);
        return r >= 0;
    }

    // Lets go of the file without a trailer, and does nothing when there is no context. finish()
    // writes the trailer first; the destructor and a failed init() come straight here.
    void release()
    {
        if (m_fmt) {
            if (m_fmt->pb)
                avio_closep(&m_fmt->pb);
            avformat_free_context(m_fmt);
            m_fmt = nullptr;
        }
    }

    bool m_mp4;
    AVFormatContext *m_fmt = nullptr;
    AVRational m_base{1, 90000};
    int64_t m_startUs = 0;
    // In ticks of m_base; INT64_MIN until the first frame is muxed.
    int64_t m_lastTs = INT64_MIN;
    std::vector<MediaPacket> m_pending;
};

} // namespace

// The extension in lower case without its dot, or empty. A dot in a folder name does not count:
// "/a.b/file" gives nothing, because the last dot stands before the last slash.
std::string extensionOf(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string e = path.substr(dot + 1);
    std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return std::tolower(c); });
    return e;
}

// Gathers the sequence (7) and picture (8) parameter sets in their order, each with its start
// code. The type is the low five bits of the first payload byte: 0x67 gives 7 and 0x68 gives 8.
std::vector<uint8_t> parameterSets(const std::vector<uint8_t> &annexB)
{
    std::vector<uint8_t> out;
    forEachNal(annexB, [&](size_t start, size_t payload, size_t size) {
        if (size == 0)
            return;
        const int type = annexB[payload] & 0x1F;
        if (type == 7 || type == 8)
            out.insert(out.end(), annexB.begin() + long(start),
                       annexB.begin() + long(payload + size));
    });
    return out;
}

// False leaves width and height untouched, so callers set them beforehand.
bool pictureSize(const std::vector<uint8_t> &annexB, int *width, int *height)
{
    // A fresh parser learns a size from a sequence parameter set only: a
    // buffer without one (a key frame whose sets came before it) has none,
    // and needs no parser.
    bool hasSps = false;
    forEachNal(annexB, [&](size_t, size_t payload, size_t size) {
        hasSps = hasSps || (size > 0 && (annexB[payload] & 0x1F) == 7);
    });
    if (!hasSps)
        return false;
    // The parser keeps what it learns in its own context and reads only the
    // generic options of the codec context: one without a decoder's private
    // state (a full H.264 decoder context is about 750 KB of fresh, zeroed
    // memory, made and freed for two numbers at every record file's start).
    AVCodecParserContext *parser = av_parser_init(AV_CODEC_ID_H264);
    AVCodecContext *ctx = avcodec_alloc_context3(nullptr);
    bool ok = false;
    if (parser && ctx) {
        ctx->codec_type = AVMEDIA_TYPE_VIDEO;
        ctx->codec_id = AV_CODEC_ID_H264;
        std::vector<uint8_t> buf;
        // The parser may read past the end of its input, so it gets a copy with zeroed padding
        // behind it. The size passed on leaves the padding out.
        buf.reserve(annexB.size() + AV_INPUT_BUFFER_PADDING_SIZE);
        buf.assign(annexB.begin(), annexB.end());
        buf.resize(annexB.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        uint8_t *out = nullptr;
        int outSize = 0;
        av_parser_parse2(parser, ctx, &out, &outSize, buf.data(), int(annexB.size()),
                         AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        // The parser holds a frame back until it sees the next one begin. The empty input tells it
        // that the stream ends, so it finishes the frame it has.
        av_parser_parse2(parser, ctx, &out, &outSize, nullptr, 0, AV_NOPTS_VALUE, AV_NOPTS_VALUE,
                         0);
        if (parser->width > 0 && parser->height > 0) {
            *width = parser->width;
            *height = parser->height;
            ok = true;
        }
    }
    if (parser)
        av_parser_close(parser);
    avcodec_free_context(&ctx);
    return ok;
}

bool hasRfMagic(const uint8_t *first4)
{
    const uint32_t magic = get32(first4);
    return magic == kRfMagic || magic == kRfMagicSwapped;
}

RfWriter::~RfWriter()
{
    close();
}

bool RfWriter::open(const std::string &path)
{
    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    m_headerWritten = false;
    return m_fd >= 0;
}

bool RfWriter::write(const MediaPacket &packet, int width, int height)
{
    const MediaPacket *one = &packet;
    return writeRecords(&one, 1, width, height);
}

bool RfWriter::writeRecords(const MediaPacket *const *packets, size_t count, int width, int height)
{
    if (m_fd < 0)
        return false;
    // Sizes are checked before anything goes out, so a refused group leaves the file as it was.
    // The limit is the one scan() uses to recognise damage.
    for (size_t i = 0; i < count; ++i) {
        if (packets[i]->data.size() > kRfMaxPayload)
            return false;
    }
    if (count == 0)
        return true;
    const size_t fileHeader = m_headerWritten ? 0 : size_t(kRfHeaderSize);
    // Sized once for all headers of the group, because m_pieces points into this buffer and
    // growing it later would leave those pointers dangling.
    m_headers.resize(fileHeader + count * kRfRecordHeaderSize);
    m_pieces.clear();
    uint8_t *h = m_headers.data();
    if (fileHeader) {
        std::memset(h, 0, fileHeader);
        put32(h, kRfMagic);
        put16(h + 4, 1);
        put16(h + 6, kRfHeaderSize);
        std::memcpy(h + 8, "H264", 4);
        put16(h + 12, uint16_t(width));
        put16(h + 14, uint16_t(height));
        // The file's start time is that of the first packet in the first group.
        put64(h + 16, packets[0]->timeUs);
        m_pieces.push_back({h, fileHeader});
        h += fileHeader;
        m_headerWritten = true;
    }
    for (size_t i = 0; i < count; ++i) {
        const MediaPacket &packet = *packets[i];
        put32(h, kRfRecordSync);
        h[4] = uint8_t(packet.type);
        h[5] = packet.key ? 1 : 0;
        put16(h + 6, 0);
        put32(h + 8, uint32_t(packet.data.size()));
        // The checksum covers the payload alone; RfReader::next() compares it and skips the record
        // when it differs.
        put32(h + 12, crcOf(packet.data.data(), packet.data.size()));
        put64(h + 16, packet.timeUs);
        // Payloads are not copied: the pieces point into the packets, which must stay alive until
        // the write below returns. The const_cast only suits iovec, as writev() does not change
        // the data.
        m_pieces.push_back({h, size_t(kRfRecordHeaderSize)});
        if (!packet.data.empty())
            m_pieces.push_back({const_cast<uint8_t *>(packet.data.data()), packet.data.size()});
        h += kRfRecordHeaderSize;
    }
    // Records go out in order and are never gone back to: a killed process
    // leaves whole records and at most one torn record at the end, which
    // readers skip.
    return writeAllPieces(m_fd, m_pieces.data(), m_pieces.size());
}

// May be called again, as it is when finish() has closed the file and the destructor follows.
void RfWriter::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

std::unique_ptr<MediaReader> MediaReader::open(const std::string &path)
{
    uint8_t magic[4] = {};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    // The content decides, not the extension. A file too short for the four bytes goes on to
    // libavformat.
    const bool rf = readAt(fd, 0, magic, 4) && hasRfMagic(magic);
    ::close(fd);
    if (rf) {
        auto r = std::make_unique<RfReader>();
        if (r->openFile(path))
            return r;
        // A file with the record format's mark but no usable record is not tried with libavformat.
        return nullptr;
    }
    auto r = std::make_unique<AvReader>();
    if (r->openFile(path))
        return r;
    return nullptr;
}

std::unique_ptr<MediaReader> MediaReader::openList(const std::vector<std::string> &paths)
{
    auto list = std::make_unique<ListReader>();
    std::vector<std::pair<int64_t, std::unique_ptr<MediaReader>>> opened;
    for (const std::string &p : paths) {
        auto r = open(p);
        int64_t s, e;
        // Files that do not open or have no time range are left out without an error; the result
        // is null only when none is left.
        if (r && r->timeRange(&s, &e))
            opened.emplace_back(s, std::move(r));
    }
    if (opened.empty())
        return nullptr;
    // Stable, so files with the same start keep the order in which they were given.
    std::stable_sort(opened.begin(), opened.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (auto &o : opened)
        list->readers.push_back(std::move(o.second));
    return list;
}

std::unique_ptr<Recorder> Recorder::create(const std::string &path, int containerKind)
{
    std::string ext = extensionOf(path);
    // A known extension wins over containerKind: "clip.MP4" becomes mp4 whatever the kind says.
    // Otherwise the kind picks the format, and the path is used unchanged.
    if (ext != "rf" && ext != "avi" && ext != "mp4" && ext != "264") {
        switch (containerKind) {
        case RODEDE_CONTAINER_AVI:
            ext = "avi";
            break;
        case RODEDE_CONTAINER_MP4:
            ext = "mp4";
            break;
        case RODEDE_CONTAINER_264:
            ext = "264";
            break;
        default:
            ext = "rf";
        }
    }
    if (ext == "rf") {
        auto r = std::make_unique<RfRecorder>();
        if (r->open(path))
            return r;
    } else if (ext == "264") {
        auto r = std::make_unique<RawRecorder>();
        if (r->open(path))
            return r;
    } else {
        auto r = std::make_unique<AvRecorder>(ext == "mp4");
        if (r->open(path))
            return r;
    }
    return nullptr;
}

bool Recorder::accept(const MediaPacket &packet)
{
    // Left out before the start: a file must begin with a key frame that
    // is really there.
    if (packet.data.empty() || packet.data.size() > kRfMaxPayload) {
        qCDebug(lcRodede, "record: a frame of %zu bytes is left out", packet.data.size());
        return false;
    }
    // Everything before the first video key frame is dropped, audio included.
    if (!m_started) {
        if (!packet.isVideo() || !packet.key)
            return false;
        m_started = true;
        m_firstUs = packet.timeUs;
    }
    // Audio does not move the end time, and max() keeps a late frame from setting it back.
    if (packet.isVideo())
        m_lastUs = std::max(m_lastUs, packet.timeUs);
    return true;
}

bool Recorder::write(const MediaPacket &packet)
{
    if (m_failed || m_closed)
        return false;
    // A packet that accept() leaves out is no failure, so the result stays true.
    if (accept(packet) && !writePacket(packet))
        m_failed = true;
    return !m_failed;
}

bool Recorder::writeGroup(const MediaPacket *packets, size_t count)
{
    if (m_failed || m_closed)
        return false;
    // Holds pointers to the caller's packets, which are used during this call only; clearing at
    // the start keeps the vector's memory for the next group.
    m_group.clear();
    for (size_t i = 0; i < count; ++i) {
        if (accept(packets[i]))
            m_group.push_back(&packets[i]);
    }
    if (!m_group.empty() && !writePackets(m_group.data(), m_group.size()))
        m_failed = true;
    return !m_failed;
}

// The default for containers without a group write: one packet at a time, stopping at the first
// failure. RfRecorder replaces it to hand the whole group over together.
bool Recorder::writePackets(const MediaPacket *const *packets, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        if (!writePacket(*packets[i]))
            return false;
    }
    return true;
}

bool Recorder::close()
{
    if (m_closed)
        return !m_failed;
    m_closed = true;
    // Runs even after a failed write, so that the container still closes its file; the result is
    // then false all the same.
    const bool ok = finish();
    return ok && !m_failed;
}

} // namespace rodede
