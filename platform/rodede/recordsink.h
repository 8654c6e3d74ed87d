#pragma once

#include "rodede/media.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace rodede {

// The local record of one instance: one file at a time, switched to the
// next without losing a frame, and the picture a record asks of its first
// key frame.
// Thread-safe: the instance's thread writes while any thread starts, stops
// or switches. One lock guards the file and is held while a frame is
// written, so a stop returns with every frame before it in the file.
//
// The frames since the last key frame are held back until the next key
// frame comes, so that switchAtKey can hand them to the next file at once:
// the old file ends just before a key frame and the next one begins with
// it, without waiting for the stream. A crash therefore costs at most the
// held group of pictures; stop and switchTo write it out first.
// The held group counts against the player's byte budget; past it the
// group is written out at once.
class RecordSink
{
public:
    RecordSink() = default;
    ~RecordSink();
    RecordSink(const RecordSink &) = delete;
    RecordSink &operator=(const RecordSink &) = delete;
    int start(const char *path, const char *picturePath, int containerKind);
    int stop(int64_t *firstUs, int64_t *lastUs);
    // The live view's switch: the old file takes every frame so far and the
    // next one starts at the next key frame.
    int switchTo(const char *path, int containerKind);
    // The record's switch: the held frames from the last key frame on open
    // the next file (also when a second switch comes before the next key
    // frame: the file between holds nothing), and the finished file's first
    // and last times come back.
    // On failure (no record, or the next file cannot be made) the old file
    // goes on recording and the times are left alone.
    int switchAtKey(const char *path, const char *picturePath, int containerKind,
                    int64_t *firstUs, int64_t *lastUs);
    void write(const MediaPacket &packet);
    // As write, for a caller done with the packet: a frame held back keeps
    // the packet's buffer instead of a copy of it, and the packet gets a
    // spent buffer of the sink (or none) in exchange.
    void writeTaking(MediaPacket &packet);

    // What the sink's frame buffers take, held or kept for the next group.
    size_t keptBytes();

    // The picture path while the first key frame's picture is still due.
    bool wantsPicture();
    std::string takePicturePath();

    // Finishes the file at the end of the instance.
    void close();

private:
    // Writes the held frames to the current file; caller holds the lock.
    void flushHeld();
    // Puts a frame into the held group, with the buffer of the giver (the
    // packet itself) or a copy when there is none; caller holds the lock.
    void hold(const MediaPacket &packet, MediaPacket *giver);
    void put(const MediaPacket &packet, MediaPacket *giver);
    // The file a switch goes on in; null when there is no path, no record
    // to switch from, or the file cannot be made.
    std::unique_ptr<Recorder> openNextFile(const char *path, int containerKind);

    std::mutex m_mutex;
    // The held group is the first m_heldCount; the packets after them keep
    // their buffers for the next group, so that holding a frame is a copy
    // or an exchange of buffers and not an allocation.
    std::vector<MediaPacket> m_held;
    size_t m_heldCount = 0;
    size_t m_heldBytes = 0;
    std::unique_ptr<Recorder> m_recorder;
    std::string m_picturePath;
};

} // namespace rodede
