#pragma once

// Media packets, local record files and readers of local files: the parts of
// the player that need no window and no thread of their own.

#include <QLoggingCategory>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <sys/uio.h>
#include <vector>

namespace rodede {

// Debug lines about frames and files the player leaves out.
Q_DECLARE_LOGGING_CATEGORY(lcRodede)

enum class PacketType : uint8_t { Video = 1, AudioPcmu = 2, AudioPcma = 3 };

struct MediaPacket
{
    std::vector<uint8_t> data; // Annex B for video, G.711 bytes for audio
    int64_t timeUs = 0;
    PacketType type = PacketType::Video;
    bool key = false;
    bool snapshot = false;
    bool isVideo() const { return type == PacketType::Video; }
};

// SPS and PPS of an Annex B key frame (with start codes), empty when absent.
std::vector<uint8_t> parameterSets(const std::vector<uint8_t> &annexB);
// Picture size from the SPS of an Annex B key frame; false when it has none.
bool pictureSize(const std::vector<uint8_t> &annexB, int *width, int *height);

// ---- the ".rf" container (docs/formats.md) ----

constexpr uint32_t kRfMagic = 0x4652434F; // "OCRF"
// What files written before the magic matched the format carry ("CORF").
constexpr uint32_t kRfMagicSwapped = 0x46524F43;
constexpr uint32_t kRfRecordSync = 0x31524652; // "RFR1"
constexpr int kRfHeaderSize = 64;
constexpr int kRfRecordHeaderSize = 24;
// The largest payload of a record. Every record writer leaves out a larger
// frame, so that any record file converts into every other container.
constexpr uint32_t kRfMaxPayload = 16u << 20;
// The largest frame the network side may hand in. A container with length
// fields may give a frame back with start codes of the other length (a byte
// more for each short one made long); the room below the largest record
// keeps such a frame whole through every conversion.
constexpr uint32_t kMaxFramePayload = kRfMaxPayload - (64u << 10);

// Whether the first four bytes of a file mark it as ".rf".
bool hasRfMagic(const uint8_t *first4);

class RfWriter
{
public:
    ~RfWriter();
    bool open(const std::string &path);
    // Writes one record; the file header goes out with the first record.
    bool write(const MediaPacket &packet, int width, int height);
    // The same bytes as write() for each packet in turn, in one system call
    // (a few for very many records). Nothing is written and false comes
    // back when a payload is larger than kRfMaxPayload.
    bool writeRecords(const MediaPacket *const *packets, size_t count, int width, int height);
    void close();
    bool headerWritten() const { return m_headerWritten; }

private:
    int m_fd = -1;
    bool m_headerWritten = false;
    // Kept between calls: a recording writes without allocating.
    std::vector<uint8_t> m_headers;
    std::vector<iovec> m_pieces;
};

// ---- readers of local files ----

class MediaReader
{
public:
    virtual ~MediaReader() = default;
    // Opens the file (or files); false when nothing playable is in it.
    static std::unique_ptr<MediaReader> open(const std::string &path);
    static std::unique_ptr<MediaReader> openList(const std::vector<std::string> &paths);

    // Times of the first and last frame; a growing file is looked at again.
    virtual bool timeRange(int64_t *startUs, int64_t *endUs) = 0;
    // Next packet in file order; false at the end (for now, if growing).
    virtual bool next(MediaPacket *packet) = 0;
    // Moves to the last key frame at or before the time (the first when the
    // time lies before the start).
    virtual bool seek(int64_t timeUs) = 0;
};

// ---- record files ----

class Recorder
{
public:
    virtual ~Recorder() = default;
    // The container follows the extension: ".rf", ".avi", ".mp4", ".264";
    // containerKind (RODEDE_CONTAINER_*) decides for any other path.
    static std::unique_ptr<Recorder> create(const std::string &path, int containerKind);

    // Writing starts at the first key frame; false after a write error. A
    // frame that is empty or larger than kRfMaxPayload is left out.
    bool write(const MediaPacket &packet);
    // write() for each packet in turn; a container that can takes them in
    // one go.
    bool writeGroup(const MediaPacket *packets, size_t count);
    // Finishes the file; false when it could not be completed.
    bool close();
    int64_t firstUs() const { return m_firstUs; }
    int64_t lastUs() const { return m_lastUs; }
    bool started() const { return m_started; }

protected:
    virtual bool writePacket(const MediaPacket &packet) = 0;
    // Packets that passed the checks of write(), in order.
    virtual bool writePackets(const MediaPacket *const *packets, size_t count);
    virtual bool finish() = 0;
    std::string m_path;

private:
    // Whether the packet belongs in the file; keeps its times.
    bool accept(const MediaPacket &packet);

    std::vector<const MediaPacket *> m_group;
    bool m_started = false;
    bool m_failed = false;
    bool m_closed = false;
    int64_t m_firstUs = 0;
    int64_t m_lastUs = 0;
};

// Lower-case extension of a path without the dot ("" when none).
std::string extensionOf(const std::string &path);

} // namespace rodede
