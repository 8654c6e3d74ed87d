#pragma once

// What an emulated device serves as media: live streams of its channels, a
// month of recordings with their search, and the faults a test puts on them.
// The session handlers (devicesession.*) turn this into wire messages; this
// side owns the pictures, the record index and the fault state.
//
// Everything here runs in devsim's one thread. Streams pace themselves on the
// monotonic clock; the caller polls read() from a timer (msUntilNext() says
// when) and never has to keep time of its own. A stream keeps what it needs
// alive, so it may outlive the source that opened it.

#include "deviceclock.h"

#include "rodede/rodedeframe.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QObject>
#include <QString>

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <utility>

// Stream types as the preview request names them. The third stream (the
// one recorders of IP cameras offer for small windows and phones) shows
// the sub stream's pictures.
enum class StreamKind { Main = 0, Sub = 1, Third = 2, Zero = 4 };

// One H.264 access unit of a stream.
struct MediaFrame
{
    // Annex B with start codes; a key frame carries SPS and PPS. The bytes are
    // shared with the encoded loop (no copy) and stay valid for the process.
    QByteArray data;
    qint64 timeUs = 0;    // device wall clock (DeviceClock)
    quint32 sequence = 0; // per stream from 0, one more per frame, also across seeks
    bool key = false;
    quint16 width = 0;
    quint16 height = 0;
};

// The frame as the player library takes it: its 32-byte "RDNF" header, then
// the access unit (docs/formats.md).
QByteArray netFrame(const MediaFrame &frame);
// The header netFrame puts before the frame's data, for writers that send
// the two pieces without joining them.
RODedeFrameHeader netFrameHeader(const MediaFrame &frame);
// The payload-free type-4 frame that ends a playback stream.
QByteArray endOfStreamFrame(quint32 sequence, qint64 timeUs);

class MediaStream
{
public:
    enum class State {
        Running, // frames come (now or after msUntilNext())
        Paused,  // playback held by setPaused(true)
        Ended,   // every frame was read; a playback or download sends its end now
        Cut,     // a fault broke the stream: close its connection, send no end
    };

    virtual ~MediaStream() = default;

    // Appends the frames due now, at most maxFrames, and returns how many.
    // Live streams come at the camera's rate (a new one starts with the
    // frames since the latest key frame, at once), playbacks at their speed,
    // downloads without pause unless a fault slows them. No frame is ever
    // skipped: what was due and not read comes at the next call.
    virtual int read(QList<MediaFrame> *out, int maxFrames = 64) = 0;
    // Milliseconds until read() has a frame: 0 now, -1 not by waiting
    // (paused, ended or cut).
    virtual int msUntilNext() const = 0;
    virtual State state() const = 0;
};

// The records a search lists, also the unit of a download by file.
struct RecordEntry
{
    int channel = 0;
    StreamKind stream = StreamKind::Main;
    qint64 startUs = 0; // device wall clock; frames at start + k * frame time
    qint64 endUs = 0;   // exclusive; whole seconds after start
    quint32 type = 1;   // one of RecordTypes
    quint32 sizeBytes = 0; // exactly the bytes of the record's access units
    QString fileName;      // unique per device

    // The 28-byte search item: size 28, start and end (year u16, month, day,
    // hour, minute, second, 0), type, size in bytes.
    QByteArray searchItem() const;
};

// Record types of the index; a search mask of 0xffffffff (-1) takes all.
inline constexpr quint32 RecordTypes[] = {1, 2, 4, 8, 256};
inline constexpr quint32 AllRecordTypes = 0xffffffffu;

// A read of recorded frames: one record file or a time range of a channel.
class RecordStream : public MediaStream
{
public:
    // Bytes of the access units of the whole read and those read so far
    // (download percent). Set at open; a seek does not change the total.
    virtual qint64 totalBytes() const = 0;
    virtual qint64 bytesRead() const = 0;
    // Time of the next frame to read.
    virtual qint64 positionUs() const = 0;
    // Continues at the key frame at or before timeUs (a time in a gap
    // between records: the next record's start). False, and nothing
    // changed, outside the read's span.
    virtual bool seek(qint64 timeUs) = 0;
    // Playback speed as a fraction: 1/1 normal, 4/1 fast, 1/8 slow. Ignored
    // by downloads, which do not wait.
    virtual void setSpeed(int numerator, int denominator) = 0;
    virtual void setPaused(bool paused) = 0;
};

// Playback waits for each frame's time (at its speed); a download reads as
// fast as it is asked.
enum class RecordPace { Playback, Download };

enum class MediaKind { Live, Playback, Download, Talk };

// Fault settings for the streams of one kind on one channel (devsim's
// control port sets them; see README.md).
struct MediaFault
{
    // Live and playback: frames come at this share of their pace (1..100).
    int ratePercent = 100;
    // Downloads: at most this many bytes a second (0: no limit).
    qint64 bytesPerSecond = 0;
    // The stream breaks (Cut) this long after it opened; -1 never.
    int cutAfterMs = -1;
    // Downloads: the stream breaks once this share of its bytes was read.
    int cutAtPercent = -1;
    // Downloads and playbacks: the data ends (Ended) but the device never
    // sends its final end message; the handler must hold it back.
    bool withholdEnd = false;
    // Downloads: once this share of the bytes was sent the device gives up
    // and answers its failure code (291) instead of more data; -1 never.
    int failAtPercent = -1;
    // Live: the stream is open but sends no frame while this is set (a
    // camera without a picture yet); once cleared it goes on from the
    // current key frame.
    bool hold = false;
    // Live: a new stream is refused (nothing there) as it opens.
    bool refuse = false;
    // Live: every media message goes out torn (a frame one byte shorter
    // than its header says) while this is set: streams open and carry
    // nothing a client can use. Once cleared they carry pictures again.
    bool malformed = false;

    bool operator==(const MediaFault &) const = default;
};

// Fault state of one device, shared by its source and its open streams.
// Settings apply to streams already open at their next read.
class MediaFaults : public QObject
{
    Q_OBJECT

public:
    // The channel's own setting, else the device-wide one (channel -1).
    MediaFault fault(MediaKind kind, int channel) const;
    // channel -1 sets the device-wide default and drops the channels' own.
    void setFault(MediaKind kind, int channel, const MediaFault &fault);
    void clear();

    // Breaks the open streams of the kind on the channel (-1: all channels)
    // at their next read; streams opened later are not affected.
    void cutNow(MediaKind kind, int channel);
    // Counts cutNow() calls that reach a stream of the kind on the channel.
    quint64 cutCount(MediaKind kind, int channel) const;

    // One-shot events for the session handlers.
    void endTalks() { emit talkEndRequested(); }
    void pushStatus(int channel, int streamKind, quint32 code)
    {
        emit statusRequested(channel, streamKind, code);
    }
    void sendMalformed(int channel, int streamKind)
    {
        emit malformedRequested(channel, streamKind);
    }

signals:
    // A setting changed or a cut was asked: poll the streams again, also the
    // paused and idle ones.
    void changed();
    // The device ends every running talk.
    void talkEndRequested();
    // Push the status code (such as 306, 208, 308) on the live streams of
    // the channel (-1: all) and stream kind (-1: all).
    void statusRequested(int channel, int streamKind, quint32 code);
    // Send one malformed media message on those live streams and go on
    // as if nothing happened.
    void malformedRequested(int channel, int streamKind);

private:
    struct Key
    {
        MediaKind kind;
        int channel;
        bool operator==(const Key &) const = default;
    };
    friend size_t qHash(const Key &key, size_t seed) noexcept
    {
        return qHashMulti(seed, int(key.kind), key.channel);
    }
    QHash<Key, MediaFault> m_faults;
    QHash<Key, quint64> m_cuts;
};

// What the live streams of a device sent, per channel and stream type, so
// that a client's test can find every frame again in what it kept.
struct LiveSent
{
    qint64 frames = 0;
    qint64 skipped = 0; // dropped for a client that did not keep up
    qint64 firstUs = 0; // stamps of the first and last frame sent
    qint64 lastUs = 0;
    qint64 refused = 0; // streams refused as they opened (the refuse fault)
    qint64 opened = 0;  // streams opened
};

class MediaSource
{
public:
    virtual ~MediaSource() = default;

    // Keyed by channel and stream type; kept until the test clears it.
    const std::map<std::pair<int, int>, LiveSent> &liveSent() const { return m_liveSent; }
    // The tally of a channel's stream type, made on first use. The
    // reference holds while liveSentEpoch() stays the same.
    LiveSent &liveSent(int channel, int streamType) { return m_liveSent[{channel, streamType}]; }
    void clearLiveSent()
    {
        m_liveSent.clear();
        m_liveSentEpoch = nextEpoch();
    }
    // Unique across the sources of the process, so that a stream may keep
    // its tally across frames and notice both a clear and another source.
    quint64 liveSentEpoch() const { return m_liveSentEpoch; }

    virtual int channelCount() const = 0;

    // Live stream of a channel: Main (D1), Sub (CIF), or Zero on channel 0
    // (the zero-channel stream). Null for another channel or kind.
    virtual std::unique_ptr<MediaStream> openLive(int channel, StreamKind kind) = 0;

    // Days of the month with at least one record of the mask, ascending.
    virtual QList<QDate> recordDays(int channel, int year, int month,
                                    quint32 typeMask = AllRecordTypes) const = 0;
    // Records that start on the day, in time order. Sizes are those of the
    // stream kind (Main or Sub).
    virtual QList<RecordEntry> recordsOfDay(int channel, QDate day,
                                            quint32 typeMask = AllRecordTypes,
                                            StreamKind stream = StreamKind::Main) const = 0;
    // Records that overlap [fromUs, toUs), in time order.
    virtual QList<RecordEntry> recordsBetween(int channel, qint64 fromUs, qint64 toUs,
                                              quint32 typeMask = AllRecordTypes,
                                              StreamKind stream = StreamKind::Main) const = 0;
    // The record of the channel that starts at startUs (what a download by
    // file names), or by its file name.
    virtual std::optional<RecordEntry> findRecord(int channel, qint64 startUs,
                                                  StreamKind stream = StreamKind::Main) const = 0;
    virtual std::optional<RecordEntry> findRecord(const QString &fileName,
                                                  StreamKind stream = StreamKind::Main) const = 0;

    // The frames of one record, from its first (key) frame to its end.
    virtual std::unique_ptr<RecordStream> openRecord(const RecordEntry &record, RecordPace pace) = 0;
    // The frames of the channel's records in [fromUs, toUs): from the key
    // frame at or before fromUs (or the first record after it) to the last
    // frame before toUs, gaps between records skipped. Null when no record
    // overlaps the range.
    virtual std::unique_ptr<RecordStream> openRange(int channel, qint64 fromUs, qint64 toUs,
                                                    RecordPace pace,
                                                    StreamKind stream = StreamKind::Main) = 0;

    virtual MediaFaults &faults() = 0;

private:
    static quint64 nextEpoch()
    {
        static std::atomic<quint64> epochs{0};
        return ++epochs;
    }

    // A std::map: its entries stay where they are while others are added.
    std::map<std::pair<int, int>, LiveSent> m_liveSent;
    quint64 m_liveSentEpoch = nextEpoch();
};
